// Translation files: the lookup, the stored-text limit, the key list and the
// fall-back table for missing files, and the committed files themselves.
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/SettingsFile.h"

namespace {

TEST(TranslationLookup, Cases) {
  const struct {
    const char* name;
    std::string joined;
    const char* key;
    std::string expected;
  } cases[] = {
      {"plain", "A=\"one\"B=\"two\"", "B", "two"},
      {"spaces around the equals sign", "A = \"one\"", "A", "one"},
      {"missing key", "A=\"one\"", "B", ""},
      {"no quote after the equals sign", "A=one", "A", ""},
      {"no closing quote runs to the end", "A=\"one", "A", "one"},
      {"a broken line loses its line break", JoinLines("A=\"one\ntwo\"\n"), "A", "onetwo"},
      {"an unclosed text runs into the next line", JoinLines("A=\"one\nB=\"two\"\n"), "A", "oneB="},
      {"draw before draw offer finds its own text",
       JoinLines("FMAIN_CHAT_DRAW=\"Draw.\"\nFMAIN_CHAT_DRAW_OFFER=\"Offer.\"\n"), "FMAIN_CHAT_DRAW",
       "Draw."},
      {"draw offer listed first gives the draw its text",
       JoinLines("FMAIN_CHAT_DRAW_OFFER=\"Offer.\"\nFMAIN_CHAT_DRAW=\"Draw.\"\n"), "FMAIN_CHAT_DRAW",
       "Offer."},
      {"UTF-8 passes unchanged", "A=\"Ťahy: čšž\"", "A", "Ťahy: čšž"},
  };
  for (const auto& c : cases) EXPECT_EQ(LookupText(c.joined, c.key), c.expected) << c.name;
}

TEST(TranslationStoredTexts, CutTo255BytesOnWholeCharacters) {
  TStoredTexts texts;
  texts.Set("A", std::string(300, 'x'));
  EXPECT_EQ(texts.Get("A"), std::string(255, 'x'));
  // 254 bytes and then a two-byte character that would end at byte 256.
  texts.Set("B", std::string(254, 'x') + "\xC5\xA4" + "y");
  EXPECT_EQ(texts.Get("B"), std::string(254, 'x'));
  texts.Set("B", "short");
  EXPECT_EQ(texts.Get("B"), "short");
  EXPECT_EQ(texts.Get("missing"), "");
}

TEST(TranslationKeys, AllDistinct) {
  // The loader's order is not the files' order: it lists FMAIN_CHAT_DRAW_OFFER
  // before FMAIN_CHAT_DRAW, which a file must not do (see TranslationFiles).
  const auto keys = TranslationKeys();
  std::set<std::string_view> seen;
  for (const auto& key : keys) EXPECT_TRUE(seen.insert(key.key).second) << key.key << " twice";
}

TEST(TranslationFallback, Table) {
  using A = TLanguageFallback::TAction;
  const struct {
    const char* code;
    bool fallback;
    bool startup;
    const char* message;
    A action;
    const char* other;
    int index;
  } cases[] = {
      {"sk", false, true,
       "Nie je možné nájsť súbor so slovenským prekladom! Skúsim nájsť a nastaviť anglický preklad.",
       A::LoadOther, "en", 0},
      {"sk", false, false, "Unable to find file with slovak translation.", A::SelectInList, "", 0},
      {"en", true, true, "Nepodarilo sa nájsť ani anglický preklad! Program preto teraz skončí.", A::Quit, "",
       0},
      {"en", true, false, "Nepodarilo sa nájsť ani anglický preklad! Program preto teraz skončí.", A::Quit,
       "", 0},
      {"en", false, true,
       "Unable to find file with english translation. I try to find slovak translation file.", A::LoadOther,
       "sk", 0},
      {"en", false, false, "Nie je možné nájsť súbor s anglickým prekladom!", A::SelectInList, "", 1},
      {"sk", true, true, "Unable to find slovak translation file too! Application will now end.", A::Quit, "",
       0},
      {"sk", true, false, "Unable to find slovak translation file too! Application will now end.", A::Quit,
       "", 0},
  };
  for (const auto& c : cases) {
    const auto f = LanguageFallback(c.code, c.fallback, c.startup);
    const std::string row =
        std::string(c.code) + (c.fallback ? " fallback" : "") + (c.startup ? " startup" : "");
    EXPECT_EQ(f.message, c.message) << row;
    EXPECT_EQ(f.action, c.action) << row;
    if (c.action == A::LoadOther) {
      EXPECT_EQ(f.otherCode, c.other) << row;
    }
    if (c.action == A::SelectInList) {
      EXPECT_EQ(f.listIndex, c.index) << row;
    }
  }
}

// The translation files that come with the program: every key present, and
// each key's first occurrence is its own entry, so no key takes the text of
// a longer key or of a text that mentions it. Runs in the source folder.
TEST(TranslationFiles, EveryKeyFindsItsOwnEntry) {
  for (const char* code : {"en", "sk"}) {
    const auto joined = ReadJoinedFile(TranslationPath(code));
    ASSERT_TRUE(joined.has_value()) << TranslationPath(code) << " cannot be read";
    for (const auto& key : TranslationKeys()) {
      const auto first = joined->find(key.key);
      ASSERT_NE(first, std::string::npos) << code << ": " << key.key << " missing";
      EXPECT_EQ(first, joined->find(std::string(key.key) + "=\""))
          << code << ": " << key.key << " first occurs outside its own entry";
      if (key.use == TTextUse::Stored) {
        EXPECT_LE(LookupText(*joined, key.key).size(), kStoredTextBytes) << code << ": " << key.key;
      }
    }
  }
}

}  // namespace
