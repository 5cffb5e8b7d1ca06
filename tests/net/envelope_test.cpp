// The message envelope: connection keys, enciphering of tagged messages, and
// what a received text turns into.
#include "core/Passphrases.h"
#include "core/StrCipher.h"
#include "net/Envelope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>

namespace {

// '0' is 48 and 'z' is 122, so the range holds 122 - 48 + 1 = 75 characters, punctuation such as
// ':' and '[' among them. An empty key passes, so the length needs a check of its own.
bool AllKeyChars(const std::string& key) {
  for (char c : key)
    if (c < '0' || c > 'z') return false;
  return true;
}

// What repeated leftmost removal of typing notices gives, done the slow way.
std::string RemoveNoticesSlowly(std::string text) {
  // The search starts from the front again after each removal, so a notice formed by the joined
  // ends is found too: "/~^/~^@/@/" loses the five characters at index 3, becomes "/~^@/" and then
  // empty. Each pass shortens the text, so the loop ends.
  for (std::size_t at; (at = text.find(kTypingTag)) != std::string::npos;) text.erase(at, kTagLength);
  return text;
}

}  // namespace

TEST(ConnectionKey, IsMadeOfTheSeventyFiveCharacters) {
  std::set<char> seen;
  std::set<std::string> keys;
  for (int i = 0; i < 300; ++i) {
    const std::string key = MakeConnectionKey();
    ASSERT_EQ(key.size(), kConnectionKeyLength);
    ASSERT_TRUE(AllKeyChars(key)) << key;
    // Characters are pooled over all the keys. Since each one has passed the range check, a pool
    // of 75 means that none is left out.
    seen.insert(key.begin(), key.end());
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 300u) << "keys repeat";
  // 19200 draws: every one of the 75 characters shows up.
  EXPECT_EQ(seen.size(), 75u);
}

TEST(ConnectionKey, WrapsToEightyEightCharactersAndBack) {
  const std::string key = MakeConnectionKey();
  const std::string wrapped = WrapConnectionKey(key);
  // The 64 key characters make 21 groups of three bytes with one byte left over, so base64 needs
  // 22 groups of four: 88 characters, the last two being padding.
  EXPECT_EQ(wrapped.size(), kWrappedKeyLength);
  // Holds only while the network passphrase variable is unset in the environment of the test run.
  EXPECT_EQ(wrapped, EncipherString(kDefaultNetworkPassphrase, key));
  EXPECT_EQ(UnwrapConnectionKey(wrapped), key);
  EXPECT_TRUE(IsWrappedConnectionKey(wrapped));
}

TEST(ConnectionKey, RejectsWhatIsNotAWrappedKey) {
  const std::string key = MakeConnectionKey();
  const std::string good = WrapConnectionKey(key);
  std::string badChar = good;
  badChar[10] = '*';
  std::string spaced = key;
  spaced[3] = ' ';
  // The spaced and '{' keys are wrapped properly and have the right length, so only the check of
  // the unwrapped characters can refuse them. "AAAA" puts three bytes where one byte and padding
  // stood: 63 + 3 = 66.
  const std::string cases[] = {
      "",
      good.substr(0, 87),
      good + "A",
      good.substr(0, 84) + "AAAA",                       // 88 characters but 66 bytes
      badChar,                                           // outside the alphabet
      EncipherString(kDefaultSavedGamePassphrase, key),  // another network passphrase
      WrapConnectionKey(spaced),                         // a character the key may not hold
      WrapConnectionKey(std::string(64, '{')),           // 123, just above 'z'
      std::string(86, 'A') + "==",
  };
  for (const auto& c : cases) EXPECT_FALSE(IsWrappedConnectionKey(c)) << c;
}

