#include "view/NastaveniaUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "view/FormKit.h"
#include "view/Image.h"

namespace {

QComboBox* PlaceList(QWidget* parent, int x, int y, int width, std::initializer_list<const char*> items) {
  auto* box = Place<QComboBox>(parent, x, y, width, 21);
  for (const char* item : items) box->addItem(QString::fromUtf8(item));
  box->setCurrentIndex(0);
  return box;
}

QCheckBox* PlaceCheck(QWidget* parent, const char* caption, int x, int y, int width) {
  auto* box = Place<QCheckBox>(parent, x, y, width, 17);
  box->setText(QString::fromUtf8(caption));
  return box;
}

QGroupBox* PlaceGroup(QWidget* parent, const char* caption, int x, int y, int width, int height) {
  auto* box = Place<QGroupBox>(parent, x, y, width, height);
  box->setTitle(QString::fromUtf8(caption));
  return box;
}

// One colour component: label, scroll bar 0..255 and an edit of 3 digits,
// all disabled until a swatch is picked.
void PlaceComponent(QWidget* parent, const char* caption, int y, QLabel*& label, QScrollBar*& bar,
                    QLineEdit*& edit) {
  label = PlaceLabel(parent, caption, 12, y + 2, 60, 14);
  bar = Place<QScrollBar>(parent, 74, y, 140, 17);
  bar->setOrientation(Qt::Horizontal);
  bar->setRange(0, 255);
  bar->setEnabled(false);
  edit = Place<QLineEdit>(parent, 222, y - 2, 40, 21);
  edit->setMaxLength(3);
  edit->setEnabled(false);
}

}  // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, "Nastavenia", 520, 406);

  GroupBox_sachovnica = PlaceGroup(this, " Nastavenia šachovnice ", 8, 4, 280, 394);
  Label_farby = PlaceLabel(GroupBox_sachovnica, "Farby šachovnice:", 12, 22, 250, 14);
  ComboBox_farby = PlaceList(GroupBox_sachovnica, 12, 38, 250,
                             {"(Momentálne nastavené)", "Čierna a biela", "Červené odtiene",
                              "Fialová a biela", "Hnedé odtiene", "Modrá a biela", "Oranžové odtiene",
                              "Pieskové", "Sivé odtiene", "Tmavočervená a sivá", "Zelené odtiene"});
  PlaceComponent(GroupBox_sachovnica, "Červená:", 72, Label_cervena, ScrollBar_cervena, Edit_cervena);
  PlaceComponent(GroupBox_sachovnica, "Zelená:", 98, Label_zelena, ScrollBar_zelena, Edit_zelena);
  PlaceComponent(GroupBox_sachovnica, "Modrá:", 124, Label_modra, ScrollBar_modra, Edit_modra);
  Image_farba = Place<TImage>(GroupBox_sachovnica, 12, 154, 72, 72);
  Label_farba1 = PlaceLabel(GroupBox_sachovnica, "Prvá farba:", 96, 160, 90, 14);
  Image_farba1 = Place<TImage>(GroupBox_sachovnica, 190, 154, 25, 25);
  Label_farba2 = PlaceLabel(GroupBox_sachovnica, "Druhá farba:", 96, 190, 90, 14);
  Image_farba2 = Place<TImage>(GroupBox_sachovnica, 190, 184, 25, 25);
  Button_nastav_farby = Place<QPushButton>(GroupBox_sachovnica, 96, 216, 119, 25);
  Button_nastav_farby->setText(QString::fromUtf8("Nastaviť"));

  Label_zobrazovanie = PlaceLabel(GroupBox_sachovnica, "Zobrazovanie:", 12, 250, 250, 14);
  CheckBox_ohrozenia = PlaceCheck(GroupBox_sachovnica, "Zobrazovať ohrozenia mojich kameňov", 12, 268, 262);
  CheckBox_pohyb = PlaceCheck(GroupBox_sachovnica, "Zobrazovať možný pohyb mojich kameňov", 12, 286, 262);
  CheckBox_posledny_tah = PlaceCheck(GroupBox_sachovnica, "Zobrazovať posledný ťah", 12, 304, 262);
  CheckBox_animacie = PlaceCheck(GroupBox_sachovnica, "Animovať premiestňovanie kameňov", 12, 322, 262);
  CheckBox_suradnice = PlaceCheck(GroupBox_sachovnica, "Zobrazovať súradnice políčok", 12, 340, 262);
  CheckBox_vyhodene = PlaceCheck(GroupBox_sachovnica, "Zobrazovať vyhodené kamene", 12, 358, 262);
  CheckBox_sach = PlaceCheck(GroupBox_sachovnica, "Upozorňovať, keď sa nachádzate v šachu", 12, 376, 262);
  BoldGroupCaption(GroupBox_sachovnica);

  GroupBox_zvuky = PlaceGroup(this, " Zvuky ", 296, 4, 216, 66);
  CheckBox_zvuky_tah = PlaceCheck(GroupBox_zvuky, "Zvuky ťahov", 12, 22, 196);
  CheckBox_zvuky_chat = PlaceCheck(GroupBox_zvuky, "Zvuky správ v diskusii", 12, 42, 196);
  BoldGroupCaption(GroupBox_zvuky);

  GroupBox_premena = PlaceGroup(this, " Premena pešiakov ", 296, 78, 216, 72);
  Label_premena = PlaceLabel(GroupBox_premena, "Meniť pešiakov na:", 12, 22, 196, 14);
  ComboBox_premena = PlaceList(GroupBox_premena, 12, 40, 192, {"Jazdca", "Strelca", "Vežu", "Dámu"});
  BoldGroupCaption(GroupBox_premena);

  GroupBox_notacia = PlaceGroup(this, " Šachová notácia ", 296, 158, 216, 72);
  Label_notacia = PlaceLabel(GroupBox_notacia, "Zobraziť šachovú notáciu:", 12, 22, 196, 14);
  ComboBox_notacia = PlaceList(GroupBox_notacia, 12, 40, 192, {"Žiadnu", "Algebraickú", "Dlhú algebraickú"});
  BoldGroupCaption(GroupBox_notacia);

  GroupBox_jazyk = PlaceGroup(this, " Jazyk ", 296, 238, 216, 72);
  Label_jazyk = PlaceLabel(GroupBox_jazyk, "Jazyk prostredia:", 12, 22, 196, 14);
  ComboBox_jazyk = PlaceList(GroupBox_jazyk, 12, 40, 192, {"English", "Slovenský"});
  BoldGroupCaption(GroupBox_jazyk);
}
