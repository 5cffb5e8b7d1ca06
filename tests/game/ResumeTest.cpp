// Resuming a game over a new link: the messages' one spelling and what they
// refuse, the ledger of numbered game messages across a loss, the proof and
// the history hash against values computed elsewhere, the decision both
// sides reach from the two requests, and when the joiner dials again.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <botan/hex.h>

#include "game/Resume.h"

namespace {

using namespace std::chrono_literals;

const std::string kId = "00112233445566778899aabbccddeeff";
const std::string kOtherId = "ffeeddccbbaa99887766554433221100";
const std::string kProof(64, 'a');
const std::string kHashA = "e3b0c44298fc1c149afbf4c8996fb924";
const std::string kHashB = "a3a56298c333455bb016c7c7b61f052a";

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TResumeRequest Request(int moves, std::array<std::string, kHistoryHashes> hashes) {
  TResumeRequest request;
  request.received = 7;
  request.moves = moves;
  request.hashes = hashes;
  request.sent = 8;
  request.ownMs = 61000;
  request.opponentMs = 7199000;
  return request;
}

struct TAccepted {
  std::string payload;
  TResumeMessage message;
};

TEST(ResumeCodec, EveryMessageParsesAndIsWrittenBackByteForByte) {
  const std::vector<TAccepted> table = {
      {"V2", TResumeHello{2}},
      // A later version is still a hello; what it means is for the reader.
      {"V3", TResumeHello{3}},
      {"O", TResumeOffers{}},
      {"O " + kId, TResumeOffers{{kId}}},
      {"O " + kId + " " + kOtherId, TResumeOffers{{kId, kOtherId}}},
      {"O" + Repeat(" " + kId, 8), TResumeOffers{std::vector<std::string>(8, kId)}},
      {"P " + kProof, TResumeProof{kProof}},
      {"Y", TResumeAgreed{}},
      {"G 1 0 9000", TNumbered{1, 0, "9000"}},
      // The payload is the rest of the line, spaces and all.
      {"G 18446744073709551615 3  a b ", TNumbered{UINT64_MAX, 3, " a b "}},
      {"K 0", TReceivedCount{0}},
      {"K 18446744073709551615", TReceivedCount{UINT64_MAX}},
      {"I " + kId + " " + kOtherId, TLoadedGame{kId, kOtherId}},
      {"I " + kId + " -", TLoadedGame{kId, ""}},
      {"R 7 0 " + kHashA + " - - - 8 61000 7199000", Request(0, {kHashA, "", "", ""})},
      {"R 7 2 " + kHashB + " " + kHashA + " " + kHashB + " - 8 61000 7199000",
       Request(2, {kHashB, kHashA, kHashB, ""})},
      {"R 7 100000 " + kHashA + " " + kHashB + " " + kHashA + " " + kHashB + " 8 61000 7199000",
       Request(100000, {kHashA, kHashB, kHashA, kHashB})},
      {"F nogame", TResumeRefused{TRefusal::NoGame}},
      {"F proof", TResumeRefused{TRefusal::Proof}},
      {"F history", TResumeRefused{TRefusal::History}},
      {"F cancel", TResumeRefused{TRefusal::Cancel}},
      {"C 2 300 61000 0", TResumeClocks{2, 300, 61000, 0}},
      {"C 1 7199 7199000 7199000", TResumeClocks{1, 7199, 7199000, 7199000}},
  };
  for (const auto& [payload, message] : table) {
    SCOPED_TRACE(payload);
    const auto parsed = ParseResumeMessage(payload);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(*parsed == message);
    EXPECT_EQ(FormatResumeMessage(message), payload);
  }
}

TEST(ResumeCodec, RefusesEverythingButTheOneSpelling) {
  const std::string request =
      "R 7 5 " + kHashA + " " + kHashA + " " + kHashA + " " + kHashA + " 8 61000 7199000";
  ASSERT_TRUE(ParseResumeMessage(request).has_value());
  const auto withField = [&](std::size_t index, const std::string& value) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
      const auto space = request.find(' ', start);
      fields.push_back(request.substr(start, space - start));
      if (space == std::string::npos) break;
      start = space + 1;
    }
    fields[index] = value;
    std::string text = fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i) text += " " + fields[i];
    return text;
  };
  std::string upperId = kId;
  upperId[31] = 'F';
  const std::vector<std::string> refused = {
      "", " V2", "V2 ", "V", "V0", "V02", "V+2", "V-2", "V 2", "v2", "V2147483648", "Z", "Z 1",
      // The hello of the older version, whose peers this one does not resume with.
      "H1",
      // Offers: a space with nothing after it, a doubled space, tags of the
      // wrong shape (the older version's tag:time among them), more than the
      // limit.
      "O ", "O  " + kId, "O " + kId + " ", "O " + kId + ":1", "O " + upperId, "O " + kId.substr(1),
      "O " + kId + "0", "O" + Repeat(" " + kId, 9),
      // Proofs and agreement: exactly one proof of its shape; "Y" alone.
      "P", "P ", "P " + kProof.substr(1), "P " + kProof + "a", "P " + std::string(64, 'A'),
      "P " + kProof + " 1", "Y ", "Y 1", "YY",
      // Numbered: no payload, an empty one, seq 0, numbers that are not
      // plain, a number past 64 bits, a line break inside.
      "G", "G 1", "G 1 0", "G 1 0 ", "G 0 0 9000", "G 01 0 9000", "G +1 0 9000", "G 1 -0 9000", "G 1 00 9000",
      "G1 0 9000", "G  1 0 9000", "G 18446744073709551616 0 9000", "G 1 0 90\n00", "G 1 0 9000\r",
      // Received counts, ids, refusals: exactly one field, plainly written.
      "K", "K ", "K -1", "K 01", "K 18446744073709551616", "K 1 2", "K 1 ", "K x", "I", "I " + kId,
      "I " + kId + " 1", "I " + upperId + " -", "I " + kId.substr(2) + " -", "I - " + kId,
      "I " + kId + " - -", "F", "F ", "F other", "F Proof", "F nogame x", "F  nogame",
      // Clocks: a mode that is not one of the two, a limit or a clock past
      // the longest the wire carries, a field too few or too many.
      "C", "C 0 300 0 0", "C 3 300 0 0", "C 2 7200 0 0", "C 2 300 7199001 0", "C 2 300 0 -1", "C 2 300 0",
      "C 2 300 0 0 0", "C 02 300 0 0",
      // Requests: a field too few or too many, and every field's shape.
      withField(8, "7199000 1"), request.substr(0, request.rfind(' ')),
      "R " + kId + " " + kProof + request.substr(1), withField(1, "-1"), withField(1, "18446744073709551616"),
      withField(2, "100001"), withField(2, "05"), withField(3, "-"), withField(6, kHashA.substr(1)),
      withField(6, std::string(32, 'g')), withField(7, "+8"), withField(8, "7199001"), withField(8, "-1"),
      withField(9, "7199001"),
      // "-" stands exactly for the lengths below zero.
      "R 7 2 " + kHashA + " " + kHashA + " " + kHashA + " " + kHashA + " 8 0 0",
      "R 7 2 " + kHashA + " " + kHashA + " - - 8 0 0", "R 7 0 - - - - 8 0 0"};
  for (const auto& payload : refused) {
    SCOPED_TRACE(payload);
    EXPECT_FALSE(ParseResumeMessage(payload).has_value());
  }
}

