// Moves the local player types: each accepted form, each refusal, and that a
// move read is one the board takes with the result announced.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/SquareName.h"
#include "rules/TypedMove.h"
#include "tests/rules/Fixture.h"

namespace {

// Zero is not free for this purpose, since the piece kinds start there.
constexpr int kNoDefault = -1;

struct Typed {
  const char* text;
  const char* expected;  // as Describe writes the reading
  // The piece to promote to when the text names none. Most entries leave it out and so test the
  // reading without a default.
  int defaultPromotion = kNoDefault;
};

// A position, from the local player's side, and what is typed in it.
struct Position {
  const char* placement;
  uint8_t own;
  // 0 leaves the castlings open and 3 closes them: the same kCastling placement reads "O-O" as a
  // castling with 0 and as illegal with 3.
  uint8_t castling;
  // An en-passant capture depends on the move just made, which a placement cannot express; d7d5
  // played here is what allows exd6.
  const char* opponentMove;  // played first, "" for none
  std::vector<Typed> typed;
};

// "g1f3", "e7e8=Q", "e1g1 castle-short", "ambiguous b1 f3", "illegal", ...
std::string Describe(const TTypedMove& move) {
  const std::string squares = SquareName(move.from) + SquareName(move.to);
  switch (move.verdict) {
    case TTypedVerdict::Unreadable:
      return "unreadable";
    case TTypedVerdict::Illegal:
      return "illegal";
    case TTypedVerdict::Ambiguous: {
      std::string out = "ambiguous";
      // The squares are written in the order the reader gives them, so the expected texts fix that
      // order too: "b1 f3", not "f3 b1".
      for (const TSquare& square : move.candidates) out += " " + SquareName(square);
      return out;
    }
    case TTypedVerdict::PromotionMissing:
      return "promotion missing " + squares;
    case TTypedVerdict::PromotionNotAllowed:
      return "no promotion " + squares;
    case TTypedVerdict::Move:
      break;
  }
  std::string out = squares;
  // The kind indexes the letters: kQueen gives Q, kKnight gives N.
  if (move.promotion) out += std::string("=") + "PNBRQK"[*move.promotion];
  switch (move.kind) {
    case TMoveResult::CastleShort:
      return out + " castle-short";
    case TMoveResult::CastleLong:
      return out + " castle-long";
    case TMoveResult::EnPassant:
      return out + " en-passant";
    default:
      return out;
  }
}

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
const char* const kCastling = "r3k2r/8/8/8/8/8/8/R3K2R";

// The entries pin down how lenient the reader is. A piece letter may be small ("nf3") but a file
// may not be a capital ("E4"). Check marks and the capture sign are optional and need not be true:
// "Nxd2" is read although d2 is empty. A pawn capture must name its file, so "d6" alone is illegal
// where "exd6" is not. A typed promotion piece wins over the default, and a king as default counts
// as none. "Raa3" stays ambiguous because both rooks stand on the a-file; only the rank, as in
// "R1a3", tells them apart.
const Position kPositions[] = {
    {kStart, kWhite, 0, "", {{"Nf3", "g1f3"},       {"  Nf3 ", "g1f3"},        {"nf3", "g1f3"},
                             {"e4", "e2e4"},        {"Pe4", "e2e4"},           {"pe4", "e2e4"},
                             {"e4!?", "e2e4"},      {"g1f3", "g1f3"},          {"e2-e4", "e2e4"},
                             {"Ng1-f3", "g1f3"},    {"e5", "illegal"},         {"Ke2", "illegal"},
                             {"Bc4", "illegal"},    {"O-O", "illegal"},        {"e2e5", "illegal"},
                             {"", "unreadable"},    {"  +", "unreadable"},     {"hello", "unreadable"},
                             {"Nf9", "unreadable"}, {"E4", "unreadable"},      {"Zf3", "unreadable"},
                             {"e4e", "unreadable"}, {"Nf3 Nc6", "unreadable"}, {"O-O-O-O", "unreadable"}}},
    // Case decides whether b is a file or the bishop.
    {"4k3/8/8/4B3/8/2n5/1P6/4K3",
     kWhite,
     3,
     "",
     {{"bxc3", "b2c3"}, {"bc3", "b2c3"}, {"Bxc3", "e5c3"}, {"Bc3", "e5c3"}, {"b3", "b2b3"}}},
    {kCastling,
     kWhite,
     0,
     "",
     {{"O-O", "e1g1 castle-short"},
      {"0-0", "e1g1 castle-short"},
      {"O-O+", "e1g1 castle-short"},
      {"O-O-O", "e1c1 castle-long"},
      {"0-0-0", "e1c1 castle-long"},
      {"e1g1", "e1g1 castle-short"},
      {"e1c1", "e1c1 castle-long"},
      {"Kg1", "e1g1 castle-short"},
      {"Kf1", "e1f1"}}},
    {kCastling,
     kBlack,
     0,
     "",
     {{"O-O", "e8g8 castle-short"}, {"O-O-O", "e8c8 castle-long"}, {"Kd8", "e8d8"}}},
    {kCastling, kWhite, 3, "", {{"O-O", "illegal"}, {"e1g1", "illegal"}}},
    // The white pawn may take the black pawn that has just passed it.
    {"4k3/3p4/8/4P3/8/8/8/4K3",
     kWhite,
     3,
     "d7d5",
     {{"exd6", "e5d6 en-passant"},
      {"e5d6", "e5d6 en-passant"},
      {"ed6", "e5d6 en-passant"},
      {"e6", "e5e6"},
      {"d6", "illegal"}}},
    {"3r3k/4P3/8/8/8/8/8/4K3",
     kWhite,
     3,
     "",
     {{"e8=Q", "e7e8=Q"},
      {"e8Q", "e7e8=Q"},
      {"e8=N", "e7e8=N"},
      {"e8q", "e7e8=Q"},
      {"e7e8q", "e7e8=Q"},
      {"e7-e8=R", "e7e8=R"},
      {"exd8=R+", "e7d8=R"},
      {"exd8Q#", "e7d8=Q"},
      {"e8", "promotion missing e7e8"},
      {"e7e8", "promotion missing e7e8"},
      {"exd8", "promotion missing e7d8"},
      {"e8", "e7e8=Q", kQueen},
      {"e7e8", "e7e8=N", kKnight},
      {"e8=B", "e7e8=B", kKnight},
      {"e8", "promotion missing e7e8", kKing},
      {"Kf2=Q", "no promotion e1f2"},
      {"Kf2Q", "no promotion e1f2"},
      {"Kd2", "illegal"},
      {"e8=K", "unreadable"},
      {"e8=", "unreadable"},
      {"e6", "illegal"}}},
    // Black's pawns promote on rank 1.
    {"4k3/8/8/8/8/8/3p4/K7", kBlack, 3, "", {{"d1=Q", "d2d1=Q"}, {"d1", "promotion missing d2d1"}}},
    // Two knights reach d2 (told apart by file), two rooks a3 (by rank).
    {"4k3/8/8/R7/8/5N2/8/RN2K3",
     kWhite,
     3,
     "",
     {{"Nd2", "ambiguous b1 f3"},
      {"Nxd2", "ambiguous b1 f3"},
      {"Nbd2", "b1d2"},
      {"Nfd2", "f3d2"},
      {"Nf3d2", "f3d2"},
      {"Ncd2", "illegal"},
      {"N1d2", "b1d2"},
      {"Ra3", "ambiguous a1 a5"},
      {"R1a3", "a1a3"},
      {"R5a3", "a5a3"},
      {"Raa3", "ambiguous a1 a5"},
      {"Ra5a3", "a5a3"},
      {"a1a3", "a1a3"}}},
    {"4k3/8/8/8/7q/8/8/K3R3",
     kBlack,
     3,
     "",
     {{"Qh4xe1", "h4e1"}, {"Qxe1+", "h4e1"}, {"Qxe1#", "h4e1"}, {"qe1", "h4e1"}, {"Qe1", "h4e1"}}},
    // A pinned knight has no move.
    {"4k3/4r3/8/8/8/8/4N3/4K3", kWhite, 3, "", {{"Nc3", "illegal"}, {"e2c3", "illegal"}, {"Kd1", "e1d1"}}},
};

// Returns nothing because ASSERT_NE can only be used in a void function.
void PlacePosition(TBoard& board, const Position& position) {
  fixture::Place(board, position.placement, position.own, position.castling);
  // An empty string starts with its terminating zero, so no move is played for it.
  if (*position.opponentMove) ASSERT_NE(fixture::Opponent(board, position.opponentMove), kMoveRefused);
}

TEST(TypedMove, ReadsEachFormAndRefusesWhatFitsNoSingleLegalMove) {
  for (const Position& position : kPositions) {
    // One board serves all texts of a position. This works only as long as reading a move leaves
    // the board as it was.
    TBoard board;
    PlacePosition(board, position);
    for (const Typed& typed : position.typed) {
      // Turns the table's -1 into an empty optional, which tells the reader that there is no
      // default piece.
      const std::optional<int32_t> promotion = typed.defaultPromotion == kNoDefault
                                                   ? std::nullopt
                                                   : std::optional<int32_t>(typed.defaultPromotion);
      EXPECT_EQ(Describe(ReadTypedMove(board, typed.text, promotion)), typed.expected)
          << "\"" << typed.text << "\" in " << position.placement;
    }
  }
}

// A move read is one the board's own move takes, with the result announced,
// the promotion piece set as the reading names it.
TEST(TypedMove, TheBoardMakesTheMoveReadAsAnnounced) {
  for (const Position& position : kPositions) {
    for (const Typed& typed : position.typed) {
      // A fresh board for each text, unlike in the test above, because here the move is really
      // made and would change the position for the next one.
      TBoard board;
      PlacePosition(board, position);
      // With the queen as default, texts such as "e8" become moves as well instead of stopping at
      // the missing promotion, so more of the table reaches the board.
      const TTypedMove move = ReadTypedMove(board, typed.text, kQueen);
      // What the refused texts should read as is checked in the test above; here there is nothing
      // to play.
      if (move.verdict != TTypedVerdict::Move) continue;
      // The piece has to be set before the move is made. For a move that promotes nothing the
      // queen is only a filler.
      board.promotionPiece = static_cast<uint8_t>(move.promotion.value_or(kQueen));
      // MakeOwnMove is given the target alone and takes the piece from the selected square, so
      // selecting comes first.
      board.SelectSquare(move.from.column, move.from.row);
      EXPECT_EQ(board.MakeOwnMove(move.to.column, move.to.row), move.kind) << typed.text;
      if (move.promotion) {
        // Ends the test if the target square is empty, since the next line reads through the
        // optional.
        ASSERT_TRUE(board.At(move.to.column, move.to.row)) << typed.text;
        EXPECT_EQ(board.At(move.to.column, move.to.row)->kind, *move.promotion) << typed.text;
      }
    }
  }
}

}  // namespace
