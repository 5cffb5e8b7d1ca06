// Who the opponent is: the installation's identity key, the players whose
// link code this player confirmed, and what each link is worth, shown where
// the opponent cannot write (the panel beside the chat, the mark by the nick
// and, for a warning, a banner over the board).
#include "app/MainWindow.h"

#include <QLabel>

#include "core/KnownPlayers.h"
#include "net/Identity.h"
#include "view/Banner.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "view/OpponentPanel.h"

namespace {

// UnknownKey and Unprotected leave the switch and share the Warning mark, while NotProtected keeps
// a mark of its own. With no default case, a compiler that checks enum switches can point out a
// newly added value; until it gets a case it shows as a warning, not as a good link.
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

// Fixed English for the log, so it does not go through Text() as the player's messages do.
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

// The file is read on the first call and the key is kept in identity_, so later calls hand out the
// same key without touching the disk.
std::shared_ptr<const TIdentityKey> TMainWindow::Identity() {
  if (identity_) return identity_;
  TIdentityFile file = LoadOrCreateIdentity(identityFile);
  identity_ = file.key;
  switch (file.outcome) {
    case TIdentityOutcome::Loaded:
      break;
    case TIdentityOutcome::Created:
      LogEvent("identity", "made a new identity key");
      break;
    // The one outcome shown to the player in a box; the others are logged at most.
    case TIdentityOutcome::Replaced:
      LogEvent("identity", "damaged identity key set aside as " + file.setAside.string());
      OpenBox(this, "Morvane", TextWithValue(Text("FMAIN_MSG_IDENTITY_REPLACED"), file.setAside.string()),
              TMsgIcon::Warning);
      break;
    case TIdentityOutcome::Unsaved:
      LogEvent("identity", "the identity key could not be written; this run uses one of its own");
      break;
  }
  return identity_;
}

// False means there is no link to go on with: none stood, or the secure-only setting has just
// ended it. True means the trust fields are filled and shown.
bool TMainWindow::ShowLinkTrust() {
  if (!connection) return false;
  const bool secure = connection->Protection() == TLinkProtection::Secure;
  if (!secure && settings.onlySecureLinks) {
    // Composed before Disconnect(), because it reads the nick from the connection.
    const std::string text = TextWithValue(Text("FMAIN_MSG_ONLY_SECURE"), connection->opponentNick);
    LogEvent("link", "refused: not protected");
    Disconnect();
    OpenBox(this, "Morvane", text, TMsgIcon::Warning);
    return false;
  }
  TKnownPlayersFile known = LoadKnownPlayers(knownPlayersFile);
  // A damaged list does not stop the link: after the notice it is assessed against the players the
  // load returned.
  if (known.outcome == TKnownPlayersOutcome::Damaged) {
    LogEvent("known players", "damaged file set aside as " + known.setAside.string());
    OpenBox(this, "Morvane", TextWithValue(Text("FMAIN_MSG_KNOWN_PLAYERS_DAMAGED"), known.setAside.string()),
            TMsgIcon::Warning);
  }
  // The panel and CodesMatchClick() work from these copies, not from the connection. The key is
  // taken only from a secure link; left empty, it makes CodesMatchClick() return at once.
  peerNick_ = connection->opponentNick;
  peerKey_ = secure ? connection->PeerIdentity() : std::vector<std::uint8_t>();
  linkCode_ = connection->LinkCode();
  trust_ = AssessLink(peerKey_, peerNick_, known.players);
  // Must be set before ShowTrustState(), which otherwise draws the state without a link.
  linkShown_ = true;
  LogEvent("link", LogName(trust_.trust));

  // The two warning cases get the same plain line as their harmless counterparts; the warning
  // itself follows below.
  switch (trust_.trust) {
    case TLinkTrust::Secure:
    case TLinkTrust::UnknownKey:
      chat_->AddLine(TextWithValue(Text("FMAIN_CHAT_LINK_SECURE"), linkCode_), {}, false);
      break;
    case TLinkTrust::Verified:
      chat_->AddLine(TextWithValue(Text("FMAIN_CHAT_LINK_VERIFIED"), trust_.label), {}, false);
      break;
    case TLinkTrust::NotProtected:
    case TLinkTrust::Unprotected:
      chat_->AddLine(
          Text(connection->OfferUnanswered() ? "FMAIN_CHAT_LINK_STOPPED" : "FMAIN_CHAT_LINK_NOT_PROTECTED"),
          {}, false);
      break;
  }
  ShowTrustState();
  if (trust_.Warning()) {
    const std::string text = TextWithValue(
        Text(trust_.trust == TLinkTrust::UnknownKey ? "FMAIN_WARN_UNKNOWN_KEY" : "FMAIN_WARN_UNPROTECTED"),
        trust_.label);
    chat_->AddLine(text, {}, false);
    // Over the top of the board, clear of the menu, in red: not a chat line
    // that scrolls away.
    trustBanner_->SetAlarm(true);
    // The width is the x of createServer, so the banner ends where that button begins: at x = 600
    // it covers columns 0 to 599.
    trustBanner_->ShowOver(QRect(0, 8, menu_->createServer->x(), 150), FromUtf8(text),
                           FromUtf8(Text("FMAIN_BANNER_DISMISS")));
  } else {
    // Takes away a banner left from an earlier assessment.
    trustBanner_->hide();
  }
  return true;
}

// Draws from the stored fields alone, so it has to be called again after any change to them.
void TMainWindow::ShowTrustState() {
  if (!linkShown_) {
    opponentPanel_->Show(TTrustMark::None, FromUtf8(Text("FMAIN_OPPONENT_TITLE")),
                         FromUtf8(Text("FMAIN_OPPONENT_NO_LINK")), {}, {}, false);
    ShowTrustMark(opponentMark_, TTrustMark::None, {});
    return;
  }
  std::string state;
  switch (trust_.trust) {
    case TLinkTrust::Secure:
      state = Text("FMAIN_OPPONENT_SECURE");
      break;
    case TLinkTrust::Verified:
      state = TextWithValue(Text("FMAIN_OPPONENT_VERIFIED"), trust_.label);
      break;
    case TLinkTrust::NotProtected:
      state = Text("FMAIN_OPPONENT_NOT_PROTECTED");
      break;
    case TLinkTrust::UnknownKey:
      state = Text("FMAIN_OPPONENT_UNKNOWN_KEY");
      break;
    case TLinkTrust::Unprotected:
      state = Text("FMAIN_OPPONENT_UNPROTECTED");
      break;
  }
  // A code only where there is one to compare: a sealed link whose key the
  // player has not confirmed.
  const bool compare = trust_.trust == TLinkTrust::Secure || trust_.trust == TLinkTrust::UnknownKey;
  const QString title = FromUtf8(Text("FMAIN_OPPONENT_TITLE")) + QStringLiteral(": ") + FromUtf8(peerNick_);
  // The last argument also needs a key: without one the code can still be shown, but there would
  // be nothing to store as confirmed.
  opponentPanel_->Show(MarkOf(trust_.trust), title, FromUtf8(state),
                       compare ? FromUtf8(linkCode_) : QString(), FromUtf8(Text("FMAIN_BUTTON_CODES_MATCH")),
                       compare && !peerKey_.empty());
  ShowTrustMark(opponentMark_, MarkOf(trust_.trust), FromUtf8(state));
  // Qt's isVisible() is false while any parent is hidden, so the mark appears only when the nick
  // is really on screen.
  opponentMark_->setVisible(opponentNickLabel->isVisible());
}

// linkShown_ is cleared before ShowTrustState() runs, which makes the panel fall back to its text
// for no link.
void TMainWindow::ClearLinkTrust() {
  linkShown_ = false;
  peerKey_.clear();
  peerNick_.clear();
  linkCode_.clear();
  trust_ = {};
  if (trustBanner_ != nullptr) trustBanner_->hide();
  if (opponentPanel_ != nullptr) ShowTrustState();
}

void TMainWindow::CodesMatchClick() {
  if (!linkShown_ || peerKey_.empty()) return;
  // Read afresh: another copy of the program in this folder may have
  // added a player meanwhile.
  TKnownPlayersFile known = LoadKnownPlayers(knownPlayersFile);
  // The order matters: an unreadable file is never written over, and saving happens only after
  // Add() succeeded. On failure trust_ stays as it was.
  if (known.outcome == TKnownPlayersOutcome::Unreadable || !known.players.Add(peerKey_, peerNick_) ||
      !SaveKnownPlayers(knownPlayersFile, known.players)) {
    LogEvent("known players", "not written");
    OpenBox(this, "Morvane", Text("FMAIN_MSG_KNOWN_PLAYERS_NOT_SAVED"), TMsgIcon::Error);
    return;
  }
  // Assessed again with the enlarged list rather than set by hand, so state and label follow the
  // same rule as for a new link.
  trust_ = AssessLink(peerKey_, peerNick_, known.players);
  LogEvent("known players", "confirmed " + peerNick_);
  chat_->AddLine(TextWithValue(Text("FMAIN_CHAT_CODES_CONFIRMED"), trust_.label), {}, false);
  trustBanner_->hide();
  ShowTrustState();
}

// Each line is logged, but the chat gets at most one line per call, and only when the alarm
// returns a count. That count is the number shown, not the size of this batch: if 3 lines come in
// and Add() returns 12, the chat says 12. The result is the text added to the chat, or empty when
// it stayed silent.
std::string TMainWindow::ConnectorsDropped(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) LogEvent("connector dropped", line);
  const std::size_t lately = connectorAlarm_.Add(lines.size(), std::chrono::steady_clock::now());
  if (lately == 0) return {};
  const std::string text = TextWithValue(Text("FMAIN_CHAT_CONNECTORS_DROPPED"), std::to_string(lately));
  chat_->AddLine(text, {}, false);
  return text;
}
