/*
 * Wraps a TCP handle whose waits go through poll(), and adds address listing, parsing and name
 * lookup beside it. Create or CreateFamily makes a handle and Adopt takes one over; options, Bind
 * and Listen then act on it, and Accept passes a new connection to another object through Adopt.
 * Accept and ConnectAddress wait in WaitFor, which watches the socket together with an eventfd
 * that Cancel makes readable. Failures go through Fail, which keeps the code in lastError_.
 * ResolveHost runs its lookup on a detached thread and returns addresses ready for ConnectAddress.
 */
#include "net/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <thread>

#include "net/PortAndAddress.h"

namespace {

// Zeroes the address and sets family and port before parsing, so a false return still leaves those
// two fields filled in; MakeAnyAddress overwrites them when it goes on to try IPv6.
bool MakeAddress(std::string_view ip, std::uint16_t port, sockaddr_in& address) {
  address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  const auto bytes = ParseIPv4(ip);
  if (!bytes) return false;
  std::memcpy(&address.sin_addr, bytes->data(), bytes->size());  // already in network order
  return true;
}

// This computer's addresses of `family` (AF_INET or AF_INET6), in the order
// the system lists its interfaces: loopback left out, and for IPv6 the
// link-local ones too.
std::vector<std::string> LocalAddresses(int family) {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  // The list belongs to this function from here on, so the loop skips entries with continue and
  // never returns before freeifaddrs.
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before sa_family
    // is read.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != family) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) != 0 || (entry->ifa_flags & IFF_UP) == 0) continue;
    const void* bytes = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if (family == AF_INET6) {
      const auto* in6 = &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
      if (IN6_IS_ADDR_LINKLOCAL(in6) || IN6_IS_ADDR_LOOPBACK(in6)) continue;
      bytes = in6;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(family, bytes, text, sizeof text) == nullptr) continue;
    // Compares the written form, so an address carried by two interfaces is listed once, at its
    // first place.
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
  }
  freeifaddrs(list);
  return addresses;
}

// Reads the flags first and adds O_NONBLOCK to them, because F_SETFL replaces the whole set of
// status flags.
bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

