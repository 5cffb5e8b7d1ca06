// TForm2: the create-server dialog. It asks for a nick and a port, starts a
// server and waits for the opponent; Label_hlaska below the group box is seen
// only while the dialog is extended to its waiting height. Beside the port it
// lists this computer's IPv4 addresses, for the host to read out to the
// player who joins.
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
  static constexpr int kWidth = 216;
  static constexpr int kShrunkHeight = 160;
  static constexpr int kExtendedHeight = 178;
  static constexpr int kCancelledHeight = 156;

  QGroupBox* GroupBox_vytvorit;
  QLabel* Label_nick;
  QLineEdit* Edit_nick;
  QLabel* Label_port;
  QLineEdit* Edit_port;
  QLabel* Label_adresy_nadpis;  // "This computer:"
  QLabel* Label_adresy;         // the addresses, one a line
  QPushButton* Button_vytvorit;
  QPushButton* Button_zrusit;
  QLabel* Label_hlaska;

  void FormShow() override;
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

  // Fills Label_adresy with this computer's addresses (all but loopback).
  void ShowAddresses();

 private:
  void KeyDown(QObject* watched, int key) override;
  void KeyUp(QObject* watched, int key) override;
  void EnterInEdit(int key);
  void EscReleased(int key);
  // Buttons and edits as at opening: ready to create.
  void ReadyToCreate();
};
