// TForm2: the create-server dialog. It asks for a nick and a port, starts a
// server and waits for the opponent; Label_hlaska below the group box is seen
// only while the dialog is extended to its waiting height. Beside the port it
// lists this computer's addresses, for the host to read out to the player who
// joins; below them, while the server waits, what the home router answered
// when asked to open the port to the internet.
#pragma once

#include "play/ConnectionDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm2 : public TConnectionDialog {
  Q_OBJECT

 public:
  TForm2(TConnectionHost& host, QWidget* parent = nullptr);

  // Dialog heights: while opening, while the server waits, after a cancel.
  // Wider and taller than the bare form by the room for IPv6 addresses and
  // the router's answer.
  static constexpr int kWidth = 292;
  static constexpr int kRouterRows = 46;
  static constexpr int kShrunkHeight = 160 + kRouterRows;
  static constexpr int kExtendedHeight = 178 + kRouterRows;
  static constexpr int kCancelledHeight = 156 + kRouterRows;

  QGroupBox* GroupBox_vytvorit;
  QLabel* Label_nick;
  QLineEdit* Edit_nick;
  QLabel* Label_port;
  QLineEdit* Edit_port;
  QLabel* Label_adresy_nadpis;  // "This computer:"
  QLabel* Label_adresy;         // the addresses, one a line
  QLabel* Label_router;         // the address for players on the internet, or what to do
  QPushButton* Button_vytvorit;
  QPushButton* Button_zrusit;
  QLabel* Label_hlaska;

  void FormShow() override;
  // Its texts in the player's language.
  void SetCaptions(const TCaptionText& text);
  void FormClose() override;
  void Button_vytvoritClick();
  void Button_zrusitClick();
  void Timer1Timer();

  void Edit_nickKeyDown(int key);
  void Edit_portKeyDown(int key);
  void FormKeyUp(int key);
  void Edit_nickKeyUp(int key);
  void Edit_portKeyUp(int key);
  void Button_vytvoritKeyUp(int key);
  void Button_zrusitKeyUp(int key);

  // Fills Label_adresy with this computer's addresses: IPv4 ones, then
  // global IPv6 ones.
  void ShowAddresses();
  // Shows in Label_router what the router has answered so far.
  void ShowRouterAnswer();

 private:
  // The last line the host gave about connectors dropped without a player.
  std::string droppedAlarm_;
  void KeyDown(QObject* watched, int key) override;
  void KeyUp(QObject* watched, int key) override;
  void EnterInEdit(int key);
  void EscReleased(int key);
  // Buttons and edits as at opening: ready to create.
  void ReadyToCreate();
  // Once the server listens: asks the router to open its port, unless the
  // player has switched that off.
  void OpenPortOnRouter(TPripojenie& server);
};
