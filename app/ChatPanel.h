// The chat area below the board: the log of time-stamped lines, the message
// line with its send button, the typing notice and the slide that opens and
// shuts the area. What is sent, and to whom, is the host's business.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QRect>

#include "app/WindowServices.h"
#include "view/ChatLog.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class QWidget;

// What the chat panel asks of the window it sits in.
class TChatHost : public virtual TWindowServices {
 public:
  virtual ~TChatHost() = default;
  // Whether chat lines sound, and the sound of one.
  virtual bool ChatSoundsOn() const = 0;
  virtual void PlaySound(const std::string& file) = 0;
  // The player sent `text` (not blank) from the message line.
  virtual void SendTypedChat(const std::string& text) = 0;
  // The player typed in the message line (not the emptying after a send).
  virtual void MessageLineTyped() = 0;
};

class TChatPanel {
 public:
  static constexpr int kMessageLength = 600;
  static constexpr int kLogLines = TChatLog::kMaxEntries;

  // The open chat area's height as designed (it may get more).
  static constexpr int kHeight = 150;

  // Makes the widgets in `window`, which lays them out (Place) and follows
  // the slide (slid).
  TChatPanel(QWidget& window, TChatHost& host);

  TChatLog* log;           // chat log
  QTextEdit* messageLine;  // message line, at most kMessageLength characters
  QPushButton* sendButton;
  QLabel* typingLabel;
  QTimer* slideTimer;   // 30 ms: slide of the chat area
  QTimer* typingTimer;  // 1500 ms: end of the typing notice
  // True while the chat area is to be open. Slide() sets it.
  bool open = false;
  // Called after each step of the slide: the window makes room for the
  // part of the area that shows and lays it out.
  std::function<void()> slid;

  // Adds a time-stamped entry to the chat log; `speaker` empty for notices.
  // Plays the chat sound unless `sound` is false. Line breaks in `text` stay
  // inside the entry (indented continuation lines), and a text or a speaker
  // that carries right-to-left characters or direction controls sits in a
  // directional isolate, so that it cannot turn the rest of its line round.
  // The log keeps the last kLogLines entries (TChatLog).
  void AddLine(const std::string& text, const std::string& speaker, bool sound = true);
  // A new connection keeps the chat of the earlier ones: a line marks where
  // it begins, and names the opponent once the nick has arrived.
  void MarkNewConnection();
  void NameConnection(const std::string& nick);
  // Lines added while one read is dispatched: repainted and sounded once.
  void BeginBatch();
  void EndBatch();
  // The typing notice of `nick`, cut to the label's width; shown for 1.5 s
  // after the last one.
  void SetTypingCaption(const std::string& nick);
  void ShowTypingNotice(const std::string& nick);
  void HideTypingNotice();
  // The chat area opens (true) or shuts (false), and one step of that slide.
  void Slide(bool opening);
  void SlideTick();
  // How much of the area shows: 0 shut, kHeight open, between while it
  // slides.
  int Shown() const { return shown_; }
  // Lays the widgets out in `area` of the window (at least kHeight high):
  // the log above, taking the height the area has beyond its design, the
  // message line with the send button at the bottom. The log leaves
  // kBesideWidth pixels free at the right for the opponent's panel.
  static constexpr int kBesideWidth = 188;
  void Place(const QRect& area);
  void StopTimers();
  // Enter sends (and is taken: true); Shift+Enter is left to the message
  // line, which breaks the line.
  bool MessageLineKeyDown(int key, Qt::KeyboardModifiers modifiers);

 private:
  void SendClick();
  void MessageLineChanged();

  QWidget& window_;
  TChatHost& host_;
  int shown_ = 0;
  // Set while a send empties the message line, so that the emptying is not
  // taken for typing.
  bool enterFlag_ = false;
  // A chat batch is open, and whether one of its lines asked for the sound.
  bool batch_ = false;
  bool batchSound_ = false;
};
