// The keyboard's cursor on the board: arrow sequences for both colours, and
// what a screen reader is given for a square.
#include <gtest/gtest.h>

#include <string>

#include "rules/SquareName.h"
#include "view/BoardCursor.h"

namespace {

// Arrows as letters: u d l r.
TArrow ArrowOf(char letter) {
  // A letter other than u, d or l counts as right, so a typo in a key string steps the cursor
  // right instead of failing.
  switch (letter) {
    case 'u':
      return TArrow::Up;
    case 'd':
      return TArrow::Down;
    case 'l':
      return TArrow::Left;
    default:
      return TArrow::Right;
  }
}

// One key sequence, played on a fresh cursor from its starting square.
struct Case {
  uint8_t own;
  const char* keys;
  const char* square;  // where the cursor ends
  bool lastMoved;      // whether the last key stepped it (true when no key is pressed)
};

// White starts on e2 and black on e7. For white, "lllll" reaches a2 with the fourth key and the
// fifth is refused, hence false. For black, left leads towards the h file: "dluuurrr" goes e8, f8,
// f7, f6, f5, e5, d5, c5.
const Case kCases[] = {
    {kWhite, "", "e2", true},         {kWhite, "u", "e3", true},       {kWhite, "d", "e1", true},
    {kWhite, "l", "d2", true},        {kWhite, "r", "f2", true},       {kWhite, "dd", "e1", false},
    {kWhite, "llll", "a2", true},     {kWhite, "lllll", "a2", false},  {kWhite, "rrrr", "h2", false},
    {kWhite, "uuuuuuu", "e8", false}, {kWhite, "dlruuur", "f4", true}, {kBlack, "", "e7", true},
    {kBlack, "u", "e6", true},        {kBlack, "d", "e8", true},       {kBlack, "dd", "e8", false},
    {kBlack, "l", "f7", true},        {kBlack, "r", "d7", true},       {kBlack, "lll", "h7", true},
    {kBlack, "llll", "h7", false},    {kBlack, "rrrrr", "a7", false},  {kBlack, "uuuuuuu", "e1", false},
    {kBlack, "dluuurrr", "c5", true},
};

TEST(BoardCursor, ArrowsFromEitherSide) {
  for (const Case& c : kCases) {
    TBoardCursor cursor(c.own);
    // True from the start because an empty key string makes no step; after that each step
    // overwrites it, so the last key decides.
    bool moved = true;
    for (const char* key = c.keys; *key; ++key) moved = cursor.Step(ArrowOf(*key));
    const std::string trace = std::string(c.own == kWhite ? "white " : "black ") + "\"" + c.keys + "\"";
    EXPECT_EQ(SquareName(cursor.Square()), c.square) << trace;
    EXPECT_EQ(moved, c.lastMoved) << trace;
  }
}

TEST(BoardCursor, ResetStartsOverForTheNewColour) {
  TBoardCursor cursor(kWhite);
  cursor.Step(TArrow::Left);
  // The cursor stands on d2 here, and Reset must drop that square as well as change the colour.
  cursor.Reset(kBlack);
  EXPECT_EQ(SquareName(cursor.Square()), "e7");
  EXPECT_EQ(cursor.OwnColour(), kBlack);
  // Black's screen: up is towards rank 1.
  cursor.Step(TArrow::Up);
  EXPECT_EQ(SquareName(cursor.Square()), "e6");
}

TEST(BoardCursor, ReadsTheSquareNameAndWhatStandsOnIt) {
  TBoard board;
  board.NewGame();
  struct Reading {
    const char* square;
    TSquareContent content;
  };
  const Reading readings[] = {
      {"e2", TPiece{kPawn, kWhite}},
      {"e4", std::nullopt},
      {"d8", TPiece{kQueen, kBlack}},
      {"a1", TPiece{kRook, kWhite}},
  };
  for (const Reading& r : readings) {
    // The result of SquareNamed is dereferenced unchecked, so the table may hold valid square
    // names only.
    const TSquareReading reading = ReadSquare(board, *SquareNamed(r.square[0], r.square[1]));
    EXPECT_EQ(reading.name, r.square);
    EXPECT_EQ(reading.content, r.content) << r.square;
  }
  // Column 0 and column 9 lie just outside 1 to 8: the reading is then empty rather than taken
  // from a neighbouring square.
  EXPECT_EQ(ReadSquare(board, TSquare{0, 3}).name, "");
  EXPECT_EQ(ReadSquare(board, TSquare{9, 1}).content, std::nullopt);
}

}  // namespace
