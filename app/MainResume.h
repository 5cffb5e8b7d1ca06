// The state of restoring a lost link, kept by the main window while it lasts:
// the links the recovery (game/Recovery.h) asks for, made and watched here.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "game/Recovery.h"
#include "game/Resume.h"
#include "net/Connection.h"

class QSocketNotifier;
class QTimer;

struct TMainWindow::TReconnect final : TRecoveryLinks {
  using Clock = std::chrono::steady_clock;

  explicit TReconnect(TMainWindow& window) : window(window) {}
  ~TReconnect() override;

  // What the recovery asks for. The outcome is only noted here: the window
  // acts on it once the recovery's call has returned.
  void Listen() override;
  void Dial() override;
  void StopAttempt() override;
  void Send(TLinkId link, const TResumeMessage& message) override;
  void Drop(TLinkId link) override;
  void Resume(TLinkId link, const TResumeDecision& decision, std::uint64_t peerReceived) override;
  void FallBack(TLinkId link, TRefusal why) override;
  void GiveUp(TRecoveryEnd end) override;
  void Log(std::string_view what) override;

  struct TTrialLink {
    std::unique_ptr<TConnection> link;
    QSocketNotifier* notifier = nullptr;
    // The peer's "O" on this link, for the offer after a fallback.
    std::vector<std::string> offers;
  };
  struct TOutcome {
    enum class TKind : std::uint8_t { Resumed, FellBack, GaveUp } kind = TKind::GaveUp;
    TLinkId link = 0;
    TResumeDecision decision;
    std::uint64_t peerReceived = 0;
    TRefusal why = TRefusal::NoGame;
    TRecoveryEnd end = TRecoveryEnd::TimeOut;
  };

  // Takes a trial out of the wait (its notifier goes).
  std::unique_ptr<TConnection> TakeTrial(TLinkId link);

  TMainWindow& window;
  // How to reach the peer again: this side listens again (it was the host)
  // or dials the host's address.
  std::string nick;
  std::string port;
  std::string ip;
  std::string opponentNick;
  // A listen or dial under way, and one that has made a link that is not
  // yet secured (a joiner's, in its first reads).
  std::unique_ptr<TConnection> attempt;
  std::unique_ptr<TConnection> settling;
  QSocketNotifier* settlingNotifier = nullptr;
  // The host's mapping of its port on the home router, between listeners.
  std::unique_ptr<TPortMapper> mapper;
  std::map<TLinkId, TTrialLink> trials;
  std::optional<TLinkRecovery> recovery;
  std::optional<TOutcome> outcome;
  // Chat typed meanwhile, sent once the link stands again.
  std::vector<std::string> heldChat;
  // Beats the recovery and the banner's countdown.
  QTimer* timer = nullptr;
};
