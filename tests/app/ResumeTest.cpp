// A game that survives a dropped link: two main windows in one process, the
// client joining through a relay that plays the network's faults. The relay
// closes every connection it carries, stops forwarding without closing, or
// goes away and comes back; the game goes on without a click, with the same
// moves on both sides, and clocks that lost nothing to the outage.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "tests/app/WindowDriver.h"
#include "game/Clocks.h"
#include "net/Connection.h"
#include "tests/Relay.h"
#include "tests/app/TwoWindows.h"
#include "view/Banner.h"

using namespace two_windows;
using namespace std::chrono_literals;

namespace {

class Resume : public TwoWindows {
 protected:
  void TearDown() override {
    TwoWindows::TearDown();
    path.reset();
  }

  // Host and joiner, the joiner through the relay, with the link's times
  // shortened so that a silent link shows within a second or two.
  void ConnectThroughRelay() {
    joinVia = [this](std::uint16_t serverPort) {
      path = std::make_unique<relay::TRelay>(serverPort, relay::TRelay::PassThrough);
      // A port of its own, not one the system may give an outgoing
      // connection meanwhile: the relay must get it back after an outage.
      EXPECT_TRUE(path->Start(FreePort()));
      return path->Port();
    };
    for (TWindowDriver* window : {hostWindow, joinerWindow}) {
      window->Restore().resumeHeartbeatMs = 250;
      window->Restore().resumeSilenceMs = 1500;
      window->Restore().resumeAnswerWait = 3000ms;
    }
    ConnectPair(host(), joiner(), FreePort());
    ASSERT_TRUE(
        WaitFor([&] { return host().Restore().ResumeCapable() && joiner().Restore().ResumeCapable(); }));
  }

  // A game of five minutes each, the host white, two moves in.
  void StartTimedGame() {
    host().Match().NextTerms().timeMode = 2;
    host().Match().NextTerms().limitSeconds = 5 * 60;
    StartGame(host(), joiner(), true);
    ASSERT_EQ(host().Clocks().Clocks().Mode(), 2);
    ASSERT_FALSE(host().Restore().RunningGameId().empty());
    ASSERT_EQ(host().Restore().RunningGameId(), joiner().Restore().RunningGameId());
    PlayLine(host(), joiner(), "e2e4 e7e5");
  }

  // The wait's time runs `ahead` of the real one from now on, on both sides.
  void SkipAhead(std::chrono::milliseconds ahead) {
    skipped_ += ahead;
    for (TWindowDriver* window : {hostWindow, joinerWindow})
      window->Restore().reconnectClock = [this] { return std::chrono::steady_clock::now() + skipped_; };
  }

  // The seconds left that a window's banner shows (-1 without a number).
  static int SecondsShown(const TWindowDriver& window) {
    const QRegularExpressionMatch number =
        QRegularExpression(QStringLiteral("\\d+")).match(window.Restore().Banner()->Label->text());
    return number.hasMatch() ? number.captured().toInt() : -1;
  }

  static bool Waiting(const TWindowDriver& window) {
    return window.Reconnecting() && window.Restore().Banner()->isVisible();
  }
  bool BothPlayOn() const {
    return !host().Reconnecting() && !joiner().Reconnecting() && Running(host()) && Running(joiner()) &&
           host().Restore().Banner()->isHidden() && joiner().Restore().Banner()->isHidden() &&
           InStep(host(), joiner());
  }

