// Two board objects play random games against each other exactly as two
// connected programs do, and are checked after every half-move against each
// other and against the brute-force reference model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "tests/rules/Fixture.h"
#include "tests/rules/Reference.h"

namespace {

using fixture::Placement;

// Games per run; MORVANE_SELFPLAY_GAMES overrides it for a longer soak.
int GameCount() {
  // atoi gives 0 for text that is no number, and max turns that, like 0 or a negative count, into
  // one game.
  if (const char* env = std::getenv("MORVANE_SELFPLAY_GAMES")) return std::max(1, std::atoi(env));
  return 800;
}

// Sorted, because the result is compared element by element and the order in which moves are
// generated must not matter. Duplicates stay in, so a move listed twice counts as a difference.
std::vector<int> Codes(const std::vector<reference::Move>& moves) {
  std::vector<int> out;
  for (const auto& m : moves) out.push_back(m.Code());
  std::sort(out.begin(), out.end());
  return out;
}

// Readable names for the failure message only. A set drops duplicates, so a difference that lies
// in a repeated move alone leaves both lists of the message empty.
std::set<std::string> Names(const std::vector<reference::Move>& moves) {
  std::set<std::string> out;
  for (const auto& m : moves) out.insert(m.Name());
  return out;
}

// Both boards keep the same game: position, history, moves, texts, tallies.
// Per half-move the newest entries are compared; at the end of a game all.
void ExpectSameGame(const TBoard& a, const TBoard& b, bool whole) {
  ASSERT_TRUE(a.squares == b.squares);
  const TPositionHistory& ha = a.History();
  const TPositionHistory& hb = b.History();
  ASSERT_EQ(ha.LastPly(), hb.LastPly());
  // back() needs an entry, so this function may only be called once a half-move has been played.
  ASSERT_EQ(ha.Plies().back(), hb.Plies().back());
  ASSERT_EQ(ha.Occurrences(ha.LastPly()), hb.Occurrences(hb.LastPly()));
  ASSERT_EQ(ha.Positions().size(), hb.Positions().size());
  // The position last recorded must be the one on the board; this catches a change to the squares
  // that never reached the history.
  ASSERT_TRUE(*ha.PositionAfter(ha.LastPly()) == a.squares);
  ASSERT_EQ(a.moves.size(), b.moves.size());
  ASSERT_EQ(a.moves.back(), b.moves.back());
  ASSERT_EQ(a.halfmoveClock, b.halfmoveClock);
  ASSERT_EQ(a.capturedCount, b.capturedCount);
  ASSERT_EQ(a.capturedValue, b.capturedValue);
  ASSERT_EQ(a.moveTexts.size(), b.moveTexts.size());
  ASSERT_EQ(a.longMoveTexts.size(), b.longMoveTexts.size());
  ASSERT_EQ(a.moveTexts.back(), b.moveTexts.back());
  ASSERT_EQ(a.longMoveTexts.back(), b.longMoveTexts.back());
  // Comparing everything after each half-move would cost more the longer the game gets. Once at
  // the end is enough to find an older entry that was altered after it had been compared as the
  // newest.
  if (whole) {
    ASSERT_EQ(ha.Plies(), hb.Plies());
    ASSERT_TRUE(ha.Positions() == hb.Positions());
    ASSERT_TRUE(fixture::HistoryHolds(a));
    ASSERT_EQ(a.moves, b.moves);
    ASSERT_EQ(a.moveTexts, b.moveTexts);
    ASSERT_EQ(a.longMoveTexts, b.longMoveTexts);
  }
}

TEST(SelfPlay, RandomGamesAgreeWithTheReferenceOnBothBoards) {
  // A fixed seed, so a failing game and ply come up again on the next run of the same build.
  std::mt19937 random(20240611);
  std::map<std::string, int> seen;  // special events reached, so the run proves something
  const int games = GameCount();
  for (int game = 0; game < games; ++game) {
    fixture::TwoBoards boards;
    reference::Game ref;
    // Random games can wander on for very long. One that reaches 600 half-moves just stops without
    // an outcome, and its boards are still compared as a whole.
    for (int ply = 0; ply < 600; ++ply) {
      // The reference decides whose turn it is. The value is kept for the whole half-move, because
      // ref.Play passes the turn on.
      const bool whiteMoves = ref.WhiteToMove();
      TBoard& mover = boards.Mover(whiteMoves);
      TBoard& receiver = boards.Receiver(whiteMoves);
      const std::vector<reference::Move> legal = ref.LegalMoves();
      if (fixture::MoveCodes(mover) != Codes(legal)) {
        const std::set<std::string> offered = fixture::LegalMoves(mover);
        const std::set<std::string> chess = Names(legal);
        std::string extra, missing;
        for (const auto& m : offered) extra += chess.count(m) ? "" : " " + m;
        for (const auto& m : chess) missing += offered.count(m) ? "" : " " + m;
        FAIL() << "game " << game << " ply " << ply << " position " << ref.Placement() << " offers" << extra
               << " and misses" << missing;
      }
      // Mate and stalemate must have been reported by the receiver one half-move earlier, which
      // leaves the loop. The draw below also relies on this: with an empty list size() - 1 would
      // wrap around.
      ASSERT_FALSE(legal.empty()) << "the receiver should have ended the game";

      const reference::Move move = legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(random)];
      // 1 to 4 are knight, bishop, rook and queen. The piece is drawn for every move and given to
      // both boards before it is made, since a promotion would otherwise leave them with different
      // pieces.
      const uint8_t promotion = static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 4)(random));
      mover.promotionPiece = promotion;
      receiver.opponentPromotionPiece = promotion;
      // This and the flags below describe the position before the move, so they must be read
      // before ref.Play changes it.
      const char piece = ref.At(move.fc, move.fr);
      const bool pawn = piece == 'p' || piece == 'P';
      const bool enPassant = ref.IsEnPassant(move);
      const bool promotes = pawn && (move.tr == 1 || move.tr == 8);
      const bool castles = ref.IsCastling(move);