TEST(ResumeIds, AreFreshThirtyTwoLowercaseHexDigits) {
  const auto first = NewGameId();
  const auto second = NewGameId();
  EXPECT_TRUE(IsGameId(first)) << first;
  EXPECT_TRUE(IsGameId(second)) << second;
  EXPECT_NE(first, second);
  EXPECT_TRUE(IsGameId(kId));
  for (const std::string& text : {std::string(), kId.substr(1), kId + "0", std::string(32, 'A'),
                                  std::string(32, 'g'), std::string("0011223344556677 8899aabbccddeef")}) {
    EXPECT_FALSE(IsGameId(text)) << text;
  }
}

TEST(ResumeIds, DerivedFromTheLinkSecretAndTheGameCount) {
  std::vector<std::uint8_t> secret(32);
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i);
  // The first 16 bytes of HMAC-SHA-256 under bytes 0..31 of "morvane game
  // id 1" and the count as 8 bytes, high first, computed independently with
  // Python's hmac module.
  EXPECT_EQ(DerivedGameId(secret, 1), "65b344730b4d67cc3f380c1c25db6025");
  EXPECT_EQ(DerivedGameId(secret, 2), DerivedGameId(secret, 2));
  EXPECT_NE(DerivedGameId(secret, 2), DerivedGameId(secret, 1));
  auto other = secret;
  other[0] ^= 1;
  EXPECT_NE(DerivedGameId(other, 1), DerivedGameId(secret, 1));
  // A link without a secret still gives every game an id of its own.
  const std::vector<std::uint8_t> none;
  EXPECT_TRUE(IsGameId(DerivedGameId(none, 1)));
  EXPECT_NE(DerivedGameId(none, 1), DerivedGameId(none, 1));
}

