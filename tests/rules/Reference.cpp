/*
 * Generates chess moves by brute force and plays them on an array of 64 characters. LegalMoves
 * collects the candidates of PseudoMoves, adds castlings, tries each on a copy made by After and
 * keeps those that leave the mover's king unattacked. Play commits one move and then updates
 * castling rights, en-passant file, clock and repetition counts, which Outcome reads. Play does
 * not check its move, so it must come from LegalMoves, and IsCastling and IsEnPassant must be
 * asked before it is played.
 */
#include "tests/rules/Reference.h"

#include <cctype>
#include <cstdlib>

namespace reference {

namespace {
char Lower(char piece) {
  return piece >= 'A' && piece <= 'Z' ? static_cast<char>(piece + ('a' - 'A')) : piece;
}
}  // namespace

std::string Move::Name() const {
  // Row 7 is rank 9 - 7 = 2, so {5, 7, 5, 5} gives "e2e4".
  return {static_cast<char>('a' + fc - 1), static_cast<char>('0' + 9 - fr), static_cast<char>('a' + tc - 1),
          static_cast<char>('0' + 9 - tr)};
}

Game::Game() : Game("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true, "KQkq") {}

Game::Game(std::string_view placement, bool whiteToMove, std::string_view castling, int enPassantFile)
    : white_(whiteToMove), enPassantFile_(enPassantFile) {
  // Empty squares are '.' throughout, not the zero characters the array starts with.
  board_.fill('.');
  int row = 1;
  int column = 1;
  for (const char ch : placement) {
    if (ch == '/') {
      ++row;
      column = 1;
    } else if (std::isdigit(static_cast<unsigned char>(ch))) {
      // A digit skips that many columns: in "4P3" the pawn lands on column 5. Index checks no
      // range, so a row must not describe more than eight columns.
      column += ch - '0';
    } else {
      board_[Index(column++, row)] = ch;
    }
  }
  for (const char ch : castling) {
    // A "-" matches none of these letters and leaves every right off.
    if (ch == 'K') castle_[0][0] = true;
    if (ch == 'Q') castle_[0][1] = true;
    if (ch == 'k') castle_[1][0] = true;
    if (ch == 'q') castle_[1][1] = true;
  }
  // This comes last because the key reads the board, the rights and the en-passant file. The first
  // position counts as seen once, so its second return makes three.
  seen_[RepetitionKey()] = 1;
}

bool Game::Mine(char piece, bool white) const {
  if (piece == '.') return false;
  return white ? piece >= 'A' && piece <= 'Z' : piece >= 'a' && piece <= 'z';
}

// The board is a parameter so that the same search serves the current position and the copies
// LegalMoves tries out.
bool Game::Attacked(const std::array<char, 64>& board, int column, int row, bool byWhite) const {
  // Look from the square outward for each kind of attacker.
  // FEN letters: upper case is White, 'a' - 'A' apart from the lower case.
  auto is = [&](int c, int r, char lower) {
    if (!Inside(c, r)) return false;
    const char p = board[Index(c, r)];
    return p == (byWhite ? static_cast<char>(lower - ('a' - 'A')) : lower);
  };
  // A white pawn attacks towards row 1, so it stands one row below (higher number).
  const int pawnRow = byWhite ? row + 1 : row - 1;
  if (is(column - 1, pawnRow, 'p') || is(column + 1, pawnRow, 'p')) return true;
  static const int knight[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
  for (const auto& d : knight)
    if (is(column + d[0], row + d[1], 'n')) return true;
  for (int dc = -1; dc <= 1; ++dc)
    for (int dr = -1; dr <= 1; ++dr) {
      if (dc == 0 && dr == 0) continue;
      // The king is tested on the neighbouring square only; the loop below follows the same
      // direction to the edge for queens, rooks and bishops.
      if (is(column + dc, row + dr, 'k')) return true;
      const bool straight = dc == 0 || dr == 0;
      for (int c = column + dc, r = row + dr; Inside(c, r); c += dc, r += dr) {
        // The first piece met settles the direction: it either attacks the square or shields it
        // from whatever stands behind.
        if (board[Index(c, r)] == '.') continue;
        if (is(c, r, 'q') || is(c, r, straight ? 'r' : 'b')) return true;
        break;
      }
    }
  return false;
}

// Leaves out king safety and castling, which LegalMoves handles. A promotion is one move here, as
// the new piece is chosen only in Play.
void Game::PseudoMoves(std::vector<Move>& out) const {
  for (int r = 1; r <= 8; ++r)
    for (int c = 1; c <= 8; ++c) {
      const char p = board_[Index(c, r)];
      if (!Mine(p, white_)) continue;
      auto add = [&](int tc, int tr) {
        if (Inside(tc, tr) && !Mine(board_[Index(tc, tr)], white_)) out.push_back({c, r, tc, tr});
      };
      auto slide = [&](int dc, int dr) {
        // add refuses a square held by an own piece, and the break stops at a piece of either
        // colour, so an enemy can be taken but not passed.
        for (int tc = c + dc, tr = r + dr; Inside(tc, tr); tc += dc, tr += dr) {
          add(tc, tr);
          if (board_[Index(tc, tr)] != '.') break;
        }
      };
      switch (Lower(p)) {
        case 'p': {
          const int dir = white_ ? -1 : 1;
          const int start = white_ ? 7 : 2;
          // The double step is nested in the single one, so both squares must be empty.
          if (Inside(c, r + dir) && board_[Index(c, r + dir)] == '.') {
            out.push_back({c, r, c, r + dir});
            if (r == start && board_[Index(c, r + 2 * dir)] == '.') out.push_back({c, r, c, r + 2 * dir});
          }
          // The Inside test also protects the en-passant rule: beside file a, `tc` is 0, which
          // would otherwise equal an enPassantFile_ of 0, meaning none.
          for (const int tc : {c - 1, c + 1}) {
            if (!Inside(tc, r + dir)) continue;
            const char victim = board_[Index(tc, r + dir)];
            if (victim != '.' && !Mine(victim, white_)) out.push_back({c, r, tc, r + dir});
            // En passant: the pawn that has just advanced two rows stands beside.
            if (victim == '.' && tc == enPassantFile_ && r == (white_ ? 4 : 5))
              out.push_back({c, r, tc, r + dir});
          }
          break;
        }
        case 'n':
          for (const auto& d :
               {std::pair{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}})
            add(c + d.first, r + d.second);
          break;
        case 'b':
          slide(1, 1), slide(1, -1), slide(-1, 1), slide(-1, -1);
          break;
        case 'r':
          slide(1, 0), slide(-1, 0), slide(0, 1), slide(0, -1);
          break;
        case 'q':
          slide(1, 1), slide(1, -1), slide(-1, 1), slide(-1, -1);
          slide(1, 0), slide(-1, 0), slide(0, 1), slide(0, -1);
          break;
        case 'k':
          for (int dc = -1; dc <= 1; ++dc)
            for (int dr = -1; dr <= 1; ++dr)
              if (dc != 0 || dr != 0) add(c + dc, r + dr);
          break;
      }
    }
}

std::array<char, 64> Game::After(const Move& m) const {
  std::array<char, 64> b = board_;
  const char p = b[Index(m.fc, m.fr)];
  const char kind = Lower(p);
  // A pawn going aside to an empty square is an en-passant capture, and its victim stands on the
  // starting row: e5d6 clears d5. This must be tested before the target is filled.
  if (kind == 'p' && m.fc != m.tc && b[Index(m.tc, m.tr)] == '.') b[Index(m.tc, m.fr)] = '.';
  // Only castling moves a king two columns. The rook goes from column 8 to 6, or from column 1 to
  // 4.
  if (kind == 'k' && std::abs(m.tc - m.fc) == 2) {
    const int rookFrom = m.tc > m.fc ? 8 : 1;
    const int rookTo = m.tc > m.fc ? 6 : 4;
    b[Index(rookTo, m.fr)] = b[Index(rookFrom, m.fr)];
    b[Index(rookFrom, m.fr)] = '.';
  }
  b[Index(m.tc, m.tr)] = p;
  b[Index(m.fc, m.fr)] = '.';
  return b;
}

std::vector<Move> Game::LegalMoves() const {
  std::vector<Move> pseudo;
  PseudoMoves(pseudo);
  const int home = white_ ? 8 : 1;
  const char king = white_ ? 'K' : 'k';
  const char rook = white_ ? 'R' : 'r';
  const int side = white_ ? 0 : 1;
  // No castling out of check. The tests for the king here and the rook below matter for positions
  // whose given rights do not fit the pieces.
  if (board_[Index(5, home)] == king && !Attacked(board_, 5, home, !white_)) {
    auto empty = [&](int c) { return board_[Index(c, home)] == '.'; };
    auto safe = [&](int c) { return !Attacked(board_, c, home, !white_); };
    if (castle_[side][0] && board_[Index(8, home)] == rook && empty(6) && empty(7) && safe(6) && safe(7))
      pseudo.push_back({5, home, 7, home});
    // Column 2 must be empty for the rook to pass but may be attacked, since the king crosses only
    // column 4 to reach 3.
    if (castle_[side][1] && board_[Index(1, home)] == rook && empty(2) && empty(3) && empty(4) && safe(4) &&
        safe(3))
      pseudo.push_back({5, home, 3, home});
  }
  std::vector<Move> legal;
  for (const Move& m : pseudo) {
    const std::array<char, 64> b = After(m);
    // Finds the king after the move, as it may be the piece that moved. Index 60 is column 60 % 8
    // + 1 = 5, row 60 / 8 + 1 = 8, the square e1. Without a king no move counts as legal.
    for (int i = 0; i < 64; ++i)
      if (b[i] == king) {
        if (!Attacked(b, i % 8 + 1, i / 8 + 1, !white_)) legal.push_back(m);
        break;
      }
  }
  return legal;
}

bool Game::IsCastling(const Move& m) const {
  return Lower(At(m.fc, m.fr)) == 'k' && std::abs(m.tc - m.fc) == 2;
}

bool Game::IsEnPassant(const Move& m) const {
  return Lower(At(m.fc, m.fr)) == 'p' && m.fc != m.tc && At(m.tc, m.tr) == '.';
}

bool Game::InCheck(bool white) const {
  const char king = white ? 'K' : 'k';
  for (int i = 0; i < 64; ++i)
    if (board_[i] == king) return Attacked(board_, i % 8 + 1, i / 8 + 1, !white);
  return false;
}

void Game::Play(const Move& m, int promotion) {
  const char p = board_[Index(m.fc, m.fr)];
  const char kind = Lower(p);
  // Read before the board changes. En passant needs the second half, because its target square is
  // empty.
  const bool capture = board_[Index(m.tc, m.tr)] != '.' || (kind == 'p' && m.fc != m.tc);
  // Castling rights: a king move, a rook leaving its corner, anything taken in a corner.
  const int side = white_ ? 0 : 1;
  if (kind == 'k') castle_[side][0] = castle_[side][1] = false;
  auto corner = [&](int c, int r) {
    if (r == 8 && c == 8) castle_[0][0] = false;
    if (r == 8 && c == 1) castle_[0][1] = false;
    if (r == 1 && c == 8) castle_[1][0] = false;
    if (r == 1 && c == 1) castle_[1][1] = false;
  };
  // Both ends are checked, so a rook taking from h1 to h8 ends the king's side right of White and
  // of Black together.
  corner(m.fc, m.fr);
  corner(m.tc, m.tr);

  board_ = After(m);
  if (kind == 'p' && (m.tr == 1 || m.tr == 8)) {
    // After leaves the pawn as a pawn, so it is replaced here. Any number outside 1 to 4 gives a
    // queen.
    const char letter = "pnbrq"[promotion >= 1 && promotion <= 4 ? promotion : 4];
    board_[Index(m.tc, m.tr)] = white_ ? static_cast<char>(std::toupper(letter)) : letter;
  }
  // The file is kept for one half-move: the next Play overwrites it, with 0 unless another pawn
  // goes two rows.
  enPassantFile_ = kind == 'p' && std::abs(m.tr - m.fr) == 2 ? m.tc : 0;
  clock_ = capture || kind == 'p' ? 0 : clock_ + 1;
  white_ = !white_;
  // The key includes the side to move, so it is built after the turn has passed. The count stands
  // on the left of || so that it still rises once threefold_ is set, which then stays set.
  threefold_ = ++seen_[RepetitionKey()] >= 3 || threefold_;
}

int Game::Outcome() const {
  // The first matching rule wins, so a position seen three times with 50 on the clock reports 5,
  // not 4.
  if (clock_ >= 50) return 5;
  if (threefold_) return 4;
  int pieces = 0;
  for (const char p : board_) pieces += p != '.' && p != 'k' && p != 'K';
  if (pieces == 0) return 2;
  if (!LegalMoves().empty()) return 1;
  return InCheck(white_) ? 0 : 3;
}

std::string Game::RepetitionKey() const {
  // The first four fields of FEN, the en-passant square written only when a
  // legal capture there exists.
  std::string key = Placement() + (white_ ? " w " : " b ");
  const char letters[2][2] = {{'K', 'Q'}, {'k', 'q'}};
  for (int side = 0; side < 2; ++side)
    for (int wing = 0; wing < 2; ++wing)
      if (castle_[side][wing]) key += letters[side][wing];
  key += ' ';
  char target = '-';
  // The en-passant file alone does not enter the key, since a pawn beside it may be missing or
  // pinned; LegalMoves decides. Two pawns able to capture give the same letter.
  if (enPassantFile_ != 0)
    for (const Move& move : LegalMoves())
      if (IsEnPassant(move)) target = static_cast<char>('a' + move.tc - 1);
  return key + target;
}

std::string Game::Placement() const {
  std::string out;
  for (int r = 1; r <= 8; ++r) {
    int gap = 0;
    for (int c = 1; c <= 8; ++c) {
      const char p = board_[Index(c, r)];
      if (p == '.') {
        ++gap;
        continue;
      }
      // The run of empty squares is written before the piece that ends it, and a run reaching the
      // edge after the loop: "4P3". A run is at most 8, so one digit is enough.
      if (gap) out += static_cast<char>('0' + gap);
      gap = 0;
      out += p;
    }
    if (gap) out += static_cast<char>('0' + gap);
    if (r < 8) out += '/';
  }
  return out;
}

}  // namespace reference
