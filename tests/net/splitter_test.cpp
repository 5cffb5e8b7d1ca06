// Finding whole messages in the byte stream, without sockets.
#include "net/Envelope.h"
#include "net/MessageStream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = TMessageSplitter::Clock;

// Feeds enciphered text to a TMessageSplitter in pieces cut at awkward places and checks which
// chunks Take hands back, and when. Enc builds the messages under the fixture's key; the tests
// join or cut them, pass them to Feed and compare the chunks with the originals or with their
// deciphered text. Time is an argument of Feed and Take, so a test steps from 49 ms to 50 ms by
// adding to t0 and needs no sleep. A splitter built with the key looks for messages at once, while
// one built with an empty key first takes the key from the stream.
class Splitter : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for every test, so this runs once per test; Enc and the
  // splitters inside one test must share the result.
  const std::string key = WrapConnectionKey(MakeConnectionKey());
  const Clock::time_point t0 = Clock::time_point{} + 1h;

  std::string Enc(std::string_view tag, std::string_view payload) const {
    return EncodeMessage(key, tag, payload);
  }
  // Order is kept, one text per chunk, so a lost, extra or swapped chunk shows up in a plain
  // vector comparison.
  std::vector<std::string> Decoded(const std::vector<std::string>& chunks) const {
    std::vector<std::string> out;
    for (const auto& c : chunks) out.push_back(DecodeMessage(key, c));
    return out;
  }
};

// Payload lengths for every padding of the Base64 text: 5 + n bytes.
const std::string kPayloads[] = {"", "a", "ab", "hello", "5755tah1e4tah0e2-e4", "0005", "9999411090"};

}  // namespace

TEST_F(Splitter, TwoMessagesInOneReadBothArrive) {
  // 7 x 7 pairs, each on a fresh splitter so that no held text leaks from one pair into the next.
  for (const auto& p1 : kPayloads)
    for (const auto& p2 : kPayloads) {
      TMessageSplitter s(key);
      const std::string m1 = Enc(kGameTag, p1), m2 = Enc(kChatTag, p2);
      s.Feed(m1 + m2, t0);
      auto now = s.Take(t0);
      // The first is known whole at once: the second starts with a tag.
      ASSERT_GE(now.size(), 1u) << p1 << " / " << p2;
      EXPECT_EQ(now[0], m1);
      // The second message may already have come with the first Take if it ends in '='. With
      // payload "a" it is 6 bytes, 8 characters without padding, and comes out here; joining both
      // results covers either case.
      auto later = s.Take(t0 + 50ms);
      now.insert(now.end(), later.begin(), later.end());
      EXPECT_EQ(now, (std::vector<std::string>{m1, m2})) << p1 << " / " << p2;
      EXPECT_EQ(s.Pending(), 0u);
    }
}

TEST_F(Splitter, MessageStartingWithATagInsideIsNotCut) {
  // "/cht/h" deciphers to a tagged prefix of "/cht/hello": only what follows
  // tells that it is not a message by itself.
  for (const std::string text : {"hello", "hello world, 3 bytes", "/cht/inside/hra/too/odp/", "ab"}) {
    TMessageSplitter s(key);
    const std::string m = Enc(kChatTag, text);
    s.Feed(m, t0);
    // Past the 50 ms window, so a message cut in two would have given up its tail as well and the
    // count would be 2.
    const auto chunks = s.Take(t0 + 60ms);
    ASSERT_EQ(chunks.size(), 1u) << text;
    EXPECT_EQ(DecodeMessage(key, chunks[0]), "/cht/" + text);
  }
}

TEST_F(Splitter, PiecesWithinTheWindowMakeOneMessage) {
  const std::string m = Enc(kChatTag, std::string(300, 'x') + " end");  // 309 bytes: no padding
  ASSERT_NE(m.back(), '=');
  TMessageSplitter s(key);
  auto t = t0;
  std::vector<std::string> got;
  // 309 bytes make 412 characters: eleven pieces of 37 and a last one of 5. As 37 is no multiple
  // of 4, most cuts fall inside a Base64 group.
  for (std::size_t at = 0; at < m.size(); at += 37) {
    s.Feed(m.substr(at, 37), t);
    t += 40ms;  // each piece 40 ms after the one before
    // t has already moved on, so this asks 39 ms after the piece just fed. The window has to
    // restart with every piece: the whole transfer takes far longer than 50 ms.
    const auto part = s.Take(t - 1ms);
    got.insert(got.end(), part.begin(), part.end());
    EXPECT_TRUE(got.empty()) << "handed on before it was whole, at " << at;
  }
  EXPECT_TRUE(s.Take(t + 9ms).empty());  // 49 ms after the last piece
  EXPECT_EQ(s.Take(t + 10ms), std::vector<std::string>{m});
}

