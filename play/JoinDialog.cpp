/*
 * Connects the joining player to a host, either at an address and port or by an invitation code
 * typed into the same field. JoinButtonClick tells the two apart: an address goes through
 * CheckAddress to StartAttempt, while a code goes to JoinByCode, which opens a link and shows an
 * answer code to send back. A connected link becomes an attempt in LinkChanged, and DispatchTick
 * follows attempts of both kinds until they are handed over or fail. ReadyToJoin restores the
 * controls after a failure, while its callers set the window height.
 */
#include "play/JoinDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/SettingsFile.h"
#include "net/Connection.h"
#include "net/PortAndAddress.h"
#include "net/Socket.h"

#include <algorithm>
#include <cctype>
#include "view/Dialogs.h"
#include "view/FormKit.h"

TJoinDialog::TJoinDialog(TConnectionHost& host, QWidget* parent) : TConnectionDialog(host, parent) {
  SetUpDialog(this, "Pripojiť sa", kWidth, kShrunkHeight);

  joinGroup = Place<QGroupBox>(this, 8, 4, 216, 180);
  joinGroup->setTitle(QString::fromUtf8(" Pripojiť sa "));
  nickLabel = PlaceLabel(joinGroup, "Nick:", 12, 20, 192, 14);
  nickEdit = Place<QLineEdit>(joinGroup, 12, 36, 192, 21);
  // Counted in UTF-8 bytes, so accented letters use up the limit faster than plain ones.
  LimitUtf8Bytes(nickEdit, static_cast<int>(kNickBytes));
  addressLabel = PlaceLabel(joinGroup, "IP adresa servera:", 12, 62, 192, 14);
  addressEdit = Place<QLineEdit>(joinGroup, 12, 78, 192, 21);  // room for IPv6 and names
  // Addresses are checked for their length; an invitation code is longer.
  addressEdit->setMaxLength(kAddressFieldChars);
  portLabel = PlaceLabel(joinGroup, "Port:", 12, 104, 192, 14);
  portEdit = Place<QLineEdit>(joinGroup, 12, 120, 80, 21);
  portEdit->setMaxLength(5);
  joinButton = Place<QPushButton>(joinGroup, 12, 148, 192, 25);
  joinButton->setText(QString::fromUtf8("Pripojiť sa"));
  // Enter in the edits is handled by EnterInEdit; Qt's auto-default button would react to the same
  // key.
  joinButton->setAutoDefault(false);
  BoldGroupCaption(joinGroup);

  statusLabel = PlaceLabel(this, "Pripájam sa na server, prosím čakajte...", 8, 194, 216, 14);
  answerGroup = Place<QGroupBox>(this, 8, kAnswerGroupTop, 216, kAnswerGroupHeight);
  answerGroup->setTitle(QString::fromUtf8(" Kód odpovede "));
  answerInfoLabel = PlaceLabel(answerGroup, "", 12, 18, 192, 56, Qt::AlignLeft | Qt::AlignTop);
  answerInfoLabel->setWordWrap(true);
  // A code is longer than the field: it scrolls, and Copy takes it whole.
  answerEdit = Place<QLineEdit>(answerGroup, 12, 78, 192, 21);
  answerEdit->setReadOnly(true);
  copyButton = Place<QPushButton>(answerGroup, 12, 104, 88, 25);
  copyButton->setText(QString::fromUtf8("Kopírovať"));
  copyButton->setAutoDefault(false);
  // How the search for a path goes, in up to two lines.
  linkStatusLabel = PlaceLabel(answerGroup, "", 12, 134, 192, 30, Qt::AlignLeft | Qt::AlignTop);
  linkStatusLabel->setWordWrap(true);
  linkStatusLabel->hide();
  BoldGroupCaption(answerGroup);
  answerGroup->hide();
  // The code is copied from the field itself, which works because answerEdit holds it whole even
  // when part is scrolled out of view.
  connect(copyButton, &QPushButton::clicked, this, [this] { CopyCode(answerEdit); });

  WatchKeys({nickEdit, addressEdit, portEdit, joinButton});
  connect(joinButton, &QPushButton::clicked, this, &TJoinDialog::JoinButtonClick);
  connect(dispatchTimer, &QTimer::timeout, this, &TJoinDialog::DispatchTick);
}

