// Who the opponent is: the installation's identity key, the players whose
// link code this player confirmed, and what each link is worth, shown where
// the opponent cannot write (the panel beside the chat, the mark by the nick
// and, for a warning, a banner over the board).
#include "app/OpponentTrust.h"

#include <chrono>

#include <QLabel>

#include "app/ChatPanel.h"
#include "core/Translation.h"
#include "net/Connection.h"
#include "view/Banner.h"
#include "view/FormKit.h"
#include "view/OpponentPanel.h"

namespace {

// Both warning trusts leave the switch and share the return at the end, so a value without a case
// of its own would show as a warning too, not as a good link.
TTrustMark MarkOf(TLinkTrust trust) {
  switch (trust) {
    case TLinkTrust::Secure:
      return TTrustMark::Secure;
    case TLinkTrust::Verified:
      return TTrustMark::Verified;
    case TLinkTrust::NotProtected:
      return TTrustMark::NotProtected;
    case TLinkTrust::UnknownKey:
    case TLinkTrust::Unprotected:
      break;
  }
  return TTrustMark::Warning;
}

// Fixed English words for the diagnostic log, independent of the loaded language. The two trusts
// that MarkOf turns into a warning begin with "warning:" here.
const char* LogName(TLinkTrust trust) {
  switch (trust) {
    case TLinkTrust::Secure:
      return "secure";
    case TLinkTrust::Verified:
      return "verified";
    case TLinkTrust::NotProtected:
      return "not protected";
    case TLinkTrust::UnknownKey:
      return "warning: a known nick with an unknown key";
    case TLinkTrust::Unprotected:
      return "warning: a known nick on a link that is not protected";
  }
  return "";
}

}  // namespace

TOpponentTrust::TOpponentTrust(QWidget& window, TTrustHost& host, TChatPanel& chat, QLabel& nickLabel)
    : host_(host), chat_(chat), nickLabel_(nickLabel) {
  // Beside the chat log: who the opponent is and what the link is worth.
  panel_ = Place<TOpponentPanel>(&window, 714, 552, 174, 80);
  QObject::connect(panel_, &TOpponentPanel::codesMatch, &window, [this] { CodesMatchClick(); });
  // Beside the opponent's nick, where the chat cannot reach.
  mark_ = PlaceLabel(&window, "", 661, 58, 16, 16, Qt::AlignCenter);
  mark_->setVisible(false);
  // Over the top of the board: a link that may not be who it says.
  banner_ = new TBanner(&window);
  // A click only puts the banner away. trust_ stays as it is, so the panel and the mark go on
  // showing the warning.
  QObject::connect(banner_, &TBanner::clicked, banner_, &QWidget::hide);
}

// The key is loaded on the first call and kept in identity_. Later calls return the same key
// without touching the file, so the outcome is logged, and the box for a replaced key shown, once.
std::shared_ptr<const TIdentityKey> TOpponentTrust::Identity() {
  if (identity_) return identity_;
  TIdentityFile file = LoadOrCreateIdentity(identityFile);
  identity_ = file.key;
  switch (file.outcome) {
    case TIdentityOutcome::Loaded:
      break;
    case TIdentityOutcome::Created:
      host_.LogEvent("identity", "made a new identity key");
      break;
    case TIdentityOutcome::Replaced:
      host_.LogEvent("identity", "damaged identity key set aside as " + file.setAside.string());
      host_.ShowBox(nullptr, "Morvane",
                    TextWithValue(host_.Text("FMAIN_MSG_IDENTITY_REPLACED"), file.setAside.string()),
                    TMsgIcon::Warning);
      break;
    case TIdentityOutcome::Unsaved:
      host_.LogEvent("identity", "the identity key could not be written; this run uses one of its own");
      break;
  }
  return identity_;
}