TEST_F(Splitter, TailIsHeldForTheWindowUnlessPadded) {
  // Padding closes a message. "a" gives 5 + 1 = 6 bytes, 8 characters with no '=', so more could
  // follow and it is held; "ab" gives 7 bytes, 12 characters ending in "==", and goes out at once.
  const struct {
    std::string payload;
    bool atOnce;
  } cases[] = {{"", true}, {"a", false}, {"ab", true}, {"abc", true}, {"abcd", false}};
  for (const auto& c : cases) {
    TMessageSplitter s(key);
    const std::string m = Enc(kGameTag, c.payload);
    s.Feed(m, t0);
    EXPECT_EQ(s.Take(t0 + 49ms).size(), c.atOnce ? 1u : 0u) << c.payload;
    const auto rest = s.Take(t0 + 50ms);
    EXPECT_EQ(rest.size(), c.atOnce ? 0u : 1u) << c.payload;
    EXPECT_EQ(s.Pending(), 0u);
  }
}

// A long message (a saved game) whose second half comes late, and a text
// that cannot be whole: both wait for the long window, not the short one.
TEST_F(Splitter, LongOrUnfinishedTextWaitsForTheLongWindow) {
  // 5 + 3 + 40960 = 40968 bytes, a multiple of 3, so the 54624 characters end without padding.
  const std::string nac = Enc(kGameTag, "nac" + std::string(40 * 1024, 's'));
  const std::string shortOne = Enc(kGameTag, "ab");
  // All three cuts leave an unfinished group of four: 27313 and 27310 characters of the long
  // message, 6 of the short one's 12.
  for (const auto& [message, cut] : {std::pair{nac, nac.size() / 2 + 1}, std::pair{nac, nac.size() / 2 - 2},
                                     std::pair{shortOne, std::size_t{6}}}) {
    TMessageSplitter s(key);
    s.Feed(message.substr(0, cut), t0);
    EXPECT_TRUE(s.Take(t0 + 200ms).empty()) << cut;
    ASSERT_TRUE(s.DueAt().has_value());
    // With a single Feed at t0 the due time is counted from there; the empty Take at 200 ms must
    // not have moved it.
    EXPECT_EQ(*s.DueAt(), t0 + TMessageSplitter::kLongWindow);
    s.Feed(message.substr(cut), t0 + 200ms);
    EXPECT_EQ(s.Take(t0 + 200ms + TMessageSplitter::kLongWindow), std::vector<std::string>{message}) << cut;
  }
}

TEST_F(Splitter, EndOfStreamHandsOnTheRest) {
  TMessageSplitter s(key);
  const std::string m = Enc(kGameTag, "ab");
  // 10 characters are two full groups and half a third, so without the end of the stream this
  // would go on waiting.
  s.Feed(m.substr(0, 10), t0);
  EXPECT_TRUE(s.Take(t0).empty());
  s.EndOfStream();
  // Same time as the Take before: the end releases the text without any window, cut short as it
  // is. The receiver has to cope with such a fragment.
  EXPECT_EQ(s.Take(t0), std::vector<std::string>{m.substr(0, 10)});
  s.Feed(m, t0);
  EXPECT_TRUE(s.Take(t0 + 1s).empty()) << "nothing counts after the end";
}

TEST_F(Splitter, ClientTakesTheFirstEightyEightCharactersAsKey) {
  const std::string m1 = Enc(kNickTag, "Server-Sam"), m2 = Enc(kTypingTag, "");
  const std::string stream = key + m1 + m2;
  // Whole, and one character at a time.
  for (std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{87}}) {
    // The empty key makes the splitter read it from the stream. Pieces of 87 stop one character
    // short of it, so the second piece brings the key's last character together with the first
    // message.
    TMessageSplitter s("");
    std::vector<std::string> got;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      s.Feed(stream.substr(at, piece), t0);
      const auto part = s.Take(t0);
      got.insert(got.end(), part.begin(), part.end());
    }
    const auto rest = s.Take(t0 + 50ms);
    got.insert(got.end(), rest.begin(), rest.end());
    // The key comes out as the first chunk, ahead of the messages, so a caller has to treat that
    // chunk differently from the rest.
    EXPECT_EQ(got, (std::vector<std::string>{key, m1, m2})) << "pieces of " << piece;
    EXPECT_EQ(s.WrappedKey(), key);
  }
}