  // The four clock values, own and opponent's on each side, in ms.
  struct TClockValues {
    std::int64_t hostOwn, hostOpponent, joinerOwn, joinerOpponent;
  };
  TClockValues Clocks() const {
    const std::int64_t h = host().Clocks().Now();
    const std::int64_t j = joiner().Clocks().Now();
    return {host().Clocks().Clocks().OwnMsLeft(h), host().Clocks().Clocks().OpponentMsLeft(h),
            joiner().Clocks().Clocks().OwnMsLeft(j), joiner().Clocks().Clocks().OpponentMsLeft(j)};
  }
  // Each clock now is within `slack` of its value at the loss, counting the
  // time it has run since the game went on.
  static void ExpectClose(const TClockValues& before, const TClockValues& after, std::int64_t ranSince) {
    const std::int64_t slack = 1000;
    for (const auto& [was, is] :
         {std::pair{before.hostOwn, after.hostOwn}, std::pair{before.hostOpponent, after.hostOpponent},
          std::pair{before.joinerOwn, after.joinerOwn},
          std::pair{before.joinerOpponent, after.joinerOpponent}}) {
      EXPECT_LE(is, was + slack);
      EXPECT_GE(is, was - slack - ranSince);
    }
  }

  void SetUp() override {
    TwoWindows::SetUp();
    hostWindow = &NewWindow("host");
    joinerWindow = &NewWindow("joiner");
  }
  TWindowDriver& host() const { return *hostWindow; }
  TWindowDriver& joiner() const { return *joinerWindow; }
  TWindowDriver* hostWindow = nullptr;
  TWindowDriver* joinerWindow = nullptr;
  std::unique_ptr<relay::TRelay> path;
  std::chrono::milliseconds skipped_{0};
};

enum class TOutage { Cut, Stall, Gone };
struct TOutageCase {
  const char* name;
  TOutage outage;
  std::chrono::milliseconds length;
};

void PrintTo(const TOutageCase& outage, std::ostream* out) { *out << outage.name; }

class ResumeAfter : public Resume, public ::testing::WithParamInterface<TOutageCase> {};

TEST_P(ResumeAfter, TheGameGoesOnWithoutAClick) {
  const TOutageCase& outage = GetParam();
  ConnectThroughRelay();
  StartTimedGame();
  if (HasFailure()) return;
  const std::vector<std::string> moves = Moves(host());
  const TClockValues before = Clocks();
  const std::size_t boxesBefore = boxes.size();

  switch (outage.outage) {
    case TOutage::Cut:
      path->Cut();
      break;
    case TOutage::Stall:
      path->Stall(true);
      break;
    case TOutage::Gone:
      path->Down(true);
      path->Cut();
      break;
  }
  ASSERT_TRUE(WaitFor([&] { return Waiting(host()) && Waiting(joiner()); }, 10s));
  // The labels show where the clocks stopped, what the game goes on from,
  // not the second at which the loss was noticed.
  for (const TWindowDriver* window : {hostWindow, joinerWindow}) {
    const std::int64_t now = window->Clocks().Now();
    EXPECT_EQ(window->Clocks().labels.own->text().toStdString(),
              TClocks::Format(window->Clocks().Clocks().OwnSecondsLeft(now)));
    EXPECT_EQ(window->Clocks().labels.opponent->text().toStdString(),
              TClocks::Format(window->Clocks().Clocks().OpponentSecondsLeft(now)));
  }
  // The board waits, and says no "Your move": a click on it does nothing.
  for (const TWindowDriver* window : {hostWindow, joinerWindow}) EXPECT_TRUE(window->TurnLabel()->isHidden());
  ClickSquare(host(), "g1");
  ClickSquare(host(), "f3");
  // The rest of an outage passes on the wait's own time: the attempts go by
  // the schedule of its last stretch, without real waiting.
  const auto rest = std::max(0ms, outage.length - 1500ms);
  if (rest > 0ms) {
    SkipAhead(rest);
    // Both waits have looked at their clocks since: the banners count from
    // the skipped time.
    const int left = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(kResumeLimit - rest).count());
    ASSERT_TRUE(WaitFor([&] {
      const int hostLeft = SecondsShown(host());
      const int joinerLeft = SecondsShown(joiner());
      return hostLeft >= 0 && hostLeft <= left && joinerLeft >= 0 && joinerLeft <= left;
    }));
  }
  switch (outage.outage) {
    case TOutage::Cut:
      break;
    case TOutage::Stall:
      path->Stall(false);
      break;
    case TOutage::Gone:
      ASSERT_TRUE(path->Down(false));
      break;
  }
  ASSERT_TRUE(WaitFor([&] { return BothPlayOn(); }, 20s));
  const auto resumedAt = std::chrono::steady_clock::now();
  const TClockValues after = Clocks();
  const auto ran =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - resumedAt)
          .count();
  EXPECT_EQ(Moves(host()), moves);
  EXPECT_EQ(Moves(joiner()), moves);
  ExpectClose(before, after, ran + 200);
  EXPECT_EQ(boxes.size(), boxesBefore) << "no box, no click";
  // And it plays on.
  PlayLine(host(), joiner(), "g1f3 b8c6");
  EXPECT_EQ(Moves(joiner()).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Outages, ResumeAfter,
                         ::testing::Values(TOutageCase{"Cut", TOutage::Cut, 0ms},
                                           TOutageCase{"StallFiveSeconds", TOutage::Stall, 5000ms},
                                           TOutageCase{"GoneFiveSeconds", TOutage::Gone, 5000ms},
                                           TOutageCase{"StallSixtySeconds", TOutage::Stall, 60000ms},
                                           TOutageCase{"GoneSixtySeconds", TOutage::Gone, 60000ms}),
                         [](const auto& info) { return std::string(info.param.name); });

