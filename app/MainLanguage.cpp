// The main window's side of the translations: loading a language with its
// fall-back rules, and putting every text where it belongs.
#include <functional>
#include <map>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "app/MainUnit.h"
#include "app/OhreUnit.h"
#include "core/DataFolders.h"
#include "play/NastaveniaHryUnit.h"
#include "play/PripojitUnit.h"
#include "play/VytvoritUnit.h"
#include "rules/SachUnit.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/NastaveniaUnit.h"

namespace {

using TSetter = std::function<void(const QString&)>;

// Puts the language list of the settings dialog on `index` without running
// its change handler: this is the program's own choice, not the user's.
void SelectLanguageInList(TForm4* settings, int index) {
  if (settings == nullptr) return;
  const QSignalBlocker blocker(settings->ComboBox_jazyk);
  settings->ComboBox_jazyk->setCurrentIndex(index);
}

// A translated drop-down list: its items arrive one by one; with the last
// one the list is refilled and keeps its selected index.
class TListTexts {
 public:
  TListTexts(QComboBox* box, std::size_t count) : box_(box), items_(count) {}
  TSetter Item(std::size_t index) {
    return [this, index](const QString& text) {
      items_[index] = text;
      if (static_cast<qsizetype>(index) + 1 == items_.size()) Refill();
    };
  }

 private:
  void Refill() {
    const QSignalBlocker blocker(box_);
    const int selected = box_->currentIndex();
    box_->clear();
    box_->addItems(items_);
    box_->setCurrentIndex(selected);
  }
  QComboBox* box_;
  QStringList items_;
};

template <typename W>
TSetter CaptionOf(W* widget) {
  return [widget](const QString& text) { SetCaption(widget, text); };
}

TSetter TitleOf(QWidget* window) {
  return [window](const QString& text) { window->setWindowTitle(text); };
}

}  // namespace

bool TForm1::LoadLanguage(const std::string& code) {
  // A file that exists but cannot be read counts as missing.
  if (const std::optional<std::string> joined = ReadJoinedFile(DataFile(TranslationPath(code)))) {
    ApplyTranslation(*joined);
    LoadButtonPictures(code);
    language = code;
    if (opponentPanel_ != nullptr) ShowTrustState();
    if (!startupFlag) SelectLanguageInList(Form4, LanguageIndex(code));
    return true;
  }
  const TLanguageFallback fallback = LanguageFallback(code, fallbackFlag, startupFlag);
  // Over the settings dialog when the change came from there.
  QWidget* over = Form4 != nullptr && Form4->isVisible() ? static_cast<QWidget*>(Form4) : this;
  const TMessageBox box{over, FromUtf8(kFallbackTitle), FromUtf8(fallback.message), TMsgIcon::Error};
  // At start-up the window is not up yet, and may not come up at all: the
  // program's main function shows the message once start-up is over.
  if (startupFlag)
    KeepStartupMessage(box);
  else
    OpenMessageBox(box);
  switch (fallback.action) {
    case TLanguageFallback::TAction::LoadOther:
      fallbackFlag = true;
      return LoadLanguage(std::string(fallback.otherCode));
    case TLanguageFallback::TAction::SelectInList:
      SelectLanguageInList(Form4, fallback.listIndex);
      return false;
    case TLanguageFallback::TAction::Quit:
      close();
      return false;
  }
  return false;
}

