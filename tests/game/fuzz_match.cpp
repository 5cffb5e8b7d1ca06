// Random event sequences on two matches wired back to back: clicks, own
// moves, clock decisions, the window's notices, loads (crossing each other
// and everything else, and given up when the opponent has let one pass
// unanswered), messages delivered late or crossing, foreign payloads,
// animations finishing late, reconnects. After every event:
//  - nothing crashes and every message a match sends parses back;
//  - a running game always has a board (both kings on it);
//  - scores never fall;
//  - after every end of a game no game runs (a crossing end may be counted
//    while start requests wait).
// Whenever nothing is under way (the wire empty both ways, no received move
// being shown), and at the end once everything has been delivered:
//  - when both sides run a game, they have the same position, opposite
//    colours, and exactly one of them is to move;
//  - the two score labels agree.
// Those two need the two matches to be alone on the wire: a payload injected
// from outside (a move the other side never made) leaves them unchecked.
//
// The first byte also chooses the link. On a numbered link (each message
// carries the sender's ack) nothing is injected, and the two checks hold in
// every run, crossings of every kind included; there, moreover, when nothing
// is under way either both run a game or neither does, and a side waits for
// the other exactly when that one has been asked.
// On a plain link one known limit remains: a withdrawn start request that
// crosses the other side's start (the withdrawal reaches a side that was not
// just asked) leaves the two unchecked. The match settles the simple
// crossings (see its comment on withdrawals, and MatchTest), but requests,
// withdrawals and the messages of a game taken back that cross several times
// over within one round trip can still be paired differently on the two
// sides; without the acks neither side can tell which request the other
// paired.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/MatchPair.h"

