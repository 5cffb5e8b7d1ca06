#include "play/PripojitUnit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "view/FormKit.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, "Pripojiť sa", kWidth, kShrunkHeight);

  GroupBox_pripojit = Place<QGroupBox>(this, 8, 4, 216, 180);
  GroupBox_pripojit->setTitle(QString::fromUtf8(" Pripojiť sa "));
  Label_nick = PlaceLabel(GroupBox_pripojit, "Nick:", 12, 20, 192, 14);
  Edit_nick = Place<QLineEdit>(GroupBox_pripojit, 12, 36, 192, 21);
  Edit_nick->setMaxLength(20);
  Label_ip = PlaceLabel(GroupBox_pripojit, "IP adresa servera:", 12, 62, 192, 14);
  Edit_ip = Place<QLineEdit>(GroupBox_pripojit, 12, 78, 120, 21);
  Edit_ip->setMaxLength(15);
  Label_port = PlaceLabel(GroupBox_pripojit, "Port:", 12, 104, 192, 14);
  Edit_port = Place<QLineEdit>(GroupBox_pripojit, 12, 120, 80, 21);
  Edit_port->setMaxLength(5);
  Button_pripojit = Place<QPushButton>(GroupBox_pripojit, 12, 148, 192, 25);
  Button_pripojit->setText(QString::fromUtf8("Pripojiť sa"));
  BoldGroupCaption(GroupBox_pripojit);

  Label_hlaska = PlaceLabel(this, "Pripájam sa na server, prosím čakajte...", 8, 194, 216, 14);

  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
}
