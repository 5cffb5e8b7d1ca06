// The state of restoring a lost link, kept by the main window while it lasts.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainUnit.h"
#include "game/Resume.h"
#include "net/NetUnit.h"

class QTimer;

struct TForm1::TReconnect {
  using Clock = std::chrono::steady_clock;

  // How to reach the peer again: this side listens again (it was the host)
  // or dials the host's address.
  bool listens = false;
  std::string nick;
  std::string port;
  std::string ip;
  std::string opponentNick;
  TRedialSchedule schedule;
  Clock::time_point nextAttempt;
  // A connection object not standing yet: the joiner's dial, or the host's
  // listening server.
  std::unique_ptr<TPripojenie> attempt;
  // The host's mapping of its port on the home router, between listeners.
  std::unique_ptr<TPortMapper> mapper;
  // A new link stands as the window's connection and is being asked to
  // resume; when it stood.
  bool trying = false;
  Clock::time_point triedSince;
  bool ownRequestSent = false;
  TResumeRequest ownRequest;
  std::optional<TResumeRequest> peerRequest;
  std::vector<TOfferedId> peerOffers;
  // What the game was at the loss, for the request.
  TResumeFacts facts;
  // Chat typed meanwhile, sent once the link stands again.
  std::vector<std::string> heldChat;
  // Beats the attempts and the banner's countdown.
  QTimer* timer = nullptr;

  TReconnect(Clock::time_point lost, std::chrono::milliseconds limit)
      : schedule(lost, limit), nextAttempt(lost) {}
};