// Sorts the text into IPv4, IPv6 or host name, in that order, and puts the form to connect to in
// address. The result is meaningful to the caller just for Ok. This checks the form alone: whether
// a name exists turns out during the attempt.
TJoinDialog::TAddressCheck TJoinDialog::CheckAddress(std::string_view text, std::string& address) {
  // Digits and dots alone are judged as IPv4 and do not fall through to the name check, where
  // labels made of digits would pass. A mistyped number is thus reported as a bad IP address and
  // not looked up as a name.
  if (!text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos) {
    address = NormalIPv4(text);
    return address.empty() ? TAddressCheck::BadIPv4 : TAddressCheck::Ok;
  }
  std::string_view bare = text;
  // Brackets around an IPv6 address are dropped, so "[::1]" gives "::1". The size test leaves "[]"
  // as it is, and it then fails as a name because of the bracket.
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  if (IsNumericIPv6(bare)) {
    address = bare;
    return TAddressCheck::Ok;
  }
  // A host name: labels of letters, digits and hyphens, 1 to 63 bytes, not
  // beginning or ending with a hyphen, joined by dots; a final dot allowed.
  std::string_view name = text;
  // One final dot is set aside for the check. A lone "." becomes empty here and is refused on the
  // next line.
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > kIpAddressBytes) return TAddressCheck::BadAddress;
  std::size_t at = 0;
  // The <= matters: in "a.." one dot has been removed, leaving "a." of size 2. After the label "a"
  // the position is 2, and one more round finds the empty label and refuses it. A name without a
  // trailing dot leaves the loop because its last label moves the position to size + 1.
  while (at <= name.size()) {
    // find gives npos, the largest value, when no dot is left; min turns it into the end of the
    // name, so the last label needs no case of its own.
    const std::size_t dot = std::min(name.find('.', at), name.size());
    const std::string_view label = name.substr(at, dot - at);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return TAddressCheck::BadAddress;
    // The cast below is needed because isalnum is undefined for negative values, which bytes of
    // non-ASCII letters can be where char is signed. An underscore or a space is refused too.
    for (char c : label)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return TAddressCheck::BadAddress;
    at = dot + 1;
  }
  // The text is kept as typed, including a final dot that was removed just for the check.
  address = text;
  return TAddressCheck::Ok;
}

void TJoinDialog::ReadyToJoin() {
  joinButton->setEnabled(true);
  SetEditsWritable(true);
  // The casts give both pointers one type, which the braced list needs for its elements to be
  // deduced.
  for (QWidget* shown : {static_cast<QWidget*>(answerGroup), static_cast<QWidget*>(linkStatusLabel)})
    shown->hide();
  statusLabel->show();
  // LinkChanged recognises a new answer code by this field being empty, so a code left from an
  // earlier link would keep the next one from being shown.
  answerEdit->clear();
  linkStatusLabel->clear();
  copyButton->setEnabled(false);
}

// The link is started before the code is taken, and ended again if the code is refused. Until then
// no control has changed, so the player can correct the code and press Join again.
void TJoinDialog::JoinByCode() {
  StartLink(TIceRole::Joiner);
  if (!TakeCode(addressEdit->text())) {
    EndLink();
    FocusAtEnd(addressEdit);
    return;
  }
  // Shows the beginning of the code instead of its end.
  addressEdit->setCursorPosition(0);
  joinButton->setEnabled(false);
  SetEditsWritable(false);
  // linkStatusLabel inside the answer group reports the progress from here on.
  statusLabel->hide();
  linkStatusLabel->setText(FromUtf8(host.ConnectionText("FJOIN_ANSWER_GATHERING")));
  linkStatusLabel->show();
  answerGroup->show();
  SetHeight(kAnsweringHeight);
}

