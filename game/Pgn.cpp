#include "game/Pgn.h"

#include "game/MoveReplay.h"

#include <optional>

namespace {

constexpr std::string_view kLineBreak = "\r\n";
// A new line starts before a move number once a line has passed this width.
constexpr std::size_t kLineWidth = 90;
constexpr std::string_view kPassComment = "{move passed on time}";

void WriteTag(std::string& out, std::string_view name, std::string_view value) {
  out += '[';
  out += name;
  out += " \"";
  out += PgnTagValue(value);
  out += "\"]";
  out += kLineBreak;
}

// Lays out the move text: pieces of the form "1. e4", " e5", " 2. Nf3", ...
// written on one line until it passes the width; a new line starts only
// before a move number, without the piece's leading space.
class TMoveTextWriter {
 public:
  explicit TMoveTextWriter(std::string& out) : out_(out) {}
  void Add(std::string_view piece, bool mayBreak) {
    // Every piece but the first is preceded by a space, counted with it.
    count_ += piece.size() + (first_ ? 0 : 1);
    if (!first_ && mayBreak && count_ > kLineWidth) {
      out_ += kLineBreak;
      count_ = piece.size();
    } else if (!first_) {
      out_ += ' ';
    }
    out_ += piece;
    first_ = false;
  }

 private:
  std::string& out_;
  std::size_t count_ = 0;
  bool first_ = true;
};

}  // namespace

std::string PgnTagValue(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7f ? ' ' : c;
  }
  return out;
}

TPgnGame PgnGameOf(const TBoard& board, std::string_view ownNick, std::string_view opponentNick,
                   std::string_view date, int32_t round, std::string_view timeControl, bool running) {
  TPgnGame game;
  game.date = std::string(date);
  game.round = round;
  const bool ownWhite = board.ownColour == kWhite;
  game.white = std::string(ownWhite ? ownNick : opponentNick);
  game.black = std::string(ownWhite ? opponentNick : ownNick);
  game.timeControl = std::string(timeControl);
  game.running = running;
  for (const TMoveRow& row : board.longMoveTexts)
    for (const uint8_t colour : {kWhite, kBlack}) {
      if (row[colour].empty()) return game;
      game.longMoves.push_back(row[colour]);
    }
  return game;
}

TPgnExport WritePgn(const TPgnGame& game) {
  TPgnExport result;
  std::string resultToken = "*";
  std::string moveText;
  TMoveTextWriter writer(moveText);
  TTwoBoardReplay replay;
  bool ended = false;
  // A comment ends the run of the move number: Black's next move carries its
  // own number again ("1. -- {...} 1... f6").
  bool afterComment = false;
  for (std::size_t i = 0; i < game.longMoves.size(); ++i) {
    const std::string& entry = game.longMoves[i];
    if (IsResultText(entry)) {
      // The result closes the list: nothing may follow it.
      if (i + 1 != game.longMoves.size()) {
        result.badHalfMove = static_cast<int32_t>(i + 2);
        return result;
      }
      if (!game.running) resultToken = entry;
      break;
    }
    const std::optional<THalfMove> move = ParseLongMove(entry);
    if (!move || ended) {
      result.badHalfMove = static_cast<int32_t>(i + 1);
      return result;
    }
    const bool white = replay.ToMove() == kWhite;
    const int32_t number = replay.Plies() / 2 + 1;
    const TTwoBoardReplay::TStep step = replay.Play(*move, entry, entry);
    if (step.status == TStepStatus::Refused) {
      result.badHalfMove = static_cast<int32_t>(i + 1);
      return result;
    }
    ended = step.status != TStepStatus::Played;
    const bool numbered = white || afterComment;
    std::string piece = numbered ? std::to_string(number) + (white ? ". " : "... ") + step.san : step.san;
    afterComment = move->kind == THalfMove::TKind::Pass;
    if (afterComment) piece += " " + std::string(kPassComment);
    writer.Add(piece, numbered);
  }
  writer.Add(resultToken, false);

  std::string& out = result.text;
  WriteTag(out, "Event", "Morvane");
  WriteTag(out, "Site", "?");
  WriteTag(out, "Date", game.date.empty() ? "????.??.??" : game.date);
  WriteTag(out, "Round", std::to_string(game.round));
  WriteTag(out, "White", game.white);
  WriteTag(out, "Black", game.black);
  WriteTag(out, "Result", resultToken);
  WriteTag(out, "TimeControl", game.timeControl.empty() ? "?" : game.timeControl);
  out += kLineBreak;
  out += moveText;
  out += kLineBreak;
  result.ok = true;
  return result;
}
