// The game-message codec: the designed payloads parse to the right values and
// are written back byte for byte, every field check refuses what it should,
// and every move that the board's own notation writes passes the codec.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/GameMessage.h"
#include "rules/Board.h"

namespace {

struct TAccepted {
  std::string payload;
  TGameMessage message;
};

// One payload of every kind, with the protocol's own examples.
const std::vector<TAccepted>& AcceptedPayloads() {
  static const std::vector<TAccepted> table = {
      // A white server that forbids threats and prefers the queen, no limit: no S.
      {"99994110", TMsgStartServer{4, true, true, 0, 0}},
      // A per-move limit of 1:30 ends in "1" and "90".
      {"9999400190", TMsgStartServer{4, false, false, 1, 90}},
      {"999911127199", TMsgStartServer{1, true, true, 2, 7199}},
      {"99993012300", TMsgStartServer{3, false, true, 2, 300}},
      {"999920110", TMsgStartServer{2, false, true, 1, 0}},
      {"99901", TMsgStartClient{1}},
      {"99904", TMsgStartClient{4}},
      {"9900", TMsgCancelStart{}},
      {"9000", TMsgResign{}},
      {"0001", TMsgGameEnd{TEndCode::Checkmate}},
      {"0002", TMsgGameEnd{TEndCode::BareKings}},
      {"0003", TMsgGameEnd{TEndCode::Stalemate}},
      {"0004", TMsgGameEnd{TEndCode::Threefold}},
      {"0009", TMsgGameEnd{TEndCode::FiftyMoves}},
      {"0005", TMsgDrawOffer{}},
      {"0006", TMsgDrawRefused{}},
      {"0007", TMsgDrawAccepted{}},
      {"0008", TMsgTimeLostInCheck{}},
      {"0000tah1-tah0-", TMsgMovePassed{}},
      // White's total time ran out: "0-1" in both fields.
      {"00000tah10-1tah00-1", TMsgTimeLost{true}},
      {"00000tah11-0tah01-0", TMsgTimeLost{false}},
      // e2-e4 by White: the digits 5, 7, 5, 5.
      {"5755tah1e4tah0e2-e4", TMsgMove{{5, 7}, {5, 5}, "e4", "e2-e4"}},
      {"7866tah1Nf3tah0Ng1-f3", TMsgMove{{7, 8}, {6, 6}, "Nf3", "Ng1-f3"}},
      {"5544tah1exd5tah0e4xd5", TMsgMove{{5, 5}, {4, 4}, "exd5", "e4xd5"}},
      {"1848tah1Rad1tah0Ra1-d1", TMsgMove{{1, 8}, {4, 8}, "Rad1", "Ra1-d1"}},
      {"1816tah1R1a3tah0Ra1-a3", TMsgMove{{1, 8}, {1, 6}, "R1a3", "Ra1-a3"}},
      {"1836tah1Qac3tah0Qa1-c3", TMsgMove{{1, 8}, {3, 6}, "Qac3", "Qa1-c3"}},
      {"1836tah1Qa1xc3+tah0Qa1xc3+", TMsgMove{{1, 8}, {3, 6}, "Qa1xc3+", "Qa1xc3+"}},
      {"4866tah1Qf3+tah0Qd1-f3+", TMsgMove{{4, 8}, {6, 6}, "Qf3+", "Qd1-f3+"}},
      {"5443tah1exd6tah0e5xd6", TMsgMove{{5, 4}, {4, 3}, "exd6", "e5xd6"}},
      {"4251tah1dxe8=Q+tah0d7xe8=Q+", TMsgMove{{4, 2}, {5, 1}, "dxe8=Q+", "d7xe8=Q+"}},
      {"5758tah1e1=Ntah0e2-e1=N", TMsgMove{{5, 7}, {5, 8}, "e1=N", "e2-e1=N"}},
      {"5254tah1e5tah0e7-e5", TMsgMove{{5, 2}, {5, 4}, "e5", "e7-e5"}},
      {"4185tah1Qh4#tah0Qd8-h4#", TMsgMove{{4, 1}, {8, 5}, "Qh4#", "Qd8-h4#"}},
      {"5848tah1Kxd1tah0Ke1xd1", TMsgMove{{5, 8}, {4, 8}, "Kxd1", "Ke1xd1"}},
      // Short castling by White: 5, 8, 7, 8; Black's on row 1; long castlings.
      {"ros15878tahO-O", TMsgCastling{1, {5, 8}, {7, 8}}},
      {"ros15171tahO-O", TMsgCastling{1, {5, 1}, {7, 1}}},
      {"ros25838tahO-O-O", TMsgCastling{2, {5, 8}, {3, 8}}},
      {"ros25131tahO-O-O", TMsgCastling{2, {5, 1}, {3, 1}}},
      // "cas" 300 is 5 minutes 0 seconds.
      {"cas300", TMsgClock{300}},
      {"cas0", TMsgClock{0}},
      {"cas7199", TMsgClock{7199}},
      {"prem1", TMsgPromotion{1}},
      {"prem4", TMsgPromotion{4}},
      {"ulo", TMsgSaved{}},
      {"nacx", TMsgLoaded{"x"}},
      // A saved-game text may hold anything, "cas" and line breaks included.
      {"nac1;cas300;ros1\n9000", TMsgLoaded{"1;cas300;ros1\n9000"}},
      {"nac" + std::string(kMaxLoadedTextLength, 'z'), TMsgLoaded{std::string(kMaxLoadedTextLength, 'z')}},
  };
  return table;
}

TEST(GameMessageCodec, DesignedPayloadsParseAndFormatByteForByte) {
  for (const auto& [payload, message] : AcceptedPayloads()) {
    SCOPED_TRACE(payload.substr(0, 40));
    const auto parsed = ParseGameMessage(payload);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(*parsed == message) << "parsed as " << GameMessageKind(*parsed);
    EXPECT_EQ(FormatGameMessage(message), payload);
  }
}

TEST(GameMessageCodec, RefusesEveryMalformedField) {
  const std::vector<std::string> rejected = {
      "", "9", "900", "0010", "0000", "abc", "hra", "tah1",
      // start requests: P 1..4, W and T 0/1, M 0..2, S with M 1 or 2 only
      "9990", "99900", "99905", "99995110", "99990110", "99994210", "99994120", "99994113", "9999411",
      "99994111", "99994112",
      // S: 1..4 digits, no sign, no leading zero, at most 7199
      "999941117200", "9999411107", "9999411100", "99994111+5", "99994111-1", "999941119a", "99994111 90",
      // clock ran out: the two exact forms only
      "0000tah1-tah0", "0000tah1-tah0--", "0000tah1e4tah0e2-e4", "00000tah10-1tah01-0", "00000tah11-1tah01-1",
      "00000tah10-1tah00-1 ", "00001tah10-1tah00-1",
      // castling: side 1/2, its own text, king from e to g/c on a back rank
      "ros", "ros3", "ros35878tahO-O", "ros15878tahO-O-O", "ros25838tahO-O", "ros15898tahO-O",
      "ros15078tahO-O", "ros15877tahO-O", "ros14878tahO-O", "ros15858tahO-O", "ros15474tahO-O",
      "ros15878tahO-O+", "ros1587tahO-O", "ros15878tah0-0",
      // promotion piece
      "prem", "prem0", "prem5", "premQ",
      // clock: "cas" opens the payload and S follows
      "cas", "cas7200", "cas0300", "cas-1", "cas+5", "cas 300", "cas30a", "xcas300",
      "5755tah1e4tah0e2-e4cas300",
      // saved, loaded
      "ul", "nac", "nac" + std::string(kMaxLoadedTextLength + 1, 'z'),
      // moves: squares
      "9755tah1e4tah0e2-e4", "0755tah1e4tah0e2-e4", "5955tah1e4tah0e2-e4", "5795tah1e4tah0e2-e4",
      "5757tah1e4tah0e2-e4", "575tah1e4tah0e2-e4", "57",
      // moves: the frame
      "5755tah2e4tah0e2-e4", "5755tah1e4tah0", "5755tah1tah0e2-e4", "5755tah1e4", "5755e4tah0e2-e4",
      "5755tah1e4tah0e2-e4 ", "5755tah1e4tah0e2-e4tah0e2-e4", "5755tah1 e4tah0e2-e4",
      // moves: the grammar of each text
      "5755tah1e4tah0e2e4", "5755tah1E4tah0E2-E4", "5755tah1Pe4tah0Pe2-e4", "5755tah1xe4tah0e2xe4",
      "5755tah1e4++tah0e2-e4++", "5755tah1e4+#tah0e2-e4+#", "5755tah1e4tah0e2-e4+++++",
      "7866tah1Nf3=Qtah0Ng1-f3=Q", "4251tah1dxe8=Ktah0d7xe8=K",
      "4251tah1dxe8=tah0d7xe8=", "4251tah1dxe8Qtah0d7xe8Q", "7866tah1N+tah0Ng1-f3", "7866tah1Nxxf3tah0Ng1xf3",
      "7866tah1Ng1f3xtah0Ng1-f3", "7866tah1Ng11f3tah0Ng1-f3", "5878tah1O-Otah0O-O", "5838tah1O-O-Otah0O-O-O",
      // moves: both texts name the move F to G
      "5755tah1e4tah0e3-e4", "5755tah1e5tah0e2-e5", "5756tah1e4tah0e2-e4", "5755tah1e4+tah0e2-e4",
      "7866tah1Bf3tah0Ng1-f3", "7866tah1Nxf3tah0Ng1-f3", "1848tah1Rbd1tah0Ra1-d1", "1816tah1R2a3tah0Ra1-a3",
      "5554tah1exe5tah0e4xe5", "5544tah1d5tah0e4-d5", "5544tah1fxd5tah0e4xd5",
      // a pawn promotes exactly when it reaches the last rank
      "4251tah1dxe8tah0d7xe8", "5254tah1e5=Qtah0e7-e5=Q", "4251tah1dxe8=Qtah0d7xe8=R"};
  for (const std::string& payload : rejected) {
    const auto parsed = ParseGameMessage(payload);
    EXPECT_FALSE(parsed.has_value()) << '"' << payload.substr(0, 40) << "\" parsed as "
                                     << GameMessageKind(*parsed);
  }
}

// A peer that reads the fields by position ignores what follows them, and so
// does the codec; Format then writes the payload without it.
TEST(GameMessageCodec, IgnoresWhatFollowsTheFieldsReadByPosition) {
  const std::vector<TAccepted> table = {
      {"9000x", TMsgResign{}},
      {"9900 ", TMsgCancelStart{}},
      {"0001x", TMsgGameEnd{TEndCode::Checkmate}},
      {"00039", TMsgGameEnd{TEndCode::Stalemate}},
      {"0007tah", TMsgDrawAccepted{}},
      {"999044", TMsgStartClient{4}},
      {"prem44", TMsgPromotion{4}},
      // A start without a time limit followed by a stray digit.
      {"999941101", TMsgStartServer{4, true, true, 0, 0}},
      {"99994110cas300", TMsgStartServer{4, true, true, 0, 0}},
      // S is read from the 4 characters after M, and from the 4 after "cas".
      {"9999411112345", TMsgStartServer{4, true, true, 1, 1234}},
      {"cas12345", TMsgClock{1234}},
      {"cas3009x", TMsgClock{3009}},
      {"ulo1", TMsgSaved{}},
  };
  for (const auto& [payload, message] : table) {
    const auto parsed = ParseGameMessage(payload);
    ASSERT_TRUE(parsed.has_value()) << payload;
    EXPECT_TRUE(*parsed == message) << payload << " parsed as " << GameMessageKind(*parsed);
    const std::string formatted = FormatGameMessage(*parsed);
    EXPECT_TRUE(payload.starts_with(formatted) && formatted.size() < payload.size()) << payload;
  }
}

// Parse(Format(m)) == m over every combination of the start request's fields
// and every clock value; Format writes S only when there is a limit.
TEST(GameMessageCodec, FormattedSettingsParseBack) {
  for (uint8_t piece = 1; piece <= 4; ++piece)
    for (bool white : {false, true})
      for (bool threats : {false, true})
        for (uint8_t mode = 0; mode <= 2; ++mode)
          for (uint16_t seconds : {0, 1, 9, 10, 59, 60, 90, 300, 999, 1000, 7199}) {
            const TMsgStartServer m{piece, white, threats, mode, mode == 0 ? uint16_t{0} : seconds};
            const std::string payload = FormatGameMessage(m);
            EXPECT_EQ(payload.size(), mode == 0 ? 8u : 8u + std::to_string(seconds).size()) << payload;
            const auto parsed = ParseGameMessage(payload);
            ASSERT_TRUE(parsed.has_value()) << payload;
            EXPECT_TRUE(*parsed == TGameMessage{m}) << payload;
          }
  for (uint16_t seconds = 0; seconds <= kMaxSeconds; ++seconds) {
    const auto parsed = ParseGameMessage(FormatGameMessage(TMsgClock{seconds}));
    ASSERT_TRUE(parsed.has_value()) << seconds;
    EXPECT_EQ(std::get<TMsgClock>(*parsed).seconds, seconds);
  }
}

TEST(GameMessageCodec, EveryKindHasItsOwnShortName) {
  std::set<std::string_view> names;
  std::set<std::size_t> kinds;
  for (const auto& [payload, message] : AcceptedPayloads()) {
    const std::string_view name = GameMessageKind(message);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 20u) << name;
    if (kinds.insert(message.index()).second && !std::holds_alternative<TMsgGameEnd>(message)) {
      EXPECT_TRUE(names.insert(name).second) << name << " names two kinds";
    }
  }
  EXPECT_EQ(kinds.size(), std::variant_size_v<TGameMessage>);
  EXPECT_NE(GameMessageKind(TMsgGameEnd{TEndCode::Stalemate}),
            GameMessageKind(TMsgGameEnd{TEndCode::Threefold}));
}