// Judges the current connection and shows the result. False means there is no connection or the
// link was refused; a link with a warning still returns true. A refusal returns before any member
// is set, so what was shown before stays until ClearLinkTrust or the next link.
bool TOpponentTrust::ShowLinkTrust() {
  const TConnection* connection = host_.CurrentConnection();
  if (connection == nullptr) return false;
  const bool secure = connection->Protection() == TLinkProtection::Secure;
  if (!secure && host_.OnlySecureLinks()) {
    // Built before RefuseLink because it needs the nick from the connection; the pointer is not
    // used after that call.
    const std::string text = TextWithValue(host_.Text("FMAIN_MSG_ONLY_SECURE"), connection->opponentNick);
    host_.LogEvent("link", "refused: not protected");
    host_.RefuseLink();
    host_.ShowBox(nullptr, "Morvane", text, TMsgIcon::Warning);
    return false;
  }
  // Read again for each link, so a player confirmed on an earlier link counts here. A damaged file
  // is reported but does not stop the link: the assessment goes on with the players that were
  // returned.
  TKnownPlayersFile known = LoadKnownPlayers(knownPlayersFile);
  if (known.outcome == TKnownPlayersOutcome::Damaged) {
    host_.LogEvent("known players", "damaged file set aside as " + known.setAside.string());
    host_.ShowBox(nullptr, "Morvane",
                  TextWithValue(host_.Text("FMAIN_MSG_KNOWN_PLAYERS_DAMAGED"), known.setAside.string()),
                  TMsgIcon::Warning);
  }
  peerNick_ = connection->opponentNick;
  // Only a secure link supplies a key. With the key left empty, CodesMatchClick returns at once,
  // so a link that is not secure can never be confirmed.
  peerKey_ = secure ? connection->PeerIdentity() : std::vector<std::uint8_t>();
  linkCode_ = connection->LinkCode();
  trust_ = AssessLink(peerKey_, peerNick_, known.players);
  linkShown_ = true;
  host_.LogEvent("link", LogName(trust_.trust));

  switch (trust_.trust) {
    case TLinkTrust::Secure:
    case TLinkTrust::UnknownKey:
      // An unknown key gets the same line with the code as a secure link, since the code is what
      // the players compare. Its warning follows below as a second line.
      chat_.AddLine(TextWithValue(host_.Text("FMAIN_CHAT_LINK_SECURE"), linkCode_), {}, false);
      break;
    case TLinkTrust::Verified:
      chat_.AddLine(TextWithValue(host_.Text("FMAIN_CHAT_LINK_VERIFIED"), trust_.label), {}, false);
      break;
    case TLinkTrust::NotProtected:
    case TLinkTrust::Unprotected:
      chat_.AddLine(host_.Text(connection->OfferUnanswered() ? "FMAIN_CHAT_LINK_STOPPED"
                                                             : "FMAIN_CHAT_LINK_NOT_PROTECTED"),
                    {}, false);
      break;
  }
  ShowState();
  if (trust_.Warning()) {
    const std::string text =
        TextWithValue(host_.Text(trust_.trust == TLinkTrust::UnknownKey ? "FMAIN_WARN_UNKNOWN_KEY"
                                                                        : "FMAIN_WARN_UNPROTECTED"),
                      trust_.label);
    chat_.AddLine(text, {}, false);
    // Over the top of the board, clear of the menu, in red: not a chat line
    // that scrolls away.
    banner_->SetAlarm(true);
    banner_->ShowOver(host_.WarningArea(), FromUtf8(text), FromUtf8(host_.Text("FMAIN_BANNER_DISMISS")));
  } else {
    // Takes away a banner left from an earlier link.
    banner_->hide();
  }
  return true;
}

