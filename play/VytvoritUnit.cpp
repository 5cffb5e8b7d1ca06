/*
 * Runs the dialog that creates a server and waits for an opponent. Button_vytvoritClick starts the
 * attempt and Timer1; each tick of Timer1Timer hands over a finished connection, reports a failure
 * or, while waiting, has the router asked for the port and refreshes Label_router. That label
 * joins two sources, the port mapper's state and droppedAlarm_. Button_zrusitClick ends the
 * waiting but leaves the dialog open for another try. FormShow loads the remembered nick and port,
 * and FormClose saves them.
 */
#include "play/VytvoritUnit.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "net/NetUnit.h"
#include "net/PortAndAddress.h"
#include "net/PortMapper.h"
#include "net/Socket.h"
#include "view/FormKit.h"

// kRouterRows is the height reserved for the router's answer, and everything below depends on it.
// Label_router starts at 108 and is kRouterRows - 4 high, so it ends 6 pixels above the buttons at
// 110 + kRouterRows.
TForm2::TForm2(TConnectionHost& host, QWidget* parent) : TConnectionDialog(host, parent) {
  SetUpDialog(this, "Vytvoriť server", kWidth, kShrunkHeight);

  GroupBox_vytvorit = Place<QGroupBox>(this, 8, 4, kWidth - 16, 148 + kRouterRows);
  GroupBox_vytvorit->setTitle(QString::fromUtf8(" Vytvoriť server "));
  Label_nick = PlaceLabel(GroupBox_vytvorit, "Nick:", 12, 20, 176, 14);
  Edit_nick = Place<QLineEdit>(GroupBox_vytvorit, 12, 36, 176, 21);
  LimitUtf8Bytes(Edit_nick, static_cast<int>(kNickBytes));
  Label_port = PlaceLabel(GroupBox_vytvorit, "Port:", 12, 62, 80, 14);
  Edit_port = Place<QLineEdit>(GroupBox_vytvorit, 12, 78, 80, 21);
  Edit_port->setMaxLength(5);
  Label_adresy_nadpis = PlaceLabel(GroupBox_vytvorit, "Tento počítač:", 100, 62, kWidth - 124, 14);
  Label_adresy = PlaceLabel(GroupBox_vytvorit, "", 100, 78, kWidth - 124, 28, Qt::AlignLeft | Qt::AlignTop);
  // Lets the player select an address with the mouse and copy it.
  Label_adresy->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Label_router =
      PlaceLabel(GroupBox_vytvorit, "", 12, 108, kWidth - 40, kRouterRows - 4, Qt::AlignLeft | Qt::AlignTop);
  Label_router->setWordWrap(true);
  Label_router->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Button_vytvorit = Place<QPushButton>(GroupBox_vytvorit, 12, 110 + kRouterRows, 80, 25);
  Button_vytvorit->setText(QString::fromUtf8("Vytvoriť"));
  Button_zrusit = Place<QPushButton>(GroupBox_vytvorit, 96, 110 + kRouterRows, 92, 25);
  Button_zrusit->setText(QString::fromUtf8("Zrušiť server"));
  Button_zrusit->setEnabled(false);
  // Enter in the edits is left to EnterInEdit, which picks the button that fits the state.
  for (QPushButton* button : {Button_vytvorit, Button_zrusit}) button->setAutoDefault(false);
  BoldGroupCaption(GroupBox_vytvorit);

  // Starts exactly at the shrunk height, so it is out of sight until the dialog grows.
  Label_hlaska =
      PlaceLabel(this, "Server vytvorený, čakám na protihráča...", 8, kShrunkHeight, kWidth - 16, 14);

  WatchKeys({Edit_nick, Edit_port, Button_vytvorit, Button_zrusit});
  connect(Button_vytvorit, &QPushButton::clicked, this, &TForm2::Button_vytvoritClick);
  connect(Button_zrusit, &QPushButton::clicked, this, &TForm2::Button_zrusitClick);
  connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
}

