/*
 * Lets the host start a game in one of two ways: as a server listening on a port, or over a link
 * set up by exchanging codes. Both lead to an attempt kept by the base class: CreateButtonClick
 * starts it directly, while an invitation starts it in LinkChanged once the link is connected.
 * DispatchTick then asks WatchAttempt how it stands and hands over, reports a failure or refreshes
 * the router's answer. ReadyToCreate restores the controls but leaves the window height to its
 * callers, and that height matters: statusLabel is often out of sight merely by lying below the
 * bottom edge.
 */
#include "play/CreateServerDialog.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "net/Connection.h"
#include "net/PortAndAddress.h"
#include "net/PortMapper.h"
#include "net/Socket.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"

TCreateServerDialog::TCreateServerDialog(TConnectionHost& host, QWidget* parent)
    : TConnectionDialog(host, parent) {
  SetUpDialog(this, "Vytvoriť server", kWidth, kShrunkHeight);

  // The group ends at 4 + 148 + 46 = 198, which leaves a margin of 8 in the shrunk window of 206.
  createGroup = Place<QGroupBox>(this, 8, 4, kWidth - 16, 148 + kRouterRows);
  createGroup->setTitle(QString::fromUtf8(" Vytvoriť server "));
  nickLabel = PlaceLabel(createGroup, "Nick:", 12, 20, 176, 14);
  nickEdit = Place<QLineEdit>(createGroup, 12, 36, 176, 21);
  // The limit counts UTF-8 bytes, not characters: a letter such as č takes two, so fewer accented
  // letters fit.
  LimitUtf8Bytes(nickEdit, static_cast<int>(kNickBytes));
  portLabel = PlaceLabel(createGroup, "Port:", 12, 62, 80, 14);
  portEdit = Place<QLineEdit>(createGroup, 12, 78, 80, 21);
  // The largest port, 65535, has five digits; the value itself is checked at Create.
  portEdit->setMaxLength(5);
  addressesTitleLabel = PlaceLabel(createGroup, "Tento počítač:", 100, 62, kWidth - 124, 14);
  addressesLabel = PlaceLabel(createGroup, "", 100, 78, kWidth - 124, 28, Qt::AlignLeft | Qt::AlignTop);
  addressesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  routerLabel =
      PlaceLabel(createGroup, "", 12, 108, kWidth - 40, kRouterRows - 4, Qt::AlignLeft | Qt::AlignTop);
  routerLabel->setWordWrap(true);
  routerLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  createButton = Place<QPushButton>(createGroup, 12, 110 + kRouterRows, 80, 25);
  createButton->setText(QString::fromUtf8("Vytvoriť"));
  cancelButton = Place<QPushButton>(createGroup, 96, 110 + kRouterRows, 92, 25);
  cancelButton->setText(QString::fromUtf8("Zrušiť server"));
  cancelButton->setEnabled(false);
  inviteButton = Place<QPushButton>(createGroup, 192, 110 + kRouterRows, 88, 25);
  inviteButton->setText(QString::fromUtf8("Pozvať kódom…"));
  // Qt makes a dialog's buttons auto-default, so Enter in an edit could press one of them in
  // addition to the click that EnterInEdit makes.
  for (QPushButton* button : {createButton, cancelButton, inviteButton}) button->setAutoDefault(false);
  BoldGroupCaption(createGroup);

  // Placed at y = 206, exactly the shrunk height, so it stays out of sight until the window grows
  // to 224 and uncovers its line of 14.
  statusLabel =
      PlaceLabel(this, "Server vytvorený, čakám na protihráča...", 8, kShrunkHeight, kWidth - 16, 14);

  // In the status line's place while inviting: what the link is doing.
  linkStatusLabel = PlaceLabel(this, "", 8, kShrunkHeight, kWidth - 16, 14);
  linkStatusLabel->hide();

  inviteGroup = Place<QGroupBox>(this, 8, kInviteTop, kWidth - 16, kInviteGroupHeight);
  inviteGroup->setTitle(QString::fromUtf8(" Pozývací kód "));
  inviteInfoLabel = PlaceLabel(inviteGroup, "", 12, 18, kWidth - 40, 42, Qt::AlignLeft | Qt::AlignTop);
  inviteInfoLabel->setWordWrap(true);
  // A code is longer than the field: it scrolls, and Copy takes it whole.
  codeEdit = Place<QLineEdit>(inviteGroup, 12, 64, kWidth - 128, 21);
  codeEdit->setReadOnly(true);
  copyButton = Place<QPushButton>(inviteGroup, kWidth - 112, 62, 88, 25);
  copyButton->setText(QString::fromUtf8("Kopírovať"));
  answerLabel = PlaceLabel(inviteGroup, "Kód odpovede od protihráča:", 12, 92, kWidth - 40, 14);
  answerEdit = Place<QLineEdit>(inviteGroup, 12, 108, kWidth - 40, 21);
  answerEdit->setMaxLength(4096);
  connectButton = Place<QPushButton>(inviteGroup, 12, 134, 92, 25);
  connectButton->setText(QString::fromUtf8("Pripojiť"));
  for (QPushButton* button : {copyButton, connectButton}) button->setAutoDefault(false);
  BoldGroupCaption(inviteGroup);
  inviteGroup->hide();

  WatchKeys({nickEdit, portEdit, createButton, cancelButton, inviteButton});
  // Its own keys: it stays writable while the edits above are read-only.
  answerEdit->installEventFilter(this);
  connect(inviteButton, &QPushButton::clicked, this, &TCreateServerDialog::InviteButtonClick);
  connect(connectButton, &QPushButton::clicked, this, &TCreateServerDialog::ConnectButtonClick);
  connect(copyButton, &QPushButton::clicked, this, [this] { CopyCode(codeEdit); });
  connect(createButton, &QPushButton::clicked, this, &TCreateServerDialog::CreateButtonClick);
  connect(cancelButton, &QPushButton::clicked, this, &TCreateServerDialog::CancelButtonClick);
  connect(dispatchTimer, &QTimer::timeout, this, &TCreateServerDialog::DispatchTick);
}