      mover.SelectSquare(static_cast<uint8_t>(move.fc), static_cast<uint8_t>(move.fr));
      const TMoveResult result =
          mover.MakeOwnMove(static_cast<uint8_t>(move.tc), static_cast<uint8_t>(move.tr));
      mover.ClearSelection();
      // The king moves towards the higher columns when castling short: e1 to g1 is column 5 to 7,
      // e1 to c1 is 5 to 3.
      const TMoveResult expected =
          castles     ? (move.tc > move.fc ? TMoveResult::CastleShort : TMoveResult::CastleLong)
          : enPassant ? TMoveResult::EnPassant
                      : TMoveResult::Normal;
      ASSERT_EQ(result, expected) << move.Name() << " in " << ref.Placement();
      ref.Play(move, promotion);

      const std::string text = mover.MoveText(mover.LastMoveRow(), mover.ownColour, true);
      const std::string longText = mover.MoveText(mover.LastMoveRow(), mover.ownColour, false);
      TOutcome outcome;
      if (castles) {
        // The mover's result doubles as the side to castle on; false says that it is the opponent
        // who castles.
        outcome = receiver.Castle(false, result);
        // The castling message carries "O-O" or "O-O-O"; the receiver adds
        // the check mark itself when the castling gives check.
        const std::string received = std::string(result == TMoveResult::CastleShort ? "O-O" : "O-O-O") +
                                     (receiver.InCheck() ? "+" : "");
        receiver.EnterOpponentText(received, true);
        receiver.EnterOpponentText(received, false);
      } else {
        outcome = receiver.ApplyOpponentMove(static_cast<uint8_t>(move.fc), static_cast<uint8_t>(move.fr),
                                             static_cast<uint8_t>(move.tc), static_cast<uint8_t>(move.tr));
        receiver.EnterOpponentText(text, true);
        receiver.EnterOpponentText(longText, false);
      }

      ASSERT_EQ(Placement(receiver), ref.Placement()) << "after " << move.Name();
      // A failed ASSERT leaves only the function it stands in, so the wrapper is needed to stop
      // this test as well.
      ASSERT_NO_FATAL_FAILURE(ExpectSameGame(boards.white, boards.black, false));
      // After the move it is the other side's king that may stand in check, hence the negation.
      const bool check = ref.InCheck(!whiteMoves);
      // The mark has to be there exactly when there is check. Mate is check too, so a mating move
      // also ends in "+" and not in "#".
      ASSERT_EQ(text.back() == '+', check) << text << " in " << ref.Placement();
      ASSERT_EQ(longText.back() == '+', check) << longText;
      ASSERT_EQ(outcome, static_cast<TOutcome>(ref.Outcome()))
          << "game " << game << " after " << move.Name() << " in " << ref.Placement();

      if (castles)
        ++seen[std::string(whiteMoves ? "white " : "black ") +
               (result == TMoveResult::CastleShort ? "O-O" : "O-O-O")];
      if (enPassant) ++seen[whiteMoves ? "white en passant" : "black en passant"];
      // The piece number indexes the letters: 4 gives Q, and the key becomes "white =Q". The keys
      // must match the list at the end of the test letter for letter.
      if (promotes) ++seen[std::string(whiteMoves ? "white =" : "black =") + "PNBRQK"[promotion]];
      if (check) ++seen["check"];
      if (outcome != TOutcome::GoesOn) {
        ++seen["outcome " + std::to_string(static_cast<int>(outcome))];
        break;
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSameGame(boards.white, boards.black, true));
  }
  if (games < 800) return;  // a short run need not reach every special move
  // Looking up an event that was never counted inserts it with 0, so it fails the check below.
  for (const char* event : {"white O-O",        "white O-O-O", "black O-O", "black O-O-O", "white en passant",
                            "black en passant", "white =N",    "white =B",  "white =R",    "white =Q",
                            "black =N",         "black =B",    "black =R",  "black =Q",    "check",
                            "outcome 0",        "outcome 2",   "outcome 3", "outcome 4",   "outcome 5"})
    EXPECT_GT(seen[event], 0) << event << " never happened";
}

}  // namespace
