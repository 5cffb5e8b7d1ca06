// Readable gtest output for the rules' typed results: a failed comparison
// shows "TOutcome::Threefold (4)" instead of the enum's raw bytes.
#pragma once

#include <ostream>

#include "rules/Board.h"

// gtest finds PrintTo through the argument's type, so it has to stand in the enum's own namespace
// and be visible wherever such values are compared.
inline void PrintTo(TOutcome outcome, std::ostream* out) {
  const char* name = "?";
  // There is no default branch, so a compiler can warn about an enumerator left out here. A value
  // outside the list still prints, as "?" with its number.
  switch (outcome) {
    case TOutcome::Checkmate:
      name = "Checkmate";
      break;
    case TOutcome::GoesOn:
      name = "GoesOn";
      break;
    case TOutcome::BareKings:
      name = "BareKings";
      break;
    case TOutcome::Stalemate:
      name = "Stalemate";
      break;
    case TOutcome::Threefold:
      name = "Threefold";
      break;
    case TOutcome::FiftyMoves:
      name = "FiftyMoves";
      break;
    case TOutcome::Refused:
      name = "Refused";
      break;
  }
  *out << "TOutcome::" << name << " (" << static_cast<int>(outcome) << ")";
}

// An overload for move results, which keeps their "Refused" distinct from the outcome of the same
// name.
inline void PrintTo(TMoveResult result, std::ostream* out) {
  const char* name = "?";
  switch (result) {
    case TMoveResult::Normal:
      name = "Normal";
      break;
    case TMoveResult::CastleShort:
      name = "CastleShort";
      break;
    case TMoveResult::CastleLong:
      name = "CastleLong";
      break;
    case TMoveResult::EnPassant:
      name = "EnPassant";
      break;
    case TMoveResult::Refused:
      name = "Refused";
      break;
  }
  *out << "TMoveResult::" << name << " (" << static_cast<int>(result) << ")";
}

// The argument stays unnamed because the type alone decides the text.
inline void PrintTo(TMoveRefused, std::ostream* out) { *out << "kMoveRefused"; }
