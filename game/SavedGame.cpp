#include "game/SavedGame.h"

#include "core/Decimal.h"
#include "core/Passphrases.h"
#include "core/StrCipher.h"
#include "game/MoveReplay.h"
#include "net/Envelope.h"
#include "net/MessageStream.h"

namespace {

// "nac" goes out as "/hra/nac" and the text, enciphered byte for byte and
// written in Base64. The receiver drops a message longer than its splitter's
// cap; and since "prem" follows "nac" at once, the splitter may hold up to 7
// characters of it before it can tell where "nac" ends. Keep that room.
constexpr std::size_t Base64Length(std::size_t bytes) { return 4 * ((bytes + 2) / 3); }
constexpr std::size_t kLoadPrefixBytes = kTagLength + 3;
constexpr std::size_t kMessageRoom = TMessageSplitter::kDefaultCap - 8;
static_assert(Base64Length(kLoadPrefixBytes + kMaxSavedGameTextBytes) <= kMessageRoom);
static_assert(Base64Length(kLoadPrefixBytes + kMaxSavedGameTextBytes + 1) > kMessageRoom);

// The algebraic entries hold nothing but these characters, and are short.
constexpr std::string_view kSanCharacters = "abcdefgh12345678NBRQKx=+#";
constexpr std::size_t kMaxSanLength = 10;

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// 1 to 9 decimal digits.
std::optional<int32_t> ReadNumber(std::string_view text) {
  if (text.size() > 9) return std::nullopt;
  const std::optional<std::uint64_t> value = ParseDecimal(text, 999'999'999, true);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<bool> ReadFlag(std::string_view text) {
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

// "yyyy.mm.dd", a day that the calendar has.
bool IsDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '.' || text[7] != '.') return false;
  const auto year = ParseDecimal(text.substr(0, 4), 9999, true);
  const auto month = ParseDecimal(text.substr(5, 2), 99, true);
  const auto day = ParseDecimal(text.substr(8, 2), 99, true);
  if (!year || !month || !day) return false;
  if (*month < 1 || *month > 12 || *day < 1) return false;
  static constexpr std::uint64_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  return *day <= kDays[*month - 1] + (*month == 2 && leap ? 1 : 0);
}

// A move list exactly as ComposeList writes it: empty, or a space before
// every entry, with a trailing space exactly when the last row holds only
// White's entry.
std::optional<std::vector<std::string_view>> ReadList(std::string_view text) {
  std::vector<std::string_view> entries;
  if (text.empty()) return entries;
  if (text.front() != ' ') return std::nullopt;
  entries = Split(text.substr(1), ' ');
  const bool openRow = entries.back().empty();
  if (openRow) entries.pop_back();
  if (openRow != (entries.size() % 2 == 1)) return std::nullopt;
  for (const std::string_view entry : entries)
    if (entry.empty()) return std::nullopt;
  return entries;
}

std::string ComposeList(const std::vector<TSavedMove>& moves, bool algebraic) {
  std::string list;
  for (const TSavedMove& move : moves) {
    list += ' ';
    list += algebraic ? move.san : move.longText;
  }
  if (moves.size() % 2 == 1) list += ' ';  // Black's entry of the last row is still empty
  return list;
}

std::string_view WithoutCheckMark(std::string_view text) {
  if (!text.empty() && (text.back() == '+' || text.back() == '#')) text.remove_suffix(1);
  return text;
}

// Whether the algebraic entry can belong to the half-move of the long one.
bool SanFits(std::string_view san, const THalfMove& move, std::string_view longText) {
  switch (move.kind) {
    case THalfMove::TKind::Pass:
      return san == "-";
    case THalfMove::TKind::CastleShort:
    case THalfMove::TKind::CastleLong:
      return WithoutCheckMark(san) == WithoutCheckMark(longText);
    case THalfMove::TKind::Move:
      break;
  }
  if (san.empty() || san.size() > kMaxSanLength) return false;
  for (const char c : san)
    if (kSanCharacters.find(c) == std::string_view::npos) return false;
  return true;
}

// Reads every half-move and plays the game on two scratch boards, as the two
// programs played it. On success `halfMoves` holds the half-moves in order.
TSavedGameParse CheckMoves(const std::vector<TSavedMove>& moves, std::vector<THalfMove>& halfMoves) {
  TSavedGameParse result;
  halfMoves.clear();
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const std::optional<THalfMove> move = ParseLongMove(moves[i].longText);
    if (!move || !SanFits(moves[i].san, *move, moves[i].longText)) {
      result.error = TSavedGameError::MoveText;
      result.halfMove = static_cast<int32_t>(i + 1);
      return result;
    }
    halfMoves.push_back(*move);
  }
  TTwoBoardReplay replay;
  for (std::size_t i = 0; i < halfMoves.size(); ++i) {
    const TStepStatus status = replay.Play(halfMoves[i], moves[i].san, moves[i].longText).status;
    if (status == TStepStatus::Played) continue;
    // A running game has not ended: the program that received the deciding
    // half-move would have ended it.
    result.error = status == TStepStatus::Refused ? TSavedGameError::IllegalMove : TSavedGameError::GameOver;
    result.halfMove = static_cast<int32_t>(i + 1);
    return result;
  }
  return result;
}

