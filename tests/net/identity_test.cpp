// The installation's identity key and its file, the file of players whose
// code this player confirmed, what a link is worth with them, and when a
// waiting server's dropped connectors reach its player.
#include "core/KnownPlayers.h"
#include "net/ConnectorAlarm.h"
#include "net/Identity.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each test gets an empty folder of its own, named after the process id and the test, so runs side
// by side don't touch each other's files. The aliases IdentityFile and KnownPlayersFile give this
// one fixture two suite names.
class TemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("morvane-identity-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, and a run that crashed leaves its folder behind. A
    // leftover key file would turn an expected Created into Loaded.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Binary mode keeps the bytes as they are on disk, so a text set aside can be compared exactly.
  // A file that can't be opened reads as an empty string.
  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the next load. Whatever the file held before is truncated.
  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Mode 0600 passes. 0640 leaves the group's read bit after the mask and fails. The owner's own
  // bits are not looked at.
  static bool OwnerOnly(const fs::path& path) {
    return (fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all)) ==
           fs::perms::none;
  }

  fs::path folder;
};

// 32 bytes is the length the list of known players takes; the test below has a key of 31 refused.
std::vector<std::uint8_t> Key(std::uint8_t fill) { return std::vector<std::uint8_t>(32, fill); }

}  // namespace

// ---- the identity key -----------------------------------------------------------

using IdentityFile = TemporaryFolder;

TEST_F(IdentityFile, MadeOnceReadByThePlayerAloneAndTheSameEverAfter) {
  const fs::path path = folder / kIdentityFileName;
  const TIdentityFile made = LoadOrCreateIdentity(path);
  // Fatal, because made.key is dereferenced from here on.
  ASSERT_TRUE(made.key);
  EXPECT_EQ(made.outcome, TIdentityOutcome::Created);
  EXPECT_TRUE(OwnerOnly(path));
  // The second call has nothing but the file to go by, so an equal public key shows that the key
  // was stored and not just returned.
  const TIdentityFile again = LoadOrCreateIdentity(path);
  EXPECT_EQ(again.outcome, TIdentityOutcome::Loaded);
  EXPECT_EQ(again.key->PublicKey(), made.key->PublicKey());

  // What one signs, the other's public key checks; nothing else passes.
  const std::vector<std::uint8_t> message{1, 2, 3};
  // Signed with the key read back and checked against the key first made, which ties the stored
  // secret to the original public key. The refusals below each change one input: the public key,
  // the last byte of the message, or the signature.
  const std::vector<std::uint8_t> signature = again.key->Sign(message);
  EXPECT_TRUE(VerifyIdentitySignature(made.key->PublicKey(), message, signature));
  EXPECT_FALSE(VerifyIdentitySignature(TIdentityKey::Generate()->PublicKey(), message, signature));
  EXPECT_FALSE(VerifyIdentitySignature(made.key->PublicKey(), std::vector<std::uint8_t>{1, 2, 4}, signature));
  EXPECT_FALSE(VerifyIdentitySignature(made.key->PublicKey(), message, std::vector<std::uint8_t>(64, 0)));
  EXPECT_FALSE(VerifyIdentitySignature(Key(0), message, signature));
}

TEST_F(IdentityFile, ADamagedKeyIsKeptAsideAndANewOneMade) {
  const fs::path path = folder / kIdentityFileName;
  // A right header with too short a secret, no header at all, and an empty file. Each pass
  // overwrites the good key the pass before left at the same path.
  for (const std::string& damaged :
       {std::string("morvane-identity 1\nsecret 12\n"), std::string("garbage"), std::string()}) {
    Write(path, damaged);
    const TIdentityFile result = LoadOrCreateIdentity(path);
    ASSERT_TRUE(result.key);
    // Replaced, not Created: the caller can tell a lost identity from a first start.
    EXPECT_EQ(result.outcome, TIdentityOutcome::Replaced);
    EXPECT_EQ(Read(result.setAside), damaged);
    // The new key must have been written to the path as well; otherwise this load would give a
    // different one.
    EXPECT_EQ(LoadOrCreateIdentity(path).key->PublicKey(), result.key->PublicKey());
  }
}

// ---- the known players ------------------------------------------------------------

using KnownPlayersFile = TemporaryFolder;

TEST_F(KnownPlayersFile, RoundTripAndOneLabelPerKey) {
  TKnownPlayers players;
  EXPECT_TRUE(players.Add(Key(1), "Ján"));
  EXPECT_TRUE(players.Add(Key(2), "Ján"));  // his second computer
  // Adding a key again replaces its label. Keys 1, 2 and 4 remain at the end, which is the count
  // of 3 below.
  EXPECT_TRUE(players.Add(Key(1), "Janko"));
  EXPECT_FALSE(players.Add(std::vector<std::uint8_t>(31, 1), "short key"));
  // Control characters are dropped from a label, and here nothing is left, so the player is
  // refused.
  EXPECT_FALSE(players.Add(Key(3), "\n\t"));
  // A label is one short line, as a nick is kept.
  EXPECT_TRUE(players.Add(Key(4), "line\nbreak and far too long a label"));

  const fs::path path = folder / kKnownPlayersFileName;
  ASSERT_TRUE(SaveKnownPlayers(path, players));
  EXPECT_TRUE(OwnerOnly(path));
  const TKnownPlayersFile read = LoadKnownPlayers(path);
  EXPECT_EQ(read.outcome, TKnownPlayersOutcome::Loaded);
  EXPECT_EQ(read.players.Players(), players.Players());
  ASSERT_EQ(read.players.Players().size(), 3u);
  EXPECT_EQ(read.players.FindKey(Key(1))->label, "Janko");
  // The line break is dropped and the rest is cut to 20 characters.
  EXPECT_EQ(read.players.FindKey(Key(4))->label, "linebreak and far to");
  // Key 1 is now "Janko", so it is key 2 that still answers to this label. Two keys may share one.
  EXPECT_TRUE(read.players.KnowsLabel("Ján"));
  EXPECT_EQ(read.players.FindKey(Key(9)), nullptr);

  // No file yet: nobody known, nothing to report.
  const TKnownPlayersFile none = LoadKnownPlayers(folder / "none.txt");
  EXPECT_EQ(none.outcome, TKnownPlayersOutcome::Loaded);
  EXPECT_TRUE(none.players.Players().empty());
}

