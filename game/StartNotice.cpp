/*
 * Joins stored phrases into one chat line: without terms a single phrase with the nick set in,
 * with terms such a phrase followed by the limit, the reader's colour and, if set, the threats
 * ban.
 */
#include "game/StartNotice.h"

#include "core/Translation.h"
#include "game/TimeLimit.h"

std::string StartNoticeText(const TStartNotice& notice,
                            const std::function<std::string(std::string_view key)>& text) {
  if (!notice.terms) {
    const char* key = notice.sent ? "FMAIN_CHAT_START_REQUEST_SENT" : "FMAIN_CHAT_OPPONENT_WANT_TO_START";
    return TextWithValue(text(key), notice.opponentNick);
  }
  const TStartTerms& terms = *notice.terms;
  std::string line =
      TextWithValue(text(notice.sent ? "FMAIN_CHAT_START_TERMS_SENT" : "FMAIN_CHAT_START_TERMS_RECEIVED"),
                    notice.opponentNick);
  line += ' ';
  // Any mode other than 1 or 2 reads as no limit, and limitSeconds is then ignored.
  if (terms.timeMode == 1 || terms.timeMode == 2) {
    line += TextWithValue(text(terms.timeMode == 1 ? "FMAIN_TERMS_MOVE_LIMIT" : "FMAIN_TERMS_GAME_LIMIT"),
                          LimitDurationText(terms.limitSeconds));
  } else {
    line += text("FMAIN_TERMS_NO_LIMIT");
  }
  line += ", " + text(terms.readerWhite ? "FMAIN_TERMS_YOU_WHITE" : "FMAIN_TERMS_YOU_BLACK");
  if (terms.threatsForbidden) line += ", " + text("FMAIN_TERMS_NO_THREATS");
  return line + ".";
}
