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

#include "app/MainWindow.h"
#include "app/AccessPanel.h"
#include "app/WindowSides.h"
#include "app/AboutDialog.h"
#include "core/DataFolders.h"
#include "play/GameSettingsDialog.h"
#include "play/JoinDialog.h"
#include "play/CreateServerDialog.h"
#include "rules/Board.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/FormKit.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/QtTexts.h"
#include "view/SettingsDialog.h"

namespace {

// Puts the language list of the settings dialog on `index` without running
// its change handler: this is the program's own choice, not the user's.
void SelectLanguageInList(TSettingsDialog* settings, int index) {
  if (settings == nullptr) return;
  const QSignalBlocker blocker(settings->languageCombo);
  settings->languageCombo->setCurrentIndex(index);
}

}  // namespace

bool TMainWindow::LoadLanguage(const std::string& code) {
  // A file that exists but cannot be read counts as missing.
  if (const std::optional<std::string> joined = ReadJoinedFile(DataFile(TranslationPath(code)))) {
    ApplyTranslation(*joined);
    menu_->LoadPictures(code);
    menu_->NameEntries();
    language = code;
    // Qt's own texts (box buttons, file dialogs) follow, for every window of
    // the program.
    if (!UseQtTranslations(code))
      LogEvent("language", "Qt's own texts stay in English: no qtbase_" + code + ".qm in " +
                               QtTranslationsFolder().toStdString());
    if (trust_) trust_->ShowState();
    if (!startupFlag) SelectLanguageInList(settingsDialog, LanguageIndex(code));
    return true;
  }
  const TLanguageFallback fallback = LanguageFallback(code, fallbackFlag, startupFlag);
  // Over the settings dialog when the change came from there.
  QWidget* over =
      settingsDialog != nullptr && settingsDialog->isVisible() ? static_cast<QWidget*>(settingsDialog) : this;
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
      SelectLanguageInList(settingsDialog, fallback.listIndex);
      return false;
    case TLanguageFallback::TAction::Quit:
      close();
      return false;
  }
  return false;
}

void TMainWindow::ApplyTranslation(std::string_view joined) {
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
    if (key.key == "FMAIN_CAP_BLACK_MOVES" && !boardPanel_->moveListImage->isHidden() &&
        boardPanel_->MoveList())
      boardPanel_->MoveList()->DrawMoveList(0, 0);
    if (key.key == "FMAIN_CAP_CAPTURED_PIECES" && !menu_->disconnect->isHidden() && board != nullptr)
      boardPanel_->View()->DrawCaptured(*board);
  }
  // Each window puts its own captions where they belong; a window that
  // joins a stored text to its captions (the about dialog's credit endings)
  // finds it the same way.
  const TCaptionText text = [this, &captions](std::string_view key) {
    const auto found = captions.find(key);
    return found != captions.end() ? found->second : FromUtf8(texts.Get(key));
  };
  createServerDialog->SetCaptions(text);
  joinDialog->SetCaptions(text);
  settingsDialog->SetCaptions(text);
  aboutDialog->SetCaptions(text);
  gameSettingsDialog->SetCaptions(text);
  SetCaption(turnLabel, text("FMAIN_CAP_LABEL_MOVE"));
  SetCaption(colourCheckBox, text("FMAIN_CAP_CHECKBOX_PIECES_COLOR"));
  FitToText(colourCheckBox);
  SetCaption(chat_->sendButton, text("FMAIN_CAP_BUTTON_SEND_MESSAGE"));
  SetCaption(boardPanel_->reviewLabel, text("FMAIN_CAP_LABEL_REVIEW"));
  if (access_) access_->ApplyTexts();
}