// A key that stops early is not kept back for good. The splitter passes on what it has, and
// checking it with IsWrappedConnectionKey is left to the receiver.
TEST_F(Splitter, ShortKeyIsHandedOnAfterTheWindow) {
  TMessageSplitter s("");
  s.Feed(key.substr(0, 40), t0);
  EXPECT_TRUE(s.Take(t0 + 49ms).empty());
  const auto chunks = s.Take(t0 + 50ms);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0], key.substr(0, 40));
  EXPECT_FALSE(IsWrappedConnectionKey(chunks[0]));
}

TEST_F(Splitter, RandomStreamsInRandomPiecesComeOutWhole) {
  // A fixed seed repeats the same streams on every run with the same library, so a failing round
  // can be reproduced.
  std::mt19937 rng(11);
  const std::string_view tags[] = {kNickTag, kChatTag, kTypingTag, kGameTag, kDisconnectTag};
  std::uniform_int_distribution<int> tag(0, 4), len(0, 120), byte(0, 255), piece(1, 200);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> sent;
    std::string stream;
    for (int i = 0; i < 20; ++i) {
      std::string payload(static_cast<std::size_t>(len(rng)), '\0');
      for (char& c : payload) c = static_cast<char>(byte(rng));
      sent.push_back(Enc(tags[tag(rng)], payload));
      stream += sent.back();
    }
    TMessageSplitter s(key);
    std::vector<std::string> got;
    auto t = t0;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t n = static_cast<std::size_t>(piece(rng));
      // The last n may reach past the end; substr clips it, and the loop stops before at could
      // exceed the size, where substr would throw.
      s.Feed(stream.substr(at, n), t);
      at += n;
      // Must stay below the 50 ms window, or a message still in pieces could be handed on
      // unfinished.
      t += 10ms;
      const auto part = s.Take(t);
      got.insert(got.end(), part.begin(), part.end());
    }
    const auto rest = s.Take(t + 50ms);
    got.insert(got.end(), rest.begin(), rest.end());
    ASSERT_EQ(got, sent) << "round " << round;
  }
}

TEST_F(Splitter, NoiseIsHandedOnAsItIsAndDoesNotHideWhatFollows) {
  TMessageSplitter s(key);
  const std::string noise = "QUJDREVGR0hJSktM";  // 16 Base64 characters that are no message of ours
  const std::string m = Enc(kChatTag, "after the noise");
  s.Feed(noise + m, t0);
  const auto chunks = s.Take(t0 + 50ms);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], noise);
  EXPECT_EQ(DecodeMessage(key, chunks[1]), "/cht/after the noise");
  EXPECT_FALSE(StartsWithTag(DecodeMessage(key, chunks[0])));
}

TEST_F(Splitter, OversizedMessageIsDroppedWhole) {
  constexpr std::size_t cap = 4096;
  const std::string huge = Enc(kChatTag, std::string(cap, 'h'));  // about 5.5 KiB of text
  const std::string after = Enc(kGameTag, "0005");
  // The last size takes in the 16 characters of "before" as well, so its first piece ends 4
  // characters short of the huge message's end, and the dropping must carry on into the next Feed.
  for (std::size_t piece : {std::size_t{100}, std::size_t{3000}, huge.size() + after.size()}) {
    TMessageSplitter s(key, 50ms, cap);
    const std::string stream = Enc(kChatTag, "before") + huge + after;
    std::vector<std::string> got;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      s.Feed(stream.substr(at, piece), t0);
      // Checked before Take, so Feed itself has to keep to the cap, even when one piece is larger
      // than the cap.
      EXPECT_LE(s.Pending(), cap) << "pieces of " << piece;
      const auto part = s.Take(t0);
      got.insert(got.end(), part.begin(), part.end());
    }
    const auto rest = s.Take(t0 + 50ms);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(Decoded(got), (std::vector<std::string>{"/cht/before", "/hra/0005"})) << "pieces of " << piece;
  }
}

TEST_F(Splitter, EndlessNoiseStaysUnderTheCap) {
  constexpr std::size_t cap = 4096;
  TMessageSplitter s(key, 50ms, cap);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string junk(1000, '\0');
  for (int i = 0; i < 200; ++i) {
    for (char& c : junk) c = static_cast<char>(byte(rng));
    // The time stays at t0, so no window runs out and the cap alone bounds the text: 200000 bytes
    // go in, about 48 times the cap.
    s.Feed(junk, t0);
    ASSERT_LE(s.Pending(), cap);
    s.Take(t0);
  }
}
