/*
 * Plays one request at a time, either a run of frames or a bare pause, and queues what arrives
 * meanwhile. Run and Pause pack a request for Start; one timer drives DrawFrame and another times
 * the pause, and both paths end in Finish. Finish calls the request's completion and then starts
 * the next one waiting.
 */
#include "view/BoardAnimator.h"

#include <QPainter>
#include <utility>

#include "view/Image.h"

void DrawAnimationFrame(QImage& canvas, const QImage& background, const TFrame& frame, const QImage& piece,
                        const QImage* rook) {
  QPainter painter(&canvas);
  // Source mode overwrites the last frame, transparency included; the pieces are then blended over
  // it.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, background);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(frame.piece.x, frame.piece.y, piece);
  if (rook != nullptr) painter.drawImage(frame.rook.x, frame.rook.y, *rook);
}

TBoardAnimator::TBoardAnimator(QObject* parent) : QObject(parent) {
  frameTimer_.setInterval(kFrameInterval);
  frameTimer_.setTimerType(Qt::PreciseTimer);
  connect(&frameTimer_, &QTimer::timeout, this, &TBoardAnimator::DrawFrame);
  pauseTimer_.setSingleShot(true);
  pauseTimer_.setTimerType(Qt::PreciseTimer);
  connect(&pauseTimer_, &QTimer::timeout, this, &TBoardAnimator::Finish);
}

void TBoardAnimator::Run(TImage& surface, const QImage& background, const TAnimation& animation,
                         const QImage& piece, const QImage& rook, Done done) {
  TRequest request;
  // Kept as a pointer, so the surface must outlive the request, its time in the queue included.
  request.surface = &surface;
  request.background = background;
  request.frames = AnimationFrames(animation);
  request.castling = animation.rook.has_value();
  request.piece = piece;
  request.rook = rook;
  request.done = std::move(done);
  Start(std::move(request));
}

void TBoardAnimator::Pause(int milliseconds, Done done) {
  TRequest request;
  request.pause = milliseconds < 0 ? 0 : milliseconds;
  request.done = std::move(done);
  Start(std::move(request));
}

void TBoardAnimator::Start(TRequest request) {
  if (running_) {
    waiting_.push_back(std::move(request));
    return;
  }
  running_ = true;
  current_ = std::move(request);
  // A request without frames is a pause.
  if (current_.frames.empty()) {
    pauseTimer_.start(current_.pause);
    return;
  }
  next_ = 0;
  // The first frame shows at once; each further one after a frame's pause.
  DrawFrame();
  // A single frame has already finished inside DrawFrame, so the timer must not start for it.
  if (running_ && next_ < current_.frames.size()) frameTimer_.start();
}

void TBoardAnimator::DrawFrame() {
  if (next_ >= current_.frames.size()) return;
  TImage& surface = *current_.surface;
  DrawAnimationFrame(surface.picture(), current_.background, current_.frames[next_], current_.piece,
                     current_.castling ? &current_.rook : nullptr);
  surface.repaintNow();
  ++next_;
  if (next_ == current_.frames.size()) {
    frameTimer_.stop();
    // Comes last, since Finish may start another request, which replaces current_ and resets
    // next_.
    Finish();
  }
}

void TBoardAnimator::Finish() {
  // The copy of the board is no longer needed; the completion redraws.
  Done done = std::move(current_.done);
  current_.background = QImage();
  current_.done = nullptr;
  // Cleared before the completion runs, so that a Run or Pause called from it starts at once,
  // ahead of the queue.
  running_ = false;
  if (done) done();
  // The completion may have started the next step of its chain; otherwise
  // the next waiting request runs.
  if (!running_ && !waiting_.empty()) {
    TRequest request = std::move(waiting_.front());
    // Taken off the queue before Start, which may finish at once and come back into Finish.
    waiting_.pop_front();
    Start(std::move(request));
  }
  if (!Busy() && idle) idle();
}
