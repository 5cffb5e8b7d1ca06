// Parsing and formatting of the game messages.
//
// Every message has exactly one spelling: numbers are plain decimal without
// sign or leading zeros. A peer that reads the payloads by position ignores
// what follows the fields it reads, so the same characters are ignored here:
// anything after a bare code's four characters ("9000", "9900", "0001" to
// "0009"), after P of "9990" and "prem", after M of "9999" when M is "0",
// past the four characters that S is read from ("9999" with a limit, "cas"),
// and after "ulo". Everything else must end with its last field. So
// FormatGameMessage(*ParseGameMessage(p)) is p without what was ignored.
//
// The notation texts of a move follow this grammar (what the move lists hold,
// at most kMaxNotationLength characters each):
//   SAN   piece move: [NBRQK] [a-h]? [1-8]? "x"? [a-h][1-8] ("+"|"#")?
//         pawn move:  ([a-h] "x")? [a-h][1-8] ("=" [NBRQ])? ("+"|"#")?
//   LONG  [NBRQK]? [a-h][1-8] ("-"|"x") [a-h][1-8] ("=" [NBRQ])? ("+"|"#")?
// and both must describe the move F to G: the same piece, from F (as far as
// SAN names it) to G, the same capture, promotion and check mark. A pawn
// carries a promotion exactly when it reaches the first or last rank.
// Castlings never travel as moves but as "ros1"/"ros2" with the king's
// squares (e-file to g- or c-file on the first or last rank).
#include "game/GameMessage.h"

#include "core/Decimal.h"
#include "rules/SquareName.h"