void TCreateServerDialog::ShowAddresses() {
  std::vector<std::string> addresses = LocalIPv4Addresses();
  // Appended after the IPv4 addresses, which therefore come first in the two lines shown. The
  // strings can be moved out because the list is a temporary that lives as long as the loop.
  for (std::string& address : LocalIPv6Addresses()) addresses.push_back(std::move(address));
  QStringList lines;
  for (const std::string& address : addresses) lines << QString::fromStdString(address);
  // Two lines fit beside the port; all of them are in the tool tip.
  QStringList shown = lines.mid(0, 2);
  // With three addresses the second line gets the ellipsis. The test also guarantees that shown is
  // not empty, which back() needs.
  if (lines.size() > 2) shown.back() += QStringLiteral(" …");
  addressesLabel->setText(lines.isEmpty() ? QStringLiteral("—") : shown.join('\n'));
  addressesLabel->setToolTip(lines.join('\n'));
}

// The height is not set here because a failed server and a cancelled one use different heights.
// Clearing droppedAlarm_ keeps a warning about the last server from appearing under the next one.
void TCreateServerDialog::ReadyToCreate() {
  createButton->setEnabled(true);
  inviteButton->setEnabled(true);
  cancelButton->setEnabled(false);
  // This also empties codeEdit; otherwise LinkChanged would take the next invitation's code for
  // one already shown.
  ShowInvitation(false);
  SetEditsWritable(true);
  droppedAlarm_.clear();
  routerLabel->clear();
}

// Called on each waiting tick of a listening server. The portMapper kept in the connection marks
// that the router has been asked, so one server makes one request.
void TCreateServerDialog::OpenPortOnRouter(TConnection& server) {
  if (server.portMapper || !host.RememberedConnection().portMapping) return;
  const std::optional<std::uint16_t> port = ParsePort(server.port);
  if (!port) return;
  server.portMapper = std::make_unique<TPortMapper>(host.ThreadSafeLog());
  server.portMapper->Map(*port);
}

