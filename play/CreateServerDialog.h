// TCreateServerDialog: the create-server dialog. It asks for a nick and a port, starts a
// server and waits for the opponent; statusLabel below the group box is seen
// only while the dialog is extended to its waiting height. Beside the port it
// lists this computer's addresses, for the host to read out to the player who
// joins; below them, while the server waits, what the home router answered
// when asked to open the port to the internet.
//
// Instead of a port, the host may invite with a code: the dialog grows by
// inviteGroup, which shows the invitation code to copy and takes the answer
// code pasted back; statusLabel says what the link is doing.
#pragma once

#include "play/ConnectionDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TCreateServerDialog : public TConnectionDialog {
  Q_OBJECT

 public:
  TCreateServerDialog(TConnectionHost& host, QWidget* parent = nullptr);

  // Dialog heights: while opening, while the server waits, after a cancel.
  // Wider and taller than the bare form by the room for IPv6 addresses, the
  // router's answer and the button that invites with a code.
  static constexpr int kWidth = 300;
  static constexpr int kRouterRows = 46;
  static constexpr int kShrunkHeight = 160 + kRouterRows;
  static constexpr int kExtendedHeight = 178 + kRouterRows;
  static constexpr int kCancelledHeight = 156 + kRouterRows;
  // While inviting: the status line, then inviteGroup below it.
  static constexpr int kInviteTop = kExtendedHeight;
  static constexpr int kInviteGroupHeight = 166;
  static constexpr int kInvitingHeight = kInviteTop + kInviteGroupHeight + 8;

  QGroupBox* createGroup;
  QLabel* nickLabel;
  QLineEdit* nickEdit;
  QLabel* portLabel;
  QLineEdit* portEdit;
  QLabel* addressesTitleLabel;  // "This computer:"
  QLabel* addressesLabel;       // the addresses, one a line
  QLabel* routerLabel;          // the address for players on the internet, or what to do
  QPushButton* createButton;
  QPushButton* cancelButton;
  QPushButton* inviteButton;  // a game by invitation code instead of a port
  QLabel* statusLabel;
  QLabel* linkStatusLabel;  // what the invitation's link is doing
  QGroupBox* inviteGroup;
  QLabel* inviteInfoLabel;  // what to do with the codes
  QLineEdit* codeEdit;      // the invitation code, read-only
  QPushButton* copyButton;
  QLabel* answerLabel;
  QLineEdit* answerEdit;  // the answer code pasted back
  QPushButton* connectButton;

  void FormShow() override;
  // Its texts in the player's language.
  void SetCaptions(const TCaptionText& text);
  void FormClose() override;
  void CreateButtonClick();
  void CancelButtonClick();
  void InviteButtonClick();
  void ConnectButtonClick();
  void DispatchTick();

  void NickEditKeyDown(int key);
  void PortEditKeyDown(int key);
  void FormKeyUp(int key);
  void NickEditKeyUp(int key);
  void PortEditKeyUp(int key);
  void CreateButtonKeyUp(int key);
  void CancelButtonKeyUp(int key);

  // Fills addressesLabel with this computer's addresses: IPv4 ones, then
  // global IPv6 ones.
  void ShowAddresses();
  // Shows in routerLabel what the router has answered so far.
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
  void OpenPortOnRouter(TConnection& server);
  void LinkChanged(const TIceStatus& status) override;
  // Shows or hides the invitation's controls, empty.
  void ShowInvitation(bool shown);
};
