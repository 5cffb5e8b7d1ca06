// Links over ICE on this computer's loopback: two agents find each other
// from their codes, and the stream between them carries bytes, and a whole
// connection, as a TCP socket does.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>

#include "IceTestKit.h"
#include "net/Connection.h"

namespace {

using test_wait::WaitFor;
using namespace ice_test;

// Loopback only, no servers: nothing leaves this computer.
TIceSettings Loopback() {
  TIceSettings settings;
  settings.localAddresses = {"127.0.0.1"};
  return settings;
}

// A host and a joiner that have exchanged their codes and found a path.
struct LinkedPair {
  std::shared_ptr<TIceLink> host = std::make_shared<TIceLink>(TIceRole::Host, Loopback());
  std::shared_ptr<TIceLink> joiner = std::make_shared<TIceLink>(TIceRole::Joiner, Loopback());

  void Link() {
    ASSERT_TRUE(ExchangeCodes(*host, *joiner));
    const TIceStatus hostEnd = AwaitStatus(*host, Settled), joinerEnd = AwaitStatus(*joiner, Settled);
    ASSERT_EQ(hostEnd.phase, TIcePhase::Connected);
    ASSERT_EQ(joinerEnd.phase, TIcePhase::Connected);
    EXPECT_EQ(hostEnd.path, TIcePath::Direct) << hostEnd.pathText;
  }
};

}  // namespace

TEST(IceLink, CodesFindAPathAndItsStreamCarriesBytesBothWaysInOrder) {
  LinkedPair pair;
  ASSERT_NO_FATAL_FAILURE(pair.Link());
  const int hostStream = pair.host->TakeStream(), joinerStream = pair.joiner->TakeStream();
  ASSERT_GE(hostStream, 0);
  ASSERT_GE(joinerStream, 0);
  EXPECT_EQ(pair.host->TakeStream(), -1);  // handed out once

  // More than the agent takes in one send, and more than the socket pair
  // holds: the rest goes as the path takes it.
  const std::string there = Pattern(200 * 1024, 7), back = Pattern(200 * 1024, 99);
  EXPECT_EQ(Carry(hostStream, joinerStream, there, there.size()), there);
  EXPECT_EQ(Carry(joinerStream, hostStream, back, back.size()), back);
  close(hostStream);
  close(joinerStream);
}

