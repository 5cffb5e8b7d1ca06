#include "play/NastaveniaHryUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "view/FormKit.h"

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, "Nastavenia hry", 330, 226);

  GroupBox_hra = Place<QGroupBox>(this, 8, 4, 314, 214);
  GroupBox_hra->setTitle(QString::fromUtf8(" Nastavenia hry  "));
  CheckBox_cas_limit = Place<QCheckBox>(GroupBox_hra, 12, 22, 292, 17);
  CheckBox_cas_limit->setText(QString::fromUtf8("Obmedziť každý ťah časovým limitom"));
  CheckBox_cas_limit_spolu = Place<QCheckBox>(GroupBox_hra, 12, 44, 292, 17);
  CheckBox_cas_limit_spolu->setText(QString::fromUtf8("Obmedziť spolu všetky ťahy časovým limitom"));
  Label_limit_min = PlaceLabel(GroupBox_hra, "minúty:", 30, 72, 62, 14, Qt::AlignRight | Qt::AlignVCenter);
  Edit_limit_min = Place<QLineEdit>(GroupBox_hra, 96, 68, 40, 21);
  Edit_limit_min->setMaxLength(3);
  Label_limit_sek = PlaceLabel(GroupBox_hra, "sekundy:", 148, 72, 62, 14, Qt::AlignRight | Qt::AlignVCenter);
  Edit_limit_sek = Place<QLineEdit>(GroupBox_hra, 214, 68, 32, 21);
  Edit_limit_sek->setMaxLength(2);
  CheckBox_zakazat_ohrozenia = Place<QCheckBox>(GroupBox_hra, 12, 104, 292, 17);
  CheckBox_zakazat_ohrozenia->setText(QString::fromUtf8("Zakázať zobrazovanie ohrození"));
  Label_farba = PlaceLabel(GroupBox_hra, "Spôsob výberu farby kameňov:", 12, 136, 292, 14);
  RadioButton_farba_auto = Place<QRadioButton>(GroupBox_hra, 24, 158, 280, 17);
  RadioButton_farba_auto->setText(QString::fromUtf8("Automaticky"));
  RadioButton_farba_server = Place<QRadioButton>(GroupBox_hra, 24, 180, 280, 17);
  RadioButton_farba_server->setText(QString::fromUtf8("Hráč so serverom bude vyberať farby"));
  RadioButton_farba_server->setChecked(true);
  BoldGroupCaption(GroupBox_hra);
}