TEST(ResumeIds, GameSecretsAndLoadedIdsComeFromTheLinkSecret) {
  std::vector<std::uint8_t> secret(32);
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i);
  const std::string id = "0123456789abcdef0123456789abcdef";
  // HMAC-SHA-256 under bytes 0..31 of "morvane game secret 2" and the id,
  // and the first 16 bytes of it of "morvane loaded game id 2" and the
  // nonce, computed independently with Python's hmac module.
  EXPECT_EQ(Botan::hex_encode(GameSecret(secret, id), false),
            "351a74217251bb0e8b36da6f8949542c22df61a7e5b1f513a8b69006ca036ae9");
  EXPECT_EQ(LoadedGameId(secret, id), "a753643dee5ba89351e24aff7fcae8c8");
  EXPECT_TRUE(GameSecret({}, id).empty());
  EXPECT_NE(LoadedGameId({}, id), LoadedGameId({}, id));
}

TEST(ResumeIds, OfferAndLoadTagsNameAGameForOneSideOfOneLinkOnly) {
  std::vector<std::uint8_t> gameSecret(32);
  for (std::size_t i = 0; i < gameSecret.size(); ++i) gameSecret[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> link(32);
  for (std::size_t i = 0; i < link.size(); ++i) link[i] = static_cast<std::uint8_t>(100 + i);
  // The first 16 bytes of HMAC-SHA-256 under the game's secret (bytes 0..31)
  // of the label, the role and the link's secret (bytes 100..131), computed
  // independently with Python's hmac module.
  EXPECT_EQ(OfferTag(gameSecret, 'J', link), "a5641a5a558fe9a05a5f0fc55344bdf0");
  EXPECT_EQ(LoadTag(gameSecret, 'H', link), "1d96cf3a72149055cebdb374ed8a2562");
  // The other side, another link, another game, the other label: another tag.
  auto otherLink = link;
  otherLink[31] ^= 1;
  auto otherGame = gameSecret;
  otherGame[0] ^= 1;
  const std::string tag = OfferTag(gameSecret, 'J', link);
  for (const std::string& other : {OfferTag(gameSecret, 'H', link), OfferTag(gameSecret, 'J', otherLink),
                                   OfferTag(otherGame, 'J', link), LoadTag(gameSecret, 'J', link)})
    EXPECT_NE(other, tag);
  // Without a secret, or with a role that is none, a tag names nothing.
  EXPECT_NE(OfferTag({}, 'J', link), OfferTag({}, 'J', link));
  EXPECT_NE(OfferTag(gameSecret, 'X', link), OfferTag(gameSecret, 'X', link));
}

TEST(ResumeIds, OfferListsAreAlwaysFullSoTheyTellNoCount) {
  for (std::size_t real : {std::size_t{0}, std::size_t{3}, kMaxOfferedIds, kMaxOfferedIds + 2}) {
    SCOPED_TRACE(real);
    std::vector<std::string> tags(real, kId);
    const auto padded = PaddedOfferTags(tags);
    ASSERT_EQ(padded.size(), kMaxOfferedIds);
    for (std::size_t i = 0; i < padded.size(); ++i) {
      EXPECT_TRUE(IsGameId(padded[i]));
      if (i < real) {
        EXPECT_EQ(padded[i], kId);
      }
    }
    EXPECT_TRUE(ParseResumeMessage(FormatResumeMessage(TResumeOffers{padded})).has_value());
    EXPECT_EQ(HasTag(padded, kId), real > 0);
  }
}

// Sends from a ledger and takes on the other side, as two matches would.
class ResumeLedger : public ::testing::Test {
 protected:
  static TNumbered Parsed(const std::string& payload) {
    const auto message = ParseResumeMessage(payload);
    EXPECT_TRUE(message.has_value()) << payload;
    return std::get<TNumbered>(*message);
  }
  TGameLedger host_;
  TGameLedger joiner_;
};

TEST_F(ResumeLedger, NumbersFromOneAndKeepsUntilConfirmed) {
  EXPECT_EQ(host_.Number("9999400190", 0), "G 1 0 9999400190");
  EXPECT_EQ(host_.Number("tah1 e2-e4", 1), "G 2 1 tah1 e2-e4");
  EXPECT_EQ(host_.Sent(), 2u);
  EXPECT_EQ(host_.Kept(), 2u);
  EXPECT_THROW(host_.Number("", 1), std::invalid_argument);
  EXPECT_EQ(host_.Sent(), 2u);

  host_.Confirmed(1);
  EXPECT_EQ(host_.Kept(), 1u);
  // A count going backwards drops nothing more and brings nothing back.
  host_.Confirmed(0);
  EXPECT_EQ(host_.Kept(), 1u);
  host_.Confirmed(2);
  EXPECT_EQ(host_.Kept(), 0u);
  EXPECT_EQ(host_.Number("9000", 1), "G 3 1 9000");

  host_.Reset();
  EXPECT_EQ(host_.Sent(), 0u);
  EXPECT_EQ(host_.Kept(), 0u);
  EXPECT_EQ(host_.Number("9000", 0), "G 1 0 9000");
}

TEST_F(ResumeLedger, TakesEachSeqOnceAndRefusesGaps) {
  using A = TGameLedger::TArrival;
  EXPECT_EQ(joiner_.Arrived({1, 0, "a"}), A::New);
  EXPECT_EQ(joiner_.Arrived({1, 0, "a"}), A::Duplicate);
  EXPECT_EQ(joiner_.Arrived({0, 0, "a"}), A::Duplicate);
  EXPECT_EQ(joiner_.Arrived({3, 0, "c"}), A::Gap);
  EXPECT_EQ(joiner_.Received(), 1u);
  EXPECT_EQ(joiner_.Arrived({2, 0, "b"}), A::New);
  EXPECT_EQ(joiner_.Arrived({3, 0, "c"}), A::New);
  EXPECT_EQ(joiner_.Arrived({UINT64_MAX, 0, "z"}), A::Gap);
  EXPECT_EQ(joiner_.Received(), 3u);
}

TEST_F(ResumeLedger, SendsAgainExactlyWhatDidNotArriveAfterALoss) {
  std::vector<std::string> wire;
  wire.push_back(host_.Number("9999400190", 0));
  wire.push_back(host_.Number("tah1 e2-e4", 1));
  wire.push_back(host_.Number("tah1 g1-f3", 2));
  // The first two arrive and are confirmed; the third is lost with the link.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(joiner_.Arrived(Parsed(wire[i])), TGameLedger::TArrival::New);
  }
  host_.Confirmed(1);

  // The joiner's request says two arrived: only the third goes again, as it
  // was, and what the host had confirmed before is not needed.
  EXPECT_EQ(host_.NotReceived(joiner_.Received()), std::vector<std::string>{wire[2]});
  const auto unconfirmed = host_.Unconfirmed(joiner_.Received());
  ASSERT_EQ(unconfirmed.size(), 1u);
  EXPECT_EQ(unconfirmed[0], (TNumbered{3, 2, "tah1 g1-f3"}));
  EXPECT_EQ(host_.NotReceived(1).size(), 2u);
  EXPECT_TRUE(host_.NotReceived(3).empty());

  for (const auto& payload : host_.NotReceived(joiner_.Received())) {
    EXPECT_EQ(joiner_.Arrived(Parsed(payload)), TGameLedger::TArrival::New);
  }
  // Sent once more (the confirmation was lost too): a duplicate.
  EXPECT_EQ(joiner_.Arrived(Parsed(wire[2])), TGameLedger::TArrival::Duplicate);
  EXPECT_EQ(joiner_.Received(), 3u);
  host_.Confirmed(joiner_.Received());
  EXPECT_EQ(host_.Kept(), 0u);
  EXPECT_TRUE(host_.NotReceived(joiner_.Received()).empty());
}