// The wake handle lasts as long as the object, across any number of Create and Close calls. If
// eventfd fails, wakeFd_ is -1 and WaitFor falls back to short polls.
TSocket::TSocket() { wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

TSocket::~TSocket() {
  Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Returns false so that it can end a chain such as `call == 0 || Fail(errno)`: the right side runs
// only after a failure, while errno still belongs to that call.
bool TSocket::Fail(int error) {
  lastError_ = error;
  return false;
}

// Clears the error and the peer-closed mark of the old handle but leaves cancelled_ alone, so a
// cancelled object stays cancelled with its new handle.
bool TSocket::Create() {
  Close();
  lastError_ = 0;
  peerClosed_ = false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  return fd_ >= 0 || Fail(errno);
}

bool TSocket::SetLinger(bool enable, int milliseconds) {
  if (fd_ < 0) return Fail(EBADF);
  linger value{};
  value.l_onoff = enable ? 1 : 0;
  // SO_LINGER counts whole seconds, so the time is rounded up: 1 ms gives 1, 1500 ms gives (1500 +
  // 999) / 1000 = 2, and 0 or less gives 0. Linger enabled with 0 seconds makes close drop unsent
  // data and reset the connection.
  value.l_linger = (std::max(milliseconds, 0) + 999) / 1000;
  return setsockopt(fd_, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0 || Fail(errno);
}

bool TSocket::SetReuseAddress(bool enable) {
  if (fd_ < 0) return Fail(EBADF);
  const int value = enable ? 1 : 0;
  return setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0 || Fail(errno);
}

bool TSocket::SetNoDelay(bool enable) {
  if (fd_ < 0) return Fail(EBADF);
  const int value = enable ? 1 : 0;
  return setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0 || Fail(errno);
}

bool TSocket::SetKeepAlive(int idleSeconds, int intervalSeconds, int count) {
  if (fd_ < 0) return Fail(EBADF);
  const int on = 1;
  // The options are set in turn and the first failure ends the chain, so after a false return the
  // earlier ones, keep-alive itself included, may already be in force.
  return (setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
          setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0 &&
          setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) == 0 &&
          setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0) ||
         Fail(errno);
}

bool TSocket::SetUserTimeout(int milliseconds) {
  if (fd_ < 0) return Fail(EBADF);
  const unsigned value = static_cast<unsigned>(std::max(milliseconds, 0));
  return setsockopt(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, &value, sizeof value) == 0 || Fail(errno);
}

bool TSocket::SetSendBuffer(int bytes) {
  if (fd_ < 0) return Fail(EBADF);
  return setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0 || Fail(errno);
}

bool TSocket::Bind(std::string_view ip, std::uint16_t port) {
  if (fd_ < 0) return Fail(EBADF);
  sockaddr_in address;
  if (!MakeAddress(ip, port, address)) return Fail(EINVAL);
  return ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || Fail(errno);
}

bool TSocket::Listen(int backlog) {
  if (fd_ < 0) return Fail(EBADF);
  return ::listen(fd_, backlog) == 0 || Fail(errno);
}

// Each round checks the flag, works out the time left and polls both handles. A negative timeoutMs
// waits without limit, and deadline then goes unused; 0 still polls once, so a socket that is
// already ready succeeds.
bool TSocket::WaitFor(short events, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (cancelled_.load(std::memory_order_acquire)) return Fail(ECANCELED);
    int wait = -1;
    if (timeoutMs >= 0) {
      // The time left is worked out again each round, so interrupted or shortened polls do not
      // extend the total wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
    const nfds_t count = wakeFd_ >= 0 ? 2 : 1;
    // Without a wake handle (none could be made) look at the cancel flag
    // every 100 ms instead.
    if (wakeFd_ < 0 && (wait < 0 || wait > 100)) wait = 100;
    const int ready = ::poll(fds, count, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    // Checked before the socket's own events, so cancelling wins when both arrive together. The
    // eventfd is never read back, so it stays readable and later waits end at once too.
    if (cancelled_.load(std::memory_order_acquire)) return Fail(ECANCELED);
    // poll also reports POLLERR and POLLHUP unasked, so true can mean a failed socket; the accept
    // or SO_ERROR call that follows finds out which.
    if (fds[0].revents != 0) return true;
    if (timeoutMs >= 0 && Clock::now() >= deadline) return Fail(ETIMEDOUT);
  }
}

std::string TSocket::PeerAddress() const {
  if (fd_ < 0) return {};
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text)) == nullptr) return {};
    return text;
  }
  if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    // An IPv4 peer on a dual-stack handle arrives as an IPv4-mapped IPv6 address, with its four
    // IPv4 bytes at positions 12 to 15.
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      if (::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof(text)) == nullptr) return {};
      return text;
    }
    if (::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text)) == nullptr) return {};
    return text;
  }
  return {};
}

bool TSocket::Accept(TSocket& connection, int timeoutMs) {
  if (fd_ < 0) return Fail(EBADF);
  for (;;) {
    if (!WaitFor(POLLIN, timeoutMs)) return false;
    // On Linux an accepted handle does not inherit the listener's non-blocking mode, so both flags
    // are asked for again.
    const int handle = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (handle >= 0) {
      lastError_ = 0;
      connection.Adopt(handle);
      return true;
    }
    // A client that gave up between the wake-up and the accept is no
    // reason to stop waiting.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
    return Fail(errno);
  }
}

bool TSocket::Connect(std::string_view ip, std::uint16_t port, int timeoutMs) {
  if (fd_ < 0) return Fail(EBADF);
  // Uses the larger sockaddr_storage because ConnectAddress takes that type for both families and
  // picks the length from the family field.
  sockaddr_storage address{};
  if (!MakeAddress(ip, port, *reinterpret_cast<sockaddr_in*>(&address))) return Fail(EINVAL);
  return ConnectAddress(address, timeoutMs);
}

