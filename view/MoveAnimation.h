// The geometry of the move animation, without any drawing: where a moving
// piece (with its rook in a castling) stands in every frame. The animator
// turns these into pixels and pacing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/DisplaySettings.h"
#include "rules/Board.h"
#include "view/BoardGeometry.h"

// The width and height of each piece picture, [kind][colour].
struct TPictureSize {
  int32_t width = 0;
  int32_t height = 0;
};
using TPictureSizes = std::array<std::array<TPictureSize, 2>, 6>;

// One picture travelling in a straight line: its top-left point at the start
// and at the target, and the pixels it moves per frame on each axis.
struct TTrack {
  TPiece piece;
  TPoint start;
  TPoint target;
  int32_t stepX = 0;
  int32_t stepY = 0;
};

// A square filled with its plain colour before the frames, so that the moving
// piece is gone from it: its top-left corner on the screen and the colour.
struct TPlainSquare {
  TPoint corner;
  uint32_t colour = 0;
};

// Everything the window needs to animate one move.
struct TAnimation {
  int32_t sourcePly = 0;  // the position before the move, as DrawPly counts it
  int32_t squareSize = 0;
  TTrack piece;
  std::optional<TTrack> rook;  // a castling's rook
  std::vector<TPlainSquare> plainSquares;
};

// The points of one frame: the moving picture and, in a castling, the rook.
struct TFrame {
  TPoint piece;
  TPoint rook;
  friend bool operator==(const TFrame&, const TFrame&) = default;
};

// The pixels a picture moves per frame on an axis where it travels `delta`
// pixels of a straight line `distance` long: 4·|delta| / distance rounded to
// the nearest integer, halves to even, so about 4 pixels along the line.
// 0 when the distance is 0.
int32_t AnimationStep(int32_t delta, double distance);

// Fills the steps of a track from its start and target.
void ComputeSteps(TTrack& track);

// The animation of a move from (fromColumn, fromRow) to (toColumn, toRow).
// `back` is how many half-moves the position before the move lies behind the
// last one of the history: 1 when the move has already been applied, 0 when
// not. `castling` is 1 for a short and 2 for a long castling; then the rook of
// the castling side moves along its back rank too. None when the history has
// no such position or no piece stands on the from square in it.
std::optional<TAnimation> PlanAnimation(const TBoardGeometry& geometry, const TDisplaySettings& display,
                                        const TBoard& board, uint8_t fromColumn, uint8_t fromRow,
                                        uint8_t toColumn, uint8_t toRow, int32_t back, uint8_t castling,
                                        const TPictureSizes& sizes);

// Every frame of an animation in order: one for each pass of the loop that
// moves the pictures step by step while one of them is at least a step away
// from its target, then the final frame with each picture exactly on its
// target.
std::vector<TFrame> AnimationFrames(const TAnimation& animation);