TEST_F(ResumeLedger, AHostileCountNeitherDropsNorInventsMessages) {
  host_.Number("tah1 e2-e4", 0);
  host_.Number("tah1 g1-f3", 0);
  // More than was ever sent: nothing is dropped, so it can all go again.
  host_.Confirmed(5);
  EXPECT_EQ(host_.Kept(), 2u);
  host_.Confirmed(UINT64_MAX);
  EXPECT_EQ(host_.Kept(), 2u);
  EXPECT_TRUE(host_.NotReceived(5).empty());
  EXPECT_TRUE(host_.Unconfirmed(UINT64_MAX).empty());
  EXPECT_EQ(host_.NotReceived(0).size(), 2u);
}

class ResumeProofs : public ::testing::Test {
 protected:
  static std::vector<std::uint8_t> Bytes(std::uint8_t first) {
    std::vector<std::uint8_t> bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
  }
  const std::vector<std::uint8_t> gameSecret_ = Bytes(0);
  const std::vector<std::uint8_t> newLink_ = Bytes(100);
};

TEST_F(ResumeProofs, MatchesHmacSha256OfTheLabelRoleNewLinkSecretAndId) {
  // HMAC-SHA-256 under bytes 0..31 of "morvane resume 2" "J" bytes 100..131
  // and the id, computed independently with Python's hmac module.
  EXPECT_EQ(ResumeProof(gameSecret_, 'J', newLink_, kId),
            "d02b10914e517877f6436c52cd37284f6ed3fd3fccaf33423e8f8a6010036efa");
}

