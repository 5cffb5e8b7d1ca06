/*
 * Builds and reads STUN Binding messages, and uses them to compare how one local UDP port appears
 * to two servers. The probe gives each server its own transaction id, sends the requests from one
 * socket and offers each datagram to the reader, which accepts it for the server whose id it
 * carries; the sender's address plays no part. The socket, ids and answers belong to a single
 * probe call, which blocks its thread until done.
 */
#include "net/StunProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <botan/system_rng.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kMagicCookie = 0x2112A442;
constexpr std::uint16_t kBindingRequest = 0x0001;
constexpr std::uint16_t kBindingIndication = 0x0011;
constexpr std::uint16_t kBindingSuccess = 0x0101;
constexpr std::uint16_t kMappedAddress = 0x0001;
constexpr std::uint16_t kXorMappedAddress = 0x0020;
constexpr std::size_t kHeader = 20;

// Reads two bytes in network order with no bounds check, so callers test the size first. Going
// through unsigned char keeps a byte such as 0x80 from turning negative and setting the high bits.
std::uint16_t U16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                    static_cast<unsigned char>(bytes[at + 1]));
}

std::uint32_t U32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(U16(bytes, at)) << 16 | U16(bytes, at + 2);
}

// One address attribute's value; `xored` undoes XOR-MAPPED-ADDRESS's mask
// (the cookie, and for IPv6 the transaction id after it).
std::optional<TMappedAddress> ReadAddress(std::string_view value, bool xored, std::string_view header) {
  // Eight bytes is the smallest valid value, four of head and an IPv4 address; the family and port
  // reads below rely on it.
  if (value.size() < 8) return std::nullopt;
  const unsigned family = static_cast<unsigned char>(value[1]);
  const std::size_t length = family == 0x01 ? 4 : family == 0x02 ? 16 : 0;
  if (length == 0 || value.size() != 4 + length) return std::nullopt;
  std::array<unsigned char, 16> raw{};
  for (std::size_t i = 0; i < length; ++i) {
    raw[i] = static_cast<unsigned char>(value[4 + i]);
    if (xored) raw[i] ^= static_cast<unsigned char>(header[4 + i]);  // cookie, then transaction id
  }
  std::uint16_t port = U16(value, 2);
  // The port is masked with the cookie's upper half, 0x2112: port 5000 (0x1388) travels as 0x329A,
  // and the same XOR brings it back.
  if (xored) port ^= static_cast<std::uint16_t>(kMagicCookie >> 16);
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (inet_ntop(family == 0x01 ? AF_INET : AF_INET6, raw.data(), text.data(), text.size()) == nullptr)
    return std::nullopt;
  return TMappedAddress{text.data(), port};
}

}  // namespace

namespace {

std::string StunMessage(std::uint16_t type, const TStunTransaction& transaction) {
  std::string request(kHeader, '\0');
  request[0] = static_cast<char>(type >> 8);
  request[1] = static_cast<char>(type & 0xFF);
  // Length 0: no attributes.
  for (int i = 0; i < 4; ++i) request[4 + i] = static_cast<char>(kMagicCookie >> (24 - 8 * i));
  std::memcpy(request.data() + 8, transaction.data(), transaction.size());
  return request;
}

}  // namespace

std::string StunBindingRequest(const TStunTransaction& transaction) {
  return StunMessage(kBindingRequest, transaction);
}

std::string StunBindingIndication(const TStunTransaction& transaction) {
  return StunMessage(kBindingIndication, transaction);
}

