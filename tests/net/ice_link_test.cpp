// Links over ICE on this computer's loopback: two agents find each other
// from their codes, and the stream between them carries bytes, and a whole
// connection, as a TCP socket does.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>

#include "../WaitFor.h"
#include "net/Connection.h"
#include "net/IceLink.h"

namespace {

using test_wait::WaitFor;
using namespace std::chrono_literals;

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Loopback only, no servers: nothing leaves this computer.
TIceSettings Loopback() {
  TIceSettings settings;
  settings.localAddresses = {"127.0.0.1"};
  return settings;
}

// The status once `done` holds for it (or the last one seen).
TIceStatus AwaitStatus(TIceLink& link, const std::function<bool(const TIceStatus&)>& done,
                       std::chrono::milliseconds limit = 10s) {
  TIceStatus status = link.Status();
  WaitFor(
      [&] {
        status = link.Status();
        return done(status);
      },
      limit);
  return status;
}

bool HasCode(const TIceStatus& status) {
  return !status.localCode.empty() || status.phase == TIcePhase::Failed;
}
bool Settled(const TIceStatus& status) {
  return status.phase == TIcePhase::Connected || status.phase == TIcePhase::Failed;
}

// A host and a joiner that have exchanged their codes and found a path.
struct LinkedPair {
  std::shared_ptr<TIceLink> host = std::make_shared<TIceLink>(TIceRole::Host, Loopback());
  std::shared_ptr<TIceLink> joiner = std::make_shared<TIceLink>(TIceRole::Joiner, Loopback());

  void Link() {
    const TIceStatus invitation = AwaitStatus(*host, HasCode);
    ASSERT_TRUE(invitation.localCode.starts_with("MRV-INV1-")) << static_cast<int>(invitation.failure);
    ASSERT_EQ(joiner->TakeRemoteCode(invitation.localCode, Now()), TOfferRefusal::None);
    const TIceStatus answer = AwaitStatus(*joiner, HasCode);
    ASSERT_TRUE(answer.localCode.starts_with("MRV-ANS1-"));
    ASSERT_EQ(host->TakeRemoteCode(answer.localCode, Now()), TOfferRefusal::None);
    const TIceStatus hostEnd = AwaitStatus(*host, Settled), joinerEnd = AwaitStatus(*joiner, Settled);
    ASSERT_EQ(hostEnd.phase, TIcePhase::Connected);
    ASSERT_EQ(joinerEnd.phase, TIcePhase::Connected);
    EXPECT_EQ(hostEnd.path, TIcePath::Direct) << hostEnd.pathText;
  }
};

// Writes all of `bytes` to a non-blocking stream while reading the other
// stream, and gives back what the other stream brought until `want` bytes
// came or the limit passed.
std::string Carry(int from, int to, const std::string& bytes, std::size_t want) {
  std::size_t written = 0;
  std::string got;
  WaitFor(
      [&] {
        if (written < bytes.size()) {
          const ssize_t put = send(from, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
          if (put > 0) written += static_cast<std::size_t>(put);
        }
        char buffer[65536];
        for (;;) {
          const ssize_t n = recv(to, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          got.append(buffer, static_cast<std::size_t>(n));
        }
        return got.size() >= want;
      },
      20s);
  return got;
}

std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed + i / 251) & 0xFF);
  return bytes;
}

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
  auto server = std::make_unique<TConnection>(true, kRoleServer, "Alice", "", "");
  auto client = std::make_unique<TConnection>(true, kRoleClient, "Bob", "", "");
  server->UseStream(pair.host->TakeStream(), pair.host);
  client->UseStream(pair.joiner->TakeStream(), pair.joiner);
  pair = {nullptr, nullptr};  // the connections keep the links
  server->Start();
  client->Start();
  std::vector<TReceived> atServer, atClient;
  const auto pollBoth = [&] {
    for (TReceived& m : server->Poll().messages) atServer.push_back(std::move(m));
    if (client)
      for (TReceived& m : client->Poll().messages) atClient.push_back(std::move(m));
  };
  ASSERT_TRUE(WaitFor([&] {
    pollBoth();
    return server->opponentNick == "Bob" && client->opponentNick == "Alice";
  }));
  EXPECT_EQ(server->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(client->Protection(), TLinkProtection::Secure);
  EXPECT_EQ(server->LinkCode(), client->LinkCode());

  ASSERT_TRUE(client->SendChat("hello over ICE"));
  ASSERT_TRUE(server->SendChat("and back"));
  ASSERT_TRUE(WaitFor([&] {
    pollBoth();
    return atServer.size() >= 2 && atClient.size() >= 2;  // each: the nick, then the chat
  }));
  EXPECT_EQ(atServer.back(), (TReceived{TMessageKind::Chat, "hello over ICE"}));
  EXPECT_EQ(atClient.back(), (TReceived{TMessageKind::Chat, "and back"}));

  client->Disconnect();
  client.reset();
  ASSERT_TRUE(WaitFor([&] {
    pollBoth();
    return !atServer.empty() && atServer.back().kind == TMessageKind::Disconnect;
  }));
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
