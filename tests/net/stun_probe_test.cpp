// The STUN probe that tells whether this side's NAT gives each destination a
// port of its own: its reading of Binding responses, and whole probes
// against two small STUN servers on the loopback that report what a NAT of
// either kind would make of the one local port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "net/StunProbe.h"

namespace {

constexpr TStunTransaction kTransaction = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// A Binding success response to `transaction` with the given attributes.
std::string Response(std::string_view attributes, const TStunTransaction& transaction = kTransaction,
                     std::uint16_t type = 0x0101) {
  std::string bytes;
  bytes += static_cast<char>(type >> 8);
  bytes += static_cast<char>(type & 0xFF);
  bytes += static_cast<char>(attributes.size() >> 8);
  bytes += static_cast<char>(attributes.size() & 0xFF);
  bytes += std::string("\x21\x12\xA4\x42", 4);
  bytes.append(reinterpret_cast<const char*>(transaction.data()), transaction.size());
  bytes += attributes;
  return bytes;
}

std::string Attribute(std::uint16_t type, std::string_view value) {
  std::string bytes;
  bytes += static_cast<char>(type >> 8);
  bytes += static_cast<char>(type & 0xFF);
  bytes += static_cast<char>(value.size() >> 8);
  bytes += static_cast<char>(value.size() & 0xFF);
  bytes += value;
  bytes += std::string((4 - value.size() % 4) % 4, '\0');
  return bytes;
}

// XOR-MAPPED-ADDRESS of an IPv4 address and port, masked as the server does.
std::string XorMappedV4(const std::array<std::uint8_t, 4>& address, std::uint16_t port) {
  const std::uint8_t cookie[4] = {0x21, 0x12, 0xA4, 0x42};
  std::string value = {0, 1, static_cast<char>((port >> 8) ^ 0x21), static_cast<char>((port & 0xFF) ^ 0x12)};
  for (int i = 0; i < 4; ++i) value += static_cast<char>(address[i] ^ cookie[i]);
  return Attribute(0x0020, value);
}

}  // namespace

TEST(StunProbe, ReadsTheMappedAddressOfAResponseToItsOwnRequest) {
  const std::string plainV4 = Attribute(0x0001, std::string("\0\x01\x1F\x90\xC6\x33\x64\x07", 8));
  TStunTransaction ipv6Transaction = kTransaction;
  // XOR-MAPPED-ADDRESS of 2001:db8::1 port 3478: the port masked by the
  // cookie's high half, the address by the cookie and the transaction id.
  std::string v6 = {0, 2, static_cast<char>(0x0D ^ 0x21), static_cast<char>(0x96 ^ 0x12)};
  const std::uint8_t address[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const std::uint8_t mask[16] = {0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (int i = 0; i < 16; ++i) v6 += static_cast<char>(address[i] ^ mask[i]);
  const struct {
    std::string_view name;
    std::string response;
    std::optional<TMappedAddress> mapped;
  } cases[] = {
      {"XOR-MAPPED-ADDRESS", Response(XorMappedV4({198, 51, 100, 11}, 40000)),
       TMappedAddress{"198.51.100.11", 40000}},
      {"IPv6", Response(Attribute(0x0020, v6)), TMappedAddress{"2001:db8::1", 3478}},
      {"MAPPED-ADDRESS of an old server", Response(plainV4), TMappedAddress{"198.51.100.7", 8080}},
      {"the XOR one wins, after an unknown attribute",
       Response(Attribute(0x8022, "coturn") + plainV4 + XorMappedV4({198, 51, 100, 11}, 40000)),
       TMappedAddress{"198.51.100.11", 40000}},
      {"another transaction", Response(XorMappedV4({1, 2, 3, 4}, 5), {9, 9, 9}), std::nullopt},
      {"an error response", Response(XorMappedV4({1, 2, 3, 4}, 5), kTransaction, 0x0111), std::nullopt},
      {"a request", Response("", kTransaction, 0x0001), std::nullopt},
      {"no address", Response(Attribute(0x8022, "x")), std::nullopt},
      {"cut short", Response(XorMappedV4({1, 2, 3, 4}, 5)).substr(0, 26), std::nullopt},
      {"an attribute longer than the message",
       Response(std::string("\x00\x20\x00\x40", 4) + std::string(8, '\0')), std::nullopt},
      {"an unknown family", Response(Attribute(0x0020, std::string("\0\x03\0\0\0\0\0\0", 8))), std::nullopt},
      {"too short for a header", "\x01\x01", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(ReadStunBindingResponse(c.response, c.name == "IPv6" ? ipv6Transaction : kTransaction),
              c.mapped);
  }
  // The request the probe sends: a Binding request without attributes.
  const std::string request = StunBindingRequest(kTransaction);
  EXPECT_EQ(request.size(), 20U);
  EXPECT_EQ(request.substr(0, 8), std::string("\x00\x01\x00\x00\x21\x12\xA4\x42", 8));
}

namespace {

// Two STUN servers on the loopback that answer each Binding request with the
// asker's address and its port plus `shift` (the second server): a NAT that
// keeps one port for every destination (shift 0) or not.
class TwoStunServers {
 public:
  explicit TwoStunServers(std::uint16_t shift) {
    for (int i = 0; i < 2; ++i) {
      fds_[i] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(fds_[i], reinterpret_cast<sockaddr*>(&address), sizeof address);
      socklen_t length = sizeof address;
      getsockname(fds_[i], reinterpret_cast<sockaddr*>(&address), &length);
      ports_[i] = ntohs(address.sin_port);
    }
    thread_ = std::thread([this, shift] { Serve(shift); });
  }
  ~TwoStunServers() {
    stop_ = true;
    thread_.join();
    for (const int fd : fds_) close(fd);
  }
  std::pair<std::string, std::uint16_t> Server(int i) const { return {"127.0.0.1", ports_[i]}; }

 private:
  void Serve(std::uint16_t shift) {
    while (!stop_) {
      pollfd waiting[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
      if (poll(waiting, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (waiting[i].revents == 0) continue;
        char buffer[512];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got =
            recvfrom(fds_[i], buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got != 20) continue;
        TStunTransaction transaction;
        std::copy(buffer + 8, buffer + 20, transaction.begin());
        std::array<std::uint8_t, 4> address;
        std::memcpy(address.data(), &from.sin_addr, 4);
        const std::string reply = Response(
            XorMappedV4(address, static_cast<std::uint16_t>(ntohs(from.sin_port) + (i == 1 ? shift : 0))),
            transaction);
        sendto(fds_[i], reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
      }
    }
  }
  int fds_[2] = {-1, -1};
  std::uint16_t ports_[2] = {0, 0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST(StunProbe, TellsANatThatMapsEachDestinationToItsOwnPort) {
  const std::atomic<bool> goOn{false};
  {
    TwoStunServers keepsThePort(0);
    EXPECT_FALSE(ProbeMappingDependsOnDestination(keepsThePort.Server(0), keepsThePort.Server(1), goOn));
  }
  {
    TwoStunServers newPortEachTime(7);
    EXPECT_TRUE(ProbeMappingDependsOnDestination(newPortEachTime.Server(0), newPortEachTime.Server(1), goOn));
  }
  // A server that never answers (nothing listens there) tells nothing.
  TwoStunServers one(7);
  EXPECT_FALSE(ProbeMappingDependsOnDestination(one.Server(0), {"127.0.0.1", 9}, goOn, 300));
}
