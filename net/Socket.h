// A small TCP/IPv4 socket over POSIX sockets, for the connection object.
//
// The handle is always in non-blocking mode; the operations that wait (accept,
// connect, send when the buffer is full, the readable test) wait in poll(),
// with a time-out, and can be woken from another thread by Cancel(). That is
// how a waiting server or a pending connect is called off: on Linux, closing a
// socket from another thread does not wake a thread blocked on it, and closing
// a handle another thread still uses could hand the number to a new file.
//
// Operations do not throw. Each one that fails leaves an errno-style code in
// LastError(); a peer that has closed its end shows as ECONNRESET.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TSocket {
 public:
  static constexpr int kWaitForever = -1;

  TSocket();
  ~TSocket();
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  // Makes a new TCP/IPv4 handle (closing an old one).
  bool Create();
  // Linger on close for up to `milliseconds` (rounded up to whole seconds).
  bool SetLinger(bool enable, int milliseconds);
  bool SetReuseAddress(bool enable);
  // `ip` is a dotted IPv4 address; "0.0.0.0" is every local address.
  bool Bind(std::string_view ip, std::uint16_t port);
  bool Listen(int backlog);
  // Waits for a client; the new connection's handle goes to `connection`.
  bool Accept(TSocket& connection, int timeoutMs = kWaitForever);
  bool Connect(std::string_view ip, std::uint16_t port, int timeoutMs);
  // Hands all of `bytes` to the system, in one send call when its buffer has
  // room; waits up to `timeoutMs` for room otherwise.
  bool Send(std::string_view bytes, int timeoutMs);
  // True when a read would not wait: data, an error or the peer's close.
  bool CanRead(int timeoutMs);
  // Takes what is waiting, up to `maxBytes`, without waiting. An empty result
  // with LastError() set means the peer closed or the connection failed.
  std::string ReadWaiting(std::size_t maxBytes);
  // Closes at once.
  void Close();
  // Any thread: wakes a waiting Accept or Connect, which then fail with
  // ECANCELED, as does every later one on this object.
  void Cancel();

  bool IsOpen() const { return fd_ >= 0; }
  // The system's handle, -1 when closed: for an event loop to watch for
  // readability. Reading and closing stay with this object.
  int Handle() const { return fd_; }
  int LastError() const { return lastError_; }
  bool PeerClosed() const { return peerClosed_; }
  // The local port of a bound socket, 0 if none.
  std::uint16_t LocalPort() const;
  // Takes over an open handle (closing an old one).
  void Adopt(int handle);

  // Other address families. Makes a new TCP handle of `family` (AF_INET or
  // AF_INET6), closing an old one; an AF_INET6 handle made `dualStack` also
  // takes IPv4 peers, as IPv4-mapped addresses.
  bool CreateFamily(int family, bool dualStack);
  // Binds to a numeric IPv4 or IPv6 address ("::" is every address of both
  // families on a dual-stack handle).
  bool BindAddress(std::string_view ip, std::uint16_t port);
  // Connects to an address that ResolveHost gave.
  bool ConnectAddress(const sockaddr_storage& address, int timeoutMs);

 private:
  bool Fail(int error);
  // Waits until fd_ shows one of `events`, the time-out passes (ETIMEDOUT) or
  // Cancel() is called (ECANCELED).
  bool WaitFor(short events, int timeoutMs);

  int fd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> cancelled_{false};
  int lastError_ = 0;
  bool peerClosed_ = false;
};

// Parses a port typed as decimal digits, 0 to 65535.
bool ParsePort(std::string_view text, std::uint16_t& port);

// This computer's IPv4 addresses in dotted form, loopback left out, in the
// order the system lists its interfaces; for a host to read out to the
// player who joins.
std::vector<std::string> LocalIPv4Addresses();

// This computer's global IPv6 addresses, loopback and link-local left out
// (a link-local address needs the interface as well and is not for reading
// out).
std::vector<std::string> LocalIPv6Addresses();

// True for a numeric IPv4 address in the form inet_pton takes.
bool IsNumericIPv4(std::string_view text);
// True for a numeric IPv6 address (no brackets, no zone).
bool IsNumericIPv6(std::string_view text);

// Resolves `host` (a numeric address or a host name) for a TCP connection to
// `port`, waiting at most `timeoutMs` and giving up early when `cancelled`
// turns true (looked at every 50 ms). Gives the addresses in the system's
// order of preference; none when the name is unknown, the time is up or the
// wait was called off.
struct TResolveResult {
  std::vector<sockaddr_storage> addresses;
  bool timedOut = false;
};
TResolveResult ResolveHost(const std::string& host, std::uint16_t port, int timeoutMs,
                           const std::atomic<bool>& cancelled);