// Statuses keep coming while the player sends the answer back. The code is filled in once, when
// answerEdit is still empty, so later statuses do not take the focus or reset the cursor.
void TJoinDialog::LinkChanged(const TIceStatus& status) {
  if (!status.localCode.empty() && answerEdit->text().isEmpty()) {
    answerEdit->setText(QString::fromStdString(status.localCode));
    answerEdit->setCursorPosition(0);
    copyButton->setEnabled(true);
    // Copying the code is the player's next step, so the space bar can do it right away.
    copyButton->setFocus(Qt::OtherFocusReason);
    // The checks have started with the code: a path is looked for while the
    // answer goes back.
    linkStatusLabel->setText(FromUtf8(host.ConnectionText("FICE_CHECKING")));
  }
  // Our own checks are over: the path comes with the host's, once the host
  // has pasted the answer, however long the player takes to send it.
  if (status.waitingForHost && status.phase == TIcePhase::Checking)
    linkStatusLabel->setText(FromUtf8(host.ConnectionText("FICE_WAITING_FOR_HOST")));
  // Checking has no text of its own here: it was set together with the code above, and setting it
  // on each status would overwrite the message about waiting for the host.
  switch (status.phase) {
    case TIcePhase::Connected:
      // The connected link now serves as a client attempt, whose outcome DispatchTick reports.
      StartStreamAttempt(kRoleClient, nickEdit);
      break;
    case TIcePhase::Failed:
      ReadyToJoin();
      SetHeight(kShrunkHeight);
      ReportLinkFailure(status.failure);
      break;
    case TIcePhase::Gathering:
    case TIcePhase::Waiting:
    case TIcePhase::Checking:
      break;
  }
}

void TJoinDialog::FormShow() {
  ReadyToJoin();
  SetHeight(kShrunkHeight);
  const TShellSettings& remembered = host.RememberedConnection();
  nickEdit->setText(QString::fromStdString(remembered.nick));
  // The focus goes to the nick first and moves to the address below if a nick is already there.
  FocusAtEnd(nickEdit);
  // With a nick remembered, the address is what the player types next.
  addressEdit->setText(QString::fromStdString(remembered.joinIpAddress));
  if (!remembered.nick.empty()) FocusAtEnd(addressEdit);
  // With no port remembered, the field keeps what it holds.
  if (!remembered.joinPort.empty()) portEdit->setText(QString::fromStdString(remembered.joinPort));
}

void TJoinDialog::JoinButtonClick() {
  if (!CheckNick(nickEdit, "FJOIN_MSG_BAD_NICK")) return;
  // Tested before the address, since a code would be refused as one. A code also skips the port
  // check: the link does not use portEdit.
  if (IsInvitationCode(addressEdit->text())) {
    JoinByCode();
    return;
  }
  std::string address;
  if (const TAddressCheck check = CheckAddress(addressEdit->text().toStdString(), address);
      check != TAddressCheck::Ok) {
    // The IPv4 message is kept for texts of digits and dots; the other covers everything that is
    // neither IPv6 nor a possible name.
    Warn(check == TAddressCheck::BadIPv4 ? "FJOIN_MSG_BAD_IP" : "FJOIN_MSG_BAD_ADDRESS");
    FocusAtEnd(addressEdit);
    return;
  }
  if (!CheckPort(portEdit, "FJOIN_MSG_BAD_PORT")) return;
  // Passes the address as CheckAddress returned it, without brackets, not the text of the field.
  StartAttempt(kRoleClient, nickEdit, portEdit, address);
  joinButton->setEnabled(false);
  SetEditsWritable(false);
  // Started after StartAttempt, so that the first tick has an attempt to watch.
  dispatchTimer->start();
  SetHeight(kExtendedHeight);
}

