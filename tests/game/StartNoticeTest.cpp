// The chat line of a start request, from the English texts: who asked whom,
// and the terms of the game where the request carries them.
#include "game/StartNotice.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Stands in for the program's text lookup, so the expected lines don't depend on a language
// setting.
std::string English(std::string_view key) {
  // Built on the first call and kept. The keys are views of string literals, which live as long as
  // the program.
  static const std::map<std::string_view, std::string> texts{
      {"FMAIN_CHAT_OPPONENT_WANT_TO_START", "%s wants to start a game."},
      {"FMAIN_CHAT_START_REQUEST_SENT", "You have asked %s to start a game."},
      {"FMAIN_CHAT_START_TERMS_RECEIVED", "%s wants to start a game:"},
      {"FMAIN_CHAT_START_TERMS_SENT", "You have asked %s to start a game:"},
      {"FMAIN_TERMS_NO_LIMIT", "no time limit"},
      {"FMAIN_TERMS_MOVE_LIMIT", "%s a move"},
      {"FMAIN_TERMS_GAME_LIMIT", "%s each"},
      {"FMAIN_TERMS_YOU_WHITE", "you play White"},
      {"FMAIN_TERMS_YOU_BLACK", "you play Black"},
      {"FMAIN_TERMS_NO_THREATS", "threatened pieces are not shown"},
  };
  const auto it = texts.find(key);
  // An unknown key comes back with a question mark in front, so a failed comparison shows which
  // text was asked for.
  return it != texts.end() ? it->second : "?" + std::string(key);
}

TEST(StartNoticeTest, NamesThePlayerAndTheTermsTheRequestCarries) {
  const struct {
    // The first value tells a sent request (true) from a received one. The terms are as the reader
    // of the line sees them: with 2, 600, false the limit is 600 s for each player, "10 min each",
    // and the reader plays Black. Mode 0 gives "no time limit" although 300 seconds are set.
    TStartNotice notice;
    const char* line;
  } cases[] = {
      {{false, "Ján", TStartTerms{2, 600, false, false}},
       "Ján wants to start a game: 10 min each, you play Black."},
      {{false, "Ján", TStartTerms{1, 30, true, false}},
       "Ján wants to start a game: 30 s a move, you play White."},
      {{false, "Ján", TStartTerms{1, 90, true, true}},
       "Ján wants to start a game: 1 min 30 s a move, you play White, threatened pieces are not shown."},
      {{false, "Ján", TStartTerms{0, 300, false, false}},
       "Ján wants to start a game: no time limit, you play Black."},
      {{true, "Boris", TStartTerms{2, 300, true, false}},
       "You have asked Boris to start a game: 5 min each, you play White."},
      // The client's request carries no terms.
      {{false, "Boris", std::nullopt}, "Boris wants to start a game."},
      {{true, "Ján", std::nullopt}, "You have asked Ján to start a game."},
  };
  // The lookup is handed over as a function, and each expected line is compared whole, commas and
  // full stop included.
  for (const auto& c : cases) EXPECT_EQ(StartNoticeText(c.notice, English), c.line);
}

}  // namespace