// A third party reaches the host's port while the host waits for its
// opponent, and says everything a player would not. It hears the host's
// hello and a proof it cannot check, nothing of the game; nothing it says
// counts; it holds no place: the real joiner comes back while it is still
// connected, and the game goes on.
TEST_F(Resume, AStrangerOnThePortDuringTheWaitLearnsAndChangesNothing) {
  ConnectThroughRelay();
  StartTimedGame();
  if (HasFailure()) return;
  const std::vector<std::string> moves = Moves(host());
  const std::string port = host().Connection()->port;
  const QString opponent = host().OpponentNickLabel()->text();
  const std::size_t boxesBefore = boxes.size();
  path->Down(true);
  path->Cut();
  ASSERT_TRUE(WaitFor([&] { return Waiting(host()) && Waiting(joiner()); }, 10s));

  // The host listens again a moment after the loss: the stranger dials
  // until it gets in.
  std::unique_ptr<TConnection> dialing;
  ASSERT_TRUE(WaitFor([&] {
    if (dialing && dialing->connected.load()) return true;
    if (!dialing || (dialing->RoleText().empty() && dialing->Finished())) {
      dialing = std::make_unique<TConnection>(true, kRoleClient, "Mallory", port, "127.0.0.1");
      dialing->secureUpgrade = true;
      dialing->Start();
    }
    return false;
  }));
  TConnection& stranger = *dialing;
  const std::string id(32, 'a');
  for (const std::string& payload :
       std::vector<std::string>{"V2", "K 3", "F cancel", "F nogame", "F history", "I " + id + " " + id,
                                "C 2 300 1000 1000", "R 0 0 e3b0c44298fc1c149afbf4c8996fb924 - - - 0 0 0",
                                "Y", "O " + id, "G 1 0 9000", "P " + id + id})
    stranger.SendResume(payload);
  stranger.SendChat("Trust me, go on");
  std::vector<TReceived> heard;
  bool hungUp = false;
  // The joiner comes back while the stranger's link is still open.
  ASSERT_TRUE(path->Down(false));
  ASSERT_TRUE(WaitFor(
      [&] {
        const TPollResult result = stranger.Poll();
        heard.insert(heard.end(), result.messages.begin(), result.messages.end());
        hungUp = hungUp || result.broken;
        return BothPlayOn() && hungUp;
      },
      20s));
  for (const TReceived& message : heard) {
    SCOPED_TRACE(message.text);
    // The host's nick answers every connector, as on any server.
    if (message.kind == TMessageKind::Nick) continue;
    EXPECT_EQ(message.kind, TMessageKind::Resume);
    EXPECT_TRUE(message.text == "V2" || message.text.starts_with("P ")) << "only the hello and a proof";
  }
  EXPECT_EQ(Moves(host()), moves);
  EXPECT_EQ(Moves(joiner()), moves);
  EXPECT_EQ(host().OpponentNickLabel()->text(), opponent);
  EXPECT_EQ(boxes.size(), boxesBefore);
  for (const std::string& line : ChatLines(host())) EXPECT_EQ(line.find("Trust me"), std::string::npos);
  PlayLine(host(), joiner(), "g1f3 b8c6");
}