// Builds the whole text anew from the mapper's present state, so it can run on every tick without
// keeping track of what was shown before.
void TCreateServerDialog::ShowRouterAnswer() {
  TConnection* server = Attempt();
  const TMappingState state =
      server != nullptr && server->portMapper ? server->portMapper->State() : TMappingState{};
  std::string text;
  switch (state.stage) {
    case TMappingState::TStage::Asking:
      text = host.ConnectionText("FCREATE_MAPPING_ASKING");
      break;
    case TMappingState::TStage::Mapped:
      text = TextWithValue(host.ConnectionText("FCREATE_MAPPING_DONE"),
                           state.externalAddress + ":" + std::to_string(state.externalPort));
      break;
    case TMappingState::TStage::Failed:
      // There is no external address to show in this case, so the message is given the local port
      // instead.
      text = TextWithValue(host.ConnectionText("FCREATE_MAPPING_NO_ANSWER"), std::to_string(state.localPort));
      break;
    case TMappingState::TStage::Idle:
      break;
  }
  // Connection attempts that came to nothing, before the router's answer:
  // the player should not miss them.
  if (!droppedAlarm_.empty()) text = droppedAlarm_ + (text.empty() ? "" : "\n" + text);
  routerLabel->setText(QString::fromStdString(text));
  // The label has a fixed height of 42; the tool tip keeps a longer text readable in full.
  routerLabel->setToolTip(QString::fromStdString(text));
}

void TCreateServerDialog::FormShow() {
  ReadyToCreate();
  SetHeight(kShrunkHeight);
  ShowAddresses();
  const TShellSettings& remembered = host.RememberedConnection();
  nickEdit->setText(QString::fromStdString(remembered.nick));
  FocusAtEnd(nickEdit);
  // An empty remembered port leaves the field as it stands, whereas an empty nick clears its
  // field.
  if (!remembered.createPort.empty()) portEdit->setText(QString::fromStdString(remembered.createPort));
}

// statusLabel and linkStatusLabel share one place, so exactly one of them is switched on. The
// fields are emptied in both directions, so a caller that wants a link status must set it
// afterwards, as InviteButtonClick does.
void TCreateServerDialog::ShowInvitation(bool shown) {
  inviteGroup->setVisible(shown);
  statusLabel->setVisible(!shown);
  linkStatusLabel->setVisible(shown);
  linkStatusLabel->clear();
  codeEdit->clear();
  answerEdit->clear();
  answerEdit->setReadOnly(false);
  // Both buttons wait for LinkChanged to receive the code: until then there is nothing to copy,
  // and the opponent has had nothing to answer.
  copyButton->setEnabled(false);
  connectButton->setEnabled(false);
}

// The port is not checked, because an invitation does not use it.
void TCreateServerDialog::InviteButtonClick() {
  if (!CheckNick(nickEdit, "FCREATE_MSG_BAD_NICK")) return;
  createButton->setEnabled(false);
  inviteButton->setEnabled(false);
  cancelButton->setEnabled(true);
  SetEditsWritable(false);
  ShowInvitation(true);
  linkStatusLabel->setText(FromUtf8(host.ConnectionText("FCREATE_INVITE_GATHERING")));
  SetHeight(kInvitingHeight);
  // Started last, so that a status coming from the link finds the fields already emptied and the
  // gathering text in place.
  StartLink(TIceRole::Host);
}