std::optional<TMappedAddress> ReadStunBindingResponse(std::string_view bytes,
                                                      const TStunTransaction& transaction) {
  if (bytes.size() < kHeader || U16(bytes, 0) != kBindingSuccess || U32(bytes, 4) != kMagicCookie ||
      std::memcmp(bytes.data() + 8, transaction.data(), transaction.size()) != 0)
    return std::nullopt;
  const std::size_t length = U16(bytes, 2);
  // The stated length must cover the datagram exactly, so a truncated or extended one is refused:
  // 12 bytes of attributes means 32 in all.
  if (length % 4 != 0 || kHeader + length != bytes.size()) return std::nullopt;
  std::optional<TMappedAddress> plain;
  for (std::size_t at = kHeader; at + 4 <= bytes.size();) {
    const std::uint16_t type = U16(bytes, at), size = U16(bytes, at + 2);
    if (at + 4 + size > bytes.size()) return std::nullopt;
    const std::string_view value = bytes.substr(at + 4, size);
    if (type == kXorMappedAddress) {
      // The masked address wins wherever it stands; if it can't be read, the loop goes on and a
      // plain one may still serve.
      if (auto found = ReadAddress(value, true, bytes.substr(0, kHeader))) return found;
    } else if (type == kMappedAddress && !plain) {
      plain = ReadAddress(value, false, bytes.substr(0, kHeader));
    }
    // A value of 5 bytes takes up 8, so with the attribute's head the step is 12.
    at += 4 + (size + 3u) / 4u * 4u;  // attributes are padded to four bytes
  }
  return plain;
}

bool ProbeMappingDependsOnDestination(const std::pair<std::string, std::uint16_t>& first,
                                      const std::pair<std::string, std::uint16_t>& second,
                                      const std::atomic<bool>& cancelled, int timeoutMs) {
  // An empty `mapped` means unanswered: it decides who is asked again, when the loop may end and
  // what is returned.
  struct TTarget {
    sockaddr_storage address{};
    socklen_t length = 0;
    TStunTransaction transaction{};
    std::optional<TMappedAddress> mapped;
  };
  std::array<TTarget, 2> targets;
  int family = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& [host, port] = i == 0 ? first : second;
    TTarget& target = targets[i];
    auto* v4 = reinterpret_cast<sockaddr_in*>(&target.address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&target.address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      v4->sin_port = htons(port);
      target.length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(port);
      target.length = sizeof(sockaddr_in6);
    } else {
      return false;
    }
    if (family != 0 && family != target.address.ss_family) return false;  // one socket asks both
    family = target.address.ss_family;
    Botan::system_rng().randomize(target.transaction.data(), target.transaction.size());
  }
  // Left unbound, the socket gets its local port at the first send and keeps it, so both servers
  // are asked from the same one. Being non-blocking lets the receive loop stop once the queue is
  // empty.
  const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now(), deadline = start + std::chrono::milliseconds(timeoutMs);
  // Sent at once and again after 250 and 750 ms, as long as unanswered.
  const std::array<std::chrono::milliseconds, 3> resendAt = {
      std::chrono::milliseconds(0), std::chrono::milliseconds(250), std::chrono::milliseconds(750)};
  std::size_t nextSend = 0;
  while (Clock::now() < deadline && !(targets[0].mapped && targets[1].mapped) && !cancelled.load()) {
    const auto now = Clock::now();
    // Resends carry the same id, so a late answer to an earlier send still counts.
    if (nextSend < resendAt.size() && now >= start + resendAt[nextSend]) {
      for (const TTarget& target : targets) {
        if (target.mapped) continue;
        const std::string request = StunBindingRequest(target.transaction);
        (void)sendto(fd, request.data(), request.size(), 0,
                     reinterpret_cast<const sockaddr*>(&target.address), target.length);
      }
      ++nextSend;
    }
    auto wake = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
    // At 230 ms, with the second round due at 250, this cuts the 50 ms wait to 20.
    if (nextSend < resendAt.size()) wake = std::min(wake, start + resendAt[nextSend]);
    pollfd waiting{fd, POLLIN, 0};
    // Rounded up, since a remainder under a millisecond would become 0 and spin; held at 0 or
    // above, since a negative timeout makes poll wait without end.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    if (poll(&waiting, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) continue;
    std::array<char, 1500> buffer{};
    for (;;) {
      const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) break;
      const std::string_view reply(buffer.data(), static_cast<std::size_t>(got));
      // Skipping answered targets keeps a duplicate or the other server's answer from clearing a
      // result already held.
      for (TTarget& target : targets)
        if (!target.mapped) target.mapped = ReadStunBindingResponse(reply, target.transaction);
    }
  }
  close(fd);
  // A different address counts as well as a different port.
  return targets[0].mapped && targets[1].mapped && !(*targets[0].mapped == *targets[1].mapped);
}