TEST(ConnectionKey, NetworkPassphraseSettingIsUsed) {
  const std::string key = MakeConnectionKey();
  setenv(kNetworkPassphraseVariable, "our own network", 1);
  const std::string wrapped = WrapConnectionKey(key);
  // EXPECT rather than ASSERT: a failure here must still reach the unsetenv below, or the setting
  // would leak into later tests in this process.
  EXPECT_EQ(wrapped, EncipherString("our own network", key));
  EXPECT_TRUE(IsWrappedConnectionKey(wrapped));
  // The same text is judged again after the setting is gone, which also shows that the passphrase
  // is looked up at each call and not kept from the first.
  unsetenv(kNetworkPassphraseVariable);
  EXPECT_FALSE(IsWrappedConnectionKey(wrapped)) << "a peer with another passphrase must not pass";
}

TEST(Envelope, EncodesUnderTheUnwrappedKey) {
  const std::string key = MakeConnectionKey();
  const std::string wrapped = WrapConnectionKey(key);
  const std::string text = EncodeMessage(wrapped, kChatTag, "Ahoj, ako sa máš?");
  // Callers hand over the wrapped key, but the cipher's passphrase is the bare one, and the tag
  // stands directly before the body.
  EXPECT_EQ(text, EncipherString(key, "/cht/Ahoj, ako sa máš?"));
  EXPECT_EQ(DecodeMessage(wrapped, text), "/cht/Ahoj, ako sa máš?");
  EXPECT_EQ(DecodeMessage(wrapped, EncodeMessage(wrapped, kDisconnectTag, "")), "/odp/");
  EXPECT_EQ(DecodeMessage(wrapped, ""), "");
  // The same message under another connection's key is noise.
  EXPECT_NE(DecodeMessage(WrapConnectionKey(MakeConnectionKey()), text), "/cht/Ahoj, ako sa máš?");
}

TEST(Envelope, StripsTypingNotices) {
  const struct {
    std::string in;
    std::string out;
    bool seen;
  } cases[] = {
      {"/~^@/", "", true},
      {"/~^@//~^@//~^@/", "", true},
      {"/~^@//hra/5755tah1e4tah0e2-e4", "/hra/5755tah1e4tah0e2-e4", true},
      {"/hra/57/~^@/55", "/hra/5755", true},
      {"/~^/~^@/@/", "", true},     // a removal joins a new notice
      {"/~^@/~^@/", "~^@/", true},  // overlapping: the leftmost goes
      {"/cht/typed /~^@/ literally", "/cht/typed /~^@/ literally", false},
      {"/~^@//cht/x", "/~^@//cht/x", false},  // a chat is never searched
      {"/~^@//nck/Eva", "/~^@//nck/Eva", false},
      {"/hra/0005", "/hra/0005", false},
      {"", "", false},
  };
  // In the overlapping case "/~^@/~^@/" the two notices share the middle slash. Removing the first
  // takes that slash along, and the remaining "~^@/" is no notice.
  for (const auto& c : cases) {
    const TStrippedText r = StripTypingNotices(c.in);
    EXPECT_EQ(r.text, c.out) << c.in;
    EXPECT_EQ(r.typingSeen, c.seen) << c.in;
  }

  // Against the slow definition, on texts made of the notice's characters.
  std::mt19937 rng(3);
  // None of these letters can spell a chat or nick tag, so the texts that are exempt from the
  // search never come up and the slow version is a fair reference.
  const std::string letters = "/~^@x";
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1), length(0, 40);
  for (int i = 0; i < 5000; ++i) {
    std::string s(length(rng), ' ');
    for (char& c : s) c = letters[pick(rng)];
    const std::string expected = RemoveNoticesSlowly(s);
    const TStrippedText r = StripTypingNotices(s);
    ASSERT_EQ(r.text, expected) << s;
    // A removal always shortens the text, so a notice was seen exactly when the result differs
    // from the input.
    ASSERT_EQ(r.typingSeen, expected != s) << s;
  }
}