// IPv4 addresses come before IPv6 ones, so they get the two visible lines first. With three
// addresses the label shows two, the second followed by " …", and the tool tip lists all three.
void TForm2::ShowAddresses() {
  std::vector<std::string> addresses = LocalIPv4Addresses();
  for (std::string& address : LocalIPv6Addresses()) addresses.push_back(std::move(address));
  QStringList lines;
  for (const std::string& address : addresses) lines << QString::fromStdString(address);
  // Two lines fit beside the port; all of them are in the tool tip.
  QStringList shown = lines.mid(0, 2);
  // More than two lines means `shown` holds two, so back() has an element to extend.
  if (lines.size() > 2) shown.back() += QStringLiteral(" …");
  Label_adresy->setText(lines.isEmpty() ? QStringLiteral("—") : shown.join('\n'));
  Label_adresy->setToolTip(lines.join('\n'));
}

// The state before an attempt, used at opening, after a cancel and after a failure. Clearing
// droppedAlarm_ here keeps an alarm of one attempt from showing in the next.
void TForm2::ReadyToCreate() {
  Button_vytvorit->setEnabled(true);
  Button_zrusit->setEnabled(false);
  SetEditsWritable(true);
  droppedAlarm_.clear();
  Label_router->clear();
}

void TForm2::OpenPortOnRouter(TPripojenie& server) {
  // This runs on every waiting tick; once the connection has its mapper, later ticks stop here, so
  // the router is asked once for each attempt. It also stops here when the player's settings have
  // port mapping off.
  if (server.portMapper || !host.RememberedConnection().portMapping) return;
  // Reads the port from the connection, not from the edit. If it does not parse, no mapper is
  // made.
  const std::optional<std::uint16_t> port = ParsePort(server.port);
  if (!port) return;
  // The connection owns the mapper, so the mapper does not outlive it.
  server.portMapper = std::make_unique<TPortMapper>(host.ThreadSafeLog());
  server.portMapper->Map(*port);
}

void TForm2::ShowRouterAnswer() {
  TPripojenie* server = Attempt();
  // Without an attempt or a mapper a default state stands in, so the switch below needs no null
  // test.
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
      text = TextWithValue(host.ConnectionText("FCREATE_MAPPING_NO_ANSWER"), std::to_string(state.localPort));
      break;
    case TMappingState::TStage::Idle:
      break;
  }
  // Connection attempts that came to nothing, before the router's answer:
  // the player should not miss them.
  if (!droppedAlarm_.empty()) text = droppedAlarm_ + (text.empty() ? "" : "\n" + text);
  // The label has a fixed height, so the tool tip repeats the whole text in case it does not fit.
  Label_router->setText(QString::fromStdString(text));
  Label_router->setToolTip(QString::fromStdString(text));
}

void TForm2::FormShow() {
  ReadyToCreate();
  SetHeight(kShrunkHeight);
  // The addresses are read anew at each opening, so a change of network shows up.
  ShowAddresses();
  const TShellSettings& remembered = host.RememberedConnection();
  Edit_nick->setText(QString::fromStdString(remembered.nick));
  FocusAtEnd(Edit_nick);
  // With no port remembered, the field keeps what it already holds.
  if (!remembered.createPort.empty()) Edit_port->setText(QString::fromStdString(remembered.createPort));
}

void TForm2::Button_vytvoritClick() {
  // The first check that fails ends the click, before anything is started or locked.
  if (!CheckNick(Edit_nick, "FCREATE_MSG_BAD_NICK")) return;
  if (!CheckPort(Edit_port, "FCREATE_MSG_BAD_PORT")) return;
  // Every address of both families: IPv4 joiners arrive as before.
  StartAttempt(kRoleServer, Edit_nick, Edit_port, "::");
  // The two buttons swap roles: one is enabled when the other is not. EnterInEdit relies on this.
  Button_vytvorit->setEnabled(false);
  Button_zrusit->setEnabled(true);
  Timer1->start();
  SetEditsWritable(false);
  SetHeight(kExtendedHeight);
}

void TForm2::Button_zrusitClick() {
  // Closes the listening socket, so no client gets in any more; the closed
  // connection object stays until the next attempt replaces it.
  if (TPripojenie* server = Attempt(); server != nullptr && host.CurrentConnection() == server) {
    server->Terminate();
    server->Disconnect();
    host.LogEvent("attempt", "server cancelled");
  }
  ReadyToCreate();
  SetHeight(kCancelledHeight);
  // The closed connection object is still there, so a further tick would go on watching it.
  Timer1->stop();
}