void TJoinDialog::DispatchTick() {
  switch (WatchAttempt()) {
    case TWatch::Connected:
      HandOver("FJOIN_CHAT_CONNECTION_OK");
      break;
    case TWatch::Failed:
      // Makes the form usable again before the cause is worked out. The link is asked about first,
      // because an attempt over a link has no host name that could be unknown.
      ReadyToJoin();
      if (StreamAttempt()) {
        // Over an invitation's link: the host went away before the game.
        ReportFailure("FICE_FAIL_LOST");
      } else if (Attempt()->nameNotFound) {
        const std::string name = Attempt()->ip;  // the attempt goes with the report
        ReportFailure("FJOIN_MSG_UNKNOWN_HOST", name);
      } else {
        ReportFailure("FJOIN_MSG_NO_CONNECTION");
      }
      SetHeight(kShrunkHeight);
      break;
    case TWatch::Waiting:
      break;
  }
}

// The fields are stored even if they were not accepted; they are checked again at the next Join.
void TJoinDialog::FormClose() {
  AbandonAttempt();
  TShellSettings& remembered = host.RememberedConnection();
  remembered.nick = nickEdit->text().toStdString();
  // A code is for one game: the address typed before it is kept.
  if (!IsInvitationCode(addressEdit->text())) remembered.joinIpAddress = addressEdit->text().toStdString();
  remembered.joinPort = portEdit->text().toStdString();
}

void TJoinDialog::KeyDown(QObject* watched, int key) {
  if (watched == nickEdit) NickEditKeyDown(key);
  if (watched == addressEdit) AddressEditKeyDown(key);
  if (watched == portEdit) PortEditKeyDown(key);
}

void TJoinDialog::KeyUp(QObject* watched, int key) {
  if (watched == this) FormKeyUp(key);
  if (watched == nickEdit) NickEditKeyUp(key);
  if (watched == addressEdit) AddressEditKeyUp(key);
  if (watched == portEdit) PortEditKeyUp(key);
  if (watched == joinButton) JoinButtonKeyUp(key);
}

// While an attempt or a link is running joinButton is off and Enter does nothing. This differs
// from the create dialog, where a second Enter cancels.
void TJoinDialog::EnterInEdit(int key) {
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && joinButton->isEnabled()) joinButton->click();
}

// There is no cancel button in this dialog, so closing it is how the player gives up a running
// attempt.
void TJoinDialog::EscReleased(int key) {
  if (key == Qt::Key_Escape) close();
}

void TJoinDialog::NickEditKeyDown(int key) { EnterInEdit(key); }
void TJoinDialog::AddressEditKeyDown(int key) { EnterInEdit(key); }
void TJoinDialog::PortEditKeyDown(int key) { EnterInEdit(key); }
void TJoinDialog::FormKeyUp(int key) { EscReleased(key); }
void TJoinDialog::NickEditKeyUp(int key) { EscReleased(key); }
void TJoinDialog::AddressEditKeyUp(int key) { EscReleased(key); }
void TJoinDialog::PortEditKeyUp(int key) { EscReleased(key); }
void TJoinDialog::JoinButtonKeyUp(int key) { EscReleased(key); }

void TJoinDialog::SetCaptions(const TCaptionText& text) {
  setWindowTitle(text("FJOIN_CAP_FORM"));
  SetCaption(joinGroup, text("FJOIN_CAP_GROUPBOX_JOIN"));
  SetCaption(nickLabel, text("FJOIN_CAP_LABEL_NICK"));
  SetCaption(addressLabel, text("FJOIN_CAP_LABEL_IP"));
  SetCaption(portLabel, text("FJOIN_CAP_LABEL_PORT"));
  SetCaption(joinButton, text("FJOIN_CAP_BUTTON_JOIN"));
  SetCaption(statusLabel, text("FJOIN_CAP_LABEL_INFO"));
  // A hint inside the empty field, not a caption, so it is set directly and disappears once there
  // is text.
  addressEdit->setPlaceholderText(text("FJOIN_CAP_EDIT_ADDRESS_HINT"));
  SetCaption(answerGroup, text("FJOIN_CAP_GROUPBOX_ANSWER"));
  SetCaption(answerInfoLabel, text("FJOIN_ANSWER_READY"));
  SetCaption(copyButton, text("FICE_CAP_BUTTON_COPY"));
  // Runs after all texts are set, so that the fitting works with the new language.
  FitToTexts(this);
}
