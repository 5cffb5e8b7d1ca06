// The board image: orientation, frame, coordinates, the square colours and
// their order, pieces, past positions and the captured pieces, checked at
// pixels computed from the board's geometry.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/view/ViewTestSupport.h"

namespace {

// The expected colours are written out as numbers, so the checks do not depend on the constants
// the view paints with. The light or dark variant follows the square underneath; captures have
// just a dark one here because the capture squares checked, d6, f6 and d2, are all dark.
constexpr QRgb kYellow = qRgb(255, 240, 0);
constexpr QRgb kCaptureDark = qRgb(220, 65, 80);
constexpr QRgb kMoveLight = qRgb(160, 230, 134);
constexpr QRgb kMoveDark = qRgb(120, 220, 70);
constexpr QRgb kThreatLight = qRgb(255, 170, 170);
constexpr QRgb kThreatDark = qRgb(240, 130, 130);
constexpr QRgb kLastMove = qRgb(110, 175, 255);

// Joins the test framework's base with the shared fixture, whose board, view, image and game facts
// the tests change directly before drawing.
class BoardPaint : public ::testing::Test, public TBoardFixture {
 protected:
  QRgb Light() const { return Rgb(view.display.color2); }
  QRgb Dark() const { return Rgb(view.display.color1); }
  // The alpha byte is forced to opaque, as it is for pixels read directly from an image, so that a
  // comparison of two QRgb values depends on the colour alone.
  QRgb FaceRgb() const { return Face().rgb() | 0xFF000000u; }
  void StartGame() { game.running = true; }
};

// ---- Orientation and coordinates ----

struct OrientationCase {
  // What must be seen at the top-left corner when the given colour sits below.
  const char* name;
  uint8_t ownColour;
  QString topLetter;  // the file letter at the left end
  QString leftDigit;  // the rank digit at the top
  int topLeftKind;    // the piece seen in the top-left square
  uint8_t topLeftColour;
};

TEST_F(BoardPaint, DrawsFromTheLocalPlayersSide) {
  // The same two pieces serve both cases. With white below, a8 and its black rook are at the top
  // left; with black below the board is turned by half a circle, which brings h1 and its white
  // king there.
  const OrientationCase cases[] = {
      {"white_below", kWhite, "a", "8", kRook, kBlack},
      {"black_below", kBlack, "h", "1", kKing, kWhite},
  };
  for (const OrientationCase& c : cases) {
    SCOPED_TRACE(c.name);
    board->ownColour = c.ownColour;
    board->squares = {};
    Put(*board, 1, 1, kRook, kBlack);  // a8
    Put(*board, 8, 8, kKing, kWhite);  // h1
    view.DrawBoard(*board);
    SaveArtifact(picture(), std::string("orientation_") + c.name);

    // The top-left square is light (a8 or h1), the bottom-left one dark.
    EXPECT_EQ(Pixel(66, 56), Light());
    // The squares begin at 65, 55 and are 50 wide, so this is one pixel inside the lowest row: 55
    // + 350 + 1 = 406.
    EXPECT_EQ(Pixel(66, 55 + 7 * 50 + 1), Dark());
    EXPECT_EQ(Pixel(65 + 25, 55 + 25), PieceBody(c.topLeftKind, c.topLeftColour));

    // The expected glyphs are drawn separately on the button face and then compared with the board
    // image at the place where the label belongs.
    const QImage letter = ReferenceText(c.topLetter, 15, true, Qt::black, Face());
    const QImage digit = ReferenceText(c.leftDigit, 15, true, Qt::black, Face());
    EXPECT_TRUE(ShowsAt(picture(), 85, 11, letter));
    // The lower letters start just above the frame's lower edge, which is
    // painted over them; what stays below it must match.
    EXPECT_TRUE(ShowsAt(picture(), 85, 486, letter, 490 - 486));
    // Digits stand on both sides of the board at the same height, as the letters stand above and
    // below it.
    EXPECT_TRUE(ShowsAt(picture(), 22, 74, digit));
    EXPECT_TRUE(ShowsAt(picture(), 499, 74, digit));
    // The last letter and digit are the other ends of the ranges.
    const QString lastLetter = c.ownColour == kWhite ? "h" : "a";
    // The eighth label lies seven squares from the first: the letter at 85 + 350 = 435, the digit
    // at 74 + 350 = 424.
    const QString lastDigit = c.ownColour == kWhite ? "1" : "8";
    EXPECT_TRUE(ShowsAt(picture(), 85 + 7 * 50, 11, ReferenceText(lastLetter, 15, true, Qt::black, Face())));
    EXPECT_TRUE(ShowsAt(picture(), 22, 74 + 7 * 50, ReferenceText(lastDigit, 15, true, Qt::black, Face())));
  }
}

TEST_F(BoardPaint, CoordinatesOffLeaveTheMarginsEmptyAndTheBoardInPlace) {
  board->ownColour = kWhite;
  view.DrawBoard(*board);
  // A deep copy keeps the picture with coordinates while the second drawing goes over the same
  // image.
  const QImage with = picture().copy();
  view.display.showCoordinates = false;
  view.DrawBoard(*board);
  SaveArtifact(picture(), "coordinates_off");

  const QRgb face = FaceRgb();
  // Counts the label pixels of the first picture. Without it the test would also pass if
  // coordinates were never drawn at all.
  int inked = 0;
  for (int y = 0; y < 544; ++y)
    for (int x = 0; x < 530; ++x) {
      // The frame with its squares covers x 40 to 489 and y 30 to 479: 20 + 20 and 10 + 20 at the
      // start, then 450 pixels made of 400 for the squares and 25 of frame on either side.
      const bool margin = x < 40 || x >= 490 || y < 30 || y >= 480;
      if (margin) {
        EXPECT_EQ(Pixel(x, y), face) << x << "," << y;
        if ((with.pixel(x, y) | 0xFF000000u) != face) ++inked;
      } else {
        // Inside the frame the two pictures must agree pixel for pixel, so switching the labels
        // off may not shift or recolour anything.
        EXPECT_EQ(Pixel(x, y), with.pixel(x, y) | 0xFF000000u) << x << "," << y;
      }
    }
  EXPECT_GT(inked, 0) << "the coordinates were drawn in the margins";
}

// ---- Frame and geometry ----

struct GeometryCase {
  // Offset of the board and side of one square, in pixels.
  int left, top, size;
};

TEST_F(BoardPaint, FrameBandsAndSquaresFollowTheGeometry) {
  // The second geometry differs in all three values, so an offset or a size fixed in the drawing
  // code would show.
  for (const GeometryCase& g : {GeometryCase{20, 10, 50}, GeometryCase{0, 0, 40}}) {
    SCOPED_TRACE(g.size);
    view.geometry.left = g.left;
    view.geometry.top = g.top;
    view.geometry.squareSize = static_cast<uint8_t>(g.size);
    board->ownColour = kWhite;
    view.display.showCoordinates = false;
    view.DrawBoard(*board);
    // The eight squares together: 400 pixels for the first geometry and 320 for the second.
    const int side = 8 * g.size;
    // Walk across the middle of the board: face, outer band, middle band,
    // inner line, squares, and the same mirrored on the right.
    const int y = g.top + 45 + g.size / 2;
    struct Band {
      int from, to;  // inclusive x range
      QRgb colour;
    };
    // With left 20 and size 50 the bands are 40 to 49, 50 to 59 and 60 to 64, the squares 65 to
    // 464, then 465 to 469, 470 to 479 and 480 to 489. The face shows at 39 and 490. The frame
    // widths stay the same when the square size changes.
    const Band bands[] = {
        {g.left + 19, g.left + 19, FaceRgb()},
        {g.left + 20, g.left + 29, Dark()},
        {g.left + 30, g.left + 39, Light()},
        {g.left + 40, g.left + 44, Dark()},
        {g.left + 45, g.left + 45, Light()},  // the top row starts with light a8
        {g.left + 45 + side, g.left + 49 + side, Dark()},
        {g.left + 50 + side, g.left + 59 + side, Light()},
        {g.left + 60 + side, g.left + 69 + side, Dark()},
        {g.left + 70 + side, g.left + 70 + side, FaceRgb()},
    };
    // Reads the whole width of a band, so an edge that is off by one pixel is caught.
    for (const Band& band : bands)
      for (int x = band.from; x <= band.to; ++x) EXPECT_EQ(Pixel(x, y), band.colour) << "x " << x;
    // Squares alternate, a8 light.
    for (int row = 1; row <= 8; ++row)
      for (int column = 1; column <= 8; ++column)
        EXPECT_EQ(SquarePixel(column, row, 1, 1), (row % 2 == column % 2) ? Light() : Dark())
            << column << "," << row;
    // The very last pixel of the squares, at 464, 454 in the first geometry, which shows that the
    // frame does not cut into them.
    EXPECT_EQ(Pixel(g.left + 45 + side - 1, g.top + 45 + side - 1), Light());  // h1
  }
}

TEST_F(BoardPaint, MapsPixelsToSquaresForBothSides) {
  struct Case {
    uint8_t ownColour;
    int x, y;
    bool onBoard;
    int column, row;
  };
  // The pairs lie on the borders. For x, 65 and 465 count as off the board while 66 and 464 are on
  // it. A black example: (116 - 65) / 50 is 1, counted from the h file, so the column is 8 - 1 =
  // 7; for white the same x gives column 2.
  const Case cases[] = {
      {kWhite, 66, 56, true, 1, 1},    {kWhite, 464, 454, true, 8, 8},  {kWhite, 114, 56, true, 1, 1},
      {kWhite, 116, 106, true, 2, 2},  {kBlack, 66, 56, true, 8, 8},    {kBlack, 464, 454, true, 1, 1},
      {kBlack, 116, 56, true, 7, 8},   {kWhite, 65, 100, false, 0, 0},  {kWhite, 100, 55, false, 0, 0},
      {kWhite, 465, 100, false, 0, 0}, {kWhite, 100, 455, false, 0, 0},
  };
  for (const Case& c : cases) {
    board->ownColour = c.ownColour;
    EXPECT_EQ(view.geometry.IsOnBoard(c.x, c.y), c.onBoard) << c.x << "," << c.y;
    // A point off the board has no square, so the zeros in those rows are not compared.
    if (!c.onBoard) continue;
    EXPECT_EQ(view.geometry.ColumnAt(c.x, board->ownColour), c.column) << c.x;
    EXPECT_EQ(view.geometry.RowAt(c.y, board->ownColour), c.row) << c.y;
  }
}

// ---- Square colours ----

struct Expect {
  // Board coordinates as in TBoard: column 1 is the a file and row 1 is rank 8.
  int column, row;
  int dx, dy;  // pixel within the square
  QRgb colour;
};

// A position and the pixels it must produce; the name also goes into the saved picture's file
// name.
struct ColourCase {
  const char* name;
  // A std::function rather than a plain function pointer, because some setups capture the test to
  // change the view's display settings.
  std::function<void(TBoard&)> setup;
  std::vector<Expect> expect;
};

// The common position: white (the local player, below) has a pawn on e5,
// which is selected; black has just played d7-d5 and has a knight on f6.
// e5 may go to e6, take on f6 and take d5 en passant on d6.
void SelectedPawnPosition(TBoard& b) {
  b.ownColour = kWhite;
  Put(b, 5, 4, kPawn, kWhite);    // e5
  Put(b, 4, 4, kPawn, kBlack);    // d5
  Put(b, 6, 3, kKnight, kBlack);  // f6
  b.selectedSquare = Square(5, 4);
  b.enPassantSquare = Square(4, 4);
  // MoveSet is indexed by the target square and holds the squares a move can come from. So the
  // selected square's bit has to stand in the entries of e6, f6 and d6 for these to be hints.
  const TSquareSet from = SquareBit(Square(5, 4));
  b.MoveSet(5, 3) = from;                            // e6
  b.MoveSet(6, 3) = from;                            // f6, a capture
  b.MoveSet(4, 3) = from | SquareBit(Square(4, 4));  // d6, en passant
  b.moves = {TMove{{4, 2}, {4, 4}}};                 // d7-d5
}

TEST_F(BoardPaint, SquareColoursFollowTheFirstRuleThatHolds) {
  // The plain square colours of the default display settings, which the loop restores before each
  // case. Here they are spelled out, so a changed default is noticed.
  const QRgb light = Rgb(RGB(239, 239, 239));
  const QRgb dark = Rgb(RGB(136, 117, 183));
  // (1, 1) lies in the last-move frame, (4, 4) inside it.
  const std::vector<ColourCase> cases = {
      {"selection_hints_captures_en_passant",
       SelectedPawnPosition,
       {{5, 4, 1, 1, kYellow},
        {5, 4, 4, 4, kYellow},  // e5 selected, a dark square
        {5, 3, 1, 1, kMoveLight},
        {5, 3, 4, 4, kMoveLight},    // e6 a move, light
        {6, 3, 4, 4, kCaptureDark},  // f6 a capture
        {4, 3, 1, 1, kCaptureDark},  // d6 empty, but en passant
        {4, 4, 1, 1, kLastMove},
        {4, 4, 2, 2, kLastMove},
        {4, 4, 3, 3, light},  // d5: 3-pixel frame
        {4, 4, 46, 46, light},
        {4, 4, 47, 47, kLastMove},
        {4, 2, 1, 1, kLastMove},
        {4, 2, 4, 4, light}}},
      {"selection_over_last_move",
       [](TBoard& b) {
         SelectedPawnPosition(b);
         // The last entry of moves is the one framed, so e4-e5 replaces d7-d5. Now e5 is both
         // selected and the end of the last move and must stay yellow to its edge, while e4 keeps
         // the frame.
         b.moves.push_back(TMove{{5, 5}, {5, 4}});
       },
       {{5, 4, 1, 1, kYellow}, {5, 4, 4, 4, kYellow}, {5, 5, 1, 1, kLastMove}, {5, 5, 4, 4, light}}},
      {"hint_over_last_move_fills_the_square",
       [](TBoard& b) {
         SelectedPawnPosition(b);
         // An invented move that puts two hinted squares under the last move. Their pixel 1, 1
         // would show the frame if the hint did not cover it.
         b.moves.push_back(TMove{{5, 3}, {6, 3}});
       },
       {{5, 3, 1, 1, kMoveLight}, {5, 3, 4, 4, kMoveLight}, {6, 3, 1, 1, kCaptureDark}}},
      {"en_passant_colour_needs_a_pawn",
       [](TBoard& b) {
         SelectedPawnPosition(b);
         // The en passant square is still set, but a knight cannot capture that way, so the empty
         // d6 becomes an ordinary move. On f6 there is a real piece to take, and it keeps the
         // capture colour.
         b.At(5, 4) = TPiece{kKnight, kWhite};
       },
       {{4, 3, 1, 1, kMoveDark}, {6, 3, 4, 4, kCaptureDark}}},
      {"hints_off",
       [this](TBoard& b) {
         SelectedPawnPosition(b);
         // Switching the hints off removes the marks of the target squares but not the yellow of
         // the selected one.
         view.display.showHints = false;
       },
       {{5, 4, 1, 1, kYellow}, {5, 3, 1, 1, light}, {6, 3, 4, 4, dark}, {4, 3, 1, 1, dark}}},
      {"nothing_selected",
       [](TBoard& b) {
         SelectedPawnPosition(b);
         // Zero stands for no selection. The move sets stay filled, so this shows that they colour
         // nothing by themselves.
         b.selectedSquare = 0;
       },
       {{5, 4, 1, 1, dark}, {5, 3, 1, 1, light}, {6, 3, 4, 4, dark}, {4, 3, 1, 1, dark}}},
      {"square_numbers_beyond_the_board_select_nothing",
       [](TBoard& b) {
         SelectedPawnPosition(b);
         // One whole board too high. If the number wrapped round to e5 again, the yellow square
         // and the hints would come back.
         b.selectedSquare = Square(5, 4) + 64;
         b.enPassantSquare = Square(4, 4) + 64;
       },
       {{5, 4, 1, 1, dark}, {5, 3, 1, 1, light}, {6, 3, 4, 4, dark}, {4, 3, 1, 1, dark}}},
      {"last_move_off",
       [this](TBoard& b) {
         SelectedPawnPosition(b);
         // Both ends of d7-d5 must return to their plain colour up to the edge.
         view.display.showLastMove = false;
       },
       {{4, 4, 1, 1, light}, {4, 2, 1, 1, light}}},
      {"threatened_own_piece_inside_the_last_move_frame",
       [](TBoard& b) {
         SelectedPawnPosition(b);
         Put(b, 1, 8, kRook, kWhite);  // a1, dark
         Put(b, 8, 8, kRook, kWhite);  // h1, light
         // AttackSet is indexed by the attacked square and holds the attackers' squares. The sets
         // are filled by hand, so no black piece needs to stand on a8 or h8.
         b.AttackSet(1, 8) = SquareBit(Square(1, 1));
         b.AttackSet(8, 8) = SquareBit(Square(8, 1));
         // Puts a1 into the last-move frame but not h1. On a1 the threat colour therefore begins
         // at pixel 3, behind the three pixels of the frame; on h1 it begins at the edge.
         b.moves.push_back(TMove{{1, 7}, {1, 8}});
       },
       {{1, 8, 1, 1, kLastMove},
        {1, 8, 2, 2, kLastMove},
        {1, 8, 3, 3, kThreatDark},
        {8, 8, 1, 1, kThreatLight}}},
      {"selection_beats_threat",
       [](TBoard& b) {
         SelectedPawnPosition(b);
         // The selected pawn is its owner's piece and attacked, so both rules apply to e5 and the
         // selection has to win.
         b.AttackSet(5, 4) = SquareBit(Square(4, 3));
       },
       {{5, 4, 1, 1, kYellow}}},
      {"attacked_opponent_piece_is_not_marked",
       [](TBoard& b) {
         SelectedPawnPosition(b);
         // With e5 selected, f6 would be coloured as a capture and hide what is tested here: an
         // attack on a piece of the other side gives no mark.
         b.selectedSquare = 0;
         b.AttackSet(6, 3) = SquareBit(Square(1, 1));
       },
       {{6, 3, 4, 4, dark}}},
      {"black_below_marks_white_pieces_as_captures",
       [](TBoard& b) {
         // With black as the local player the roles swap: the white pawn on d2 is a capture and
         // the black pawn on d5 can be threatened. No move is recorded, so no last-move frame
         // covers the edge pixels.
         b.ownColour = kBlack;
         Put(b, 4, 2, kQueen, kBlack);  // d7, selected
         Put(b, 4, 7, kPawn, kWhite);   // d2, reachable
         Put(b, 4, 4, kPawn, kBlack);   // d5, threatened
         b.selectedSquare = Square(4, 2);
         b.MoveSet(4, 7) = SquareBit(Square(4, 2));
         b.MoveSet(4, 3) = SquareBit(Square(4, 2));
         b.AttackSet(4, 4) = SquareBit(Square(4, 7));
       },
       {{4, 2, 1, 1, kYellow},
        {4, 7, 1, 1, kCaptureDark},
        {4, 3, 1, 1, kMoveDark},
        {4, 4, 1, 1, kThreatLight}}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each case, so that selections, move sets and moves of the previous one
    // cannot leak into it.
    board = std::make_unique<TBoard>(&view);
    // Must come before the setup, since two of the setups switch a display setting off, and that
    // would otherwise last for the following cases.
    view.display = TDisplaySettings{};
    game = {.running = true};  // every position here is of a running game
    c.setup(*board);
    view.DrawBoard(*board);
    SaveArtifact(picture(), std::string("colours_") + c.name);
    // The comparison goes through QColor so that a failure is reported as a colour rather than as
    // a bare number.
    for (const Expect& e : c.expect)
      EXPECT_EQ(QColor(SquarePixel(e.column, e.row, e.dx, e.dy)), QColor(e.colour))
          << "square " << e.column << "," << e.row << " at " << e.dx << "," << e.dy;
  }
}

TEST_F(BoardPaint, ThreatsShowOnlyInARunningGameThatAllowsThem) {
  struct Case {
    const char* name;
    bool running, forbidden, show;
    bool marked;
  };
  // The first row meets all conditions for showing a threat; each of the others breaks exactly one
  // of them.
  const Case cases[] = {
      {"running", true, false, true, true},
      {"not_running", false, false, true, false},
      {"forbidden_by_the_game", true, true, true, false},
      {"switched_off", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board->ownColour = kWhite;
    Put(*board, 1, 8, kRook, kWhite);
    board->AttackSet(1, 8) = SquareBit(Square(1, 1));
    // Filled by position: first whether the game runs, then whether it forbids showing threats.
    // Swapping these fields in the struct would silently swap their meaning here.
    game = {c.running, c.forbidden};
    view.display.showThreats = c.show;
    view.DrawBoard(*board);
    // The rook stands on a1, a dark square, hence the dark variant or the plain dark colour.
    EXPECT_EQ(SquarePixel(1, 8, 1, 1), c.marked ? kThreatDark : Dark());
  }
}

TEST_F(BoardPaint, PiecesAreCentredByTheirOwnSizeWithoutTheirBackground) {
  board->ownColour = kWhite;
  // The kinds run from 0 for the pawn to 5 for the king, so each gets its own column from 1 to 6,
  // and each colour its own row.
  for (int kind = kPawn; kind <= kKing; ++kind)
    for (int colour = 0; colour < 2; ++colour)
      Put(*board, kind + 1, colour + 1, kind, static_cast<uint8_t>(colour));
  view.DrawBoard(*board);
  // The picture's left column is its background, so the drawn body spans
  // x + 8 .. x + 42 and y + 5 .. y + 44 for a 36 x 40 picture.
  for (int kind = kPawn; kind <= kKing; ++kind)
    for (int colour = 0; colour < 2; ++colour) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " colour " << colour);
      const int column = kind + 1;
      const int row = colour + 1;
      const QRgb square = (row % 2 == column % 2) ? Light() : Dark();
      const QRgb body = PieceBody(kind, colour);
      // The margins are (50 - 36) / 2 = 7 and (50 - 40) / 2 = 5, so the picture covers 7 to 42
      // across and 5 to 44 down. These are two opposite corners of the visible body; the checks
      // below go one pixel beyond it on each side.
      EXPECT_EQ(SquarePixel(column, row, 8, 5), body);
      EXPECT_EQ(SquarePixel(column, row, 42, 44), body);
      EXPECT_EQ(SquarePixel(column, row, 7, 5), square);
      EXPECT_EQ(SquarePixel(column, row, 7, 44), square);
      EXPECT_EQ(SquarePixel(column, row, 8, 4), square);
      EXPECT_EQ(SquarePixel(column, row, 43, 20), square);
      EXPECT_EQ(SquarePixel(column, row, 20, 45), square);
    }
}

// ---- Past positions ----

class BoardHistory : public BoardPaint {
 protected:
  // Three positions: the start (a white rook on a1), after a1-a4, after a
  // black knight's b8-c6. The live position has a selection, a hint and a
  // threat that a past position must not show.
  void SetUpHistory(bool running) {
    // Positions are indexed from zero, column first, whereas Put and Square count from one: [0][7]
    // is a1 and [1][0] is b8. The braces leave all other squares empty.
    TPosition start{};
    start[0][7] = TPiece{kRook, kWhite};
    start[1][0] = TPiece{kKnight, kBlack};
    start[7][7] = TPiece{kKing, kWhite};  // h1, attacked below
    TPosition second = start;
    // A move by hand: copy the piece to its target, then empty the square it came from.
    second[0][4] = second[0][7];
    second[0][7].reset();
    TPosition third = second;
    third[2][2] = third[1][0];
    third[1][0].reset();
    board->squares = start;
    // The history takes its entries from the current squares, so these have to be assigned before
    // StartHistory and before each RecordPosition. The three entries become plies 0, 1 and 2.
    board->StartHistory();
    board->squares = second;
    board->RecordPosition();
    board->squares = third;
    board->RecordPosition();
    // The move at index n leads from ply n to ply n + 1, so ply 1 is framed by a1-a4 and ply 2 by
    // b8-c6, while ply 0 has no move to frame.
    board->moves = {TMove{{1, 8}, {1, 5}}, TMove{{2, 1}, {3, 3}}};
    board->squares = third;
    board->ownColour = kWhite;
    // Decides whether the last ply means the live board or a past position.
    game.running = running;
    board->selectedSquare = Square(1, 5);
    board->MoveSet(1, 6) = SquareBit(Square(1, 5));
    // This attack on the selected rook is covered by the selection; the one on h1 is the threat
    // that can be seen on the live board.
    board->AttackSet(1, 5) = SquareBit(Square(2, 3));
    board->AttackSet(8, 8) = SquareBit(Square(8, 1));
    board->capturedCount[kPawn][kWhite] = 1;
    board->capturedValue[kWhite] = 1;
  }
  // Body colours looked for at pixel 20, 20 of a square, which lies within a drawn piece and away
  // from the frame.
  const QRgb rook = PieceBody(kRook, kWhite);
  const QRgb knight = PieceBody(kKnight, kBlack);
};

TEST_F(BoardHistory, DrawPlyChoosesBetweenPastAndLivePositions) {
  // Which picture is expected; the number after Past is the ply.
  enum Shows { Untouched, Live, Past0, Past1, Past2 };
  struct Case {
    const char* name;
    bool running;
    int32_t ply;
    bool reviewingBefore;
    bool result;
    bool reviewingAfter;
    Shows shows;
  };
  // The last ply is 2. Anything beyond it is refused and leaves both image and flag alone. A
  // negative ply, or ply 2 in a running game, draws the live board and clears the flag. Plies 0
  // and 1 set it. Ply 2 after the game draws a past position and leaves the flag as it was.
  const Case cases[] = {
      {"beyond_the_history", true, 3, false, false, false, Untouched},
      {"far_beyond_while_reviewing", false, 40, true, false, true, Untouched},
      {"start_position", true, 0, false, true, true, Past0},
      {"past_position", true, 1, false, true, true, Past1},
      {"last_while_running_is_live", true, 2, true, true, false, Live},
      {"negative_is_live", false, -1, true, true, false, Live},
      {"last_after_the_game_stays_unmarked", false, 2, false, true, false, Past2},
      {"last_after_the_game_keeps_reviewing", false, 2, true, true, true, Past2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board = std::make_unique<TBoard>(&view);
    SetUpHistory(c.running);
    // Red occurs nowhere in a drawn board, so red pixels afterwards prove that nothing was
    // painted.
    image.picture().fill(Qt::red);
    view.reviewing = c.reviewingBefore;
    EXPECT_EQ(view.DrawPly(*board, c.ply), c.result);
    EXPECT_EQ(view.reviewing, c.reviewingAfter);
    SaveArtifact(picture(), std::string("history_") + c.name);
    if (c.shows == Untouched) {
      EXPECT_EQ(Pixel(0, 0), qRgb(255, 0, 0));
      EXPECT_EQ(SquarePixel(1, 5, 20, 20), qRgb(255, 0, 0));
      // The checks below describe a drawn board and would fail on the red image.
      continue;
    }
    const bool live = c.shows == Live;
    // Selection, hint and threat only on the live board.
    EXPECT_EQ(SquarePixel(1, 5, 1, 1), live ? kYellow : (c.shows == Past1 ? kLastMove : Light()));
    // A hint depends on the live board alone, so a3 shows it even when the game is over.
    EXPECT_EQ(SquarePixel(1, 6, 1, 1), live ? kMoveDark : Dark());
    // A threat needs the live board and a running game, so the negative ply after the game leaves
    // h1 plain.
    EXPECT_EQ(SquarePixel(8, 8, 1, 1), live && c.running ? kThreatLight : Light());
    // Pieces of the position shown.
    const bool rookMoved = c.shows != Past0;
    // The live position equals ply 2, so the pieces alone cannot tell these two apart; the marks
    // above do.
    const bool knightMoved = c.shows == Live || c.shows == Past2;
    EXPECT_EQ(SquarePixel(1, 8, 20, 20), rookMoved ? Dark() : rook);
    EXPECT_EQ(SquarePixel(1, 5, 20, 20), rookMoved ? rook : Light());
    EXPECT_EQ(SquarePixel(2, 1, 20, 20), knightMoved ? Dark() : knight);
    EXPECT_EQ(SquarePixel(3, 3, 20, 20), knightMoved ? knight : Light());
    // The last-move frame of the position shown; none at the start.
    EXPECT_EQ(SquarePixel(1, 8, 1, 1), c.shows == Past1 ? kLastMove : Dark());
    // The live board frames the last move too, so b8 and c6 carry the frame for Live as well as
    // for Past2.
    EXPECT_EQ(SquarePixel(2, 1, 1, 1), knightMoved ? kLastMove : Dark());
    EXPECT_EQ(SquarePixel(3, 3, 1, 1), knightMoved ? kLastMove : Light());
    // The captured pieces are always the live game's.
    EXPECT_EQ(Pixel(595, 375), PieceBody(kPawn, kWhite));
  }
}

TEST_F(BoardHistory, PlyBeyondTheHistoryDrawsNothing) {
  SetUpHistory(false);
  image.picture().fill(Qt::red);
  EXPECT_FALSE(view.DrawPly(*board, 3));
  // PaintBoard is called directly as well, since it has to refuse such a ply by itself and not
  // rely on the check in DrawPly.
  view.PaintBoard(*board, 3);
  EXPECT_EQ(Pixel(100, 100), qRgb(255, 0, 0));
}

// ---- Captured pieces ----

TEST_F(BoardPaint, CapturedPiecesStackPerKindWithTheirValues) {
  struct Case {
    const char* name;
    std::function<void(TBoard&)> setup;
    std::vector<std::pair<QPoint, QRgb>> pixels;  // 0 means the button face
    QString whiteValue, blackValue;               // empty: none written
  };
  const std::vector<Case> cases = {
      {"fifth_pawn_overlaps_the_fourth",
       [](TBoard& b) {
         // Pieces of one kind line up towards the left. The fifth pawn reaches x 545, which the
         // fourth does not, and still ends to the right of 538.
         b.capturedCount[kPawn][kWhite] = 5;
         b.capturedValue[kWhite] = 5;
       },
       {{{545, 375}, PieceBody(kPawn, kWhite)},
        {{569, 389}, PieceBody(kPawn, kWhite)},
        {{538, 375}, 0},
        {{575, 391}, 0}},
       "= 5",
       ""},
      {"four_pawns_stop_at_550",
       [](TBoard& b) {
         // The counterpart of the case above: 545 is bare and 555 is covered.
         b.capturedCount[kPawn][kWhite] = 4;
         b.capturedValue[kWhite] = 4;
       },
       {{{545, 375}, 0}, {{555, 375}, PieceBody(kPawn, kWhite)}},
       "= 4",
       ""},
      {"knight_and_two_pawns_make_five_and_kings_never_show",
       [](TBoard& b) {
         b.capturedCount[kKnight][kWhite] = 1;
         b.capturedCount[kPawn][kWhite] = 2;
         // A count that cannot arise in play. The king's row would be centred at y 375 + 30 * 5 =
         // 525, where the face must remain.
         b.capturedCount[kKing][kWhite] = 1;
         b.capturedValue[kWhite] = 5;
       },
       {{{595, 405}, PieceBody(kKnight, kWhite)},
        {{575, 375}, PieceBody(kPawn, kWhite)},
        {{595, 525}, 0},
        {{565, 405}, 0}},
       "= 5",
       ""},
      {"black_column_one_kind_per_row",
       [](TBoard& b) {
         b.capturedCount[kQueen][kBlack] = 1;
         b.capturedCount[kBishop][kBlack] = 1;
         b.capturedCount[kRook][kBlack] = 2;
         // A queen, a bishop and two rooks: 9 + 3 + 2 * 5 = 22. The setup enters the sum itself
         // next to the counts, as the view reads both.
         b.capturedValue[kBlack] = 22;
       },
       {{{695, 495}, PieceBody(kQueen, kBlack)},
        {{695, 435}, PieceBody(kBishop, kBlack)},
        {{675, 465}, PieceBody(kRook, kBlack)},
        {{695, 375}, 0},
        {{595, 495}, 0}},
       "",
       "= 22"},
      {"no_value_no_pieces",
       [](TBoard& b) { b.capturedCount[kPawn][kWhite] = 1; },
       {{{595, 375}, 0}},
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board = std::make_unique<TBoard>(&view);
    // Without a started history the captured pieces are not painted at all, whatever their counts.
    board->StartHistory();  // a game has been set up
    c.setup(*board);
    view.DrawBoard(*board);
    SaveArtifact(picture(), std::string("captured_") + c.name);
    for (const auto& [point, colour] : c.pixels)
      EXPECT_EQ(QColor(Pixel(point.x(), point.y())), QColor(colour == 0 ? FaceRgb() : colour))
          << point.x() << "," << point.y();
    // The value stands 4 pixels under the lowest row that holds a piece.
    const auto valueAt = [&](int x, uint8_t colour, const QString& value) {
      int below = 360;
      for (int kind = kPawn; kind <= kQueen; ++kind)
        if (board->capturedCount[kind][colour] > 0) below = 390 + 30 * kind;
      // When no value is expected, a patch of 20 by 18 pixels at its place has to be plain button
      // face.
      if (value.isEmpty()) {
        for (int dx = 0; dx < 20; ++dx)
          for (int dy = 0; dy < 18; ++dy) EXPECT_EQ(Pixel(x + dx, below + 4 + dy), FaceRgb());
      } else {
        EXPECT_TRUE(ShowsAt(picture(), x, below + 4, ReferenceText(value, 15, true, Qt::black, Face())));
      }
    };
    // The colour is that of the captured pieces. White ones stand in the left column and black
    // ones 100 pixels further right.
    valueAt(560, kWhite, c.whiteValue);
    valueAt(660, kBlack, c.blackValue);
    // Each row's count beside its first piece, where a column has a value.
    for (const auto& [colour, right] : {std::pair{kWhite, 620}, std::pair{kBlack, 720}}) {
      // Stops at the queen because kings get no row.
      for (int kind = kPawn; kind <= kQueen; ++kind) {
        const int count = board->capturedCount[kind][colour];
        // A column without a value is not painted, even if it has a count, so there is no number
        // to look for.
        if (count == 0 || board->capturedValue[colour] == 0) continue;
        // The multiplication sign is given by its code point, which keeps the test independent of
        // the source file's encoding.
        const QString text = QString(QChar(0x00D7)) + QString::number(count);
        EXPECT_TRUE(
            ShowsAt(picture(), right - 8, 368 + 30 * kind, ReferenceText(text, 13, true, Qt::black, Face())))
            << text.toStdString() << " of kind " << kind;
      }
    }
  }
}

TEST_F(BoardPaint, CapturedHeadingIsWrittenOverWhatWasThere) {
  board->StartHistory();
  view.DrawBoard(*board);
  // The trailing spaces are part of the reference, so the area they cover is compared as well.
  const QImage heading = ReferenceText(QStringLiteral("Captured:           "), 13, true, Qt::black, Face());
  EXPECT_TRUE(ShowsAt(picture(), 555, 337, heading));
  // After a language change only the captured pieces are repainted; the
  // trailing spaces cover the end of a longer heading.
  image.picture().fill(Qt::red);
  // Called alone on the red image: any red left within the heading's area means that old text
  // would show through there.
  view.DrawCaptured(*board);
  EXPECT_TRUE(ShowsAt(picture(), 555, 337, heading));
}

TEST_F(BoardPaint, CapturedPiecesNeedTheSwitchAndASetUpGame) {
  struct Case {
    bool show;
    bool gameSetUp;
    bool painted;
  };
  // The image is shared by the three passes. The last two therefore also require that the pieces
  // and heading painted in the first are gone again.
  for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    view.display.showCaptured = c.show;
    // The last pass has to undo the history started by the earlier ones, which is what
    // ClearPosition is for here.
    if (c.gameSetUp)
      board->StartHistory();
    else
      board->ClearPosition(true);
    // Entered after the history has been started or cleared, so that the counts are the same in
    // all three passes and the two conditions alone make the difference.
    board->capturedCount[kPawn][kWhite] = 1;
    board->capturedValue[kWhite] = 1;
    view.DrawBoard(*board);
    EXPECT_EQ(Pixel(595, 375) == PieceBody(kPawn, kWhite), c.painted) << c.show << c.gameSetUp;
    EXPECT_EQ(ShowsAt(picture(), 555, 337, ReferenceText("Captured:", 13, true, Qt::black, Face())),
              c.painted);
  }
}

// ---- The shipped piece pictures ----

// Runs in the source folder, where gfx/ holds the pictures the program ships.
class ShippedPictures : public ::testing::Test {
 protected:
  // The current folder belongs to the whole process, so the old one is kept for the destructor.
  // The members are built before this body runs, which means the view exists before the folder and
  // the image size are set; the tests load the pictures and attach the surface afterwards.
  ShippedPictures() : previous_(QDir::currentPath()) {
    QDir::setCurrent(QStringLiteral(MORVANE_SOURCE_DIR));
    image.resize(896, 544);
  }
  // Later tests in the same process must find the folder they started with.
  ~ShippedPictures() override { QDir::setCurrent(previous_); }

  // The board is not needed: turning it maps column and row to 9 minus themselves, and both
  // parities flip together. So a8 and h1 are light from either side.
  QRgb SquareColour(const TBoard&, int column, int row) const {
    return (row % 2 == column % 2) ? Rgb(view.display.color2) : Rgb(view.display.color1);
  }
  // Top-left pixel of a square in the default geometry. With black below, e4 is column 5, row 5,
  // so u and v are 3 and the corner is 215, 205.
  QPoint Corner(const TBoard& b, int column, int row) const {
    const int u = b.ownColour == kWhite ? column - 1 : 8 - column;
    const int v = b.ownColour == kWhite ? row - 1 : 8 - row;
    return {65 + 50 * u, 55 + 50 * v};
  }
  // Whether anything but the square's colour shows in the middle of it.
  bool ShowsPiece(const TBoard& b, int column, int row) const {
    const QPoint corner = Corner(b, column, row);
    // The middle 20 by 20 pixels stay clear of the three-pixel last-move frame. A selection, hint
    // or threat fills them, however, and would be taken for a piece, so ask only about squares
    // without such a fill.
    for (int y = 15; y < 35; ++y)
      for (int x = 15; x < 35; ++x)
        if ((image.picture().pixel(corner.x() + x, corner.y() + y) | 0xFF000000u) !=
            SquareColour(b, column, row))
          return true;
    return false;
  }
  QRgb At(const TBoard& b, int column, int row, int dx, int dy) const {
    const QPoint corner = Corner(b, column, row);
    return image.picture().pixel(corner.x() + dx, corner.y() + dy) | 0xFF000000u;
  }

  // Must be declared before the view, which keeps its address: members are built in this order and
  // destroyed in reverse.
  TImage image;
  TBoardView view{&image, TestText};

 private:
  QString previous_;
};

TEST_F(ShippedPictures, StartingPositionFromBothSides) {
  for (const uint8_t colour : {kWhite, kBlack}) {
    view.LoadPieces();
    view.AttachSurface();
    // Stops the test here when the pictures could not be loaded or attached, since the pixel
    // checks would then mean nothing.
    ASSERT_TRUE(view.ready);
    TBoard board(&view);
    board.ownColour = colour;
    board.NewGame();
    view.DrawBoard(board);
    SaveArtifact(image.picture(), colour == kWhite ? "shipped_white_below" : "shipped_black_below");
    // Checks both directions: each piece of the starting position is visible, and each empty
    // square shows its plain colour.
    for (int row = 1; row <= 8; ++row)
      for (int column = 1; column <= 8; ++column)
        EXPECT_EQ(ShowsPiece(board, column, row), board.At(column, row).has_value()) << column << "," << row;
  }
}

TEST_F(ShippedPictures, ThreatSelectionAndAPastPositionInAPlayedGame) {
  view.LoadPieces();
  view.AttachSurface();
  TBoard board(&view);
  board.ownColour = kWhite;
  // Threats are drawn in a running game only, so without this e4 would stay unmarked.
  view.gameFacts = [] { return TGameFacts{.running = true}; };
  view.display.checkNotice = false;
  board.NewGame();
  // MakeOwnMove is given just the target; the pawn to move is the one selected here. The
  // opponent's move names both of its squares.
  board.SelectSquare(5, 7);                                      // e2
  ASSERT_NE(board.MakeOwnMove(5, 5), kMoveRefused);              // e4
  ASSERT_NE(board.ApplyOpponentMove(4, 2, 4, 4), kMoveRefused);  // ... d5
  board.Evaluate();
  // The knight can go to a3 and c3, both dark squares; d2 is taken by its own pawn.
  board.SelectSquare(2, 8);  // the knight on b1
  view.DrawBoard(board);
  SaveArtifact(image.picture(), "shipped_threat_and_selection");
  // The last move is d7-d5, so no frame covers the edge of e4 and the threat shows from the first
  // pixels.
  EXPECT_EQ(At(board, 5, 5, 1, 1), kThreatLight);  // e4, attacked by d5
  EXPECT_EQ(At(board, 2, 8, 1, 1), kYellow);       // b1
  EXPECT_EQ(At(board, 1, 6, 1, 1), kMoveDark);     // a3
  EXPECT_EQ(At(board, 3, 6, 1, 1), kMoveDark);     // c3
  EXPECT_EQ(At(board, 4, 4, 1, 1), kLastMove);     // d5
  // Just inside the frame d5 has its plain colour: the pawn on e4 could take it, but it is not the
  // selected piece.
  EXPECT_EQ(At(board, 4, 4, 3, 3), Rgb(view.display.color2));

  // After 1. e4: the pawn framed on e4, black's pawn still on d7, no marks.
  ASSERT_TRUE(view.DrawPly(board, 1));
  // Two plies have been played, so ply 1 is not the last and counts as a past position although
  // the game is running.
  EXPECT_TRUE(view.reviewing);
  SaveArtifact(image.picture(), "shipped_past_position");
  EXPECT_EQ(At(board, 5, 5, 1, 1), kLastMove);
  // The threat seen here on the live board is gone, and the inside of the frame is plain.
  EXPECT_EQ(At(board, 5, 5, 3, 3), Rgb(view.display.color2));
  EXPECT_EQ(At(board, 5, 7, 1, 1), kLastMove);
  // The knight is still selected in the live game, but the past position does not show it.
  EXPECT_EQ(At(board, 2, 8, 1, 1), Rgb(view.display.color2));
  // The pieces must come from the recorded position, in which the black pawn has not moved; the
  // live squares have it on d5.
  EXPECT_TRUE(ShowsPiece(board, 4, 2));
  EXPECT_FALSE(ShowsPiece(board, 4, 4));
  EXPECT_TRUE(ShowsPiece(board, 5, 5));
}

}  // namespace