TEST_F(ResumeProofs, HoldsOnlyForTheSameRoleSecretsAndId) {
  const auto proof = ResumeProof(gameSecret_, 'H', newLink_, kId);
  ASSERT_EQ(proof.size(), kProofHexLength);
  EXPECT_TRUE(ProofHolds(gameSecret_, 'H', newLink_, kId, proof));

  auto otherGameSecret = gameSecret_;
  otherGameSecret[31] ^= 1;
  auto otherLink = newLink_;
  otherLink[0] ^= 1;
  std::string upper = proof;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string flipped = proof;
  flipped[63] = flipped[63] == '0' ? '1' : '0';
  const std::vector<std::uint8_t> none;
  struct TCase {
    const char* what;
    std::vector<std::uint8_t> gameSecret;
    char role;
    std::vector<std::uint8_t> newLink;
    std::string id;
    std::string proof;
  };
  const std::vector<TCase> cases = {
      {"the other role", gameSecret_, 'J', newLink_, kId, proof},
      {"another new link", gameSecret_, 'H', otherLink, kId, proof},
      {"another game", gameSecret_, 'H', newLink_, kOtherId, proof},
      {"another game secret", otherGameSecret, 'H', newLink_, kId, proof},
      {"no game secret", none, 'H', newLink_, kId, ResumeProof(none, 'H', newLink_, kId)},
      {"no new link secret", gameSecret_, 'H', none, kId, ResumeProof(gameSecret_, 'H', none, kId)},
      {"a role that is none", gameSecret_, 'X', newLink_, kId, ResumeProof(gameSecret_, 'X', newLink_, kId)},
      {"one digit changed", gameSecret_, 'H', newLink_, kId, flipped},
      {"upper case", gameSecret_, 'H', newLink_, kId, upper},
      {"cut short", gameSecret_, 'H', newLink_, kId, proof.substr(0, 63)},
      {"too long", gameSecret_, 'H', newLink_, kId, proof + "0"},
      {"empty", gameSecret_, 'H', newLink_, kId, ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ProofHolds(c.gameSecret, c.role, c.newLink, c.id, c.proof)) << c.what;
  }
}

TEST(ResumeHistoryHash, HashesTheFirstMovesEachEndedByALineBreak) {
  const std::vector<std::string> moves = {"e2-e4", "e7-e5", "Ng1-f3"};
  // The first 16 bytes of SHA-256("") and of SHA-256("e2-e4\ne7-e5\n").
  EXPECT_EQ(HistoryHash(moves, 0), kHashA);
  EXPECT_EQ(HistoryHash({}, 0), kHashA);
  EXPECT_EQ(HistoryHash(moves, 2), kHashB);
  // Only the first `count` moves count; the separator keeps the moves apart.
  EXPECT_EQ(HistoryHash(std::vector<std::string>{"e2-e4", "e7-e5", "d7-d5"}, 2), kHashB);
  EXPECT_NE(HistoryHash(std::vector<std::string>{"e2-e4", "e7-e6"}, 2), kHashB);
  EXPECT_NE(HistoryHash(std::vector<std::string>{"e2-e4e7-e5"}, 1), HistoryHash(moves, 2));
  EXPECT_THROW(HistoryHash(moves, 4), std::out_of_range);

  const auto hashes = HistoryHashes(moves);
  EXPECT_EQ(hashes, (std::array<std::string, kHistoryHashes>{HistoryHash(moves, 3), kHashB,
                                                             HistoryHash(moves, 1), kHashA}));
  EXPECT_EQ(HistoryHashes(std::vector<std::string>{"e2-e4"}),
            (std::array<std::string, kHistoryHashes>{HistoryHash(moves, 1), kHashA, "", ""}));
}

