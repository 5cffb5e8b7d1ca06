// TBoardView: the windows' side of the board object. It paints the board, the
// pieces and the captured pieces onto the main window's board image (boardImage),
// keeps where the board lies on it and whether a past position shows, owns the
// twelve piece pictures, and shows the board's message boxes with translated
// texts.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

#include "view/MoveAnimation.h"
#include "core/DisplaySettings.h"
#include "rules/Board.h"
#include "view/BoardGeometry.h"
#include "view/GameFacts.h"

class TBoardAnimator;
class TImage;

class TBoardView : public TCheckWatcher {
 public:
  // Looks up a translated text by its key in the current language.
  using TextLookup = std::function<std::string(std::string_view key)>;

  // `surface` is the image drawn on; with none, AttachSurface looks for the
  // main window's first image control.
  TBoardView(TImage* surface, TextLookup text);
  ~TBoardView() override;

  // Where the board lies on the image.
  TBoardGeometry geometry;
  // How the board is shown and sounded.
  TDisplaySettings display;
  // Cleared before halting on a bad piece picture.
  bool ready = true;
  // Asks the game flow whether a game runs and whether it forbids the
  // threats display (the window asks its match); without it no game runs.
  std::function<TGameFacts()> gameFacts;
  TGameFacts GameFacts() const { return gameFacts ? gameFacts() : TGameFacts{}; }
  // A past position from the history is on the image (DrawPly), not the
  // live one.
  bool reviewing = false;
  // The keyboard's cursor, framed on the live board while the board has the
  // keyboard; none otherwise.
  std::optional<TSquare> cursor;

  // Binds the image (see the constructor) and clears it; once.
  void AttachSurface();
  // Paints the whole image in the button-face colour.
  void ClearSurface();
  // Loads and checks the twelve piece pictures; on a missing or oversized
  // picture it reports, clears `ready` and ends the program.
  void LoadPieces();
  // The live position with every highlight; leaves the review.
  void DrawBoard(const TBoard& board);
  // The position after `ply` half-moves: a past one is reviewed, the last
  // one of a running game (or a ply below 0) is the live board. False, with
  // nothing drawn, for a ply beyond the history.
  bool DrawPly(const TBoard& board, int32_t ply);
  // The captured pieces beside the board, when they are shown and a game has
  // been set up.
  void DrawCaptured(const TBoard& board);
  // Paints a whole board image: the live position with every highlight when
  // ply < 0, otherwise the position after `ply` half-moves of the history.
  void PaintBoard(const TBoard& board, int32_t ply);
  // Paints the captured pieces beside the board.
  void PaintCaptured(const TBoard& board);
  // The translated text of a key in the current language ("" when none).
  std::string Text(std::string_view key) const;
  // With the check notice on, hands it, in the current language, to
  // `checkNoticeShown` (set by the window that shows it); without one the
  // notice is dropped.
  void Checked() override;
  std::function<void(std::string_view text)> checkNoticeShown;

  TImage* surface() const { return surface_; }
  // The picture of a piece (kind 0..5, colour 0 black / 1 white), with its
  // transparent colour already made transparent.
  const QImage& Picture(int kind, int colour) const { return pictures_[kind][colour]; }
  // The picture to draw on the board image: the one of twice the pixels
  // (gfx/<colour>_<kind>@2x.bmp, when there is one) where the image has more
  // pixels than designed, so that a piece stays sharp; drawn at the size of
  // Picture either way.
  const QImage& DrawnPicture(int kind, int colour) const;
  // The sizes of the twelve pictures, [kind][colour].
  TPictureSizes PictureSizes() const;

  // Animates a move on the board image (fromColumn, fromRow) -> (toColumn,
  // toRow). `back` is 1 when the move has already been applied to the board,
  // 0 when not; `castling` 1 short, 2 long (the rook moves too), anything else
  // for other moves. Draws the position before the move (a past position for
  // an applied move: `reviewing` stays set until the caller's DrawBoard),
  // clears the from square(s), and runs the frames from the event loop;
  // returns at once and calls `done` after the final frame. When there is
  // nothing to animate (no surface, no such position or piece), `done` is
  // called before it returns. Nothing is reset: `done` redraws the board.
  void AnimateMove(TBoard& board, uint8_t fromColumn, uint8_t fromRow, uint8_t toColumn, uint8_t toRow,
                   int32_t back, uint8_t castling, std::function<void()> done);
  // The animator that paces the animations and pauses of this board.
  TBoardAnimator& animator() const { return *animator_; }
  // An animation or a pause of the board runs or waits to run.
  bool Busy() const;
  // Told of every painting of the board, with the half-move whose position
  // is painted (-1: the live position), before it is painted.
  std::function<void(int32_t ply)> painted;

 private:
  // The message of a start-up check that ends the program (the caller halts).
  void ReportFatal(std::string_view title, std::string_view text);
  TImage* surface_;
  bool attached_ = false;
  TextLookup text_;
  std::array<std::array<QImage, 2>, 6> pictures_;
  // The pictures of twice the pixels (a device pixel ratio of 2); null
  // where a picture has none.
  std::array<std::array<QImage, 2>, 6> sharpPictures_;
  std::unique_ptr<TBoardAnimator> animator_;
};
