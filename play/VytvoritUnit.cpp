#include "play/VytvoritUnit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "view/FormKit.h"

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, "Vytvoriť server", kWidth, kShrunkHeight);

  GroupBox_vytvorit = Place<QGroupBox>(this, 8, 4, 200, 148);
  GroupBox_vytvorit->setTitle(QString::fromUtf8(" Vytvoriť server "));
  Label_nick = PlaceLabel(GroupBox_vytvorit, "Nick:", 12, 20, 176, 14);
  Edit_nick = Place<QLineEdit>(GroupBox_vytvorit, 12, 36, 176, 21);
  Edit_nick->setMaxLength(20);
  Label_port = PlaceLabel(GroupBox_vytvorit, "Port:", 12, 62, 176, 14);
  Edit_port = Place<QLineEdit>(GroupBox_vytvorit, 12, 78, 80, 21);
  Edit_port->setMaxLength(5);
  Button_vytvorit = Place<QPushButton>(GroupBox_vytvorit, 12, 110, 80, 25);
  Button_vytvorit->setText(QString::fromUtf8("Vytvoriť"));
  Button_zrusit = Place<QPushButton>(GroupBox_vytvorit, 96, 110, 92, 25);
  Button_zrusit->setText(QString::fromUtf8("Zrušiť server"));
  Button_zrusit->setEnabled(false);
  BoldGroupCaption(GroupBox_vytvorit);

  Label_hlaska = PlaceLabel(this, "Server vytvorený, čakám na protihráča...", 8, 160, 200, 14);

  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
}
