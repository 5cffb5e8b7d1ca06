// The string cipher against vectors from an independent implementation, and
// the properties that both peers and every saved game rely on.
#include "core/Passphrases.h"
#include "core/StrCipher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the string cipher against known rows and against properties that hold for any text.
// ReadVectors turns a tab-separated file into rows with SplitTabs and FromHex, and LoadVectors
// picks the file; the first test then enciphers and deciphers every row. The others make their own
// input: random bytes, common prefixes, a wrong passphrase and damaged Base64. They pass the
// default passphrases directly, so the environment variables matter only to the last test, which
// sets and clears them.
struct Vector {
  std::string passphrase;
  std::string plain;
  std::string cipher;
};

// Two digits make one byte: "2f63" gives "/c". A single digit left at the end is dropped, and
// std::stoi throws if a pair does not start with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Empty fields are kept, also at the end: "p\t\t" gives "p", "" and "". A row with empty plain and
// cipher text therefore still has its three fields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  return fields;
}

// Rows of a vectors file: passphrase, plain text in hex, cipher text.
std::vector<Vector> ReadVectors(const std::string& path) {
  std::vector<Vector> rows;
  // A file that cannot be opened makes the first getline fail and gives no rows, which is what
  // LoadVectors goes by.
  std::ifstream in(path);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    // With CRLF line ends the '\r' would otherwise stick to the last field, the cipher text, and
    // break the comparison.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) {
      header = false;
      continue;
    }
    if (line.empty()) continue;
    const auto fields = SplitTabs(line);
    if (fields.size() != 3) {
      // ADD_FAILURE marks the test as failed but lets reading go on; the ASSERT macros cannot be
      // used in a function that returns a value.
      ADD_FAILURE() << "malformed vector line in " << path << ": " << line;
      continue;
    }
    rows.push_back({fields[0], FromHex(fields[1]), fields[2]});
  }
  return rows;
}

// The shared vectors when they are there, else the copy kept with the tests.
std::vector<Vector> LoadVectors() {
  auto rows = ReadVectors(MORVANE_STRCIPHER_VECTORS);
  if (rows.empty()) rows = ReadVectors(MORVANE_STRCIPHER_VECTORS_COPY);
  return rows;
}

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
  // The standard does not allow char as the type of this distribution, hence int and the cast
  // below.
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(byte(rng));
  return s;
}

const std::string kPass(kDefaultNetworkPassphrase);

}  // namespace

TEST(StrCipher, MatchesVectorsBothWays) {
  const auto vectors = LoadVectors();
  // Without this check an empty list would skip the loop and the test would pass having compared
  // nothing.
  ASSERT_FALSE(vectors.empty()) << "no cipher vectors found in " << MORVANE_STRCIPHER_VECTORS << " or "
                                << MORVANE_STRCIPHER_VECTORS_COPY;
  for (const auto& v : vectors) {
    EXPECT_EQ(EncipherString(v.passphrase, v.plain), v.cipher) << "passphrase " << v.passphrase;
    EXPECT_EQ(DecipherString(v.passphrase, v.cipher), v.plain) << "cipher " << v.cipher;
  }
}

TEST(StrCipher, RoundTripsAnyBytes) {
  std::mt19937 rng(7);
  // The zero byte is built by count, because a literal starting with "\0" would convert to an
  // empty string.
  const std::vector<std::string> passphrases = {kPass, "", "x", std::string(1, '\0') + "\xff\x80"};
  std::vector<std::string> texts = {"", std::string(1, '\0'), std::string(40, '\0'), "\x80\x81\xfe\xff"};
  std::string high;
  // b is an int because a char could not count past 0xFF and the loop would not end.
  for (int b = 0x80; b <= 0xFF; ++b) high.push_back(static_cast<char>(b));
  texts.push_back(high);
  for (std::size_t n = 1; n <= 70; ++n) texts.push_back(RandomBytes(rng, n));
  texts.push_back(RandomBytes(rng, 5000));
  for (const auto& pass : passphrases)
    for (const auto& t : texts) {
      const std::string c = EncipherString(pass, t);
      // Every started group of 3 bytes gives 4 characters: 0 bytes give 0, 1 to 3 give 4, and 4
      // give 8.
      EXPECT_EQ(c.size(), (t.size() + 2) / 3 * 4);
      EXPECT_EQ(c.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                std::string::npos);
      EXPECT_EQ(DecipherString(pass, c), t) << "length " << t.size();
    }
}

TEST(StrCipher, PaddingFollowsTheLastGroup) {
  const struct {
    std::string plain;
    std::string ending;
  } cases[] = {{"a", "=="}, {"ab", "="}, {"abc", ""}, {"abcd", "=="}, {"abcde", "="}, {"abcdef", ""}};
  for (const auto& c : cases) {
    const std::string text = EncipherString(kPass, c.plain);
    // For "a" the text has 4 characters and the last one that is not '=' is at index 1, so 4 - 1 -
    // 1 = 2 pads.
    const std::size_t pads = text.size() - text.find_last_not_of('=') - 1;
    EXPECT_EQ(pads, c.ending.size()) << c.plain;
    EXPECT_EQ(text.size(), (c.plain.size() + 2) / 3 * 4) << c.plain;
  }
}

