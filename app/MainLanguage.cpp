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

// Puts the language list of the settings dialog on `index` without running
// its change handler: this is the program's own choice, not the user's.
void SelectLanguageInList(TForm4* settings, int index) {
  if (settings == nullptr) return;
  const QSignalBlocker blocker(settings->ComboBox_jazyk);
  settings->ComboBox_jazyk->setCurrentIndex(index);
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
  // Captions go whole to their windows; stored texts are kept (and cut to
  // the stored length) for the program to say later.
  std::map<std::string_view, QString> captions;
  for (const TTranslationKey& key : TranslationKeys()) {
    if (key.use == TTextUse::Caption) {
      captions[key.key] = FromUtf8(TranslatedText(joined, key.key));
      continue;
    }
    texts.Set(key.key, TranslatedText(joined, key.key));
    // The headings of the move list and of the captured pieces change at once.
    if (key.key == "FMAIN_CAP_BLACK_MOVES" && !Image2->isHidden() && moveList) moveList->DrawMoveList(0, 0);
    if (key.key == "FMAIN_CAP_CAPTURED_PIECES" && !Image_odpojit->isHidden() && board != nullptr)
      board->DrawCaptured();
  }
  // Each window puts its own captions where they belong.
  const TCaptionText text = [&captions](std::string_view key) {
    const auto found = captions.find(key);
    return found != captions.end() ? found->second : QString();
  };
  Form2->SetCaptions(text);
  Form3->SetCaptions(text);
  Form4->SetCaptions(text);
  Form5->SetCaptions(text);
  Form6->SetCaptions(text);
  SetCaption(Label_tah, text("FMAIN_CAP_LABEL_MOVE"));
  SetCaption(CheckBox_farba_kamenov, text("FMAIN_CAP_CHECKBOX_PIECES_COLOR"));
  SetCaption(Button_odoslat, text("FMAIN_CAP_BUTTON_SEND_MESSAGE"));
  SetCaption(Label_prehlad, text("FMAIN_CAP_LABEL_REVIEW"));
}
