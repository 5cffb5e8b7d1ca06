// TForm3: the join dialog. It asks for a nick, the server's IPv4 address and
// the port, and connects; Label_hlaska below the group box is seen only while
// the dialog is extended to its waiting height.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);

  // Dialog heights: while opening and after a failed connect, while waiting.
  static constexpr int kWidth = 232;
  static constexpr int kShrunkHeight = 192;
  static constexpr int kExtendedHeight = 214;

  QGroupBox* GroupBox_pripojit;
  QLabel* Label_nick;
  QLineEdit* Edit_nick;
  QLabel* Label_ip;
  QLineEdit* Edit_ip;
  QLabel* Label_port;
  QLineEdit* Edit_port;
  QPushButton* Button_pripojit;
  QLabel* Label_hlaska;
  QTimer* Timer1;  // 500 ms: watches a connection attempt
};
