// Links over ICE through two home routers that map nothing, in network
// namespaces (ice_lab.sh, run as root): each player's program sits behind a
// router of its own that masquerades and lets nothing unsolicited in, and
// the only server in reach is the lab's coturn as STUN and TURN server.
// Nothing here leaves the lab's namespaces. Without root or coturn the cases
// skip themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "IceLab.h"
#include "IceTestKit.h"

namespace {

using namespace ice_test;
using namespace ice_lab;
using Clock = std::chrono::steady_clock;

struct TNatCase {
  const char* name;
  const char* mode;  // of both routers
  bool turn;         // a TURN server is set on both sides
  TIcePhase phase;   // where both links end
  TIceFailure failure;
  TIcePath path;
};

void PrintTo(const TNatCase& c, std::ostream* out) { *out << c.name; }

class IceThroughNats : public ::testing::TestWithParam<TNatCase> {
 protected:
  void SetUp() override {
    if (const std::string why = ice_lab::Missing(); !why.empty()) GTEST_SKIP() << "ICE lab skipped: " << why;
    ASSERT_TRUE(lab.Up(GetParam().mode));
  }
  TIceLab lab;
};

}  // namespace

TEST_P(IceThroughNats, TwoCodesMakeALinkOrAPlainFailure) {
  const TNatCase& c = GetParam();
  const TIceSettings settings = LabSettings(c.turn);
  std::shared_ptr<TIceLink> host = lab.LinkIn("a", TIceRole::Host, settings);
  std::shared_ptr<TIceLink> joiner = lab.LinkIn("b", TIceRole::Joiner, settings);
  ASSERT_TRUE(host && joiner);
  ASSERT_TRUE(ExchangeCodes(*host, *joiner));
  const auto pasted = Clock::now();
  const TIceStatus hostEnd = AwaitStatus(*host, Settled, 30s), joinerEnd = AwaitStatus(*joiner, Settled, 30s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pasted);
  std::cerr << c.name << ": " << took.count() << " ms from the answer to both ends settled; host "
            << hostEnd.pathText << "; joiner " << joinerEnd.pathText << "; failures "
            << static_cast<int>(hostEnd.failure) << " " << static_cast<int>(joinerEnd.failure)
            << "; symmetric " << hostEnd.symmetricHere << joinerEnd.symmetricHere << "\n";
  EXPECT_EQ(hostEnd.symmetricHere, std::string(c.mode) == "symmetric");
  ASSERT_EQ(joinerEnd.phase, c.phase);
  ASSERT_EQ(hostEnd.phase, c.phase);
  if (c.phase == TIcePhase::Failed) {
    EXPECT_EQ(hostEnd.failure, c.failure);
    EXPECT_EQ(joinerEnd.failure, c.failure);
    return;
  }
  EXPECT_EQ(hostEnd.path, c.path) << hostEnd.pathText;
  EXPECT_EQ(joinerEnd.path, c.path) << joinerEnd.pathText;

  // 200 KB each way arrive whole and in order.
  const int hostStream = host->TakeStream(), joinerStream = joiner->TakeStream();
  const std::string there = Pattern(200 * 1024, 3), back = Pattern(200 * 1024, 5);
  EXPECT_EQ(Carry(hostStream, joinerStream, there, there.size()), there);
  EXPECT_EQ(Carry(joinerStream, hostStream, back, back.size()), back);
  close(hostStream);
  close(joinerStream);

  // A second pair of links in the same lab carries a whole connection.
  host = lab.LinkIn("a", TIceRole::Host, settings);
  joiner = lab.LinkIn("b", TIceRole::Joiner, settings);
  ASSERT_TRUE(host && joiner);
  ASSERT_TRUE(ExchangeCodes(*host, *joiner));
  ASSERT_EQ(AwaitStatus(*host, Settled, 30s).phase, TIcePhase::Connected);
  ASSERT_EQ(AwaitStatus(*joiner, Settled, 30s).phase, TIcePhase::Connected);
  CheckConnectionOver(std::move(host), std::move(joiner));
}