// Both sides of one game build their requests on a new link, send them over
// the wire and decide; the decision on each side is checked.
class ResumeDecision : public ::testing::Test {
 protected:
  static std::optional<TRefusal> Refusal(const TResumeDecision& decision) {
    if (decision.resume) return std::nullopt;
    return decision.why;
  }
  struct TSide {
    TResumeFacts facts;
    int inFlight = 0;  // own half-moves among what goes again
  };
  static TSide Side(int moves, std::uint64_t sent, std::uint64_t received) {
    static const std::vector<std::string> game = {"e2-e4", "e7-e5",  "Ng1-f3", "Nb8-c6", "Bf1-b5",
                                                  "a7-a6", "Bb5-a4", "Ng8-f6", "O-O",    "Bf8-e7"};
    TSide side;
    side.facts.longMoves.assign(game.begin(), game.begin() + moves);
    side.facts.sent = sent;
    side.facts.received = received;
    return side;
  }
  static TSide InFlight(TSide side, int moves) {
    side.inFlight = moves;
    return side;
  }
  // The request as the peer reads it off the wire.
  static TResumeRequest Sent(const TSide& side) {
    const auto request = MakeResumeRequest(side.facts);
    const auto parsed = ParseResumeMessage(FormatResumeMessage(request));
    EXPECT_TRUE(parsed.has_value());
    EXPECT_EQ(std::get<TResumeRequest>(*parsed), request);
    return request;
  }
  TResumeDecision HostDecides(bool oneClock = false) const {
    return DecideResume(Sent(host_), Sent(joiner_), host_.inFlight, oneClock);
  }
  TResumeDecision JoinerDecides(bool oneClock = false) const {
    return DecideResume(Sent(joiner_), Sent(host_), joiner_.inFlight, oneClock);
  }

  TSide host_;
  TSide joiner_;
};

TEST_F(ResumeDecision, BothSidesReachTheSameAnswer) {
  struct TCase {
    const char* what;
    TSide host;
    TSide joiner;
    std::optional<TRefusal> hostRefuses;  // nothing: resumes
    std::optional<TRefusal> joinerRefuses;
  };
  const std::vector<TCase> cases = {
      {"nothing in flight", Side(4, 4, 4), Side(4, 4, 4), {}, {}},
      {"the host's move in flight", InFlight(Side(5, 5, 4), 1), Side(4, 4, 4), {}, {}},
      {"the joiner's move in flight", Side(4, 4, 4), InFlight(Side(5, 5, 4), 1), {}, {}},
      {"three half-moves in flight", InFlight(Side(7, 7, 4), 3), Side(4, 4, 4), {}, {}},
      {"four half-moves apart", InFlight(Side(8, 8, 4), 4), Side(4, 4, 4), TRefusal::History,
       TRefusal::History},
      {"the host missed a move it should have", Side(5, 5, 4), Side(4, 4, 4), TRefusal::History, {}},
      {"the host would send again a move the joiner has",
       InFlight(Side(4, 4, 4), 1),
       Side(4, 4, 4),
       TRefusal::History,
       {}},
      {"the host's extra move was received", InFlight(Side(5, 5, 4), 1), Side(4, 4, 5), TRefusal::History,
       TRefusal::History},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_ = c.host;
    joiner_ = c.joiner;
    const auto hostDecision = HostDecides();
    const auto joinerDecision = JoinerDecides();
    EXPECT_EQ(Refusal(hostDecision), c.hostRefuses);
    EXPECT_EQ(Refusal(joinerDecision), c.joinerRefuses);
  }
}

TEST_F(ResumeDecision, HistoriesThatParted) {
  host_ = Side(4, 4, 4);
  joiner_ = Side(4, 4, 4);
  joiner_.facts.longMoves[3] = "Ng8-f6";
  EXPECT_EQ(HostDecides().why, TRefusal::History);
  EXPECT_FALSE(JoinerDecides().resume);
  // Also when the longer one parted before the shorter one's end.
  host_ = InFlight(Side(5, 5, 4), 1);
  host_.facts.longMoves[1] = "c7-c5";
  EXPECT_EQ(HostDecides().why, TRefusal::History);
  EXPECT_EQ(JoinerDecides().why, TRefusal::History);
}