TEST_F(KnownPlayersFile, ADamagedFileIsRefusedWholeAndKeptAside) {
  // 64 hex digits stand for the 32 bytes of a key. Below, substr(2) leaves 62 digits, one byte
  // short.
  const std::string key(64, 'a');
  const std::string cases[] = {
      "",                                                               // no header
      "morvane-known-players 2\n" + key + " Ján\n",                     // another version
      "morvane-known-players 1\n" + key + "\n",                         // no label
      "morvane-known-players 1\n" + key.substr(2) + " Ján\n",           // a short key
      "morvane-known-players 1\n" + std::string(64, 'G') + " Ján\n",    // not hex
      "morvane-known-players 1\n" + key + " Ján\n" + key + " Peter\n",  // one key twice
      "morvane-known-players 1\n" + key + " Ján\x01\n",                 // a control character
  };
  const fs::path path = folder / kKnownPlayersFileName;
  int n = 0;
  for (const std::string& text : cases) {
    SCOPED_TRACE(n++);
    Write(path, text);
    const TKnownPlayersFile read = LoadKnownPlayers(path);
    EXPECT_EQ(read.outcome, TKnownPlayersOutcome::Damaged);
    // One bad line empties the whole list: in the case of the key given twice, the first line is
    // sound by itself and is still not kept.
    EXPECT_TRUE(read.players.Players().empty());
    // The damaged file is moved away, not copied, so the path is free for a new one.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Read(read.setAside), text) << "never lost";
  }
  // Each damaged file kept under a name of its own.
  EXPECT_TRUE(fs::exists(folder / (std::string(kKnownPlayersFileName) + ".damaged7")));
}

// ---- what a link is worth ---------------------------------------------------------

TEST(AssessLink, KnownKeysAreVerifiedAndKnownNicksElsewhereAreWarnings) {
  // One known player is enough: the key is matched first, and a known key is Verified under its
  // stored label whatever the nick. Failing that, a nick equal to a known label is a warning,
  // UnknownKey with a key and Unprotected without.
  TKnownPlayers known;
  known.Add(Key(1), "Ján");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> key;
    const char* nick;
    TLinkTrust trust;
    const char* label;
  };
  const Case cases[] = {
      {"his key", Key(1), "Ján", TLinkTrust::Verified, "Ján"},
      {"his key under another nick", Key(1), "Janko", TLinkTrust::Verified, "Ján"},
      {"a stranger", Key(2), "Peter", TLinkTrust::Secure, ""},
      {"another key under his nick", Key(2), "Ján", TLinkTrust::UnknownKey, "Ján"},
      {"not protected, a stranger", {}, "Peter", TLinkTrust::NotProtected, ""},
      {"not protected, under his nick", {}, "Ján", TLinkTrust::Unprotected, "Ján"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TTrustView view = AssessLink(c.key, c.nick, known);
    EXPECT_EQ(view.trust, c.trust);
    EXPECT_EQ(view.label, c.label);
    EXPECT_EQ(view.Warning(), c.trust == TLinkTrust::UnknownKey || c.trust == TLinkTrust::Unprotected);
  }
}

// ---- connectors dropped on a waiting server -----------------------------------------

TEST(ConnectorAlarm, MoreThanAFewInAMinuteTellThePlayerOnceAMinute) {
  // Add returns the number of connectors dropped in the last minute when the player should be
  // told, and 0 otherwise. At t0 + 70s the drops from t0 + 10s are just out of the window, so 5 +
  // 1 gives 6.
  TConnectorAlarm alarm;
  const auto t0 = TConnectorAlarm::Clock::time_point{} + 1h;
  EXPECT_EQ(alarm.Add(3, t0), 0u);
  // 3 + 1 = 4 is the first count above the limit; three alone stayed silent.
  EXPECT_EQ(alarm.Add(1, t0 + 10s), 4u);
  EXPECT_EQ(alarm.Add(5, t0 + 20s), 0u) << "told already this minute";
  // A minute after telling, with more than a few in the last minute.
  EXPECT_EQ(alarm.Add(1, t0 + 70s), 6u);
  // Old ones age out: a few now and then say nothing.
  EXPECT_EQ(alarm.Add(2, t0 + 300s), 0u);
  // The two from 40 seconds before still count, but 2 + 1 = 3 is not over the limit.
  EXPECT_EQ(alarm.Add(1, t0 + 340s), 0u);
}