// Tries to send first and polls only when the buffer is full. One deadline covers the whole call,
// and a negative timeoutMs counts as 0, so kWaitForever does not wait here. After a false return
// some of the bytes may already have gone out, so sending the same text again could repeat them.
bool TSocket::Send(std::string_view bytes, int timeoutMs) {
  if (fd_ < 0) return Fail(EBADF);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a broken connection into an EPIPE error; otherwise SIGPIPE
    // would end the process by default.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail(errno);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Fail(ETIMEDOUT);
    pollfd fds{fd_, POLLOUT, 0};
    // The result of poll is not examined for events: the next send either makes progress, reports
    // the socket's error or finds the time used up.
    if (::poll(&fds, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return Fail(errno);
  }
  return true;
}

std::size_t TSocket::SendSome(std::string_view bytes) {
  if (fd_ < 0) {
    Fail(EBADF);
    return 0;
  }
  for (;;) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    if (errno == EINTR) continue;
    // A full buffer is not recorded as an error, and lastError_ keeps whatever value it had before
    // the call.
    if (errno != EAGAIN && errno != EWOULDBLOCK) Fail(errno);
    return 0;
  }
}

bool TSocket::CanRead(int timeoutMs) {
  if (fd_ < 0) return Fail(EBADF);
  pollfd fds{fd_, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&fds, 1, timeoutMs);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return Fail(errno);
  }
}

// Reads until the system has no more, maxBytes is reached or the connection ends. With maxBytes
// 40000 and enough data waiting, full reads ask for 16384, 16384 and 7232 bytes. Bytes read before
// a close or an error are still returned, so LastError() can be set beside a non-empty result.
std::string TSocket::ReadWaiting(std::size_t maxBytes) {
  std::string data;
  if (fd_ < 0) {
    Fail(EBADF);
    return data;
  }
  char buffer[16384];
  while (data.size() < maxBytes) {
    const std::size_t want = std::min(sizeof buffer, maxBytes - data.size());
    const ssize_t got = ::recv(fd_, buffer, want, 0);
    if (got > 0) {
      data.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    // recv gives 0 when the peer has ended its sending side; want is never 0 here, because the
    // loop condition leaves at least one byte to ask for.
    if (got == 0) {
      peerClosed_ = true;
      Fail(ECONNRESET);
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Fail(errno);
    }
    break;
  }
  return data;
}

void TSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 makes a second Close harmless and keeps this object from touching a number the
  // system may hand out again.
  fd_ = -1;
}

void TSocket::Cancel() {
  // The flag is stored before the eventfd is written, so a thread woken by the write finds it
  // already set.
  cancelled_.store(true, std::memory_order_release);
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    // The result can be ignored: a write refused because the counter is full means the handle is
    // readable already.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
  }
}