// The code may be present in several statuses. The empty codeEdit marks the first of them; later
// ones must not move the focus or the cursor while the host is pasting the answer.
void TCreateServerDialog::LinkChanged(const TIceStatus& status) {
  if (!status.localCode.empty() && codeEdit->text().isEmpty()) {
    codeEdit->setText(QString::fromStdString(status.localCode));
    // setText leaves the cursor at the end, which would show the tail of a long code.
    codeEdit->setCursorPosition(0);
    copyButton->setEnabled(true);
    connectButton->setEnabled(true);
    // The gathering text goes before the switch, which may put the checking text there for this
    // same status.
    linkStatusLabel->clear();
    FocusAtEnd(answerEdit);
  }
  switch (status.phase) {
    case TIcePhase::Checking:
      linkStatusLabel->setText(FromUtf8(host.ConnectionText("FICE_CHECKING")));
      break;
    case TIcePhase::Connected:
      // From here the link is treated as a server attempt, and DispatchTick decides its outcome.
      StartStreamAttempt(kRoleServer, nickEdit);
      break;
    case TIcePhase::Failed:
      ReadyToCreate();
      SetHeight(kShrunkHeight);
      ReportLinkFailure(status.failure);
      break;
    case TIcePhase::Gathering:
    case TIcePhase::Waiting:
      break;
  }
}

void TCreateServerDialog::ConnectButtonClick() {
  if (!TakeCode(answerEdit->text())) {
    FocusAtEnd(answerEdit);
    return;
  }
  // An accepted answer is handed over once: with the button off, neither a click nor Enter in
  // answerEdit repeats it. A refused code returns above with both still usable, so the host can
  // paste another.
  connectButton->setEnabled(false);
  answerEdit->setReadOnly(true);
  linkStatusLabel->setText(FromUtf8(host.ConnectionText("FICE_CHECKING")));
}

// Both checks come before any control changes, so a refused nick or port leaves the dialog ready
// for a correction.
void TCreateServerDialog::CreateButtonClick() {
  if (!CheckNick(nickEdit, "FCREATE_MSG_BAD_NICK")) return;
  if (!CheckPort(portEdit, "FCREATE_MSG_BAD_PORT")) return;
  // Every address of both families: IPv4 joiners arrive as before.
  StartAttempt(kRoleServer, nickEdit, portEdit, "::");
  inviteButton->setEnabled(false);
  createButton->setEnabled(false);
  cancelButton->setEnabled(true);
  // Each tick asks about the attempt, so the timer starts after StartAttempt.
  dispatchTimer->start();
  SetEditsWritable(false);
  SetHeight(kExtendedHeight);
}

// One button ends an invitation as well as a listening server. The comparison with
// CurrentConnection keeps it from closing a connection that is not this dialog's own attempt.
void TCreateServerDialog::CancelButtonClick() {
  // An invitation ends with its link: the joiner, who cannot tell that from
  // a host who has not pasted the answer yet, waits until its player gives up.
  if (Linking()) {
    EndLink();
    host.LogEvent("ice", "ended");
  }
  // Closes the listening socket, so no client gets in any more; the closed
  // connection object stays until the next attempt replaces it.
  if (TConnection* server = Attempt(); server != nullptr && host.CurrentConnection() == server) {
    server->Terminate();
    server->Disconnect();
    host.LogEvent("attempt", "server cancelled");
  }
  ReadyToCreate();
  // At a height of 202, statusLabel at y = 206 is out of sight again.
  SetHeight(kCancelledHeight);
  // The closed connection is still held as the attempt, so further ticks would go on watching it.
  dispatchTimer->stop();
}

void TCreateServerDialog::DispatchTick() {
  switch (WatchAttempt()) {
    case TWatch::Connected:
      HandOver("FCREATE_CHAT_CONNECTION_OK");
      break;
    case TWatch::Failed:
      ReadyToCreate();
      // Over an invitation's link the server stood: the joiner went away.
      ReportFailure(StreamAttempt() ? "FICE_FAIL_LOST" : "FCREATE_MSG_NO_SERVER");
      SetHeight(kShrunkHeight);
      break;
    case TWatch::Waiting:
      // The server listens (a port in use would have failed by now).
      if (TConnection* server = Attempt(); server != nullptr && !StreamAttempt()) {
        OpenPortOnRouter(*server);
        // An empty text means there is nothing new to tell, and the earlier alarm stays; a new one
        // replaces it.
        if (std::string alarm = host.ConnectorsDropped(server->TakeDroppedConnectors()); !alarm.empty())
          droppedAlarm_ = std::move(alarm);
      }
      // Comes after the alarm is taken, so that a new one appears in the same tick.
      ShowRouterAnswer();
      break;
  }
}