// Works from the members and the host's texts alone, never from the connection, so a repeated call
// redraws the same link in the language loaded by then.
void TOpponentTrust::ShowState() {
  if (!linkShown_) {
    panel_->Show(TTrustMark::None, FromUtf8(host_.Text("FMAIN_OPPONENT_TITLE")),
                 FromUtf8(host_.Text("FMAIN_OPPONENT_NO_LINK")), {}, {}, false);
    ShowTrustMark(mark_, TTrustMark::None, {});
    return;
  }
  std::string state;
  switch (trust_.trust) {
    case TLinkTrust::Secure:
      state = host_.Text("FMAIN_OPPONENT_SECURE");
      break;
    case TLinkTrust::Verified:
      state = TextWithValue(host_.Text("FMAIN_OPPONENT_VERIFIED"), trust_.label);
      break;
    case TLinkTrust::NotProtected:
      state = host_.Text("FMAIN_OPPONENT_NOT_PROTECTED");
      break;
    case TLinkTrust::UnknownKey:
      state = host_.Text("FMAIN_OPPONENT_UNKNOWN_KEY");
      break;
    case TLinkTrust::Unprotected:
      state = host_.Text("FMAIN_OPPONENT_UNPROTECTED");
      break;
  }
  // A code only where there is one to compare: a sealed link whose key the
  // player has not confirmed.
  const bool compare = trust_.trust == TLinkTrust::Secure || trust_.trust == TLinkTrust::UnknownKey;
  const QString title =
      FromUtf8(host_.Text("FMAIN_OPPONENT_TITLE")) + QStringLiteral(": ") + FromUtf8(peerNick_);
  panel_->Show(MarkOf(trust_.trust), title, FromUtf8(state), compare ? FromUtf8(linkCode_) : QString(),
               FromUtf8(host_.Text("FMAIN_BUTTON_CODES_MATCH")), compare && !peerKey_.empty());
  ShowTrustMark(mark_, MarkOf(trust_.trust), FromUtf8(state));
  // Comes after ShowTrustMark so that the nick label has the last word on visibility. isVisible is
  // also false while the window itself is hidden, so the mark appears only from a call made once
  // the label is on screen.
  mark_->setVisible(nickLabel_.isVisible());
}

// linkShown_ is reset first, so the ShowState at the end takes its branch for no link and empties
// the panel and the mark.
void TOpponentTrust::ClearLinkTrust() {
  linkShown_ = false;
  peerKey_.clear();
  peerNick_.clear();
  linkCode_.clear();
  trust_ = {};
  if (banner_ != nullptr) banner_->hide();
  if (panel_ != nullptr) ShowState();
}

void TOpponentTrust::CodesMatchClick() {
  if (!linkShown_ || peerKey_.empty()) return;
  // Read afresh: another copy of the program in this folder may have
  // added a player meanwhile.
  TKnownPlayersFile known = LoadKnownPlayers(knownPlayersFile);
  // The order of the tests matters: a file that could not be read is never written over, and a
  // failed Add skips the save. On any failure trust_, the banner and the panel stay unchanged, so
  // the player can try again.
  if (known.outcome == TKnownPlayersOutcome::Unreadable || !known.players.Add(peerKey_, peerNick_) ||
      !SaveKnownPlayers(knownPlayersFile, known.players)) {
    host_.LogEvent("known players", "not written");
    host_.ShowBox(nullptr, "Morvane", host_.Text("FMAIN_MSG_KNOWN_PLAYERS_NOT_SAVED"), TMsgIcon::Error);
    return;
  }
  // The link is assessed again with the enlarged list instead of being set to verified by hand,
  // which also fills in the label used in the chat line.
  trust_ = AssessLink(peerKey_, peerNick_, known.players);
  host_.LogEvent("known players", "confirmed " + peerNick_);
  chat_.AddLine(TextWithValue(host_.Text("FMAIN_CHAT_CODES_CONFIRMED"), trust_.label), {}, false);
  banner_->hide();
  ShowState();
}

// Logs each dropped connector, but adds a chat line only when the alarm calls for one. Returns
// that line's text, or an empty string when nothing was shown.
std::string TOpponentTrust::ConnectorsDropped(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) host_.LogEvent("connector dropped", line);
  // The count passed in may be zero. The text below shows the number that Add returns, not the
  // size of this batch.
  const std::size_t lately = connectorAlarm_.Add(lines.size(), std::chrono::steady_clock::now());
  if (lately == 0) return {};
  const std::string text = TextWithValue(host_.Text("FMAIN_CHAT_CONNECTORS_DROPPED"), std::to_string(lately));
  chat_.AddLine(text, {}, false);
  return text;
}
