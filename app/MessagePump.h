// The message pump of the main window: polls the window's current connection
// and hands on what arrived, one message at a time and in its order, then the
// end of the link when it came with them. It runs on its beat (100 ms), as
// soon as bytes arrive (a read notifier on the socket) and when held-back
// bytes fall due; what the connection could not send at once goes when the
// socket is writable.
//
// No handler runs inside another: while a box or dialog of the window is open
// (or the board is busy) the pump waits. The socket is not watched then, so
// waiting bytes do not wake the loop, and the messages of a read beyond the
// one that opened a box wait their turn. When the last box closes, the pump
// runs again and sees the world as it is then. What a message means is the
// window's business.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/WindowServices.h"
#include "net/Connection.h"
#include "net/ReadBudget.h"

class QSocketNotifier;
class QTimer;
class QWidget;
class TChatPanel;

// How a link ended, as the pump found it.
enum class TLinkEnd { None, Broken, NotUnderstood, NoAnswer, ClosedBeforeNick, Tampered };

// What the message pump asks of the window it runs in.
class TPumpHost : public virtual TWindowServices {
 public:
  virtual ~TPumpHost() = default;
  // The connection polled; none while there is no connection.
  // A move animation or a pause of the board runs: received messages wait.
  virtual bool BoardBusy() const = 0;
  // A read was taken: game messages held until the connection's key arrived
  // may go now.
  virtual void SendHeldGameMessages() = 0;
  // One received message.
  virtual void Dispatch(const TReceived& message) = 0;
  // The messages of a read were handed on (up to a box one of them opened).
  virtual void MessagesHandedOn() = 0;
  // The link ended, after everything that came before its end.
  virtual void LinkEnded(TLinkEnd end) = 0;
};

class TMessagePump {
 public:
  // The beat and the notifiers are children of `window`; the typing notice
  // and the batches of chat lines go to `chat`.
  TMessagePump(QWidget& window, TPumpHost& host, TChatPanel& chat);

  // The beat: the pump runs while it is active.
  QTimer* Timer() const { return timer_; }
  // Runs on the current connection: the beat starts and its socket is watched.
  void Start();
  // No beat and no watching; what waited from the last read is dropped.
  void Stop();
  // A link taken over: `rest`, what it brought, is handed on next.
  void TakeRest(std::vector<TReceived> rest);
  // One pass: heartbeats, a read when nothing waits from the last one, and
  // the handing on of what arrived.
  void Tick();
  // A pass from the event loop.
  void TickSoon();

  // Watches the current connection's socket so that a message is taken as
  // soon as it arrives, and schedules a poll for held-back bytes.
  void Watch();
  void StopWatching();
  // Watches the socket for writability only while the connection's outgoing
  // queue holds bytes, and hands them on then. Called after every send.
  void WatchWrites();

  // A box or dialog of the window opens, and closes: the pump waits while
  // one is open.
  void Hold();
  void Release();
  bool BoxesOpen() const { return openBoxes_ > 0; }
  // Received messages wait: a box is open or the board is busy.
  bool Waits() const;
  // What waited may go (the board's work ended): a pass from the event loop
  // unless something still waits.
  void Resume();

 private:
  // The read notifier is on exactly when the pump may run.
  void KeepNotifier();
  void DropPending();

  QWidget& window_;
  TPumpHost& host_;
  TChatPanel& chat_;
  QTimer* timer_ = nullptr;  // 100 ms
  QTimer* duePoll_ = nullptr;
  QSocketNotifier* readNotifier_ = nullptr;
  QSocketNotifier* writeNotifier_ = nullptr;
  int openBoxes_ = 0;
  // How much the peer may make the pump read as soon as bytes arrive.
  TReadBudget readBudget_;
  // Messages of a read that waited behind a box, and the end of the link
  // that came with them.
  std::vector<TReceived> pendingMessages_;
  std::size_t pendingAt_ = 0;
  TLinkEnd pendingEnd_ = TLinkEnd::None;
};
