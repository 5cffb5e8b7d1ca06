/*
 * Works out one move's animation as plain geometry and keeps nothing between calls. PlanAnimation
 * looks up the position before the move in the board's history, makes a straight track for the
 * moving piece and for a castling's rook, and collects the squares to be painted empty.
 * AnimationFrames then walks both tracks side by side and returns the points of each frame.
 */
#include "view/MoveAnimation.h"

#include <cmath>
#include <cstdlib>

namespace {

bool Inside(int column, int row) { return column >= 1 && column <= 8 && row >= 1 && row <= 8; }

// The point that centres a picture in the square whose corner is given.
TPoint Centred(TPoint corner, int32_t squareSize, TPictureSize size) {
  // A picture 32 wide in a square of 40 starts 4 pixels in; one larger than the square gets a
  // negative offset and overhangs on both sides.
  return {corner.x + (squareSize - size.width) / 2, corner.y + (squareSize - size.height) / 2};
}

TTrack Track(const TBoardGeometry& geometry, uint8_t ownColour, const TPiece& piece, int fromColumn,
             int fromRow, int toColumn, int toRow, const TPictureSizes& sizes) {
  // The second index is 1 for white and 0 for black, whatever the values of the colour constants.
  const TPictureSize size = sizes[static_cast<std::size_t>(piece.kind)][piece.colour == kWhite ? 1 : 0];
  TTrack track;
  track.piece = piece;
  track.start = Centred(geometry.SquareCorner(fromColumn, fromRow, ownColour), geometry.squareSize, size);
  track.target = Centred(geometry.SquareCorner(toColumn, toRow, ownColour), geometry.squareSize, size);
  ComputeSteps(track);
  return track;
}

TPlainSquare Plain(const TBoardGeometry& geometry, const TDisplaySettings& display, uint8_t ownColour,
                   int column, int row) {
  // a8 and h1 are light: row and column both even or both odd.
  const bool light = (column + row) % 2 == 0;
  return {geometry.SquareCorner(column, row, ownColour), light ? display.color2 : display.color1};
}

// One step of a coordinate towards its target, as long as it is at least a
// step away.
void Advance(int32_t& value, int32_t target, int32_t step) {
  // Stops short of the target rather than passing it; AnimationFrames closes the remaining gap
  // with its last frame.
  if (std::abs(value - target) >= step) value += value < target ? step : -step;
}

bool StepsLeft(int32_t value, int32_t target, int32_t step) {
  // Without the test for a positive step, an axis that does not move would count as unfinished for
  // ever and the frame loop would not end.
  return step > 0 && std::abs(value - target) >= step;
}

}  // namespace

int32_t AnimationStep(int32_t delta, double distance) {
  // Written as a negation so that a distance that is not a number gives 0 as well.
  if (!(distance > 0)) return 0;
  const double exact = 4.0 * std::abs(static_cast<double>(delta)) / distance;
  // Halves go to the even neighbour.
  const double below = std::floor(exact);
  const double fraction = exact - below;
  double rounded = below;
  // 2.5 stays at the even 2, while 3.5 goes up to 4.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1;
  return static_cast<int32_t>(rounded);
}

void ComputeSteps(TTrack& track) {
  // Computed in double, so that the squares below cannot overflow 32 bits.
  const double dx = static_cast<double>(track.start.x) - track.target.x;
  const double dy = static_cast<double>(track.start.y) - track.target.y;
  const double d = std::sqrt(dx * dx + dy * dy);
  // For a way of 30 by 40 pixels the distance is 50, and the steps are 2.4 and 3.2 rounded to 2
  // and 3.
  track.stepX = AnimationStep(track.start.x - track.target.x, d);
  track.stepY = AnimationStep(track.start.y - track.target.y, d);
}

std::optional<TAnimation> PlanAnimation(const TBoardGeometry& geometry, const TDisplaySettings& display,
                                        const TBoard& board, uint8_t fromColumn, uint8_t fromRow,
                                        uint8_t toColumn, uint8_t toRow, int32_t back, uint8_t castling,
                                        const TPictureSizes& sizes) {
  if (!Inside(fromColumn, fromRow) || !Inside(toColumn, toRow)) return std::nullopt;
  const int32_t ply = board.LastPly() - back;
  const TPosition* source = board.History().PositionAfter(ply);
  if (source == nullptr) return std::nullopt;
  // Columns and rows count from 1, the position's arrays from 0.
  const TSquareContent& mover = (*source)[fromColumn - 1][fromRow - 1];
  if (!mover) return std::nullopt;

  TAnimation animation;
  animation.sourcePly = ply;
  animation.squareSize = geometry.squareSize;
  animation.piece = Track(geometry, board.ownColour, *mover, fromColumn, fromRow, toColumn, toRow, sizes);
  animation.plainSquares.push_back(Plain(geometry, display, board.ownColour, fromColumn, fromRow));

  if (castling == 1 || castling == 2) {
    // The castling side is that of the king on the from square. (Going by
    // whose turn it is would pick the wrong side once the turn has already
    // passed when the animation starts.)
    const uint8_t side = mover->colour;
    // Rows count from the top as white sees the board, so white's back rank is row 8.
    const int backRank = side == kWhite ? 8 : 1;
    const int rookFrom = castling == 1 ? 8 : 1;
    const int rookTo = castling == 1 ? 6 : 4;
    const TSquareContent& rook = (*source)[rookFrom - 1][backRank - 1];
    if (rook) {
      animation.rook = Track(geometry, board.ownColour, *rook, rookFrom, backRank, rookTo, backRank, sizes);
      animation.plainSquares.push_back(Plain(geometry, display, board.ownColour, rookFrom, backRank));
    }
  }
  return animation;
}

std::vector<TFrame> AnimationFrames(const TAnimation& animation) {
  const TTrack& piece = animation.piece;
  // Without a castling the empty track has steps of 0, so it never prolongs the loop.
  const TTrack rook = animation.rook.value_or(TTrack{});
  TFrame at{piece.start, rook.start};
  std::vector<TFrame> frames;
  while (StepsLeft(at.piece.x, piece.target.x, piece.stepX) ||
         StepsLeft(at.piece.y, piece.target.y, piece.stepY) ||
         StepsLeft(at.rook.x, rook.target.x, rook.stepX) || StepsLeft(at.rook.y, rook.target.y, rook.stepY)) {
    // A way from 0 to 10 in steps of 4 gives the frames 0, 4 and 10: at 8 less than a step is
    // left, so the loop ends before storing it.
    frames.push_back(at);
    Advance(at.piece.x, piece.target.x, piece.stepX);
    Advance(at.piece.y, piece.target.y, piece.stepY);
    Advance(at.rook.x, rook.target.x, rook.stepX);
    Advance(at.rook.y, rook.target.y, rook.stepY);
  }
  frames.push_back({piece.target, rook.target});
  return frames;
}