// The fields are remembered as typed, even if invalid: the checks run again when the player next
// presses a button.
void TCreateServerDialog::FormClose() {
  AbandonAttempt();
  TShellSettings& remembered = host.RememberedConnection();
  remembered.nick = nickEdit->text().toStdString();
  remembered.createPort = portEdit->text().toStdString();
}

void TCreateServerDialog::KeyDown(QObject* watched, int key) {
  if (watched == nickEdit) NickEditKeyDown(key);
  if (watched == portEdit) PortEditKeyDown(key);
  if (watched == answerEdit && (key == Qt::Key_Return || key == Qt::Key_Enter) && connectButton->isEnabled())
    connectButton->click();
}

void TCreateServerDialog::KeyUp(QObject* watched, int key) {
  if (watched == this) FormKeyUp(key);
  if (watched == nickEdit) NickEditKeyUp(key);
  if (watched == portEdit) PortEditKeyUp(key);
  if (watched == createButton) CreateButtonKeyUp(key);
  if (watched == cancelButton) CancelButtonKeyUp(key);
  if (watched == inviteButton || watched == answerEdit) EscReleased(key);
}

// Enter works as a switch: one press creates the server, the next cancels it. The else is
// essential. click() runs CreateButtonClick at once, which disables createButton and enables
// cancelButton, so a separate second test would cancel the server just created.
void TCreateServerDialog::EnterInEdit(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  if (createButton->isEnabled())
    createButton->click();
  else if (cancelButton->isEnabled())
    cancelButton->click();
}

void TCreateServerDialog::EscReleased(int key) {
  if (key == Qt::Key_Escape) close();
}

void TCreateServerDialog::NickEditKeyDown(int key) { EnterInEdit(key); }
void TCreateServerDialog::PortEditKeyDown(int key) { EnterInEdit(key); }
void TCreateServerDialog::FormKeyUp(int key) { EscReleased(key); }
void TCreateServerDialog::NickEditKeyUp(int key) { EscReleased(key); }
void TCreateServerDialog::PortEditKeyUp(int key) { EscReleased(key); }
void TCreateServerDialog::CreateButtonKeyUp(int key) { EscReleased(key); }
void TCreateServerDialog::CancelButtonKeyUp(int key) { EscReleased(key); }

// routerLabel and linkStatusLabel are left out because their texts come from the host each time
// they are set. inviteInfoLabel is created empty and gets its text here.
void TCreateServerDialog::SetCaptions(const TCaptionText& text) {
  setWindowTitle(text("FCREATE_CAP_FORM"));
  SetCaption(createGroup, text("FCREATE_CAP_GROUPBOX_CREATE"));
  SetCaption(nickLabel, text("FCREATE_CAP_LABEL_NICK"));
  SetCaption(portLabel, text("FCREATE_CAP_LABEL_PORT"));
  SetCaption(createButton, text("FCREATE_CAP_BUTTON_CREATE"));
  SetCaption(cancelButton, text("FCREATE_CAP_BUTTON_CANCEL"));
  SetCaption(statusLabel, text("FCREATE_CAP_LABEL_INFO"));
  SetCaption(addressesTitleLabel, text("FCREATE_CAP_LABEL_ADDRESSES"));
  SetCaption(inviteButton, text("FCREATE_CAP_BUTTON_INVITE"));
  SetCaption(inviteGroup, text("FCREATE_CAP_GROUPBOX_INVITE"));
  SetCaption(inviteInfoLabel, text("FCREATE_INVITE_READY"));
  SetCaption(copyButton, text("FICE_CAP_BUTTON_COPY"));
  SetCaption(answerLabel, text("FCREATE_CAP_LABEL_ANSWER"));
  SetCaption(connectButton, text("FCREATE_CAP_BUTTON_CONNECT"));
  // Comes last so that it works with the final texts.
  FitToTexts(this);
}
