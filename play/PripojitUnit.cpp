/*
 * Runs the join dialog: checks the nick, address and port, starts a client connection and watches
 * it until it is made or fails. Button_pripojitClick starts the attempt and Timer1; on each tick
 * Timer1Timer asks WatchAttempt and hands the connection over, returns to the form with a message,
 * or goes on waiting. The window height follows the state, shrunk when ready to join and extended
 * while waiting. FormShow fills the fields from the host's remembered settings and FormClose
 * writes them back.
 */
#include "play/PripojitUnit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/SettingsFile.h"
#include "net/NetUnit.h"
#include "net/PortAndAddress.h"
#include "net/Socket.h"

#include <algorithm>
#include <cctype>
#include "view/FormKit.h"

TForm3::TForm3(TConnectionHost& host, QWidget* parent) : TConnectionDialog(host, parent) {
  SetUpDialog(this, "Pripojiť sa", kWidth, kShrunkHeight);

  GroupBox_pripojit = Place<QGroupBox>(this, 8, 4, 216, 180);
  GroupBox_pripojit->setTitle(QString::fromUtf8(" Pripojiť sa "));
  Label_nick = PlaceLabel(GroupBox_pripojit, "Nick:", 12, 20, 192, 14);
  Edit_nick = Place<QLineEdit>(GroupBox_pripojit, 12, 36, 192, 21);
  // The limit is in UTF-8 bytes, not characters: a letter such as "č" takes two.
  LimitUtf8Bytes(Edit_nick, static_cast<int>(kNickBytes));
  Label_ip = PlaceLabel(GroupBox_pripojit, "IP adresa servera:", 12, 62, 192, 14);
  Edit_ip = Place<QLineEdit>(GroupBox_pripojit, 12, 78, 192, 21);  // room for IPv6 and names
  Edit_ip->setMaxLength(static_cast<int>(kIpAddressBytes));
  Label_port = PlaceLabel(GroupBox_pripojit, "Port:", 12, 104, 192, 14);
  Edit_port = Place<QLineEdit>(GroupBox_pripojit, 12, 120, 80, 21);
  // Five digits hold the largest port, 65535; the value itself is checked by CheckPort.
  Edit_port->setMaxLength(5);
  Button_pripojit = Place<QPushButton>(GroupBox_pripojit, 12, 148, 192, 25);
  Button_pripojit->setText(QString::fromUtf8("Pripojiť sa"));
  // Enter in the edits is handled by EnterInEdit. As an auto-default button this one could also be
  // pressed by the dialog's own handling of Enter.
  Button_pripojit->setAutoDefault(false);
  BoldGroupCaption(GroupBox_pripojit);

  // Placed at y 194, below the shrunk height of 192, so it comes into view only at the extended
  // 214.
  Label_hlaska = PlaceLabel(this, "Pripájam sa na server, prosím čakajte...", 8, 194, 216, 14);

  WatchKeys({Edit_nick, Edit_ip, Edit_port, Button_pripojit});
  connect(Button_pripojit, &QPushButton::clicked, this, &TForm3::Button_pripojitClick);
  connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
}

// Tries IPv4, then IPv6, then a host name. Text of digits and dots that NormalIPv4 refuses ends as
// BadIPv4 and does not fall through, although "1.2.3.4.5" would pass the label rules below. The
// caller may use `address` only on Ok.
TForm3::TAddressCheck TForm3::CheckAddress(std::string_view text, std::string& address) {
  if (!text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos) {
    address = NormalIPv4(text);
    return address.empty() ? TAddressCheck::BadIPv4 : TAddressCheck::Ok;
  }
  std::string_view bare = text;
  // The brackets come off for the IPv6 test only; the name check below takes the original text, so
  // a bracketed name fails at its "[". The size test leaves "[]" whole.
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  if (IsNumericIPv6(bare)) {
    address = bare;
    return TAddressCheck::Ok;
  }
  // A host name: labels of letters, digits and hyphens, 1 to 63 bytes, not
  // beginning or ending with a hyphen, joined by dots; a final dot allowed.
  std::string_view name = text;
  // Only one final dot is taken off, so "a.." becomes "a." and fails below on its empty last
  // label.
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > kIpAddressBytes) return TAddressCheck::BadAddress;
  std::size_t at = 0;
  // The "<=" lets an empty label at the end be seen. For "a.b" the labels start at 0 and 2, then
  // `at` becomes 4 and the loop ends. For "a." the second round starts at 2, equal to the size,
  // and finds the empty label.
  while (at <= name.size()) {
    const std::size_t dot = std::min(name.find('.', at), name.size());
    const std::string_view label = name.substr(at, dot - at);
    // The empty test must come first, since front() and back() need at least one character.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return TAddressCheck::BadAddress;
    // The cast is needed because isalnum is undefined for negative values, which bytes of
    // non-ASCII letters can be where char is signed.
    for (char c : label)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return TAddressCheck::BadAddress;
    at = dot + 1;
  }
  // Takes `text`, not `name`, so a final dot typed by the player is kept.
  address = text;
  return TAddressCheck::Ok;
}