TSavedGameParse Failure(TSavedGameError error) {
  TSavedGameParse result;
  result.error = error;
  return result;
}

}  // namespace

TSavedGame SavedGameOf(const TBoard& board, const TMatchFacts& match) {
  TSavedGame game;
  game.saverScore = match.scores.own;
  game.otherScore = match.scores.opponent;
  game.round = match.round;
  game.threatsForbidden = match.threatsForbidden;
  game.running = match.running;
  if (!game.running) return game;
  game.date = match.date;
  game.saverWhite = board.ownColour == kWhite;
  game.saverToMove = board.ownTurn;
  for (std::size_t row = 0; row < board.moveTexts.size(); ++row)
    for (const uint8_t colour : {kWhite, kBlack}) {
      TSavedMove move;
      move.san = board.moveTexts[row][colour];
      if (row < board.longMoveTexts.size()) move.longText = board.longMoveTexts[row][colour];
      if (move.san.empty() && move.longText.empty()) return game;
      game.moves.push_back(std::move(move));
    }
  return game;
}

std::string ComposeSavedGame(const TSavedGame& game) {
  std::string text = std::to_string(game.saverScore) + "/" + std::to_string(game.otherScore) + "/" +
                     std::to_string(game.round) + "/" + (game.threatsForbidden ? "1" : "0") + "/";
  if (!game.running) return text;
  text += game.date + "/";
  text += game.saverWhite ? "1/" : "0/";
  text += game.saverToMove ? "1/" : "0/";
  text += ComposeList(game.moves, true) + "/";
  text += ComposeList(game.moves, false) + "/";
  return text;
}