namespace {

using namespace std::string_view_literals;

bool IsDigit1to8(char c) { return c >= '1' && c <= '8'; }
bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }
bool IsPieceLetter(char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'K'; }
bool IsPromotionLetter(char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q'; }

// "1".."4" → 1..4.
std::optional<uint8_t> ParsePromotionDigit(char c) {
  if (c < '1' || c > '4') return std::nullopt;
  return static_cast<uint8_t>(c - '0');
}

std::optional<bool> ParseFlag(char c) {
  if (c == '0') return false;
  if (c == '1') return true;
  return std::nullopt;
}

// Seconds: 1 to 4 digits, no sign, no leading zero (except "0" itself), at
// most kMaxSeconds. Only the first 4 characters are read.
std::optional<uint16_t> ParseSeconds(std::string_view text) {
  const std::optional<std::uint64_t> value = ParseDecimal(text.substr(0, 4), kMaxSeconds);
  if (!value) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

// Two digits, column then row, each 1..8.
std::optional<TSquare> ParseSquareDigits(std::string_view text) {
  if (text.size() != 2 || !IsDigit1to8(text[0]) || !IsDigit1to8(text[1])) return std::nullopt;
  return TSquare{static_cast<uint8_t>(text[0] - '0'), static_cast<uint8_t>(text[1] - '0')};
}

// Whether notation names the square ("e4" in board coordinates).
bool Names(char file, char rank, TSquare square) {
  return SquareNamed(file, rank) == TSquare{square.column, square.row};
}

void AppendSquareDigits(std::string& out, TSquare square) {
  out += static_cast<char>('0' + square.column);
  out += static_cast<char>('0' + square.row);
}

// One notation text taken apart.
struct TNotation {
  char piece = 'P';   // 'P' for a pawn
  char fromFile = 0;  // 0 when not written
  char fromRank = 0;  // 0 when not written
  bool capture = false;
  char toFile = 0;
  char toRank = 0;
  char promotion = 0;  // 0 when none
  char mark = 0;       // '+', '#' or 0
};

// A small cursor over a text.
class TReader {
 public:
  explicit TReader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  char Take() { return text_[pos_++]; }
  bool TakeIf(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }
  std::size_t Left() const { return text_.size() - pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The promotion suffix and the check mark at the end of a text; true when
// nothing else is left.
bool ParseTail(TReader& in, TNotation& n) {
  if (in.TakeIf('=')) {
    if (!IsPromotionLetter(in.Peek())) return false;
    n.promotion = in.Take();
  }
  if (in.Peek() == '+' || in.Peek() == '#') n.mark = in.Take();
  return in.AtEnd();
}

bool ParseTarget(TReader& in, TNotation& n) {
  if (!IsFile(in.Peek()) || !IsRank(in.Peek(1))) return false;
  n.toFile = in.Take();
  n.toRank = in.Take();
  return true;
}

std::optional<TNotation> ParseSan(std::string_view text) {
  if (text.empty() || text.size() > kMaxNotationLength) return std::nullopt;
  TReader in(text);
  TNotation n;
  if (IsPieceLetter(in.Peek())) {
    if (text.size() < 3) return std::nullopt;
    n.piece = in.Take();
    // What stands before the target square is disambiguation: the target is
    // always the last file-rank pair before the optional check mark.
    std::size_t targetAt = text.size() - 2;
    if (text.back() == '+' || text.back() == '#') targetAt = text.size() - 3;
    if (targetAt < 1) return std::nullopt;
    const bool capture = text[targetAt - 1] == 'x';
    const std::size_t prefixEnd = capture ? targetAt - 1 : targetAt;  // disambiguation in [1, prefixEnd)
    std::string_view prefix = text.substr(1, prefixEnd - 1);
    if (prefix.size() > 2) return std::nullopt;
    if (!prefix.empty() && IsFile(prefix[0])) {
      n.fromFile = prefix[0];
      prefix.remove_prefix(1);
    }
    if (!prefix.empty() && IsRank(prefix[0])) {
      n.fromRank = prefix[0];
      prefix.remove_prefix(1);
    }
    if (!prefix.empty()) return std::nullopt;
    TReader rest(text.substr(targetAt));
    n.capture = capture;
    if (!ParseTarget(rest, n)) return std::nullopt;
    if (rest.Peek() == '+' || rest.Peek() == '#') n.mark = rest.Take();
    if (!rest.AtEnd()) return std::nullopt;
    return n;
  }
  // A pawn: a capture names the file it comes from.
  if (IsFile(in.Peek()) && in.Peek(1) == 'x') {
    n.fromFile = in.Take();
    in.Take();
    n.capture = true;
  }
  if (!ParseTarget(in, n) || !ParseTail(in, n)) return std::nullopt;
  return n;
}

std::optional<TNotation> ParseLong(std::string_view text) {
  if (text.empty() || text.size() > kMaxNotationLength) return std::nullopt;
  TReader in(text);
  TNotation n;
  if (IsPieceLetter(in.Peek())) n.piece = in.Take();
  if (!IsFile(in.Peek()) || !IsRank(in.Peek(1))) return std::nullopt;
  n.fromFile = in.Take();
  n.fromRank = in.Take();
  if (in.TakeIf('x'))
    n.capture = true;
  else if (!in.TakeIf('-'))
    return std::nullopt;
  if (!ParseTarget(in, n) || !ParseTail(in, n)) return std::nullopt;
  if (n.promotion && n.piece != 'P') return std::nullopt;
  return n;
}

// Both texts name the move from `from` to `to`.
bool NotationsAgree(const TNotation& san, const TNotation& lng, TSquare from, TSquare to) {
  if (!Names(lng.fromFile, lng.fromRank, from) || !Names(lng.toFile, lng.toRank, to)) return false;
  if (san.toFile != lng.toFile || san.toRank != lng.toRank) return false;
  if (san.fromFile && san.fromFile != lng.fromFile) return false;
  if (san.fromRank && san.fromRank != lng.fromRank) return false;
  if (san.piece != lng.piece || san.capture != lng.capture) return false;
  if (san.promotion != lng.promotion || san.mark != lng.mark) return false;
  // A pawn capture changes file; a pawn that reaches the end promotes.
  if (lng.piece == 'P') {
    if (san.capture != (lng.fromFile != lng.toFile)) return false;
    const bool lastRank = lng.toRank == '1' || lng.toRank == '8';
    if (lastRank != (lng.promotion != 0)) return false;
  }
  return true;
}

std::optional<TGameMessage> ParseMove(std::string_view p) {
  // F G "tah1" SAN "tah0" LONG. Neither text may hold a 't', so the first
  // "tah0" after the SAN is the separator.
  if (p.size() < 8 || p.substr(4, 4) != "tah1"sv) return std::nullopt;
  const auto from = ParseSquareDigits(p.substr(0, 2));
  const auto to = ParseSquareDigits(p.substr(2, 2));
  if (!from || !to || *from == *to) return std::nullopt;
  const std::size_t sep = p.find("tah0"sv, 8);
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string_view sanText = p.substr(8, sep - 8);
  const std::string_view longText = p.substr(sep + 4);
  const auto san = ParseSan(sanText);
  const auto lng = ParseLong(longText);
  if (!san || !lng || !NotationsAgree(*san, *lng, *from, *to)) return std::nullopt;
  return TMsgMove{*from, *to, std::string(sanText), std::string(longText)};
}

std::optional<TGameMessage> ParseCastling(std::string_view p) {
  // "ros1" F G "tahO-O" or "ros2" F G "tahO-O-O": the king from the e-file
  // to the g- or c-file on its own back rank.
  if (p.size() < 8 || (p[3] != '1' && p[3] != '2')) return std::nullopt;
  const uint8_t side = static_cast<uint8_t>(p[3] - '0');
  const auto from = ParseSquareDigits(p.substr(4, 2));
  const auto to = ParseSquareDigits(p.substr(6, 2));
  if (!from || !to) return std::nullopt;
  if (p.substr(8) != (side == 1 ? "tahO-O"sv : "tahO-O-O"sv)) return std::nullopt;
  if (from->column != 5 || to->column != (side == 1 ? 7 : 3)) return std::nullopt;
  if (from->row != to->row || (from->row != 1 && from->row != 8)) return std::nullopt;
  return TMsgCastling{side, *from, *to};
}

std::optional<TGameMessage> ParseStartServer(std::string_view p) {
  // "9999" P W T M, then S exactly when M is 1 or 2.
  if (p.size() < 8) return std::nullopt;
  const auto piece = ParsePromotionDigit(p[4]);
  const auto white = ParseFlag(p[5]);
  const auto threats = ParseFlag(p[6]);
  if (!piece || !white || !threats || p[7] < '0' || p[7] > '2') return std::nullopt;
  TMsgStartServer m{*piece, *white, *threats, static_cast<uint8_t>(p[7] - '0'), 0};
  if (m.timeMode == 0) return m;
  const auto seconds = ParseSeconds(p.substr(8));
  if (!seconds) return std::nullopt;
  m.limitSeconds = *seconds;
  return m;
}

std::optional<TGameMessage> ParseClockRanOut(std::string_view p) {
  // Position 10 of the whole text (index 4 here) tells the two kinds apart.
  if (p == "0000tah1-tah0-"sv) return TMsgMovePassed{};
  if (p == "00000tah10-1tah00-1"sv) return TMsgTimeLost{true};
  if (p == "00000tah11-0tah01-0"sv) return TMsgTimeLost{false};
  return std::nullopt;
}

template <class... Ts>
struct TOverloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
TOverloaded(Ts...) -> TOverloaded<Ts...>;

}  // namespace

std::optional<TGameMessage> ParseGameMessage(std::string_view p) {
  if (p.empty()) return std::nullopt;
  // A move begins with a column digit 1..8; every code begins otherwise.
  if (IsDigit1to8(p[0])) return ParseMove(p);

  // The four-character codes, in the dispatcher's order. Those with fields
  // are told apart by their first four characters, the bare ones are whole.
  const std::string_view c4 = p.substr(0, 4);
  if (c4 == "9000"sv) return TMsgResign{};
  if (c4 == "9900"sv) return TMsgCancelStart{};
  if (c4 == "9990"sv) {
    if (p.size() < 5) return std::nullopt;
    const auto piece = ParsePromotionDigit(p[4]);
    if (!piece) return std::nullopt;
    return TMsgStartClient{*piece};
  }
  if (c4 == "9999"sv) return ParseStartServer(p);
  if (c4 == "0000"sv) return ParseClockRanOut(p);
  if (c4 == "0001"sv) return TMsgGameEnd{TEndCode::Checkmate};
  if (c4 == "0002"sv) return TMsgGameEnd{TEndCode::BareKings};
  if (c4 == "0003"sv) return TMsgGameEnd{TEndCode::Stalemate};
  if (c4 == "0004"sv) return TMsgGameEnd{TEndCode::Threefold};
  if (c4 == "0005"sv) return TMsgDrawOffer{};
  if (c4 == "0006"sv) return TMsgDrawRefused{};
  if (c4 == "0007"sv) return TMsgDrawAccepted{};
  if (c4 == "0008"sv) return TMsgTimeLostInCheck{};
  if (c4 == "0009"sv) return TMsgGameEnd{TEndCode::FiftyMoves};
  if (p.starts_with("ros"sv)) return ParseCastling(p);
  if (c4 == "prem"sv) {
    if (p.size() < 5) return std::nullopt;
    const auto piece = ParsePromotionDigit(p[4]);
    if (!piece) return std::nullopt;
    return TMsgPromotion{*piece};
  }
  // The clock: "cas" must open the payload. Only the start is looked at: the
  // Base64 text of a loaded game ("nac...") may hold "cas" anywhere and is
  // never a clock.
  if (p.starts_with("cas"sv)) {
    const auto seconds = ParseSeconds(p.substr(3));
    if (!seconds) return std::nullopt;
    return TMsgClock{*seconds};
  }
  if (p.starts_with("ulo"sv)) return TMsgSaved{};
  if (p.starts_with("nac"sv)) {
    const std::string_view text = p.substr(3);
    if (text.empty() || text.size() > kMaxLoadedTextLength) return std::nullopt;
    return TMsgLoaded{std::string(text)};
  }
  return std::nullopt;
}

std::string FormatGameMessage(const TGameMessage& message) {
  auto digit = [](unsigned v) { return static_cast<char>('0' + v); };
  return std::visit(
      TOverloaded{
          [&](const TMsgStartClient& m) { return std::string("9990") + digit(m.promotionPiece); },
          [&](const TMsgStartServer& m) {
            std::string out = "9999";
            out += digit(m.promotionPiece);
            out += m.senderWhite ? '1' : '0';
            out += m.threatsForbidden ? '1' : '0';
            out += digit(m.timeMode);
            if (m.timeMode == 1 || m.timeMode == 2) out += std::to_string(m.limitSeconds);
            return out;
          },
          [](const TMsgCancelStart&) { return std::string("9900"); },
          [](const TMsgResign&) { return std::string("9000"); },
          [](const TMsgDrawOffer&) { return std::string("0005"); },
          [](const TMsgDrawRefused&) { return std::string("0006"); },
          [](const TMsgDrawAccepted&) { return std::string("0007"); },
          [&](const TMsgGameEnd& m) { return std::string("000") + digit(static_cast<unsigned>(m.code)); },
          [](const TMsgTimeLostInCheck&) { return std::string("0008"); },
          [](const TMsgMovePassed&) { return std::string("0000tah1-tah0-"); },
          [](const TMsgTimeLost& m) {
            const std::string result = m.senderWhite ? "0-1" : "1-0";
            return "00000tah1" + result + "tah0" + result;
          },
          [](const TMsgMove& m) {
            std::string out;
            AppendSquareDigits(out, m.from);
            AppendSquareDigits(out, m.to);
            return out + "tah1" + m.san + "tah0" + m.longText;
          },
          [&](const TMsgCastling& m) {
            std::string out = "ros";
            out += digit(m.side);
            AppendSquareDigits(out, m.from);
            AppendSquareDigits(out, m.to);
            return out + (m.side == 1 ? "tahO-O" : "tahO-O-O");
          },
          [](const TMsgClock& m) { return "cas" + std::to_string(m.seconds); },
          [&](const TMsgPromotion& m) { return std::string("prem") + digit(m.promotionPiece); },
          [](const TMsgSaved&) { return std::string("ulo"); },
          [](const TMsgLoaded& m) { return "nac" + m.text; },
      },
      message);
}

std::string_view GameMessageKind(const TGameMessage& message) {
  return std::visit(TOverloaded{
                        [](const TMsgStartClient&) { return "start-client"sv; },
                        [](const TMsgStartServer&) { return "start-server"sv; },
                        [](const TMsgCancelStart&) { return "cancel-start"sv; },
                        [](const TMsgResign&) { return "resign"sv; },
                        [](const TMsgDrawOffer&) { return "draw-offer"sv; },
                        [](const TMsgDrawRefused&) { return "draw-refused"sv; },
                        [](const TMsgDrawAccepted&) { return "draw-accepted"sv; },
                        [](const TMsgGameEnd& m) {
                          switch (m.code) {
                            case TEndCode::Checkmate:
                              return "end-checkmate"sv;
                            case TEndCode::BareKings:
                              return "end-bare-kings"sv;
                            case TEndCode::Stalemate:
                              return "end-stalemate"sv;
                            case TEndCode::Threefold:
                              return "end-threefold"sv;
                            case TEndCode::FiftyMoves:
                              return "end-fifty-moves"sv;
                          }
                          return "end"sv;
                        },
                        [](const TMsgTimeLostInCheck&) { return "time-lost-in-check"sv; },
                        [](const TMsgMovePassed&) { return "move-passed"sv; },
                        [](const TMsgTimeLost&) { return "time-lost"sv; },
                        [](const TMsgMove&) { return "move"sv; },
                        [](const TMsgCastling&) { return "castling"sv; },
                        [](const TMsgClock&) { return "clock"sv; },
                        [](const TMsgPromotion&) { return "promotion"sv; },
                        [](const TMsgSaved&) { return "saved"sv; },
                        [](const TMsgLoaded&) { return "loaded"sv; },
                    },
                    message);
}
