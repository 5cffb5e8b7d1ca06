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
  // Small messages go out at once instead of waiting for the peer's
  // acknowledgement of the one before (Nagle off).
  bool SetNoDelay(bool enable);
  // Probes a connection that has been quiet for `idleSeconds`, every
  // `intervalSeconds`, and gives it up after `count` unanswered probes.
  bool SetKeepAlive(int idleSeconds, int intervalSeconds, int count);
  // Gives the connection up when sent bytes stay unacknowledged for
  // `milliseconds` (0: the system's own, much longer, limit).
  bool SetUserTimeout(int milliseconds);
  // The size of the system's send buffer for this socket (fixed, not grown
  // by the system as it sees fit).
  bool SetSendBuffer(int bytes);
  // `ip` is a dotted IPv4 address; "0.0.0.0" is every local address.
  bool Bind(std::string_view ip, std::uint16_t port);
  bool Listen(int backlog);
  // Waits for a client; the new connection's handle goes to `connection`.
  bool Accept(TSocket& connection, int timeoutMs = kWaitForever);
  bool Connect(std::string_view ip, std::uint16_t port, int timeoutMs);
  // Hands all of `bytes` to the system, in one send call when its buffer has
  // room; waits up to `timeoutMs` for room otherwise.
  bool Send(std::string_view bytes, int timeoutMs);
  // Hands as much of `bytes` to the system as its buffer takes, in one send
  // call, without waiting; returns how many it took. 0 with LastError() 0:
  // the buffer is full, try again when the socket is writable.
  std::size_t SendSome(std::string_view bytes);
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
  // Whether Cancel() has been called; and the handle Cancel() makes
  // readable (-1 if none could be made), for a caller that waits on several
  // sockets at once in its own poll().
  bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }
  int WakeHandle() const { return wakeFd_; }
  // The system's handle, -1 when closed: for an event loop to watch for
  // readability. Reading and closing stay with this object.
  int Handle() const { return fd_; }
  int LastError() const { return lastError_; }
  bool PeerClosed() const { return peerClosed_; }
  // The local port of a bound socket, 0 if none.
  std::uint16_t LocalPort() const;
  // The numeric address of the other end of a connection ("" when there is
  // none); an IPv4 peer of a dual-stack handle is written as IPv4.
  std::string PeerAddress() const;
  // Takes over an open handle (closing an old one).
  void Adopt(int handle);
  // Gives the handle up without closing it (for another object to adopt).
  int Release();
  // Forgets the last error, after options that a system may not offer.
  void ClearError() { lastError_ = 0; }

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

// This computer's IPv4 addresses in dotted form, loopback left out, in the
// order the system lists its interfaces; for a host to read out to the
// player who joins.
std::vector<std::string> LocalIPv4Addresses();

// This computer's global IPv6 addresses, loopback and link-local left out
// (a link-local address needs the interface as well and is not for reading
// out).
std::vector<std::string> LocalIPv6Addresses();

// True for a numeric IPv4 address (ParseIPv4).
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
