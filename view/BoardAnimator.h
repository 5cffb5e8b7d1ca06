// TBoardAnimator: runs the move animation and the pauses of the board frame by
// frame from the event loop, so that the window keeps painting meanwhile.
//
// While it is busy (an animation or a pause runs, or one waits to run), the
// board does not take clicks, the menu is not to be used and received
// messages are to wait: callers check Busy(). Each animation or pause ends by
// calling its completion; a completion may start the next step of a chain
// (animation, then a pause, then the rest), and the animator stays busy
// throughout. Steps asked for while it is busy run one after the other.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include <QImage>
#include <QObject>
#include <QTimer>

#include "view/MoveAnimation.h"

class TImage;

class TBoardAnimator : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void()>;
  // The pause between two frames, in milliseconds.
  static constexpr int kFrameInterval = 5;

  explicit TBoardAnimator(QObject* parent = nullptr);

  // Animates `animation` on `surface` with `piece` (and `rook` in a castling)
  // drawn over `background`, a copy of the board image taken before the
  // move. Draws the first frame at once and the rest from the event loop;
  // calls `done` right after the final frame.
  void Run(TImage& surface, const QImage& background, const TAnimation& animation, const QImage& piece,
           const QImage& rook, Done done);
  // Waits `milliseconds` in the event loop, then calls `done`.
  void Pause(int milliseconds, Done done);

  // An animation or a pause runs or waits to run.
  bool Busy() const { return running_ || !waiting_.empty(); }
  // Called every time the animator has finished all it was asked to do.
  Done idle;

  // The frames drawn so far by the running or last animation.
  int FramesDrawn() const { return static_cast<int>(next_); }

 private:
  struct TRequest {
    TImage* surface = nullptr;
    QImage background;
    std::vector<TFrame> frames;
    bool castling = false;
    QImage piece;
    QImage rook;
    int pause = 0;  // a pause when there are no frames
    Done done;
  };

  void Start(TRequest request);
  void DrawFrame();
  void Finish();

  QTimer frameTimer_;
  QTimer pauseTimer_;
  TRequest current_;
  std::size_t next_ = 0;
  bool running_ = false;
  std::deque<TRequest> waiting_;
};

// Draws one frame: `background` at (0, 0), then `piece` at its point and, in
// a castling, `rook` at its point, onto `canvas`.
void DrawAnimationFrame(QImage& canvas, const QImage& background, const TFrame& frame, const QImage& piece,
                        const QImage* rook);