namespace {

class TBytes {
 public:
  TBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool HasBothKings(const TBoard& board) {
  bool kings[2] = {false, false};
  for (const auto& column : board.squares)
    for (const TSquareContent& piece : column)
      if (piece && piece->kind == kKing) kings[piece->colour == kWhite] = true;
  return kings[0] && kings[1];
}

// One own move of the side whose turn it is, chosen by `pick`.
void OwnMove(TPlayer& player, uint8_t pick) {
  if (!player.match.CanMoveNow()) return;
  std::vector<std::pair<TSquare, TSquare>> candidates;
  for (uint8_t c = 1; c <= 8; ++c)
    for (uint8_t r = 1; r <= 8; ++r) {
      const TSquareSet set = player.board.MoveSet(c, r);
      for (uint8_t n = 1; n <= 64; ++n) {
        if (!(set & SquareBit(n))) continue;
        const TSquare from{TBoard::ColumnOf(n), TBoard::RowOf(n)};
        const TSquareContent& piece = player.board.At(from.column, from.row);
        if (piece && piece->colour == player.board.ownColour) candidates.push_back({from, TSquare{c, r}});
      }
    }
  if (candidates.empty()) return;
  const auto& [from, to] = candidates[pick % candidates.size()];
  // On a numbered link the player picks a new promotion piece now and then,
  // and the window announces it. (On a plain link such a notice that crosses
  // a load passes for its answer; there the piece changes only with a start
  // request, which carries it.)
  const auto piece = static_cast<uint8_t>(1 + pick % 4);
  if (player.pair_.numbered && std::exchange(player.board.promotionPiece, piece) != piece)
    player.match.SendNotice(TMsgPromotion{piece});
  player.board.SelectSquare(from.column, from.row);
  const TMoveResult result = player.board.MakeOwnMove(to.column, to.row);
  player.board.ClearSelection();
  if (result == TMoveResult::Refused) std::abort();
  player.match.OwnMoveMade(from, to, result);
  player.match.OwnMovePauseEnded();
}

// Whether each side has loaded a game of its own: the end of the game before
// it may then still cross (and be scored) while the loaded one runs.
bool loadedHere[2] = {false, false};

void Check(TMatchPair& pair, int32_t (&scores)[2][2]) {
  for (int i = 0; i < 2; ++i) {
    TPlayer& player = i == 0 ? pair.server : pair.client;
    if (player.unreadable) std::abort();
    if (player.match.State() == TMatchState::Running && !HasBothKings(player.board)) std::abort();
    const int32_t own = player.match.Scores().own;
    const int32_t opponent = player.match.Scores().opponent;
    if (own < scores[i][0] || opponent < scores[i][1]) std::abort();
    // An end leaves no game running. (A crossing end of the last game may
    // still be counted after start requests of either side, or while a game
    // loaded here runs.)
    if ((own > scores[i][0] || opponent > scores[i][1]) && player.match.State() == TMatchState::Running &&
        !loadedHere[i]) {
      std::abort();
    }
    scores[i][0] = own;
    scores[i][1] = opponent;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytes bytes(data, size);
  TMatchPair pair;
  loadedHere[0] = loadedHere[1] = false;
  // The scores each side had after the last event; they never fall, but
  // for a load (which brings its own) or a load given up.
  int32_t scores[2][2] = {};
  pair.numbered = (bytes.Empty() ? 0 : data[0]) & 2;
  for (TPlayer* player : {&pair.server, &pair.client}) {
    // A byte that once switched the check notice; still read, so that the
    // stored inputs keep their meaning.
    static_cast<void>(bytes.Next());
    player->onLoad = [player, &scores, &pair](const std::string& text, bool mirrored) {
      // The window checks the text whole before it changes anything.
      if (text.empty() || text[0] == 'X') return TLoadResult::Refused;
      // Each text brings its scores, the loader's first.
      const int32_t first = text[0] == 'W' ? 3 : text[0] == 'B' ? 0 : 5;
      const int32_t second = text[0] == 'W' ? 1 : text[0] == 'B' ? 2 : 4;
      player->match.SetScores({mirrored ? second : first, mirrored ? first : second});
      int32_t(&baseline)[2] = scores[player == &pair.client];
      baseline[0] = player->match.Scores().own;
      baseline[1] = player->match.Scores().opponent;
      if (text[0] == 'S') return TLoadResult::ScoresOnly;
      // A loaded game on the starting position: the loader plays white when
      // the text begins with "W", its opponent then black.
      player->board.ownColour = ((text[0] == 'W') != mirrored) ? kWhite : kBlack;
      player->board.NewGame();
      player->board.ownTurn = player->board.ownColour == kWhite;
      return TLoadResult::Running;
    };
  }
  pair.Connect();
  // After every delivered message, and every time the window is told what
  // to show (messages that waited for an animation arrive together).
  bool checking = true;  // off while the two reconnect one after the other
  pair.afterEach = [&] {
    if (checking) Check(pair, scores);
  };
  pair.server.onView = pair.client.onView = [&] {
    if (checking) Check(pair, scores);
  };
  bool foreign = false;
  // Nothing on the wire and nothing being shown: the two should agree.
  const auto quiet = [&] {
    return pair.Waiting(pair.server) == 0 && pair.Waiting(pair.client) == 0 && !pair.server.match.Busy() &&
           !pair.client.match.Busy();
  };
  const auto agree = [&] {
    if (foreign || (pair.cancelCrossedStart && !pair.numbered) || !quiet()) return;
    TPlayer& server = pair.server;
    TPlayer& client = pair.client;
    bool fault = server.match.Scores().own != client.match.Scores().opponent ||
                 server.match.Scores().opponent != client.match.Scores().own;
    if (pair.numbered) {
      const TMatchState s = server.match.State();
      const TMatchState c = client.match.State();
      fault = fault || (s == TMatchState::Running) != (c == TMatchState::Running) ||
              (s == TMatchState::Waiting) != (c == TMatchState::Asked) ||
              (c == TMatchState::Waiting) != (s == TMatchState::Asked);
    }
    if (server.match.State() == TMatchState::Running && client.match.State() == TMatchState::Running) {
      fault = fault || !(server.board.squares == client.board.squares) ||
              server.board.ownColour == client.board.ownColour ||
              server.board.ownTurn == client.board.ownTurn;
    }
    if (!fault) return;
    for (TPlayer* p : {&server, &client}) {
      fprintf(stderr, "%s sent:", p->server ? "server" : "client");
      for (auto& m : p->sent) fprintf(stderr, " [%s]", m.c_str());
      fprintf(stderr, "\n chat:");
      for (auto& m : p->chat) fprintf(stderr, " [%s]", m.c_str());
      fprintf(stderr, "\n state %d colour %d turn %d score %d:%d\n", static_cast<int>(p->match.State()),
              p->board.ownColour, p->board.ownTurn, p->match.Scores().own, p->match.Scores().opponent);
    }
    std::abort();
  };
  // FUZZ_TRACE=1 prints every step, to follow a failing input.
  static const bool trace = std::getenv("FUZZ_TRACE") != nullptr;
  pair.trace = trace;
  int steps = 0;
  while (!bytes.Empty() && steps++ < 400) {
    const uint8_t op = bytes.Next();
    const uint8_t arg = bytes.Next();
    TPlayer& side = op & 0x80 ? pair.client : pair.server;
    if (trace)
      fprintf(stderr, "step %d: %s op %d arg %d\n", steps, side.server ? "server" : "client", op % 13, arg);
    switch (op % 13) {
      case 0:
        side.answer = arg & 1;
        if (side.match.State() != TMatchState::Running)
          side.board.promotionPiece = static_cast<uint8_t>(1 + (arg >> 1) % 4);
        side.match.GameClick();
        break;
      case 1:
        side.match.DrawClick();
        break;
      case 2:
      case 3:
        OwnMove(side, arg);
        break;
      case 4:
      case 5:
        pair.DeliverTo(side, 1 + arg % 3);
        break;
      case 6:
        side.answer = arg & 1;
        pair.Pump();
        break;
      case 7:
        side.match.ClockAction(static_cast<TClockAction>(arg % 4));
        break;
      case 8:
        side.FinishAnimation();
        break;
      case 9:
        side.animateLater = arg & 1;
        // The window's own notices: a save, a new promotion piece. (On a
        // numbered link only, where a new piece cannot pass for the answer
        // to a load.)
        if (pair.numbered && (arg & 2))
          side.match.SendNotice(arg & 4 ? TGameMessage{TMsgSaved{}}
                                        : TGameMessage{TMsgPromotion{static_cast<uint8_t>(1 + arg % 4)}});
        break;
      case 10: {
        if (arg & 0x80) {
          // The load's wait runs out: the opponent has had everything and
          // has not answered. The scores go back to those before the load.
          if (!quiet()) break;
          checking = false;
          side.match.LoadWaitOver();
          checking = true;
          scores[&side == &pair.client][0] = side.match.Scores().own;
          scores[&side == &pair.client][1] = side.match.Scores().opponent;
          break;
        }
        static const char* const kTexts[] = {"W", "B", "S", "X"};
        if (side.match.LoadGame(kTexts[arg % 4])) loadedHere[&side == &pair.client] = true;
        break;
      }
      case 11:
        if (pair.server.match.GameRunning()) break;
        pair.server.match.NextTerms().timeMode = arg % 3;
        pair.server.match.NextTerms().serverChoosesColours = arg & 4;
        pair.server.colourBoxTicked = arg & 8;
        pair.server.drawWhite = arg & 16;
        pair.server.match.NextTerms().limitSeconds = (arg % 7) * 60;
        break;
      case 12: {
        if (arg < 16) {
          checking = false;
          pair.Connect();
          checking = true;
          for (int side = 0; side < 2; ++side) {
            TPlayer& player = side == 0 ? pair.server : pair.client;
            scores[side][0] = player.match.Scores().own;
            scores[side][1] = player.match.Scores().opponent;
          }
          break;
        }
        // A payload from outside the two matches.
        std::string payload;
        const size_t length = arg % 24;
        for (size_t i = 0; i < length && !bytes.Empty(); ++i) payload += static_cast<char>(bytes.Next());
        // (Only on a plain link: a numbered one carries the two programs'
        // messages alone.)
        if (const auto message = ParseGameMessage(payload); message && !pair.numbered) {
          foreign = true;
          // A foreign load that does not apply makes a side give its own up:
          // the scores go back to those before it.
          checking = false;
          side.match.Receive(*message);
          checking = true;
          scores[&side == &pair.client][0] = side.match.Scores().own;
          scores[&side == &pair.client][1] = side.match.Scores().opponent;
        }
        break;
      }
    }
    Check(pair, scores);
    agree();
  }
  // Let everything arrive and every animation end.
  for (int round = 0; round < 50; ++round) {
    pair.server.animateLater = pair.client.animateLater = false;
    pair.server.FinishAnimation();
    pair.client.FinishAnimation();
    pair.Pump();
    Check(pair, scores);
  }
  agree();
  // Time passes: loads still unanswered are given up on both sides.
  checking = false;
  pair.server.match.LoadWaitOver();
  pair.client.match.LoadWaitOver();
  pair.Pump();
  agree();
  return 0;
}
