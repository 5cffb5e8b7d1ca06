// TJoinDialog: the join dialog. It asks for a nick, the server's address (IPv4,
// IPv6 or a host name) and the port, and connects; statusLabel below the group box is seen only while
// the dialog is extended to its waiting height.
//
// An invitation code pasted where the address goes (text starting "MRV-")
// joins by the code instead: the dialog grows by answerGroup, which shows
// the answer code to copy and send back; linkStatusLabel, in the status
// line's place, says what the link is doing.
#pragma once

#include "play/ConnectionDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TJoinDialog : public TConnectionDialog {
  Q_OBJECT

 public:
  TJoinDialog(TConnectionHost& host, QWidget* parent = nullptr);

  // Dialog heights: while opening and after a failed connect, while waiting.
  static constexpr int kWidth = 232;
  static constexpr int kShrunkHeight = 192;
  static constexpr int kExtendedHeight = 214;
  // While answering an invitation: answerGroup below the form, the search
  // for a path told in it.
  static constexpr int kAnswerGroupTop = 190;
  static constexpr int kAnswerGroupHeight = 170;
  static constexpr int kAnsweringHeight = kAnswerGroupTop + kAnswerGroupHeight + 8;
  // An address field long enough for an invitation code.
  static constexpr int kAddressFieldChars = 4096;

  QGroupBox* joinGroup;
  QLabel* nickLabel;
  QLineEdit* nickEdit;
  QLabel* addressLabel;
  QLineEdit* addressEdit;
  QLabel* portLabel;
  QLineEdit* portEdit;
  QPushButton* joinButton;
  QLabel* statusLabel;
  QLabel* linkStatusLabel;
  QGroupBox* answerGroup;
  QLabel* answerInfoLabel;  // what to do with the answer code
  QLineEdit* answerEdit;    // the answer code, read-only
  QPushButton* copyButton;

  // The check of the typed address. Text made of digits and dots only is a
  // dotted IPv4 address or wrong (BadIPv4, the message it always had); else
  // an IPv6 address, with or without brackets, or a host name; anything else
  // is BadAddress. On Ok `address` is what the connection object takes: the
  // IPv4 address without leading zeros, the IPv6 address without brackets,
  // or the name.
  enum class TAddressCheck { Ok, BadIPv4, BadAddress };
  static TAddressCheck CheckAddress(std::string_view text, std::string& address);

  void FormShow() override;
  // Its texts in the player's language.
  void SetCaptions(const TCaptionText& text);
  void FormClose() override;
  void JoinButtonClick();
  void DispatchTick();

  void NickEditKeyDown(int key);
  void AddressEditKeyDown(int key);
  void PortEditKeyDown(int key);
  void FormKeyUp(int key);
  void NickEditKeyUp(int key);
  void AddressEditKeyUp(int key);
  void PortEditKeyUp(int key);
  void JoinButtonKeyUp(int key);

 private:
  void KeyDown(QObject* watched, int key) override;
  void KeyUp(QObject* watched, int key) override;
  void EnterInEdit(int key);
  void EscReleased(int key);
  // Button and edits as at opening: ready to join.
  void ReadyToJoin();
  // Joins by the invitation code in the address field.
  void JoinByCode();
  void LinkChanged(const TIceStatus& status) override;
};
