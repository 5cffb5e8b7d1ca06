// TForm2: the create-server dialog. It asks for a nick and a port, starts a
// server and waits for the opponent; Label_hlaska below the group box is seen
// only while the dialog is extended to its waiting height.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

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
  QPushButton* Button_vytvorit;
  QPushButton* Button_zrusit;
  QLabel* Label_hlaska;
  QTimer* Timer1;  // 500 ms: watches a connection attempt
};