void TForm2::Timer1Timer() {
  switch (WatchAttempt()) {
    case TWatch::Connected:
      HandOver("FCREATE_CHAT_CONNECTION_OK");
      break;
    case TWatch::Failed:
      // Unlocks the form and clears the router's text before the message; the height shrinks only
      // after ReportFailure returns.
      ReadyToCreate();
      ReportFailure("FCREATE_MSG_NO_SERVER");
      SetHeight(kShrunkHeight);
      break;
    case TWatch::Waiting:
      // The server listens (a port in use would have failed by now).
      if (TPripojenie* server = Attempt()) {
        OpenPortOnRouter(*server);
        // A new alarm replaces the old one, while an empty answer keeps it, so the alarm stays
        // visible until ReadyToCreate.
        if (std::string alarm = host.ConnectorsDropped(server->TakeDroppedConnectors()); !alarm.empty())
          droppedAlarm_ = std::move(alarm);
      }
      ShowRouterAnswer();
      break;
  }
}

// Saves the fields as they stand, unchecked. The nick goes into the same setting the join dialog
// uses, while the port has its own, createPort beside joinPort.
void TForm2::FormClose() {
  AbandonAttempt();
  TShellSettings& remembered = host.RememberedConnection();
  remembered.nick = Edit_nick->text().toStdString();
  remembered.createPort = Edit_port->text().toStdString();
}

// Only the edits react to a key going down; the buttons and the form itself are served on release,
// in KeyUp.
void TForm2::KeyDown(QObject* watched, int key) {
  if (watched == Edit_nick) Edit_nickKeyDown(key);
  if (watched == Edit_port) Edit_portKeyDown(key);
}

void TForm2::KeyUp(QObject* watched, int key) {
  if (watched == this) FormKeyUp(key);
  if (watched == Edit_nick) Edit_nickKeyUp(key);
  if (watched == Edit_port) Edit_portKeyUp(key);
  if (watched == Button_vytvorit) Button_vytvoritKeyUp(key);
  if (watched == Button_zrusit) Button_zrusitKeyUp(key);
}

// Enter creates the server when ready and cancels it while waiting. The "else" matters: click()
// runs Button_vytvoritClick at once, which enables Button_zrusit, so a separate second test would
// cancel the server just created.
void TForm2::EnterInEdit(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  if (Button_vytvorit->isEnabled())
    Button_vytvorit->click();
  else if (Button_zrusit->isEnabled())
    Button_zrusit->click();
}

void TForm2::EscReleased(int key) {
  if (key == Qt::Key_Escape) close();
}

void TForm2::Edit_nickKeyDown(int key) { EnterInEdit(key); }
void TForm2::Edit_portKeyDown(int key) { EnterInEdit(key); }
void TForm2::FormKeyUp(int key) { EscReleased(key); }
void TForm2::Edit_nickKeyUp(int key) { EscReleased(key); }
void TForm2::Edit_portKeyUp(int key) { EscReleased(key); }
void TForm2::Button_vytvoritKeyUp(int key) { EscReleased(key); }
void TForm2::Button_zrusitKeyUp(int key) { EscReleased(key); }

// Label_adresy and Label_router are left out because their text is built at run time.
// ShowRouterAnswer fetches its texts from the host on each waiting tick, so that label follows by
// itself.
void TForm2::SetCaptions(const TCaptionText& text) {
  setWindowTitle(text("FCREATE_CAP_FORM"));
  SetCaption(GroupBox_vytvorit, text("FCREATE_CAP_GROUPBOX_CREATE"));
  SetCaption(Label_nick, text("FCREATE_CAP_LABEL_NICK"));
  SetCaption(Label_port, text("FCREATE_CAP_LABEL_PORT"));
  SetCaption(Button_vytvorit, text("FCREATE_CAP_BUTTON_CREATE"));
  SetCaption(Button_zrusit, text("FCREATE_CAP_BUTTON_CANCEL"));
  SetCaption(Label_hlaska, text("FCREATE_CAP_LABEL_INFO"));
  SetCaption(Label_adresy_nadpis, text("FCREATE_CAP_LABEL_ADDRESSES"));
}
