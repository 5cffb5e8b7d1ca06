// The message pump of the main window: the beat, the socket notifiers, the
// read budget, the wait behind the window's boxes and the messages of a read
// that wait their turn.
#include "app/MessagePump.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "app/ChatPanel.h"

namespace {

std::string_view KindName(TMessageKind kind) {
  switch (kind) {
    case TMessageKind::Nick:
      return "nick";
    case TMessageKind::Chat:
      return "chat";
    case TMessageKind::Game:
      return "game";
    case TMessageKind::Disconnect:
      return "disconnect";
    case TMessageKind::Resume:
      return "resume";
    case TMessageKind::Ignored:
      break;
  }
  return "ignored";
}

}  // namespace

TMessagePump::TMessagePump(QWidget& window, TPumpHost& host, TChatPanel& chat)
    : window_(window), host_(host), chat_(chat) {
  timer_ = new QTimer(&window);
  timer_->setInterval(100);
  QObject::connect(timer_, &QTimer::timeout, &window, [this] { Tick(); });
  duePoll_ = new QTimer(&window);
  duePoll_->setSingleShot(true);
  QObject::connect(duePoll_, &QTimer::timeout, &window, [this] { Tick(); });
}

void TMessagePump::Start() {
  timer_->start();
  Watch();
}

void TMessagePump::Stop() {
  StopWatching();
  timer_->stop();
  DropPending();
}

void TMessagePump::DropPending() {
  pendingMessages_.clear();
  pendingAt_ = 0;
  pendingEnd_ = TLinkEnd::None;
}

void TMessagePump::TakeRest(std::vector<TReceived> rest) {
  pendingMessages_ = std::move(rest);
  pendingAt_ = 0;
  pendingEnd_ = TLinkEnd::None;
}

void TMessagePump::TickSoon() {
  QTimer::singleShot(0, &window_, [this] { Tick(); });
}

// ---- Boxes of the window ----

void TMessagePump::Hold() {
  ++openBoxes_;
  KeepNotifier();
}

void TMessagePump::Release() {
  if (openBoxes_ > 0) --openBoxes_;
  if (openBoxes_ == 0) Resume();
}

bool TMessagePump::Waits() const { return openBoxes_ > 0 || host_.BoardBusy(); }

void TMessagePump::Resume() {
  KeepNotifier();
  // From the event loop: the board's animator is still finishing its step,
  // and a box's answer is still being handled.
  if (!Waits()) TickSoon();
}

// ---- Watching the socket ----

void TMessagePump::Watch() {
  StopWatching();
  TConnection* connection = host_.CurrentConnection();
  const int handle = connection != nullptr ? connection->DataHandle() : -1;
  if (handle < 0) return;
  // Bytes are taken as soon as they arrive rather than at the next beat;
  // the beat stays as the designed one (and the broken-link test).
  readNotifier_ = new QSocketNotifier(handle, QSocketNotifier::Read, &window_);
  QObject::connect(readNotifier_, &QSocketNotifier::activated, &window_, [this] { Tick(); });
  KeepNotifier();
}

void TMessagePump::KeepNotifier() {
  // A level-triggered notifier left on while the pump must wait would fire
  // on every pass of the event loop. A peer that floods us is read on the
  // beat alone for the rest of the second.
  if (readNotifier_ != nullptr)
    readNotifier_->setEnabled(!Waits() && readBudget_.Allows(std::chrono::steady_clock::now()));
}

void TMessagePump::WatchWrites() {
  // Sends never wait: what the system does not take at once waits in the
  // connection's queue and goes when the socket is writable.
  TConnection* connection = host_.CurrentConnection();
  const bool wants = connection != nullptr && connection->WantsWrite();
  if (wants && writeNotifier_ == nullptr) {
    writeNotifier_ = new QSocketNotifier(connection->DataHandle(), QSocketNotifier::Write, &window_);
    QObject::connect(writeNotifier_, &QSocketNotifier::activated, &window_, [this] {
      if (TConnection* link = host_.CurrentConnection()) link->Flush();
      WatchWrites();
    });
  }
  if (writeNotifier_ != nullptr) writeNotifier_->setEnabled(wants);
}

void TMessagePump::StopWatching() {
  // Before the socket is closed: a notifier must never watch a closed handle.
  delete readNotifier_;
  readNotifier_ = nullptr;
  delete writeNotifier_;
  writeNotifier_ = nullptr;
  duePoll_->stop();
}

// ---- One pass ----

void TMessagePump::Tick() {
  // Heartbeats go out even while nothing is handed on (a box is open), so
  // that the peer does not count the link as lost meanwhile.
  TConnection* connection = host_.CurrentConnection();
  if (connection != nullptr) connection->KeepAlive();
  if (connection == nullptr || !timer_->isActive()) return;
  if (Waits()) {
    KeepNotifier();
    return;
  }
  KeepNotifier();
  if (pendingAt_ >= pendingMessages_.size() && pendingEnd_ == TLinkEnd::None) {
    pendingMessages_.clear();
    pendingAt_ = 0;
    const std::uint64_t readBefore = connection->BytesReceived();
    TPollResult result = connection->Poll();
    readBudget_.Took(connection->BytesReceived() - readBefore, std::chrono::steady_clock::now());
    if (connection->DataHandle() < 0) StopWatching();
    host_.SendHeldGameMessages();
    connection = host_.CurrentConnection();
    if (connection != nullptr && connection->TakeTypingNotice()) {
      host_.LogEvent("recv", "typing");
      chat_.ShowTypingNotice(connection->opponentNick);
    }
    pendingMessages_ = std::move(result.messages);
    if (result.broken || result.tampered)
      pendingEnd_ = result.tampered           ? TLinkEnd::Tampered
                    : result.notUnderstood    ? TLinkEnd::NotUnderstood
                    : result.noAnswer         ? TLinkEnd::NoAnswer
                    : result.closedBeforeNick ? TLinkEnd::ClosedBeforeNick
                                              : TLinkEnd::Broken;
  }
  chat_.BeginBatch();
  // A message that opens a box leaves the rest of the read waiting for its
  // answer.
  while (pendingAt_ < pendingMessages_.size() && openBoxes_ == 0 && timer_->isActive()) {
    const TReceived message = std::move(pendingMessages_[pendingAt_++]);
    host_.LogEvent("recv", KindName(message.kind));
    host_.Dispatch(message);
    // A disconnect ends the connection; what came with it is no more.
    if (message.kind == TMessageKind::Disconnect) break;
  }
  if (!timer_->isActive()) DropPending();
  host_.MessagesHandedOn();
  if (pendingAt_ >= pendingMessages_.size() && pendingEnd_ != TLinkEnd::None && openBoxes_ == 0) {
    const TLinkEnd end = pendingEnd_;
    pendingEnd_ = TLinkEnd::None;
    host_.LinkEnded(end);
  }
  chat_.EndBatch();
  // Bytes held back (a message that may not be whole yet) are looked at
  // again as soon as they are due, not a beat later.
  connection = host_.CurrentConnection();
  if (connection != nullptr && timer_->isActive()) {
    const int due = connection->MillisUntilDue();
    if (due >= 0) duePoll_->start(due);
    WatchWrites();
  }
  KeepNotifier();
}