std::uint16_t TSocket::LocalPort() const {
  if (fd_ < 0) return 0;
  // Works for an IPv6 handle as well: the system cuts the longer address to fit, and the port sits
  // at the same offset in both structures.
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// A negative handle leaves the object closed without an error. If non-blocking mode cannot be set,
// the handle is still kept and LastError() holds the reason.
void TSocket::Adopt(int handle) {
  Close();
  fd_ = handle;
  lastError_ = 0;
  peerClosed_ = false;
  if (fd_ >= 0 && !SetNonBlocking(fd_)) Fail(errno);
}

// The caller now has to close the returned handle, which stays in non-blocking mode; -1 comes back
// when nothing was open.
int TSocket::Release() {
  const int handle = fd_;
  fd_ = -1;
  return handle;
}

std::vector<std::string> LocalIPv4Addresses() { return LocalAddresses(AF_INET); }

// ---- Other address families ----

namespace {

// A numeric IPv4 or IPv6 address with its port; false when `ip` is neither.
bool MakeAnyAddress(std::string_view ip, std::uint16_t port, sockaddr_storage& address, socklen_t& length) {
  address = {};
  auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
  // A failed try leaves the IPv4 family and port behind but no address bytes, so the IPv6 fields
  // need only their address, family and port written over the zeroed rest.
  if (MakeAddress(ip, port, *in4)) {
    length = sizeof(sockaddr_in);
    return true;
  }
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string text(ip);
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET6, text.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// Treats any family other than AF_INET6 as IPv4, which fits the two families that MakeAnyAddress
// and ResolveHost produce.
socklen_t AddressLength(const sockaddr_storage& address) {
  return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

}  // namespace

bool TSocket::CreateFamily(int family, bool dualStack) {
  Close();
  lastError_ = 0;
  peerClosed_ = false;
  fd_ = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return Fail(errno);
  if (family == AF_INET6) {
    // The system's default for IPV6_V6ONLY varies; say what we want.
    const int only = dualStack ? 0 : 1;
    if (setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0) return Fail(errno);
  }
  return true;
}

bool TSocket::BindAddress(std::string_view ip, std::uint16_t port) {
  if (fd_ < 0) return Fail(EBADF);
  sockaddr_storage address;
  socklen_t length = 0;
  if (!MakeAnyAddress(ip, port, address, length)) return Fail(EINVAL);
  return ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 || Fail(errno);
}

bool TSocket::ConnectAddress(const sockaddr_storage& address, int timeoutMs) {
  if (fd_ < 0) return Fail(EBADF);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), AddressLength(address)) == 0) return true;
  // Neither code means failure: an interrupted connect goes on in the background just like one in
  // progress, and both are waited for below.
  if (errno != EINPROGRESS && errno != EINTR) return Fail(errno);
  if (!WaitFor(POLLOUT, timeoutMs)) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // Becoming writable says only that the attempt is over. SO_ERROR tells how it ended: 0 for
  // connected, otherwise a code such as ECONNREFUSED.
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return Fail(errno);
  return error == 0 || Fail(error);
}

std::vector<std::string> LocalIPv6Addresses() { return LocalAddresses(AF_INET6); }

bool IsNumericIPv4(std::string_view text) { return ParseIPv4(text).has_value(); }

bool IsNumericIPv6(std::string_view text) {
  in6_addr address{};
  return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

namespace {

// One name lookup, shared by the thread that runs it and the one that waits:
// a lookup that outlasts the wait finishes on its own and frees this.
struct TLookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::vector<sockaddr_storage> addresses;
};

}  // namespace

// An empty result has three causes: the time ran out (timedOut true), or the wait was cancelled or
// the lookup found nothing (timedOut false in both). The caller tells the last two apart by its
// own flag.
TResolveResult ResolveHost(const std::string& host, std::uint16_t port, int timeoutMs,
                           const std::atomic<bool>& cancelled) {
  TResolveResult result;
  auto lookup = std::make_shared<TLookup>();
  // getaddrinfo cannot be interrupted, so it runs on a thread of its own.
  std::thread([lookup, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::vector<sockaddr_storage> found;
    // Passing the port as the service text makes getaddrinfo fill it into each address, so none
    // needs it added later.
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) == 0) {
      for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
        sockaddr_storage address{};
        std::memcpy(&address, entry->ai_addr, std::min<std::size_t>(entry->ai_addrlen, sizeof address));
        found.push_back(address);
      }
      freeaddrinfo(list);
    }
    // Taken only now, so the slow lookup runs unlocked and the waiting thread can keep checking
    // its flag and deadline.
    std::lock_guard lock(lookup->mutex);
    lookup->addresses = std::move(found);
    // Set after a failed lookup too, with no addresses, so an unknown name ends the wait at once
    // instead of using up the time-out.
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::unique_lock lock(lookup->mutex);
  while (!lookup->finished) {
    if (cancelled.load(std::memory_order_acquire)) return result;
    if (Clock::now() >= deadline) {
      result.timedOut = true;
      return result;
    }
    // Releases the lock while it sleeps, letting the lookup thread store its result. Nothing
    // notifies on cancel, so the 50 ms slices are what get that flag looked at.
    lookup->done.wait_for(lock, std::chrono::milliseconds(50));
  }
  result.addresses = std::move(lookup->addresses);
  return result;
}