TEST(Envelope, ClassifiesMessages) {
  const struct {
    std::string plain;
    // True while the opponent's nick is still unknown; only then is a nick message accepted.
    bool nickEmpty;
    TMessageKind kind;
    // Chat text comes back without its tag, while nick, disconnect and game messages keep theirs.
    // Ignored ones come back empty.
    std::string text;
    std::string nick;
  } cases[] = {
      {"/cht/hello", true, TMessageKind::Chat, "hello", ""},
      {"/cht/", false, TMessageKind::Chat, "", ""},
      {"/cht/line one\nline /~^@/ two", false, TMessageKind::Chat, "line one\nline /~^@/ two", ""},
      {"/nck/Peter", true, TMessageKind::Nick, "/nck/Peter", "Peter"},
      {"/nck/Peter", false, TMessageKind::Ignored, "", ""},  // a second nick
      {"/nck/", true, TMessageKind::Nick, "/nck/", ""},
      {"/odp/", true, TMessageKind::Disconnect, "/odp/", ""},
      {"/odp/x", false, TMessageKind::Ignored, "", ""},
      {"/hra/5755tah1e4tah0e2-e4", false, TMessageKind::Game, "/hra/5755tah1e4tah0e2-e4", ""},
      {"/hra/", false, TMessageKind::Game, "/hra/", ""},
      {"", true, TMessageKind::Ignored, "", ""},
      {"hello", true, TMessageKind::Ignored, "", ""},
      {"/cht", true, TMessageKind::Ignored, "", ""},
      {"x/cht/hello", true, TMessageKind::Ignored, "", ""},
  };
  for (const auto& c : cases) {
    const TClassifiedMessage m = ClassifyMessage(c.plain, c.nickEmpty);
    EXPECT_EQ(m.kind, c.kind) << c.plain;
    EXPECT_EQ(m.text, c.text) << c.plain;
    EXPECT_EQ(m.nick, c.nick) << c.plain;
  }
}

TEST(Envelope, InterpretsReceivedChunks) {
  const std::string wrapped = WrapConnectionKey(MakeConnectionKey());

  // A client without a key takes the chunk as the key.
  TChunkOutcome key = InterpretChunk(wrapped, "", true, true);
  EXPECT_TRUE(key.keyMessage);
  EXPECT_TRUE(key.keyValid);
  // With no key held yet, even an unusable chunk counts as a key message, so the caller can tell a
  // bad key from an ignored message.
  key = InterpretChunk("not a key", "", true, true);
  EXPECT_TRUE(key.keyMessage);
  EXPECT_FALSE(key.keyValid);

  // The deciphered notice is stripped to an empty text, which classifies as Ignored. The
  // typingSeen flag is all that remains of it.
  const TChunkOutcome typing = InterpretChunk(EncodeMessage(wrapped, kTypingTag, ""), wrapped, true, false);
  EXPECT_FALSE(typing.keyMessage);
  EXPECT_TRUE(typing.typingSeen);
  EXPECT_EQ(typing.message.kind, TMessageKind::Ignored);

  const TChunkOutcome chat =
      InterpretChunk(EncodeMessage(wrapped, kChatTag, "a /~^@/ b"), wrapped, false, false);
  EXPECT_FALSE(chat.typingSeen);
  EXPECT_EQ(chat.message.kind, TMessageKind::Chat);
  EXPECT_EQ(chat.message.text, "a /~^@/ b");

  // The last argument says that no nick is known yet; with false the same chunk would be ignored.
  const TChunkOutcome nick = InterpretChunk(EncodeMessage(wrapped, kNickTag, "Eva"), wrapped, false, true);
  EXPECT_EQ(nick.message.kind, TMessageKind::Nick);
  EXPECT_EQ(nick.message.nick, "Eva");

  // Valid base64 that was never enciphered under this key: it deciphers to bytes without a known
  // tag and is dropped as an ordinary ignored message.
  const TChunkOutcome noise = InterpretChunk("AAAAAAAAAAAA", wrapped, false, true);
  EXPECT_EQ(noise.message.kind, TMessageKind::Ignored);
  EXPECT_TRUE(noise.message.text.empty());
}
