// Where the main window stands and how its areas share it. The board area
// (board, move list, labels, menu) is the designed one at the scale the
// window allows, centred across it; the chat area lies below it and, open,
// takes the rest of the height. While the chat area slides open the window
// grows for it where the screen has room (a maximised one keeps its size and
// the board area makes the room). The place the settings file keeps is
// brought onto a screen that is there now.
#pragma once

#include <functional>
#include <vector>

#include <QRect>
#include <QSize>

#include "core/SettingsFile.h"

class QWidget;

class TWindowLayout {
 public:
  // The designed window: the board area with the menu, kWidth by
  // kClosedHeight, and below it the chat area once a connection opens it.
  // The board area shrinks down to kMinimumScale, which fits a 1366 x 768
  // screen with a panel, the chat area open.
  static constexpr int kWidth = 896;
  static constexpr int kClosedHeight = 542;
  static constexpr double kMinimumScale = 0.85;

  // What the layout asks of the window's parts.
  struct THooks {
    // How much of the chat area's height shows (it slides).
    std::function<int()> chatShown;
    // The chat area's place in the window.
    std::function<void(QRect area)> placeChat;
    // The board area is to be drawn again: its scale or pixel ratio changed.
    std::function<void()> redraw;
  };

  TWindowLayout(QWidget& window, THooks hooks);

  // The board area: every control placed above the chat area now, but for
  // `except` (those that place themselves). Once all are made.
  void TakeBoardArea(const std::function<bool(const QWidget*)>& except);
  // Lays the areas out for the window's size; the board area is drawn
  // again at a new scale or on another screen.
  void LayOut();
  // One step of the chat area's slide: the window grows with it as far as
  // the screen lets it, moving up where the screen ends below it (and shrinks
  // back by as much), then is laid out.
  void ChatSlid();
  QSize MinimumSize() const;
  // Puts the window where `kept` says, brought onto a screen that is there
  // now; on a first start centred on the primary screen.
  void PlaceOnScreen(const TShellSettings& kept);
  // The window's place as the settings file keeps it.
  TWindowPlace Place() const;
  // The window was moved or resized: the place it comes back to when no
  // longer maximised follows.
  void Moved();

 private:
  bool Maximised() const;

  QWidget& window_;
  THooks hooks_;
  std::vector<QWidget*> boardArea_;
  // The scale and pixel ratio the board area was last drawn at.
  double drawnScale_ = 0;
  double drawnRatio_ = 0;
  // How much the window grew for the chat area.
  int grownForChat_ = 0;
  // The window's place when not maximised.
  QRect normalPlace_;
};
