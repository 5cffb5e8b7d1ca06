// The keyboard's cursor on the board: key sequences for both colours over the
// starting position, and what a screen reader is given for a square.
#include <gtest/gtest.h>

#include <string>

#include "rules/SquareName.h"
#include "view/BoardCursor.h"

namespace {

// Keys as letters: u d l r for the arrows, p for Enter or Space, x for Escape.
TCursorKey KeyOf(char letter) {
  switch (letter) {
    case 'u':
      return TCursorKey::Up;
    case 'd':
      return TCursorKey::Down;
    case 'l':
      return TCursorKey::Left;
    case 'r':
      return TCursorKey::Right;
    case 'p':
      return TCursorKey::Pick;
    default:
      return TCursorKey::Cancel;
  }
}

// "moved", "picked", "dropped e2e4", ...
std::string Describe(const TCursorStep& step) {
  switch (step.action) {
    case TCursorAction::Ignored:
      return "ignored";
    case TCursorAction::Moved:
      return "moved";
    case TCursorAction::Picked:
      return "picked";
    case TCursorAction::Unpicked:
      return "unpicked";
    case TCursorAction::NothingToPick:
      return "nothing to pick";
    case TCursorAction::Dropped:
      return "dropped " + SquareName(step.from) + SquareName(step.to);
  }
  return "?";
}

struct Case {
  uint8_t own;
  const char* keys;
  const char* square;  // where the cursor ends
  const char* last;    // what the last key did, "" when no key is pressed
  const char* picked;  // the picked square at the end, "" for none
};

const Case kCases[] = {
    {kWhite, "", "e2", "", ""},
    {kWhite, "u", "e3", "moved", ""},
    {kWhite, "d", "e1", "moved", ""},
    {kWhite, "l", "d2", "moved", ""},
    {kWhite, "r", "f2", "moved", ""},
    {kWhite, "dd", "e1", "ignored", ""},
    {kWhite, "llll", "a2", "moved", ""},
    {kWhite, "lllll", "a2", "ignored", ""},
    {kWhite, "rrrr", "h2", "ignored", ""},
    {kWhite, "uuuuuuu", "e8", "ignored", ""},
    {kWhite, "p", "e2", "picked", "e2"},
    {kWhite, "puup", "e4", "dropped e2e4", ""},
    {kWhite, "dlpruuurp", "f4", "dropped d1f4", ""},
    {kWhite, "pup", "e3", "dropped e2e3", ""},
    {kWhite, "up", "e3", "nothing to pick", ""},
    {kWhite, "uuuuup", "e7", "nothing to pick", ""},
    {kWhite, "px", "e2", "unpicked", ""},
    {kWhite, "pux", "e3", "unpicked", ""},
    {kWhite, "x", "e2", "ignored", ""},
    {kWhite, "pp", "e2", "unpicked", ""},
    {kWhite, "plp", "d2", "picked", "d2"},
    {kWhite, "puuuuup", "e7", "dropped e2e7", ""},
    {kBlack, "", "e7", "", ""},
    {kBlack, "u", "e6", "moved", ""},
    {kBlack, "d", "e8", "moved", ""},
    {kBlack, "dd", "e8", "ignored", ""},
    {kBlack, "l", "f7", "moved", ""},
    {kBlack, "r", "d7", "moved", ""},
    {kBlack, "lll", "h7", "moved", ""},
    {kBlack, "llll", "h7", "ignored", ""},
    {kBlack, "rrrrr", "a7", "ignored", ""},
    {kBlack, "uuuuuuu", "e1", "ignored", ""},
    {kBlack, "puup", "e5", "dropped e7e5", ""},
    {kBlack, "dlpuuurrrp", "c5", "dropped f8c5", ""},
    {kBlack, "uuuuup", "e2", "nothing to pick", ""},
    {kBlack, "prp", "d7", "picked", "d7"},
    {kBlack, "pux", "e6", "unpicked", ""},
};

TEST(BoardCursor, KeySequencesFromEitherSide) {
  for (const Case& c : kCases) {
    TBoard board;
    board.ownColour = c.own;
    board.NewGame();
    TBoardCursor cursor(c.own);
    std::string last;
    for (const char* key = c.keys; *key; ++key) last = Describe(cursor.Press(KeyOf(*key), board));
    const std::string trace = std::string(c.own == kWhite ? "white " : "black ") + "\"" + c.keys + "\"";
    EXPECT_EQ(SquareName(cursor.Square()), c.square) << trace;
    EXPECT_EQ(last, c.last) << trace;
    EXPECT_EQ(cursor.Picked() ? SquareName(*cursor.Picked()) : "", c.picked) << trace;
  }
}

TEST(BoardCursor, ResetStartsOverForTheNewColour) {
  TBoard board;
  board.NewGame();
  TBoardCursor cursor(kWhite);
  cursor.Press(TCursorKey::Pick, board);
  cursor.Press(TCursorKey::Left, board);
  cursor.Reset(kBlack);
  EXPECT_EQ(SquareName(cursor.Square()), "e7");
  EXPECT_FALSE(cursor.Picked());
  // Black's screen: up is towards rank 1.
  cursor.Press(TCursorKey::Up, board);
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
    const TSquareReading reading = ReadSquare(board, *SquareNamed(r.square[0], r.square[1]));
    EXPECT_EQ(reading.name, r.square);
    EXPECT_EQ(reading.content, r.content) << r.square;
  }
  EXPECT_EQ(ReadSquare(board, TSquare{0, 3}).name, "");
  EXPECT_EQ(ReadSquare(board, TSquare{9, 1}).content, std::nullopt);
}

}  // namespace