TEST(StrCipher, CommonPrefixGivesCommonCipherPrefix) {
  // CFB: the first k cipher bytes depend only on the first k plain bytes.
  const std::string a = "/hra/5755tah1e4tah0e2-e4";
  const std::string b = "/hra/5755tah1XXXXXXXXXXXXXXXX";
  // Compared as bytes, since Base64 characters straddle them: the 18th character holds bits of
  // both the 13th byte, which is equal, and the 14th, which differs.
  const std::string ca = Base64Decode(EncipherString(kPass, a));
  const std::string cb = Base64Decode(EncipherString(kPass, b));
  EXPECT_EQ(ca.substr(0, 13), cb.substr(0, 13));
  // Up to here the feedback was the same, so 'e' and 'X' meet the same key byte and must give
  // different cipher bytes.
  EXPECT_NE(ca[13], cb[13]);
}

TEST(StrCipher, CallsDoNotDependOnEachOther) {
  const std::string first = EncipherString(kPass, "/cht/hello");
  EncipherString("other", "something else entirely");
  // Both results are dropped on purpose; the calls are there to disturb any state that might be
  // shared between calls.
  DecipherString(kPass, "garbage!");
  EXPECT_EQ(EncipherString(kPass, "/cht/hello"), first);

  // One key object used for several strings gives the same as fresh calls.
  const TStringCipher cipher(kPass);
  EXPECT_EQ(cipher.Encipher("/cht/hello"), first);
  EXPECT_EQ(cipher.Encipher("/cht/hello"), first);
  EXPECT_EQ(cipher.Decipher(first), "/cht/hello");
  // The count is in plain bytes, not cipher characters, and one larger than the text gives the
  // whole text.
  EXPECT_EQ(cipher.DecipherPrefix(first, 5), "/cht/");
  EXPECT_EQ(cipher.DecipherPrefix(first, 100), "/cht/hello");
}

TEST(StrCipher, WrongPassphraseGivesNoiseOfTheSameLength) {
  const std::string plain = "/nck/Peter and some more text";
  const std::string c = EncipherString(kPass, plain);
  const std::string wrong = DecipherString(kDefaultSavedGamePassphrase, c);
  // A wrong passphrase is not reported in any way: the length depends on the text alone, so a
  // caller has to judge by the content.
  EXPECT_EQ(wrong.size(), plain.size());
  EXPECT_NE(wrong, plain);
}

TEST(StrCipher, DecoderRules) {
  // The Base64 decoder by itself.
  const struct {
    const char* text;
    // A std::string, as some results hold a zero byte; those are built with an explicit length.
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QQ==QUI=", "AAB"},  // decoding goes on after a padded group
      {"QUJDR", "ABC"},     // 1 to 3 characters after the last group are ignored
      {"QUJDRE", "ABC"},
      {"QUJDREV", "ABC"},
      {"QQ=A", "A"},  // '=' third: only the first byte
      {"QUI=QUJD", "ABABC"},
      {"Q*==", std::string("\x40", 1)},  // outside the alphabet counts as 0, like 'A'
      {"QQ\n=", std::string("A\0", 2)},
  };
  // Traced for "QQ==": Q is 16, so the byte is 16 * 4 + 16 / 16 = 65, 'A'. In "Q*==" the '*' adds
  // 0 and leaves 64, which is 0x40.
  for (const auto& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(StrCipher, DecipherFollowsTheDecoderRules) {
  const std::string plain = "/cht/Ahoj, ako sa máš?";
  const std::string c = EncipherString(kPass, plain);
  for (const char* extra : {"x", "xy", "xyz"}) EXPECT_EQ(DecipherString(kPass, c + extra), plain);
  EXPECT_EQ(DecipherString(kPass, "abc"), "");
  EXPECT_EQ(DecipherString(kPass, ""), "");

  // A character outside the alphabet deciphers like 'A' (value 0).
  std::string bad = c, zero = c;
  // Index 5 lies in the second group, so cipher bytes change there; both strings decode to the
  // same bytes and must give the same text, noise included.
  bad[5] = '*';
  zero[5] = 'A';
  EXPECT_EQ(DecipherString(kPass, bad), DecipherString(kPass, zero));

  // After a padded group decoding goes on; the cipher feedback then makes
  // the rest noise, but of the decoded length.
  const std::string one = EncipherString(kPass, "a");  // "rQ=="
  const std::string joined = DecipherString(kPass, one + one);
  ASSERT_EQ(joined.size(), 2u);
  // The second byte is left unchecked: it was enciphered as the start of a text but is deciphered
  // after another byte. Joined cipher texts have to be separated before they are deciphered.
  EXPECT_EQ(joined[0], 'a');
}

TEST(Passphrases, EnvironmentOverridesTheDefaults) {
  const struct {
    const char* variable;
    // Called again after each change below, so the functions must read the environment every time
    // and not keep an earlier value.
    std::string (*get)();
    std::string_view fallback;
  } cases[] = {
      {kNetworkPassphraseVariable, NetworkPassphrase, kDefaultNetworkPassphrase},
      {kSavedGamePassphraseVariable, SavedGamePassphrase, kDefaultSavedGamePassphrase},
  };
  for (const auto& c : cases) {
    // Clears a value inherited from the shell, which would hide the fallback.
    unsetenv(c.variable);
    EXPECT_EQ(c.get(), c.fallback);
    setenv(c.variable, "private one", 1);
    EXPECT_EQ(c.get(), "private one");
    setenv(c.variable, "", 1);
    EXPECT_EQ(c.get(), c.fallback) << "an empty variable counts as unset";
    unsetenv(c.variable);
  }
  // The wrong-passphrase test above relies on these two being different.
  EXPECT_NE(kDefaultNetworkPassphrase, kDefaultSavedGamePassphrase);
}