// A stranger who has seen the codes knows both sides' ports, but not what
// the link says inside: datagrams of noise, of STUN checks with made-up
// credentials and of segment-like bytes sent to those ports change nothing
// of what the stream carries.
TEST(IceLink, AStrangerWhoKnowsThePortsChangesNothingOnTheStream) {
  LinkedPair pair;
  ASSERT_NO_FATAL_FAILURE(pair.Link());
  const int hostStream = pair.host->TakeStream(), joinerStream = pair.joiner->TakeStream();
  std::vector<std::uint16_t> ports;
  for (TIceLink* link : {pair.host.get(), pair.joiner.get()}) {
    const TOfferRead read = ReadOfferCode(link->Status().localCode, link->Role(), Now(), 3600);
    ASSERT_EQ(read.refusal, TOfferRefusal::None);
    for (const TIceCandidate& candidate : read.offer.candidates) ports.push_back(candidate.port);
  }
  const int stranger = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(stranger, 0);
  std::vector<std::string> datagrams = {
      std::string(20, '\0'),
      // A Binding request with a USERNAME of made-up credentials.
      std::string("\x00\x01\x00\x0c\x21\x12\xA4\x42"
                  "abcdefghijkl"
                  "\x00\x06\x00\x08"
                  "xxxx:yyy",
                  32),
      std::string(1200, '\xff'),
  };
  for (unsigned seed = 0; seed < 50; ++seed) datagrams.push_back(Pattern(24 + seed * 7, seed));
  for (const std::uint16_t port : ports) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (const std::string& datagram : datagrams)
      sendto(stranger, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  close(stranger);

  const std::string there = Pattern(64 * 1024, 11), back = Pattern(64 * 1024, 13);
  EXPECT_EQ(Carry(hostStream, joinerStream, there, there.size()), there);
  EXPECT_EQ(Carry(joinerStream, hostStream, back, back.size()), back);
  EXPECT_EQ(pair.host->Status().phase, TIcePhase::Connected);
  EXPECT_EQ(pair.joiner->Status().phase, TIcePhase::Connected);
  close(hostStream);
  close(joinerStream);
}

TEST(IceLink, ACodeOfTheWrongKindOrAgeIsRefusedAndTheLinkStillTakesTheRightOne) {
  LinkedPair pair;
  const TIceStatus invitation = AwaitStatus(*pair.host, HasCode);
  ASSERT_FALSE(invitation.localCode.empty());
  EXPECT_EQ(pair.host->TakeRemoteCode(invitation.localCode, Now()), TOfferRefusal::InvitationNotAnswer);
  EXPECT_EQ(pair.joiner->TakeRemoteCode(invitation.localCode, Now() + TIceLink::kCodeLifetimeSeconds + 60),
            TOfferRefusal::Stale);
  EXPECT_EQ(pair.joiner->TakeRemoteCode("MRV-INV1-ABCDEF", Now()), TOfferRefusal::Damaged);
  EXPECT_EQ(pair.joiner->TakeRemoteCode(invitation.localCode, Now()), TOfferRefusal::None);
  const TIceStatus answer = AwaitStatus(*pair.joiner, HasCode);
  ASSERT_EQ(pair.host->TakeRemoteCode(answer.localCode, Now()), TOfferRefusal::None);
  EXPECT_EQ(AwaitStatus(*pair.host, Settled).phase, TIcePhase::Connected);
}

// The whole link runs over the stream as over TCP: the key, the secure
// upgrade, the nicks, chat both ways, and the goodbye of the side that
// leaves (written just before its end of the stream closes).
TEST(IceLink, AConnectionRunsOverTheStreamUpToTheGoodbye) {
  LinkedPair pair;
  ASSERT_NO_FATAL_FAILURE(pair.Link());
  CheckConnectionOver(std::move(pair.host), std::move(pair.joiner));
}

// A server over a stream has one connector: when it leaves before its nick,
// the server stops instead of waiting for another.
TEST(IceLink, AServerWhoseOnlyConnectorLeavesStops) {
  int pairFds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pairFds), 0);
  auto server = std::make_unique<TConnection>(true, kRoleServer, "Alice", "", "");
  server->UseStream(pairFds[0], nullptr);
  server->Start();
  close(pairFds[1]);
  ASSERT_TRUE(WaitFor([&] { return server->Finished(); }));
  EXPECT_FALSE(server->connected.load());
  EXPECT_EQ(server->role.load(), TRole::None);
}

TEST(IceServer, ServersAsPlayersTypeThem) {
  const struct {
    std::string_view text;
    std::optional<TIceServer> server;
  } cases[] = {
      {"stun.example.org", TIceServer{"stun.example.org", 3478}},
      {"stun.example.org:19302", TIceServer{"stun.example.org", 19302}},
      {" 198.51.100.1:3479 ", TIceServer{"198.51.100.1", 3479}},
      {"[2001:db8::1]:3478", TIceServer{"2001:db8::1", 3478}},
      {"[2001:db8::1]", TIceServer{"2001:db8::1", 3478}},
      {"2001:db8::1", TIceServer{"2001:db8::1", 3478}},
      {"", std::nullopt},
      {"stun.example.org:", std::nullopt},
      {"stun.example.org:0", std::nullopt},
      {"stun.example.org:65536", std::nullopt},
      {"stun.example.org:34x", std::nullopt},
      {"stun example", std::nullopt},
      {"[2001:db8::1", std::nullopt},
      {"[not-v6]:3478", std::nullopt},
      {"stun;rm -rf", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(ParseIceServer(c.text), c.server);
    if (c.server) EXPECT_EQ(ParseIceServer(IceServerText(*c.server)), c.server);
  }
  EXPECT_EQ(ParseIceServerList("a.example:1, b.example  bad:x;c.example"),
            (std::vector<TIceServer>{{"a.example", 1}, {"b.example", 3478}, {"c.example", 3478}}));
}
