// Two boards that play one game as the two programs of a connection do: the
// mover makes its move on its board as a click would, the other board takes it
// as the opponent's move with the texts the mover's board wrote, and the end
// of a game goes the way the game flow ends it. Games for the saved-game and
// PGN tests come from here, independent of the replay under test.
#pragma once

#include "rules/Board.h"
#include "tests/rules/Placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TTwoPlayers {
 public:
  TTwoPlayers() {
    white.ownColour = kWhite;
    black.ownColour = kBlack;
    for (TBoard* board : {&white, &black}) {
      board->promotionPiece = kQueen;
      board->opponentPromotionPiece = kQueen;
      board->NewGame();
    }
    white.ownTurn = true;
  }

  TBoard white;
  TBoard black;
  // Both players have started the game (the matches' part): until End.
  bool running = true;
  int32_t plies = 0;
  TOutcome lastOutcome = TOutcome::GoesOn;

  TBoard& Mover() { return plies % 2 == 0 ? white : black; }
  TBoard& Receiver() { return plies % 2 == 0 ? black : white; }

  // A move given by its squares ("e2", "e4"), with the promotion piece the
  // mover has chosen (1 knight .. 4 queen). Returns the receiver's outcome.
  TOutcome Move(std::string_view from, std::string_view to, uint8_t promotion = kQueen) {
    return MoveSquares(Column(from), Row(from), Column(to), Row(to), promotion);
  }

  TOutcome MoveSquares(uint8_t fc, uint8_t fr, uint8_t tc, uint8_t tr, uint8_t promotion = kQueen) {
    TBoard& mover = Mover();
    TBoard& receiver = Receiver();
    mover.SelectSquare(fc, fr);
    EXPECT_TRUE(mover.IsMoveTarget(tc, tr)) << "not legal: ply " << plies;
    mover.promotionPiece = promotion;
    const TMoveResult result = mover.MakeOwnMove(tc, tr);
    mover.ClearSelection();
    EXPECT_NE(result, kMoveRefused);
    const TMoveRow& san = mover.moveTexts.back();
    const TMoveRow& longText = mover.longMoveTexts.back();
    const uint8_t colour = mover.ownColour;
    if (result == TMoveResult::CastleShort || result == TMoveResult::CastleLong) {
      lastOutcome = receiver.Castle(false, result);
    } else {
      // The start request and "prem" have told the receiver this piece.
      receiver.opponentPromotionPiece = promotion;
      lastOutcome = receiver.ApplyOpponentMove(fc, fr, tc, tr);
    }
    receiver.EnterOpponentText(san[colour], true);
    receiver.EnterOpponentText(longText[colour], false);
    Turn();
    return lastOutcome;
  }

  // The mover's time ran out outside check: the move passes.
  void Pass() {
    TBoard& mover = Mover();
    TBoard& receiver = Receiver();
    mover.EnterResult("-", true);
    mover.RecordPosition();
    mover.ClearSelection();
    receiver.EnterResult("-", false);
    receiver.RecordPosition();
    lastOutcome = TOutcome::GoesOn;
    if (receiver.IsThreefold()) {
      lastOutcome = TOutcome::Threefold;
    } else {
      receiver.ClearMoveSets();
      receiver.Evaluate();
    }
    Turn();
  }

  // Ends the game as the game flow does: the result as the move of the
  // player to move, "#" on the mating move, the final position recorded,
  // the list closed and the board cleared with its history kept.
  void End(const std::string& result, bool mate) {
    const uint8_t mating = Mover().ownColour == kWhite ? kBlack : kWhite;
    for (TBoard* board : {&white, &black}) {
      if (mate) board->ReplaceLastChar('#', mating);
      board->EnterResult(result, board->ownTurn);
      board->RecordFinalPosition();
      board->CloseMoveList();
      board->ClearPosition(false);
      board->ownTurn = false;
    }
    running = false;
  }

  // Plays "e2e4 e7e5 g1f3 -- e7e8n ..." ("--" passes, a last letter promotes).
  void Play(std::string_view moves) {
    std::istringstream in{std::string(moves)};
    std::string move;
    while (in >> move) {
      if (move == "--") {
        Pass();
        continue;
      }
      ASSERT_GE(move.size(), 4u) << move;
      uint8_t promotion = kQueen;
      if (move.size() == 5) promotion = static_cast<uint8_t>(std::string_view("pnbrqk").find(move[4]));
      Move(move.substr(0, 2), move.substr(2, 2), promotion);
    }
  }

  // Random legal play: a pass now and then outside check, a random promotion
  // piece. Stops when the game ends or after `maxPlies`; returns whether it
  // ended.
  bool PlayRandom(std::mt19937& random, int maxPlies) {
    while (plies < maxPlies) {
      TBoard& mover = Mover();
      std::vector<std::pair<uint8_t, uint8_t>> choices;  // from, to square numbers
      for (uint8_t tc = 1; tc <= 8; ++tc)
        for (uint8_t tr = 1; tr <= 8; ++tr)
          for (uint8_t n = 1; n <= 64; ++n) {
            if (!(mover.MoveSet(tc, tr) & SquareBit(n))) continue;
            const TSquareContent& piece = mover.At(TBoard::ColumnOf(n), TBoard::RowOf(n));
            if (piece && piece->colour == mover.ownColour)
              choices.emplace_back(n, static_cast<uint8_t>((tr - 1) * 8 + tc));
          }
      if (choices.empty() || (!mover.InCheck() && random() % 40 == 0)) {
        if (mover.InCheck()) return false;  // stuck in check with no move: not a game we can end here
        Pass();
      } else {
        // Pawns move more often than the other pieces, and promote mostly to
        // queens, so that games often have several queens.
        std::vector<std::pair<uint8_t, uint8_t>> pawnMoves;
        for (const auto& choice : choices)
          if (mover.At(TBoard::ColumnOf(choice.first), TBoard::RowOf(choice.first))->kind == kPawn)
            pawnMoves.push_back(choice);
        const auto& pool = !pawnMoves.empty() && random() % 2 == 0 ? pawnMoves : choices;
        const auto [from, to] = pool[random() % pool.size()];
        static constexpr uint8_t kPromotions[] = {kKnight, kBishop, kRook, kQueen, kQueen, kQueen};
        MoveSquares(TBoard::ColumnOf(from), TBoard::RowOf(from), TBoard::ColumnOf(to), TBoard::RowOf(to),
                    kPromotions[random() % 6]);
      }
      if (lastOutcome != TOutcome::GoesOn) return true;
    }
    return false;
  }

  // The result of an ended game, as the game flow writes it.
  std::string ResultOfOutcome() const {
    if (lastOutcome != TOutcome::Checkmate) return "1/2-1/2";
    // The player to move now is the one who was mated.
    return plies % 2 == 0 ? "0-1" : "1-0";
  }

  // Piece placement and the side to move, as the first two fields of FEN.
  std::string Fen() const { return fixture::Placement(white) + (plies % 2 == 0 ? " w" : " b"); }

 private:
  static uint8_t Column(std::string_view square) { return static_cast<uint8_t>(square[0] - 'a' + 1); }
  static uint8_t Row(std::string_view square) { return static_cast<uint8_t>(9 - (square[1] - '0')); }
  void Turn() {
    ++plies;
    Mover().ownTurn = true;
    Receiver().ownTurn = false;
  }
};