TEST_F(Resume, AMoveLostWithTheLinkArrivesExactlyOnce) {
  ConnectThroughRelay();
  StartTimedGame();
  if (HasFailure()) return;
  // The host's move goes into a relay that holds it, and the link dies with
  // it inside: the joiner never had it.
  path->Stall(true);
  ClickSquare(host(), "g1");
  ClickSquare(host(), "f3");
  ASSERT_FALSE(host().Board().ownTurn);
  path->Cut();
  path->Stall(false);
  ASSERT_TRUE(WaitFor([&] { return !host().Reconnecting() && !joiner().Reconnecting(); }, 20s));
  ASSERT_TRUE(WaitFor([&] { return InStep(host(), joiner()) && joiner().Board().ownTurn; }));
  EXPECT_EQ(Moves(joiner()), (std::vector<std::string>{"e4 e5", "Nf3 "}));
  EXPECT_EQ(Moves(host()), Moves(joiner()));
  // Only once: the joiner's answer fits the position with one Nf3.
  PlayLine(host(), joiner(), "b8c6");
  EXPECT_EQ(Moves(host()), (std::vector<std::string>{"e4 e5", "Nf3 Nc6"}));
}

TEST_F(Resume, LongerThanTheLimitTheGameIsSavedAsInterrupted) {
  ConnectThroughRelay();
  host().Restore().resumeLimit = 2500ms;
  joiner().Restore().resumeLimit = 2500ms;
  StartTimedGame();
  if (HasFailure()) return;
  path->Down(true);
  path->Cut();
  ASSERT_TRUE(WaitFor([&] { return Waiting(host()) && Waiting(joiner()); }, 10s));
  ASSERT_TRUE(WaitFor([&] { return NotConnected(host()) && NotConnected(joiner()); }, 10s));
  for (TWindowDriver* window : {hostWindow, joinerWindow}) {
    EXPECT_TRUE(window->Restore().Banner()->isHidden());
    bool saved = false;
    for (const std::string& line : ChatLines(*window))
      saved = saved || line.find("saves/") != std::string::npos;
    EXPECT_TRUE(saved) << window->LogName();
  }
  // As when a link breaks outside a game: each player is told.
  const std::vector<TBox>& shown = BoxesShown(2);
  ASSERT_EQ(shown.size(), 2u);
  for (const TBox& box : shown) EXPECT_EQ(box.text, Lookup("FMAIN_MSG_CONNECTION_BROKE_DOWN"));
}

TEST_F(Resume, CancelOnTheBannerSavesTheGameAndLeaves) {
  ConnectThroughRelay();
  StartTimedGame();
  if (HasFailure()) return;
  path->Down(true);
  path->Cut();
  ASSERT_TRUE(WaitFor([&] { return Waiting(host()) && Waiting(joiner()); }, 10s));
  Click(joiner().Restore().Banner()->Button);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(joiner()); }));
  EXPECT_NE(LastChat(joiner()).find("saves/"), std::string::npos);
  // The host still waits for its opponent, until its own Cancel.
  EXPECT_TRUE(Waiting(host()));
  Click(host().Restore().Banner()->Button);
  ASSERT_TRUE(WaitFor([&] { return NotConnected(host()); }));
}

}  // namespace
