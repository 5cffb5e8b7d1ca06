// The match driven as two connected programs: two matches on two boards,
// every message formatted and parsed on its way, with messages let through
// at once or held so that they cross.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/MatchPair.h"

namespace {

bool Has(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string Score(const TPlayer& player) { return player.view.score; }

// Puts the same position on both boards of a running game (FEN placement,
// rank 8 first), the local side's castling rights open and White to move.
void SetPosition(TMatchPair& pair, std::string_view placement) {
  for (TPlayer* player : {&pair.server, &pair.client}) {
    TBoard& board = player->board;
    board.ClearPosition(true);
    int column = 1;
    int row = 1;
    for (const char c : placement) {
      if (c == '/') {
        ++row;
        column = 1;
      } else if (c >= '1' && c <= '8') {
        column += c - '0';
      } else {
        const auto kind = static_cast<int32_t>(std::string_view("pnbrqk").find(static_cast<char>(c | 0x20)));
        board.At(column++, row) = TPiece{kind, static_cast<uint8_t>(c < 'a' ? kWhite : kBlack)};
      }
    }
    board.StartHistory();
    board.castlingState = 0;
    board.ComputeThreats();
    board.ClearMoveSets();
    board.Evaluate();
  }
}

// One side's move clocks as the window drives them, on a time the test steps:
// the match starts, stops and turns them, and what a tick decides goes back
// to the match.
class SteppedClocks : public TMatchClocks {
 public:
  SteppedClocks(TPlayer& player, const int64_t& now) : player_(player), now_(now) {
    player.match.SetClocks(this);
  }
  void Start(uint8_t mode, int limitSeconds, bool ownTurn) override {
    clocks.Start(mode, limitSeconds, ownTurn, now_);
  }
  void Stop(bool) override { clocks.Stop(now_); }
  void OwnMoveMade() override { clocks.OwnMoveMade(now_); }
  void OpponentMoveArrived() override { clocks.OpponentMoveArrived(now_); }
  void OpponentReported(uint16_t seconds) override { clocks.OpponentClockReceived(seconds, now_); }
  uint16_t OwnSecondsLeft() override { return static_cast<uint16_t>(clocks.OwnSecondsLeft(now_)); }
  void Tick() {
    const TClockTick tick = clocks.Tick(now_, player_.board.InCheck());
    if (tick.action != TClockAction::None) player_.match.ClockAction(tick.action);
  }

  TClocks clocks;

 private:
  TPlayer& player_;
  const int64_t& now_;
};

class MatchTest : public ::testing::Test {
 protected:
  void SetUp() override { pair.Connect(); }
  TMatchPair pair;
  TPlayer& server = pair.server;
  TPlayer& client = pair.client;
};

// ---- Connection, start requests, colours ----

TEST_F(MatchTest, ViewFollowsTheStatesOnBothRoles) {
  server.match.NextTerms().serverChoosesColours = true;
  server.match.Refresh();
  EXPECT_EQ(server.match.State(), TMatchState::Idle);
  EXPECT_FALSE(server.view.createAndJoin);
  EXPECT_TRUE(server.view.disconnect && server.view.game && server.view.messageLine && server.view.nicks);
  EXPECT_EQ(server.view.gamePicture, TGamePicture::Start);
  EXPECT_TRUE(server.view.gameSettings && server.view.colourChoice);
  EXPECT_TRUE(server.view.loadGame);
  EXPECT_FALSE(server.view.saveGame);  // nothing to save before the first game
  EXPECT_FALSE(server.view.exportMoves || server.view.draw || server.view.turnNotice);
  EXPECT_FALSE(client.view.gameSettings || client.view.colourChoice);
  EXPECT_EQ(Score(server), "0 : 0");

  client.match.GameClick();  // waiting
  EXPECT_EQ(client.match.State(), TMatchState::Waiting);
  EXPECT_EQ(client.view.gamePicture, TGamePicture::Cancel);
  EXPECT_FALSE(client.view.saveGame || client.view.loadGame || client.view.draw);
  pair.Pump();
  EXPECT_EQ(server.match.State(), TMatchState::Asked);
  EXPECT_TRUE(Has(server.chat, "FMAIN_CHAT_OPPONENT_WANT_TO_START Cleo"));
  EXPECT_EQ(server.view.gamePicture, TGamePicture::Start);  // asked looks like idle

  server.match.GameClick();
  pair.Pump();
  for (TPlayer* p : {&server, &client}) {
    EXPECT_EQ(p->match.State(), TMatchState::Running);
    EXPECT_EQ(p->view.gamePicture, TGamePicture::Resign);
    EXPECT_TRUE(p->view.draw && p->view.exportMoves && p->view.saveGame);
    EXPECT_FALSE(p->view.loadGame || p->view.gameSettings || p->view.colourChoice);
    EXPECT_TRUE(Has(p->chat, "FMAIN_CHAT_GAME_STARTED"));
    EXPECT_EQ(p->match.GameNumber(), 1);
    EXPECT_EQ(p->match.GameDate(), "2024.06.11");
    EXPECT_EQ(p->match.TimeControl(), "-");
  }
  // The ticked box makes the server white; White's side shows the turn.
  EXPECT_EQ(server.board.ownColour, kWhite);
  EXPECT_EQ(client.board.ownColour, kBlack);
  EXPECT_TRUE(server.view.turnNotice && server.match.CanMoveNow());
  EXPECT_FALSE(client.view.turnNotice || client.match.CanMoveNow());

  server.match.Disconnected();
  EXPECT_EQ(server.match.State(), TMatchState::NotConnected);
  EXPECT_EQ(server.view, TMatchView{});
  EXPECT_FALSE(server.match.GameRunning());
  EXPECT_EQ(server.board.LastPly(), -1);  // history cleared
}

TEST_F(MatchTest, StartRequestsInEveryOrderStartTheSameGame) {
  enum Order { ServerFirst, ClientFirst, Crossing };
  for (const Order order : {ServerFirst, ClientFirst, Crossing}) {
    TMatchPair p;
    p.Connect();
    p.server.match.NextTerms() = {.timeMode = 1, .limitSeconds = 90, .threatsForbidden = true};
    p.server.board.promotionPiece = kRook;
    p.client.board.promotionPiece = kKnight;
    p.server.colourBoxTicked = false;
    TPlayer& first = order == ClientFirst ? p.client : p.server;
    first.match.GameClick();
    if (order != Crossing) p.Pump();
    p.Peer(first).match.GameClick();
    p.Pump();
    for (TPlayer* side : {&p.server, &p.client}) {
      EXPECT_EQ(side->match.State(), TMatchState::Running) << order;
      EXPECT_EQ(side->match.TimeMode(), 1);
      EXPECT_EQ(side->match.LimitSeconds(), 90);
      EXPECT_TRUE(side->match.ThreatsForbidden());
      EXPECT_EQ(side->match.TimeControl(), "1/90");
      // Only the side asked first sees the opponent's wish to start; the
      // client sees the terms that the server's request carries. A side
      // whose request waits is told whom it asked (and the server on what
      // terms); requests that cross leave both waiting for a moment.
      const bool asked = order != Crossing && side == &p.Peer(first);
      const std::string wish = side->server ? "FMAIN_CHAT_OPPONENT_WANT_TO_START Cleo"
                                            : "FMAIN_CHAT_START_TERMS_RECEIVED Sam 1/90 white no-threats";
      EXPECT_EQ(Has(side->chat, wish), asked) << order;
      const bool asking = order == Crossing || side == &first;
      const std::string request = side->server ? "FMAIN_CHAT_START_TERMS_SENT Cleo 1/90 black no-threats"
                                               : "FMAIN_CHAT_START_REQUEST_SENT Sam";
      EXPECT_EQ(Has(side->chat, request), asking) << order;
    }
    EXPECT_EQ(p.server.board.ownColour, kBlack);  // box not ticked: the server plays black
    EXPECT_EQ(p.client.board.ownColour, kWhite);
    EXPECT_TRUE(p.client.board.ownTurn);
    EXPECT_EQ(p.server.board.opponentPromotionPiece, kKnight);
    EXPECT_EQ(p.client.board.opponentPromotionPiece, kRook);
    EXPECT_FALSE(p.server.view.saveGame);  // a game with a limit cannot be saved
  }
}

TEST_F(MatchTest, WithdrawnRequestsAndAWithdrawalCrossingTheOtherRequest) {
  client.match.GameClick();
  pair.Pump();
  client.match.GameClick();  // withdraw
  pair.Pump();
  EXPECT_EQ(client.match.State(), TMatchState::Idle);
  EXPECT_EQ(server.match.State(), TMatchState::Idle);
  EXPECT_TRUE(Has(server.chat, "FMAIN_CHAT_OPPONENT_GAME_CANCEL Cleo"));

  // The client asks and withdraws while the server's request is under way:
  // the server started a game that the client never saw, and takes it back.
  client.match.GameClick();
  client.match.GameClick();
  server.match.GameClick();
  pair.Pump();
  EXPECT_EQ(server.match.State(), TMatchState::Waiting);
  EXPECT_EQ(client.match.State(), TMatchState::Asked);
  EXPECT_EQ(server.match.GameNumber(), 0);
  client.match.GameClick();
  pair.Pump();
  EXPECT_EQ(server.match.State(), TMatchState::Running);
  EXPECT_EQ(client.match.State(), TMatchState::Running);
  EXPECT_EQ(server.match.GameNumber(), 1);
  EXPECT_EQ(client.match.GameNumber(), 1);
}

TEST_F(MatchTest, AutomaticColoursAreDrawnFirstThenAlternate) {
  server.match.NextTerms().serverChoosesColours = false;
  server.drawWhite = false;
  pair.StartGame();
  EXPECT_EQ(server.board.ownColour, kBlack);
  EXPECT_EQ(client.board.ownColour, kWhite);
  client.match.GameClick();  // resigns
  pair.Pump();
  EXPECT_EQ(server.match.State(), TMatchState::Idle);
  for (int game = 2; game <= 3; ++game) {
    pair.StartGame();
    EXPECT_EQ(server.board.ownColour, game % 2 == 0 ? kWhite : kBlack) << game;
    EXPECT_EQ(client.board.ownColour, game % 2 == 0 ? kBlack : kWhite) << game;
    EXPECT_EQ(server.match.GameNumber(), game);
    server.match.GameClick();
    pair.Pump();
  }
}

// ---- Whole games ----

TEST_F(MatchTest, MatesByWhiteAndByBlackAreMarkedAndScoredAlike) {
  struct Case {
    const char* name;
    std::vector<const char*> moves;
    bool whiteWins;
    TMoveRow lastRow;  // [0] Black, [1] White
    TMoveRow mateRow;
  };
  const Case cases[] = {
      {"scholar's mate",
       {"e2e4", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6", "h5f7"},
       true,
       {"1-0", "Qxf7#"},
       {}},
      {"fool's mate", {"f2f3", "e7e5", "g2g4", "d8h4"}, false, {"", "0-1"}, {"Qh4#", "g4"}},
  };
  for (const Case& c : cases) {
    TMatchPair p;
    p.Connect();
    p.StartGame();
    for (const char* move : c.moves) {
      TPlayer& mover = p.server.board.ownTurn ? p.server : p.client;
      ASSERT_NE(p.Move(mover, move), TMoveResult::Refused) << c.name << " " << move;
    }
    TPlayer& winner = c.whiteWins ? p.White() : p.Black();
    TPlayer& loser = p.Peer(winner);
    EXPECT_TRUE(Has(loser.sent, "0001")) << c.name;
    EXPECT_TRUE(Has(winner.chat, "FMAIN_CHAT_CHESSMATE_FROM_YOU"));
    EXPECT_TRUE(Has(winner.boxes, "FMAIN_MSG_CHESSMATE_FROM_YOU"));
    EXPECT_TRUE(Has(loser.chat, "FMAIN_CHAT_YOU_ARE_IN_CHESSMATE"));
    EXPECT_TRUE(Has(loser.boxes, "FMAIN_MSG_YOU_ARE_IN_CHESSMATE"));
    EXPECT_EQ(Score(winner), "1 : 0");
    EXPECT_EQ(Score(loser), "0 : 1");
    for (TPlayer* side : {&p.server, &p.client}) {
      EXPECT_EQ(side->match.State(), TMatchState::Idle) << c.name;
      EXPECT_FALSE(side->match.GameRunning());
      EXPECT_EQ(side->board.moveTexts, p.server.board.moveTexts) << c.name;
      EXPECT_EQ(side->board.moveTexts.back(), c.lastRow) << c.name;
      if (!c.mateRow[0].empty()) {
        EXPECT_EQ(side->board.moveTexts[side->board.moveTexts.size() - 2], c.mateRow);
      }
      EXPECT_EQ(side->board.moves.back(), TMove{});    // the closed list
      EXPECT_FALSE(side->board.At(5, 1).has_value());  // the pieces are gone
    }
    if (c.whiteWins) {
      EXPECT_EQ(p.White().board.longMoveTexts.back()[kWhite], "Qh5xf7#");
    }
  }
}

TEST_F(MatchTest, CastlingThatMatesReadsOOHashOnBothSides) {
  pair.StartGame();
  // White castles short into mate along the f-file: Black's king on f8 is
  // boxed in by its own rooks and pawns.
  SetPosition(pair, "4rkr1/4p1p1/8/8/8/8/8/4K2R");
  EXPECT_EQ(pair.Move(server, "e1g1"), TMoveResult::CastleShort);
  EXPECT_TRUE(Has(server.sent, "ros15878tahO-O"));
  EXPECT_TRUE(Has(client.sent, "0001"));
  for (TPlayer* side : {&server, &client}) {
    EXPECT_EQ(side->board.moveTexts[0][kWhite], "O-O#");
    EXPECT_EQ(side->board.longMoveTexts[0][kWhite], "O-O#");
    EXPECT_EQ(side->board.moveTexts[0][kBlack], "1-0");
  }
}

TEST_F(MatchTest, ReceivedCastlingThatChecksIsEnteredWithItsMark) {
  pair.StartGame();
  SetPosition(pair, "5k2/8/8/8/8/8/8/4K2R");
  ASSERT_EQ(pair.Move(server, "e1g1"), TMoveResult::CastleShort);
  EXPECT_EQ(client.board.moveTexts[0][kWhite], "O-O+");
  EXPECT_EQ(server.board.moveTexts[0][kWhite], "O-O+");
  // Animation, the board, the list; the check notice is the board's own
  // (reported to its host), never a box of the match.
  const std::vector<std::string> tail(client.events.end() - 3, client.events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"animate 5878 1", "redraw", "list"}));
  EXPECT_TRUE(client.boxes.empty());
  EXPECT_TRUE(client.match.CanMoveNow());
}

TEST_F(MatchTest, DrawsDetectedByTheReceiverEndBothSides) {
  struct Case {
    const char* name;
    const char* placement;  // nullptr: the starting position
    int halfmoveClock;
    std::vector<const char*> moves;
    const char* code;
    const char* chat;
  };
  const Case cases[] = {
      {"stalemate", "k7/2K5/8/8/8/8/8/1Q6", 0, {"b1b6"}, "0003", "FMAIN_CHAT_STALEMATE"},
      {"bare kings", "k7/8/8/8/3n4/4K3/8/8", 0, {"e3d4"}, "0002", "FMAIN_CHAT_TWO_KINGS"},
      {"threefold",
       nullptr,
       0,
       {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
       "0004",
       "FMAIN_CHAT_THREE_TIMES_SAME_POSITION"},
      {"fifty half-moves", nullptr, 48, {"g1f3", "g8f6"}, "0009", "FMAIN_CHAT_50_MOVES"},
  };
  for (const Case& c : cases) {
    TMatchPair p;
    p.Connect();
    p.StartGame();
    if (c.placement != nullptr) SetPosition(p, c.placement);
    p.server.board.halfmoveClock = p.client.board.halfmoveClock = static_cast<uint8_t>(c.halfmoveClock);
    for (const char* move : c.moves) {
      TPlayer& mover = p.server.board.ownTurn ? p.server : p.client;
      ASSERT_NE(p.Move(mover, move), TMoveResult::Refused) << c.name << " " << move;
    }
    const TPlayer& detector = c.moves.size() % 2 == 1 ? p.Black() : p.White();
    EXPECT_EQ(detector.sent.back(), c.code) << c.name;
    for (TPlayer* side : {&p.server, &p.client}) {
      EXPECT_EQ(side->match.State(), TMatchState::Idle) << c.name;
      EXPECT_TRUE(Has(side->chat, c.chat)) << c.name;
      EXPECT_EQ(Score(*side), "1 : 1") << c.name;
      EXPECT_EQ(side->board.moveTexts, p.server.board.moveTexts) << c.name;
    }
  }
}

// ---- Draw offers and resignations ----

TEST_F(MatchTest, DrawOfferRefusedThenAccepted) {
  pair.StartGame();
  client.answer = false;
  server.match.DrawClick();
  pair.Pump();
  EXPECT_TRUE(Has(server.chat, "FMAIN_CHAT_DRAW_OFFER"));
  EXPECT_TRUE(Has(client.asked, "FMAIN_MSG_DRAW_OFFER"));
  EXPECT_TRUE(Has(server.chat, "FMAIN_CHAT_DRAW_REFUSED Cleo"));
  // The side asked keeps the offer and its answer in the chat too.
  EXPECT_TRUE(Has(client.chat, "FMAIN_CHAT_DRAW_OFFERED Sam"));
  EXPECT_TRUE(Has(client.chat, "FMAIN_CHAT_DRAW_DECLINED"));
  EXPECT_EQ(server.match.State(), TMatchState::Running);

  // A stray acceptance with no offer of ours waiting changes nothing.
  pair.Post(server, "0007");
  pair.Pump();
  EXPECT_EQ(server.match.State(), TMatchState::Running);

  client.answer = true;
  server.match.DrawClick();
  pair.Pump();
  for (TPlayer* side : {&server, &client}) {
    EXPECT_EQ(side->match.State(), TMatchState::Idle);
    EXPECT_TRUE(Has(side->chat, "FMAIN_CHAT_DRAW"));
    EXPECT_TRUE(side->boxes.empty());
    EXPECT_EQ(Score(*side), "1 : 1");
    EXPECT_EQ(side->board.moveTexts.back()[kWhite], "1/2-1/2");
  }
}

TEST_F(MatchTest, AnswerGivenAfterTheGameEndedIsNotSent) {
  pair.StartGame();
  server.match.DrawClick();
  // While the client's box is open the server resigns and that arrives.
  client.duringAsk = [&] {
    server.answer = true;
    server.match.GameClick();
    pair.DeliverTo(client);
  };
  pair.DeliverTo(client, 1);
  pair.Pump();
  EXPECT_FALSE(Has(client.sent, "0007"));
  EXPECT_EQ(Score(client), "1 : 0");
  EXPECT_EQ(Score(server), "0 : 1");
}

TEST_F(MatchTest, ResignationAfterConfirmationOnly) {
  pair.StartGame();
  server.answer = false;
  server.match.GameClick();
  EXPECT_TRUE(server.sent.back() != "9000");
  EXPECT_EQ(server.match.State(), TMatchState::Running);
  server.answer = true;
  server.match.GameClick();
  pair.Pump();
  EXPECT_EQ(server.sent.back(), "9000");
  // The own resignation's line comes after the result.
  EXPECT_EQ(server.chat.back(), "FMAIN_CHAT_YOUR_RESIGN");
  EXPECT_TRUE(Has(client.chat, "FMAIN_CHAT_OPPONENT_SURRENDER Sam"));
  EXPECT_EQ(Score(server), "0 : 1");
  EXPECT_EQ(Score(client), "1 : 0");
  // Resigned on its own turn: the result stands as White's (the server's) entry.
  EXPECT_EQ(server.board.moveTexts.back()[kWhite], "0-1");
  EXPECT_EQ(client.board.moveTexts, server.board.moveTexts);
}

// Two events on the two sides at once: both end the game the same way.
TEST_F(MatchTest, CrossingMessagesEndTheSameWayOnBothSides) {
  struct Case {
    const char* name;
    std::function<void(TMatchPair&)> act;
    const char* score;  // the same on both sides, own : opponent
  };
  auto resign = [](TPlayer& p) {
    p.answer = true;
    p.match.GameClick();
  };
  const Case cases[] = {
      {"both resign",
       [&](TMatchPair& p) {
         resign(p.server);
         resign(p.client);
       },
       "1 : 1"},
      {"resignation crossing a move",
       [&](TMatchPair& p) {
         p.Move(p.White(), "e2e4", false);
         resign(p.Black());
       },
       nullptr},
      {"resignation crossing the mate it would have got",
       [&](TMatchPair& p) {
         for (const char* m : {"f2f3", "e7e5", "g2g4"})
           p.Move(p.server.board.ownTurn ? p.server : p.client, m);
         p.Move(p.Black(), "d8h4", false);
         resign(p.White());
       },
       nullptr},
      {"resignation crossing a reported mate",
       [&](TMatchPair& p) {
         for (const char* m : {"f2f3", "e7e5", "g2g4"})
           p.Move(p.server.board.ownTurn ? p.server : p.client, m);
         p.Move(p.Black(), "d8h4", false);
         p.DeliverTo(p.White());  // White finds itself mated and reports it
         resign(p.Black());       // Black resigns before the report arrives
       },
       "1 : 1"},
      {"draw accepted crossing a resignation",
       [&](TMatchPair& p) {
         p.server.match.DrawClick();
         p.DeliverTo(p.client);  // the client accepts at once
         resign(p.server);
       },
       "1 : 1"},
      {"draw offer crossing a move, then accepted",
       [&](TMatchPair& p) {
         p.Move(p.White(), "e2e4", false);
         p.Black().match.DrawClick();
       },
       "1 : 1"},
  };
  for (const bool numbered : {false, true})
    for (const Case& c : cases) {
      TMatchPair p;
      p.numbered = numbered;
      p.Connect();
      p.StartGame();
      c.act(p);
      p.Pump();
      for (TPlayer* side : {&p.server, &p.client}) {
        EXPECT_EQ(side->match.State(), TMatchState::Idle) << c.name << (numbered ? " numbered" : "");
        EXPECT_FALSE(side->match.GameRunning()) << c.name;
        if (c.score != nullptr) {
          EXPECT_EQ(Score(*side), c.score) << c.name;
          // A game counted as drawn has a drawn result entry in both lists.
          for (const auto* list : {&side->board.moveTexts, &side->board.longMoveTexts}) {
            ASSERT_FALSE(list->empty()) << c.name;
            const TMoveRow& last = list->back();
            EXPECT_EQ(last[kBlack].empty() ? last[kWhite] : last[kBlack], "1/2-1/2") << c.name;
          }
        }
        EXPECT_FALSE(side->unreadable);
      }
      // The two labels agree: one side's own points are the other's opponent's.
      EXPECT_EQ(p.server.match.Scores().own, p.client.match.Scores().opponent) << c.name;
      EXPECT_EQ(p.server.match.Scores().opponent, p.client.match.Scores().own) << c.name;
      if (std::string_view(c.name) == "both resign") {
        for (TPlayer* side : {&p.server, &p.client}) {
          EXPECT_EQ(side->chat.back(), "FMAIN_CHAT_SURRENDER_IN_SAME_TIME");
          // One result entry on each side, the drawn one.
          int results = 0;
          for (const TMoveRow& row : side->board.moveTexts)
            for (const std::string& text : row) results += IsResultText(text);
          EXPECT_EQ(results, 1);
        }
      }
    }
}

// ---- Messages that do not fit ----

TEST_F(MatchTest, MessagesThatDoNotFitTheStateAreIgnored) {
  const char* outOfGame[] = {"5755tah1e4tah0e2-e4",
                             "ros15878tahO-O",
                             "0000tah1-tah0-",
                             "00000tah10-1tah00-1",
                             "0001",
                             "0002",
                             "0003",
                             "0004",
                             "0009",
                             "0008",
                             "0005",
                             "0006",
                             "0007",
                             "9000",
                             "9900",
                             "cas300"};
  for (const char* payload : outOfGame) {
    pair.Post(client, payload);
    pair.Pump();
    EXPECT_EQ(client.match.State(), TMatchState::Idle) << payload;
    EXPECT_TRUE(client.sent.empty()) << payload;
    EXPECT_TRUE(client.chat.empty()) << payload;
    EXPECT_EQ(Score(client), "0 : 0") << payload;
  }

  pair.StartGame();
  const size_t sent = server.sent.size();
  const size_t chat = server.chat.size();
  // White (the server) is to move: a move, a castling or an end report now
  // cannot come from a peer that keeps the rules; nor can a start request.
  for (const char* payload :
       {"5254tah1e5tah0e7-e5", "ros25131tahO-O-O", "0001", "0004", "99904", "0000tah1-tah0-"}) {
    pair.Post(server, payload);
    pair.Pump();
    EXPECT_EQ(server.match.State(), TMatchState::Running) << payload;
    EXPECT_TRUE(server.board.ownTurn) << payload;
  }
  EXPECT_EQ(server.sent.size(), sent);
  EXPECT_EQ(server.chat.size(), chat);
  EXPECT_EQ(server.board.LastPly(), 0);
}

TEST_F(MatchTest, IllegalReceivedMoveIsNotPlayedAndSaysTheBoardsAreOutOfStep) {
  pair.StartGame();
  pair.Move(server, "e2e4");
  struct Case {
    const char* payload;
    const char* chat;
  };
  const Case cases[] = {
      {"4144tah1Qd5tah0Qd8-d5", "FMAIN_CHAT_MOVE_OUT_OF_STEP d8-d5"},  // queen through its own pawn
      {"5255tah1e4tah0e7-e4", "FMAIN_CHAT_MOVE_OUT_OF_STEP e7-e4"},    // three rows, onto a pawn
      {"4745tah1d4tah0d2-d4", "FMAIN_CHAT_MOVE_OUT_OF_STEP d2-d4"},    // the other side's pawn
      {"ros15171tahO-O", "FMAIN_CHAT_MOVE_OUT_OF_STEP O-O"},           // pieces in between
  };
  for (const Case& c : cases) {
    const TPosition squares = server.board.squares;
    pair.Post(server, c.payload);
    pair.Pump();
    EXPECT_EQ(server.chat.back(), c.chat);
    EXPECT_TRUE(server.board.squares == squares) << c.payload;
    EXPECT_FALSE(server.board.ownTurn);
    EXPECT_EQ(server.sent.back(), "5755tah1e4tah0e2-e4");
  }
  // A legal move still goes through afterwards.
  pair.Move(client, "e7e5");
  EXPECT_TRUE(server.board.ownTurn);
}

TEST_F(MatchTest, EndReportsThatTheBoardContradictsAreRefused) {
  pair.StartGame();  // the server plays white
  pair.Move(server, "e2e4");
  // After 1.e4 Black has moves and is not in check, pieces are left, no
  // position has come three times and no fifty half-moves have passed.
  for (const char* claim : {"0001", "0002", "0003", "0004", "0009"}) {
    pair.Post(server, claim);
    pair.Pump();
    EXPECT_EQ(server.chat.back(), "FMAIN_CHAT_END_OUT_OF_STEP Cleo") << claim;
    EXPECT_EQ(server.match.State(), TMatchState::Running) << claim;
    EXPECT_EQ(Score(server), "0 : 0") << claim;
    EXPECT_TRUE(server.boxes.empty()) << claim;
  }
  // The game goes on.
  pair.Move(client, "e7e5");
  EXPECT_TRUE(server.match.CanMoveNow());
}

TEST_F(MatchTest, WithdrawalCrossingTheServersFirstMoveStillLetsWhiteMove) {
  client.match.GameClick();
  pair.DeliverTo(server);
  server.match.GameClick();  // the game starts on the server, which plays white
  ASSERT_EQ(server.match.State(), TMatchState::Running);
  pair.Move(server, "e2e4", false);
  client.match.GameClick();  // withdrawn before the server's start arrives
  client.match.GameClick();  // and asked again, before it arrives as well
  pair.Pump();
  // The client saw the server's start as the answer to its second request
  // and played the server's move in it; the server, which took its game
  // back, withdrew its own request then, and the client took its game back
  // too. The client's second request stands.
  EXPECT_EQ(server.match.State(), TMatchState::Asked);
  EXPECT_EQ(client.match.State(), TMatchState::Waiting);
  EXPECT_TRUE(Has(client.chat, "FMAIN_CHAT_OPPONENT_GAME_CANCEL Sam"));
  server.match.GameClick();
  pair.Pump();
  ASSERT_EQ(server.match.State(), TMatchState::Running);
  ASSERT_EQ(client.match.State(), TMatchState::Running);
  EXPECT_TRUE(server.board.ownTurn);
  EXPECT_FALSE(client.board.ownTurn);
  EXPECT_TRUE(server.view.turnNotice);
  EXPECT_NE(pair.Move(server, "e2e4"), TMoveResult::Refused);
  EXPECT_TRUE(client.match.CanMoveNow());
}

TEST_F(MatchTest, WithdrawalCrossingAStartThatTheOtherSideEndedAndAskedAgain) {
  server.match.GameClick();
  client.match.GameClick();
  pair.DeliverTo(server);    // the server starts the game
  client.match.GameClick();  // withdrawn, and asked again, before the
  client.match.GameClick();  // server's request arrives
  server.answer = true;
  server.match.GameClick();  // the server resigns
  server.match.GameClick();  // and asks again
  pair.Pump();
  // The client played the game with its second request and saw the
  // resignation in it; the server counted it alike and withdrew its new
  // request, which the client could have paired with a request of its own.
  EXPECT_EQ(Score(server), "0 : 1");
  EXPECT_EQ(Score(client), "1 : 0");
  EXPECT_NE(server.match.State(), TMatchState::Running);
  EXPECT_NE(client.match.State(), TMatchState::Running);
  for (TPlayer* side : {&server, &client})
    if (side->match.State() != TMatchState::Waiting) side->match.GameClick();
  pair.Pump();
  ASSERT_EQ(server.match.State(), TMatchState::Running);
  ASSERT_EQ(client.match.State(), TMatchState::Running);
  EXPECT_NE(server.board.ownTurn, client.board.ownTurn);
  EXPECT_NE(server.board.ownColour, client.board.ownColour);
}

TEST_F(MatchTest, DrawOfferOfAGameTakenBackIsStillAcceptedOnBothSides) {
  server.match.GameClick();
  client.match.GameClick();
  pair.DeliverTo(server);  // the server starts the game and offers a draw
  server.match.DrawClick();
  client.match.GameClick();  // withdrawn and asked again before any of it arrives
  client.match.GameClick();
  pair.Pump();
  // The client began the game with its second request and took the offer;
  // the server had taken the game back, and counts the draw all the same.
  EXPECT_TRUE(Has(client.sent, "0007"));
  EXPECT_EQ(Score(server), "1 : 1");
  EXPECT_EQ(Score(client), "1 : 1");
  EXPECT_NE(server.match.State(), TMatchState::Running);
  EXPECT_NE(client.match.State(), TMatchState::Running);
}

// On a numbered link each message says how many of the receiver's the
// sender had taken: requests, withdrawals and the messages of a game taken
// back pair alike on both sides however often they cross.
TEST_F(MatchTest, NumberedLinkPairsCrossingRequestsAndWithdrawalsAlike) {
  const auto resign = [](TPlayer& player) {
    player.answer = true;
    player.match.GameClick();
  };
  struct Case {
    const char* name;
    std::function<void(TMatchPair&)> act;
    TMatchState server;  // once everything has arrived
    TMatchState client;
    const char* serverScore;
  };
  // The client asks, the server answers (a game on the server, which plays
  // white), and the client withdraws before the answer arrives.
  const auto answerCrossesWithdrawal = [](TMatchPair& p) {
    p.client.match.GameClick();
    p.DeliverTo(p.server);
    p.server.match.GameClick();
    p.client.match.GameClick();
  };
  const Case cases[] = {
      {"a withdrawal and a new request cross the answer and its first move",
       [&](TMatchPair& p) {
         answerCrossesWithdrawal(p);
         p.Move(p.server, "e2e4", false);
         p.client.match.GameClick();
       },
       TMatchState::Running, TMatchState::Running, "0 : 0"},
      {"crossing requests, then a withdrawal and a new request cross the resignation and a new request",
       [&](TMatchPair& p) {
         p.server.match.GameClick();
         p.client.match.GameClick();
         p.DeliverTo(p.server);
         p.client.match.GameClick();
         p.client.match.GameClick();
         resign(p.server);
         p.server.match.GameClick();
       },
       TMatchState::Running, TMatchState::Running, "0 : 1"},
      {"a draw offer in the game taken back",
       [](TMatchPair& p) {
         p.server.match.GameClick();
         p.client.match.GameClick();
         p.DeliverTo(p.server);
         p.server.match.DrawClick();
         p.client.match.GameClick();
         p.client.match.GameClick();
       },
       TMatchState::Running, TMatchState::Running, "0 : 0"},
      {"both withdraw and ask again across each other's requests",
       [](TMatchPair& p) {
         for (int click = 0; click < 3; ++click) {
           p.server.match.GameClick();
           p.client.match.GameClick();
         }
       },
       TMatchState::Running, TMatchState::Running, "0 : 0"},
      {"each side resigns a game the other never played",
       [&](TMatchPair& p) {
         answerCrossesWithdrawal(p);
         p.client.match.GameClick();
         resign(p.server);
         p.DeliverTo(p.client, 1);  // the client pairs the server's request with its new one
         resign(p.client);
       },
       TMatchState::Idle, TMatchState::Idle, "1 : 1"},
      {"a withdrawal crosses the answer, then asked again after it",
       [&](TMatchPair& p) {
         answerCrossesWithdrawal(p);
         p.Pump();
         p.client.match.GameClick();
       },
       TMatchState::Running, TMatchState::Running, "0 : 0"},
      {"a withdrawal crosses the answer, nothing more", answerCrossesWithdrawal, TMatchState::Waiting,
       TMatchState::Asked, "0 : 0"},
  };
  for (const Case& c : cases) {
    TMatchPair p;
    p.numbered = true;
    p.Connect();
    c.act(p);
    p.Pump();
    EXPECT_EQ(p.server.match.State(), c.server) << c.name;
    EXPECT_EQ(p.client.match.State(), c.client) << c.name;
    EXPECT_EQ(Score(p.server), c.serverScore) << c.name;
    EXPECT_EQ(p.server.match.Scores().own, p.client.match.Scores().opponent) << c.name;
    EXPECT_EQ(p.server.match.Scores().opponent, p.client.match.Scores().own) << c.name;
    // No game here ended twice: a loss in a game played alone is no
    // crossing of ends.
    for (TPlayer* side : {&p.server, &p.client})
      for (const char* line : {"FMAIN_CHAT_GAME_ENDS_CROSSED", "FMAIN_CHAT_SURRENDER_IN_SAME_TIME"})
        EXPECT_FALSE(Has(side->chat, line)) << c.name;
    if (c.server != TMatchState::Running) continue;
    // The same new game on both sides: White moves first, and its move is
    // played on the other side.
    EXPECT_TRUE(p.server.board.squares == p.client.board.squares) << c.name;
    EXPECT_NE(p.server.board.ownColour, p.client.board.ownColour) << c.name;
    EXPECT_TRUE(p.White().match.CanMoveNow()) << c.name;
    EXPECT_FALSE(p.Black().match.CanMoveNow()) << c.name;
    EXPECT_NE(p.Move(p.White(), "e2e4"), TMoveResult::Refused) << c.name;
    EXPECT_TRUE(p.Black().match.CanMoveNow()) << c.name;
    EXPECT_TRUE(p.server.board.squares == p.client.board.squares) << c.name;
  }
}

// The ack a numbered match reports counts what it has taken: a message
// waiting behind a received move's animation is not taken yet, one that does
// not parse is.
TEST_F(MatchTest, NumberedLinkCountsTheMessagesTakenInTheirTurn) {
  TMatchPair p;
  p.numbered = true;
  p.Connect();
  p.StartGame();
  TPlayer& black = p.Black();
  EXPECT_EQ(black.match.PeerMessagesTaken(), 1u);  // the white side's request
  const size_t chatLines = black.chat.size();
  black.animateLater = true;
  p.Move(p.White(), "e2e4", false);
  p.White().match.DrawClick();
  p.Post(black, "zzz");
  p.DeliverTo(black);
  EXPECT_EQ(black.match.PeerMessagesTaken(), 2u);  // the move being shown
  EXPECT_EQ(black.chat.size(), chatLines);
  p.DeliverTo(black, 2);
  EXPECT_EQ(black.match.PeerMessagesTaken(), 2u);
  black.FinishAnimation();
  EXPECT_EQ(black.match.PeerMessagesTaken(), 4u);
  EXPECT_TRUE(Has(black.chat, "FMAIN_CHAT_GAME_MESSAGE_NOT_UNDERSTOOD Sam"));
  EXPECT_EQ(black.asked, std::vector<std::string>{"FMAIN_MSG_DRAW_OFFER"});
  // A new link starts plain, from nothing.
  p.numbered = false;
  p.Connect();
  EXPECT_FALSE(black.match.IsNumbered());
  EXPECT_EQ(black.match.PeerMessagesTaken(), 0u);
}

TEST_F(MatchTest, GameMessageThatDoesNotParseIsToldOncePerConnection) {
  for (const char* payload : {"zzz", "9999x", "5755tah1e4tah0e2-e5"}) pair.Post(server, payload);
  pair.Pump();
  const std::vector<std::string> once = {"FMAIN_CHAT_GAME_MESSAGE_NOT_UNDERSTOOD Cleo"};
  EXPECT_EQ(server.chat, once);
  pair.Connect();
  server.chat.clear();
  pair.Post(server, "zzz");
  pair.Pump();
  EXPECT_EQ(server.chat, once);
}

// ---- Loads: the answer, the wait, two loads at once ----

// The loader plays white when its text begins with "W"; the scores of the
// text are 3 : 1 for the loader. A text that begins with "S" holds the scores
// only, 5 : 4.
void LoadsAsTheWindowDoes(TMatchPair& p) {
  for (TPlayer* player : {&p.server, &p.client}) {
    player->onLoad = [player](const std::string& text, bool mirrored) {
      if (text[0] == 'S') {  // the scores only, 5 : 4 for the loader
        player->match.SetScores({mirrored ? 4 : 5, mirrored ? 5 : 4});
        return TLoadResult::ScoresOnly;
      }
      player->board.ownColour = ((text[0] == 'W') != mirrored) ? kWhite : kBlack;
      player->match.SetScores({mirrored ? 1 : 3, mirrored ? 3 : 1});
      player->board.NewGame();
      player->board.ownTurn = player->board.ownColour == kWhite;
      return TLoadResult::Running;
    };
  }
}

// The threats ban is the match's: a loaded game brings its own (the window
// passes it on while it applies the text), and the next game started by the
// two requests takes the server's terms.
TEST_F(MatchTest, TheThreatsBanIsTheLoadedGamesUntilTheNextStart) {
  for (TPlayer* player : {&server, &client})
    player->onLoad = [player](const std::string&, bool mirrored) {
      player->match.SetThreatsForbidden(true);
      player->board.ownColour = mirrored ? kBlack : kWhite;
      player->board.NewGame();
      player->board.ownTurn = !mirrored;
      return TLoadResult::Running;
    };
  ASSERT_TRUE(server.match.LoadGame("W"));
  pair.Pump();
  for (TPlayer* side : {&server, &client}) {
    EXPECT_TRUE(side->match.GameRunning());
    EXPECT_TRUE(side->match.ThreatsForbidden());
  }
  client.match.GameClick();  // the client resigns
  pair.Pump();
  for (TPlayer* side : {&server, &client}) {
    EXPECT_FALSE(side->match.GameRunning());
    EXPECT_TRUE(side->match.ThreatsForbidden()) << "the last game's ban stays until the next start";
  }
  pair.StartGame();
  for (TPlayer* side : {&server, &client}) {
    EXPECT_TRUE(side->match.GameRunning());
    EXPECT_FALSE(side->match.ThreatsForbidden());
  }
}

TEST_F(MatchTest, LoadNotTakenIsGivenUpAfterTheWait) {
  LoadsAsTheWindowDoes(pair);
  pair.StartGame();
  client.match.GameClick();  // the client resigns: 1 : 0 for the server
  pair.Pump();
  client.loadResult = TLoadResult::Refused;
  client.onLoad = nullptr;
  ASSERT_TRUE(server.match.LoadGame("W"));
  EXPECT_EQ(server.loadWaits, 1);
  pair.Pump();
  EXPECT_EQ(Score(server), "3 : 1");
  // Meanwhile the opponent asks to start: that waits for the load's answer.
  client.match.GameClick();
  pair.Pump();
  EXPECT_FALSE(Has(server.chat, "FMAIN_CHAT_OPPONENT_WANT_TO_START Cleo"));

  server.match.LoadWaitOver();
  EXPECT_EQ(server.chat.back(), "FMAIN_CHAT_LOAD_NOT_TAKEN Cleo");
  EXPECT_EQ(server.match.State(), TMatchState::Idle);
  EXPECT_EQ(Score(server), "1 : 0");
  EXPECT_EQ(server.match.GameNumber(), 1);
  // No longer deaf: the next start request is heard.
  client.match.GameClick();  // withdraws the one that was dropped
  client.match.GameClick();
  pair.Pump();
  EXPECT_EQ(server.match.State(), TMatchState::Asked);
  server.match.GameClick();
  pair.Pump();
  EXPECT_EQ(server.match.State(), TMatchState::Running);
  EXPECT_EQ(client.match.State(), TMatchState::Running);
}

TEST_F(MatchTest, LoadAnsweredInTimeIsKept) {
  LoadsAsTheWindowDoes(pair);
  ASSERT_TRUE(client.match.LoadGame("W"));
  pair.Pump();
  client.match.LoadWaitOver();  // the answer came first: nothing happens
  EXPECT_FALSE(Has(client.chat, "FMAIN_CHAT_LOAD_NOT_TAKEN Sam"));
  EXPECT_EQ(client.match.State(), TMatchState::Running);
  EXPECT_EQ(Score(client), "3 : 1");
  EXPECT_EQ(Score(server), "1 : 3");
}

TEST_F(MatchTest, TwoLoadsThatCrossPlayTheServersGameOnBothSides) {
  LoadsAsTheWindowDoes(pair);
  ASSERT_TRUE(server.match.LoadGame("W-server"));
  ASSERT_TRUE(client.match.LoadGame("W-client"));
  pair.Pump();
  EXPECT_EQ(server.loads, std::vector<std::string>{"own W-server"});
  EXPECT_EQ(client.loads, (std::vector<std::string>{"own W-client", "mirrored W-server"}));
  EXPECT_TRUE(Has(client.chat, "FMAIN_CHAT_LOADS_CROSSED Sam"));
  EXPECT_FALSE(Has(server.chat, "FMAIN_CHAT_LOADS_CROSSED Cleo"));
  for (TPlayer* side : {&server, &client}) {
    side->match.LoadWaitOver();  // both loads are settled: nothing to give up
    EXPECT_EQ(side->match.State(), TMatchState::Running);
  }
  EXPECT_EQ(server.board.ownColour, kWhite);
  EXPECT_EQ(client.board.ownColour, kBlack);
  EXPECT_EQ(Score(server), "3 : 1");
  EXPECT_EQ(Score(client), "1 : 3");
  // The server's game is played: its first move reaches the client.
  EXPECT_NE(pair.Move(server, "d2d4"), TMoveResult::Refused);
  EXPECT_TRUE(client.match.CanMoveNow());
  EXPECT_EQ(client.board.moveTexts[0][kWhite], "d4");
}

// On a numbered link a new promotion piece that crossed our load is no
// answer to it: what the opponent sent before it had the load (here its
// resignation, crossing ours) stays with the game before.
TEST_F(MatchTest, NumberedLinkTakesNoCrossingPromotionNoticeForTheAnswerToALoad) {
  TMatchPair p;
  p.numbered = true;
  LoadsAsTheWindowDoes(p);
  p.Connect();
  p.StartGame();
  p.server.answer = p.client.answer = true;
  p.server.match.GameClick();  // the server resigns and loads at once
  ASSERT_TRUE(p.server.match.LoadGame("W"));
  p.client.board.promotionPiece = kRook;  // the client picks a new piece
  p.client.match.SendNotice(TMsgPromotion{kRook});
  p.client.match.GameClick();  // the client resigns as well
  p.Pump();
  for (TPlayer* side : {&p.server, &p.client}) EXPECT_EQ(side->match.State(), TMatchState::Running);
  EXPECT_EQ(Score(p.server), "3 : 1");
  EXPECT_EQ(Score(p.client), "1 : 3");
  EXPECT_EQ(p.server.board.opponentPromotionPiece, kRook);
  p.server.match.LoadWaitOver();  // answered: the loaded game stays
  EXPECT_EQ(p.server.match.State(), TMatchState::Running);
}

TEST_F(MatchTest, LoadersOwnAnnouncementIsNoAnswerToALoadOfOurs) {
  LoadsAsTheWindowDoes(pair);
  ASSERT_TRUE(server.match.LoadGame("S1"));
  ASSERT_TRUE(server.match.LoadGame("S2"));
  pair.DeliverTo(client, 1);  // the first "nac"; the server's "prem" after it is still on its way
  ASSERT_TRUE(client.match.LoadGame("W-client"));
  pair.Pump();
  // The server's second load crossed the client's: the server's is played.
  EXPECT_TRUE(Has(client.chat, "FMAIN_CHAT_LOADS_CROSSED Sam"));
  for (TPlayer* side : {&server, &client}) {
    side->match.LoadWaitOver();
    EXPECT_EQ(side->match.State(), TMatchState::Idle);
  }
  EXPECT_EQ(Score(server), "5 : 4");
  EXPECT_EQ(Score(client), "4 : 5");
}

// ---- Own moves, the pause, the animation and the clocks ----

class RecordingClocks : public TMatchClocks {
 public:
  void Start(uint8_t, int, bool) override { calls.push_back("start"); }
  void Stop(bool hideLabels) override { calls.push_back(hideLabels ? "stop hide" : "stop"); }
  void OwnMoveMade() override { calls.push_back("own move"); }
  void OpponentMoveArrived() override { calls.push_back("opponent move"); }
  void OpponentReported(uint16_t seconds) override { calls.push_back("cas " + std::to_string(seconds)); }
  uint16_t OwnSecondsLeft() override { return 287; }
  std::vector<std::string> calls;
};

TEST_F(MatchTest, TurnEndsWhenTheMoveIsSentAndTheClockReportFollowsThePause) {
  RecordingClocks serverClocks, clientClocks;
  server.match.SetClocks(&serverClocks);
  client.match.SetClocks(&clientClocks);
  server.match.NextTerms().timeMode = 2;
  pair.StartGame();
  server.board.SelectSquare(5, 7);
  ASSERT_EQ(server.board.MakeOwnMove(5, 5), TMoveResult::Normal);
  EXPECT_TRUE(server.match.OwnMoveMade({5, 7}, {5, 5}, TMoveResult::Normal));
  EXPECT_FALSE(server.match.CanMoveNow());
  EXPECT_FALSE(server.view.turnNotice);
  EXPECT_EQ(server.sent.back(), "5755tah1e4tah0e2-e4");
  EXPECT_FALSE(server.match.OwnMoveMade({5, 7}, {5, 5}, TMoveResult::Normal));  // not twice
  server.match.OwnMovePauseEnded();
  EXPECT_EQ(server.sent.back(), "cas287");
  pair.Pump();
  EXPECT_EQ(serverClocks.calls, (std::vector<std::string>{"start", "own move"}));
  EXPECT_EQ(clientClocks.calls, (std::vector<std::string>{"start", "opponent move", "cas 287"}));
  client.match.GameClick();
  pair.Pump();
  EXPECT_EQ(serverClocks.calls.back(), "stop");
  server.match.Disconnected();
  EXPECT_EQ(serverClocks.calls.back(), "stop hide");
}

// Without clocks nothing counts down: "cas" carries the whole limit, as
// the start request fixed it.
TEST_F(MatchTest, WithoutClocksTheClockReportCarriesTheLimit) {
  server.match.NextTerms().timeMode = 2;
  server.match.NextTerms().limitSeconds = 7 * 60 + 30;
  pair.StartGame();
  EXPECT_EQ(client.match.LimitSeconds(), 450);
  pair.Move(server, "e2e4");
  server.match.OwnMovePauseEnded();
  EXPECT_EQ(server.sent.back(), "cas450");
}

TEST_F(MatchTest, MessagesArrivingDuringTheAnimationWaitForIt) {
  pair.StartGame();
  client.animateLater = true;
  pair.Move(server, "e2e4", false);
  server.match.DrawClick();
  pair.Pump();
  EXPECT_TRUE(client.match.Busy());
  EXPECT_FALSE(client.board.ownTurn);
  EXPECT_TRUE(client.asked.empty());  // the offer waits
  client.answer = false;
  client.FinishAnimation();
  EXPECT_FALSE(client.match.Busy());
  EXPECT_TRUE(client.board.ownTurn);
  EXPECT_EQ(client.board.moveTexts[0][kWhite], "e4");
  EXPECT_TRUE(Has(client.asked, "FMAIN_MSG_DRAW_OFFER"));
}

// A window without animation says "shown" from inside ShowOpponentMove: the
// match takes the move only once that call has returned, so none of its
// handlers runs inside another.
TEST_F(MatchTest, MoveShownAtOnceIsTakenAfterTheShowCall) {
  pair.StartGame();
  pair.Move(server, "e2e4", false);
  server.match.DrawClick();  // waits behind the move, then asks inside the drain
  pair.Pump();
  EXPECT_EQ(client.insideShow, std::vector<std::string>{});
  EXPECT_FALSE(client.match.Busy());
  EXPECT_TRUE(client.board.ownTurn);
  EXPECT_EQ(client.board.moveTexts[0][kWhite], "e4");
  EXPECT_TRUE(Has(client.asked, "FMAIN_MSG_DRAW_OFFER"));
  const auto shown = std::find_if(client.events.begin(), client.events.end(),
                                  [](const std::string& event) { return event.starts_with("animate"); });
  ASSERT_NE(shown, client.events.end());
  EXPECT_NE(std::find(shown, client.events.end(), "redraw"), client.events.end());
}

TEST_F(MatchTest, ClockDecisionsPassOrLoseTheGame) {
  struct Case {
    const char* name;
    uint8_t mode;
    TClockAction action;
    const char* sent;
    const char* serverScore;
  };
  const Case cases[] = {
      {"pass", 1, TClockAction::PassMove, "0000tah1-tah0-", "0 : 0"},
      {"lost in check", 1, TClockAction::LoseInCheck, "0008", "0 : 1"},
      {"lost on time", 2, TClockAction::LoseOnTime, "00000tah10-1tah00-1", "0 : 1"},
  };
  for (const Case& c : cases) {
    TMatchPair p;
    p.Connect();
    p.server.match.NextTerms().timeMode = c.mode;
    p.StartGame();
    p.server.match.ClockAction(c.action);
    p.Pump();
    EXPECT_EQ(p.server.sent.back(), c.sent) << c.name;
    EXPECT_EQ(Score(p.server), c.serverScore) << c.name;
    EXPECT_EQ(p.server.board.moveTexts, p.client.board.moveTexts) << c.name;
    if (c.action == TClockAction::PassMove) {
      EXPECT_EQ(p.server.board.moveTexts[0][kWhite], "-");
      // Both players are told, not only the move list.
      EXPECT_EQ(p.server.chat.back(), "FMAIN_CHAT_OWN_MOVE_PASSED");
      EXPECT_EQ(p.client.chat.back(), "FMAIN_CHAT_OPPONENT_MOVE_PASSED Sam");
      EXPECT_TRUE(p.client.board.ownTurn);
      EXPECT_EQ(p.client.match.State(), TMatchState::Running);
    } else {
      EXPECT_EQ(p.server.board.moveTexts[0][kWhite], "0-1") << c.name;
      EXPECT_EQ(p.client.match.Scores().own, 1) << c.name;
      EXPECT_EQ(p.client.match.State(), TMatchState::Idle);
    }
  }
}

TEST_F(MatchTest, PassesThatRepeatThePositionEndInThreefold) {
  server.match.NextTerms().timeMode = 1;
  pair.StartGame();
  // Each passes twice: the start with White to move stands for the third
  // time when the server receives the client's second pass (the passer
  // itself tests nothing).
  for (int i = 0; i < 2; ++i) {
    server.match.ClockAction(TClockAction::PassMove);
    pair.Pump();
    if (client.match.State() != TMatchState::Running) break;
    client.match.ClockAction(TClockAction::PassMove);
    pair.Pump();
  }
  EXPECT_TRUE(Has(server.sent, "0004"));
  EXPECT_EQ(Score(server), "1 : 1");
  EXPECT_EQ(Score(client), "1 : 1");
}

// 30 seconds a move; 1.d4, then each side lets its time run out in turn.
// Every pass hands the move over, so Black to move after 1.d4 comes a third
// time only at the fifth half-move. Black's side, which receives that pass,
// ends the game; both sides end it at the same half-move, with the same move
// lists and the same clocks.
TEST_F(MatchTest, PassedMovesEndBothSidesAtTheSameRepetition) {
  server.match.NextTerms().timeMode = 1;
  server.match.NextTerms().limitSeconds = 30;
  int64_t now = 0;
  SteppedClocks serverClocks(server, now);
  SteppedClocks clientClocks(client, now);
  pair.StartGame();  // the server plays white
  now += 4000;
  pair.Move(server, "d2d4");
  for (int pass = 2; pass <= 5; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(server.match.State(), TMatchState::Running);
    ASSERT_EQ(client.match.State(), TMatchState::Running);
    // The clock shows 00:30 down to 00:00, and a second later the move passes.
    now += 31000;
    serverClocks.Tick();
    clientClocks.Tick();
    pair.Pump();
  }
  for (TPlayer* player : {&server, &client}) {
    EXPECT_EQ(player->match.State(), TMatchState::Idle);
    EXPECT_EQ(Score(*player), "1 : 1");
  }
  EXPECT_EQ(client.sent.back(), "0004");
  EXPECT_TRUE(Has(server.chat, "FMAIN_CHAT_THREE_TIMES_SAME_POSITION"));
  const std::vector<TMoveRow> expected = {{"-", "d4"}, {"-", "-"}, {"1/2-1/2", "-"}};
  EXPECT_EQ(server.board.moveTexts, expected);
  EXPECT_EQ(client.board.moveTexts, expected);
  EXPECT_EQ(server.board.longMoveTexts, client.board.longMoveTexts);
  EXPECT_EQ(server.board.History().Plies(), client.board.History().Plies());
  EXPECT_EQ(serverClocks.clocks.OwnLabel(), "00:30");
  EXPECT_EQ(clientClocks.clocks.OwnLabel(), "00:30");
}

// A peer that compares the pieces alone reports a repetition that this side
// does not count (the same pieces, another side to move): the report holds,
// so that both sides end the game at the same half-move.
TEST_F(MatchTest, ARepetitionOfThePiecesAloneThatThePeerReportsEndsTheGame) {
  server.match.NextTerms().timeMode = 1;
  pair.StartGame();  // the server plays white
  pair.Move(server, "d2d4");
  client.match.ClockAction(TClockAction::PassMove);
  pair.Pump();
  server.match.ClockAction(TClockAction::PassMove);
  // The pieces after 1.d4 stand for the third time; such a peer says so
  // where this program's client plays on.
  ASSERT_FALSE(server.board.IsThreefold());
  pair.Post(server, "0004");
  pair.DeliverTo(server);
  EXPECT_EQ(server.match.State(), TMatchState::Idle);
  EXPECT_EQ(Score(server), "1 : 1");
  EXPECT_TRUE(Has(server.chat, "FMAIN_CHAT_THREE_TIMES_SAME_POSITION"));
  EXPECT_FALSE(Has(server.chat, "FMAIN_CHAT_END_OUT_OF_STEP Cleo"));
  EXPECT_EQ(server.board.moveTexts.back(), (TMoveRow{"1/2-1/2", "-"}));
}

// ---- Saved games ----

TEST_F(MatchTest, LoadingIsOfferedOutsideAGameAndRunsOnBothSides) {
  server.match.ContinueTimed(2, 300);  // the limit of a game before
  EXPECT_TRUE(server.match.LoadGame("TEXT"));
  pair.Pump();
  EXPECT_EQ(server.loads, std::vector<std::string>{"own TEXT"});
  EXPECT_EQ(client.loads, std::vector<std::string>{"mirrored TEXT"});
  EXPECT_TRUE(Has(server.chat, "FMAIN_CHAT_GAME_LOADED_AND_STARTED"));
  EXPECT_TRUE(Has(client.chat, "FMAIN_CHAT_OPPONENT_GAME_LOADED_AND_STARTED Sam"));
  EXPECT_EQ(server.match.State(), TMatchState::Running);
  EXPECT_EQ(client.match.State(), TMatchState::Running);
  EXPECT_EQ(server.match.TimeMode(), 0);  // a loaded game runs without a limit
  EXPECT_EQ(server.sent, (std::vector<std::string>{"nacTEXT", "prem4"}));

  // Not during a game; and a refused text sends nothing.
  EXPECT_FALSE(server.match.LoadGame("TEXT"));
  pair.Post(client, "nacOTHER");
  pair.Pump();
  EXPECT_EQ(client.loads.size(), 1u);
  TMatchPair fresh;
  fresh.Connect();
  fresh.server.loadResult = TLoadResult::Refused;
  EXPECT_FALSE(fresh.server.match.LoadGame("BAD"));
  EXPECT_TRUE(fresh.server.sent.empty());
}

}  // namespace
