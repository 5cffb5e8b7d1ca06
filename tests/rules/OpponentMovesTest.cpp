// The receiver's check of the opponent's moves: over random games, before each
// received half-move, the board accepts exactly the moves that the brute-force
// reference allows the side to move, and refuses every other (from, to).
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/rules/Fixture.h"
#include "tests/rules/Reference.h"

namespace {

// Compares every (from, to) and both castlings with the reference's moves.
void ExpectSameOpponentMoves(const TBoard& receiver, const reference::Game& ref, int game, int ply) {
  // Holds the ordinary moves only. Castlings are asked about separately, so the king's two-column
  // step must be refused by IsOpponentMoveLegal even when that castling is allowed.
  std::set<int> legal;
  bool shortCastle = false;
  bool longCastle = false;
  for (const reference::Move& m : ref.LegalMoves()) {
    if (ref.IsCastling(m)) {
      (m.tc > m.fc ? shortCastle : longCastle) = true;
      continue;
    }
    legal.insert(m.Code());
  }
  // Tries all 8 * 8 * 8 * 8 = 4096 pairs, including those with equal squares, which the reference
  // never lists and the board must therefore refuse.
  for (int fc = 1; fc <= 8; ++fc)
    for (int fr = 1; fr <= 8; ++fr)
      for (int tc = 1; tc <= 8; ++tc)
        for (int tr = 1; tr <= 8; ++tr) {
          const bool accepted =
              receiver.IsOpponentMoveLegal(static_cast<uint8_t>(fc), static_cast<uint8_t>(fr),
                                           static_cast<uint8_t>(tc), static_cast<uint8_t>(tr));
          const reference::Move move{fc, fr, tc, tr};
          ASSERT_EQ(accepted, legal.count(move.Code()) == 1)
              << "game " << game << " ply " << ply << " in " << ref.Placement() << ": " << move.Name();
        }
  ASSERT_EQ(receiver.IsOpponentCastleLegal(true), shortCastle) << ref.Placement();
  ASSERT_EQ(receiver.IsOpponentCastleLegal(false), longCastle) << ref.Placement();
}

// Three models advance together: the mover's board, the receiver's board and the reference. The
// fixed seed makes a failure repeatable with the same standard library.
TEST(OpponentMoves, ReceiverAcceptsExactlyTheLegalMovesOverRandomGames) {
  std::mt19937 random(7077);
  int castlingsSeen = 0;
  int enPassantSeen = 0;
  for (int game = 0; game < 60; ++game) {
    fixture::TwoBoards boards;
    reference::Game ref;
    for (int ply = 0; ply < 300; ++ply) {
      // The two boards swap roles after every half-move, so both sides' moves get checked by a
      // receiver.
      TBoard& mover = boards.Mover(ref.WhiteToMove());
      TBoard& receiver = boards.Receiver(ref.WhiteToMove());
      // The check runs before the move is played, while all three still hold the same position. An
      // ASSERT inside the helper leaves only the helper, so this wrapper is what stops the test.
      ASSERT_NO_FATAL_FAILURE(ExpectSameOpponentMoves(receiver, ref, game, ply));
      const std::vector<reference::Move> legal = ref.LegalMoves();
      // Mate or stalemate ends the game here, and it also keeps `legal.size() - 1` below from
      // wrapping round.
      if (legal.empty()) break;
      const reference::Move move = legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(random)];
      // Both questions are asked before Play, because they read the piece on the square the move
      // starts from.
      const bool castles = ref.IsCastling(move);
      if (ref.IsEnPassant(move)) ++enPassantSeen;
      // Both boards and the reference promote to a queen; a different choice on one of them would
      // make the positions part.
      mover.promotionPiece = receiver.opponentPromotionPiece = 4;
      mover.SelectSquare(static_cast<uint8_t>(move.fc), static_cast<uint8_t>(move.fr));
      const TMoveResult result =
          mover.MakeOwnMove(static_cast<uint8_t>(move.tc), static_cast<uint8_t>(move.tr));
      ref.Play(move, 4);
      TOutcome outcome;
      if (castles) {
        ++castlingsSeen;
        // The receiver learns the castling side from the mover's result, not from squares.
        outcome = receiver.Castle(false, result);
      } else {
        outcome = receiver.ApplyOpponentMove(static_cast<uint8_t>(move.fc), static_cast<uint8_t>(move.fr),
                                             static_cast<uint8_t>(move.tc), static_cast<uint8_t>(move.tr));
      }
      if (outcome != TOutcome::GoesOn) break;
    }
  }
  // Zero would mean that the random games never tried these special moves, and the agreement above
  // would prove less than it seems.
  EXPECT_GT(castlingsSeen, 0);
  EXPECT_GT(enPassantSeen, 0);
}

TEST(OpponentMoves, CastlingRightsFollowTheKingAndRookMoves) {
  // Local White; Black's king and rooks on their squares, nothing between.
  struct Case {
    const char* name;
    std::vector<std::string> history;  // opponent's moves played first, as "e8f8"
    bool kingSide;
    bool queenSide;
  };
  // In the moved cases the pieces end on their first squares again, so the placement looks
  // untouched and only the remembered moves can forbid castling. A rook's trip costs its own side
  // alone, a king's trip both.
  const Case cases[] = {
      {"unmoved", {}, true, true},
      {"king went and came back", {"e8f8", "f8e8"}, false, false},
      {"king's rook moved", {"h8g8", "g8h8"}, false, true},
      {"queen's rook moved", {"a8b8", "b8a8"}, true, false},
  };
  for (const Case& c : cases) {
    TBoard board;
    fixture::Place(board, "r3k2r/8/8/8/8/8/8/4K3", kWhite);
    // Only Black's moves are played, with none of White's in between.
    for (const std::string& m : c.history) fixture::Opponent(board, m);
    EXPECT_EQ(board.IsOpponentCastleLegal(true), c.kingSide) << c.name;
    EXPECT_EQ(board.IsOpponentCastleLegal(false), c.queenSide) << c.name;
  }
  // An attacked square on the king's way forbids that side only.
  TBoard board;
  // The rook on g1 looks up the open file to g8, where the king would land; d8 and c8 are out of
  // its reach.
  fixture::Place(board, "r3k2r/8/8/8/8/8/8/4K1R1", kWhite);
  EXPECT_FALSE(board.IsOpponentCastleLegal(true));
  EXPECT_TRUE(board.IsOpponentCastleLegal(false));
}

}  // namespace