INSTANTIATE_TEST_SUITE_P(
    Lab, IceThroughNats,
    ::testing::Values(TNatCase{"OpenNatsWithStun", "open", false, TIcePhase::Connected, TIceFailure::None,
                               TIcePath::ThroughNat},
                      TNatCase{"SymmetricNatsWithTurn", "symmetric", true, TIcePhase::Connected,
                               TIceFailure::None, TIcePath::Relayed},
                      TNatCase{"SymmetricNatsWithoutTurn", "symmetric", false, TIcePhase::Failed,
                               TIceFailure::BothSymmetric, TIcePath::None}),
    [](const ::testing::TestParamInfo<TNatCase>& info) { return std::string(info.param.name); });

// The players take a while to pass the answer on: longer than the joiner's
// own checks last, and longer than the routers keep an idle UDP mapping
// (here 2 s, for a test that does not take minutes). The link still comes
// up once the host takes the answer, through the NATs and through the relay.
class IceLateAnswer : public ::testing::TestWithParam<TNatCase> {
 protected:
  void SetUp() override {
    if (const std::string why = ice_lab::Missing(); !why.empty()) GTEST_SKIP() << "ICE lab skipped: " << why;
    ASSERT_TRUE(lab.Up(GetParam().mode, kRouterForgetsAfterS));
  }
  static constexpr int kRouterForgetsAfterS = 2;
  TIceLab lab;
};

TEST_P(IceLateAnswer, TheHostTakesTheAnswerLateAndTheLinkStillComesUp) {
  const TNatCase& c = GetParam();
  TIceSettings settings = LabSettings(c.turn);
  settings.keepAliveMs = 1000;
  std::shared_ptr<TIceLink> host = lab.LinkIn("a", TIceRole::Host, settings);
  std::shared_ptr<TIceLink> joiner = lab.LinkIn("b", TIceRole::Joiner, settings);
  ASSERT_TRUE(host && joiner);
  const TIceStatus invitation = AwaitStatus(*host, HasCode);
  ASSERT_EQ(joiner->TakeRemoteCode(invitation.localCode, Now()), TOfferRefusal::None);
  const TIceStatus answer = AwaitStatus(*joiner, HasCode);
  ASSERT_FALSE(answer.localCode.empty());
  // The answer spends a while in a messenger: the joiner's own checks run
  // out meanwhile, and then both routers forget mappings that have been idle
  // since (one made at that moment shows when).
  ASSERT_TRUE(AwaitStatus(
                  *joiner, [](const TIceStatus& status) { return status.waitingForHost; }, 30s)
                  .waitingForHost);
  constexpr std::uint16_t kWitness = 45678;
  for (const char* side : {"a", "b"}) lab.MapFrom(side, kWitness);
  ASSERT_TRUE(lab.Keeps("b", kWitness));
  ASSERT_TRUE(
      test_wait::WaitFor([&] { return !lab.Keeps("a", kWitness) && !lab.Keeps("b", kWitness); }, 30s));
  EXPECT_NE(joiner->Status().phase, TIcePhase::Failed);
  ASSERT_EQ(host->TakeRemoteCode(answer.localCode, Now()), TOfferRefusal::None);
  const TIceStatus hostEnd = AwaitStatus(*host, Settled, 30s), joinerEnd = AwaitStatus(*joiner, Settled, 30s);
  EXPECT_EQ(hostEnd.phase, TIcePhase::Connected) << static_cast<int>(hostEnd.failure);
  EXPECT_EQ(joinerEnd.phase, TIcePhase::Connected) << static_cast<int>(joinerEnd.failure);
  EXPECT_EQ(hostEnd.path, c.path) << hostEnd.pathText;
}

INSTANTIATE_TEST_SUITE_P(
    Lab, IceLateAnswer,
    ::testing::Values(TNatCase{"OpenNatsWithStun", "open", false, TIcePhase::Connected, TIceFailure::None,
                               TIcePath::ThroughNat},
                      TNatCase{"SymmetricNatsWithTurn", "symmetric", true, TIcePhase::Connected,
                               TIceFailure::None, TIcePath::Relayed}),
    [](const ::testing::TestParamInfo<TNatCase>& info) { return std::string(info.param.name); });