// Every move text the board writes goes through the codec: two boards play
// random games, each own move is sent as the main window composes it, parsed,
// and applied on the other board from the parsed message.
TEST(GameMessageCodec, CarriesEveryMoveTheBoardWrites) {
  std::mt19937 random(7077);
  int promotions = 0, castlings = 0, checks = 0, disambiguated = 0;
  for (int game = 0; game < 150; ++game) {
    TBoard boards[2];
    boards[kBlack].ownColour = kBlack;
    boards[kWhite].ownColour = kWhite;
    boards[kBlack].NewGame();
    boards[kWhite].NewGame();
    for (int ply = 0; ply < 400; ++ply) {
      TBoard& mover = boards[ply % 2 == 0 ? kWhite : kBlack];
      TBoard& receiver = boards[ply % 2 == 0 ? kBlack : kWhite];
      std::vector<std::array<uint8_t, 4>> legal;
      for (uint8_t tc = 1; tc <= 8; ++tc)
        for (uint8_t tr = 1; tr <= 8; ++tr)
          for (uint8_t n = 1; n <= 64; ++n) {
            const uint8_t fc = TBoard::ColumnOf(n), fr = TBoard::RowOf(n);
            const TSquareContent& piece = mover.At(fc, fr);
            if ((mover.MoveSet(tc, tr) & SquareBit(n)) && piece && piece->colour == mover.ownColour)
              legal.push_back({fc, fr, tc, tr});
          }
      ASSERT_FALSE(legal.empty());
      const auto [fc, fr, tc, tr] = legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(random)];
      mover.promotionPiece = static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 4)(random));
      receiver.opponentPromotionPiece = mover.promotionPiece;
      mover.SelectSquare(fc, fr);
      const auto result = mover.MakeOwnMove(tc, tr);
      mover.ClearSelection();

      std::string payload = {char('0' + fc), char('0' + fr), char('0' + tc), char('0' + tr)};
      if (result == TMoveResult::CastleShort)
        payload = "ros1" + payload + "tahO-O";
      else if (result == TMoveResult::CastleLong)
        payload = "ros2" + payload + "tahO-O-O";
      else
        payload += "tah1" + mover.MoveText(mover.LastMoveRow(), mover.ownColour, true) + "tah0" +
                   mover.MoveText(mover.LastMoveRow(), mover.ownColour, false);
      const auto parsed = ParseGameMessage(payload);
      ASSERT_TRUE(parsed.has_value()) << payload;
      ASSERT_EQ(FormatGameMessage(*parsed), payload);

      TOutcome outcome;
      if (const auto* castling = std::get_if<TMsgCastling>(&*parsed)) {
        ++castlings;
        outcome = receiver.Castle(false, castling->side);
      } else {
        const auto& move = std::get<TMsgMove>(*parsed);
        ASSERT_EQ(move.from, (TSquare{fc, fr}));
        ASSERT_EQ(move.to, (TSquare{tc, tr}));
        promotions += move.san.find('=') != std::string::npos;
        checks += move.san.back() == '+';
        std::string bare = move.san;  // a piece move without capture and check marks
        std::erase_if(bare, [](char c) { return c == 'x' || c == '+' || c == '#'; });
        disambiguated += std::isupper(static_cast<unsigned char>(bare[0])) && bare.size() > 3;
        outcome = receiver.ApplyOpponentMove(move.from.column, move.from.row, move.to.column, move.to.row);
        receiver.EnterOpponentText(move.san, true);
        receiver.EnterOpponentText(move.longText, false);
      }
      ASSERT_TRUE(boards[kWhite].squares == boards[kBlack].squares) << payload;
      if (outcome != TOutcome::GoesOn) break;
    }
  }
  // The run must have reached the special texts to prove anything.
  EXPECT_GT(promotions, 0);
  EXPECT_GT(castlings, 0);
  EXPECT_GT(checks, 0);
  EXPECT_GT(disambiguated, 0);
}

}  // namespace