TSavedGameParse ParseSavedGame(std::string_view text) {
  if (text.size() > kMaxSavedGameTextBytes) return Failure(TSavedGameError::TooLong);
  std::vector<std::string_view> fields = Split(text, '/');
  // Every field ends in "/": what follows the last one must be nothing.
  if (!fields.back().empty()) return Failure(TSavedGameError::Fields);
  fields.pop_back();
  if (fields.size() != 4 && fields.size() != 9) return Failure(TSavedGameError::Fields);

  TSavedGame game;
  const std::optional<int32_t> saverScore = ReadNumber(fields[0]);
  const std::optional<int32_t> otherScore = ReadNumber(fields[1]);
  const std::optional<int32_t> round = ReadNumber(fields[2]);
  if (!saverScore || !otherScore || !round) return Failure(TSavedGameError::Number);
  const std::optional<bool> threats = ReadFlag(fields[3]);
  if (!threats) return Failure(TSavedGameError::Flag);
  game.saverScore = *saverScore;
  game.otherScore = *otherScore;
  game.round = *round;
  game.threatsForbidden = *threats;

  if (fields.size() == 9) {
    game.running = true;
    if (!IsDate(fields[4])) return Failure(TSavedGameError::Date);
    game.date = std::string(fields[4]);
    const std::optional<bool> white = ReadFlag(fields[5]);
    const std::optional<bool> toMove = ReadFlag(fields[6]);
    if (!white || !toMove) return Failure(TSavedGameError::Flag);
    game.saverWhite = *white;
    game.saverToMove = *toMove;
    const auto sans = ReadList(fields[7]);
    const auto longs = ReadList(fields[8]);
    if (!sans || !longs) return Failure(TSavedGameError::MoveList);
    if (sans->size() != longs->size()) return Failure(TSavedGameError::ListLength);
    for (std::size_t i = 0; i < sans->size(); ++i)
      game.moves.push_back(TSavedMove{std::string((*sans)[i]), std::string((*longs)[i])});
    // White moves first: with an even number of half-moves White is to move.
    const bool whiteToMove = game.moves.size() % 2 == 0;
    if (whiteToMove != (game.saverWhite == game.saverToMove)) return Failure(TSavedGameError::Turn);
    std::vector<THalfMove> halfMoves;
    TSavedGameParse checked = CheckMoves(game.moves, halfMoves);
    if (checked.error != TSavedGameError::None) return checked;
  }
  TSavedGameParse result;
  result.game = std::move(game);
  return result;
}

std::string_view SavedGameErrorName(TSavedGameError error) {
  switch (error) {
    case TSavedGameError::None:
      return "no error";
    case TSavedGameError::TooLong:
      return "the text is too long to send";
    case TSavedGameError::Fields:
      return "wrong number of fields";
    case TSavedGameError::Number:
      return "a score or the round is not a number of 1 to 9 digits";
    case TSavedGameError::Flag:
      return "a switch is not 0 or 1";
    case TSavedGameError::Date:
      return "the date is not yyyy.mm.dd";
    case TSavedGameError::MoveList:
      return "a move list is not laid out as one";
    case TSavedGameError::ListLength:
      return "the two move lists differ in length";
    case TSavedGameError::MoveText:
      return "an entry is not a move";
    case TSavedGameError::Turn:
      return "the player to move does not fit the moves";
    case TSavedGameError::IllegalMove:
      return "a move is not legal";
    case TSavedGameError::GameOver:
      return "the game has already ended";
  }
  return "unknown error";
}

std::optional<TScores> ApplySavedGame(TBoard& board, const TSavedGame& game, bool own) {
  std::vector<THalfMove> halfMoves;
  if (game.running && CheckMoves(game.moves, halfMoves).error != TSavedGameError::None) return std::nullopt;

  const TScores scores =
      own ? TScores{game.saverScore, game.otherScore} : TScores{game.otherScore, game.saverScore};
  if (!game.running) {
    board.ownTurn = false;
    board.ClearPosition(true);
    return scores;
  }
  // The opponent's program sees the saver's colour and turn from the other side.
  board.ownColour = game.saverWhite == own ? kWhite : kBlack;
  board.ownTurn = game.saverToMove == own;

  // The replay shows no check notice.
  TCheckWatcher* const watcher = board.SetCheckWatcher(nullptr);
  board.ResetBoard();
  for (std::size_t i = 0; i < halfMoves.size(); ++i) {
    const uint8_t colour = i % 2 == 0 ? kWhite : kBlack;
    PlayHalfMove(board, halfMoves[i], colour == board.ownColour, game.moves[i].san, game.moves[i].longText);
  }
  board.SetCheckWatcher(watcher);
  return scores;
}

std::string SavedGameFileContent(std::string_view text) {
  return EncipherString(SavedGamePassphrase(), text);
}

std::string SavedGameTextOfFile(std::string_view content) {
  std::string_view line = content.substr(0, content.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return DecipherString(SavedGamePassphrase(), line);
}
