#include "app/WindowLayout.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/ChatPanel.h"
#include "core/WindowPlacement.h"
#include "view/FormKit.h"

TWindowLayout::TWindowLayout(QWidget& window, THooks hooks) : window_(window), hooks_(std::move(hooks)) {}

void TWindowLayout::TakeBoardArea(const std::function<bool(const QWidget*)>& except) {
  boardArea_.clear();
  for (QWidget* child : window_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow() && !except(child) && child->y() < kClosedHeight) boardArea_.push_back(child);
}

bool TWindowLayout::Maximised() const {
  return window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

void TWindowLayout::Moved() {
  if (!Maximised()) normalPlace_ = QRect(window_.pos(), window_.size());
}

QSize TWindowLayout::MinimumSize() const {
  return QSize(static_cast<int>(std::lround(kWidth * kMinimumScale)),
               static_cast<int>(std::lround(kClosedHeight * kMinimumScale)) + hooks_.chatShown());
}

void TWindowLayout::LayOut() {
  // The board area as designed, as large as the window's width and the
  // height above the chat area allow, centred across the window.
  const int chatShown = hooks_.chatShown();
  const int width = window_.width();
  const int height = window_.height();
  const double scale =
      std::max(0.1, std::min(width / double(kWidth), (height - chatShown) / double(kClosedHeight)));
  const QPoint offset(std::max(0, (width - static_cast<int>(std::lround(kWidth * scale))) / 2), 0);
  for (QWidget* control : boardArea_) ShowAtScale(control, scale, offset);

  // The chat area rises from the bottom edge while it slides; open, it takes
  // all the height below the board area.
  const int chatHeight = TChatPanel::kHeight;
  const int boardBottom = static_cast<int>(std::lround(kClosedHeight * scale));
  const int top = chatShown < chatHeight ? height - chatShown : std::min(boardBottom, height - chatHeight);
  hooks_.placeChat(QRect(0, top, width, std::max(chatHeight, height - top)));

  if (scale == drawnScale_ && window_.devicePixelRatioF() == drawnRatio_) return;
  drawnScale_ = scale;
  drawnRatio_ = window_.devicePixelRatioF();
  hooks_.redraw();
}

void TWindowLayout::ChatSlid() {
  // A maximised window keeps its size: the board area makes the room. Its
  // normal place gives back what it grew for the chat area as it shuts.
  const bool keepsSize = Maximised();
  // Otherwise the room the screen has below the window and, for the rest,
  // above it.
  const QRect area = window_.screen() != nullptr ? window_.screen()->availableGeometry() : QRect();
  const QRect frame = window_.frameGeometry();
  int room = 0;
  if (!keepsSize && area.isValid())
    room = std::max(0, area.bottom() - frame.bottom()) + std::max(0, frame.top() - area.top());
  const int growth = std::min(hooks_.chatShown(), grownForChat_ + room);
  const int change = growth - grownForChat_;
  grownForChat_ = growth;
  // The smallest window holds the part of the chat area that shows.
  if (keepsSize)
    normalPlace_.setHeight(normalPlace_.height() + change);
  else if (change < 0)
    window_.resize(window_.width(), window_.height() + change);
  window_.setMinimumSize(MinimumSize());
  if (!keepsSize && change > 0) {
    window_.resize(window_.width(), window_.height() + change);
    if (const int below = area.bottom() - window_.frameGeometry().bottom(); below < 0)
      window_.move(window_.x(), window_.y() + below);
  }
  LayOut();
}

void TWindowLayout::PlaceOnScreen(const TShellSettings& kept) {
  std::vector<TWindowRect> screens;
  const auto rect = [](const QRect& r) { return TWindowRect{r.x(), r.y(), r.width(), r.height()}; };
  if (QGuiApplication::primaryScreen() != nullptr)
    screens.push_back(rect(QGuiApplication::primaryScreen()->availableGeometry()));
  for (QScreen* other : QGuiApplication::screens())
    if (other != QGuiApplication::primaryScreen()) screens.push_back(rect(other->availableGeometry()));
  // (While the window is being shown its frame is not settled yet: known
  // only when the window system has drawn one before.)
  const QSize frame = window_.frameGeometry().size() - window_.size();
  const QSize minimum = MinimumSize();
  const TWindowRect place = PlaceWindow(
      TKeptPlace{kept.windowX, kept.windowY, kept.windowWidth, kept.windowHeight}, screens,
      {kWidth, kClosedHeight}, {minimum.width(), minimum.height()}, {frame.width(), frame.height()});
  window_.resize(place.width, place.height);
  window_.move(place.x, place.y);
  normalPlace_ = QRect(window_.pos(), window_.size());
  if (kept.windowMaximized) window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
}

TWindowPlace TWindowLayout::Place() const {
  // A maximised window is kept at the place it comes back to; the chat
  // area's share of the height is not kept.
  const QRect normal = Maximised() ? normalPlace_ : QRect(window_.pos(), window_.size());
  return {normal.x(), normal.y(), normal.width(), normal.height() - grownForChat_, window_.isMaximized()};
}