// Leaves the height alone; FormShow and the failed branch of Timer1Timer set it themselves.
void TForm3::ReadyToJoin() {
  Button_pripojit->setEnabled(true);
  SetEditsWritable(true);
}

void TForm3::FormShow() {
  ReadyToJoin();
  SetHeight(kShrunkHeight);
  const TShellSettings& remembered = host.RememberedConnection();
  Edit_nick->setText(QString::fromStdString(remembered.nick));
  FocusAtEnd(Edit_nick);
  // With a nick remembered, the address is what the player types next.
  Edit_ip->setText(QString::fromStdString(remembered.joinIpAddress));
  if (!remembered.nick.empty()) FocusAtEnd(Edit_ip);
  // With no port remembered, the field keeps what it already holds.
  if (!remembered.joinPort.empty()) Edit_port->setText(QString::fromStdString(remembered.joinPort));
}

void TForm3::Button_pripojitClick() {
  if (!CheckNick(Edit_nick, "FJOIN_MSG_BAD_NICK")) return;
  std::string address;
  if (const TAddressCheck check = CheckAddress(Edit_ip->text().toStdString(), address);
      check != TAddressCheck::Ok) {
    Warn(check == TAddressCheck::BadIPv4 ? "FJOIN_MSG_BAD_IP" : "FJOIN_MSG_BAD_ADDRESS");
    FocusAtEnd(Edit_ip);
    return;
  }
  if (!CheckPort(Edit_port, "FJOIN_MSG_BAD_PORT")) return;
  // Passes the address as CheckAddress normalised it, not the text in the edit.
  StartAttempt(kRoleClient, Edit_nick, Edit_port, address);
  // While the button is disabled, EnterInEdit does nothing either, so Enter cannot start a second
  // attempt.
  Button_pripojit->setEnabled(false);
  SetEditsWritable(false);
  Timer1->start();
  SetHeight(kExtendedHeight);
}

void TForm3::Timer1Timer() {
  switch (WatchAttempt()) {
    case TWatch::Connected:
      HandOver("FJOIN_CHAT_CONNECTION_OK");
      break;
    case TWatch::Failed:
      // The form is unlocked before the report, while the height shrinks only after ReportFailure
      // returns.
      ReadyToJoin();
      if (Attempt()->nameNotFound) {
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

// Saves the fields as they stand, without the checks made for joining, so unfinished input is
// there again at the next opening.
void TForm3::FormClose() {
  AbandonAttempt();
  TShellSettings& remembered = host.RememberedConnection();
  remembered.nick = Edit_nick->text().toStdString();
  remembered.joinIpAddress = Edit_ip->text().toStdString();
  remembered.joinPort = Edit_port->text().toStdString();
}

void TForm3::KeyDown(QObject* watched, int key) {
  if (watched == Edit_nick) Edit_nickKeyDown(key);
  if (watched == Edit_ip) Edit_ipKeyDown(key);
  if (watched == Edit_port) Edit_portKeyDown(key);
}

void TForm3::KeyUp(QObject* watched, int key) {
  if (watched == this) FormKeyUp(key);
  if (watched == Edit_nick) Edit_nickKeyUp(key);
  if (watched == Edit_ip) Edit_ipKeyUp(key);
  if (watched == Edit_port) Edit_portKeyUp(key);
  if (watched == Button_pripojit) Button_pripojitKeyUp(key);
}

// Key_Return is the main key and Key_Enter the one on the keypad.
void TForm3::EnterInEdit(int key) {
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Button_pripojit->isEnabled())
    Button_pripojit->click();
}

void TForm3::EscReleased(int key) {
  if (key == Qt::Key_Escape) close();
}

void TForm3::Edit_nickKeyDown(int key) { EnterInEdit(key); }
void TForm3::Edit_ipKeyDown(int key) { EnterInEdit(key); }
void TForm3::Edit_portKeyDown(int key) { EnterInEdit(key); }
void TForm3::FormKeyUp(int key) { EscReleased(key); }
void TForm3::Edit_nickKeyUp(int key) { EscReleased(key); }
void TForm3::Edit_ipKeyUp(int key) { EscReleased(key); }
void TForm3::Edit_portKeyUp(int key) { EscReleased(key); }
void TForm3::Button_pripojitKeyUp(int key) { EscReleased(key); }

// Changes captions only; what is typed in the edits stays.
void TForm3::SetCaptions(const TCaptionText& text) {
  setWindowTitle(text("FJOIN_CAP_FORM"));
  SetCaption(GroupBox_pripojit, text("FJOIN_CAP_GROUPBOX_JOIN"));
  SetCaption(Label_nick, text("FJOIN_CAP_LABEL_NICK"));
  SetCaption(Label_ip, text("FJOIN_CAP_LABEL_IP"));
  SetCaption(Label_port, text("FJOIN_CAP_LABEL_PORT"));
  SetCaption(Button_pripojit, text("FJOIN_CAP_BUTTON_JOIN"));
  SetCaption(Label_hlaska, text("FJOIN_CAP_LABEL_INFO"));
}