namespace {

// Two connections that have exchanged their nicks over links through the
// relay, between routers that give every destination a new port.
class IceOverTheRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ice_lab::Missing(); !why.empty()) GTEST_SKIP() << "ICE lab skipped: " << why;
    ASSERT_TRUE(lab.Up("symmetric"));
    ASSERT_NO_FATAL_FAILURE(Connect());
  }

  void Connect() {
    auto host = lab.LinkIn("a", TIceRole::Host, LabSettings(true));
    auto joiner = lab.LinkIn("b", TIceRole::Joiner, LabSettings(true));
    ASSERT_TRUE(host && joiner && ExchangeCodes(*host, *joiner));
    ASSERT_EQ(AwaitStatus(*host, Settled, 30s).path, TIcePath::Relayed);
    ASSERT_EQ(AwaitStatus(*joiner, Settled, 30s).phase, TIcePhase::Connected);
    server = std::make_unique<TConnection>(true, kRoleServer, "Alice", "", "");
    client = std::make_unique<TConnection>(true, kRoleClient, "Bob", "", "");
    server->UseStream(host->TakeStream(), host);
    client->UseStream(joiner->TakeStream(), joiner);
    server->Start();
    client->Start();
    ASSERT_TRUE(PollUntil([&] { return !server->opponentNick.empty() && !client->opponentNick.empty(); }));
  }

  // Polls both until `done` holds; chat lines and breaks are noted.
  bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    return test_wait::WaitFor(
        [&] {
          for (auto* side : {&server, &client}) {
            if (!*side) continue;
            const TPollResult result = (*side)->Poll();
            brokenAt[side == &server ? 0 : 1] |= result.broken;
            for (const TReceived& message : result.messages)
              if (message.kind == TMessageKind::Chat) chat[side == &server ? 0 : 1].push_back(message.text);
          }
          return done();
        },
        limit);
  }

  TIceLab lab;
  std::unique_ptr<TConnection> server, client;
  bool brokenAt[2] = {false, false};
  std::vector<std::string> chat[2];
};

}  // namespace

// The network stalls for a few seconds, well within the link's silence
// limit: the stream waits and then carries on, nothing lost, nothing twice.
TEST_F(IceOverTheRelay, AStallOfTheNetworkIsRiddenOut) {
  ASSERT_TRUE(lab.Stall(true));
  ASSERT_TRUE(client->SendChat("sent during the stall"));
  ASSERT_TRUE(server->SendChat("and its answer"));
  // The stall lasts until the router has dropped a few of the stream's
  // sends and resends.
  ASSERT_TRUE(PollUntil([&] { return lab.Dropped() >= 4; }, 20s));
  EXPECT_TRUE(chat[0].empty()) << "nothing crosses a stalled network";
  ASSERT_TRUE(lab.Stall(false));
  ASSERT_TRUE(PollUntil([&] { return chat[0].size() == 1 && chat[1].size() == 1; }, 20s));
  EXPECT_EQ(chat[0], std::vector<std::string>{"sent during the stall"});
  EXPECT_EQ(chat[1], std::vector<std::string>{"and its answer"});
  ASSERT_TRUE(client->SendChat("after it"));
  ASSERT_TRUE(PollUntil([&] { return chat[0].size() == 2; }));
  EXPECT_FALSE(brokenAt[0] || brokenAt[1]);
}

// The TURN server restarts and the relay the path ran through is gone: both
// ends see the link end within their silence limit, with no hang, and two
// new codes make a new link through the new relay.
TEST_F(IceOverTheRelay, ARestartedRelayEndsTheLinkAndTwoNewCodesMakeAnother) {
  server->SetLiveness(300, 3000);
  client->SetLiveness(300, 3000);
  ASSERT_TRUE(lab.RestartTurn());
  ASSERT_TRUE(PollUntil([&] { return brokenAt[0] && brokenAt[1]; }, 15s));
  server.reset();
  client.reset();
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(client->SendChat("on the new link"));
  ASSERT_TRUE(PollUntil([&] { return !chat[0].empty(); }));
  EXPECT_EQ(chat[0].back(), "on the new link");
}