TEST_F(ResumeDecision, ClocksGoOnFromTheLargerValue) {
  host_ = Side(4, 4, 4);
  joiner_ = Side(4, 4, 4);
  // Each side's own clock ran a little further than the other saw it.
  host_.facts.ownMs = 60000;
  host_.facts.opponentMs = 50000;
  joiner_.facts.ownMs = 52000;
  joiner_.facts.opponentMs = 58000;
  auto decision = HostDecides();
  ASSERT_TRUE(decision.resume);
  EXPECT_EQ(decision.ownMs, 60000);
  EXPECT_EQ(decision.opponentMs, 52000);
  decision = JoinerDecides();
  ASSERT_TRUE(decision.resume);
  EXPECT_EQ(decision.ownMs, 52000);
  EXPECT_EQ(decision.opponentMs, 60000);

  // One clock for both: the larger of the two sides' values.
  host_.facts.ownMs = host_.facts.opponentMs = 28000;
  joiner_.facts.ownMs = joiner_.facts.opponentMs = 30000;
  for (const auto& d : {HostDecides(true), JoinerDecides(true)}) {
    ASSERT_TRUE(d.resume);
    EXPECT_EQ(d.ownMs, 30000);
    EXPECT_EQ(d.opponentMs, 30000);
  }

  // A clock below zero at the loss goes out as zero.
  host_.facts.ownMs = -300;
  EXPECT_EQ(MakeResumeRequest(host_.facts).ownMs, 0);
}

TEST(ResumeRedial, DialsAtTheLossThenEveryTwoFourAndEightSeconds) {
  using Clock = TRedialSchedule::Clock;
  const Clock::time_point lost{1000h};
  const TRedialSchedule schedule(lost);
  std::vector<int> attempts;
  std::optional<Clock::time_point> next = schedule.NextAttempt(lost - 1ms);
  while (next) {
    attempts.push_back(
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(*next - lost).count()));
    next = schedule.NextAttempt(*next);
  }
  const std::vector<int> expected = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 24,  28,  32,
                                     36, 40, 44, 48, 52, 56, 60, 68, 76, 84, 92, 100, 108, 116};
  EXPECT_EQ(attempts, expected);

  // Between attempts (a late timer), the next one on the same grid.
  struct TCase {
    std::chrono::milliseconds now;
    std::optional<std::chrono::milliseconds> next;
  };
  const std::vector<TCase> cases = {
      {-5000ms, 0ms},     {1ms, 2000ms},        {19999ms, 20000ms}, {20001ms, 24000ms}, {59999ms, 60000ms},
      {60001ms, 68000ms}, {115999ms, 116000ms}, {116000ms, {}},     {120000ms, {}},     {600000ms, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now.count());
    const auto at = schedule.NextAttempt(lost + c.now);
    std::optional<std::chrono::milliseconds> since;
    if (at) since = std::chrono::duration_cast<std::chrono::milliseconds>(*at - lost);
    EXPECT_EQ(since, c.next);
  }

  // A shorter limit cuts the same grid.
  const TRedialSchedule shorter(lost, 30s);
  EXPECT_EQ(shorter.NextAttempt(lost + 24s), lost + 28s);
  EXPECT_FALSE(shorter.NextAttempt(lost + 28s).has_value());
}

TEST(ResumeRedial, CountsWholeSecondsLeftUpToTheLimit) {
  using Clock = TRedialSchedule::Clock;
  const Clock::time_point lost{1000h};
  const TRedialSchedule schedule(lost);
  struct TCase {
    std::chrono::milliseconds since;
    int left;
    bool expired;
  };
  const std::vector<TCase> cases = {
      {0ms, 120, false},    {1ms, 120, false},    {999ms, 120, false}, {1000ms, 119, false},
      {119001ms, 1, false}, {119999ms, 1, false}, {120000ms, 0, true}, {500000ms, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.since.count());
    EXPECT_EQ(schedule.SecondsLeft(lost + c.since), c.left);
    EXPECT_EQ(schedule.Expired(lost + c.since), c.expired);
  }
}

}  // namespace