void TForm1::ApplyTranslation(std::string_view joined) {
  TListTexts colourItems(Form4->ComboBox_farby, 11);
  TListTexts promotionItems(Form4->ComboBox_premena, 4);
  TListTexts notationItems(Form4->ComboBox_notacia, 3);

  // Where each caption goes. The about dialog's credit lines keep a fixed
  // ending after the translated lead-in.
  const std::map<std::string_view, TSetter> captions{
      {"FCREATE_CAP_FORM", TitleOf(Form2)},
      {"FCREATE_CAP_GROUPBOX_CREATE", CaptionOf(Form2->GroupBox_vytvorit)},
      {"FCREATE_CAP_LABEL_NICK", CaptionOf(Form2->Label_nick)},
      {"FCREATE_CAP_LABEL_PORT", CaptionOf(Form2->Label_port)},
      {"FCREATE_CAP_BUTTON_CREATE", CaptionOf(Form2->Button_vytvorit)},
      {"FCREATE_CAP_BUTTON_CANCEL", CaptionOf(Form2->Button_zrusit)},
      {"FCREATE_CAP_LABEL_INFO", CaptionOf(Form2->Label_hlaska)},
      {"FCREATE_CAP_LABEL_ADDRESSES", CaptionOf(Form2->Label_adresy_nadpis)},
      {"FJOIN_CAP_FORM", TitleOf(Form3)},
      {"FJOIN_CAP_GROUPBOX_JOIN", CaptionOf(Form3->GroupBox_pripojit)},
      {"FJOIN_CAP_LABEL_NICK", CaptionOf(Form3->Label_nick)},
      {"FJOIN_CAP_LABEL_IP", CaptionOf(Form3->Label_ip)},
      {"FJOIN_CAP_LABEL_PORT", CaptionOf(Form3->Label_port)},
      {"FJOIN_CAP_BUTTON_JOIN", CaptionOf(Form3->Button_pripojit)},
      {"FJOIN_CAP_LABEL_INFO", CaptionOf(Form3->Label_hlaska)},
      {"FABOUT_CAP_FORM", TitleOf(Form5)},
      {"FABOUT_CAP_LABEL_LICENCE", [this](const QString& t) { Form5->SetCredit(Form5->Label_licencia, t); }},
      {"FABOUT_CAP_LABEL_AUTHOR_BACKGROUD",
       [this](const QString& t) { Form5->SetCredit(Form5->Label_pozadie, t); }},
      {"FABOUT_CAP_LABEL_WEBSITE", [this](const QString& t) { Form5->SetCredit(Form5->Label_web, t); }},
      {"FABOUT_CAP_LABEL_PROGRAMMED_IN",
       [this](const QString& t) { Form5->SetCredit(Form5->Label_naprogramovane_v, t); }},
      {"FABOUT_CAP_LABEL_PIECES_PICTURES",
       [this](const QString& t) { Form5->SetCredit(Form5->Label_obrazky_kamenov, t); }},
      {"FABOUT_CAP_LABEL_NETWORKING_UNIT",
       [this](const QString& t) { Form5->SetCredit(Form5->Label_sietova_kniznica, t); }},
      {"FABOUT_CAP_LABEL_ENCRYPTION_PACKAGE",
       [this](const QString& t) { Form5->SetCredit(Form5->Label_sifrovanie, t); }},
      {"FGAME_CAP_FORM", TitleOf(Form6)},
      {"FGAME_CAP_GROUPBOX_GAME", CaptionOf(Form6->GroupBox_hra)},
      {"FGAME_CAP_CHECKBOX_TIMELIMIT1", CaptionOf(Form6->CheckBox_cas_limit)},
      {"FGAME_CAP_CHECKBOX_TIMELIMIT2", CaptionOf(Form6->CheckBox_cas_limit_spolu)},
      {"FGAME_CAP_LABEL_MINUTES", CaptionOf(Form6->Label_limit_min)},
      {"FGAME_CAP_LABEL_SECONDS", CaptionOf(Form6->Label_limit_sek)},
      {"FGAME_CAP_LABEL_FORBID_THREATS", CaptionOf(Form6->CheckBox_zakazat_ohrozenia)},
      {"FGAME_CAP_LABEL_COLOR_CHOOSING", CaptionOf(Form6->Label_farba)},
      {"FGAME_CAP_RADIO_COLOR_CHOOSING1", CaptionOf(Form6->RadioButton_farba_auto)},
      {"FGAME_CAP_RADIO_COLOR_CHOOSING2", CaptionOf(Form6->RadioButton_farba_server)},
      {"FGAME_CAP_BUTTON_OK", CaptionOf(Form6->Button_ok)},
      {"FGAME_CAP_BUTTON_CANCEL", CaptionOf(Form6->Button_zrusit)},
      {"FSETTINGS_CAP_FORM", TitleOf(Form4)},
      {"FSETTINGS_CAP_GROUPBOX_BOARD", CaptionOf(Form4->GroupBox_sachovnica)},
      {"FSETTINGS_CAP_LABEL_BOARD_COLORS", CaptionOf(Form4->Label_farby)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS0", colourItems.Item(0)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS1", colourItems.Item(1)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS2", colourItems.Item(2)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS3", colourItems.Item(3)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS4", colourItems.Item(4)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS5", colourItems.Item(5)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS6", colourItems.Item(6)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS7", colourItems.Item(7)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS8", colourItems.Item(8)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS9", colourItems.Item(9)},
      {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS10", colourItems.Item(10)},
      {"FSETTINGS_CAP_LABEL_RED_COLOR", CaptionOf(Form4->Label_cervena)},
      {"FSETTINGS_CAP_LABEL_GREEN_COLOR", CaptionOf(Form4->Label_zelena)},
      {"FSETTINGS_CAP_LABEL_BLUE_COLOR", CaptionOf(Form4->Label_modra)},
      {"FSETTINGS_CAP_LABEL_FIRST_COLOR", CaptionOf(Form4->Label_farba1)},
      {"FSETTINGS_CAP_LABEL_SECOND_COLOR", CaptionOf(Form4->Label_farba2)},
      {"FSETTINGS_CAP_BUTTON_SET_COLORS", CaptionOf(Form4->Button_nastav_farby)},
      {"FSETTINGS_CAP_LABEL_SHOW", CaptionOf(Form4->Label_zobrazovanie)},
      {"FSETTINGS_CAP_CHECKBOX_THREATS", CaptionOf(Form4->CheckBox_ohrozenia)},
      {"FSETTINGS_CAP_CHECKBOX_HINTS", CaptionOf(Form4->CheckBox_pohyb)},
      {"FSETTINGS_CAP_CHECKBOX_LAST_MOVE", CaptionOf(Form4->CheckBox_posledny_tah)},
      {"FSETTINGS_CAP_CHECKBOX_MOTION", CaptionOf(Form4->CheckBox_animacie)},
      {"FSETTINGS_CAP_CHECKBOX_COORDINATES", CaptionOf(Form4->CheckBox_suradnice)},
      {"FSETTINGS_CAP_CHECKBOX_CAPTURED", CaptionOf(Form4->CheckBox_vyhodene)},
      {"FSETTINGS_CAP_CHECKBOX_CHESS_NOTICE", CaptionOf(Form4->CheckBox_sach)},
      {"FSETTINGS_CAP_GROUPBOX_SOUNDS", CaptionOf(Form4->GroupBox_zvuky)},
      {"FSETTINGS_CAP_CHECKBOX_SOUNDS_MOVE", CaptionOf(Form4->CheckBox_zvuky_tah)},
      {"FSETTINGS_CAP_CHECKBOX_SOUNDS_CHAT", CaptionOf(Form4->CheckBox_zvuky_chat)},
      {"FSETTINGS_CAP_GROUPBOX_PROMOTION", CaptionOf(Form4->GroupBox_premena)},
      {"FSETTINGS_CAP_LABEL_PROMOTION", CaptionOf(Form4->Label_premena)},
      {"FSETTINGS_CAP_COMBOBOX_PROMOTION_KNIGHT", promotionItems.Item(0)},
      {"FSETTINGS_CAP_COMBOBOX_PROMOTION_BISHOP", promotionItems.Item(1)},
      {"FSETTINGS_CAP_COMBOBOX_PROMOTION_ROOK", promotionItems.Item(2)},
      {"FSETTINGS_CAP_COMBOBOX_PROMOTION_QUEEN", promotionItems.Item(3)},
      {"FSETTINGS_CAP_GROUPBOX_NOTATION", CaptionOf(Form4->GroupBox_notacia)},
      {"FSETTINGS_CAP_LABEL_NOTATION", CaptionOf(Form4->Label_notacia)},
      {"FSETTINGS_CAP_COMBOBOX_NOTATION_NONE", notationItems.Item(0)},
      {"FSETTINGS_CAP_COMBOBOX_NOTATION_ALGEBRAIC", notationItems.Item(1)},
      {"FSETTINGS_CAP_COMBOBOX_NOTATION_LONG", notationItems.Item(2)},
      {"FSETTINGS_CAP_GROUPBOX_LANGUAGE", CaptionOf(Form4->GroupBox_jazyk)},
      {"FSETTINGS_CAP_GROUPBOX_NETWORK", CaptionOf(Form4->GroupBox_siet)},
      {"FSETTINGS_CAP_CHECKBOX_PORT_MAPPING", CaptionOf(Form4->CheckBox_mapovanie_portu)},
      {"FSETTINGS_CAP_CHECKBOX_ONLY_SECURE", CaptionOf(Form4->CheckBox_len_zabezpecene)},
      {"FSETTINGS_CAP_LABEL_LANGUAGE", CaptionOf(Form4->Label_jazyk)},
      {"FMAIN_CAP_LABEL_MOVE", CaptionOf(Label_tah)},
      {"FMAIN_CAP_CHECKBOX_PIECES_COLOR", CaptionOf(CheckBox_farba_kamenov)},
      {"FMAIN_CAP_BUTTON_SEND_MESSAGE", CaptionOf(Button_odoslat)},
      {"FMAIN_CAP_LABEL_REVIEW", CaptionOf(Label_prehlad)},
  };

  for (const TTranslationKey& key : TranslationKeys()) {
    const std::string text = TranslatedText(joined, key.key);
    if (key.use == TTextUse::Caption) {
      if (const auto it = captions.find(key.key); it != captions.end()) it->second(FromUtf8(text));
      continue;
    }
    texts.Set(key.key, text);
    // The headings of the move list and of the captured pieces change at once.
    if (key.key == "FMAIN_CAP_BLACK_MOVES" && !Image2->isHidden() && moveList) moveList->DrawMoveList(0, 0);
    if (key.key == "FMAIN_CAP_CAPTURED_PIECES" && !Image_odpojit->isHidden() && board != nullptr)
      board->DrawCaptured();
  }
}
