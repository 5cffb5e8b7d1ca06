// The menu of picture buttons at the right of the main window: one image per
// entry, with the pictures of the current language, the lit picture while
// the pointer is over it, and the window's action behind a click. Each entry
// is also a key of the window (Ctrl+N creates a server, ...) and takes the
// keyboard by Tab: Enter or Space then runs it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include <QString>

#include "app/PictureButton.h"
#include "app/WindowServices.h"

class QWidget;
class TImage;

// The picture sets of the menu buttons, in the order of the resources.
enum class TButtonSet {
  CreateServer,
  Join,
  GameSettings,
  Settings,
  About,
  Disconnect,
  Quit,
  StartGame,
  CancelGame,
  Resign,
  OfferDraw,
  ExportMoves,
  LoadGame,
  SaveGame,
};
inline constexpr int kButtonSetCount = 14;
// The resource name of a set in a language: "sk_tlacitko_koniec".
QString ButtonResourceName(std::string_view language, TButtonSet set);

// What a click on an entry does, and which picture set the game entry shows.
class TMenuHost : public virtual TWindowServices {
 public:
  virtual ~TMenuHost() = default;
  virtual void CreateServerClick() = 0;
  virtual void GameClick() = 0;
  virtual void JoinClick() = 0;
  virtual void GameSettingsClick() = 0;
  virtual void DrawClick() = 0;
  virtual void ExportClick() = 0;
  virtual void SettingsClick() = 0;
  virtual void AboutClick() = 0;
  virtual void LoadClick() = 0;
  virtual void SaveClick() = 0;
  virtual void DisconnectClick() = 0;
  virtual void QuitClick() = 0;
  // The picture set of the game entry for the current game state.
  virtual TButtonSet GameButtonSet() const = 0;
};

class TPictureMenu {
 public:
  static constexpr int kEntries = 12;

  // Places the images in `window`; those shown at start are visible.
  TPictureMenu(QWidget& window, TMenuHost& host);

  TImage* createServer;
  TImage* game;  // start, cancel or resign, by the game state
  TImage* join;
  TImage* gameSettings;
  TImage* draw;
  TImage* exportMoves;
  TImage* settings;
  TImage* about;
  TImage* load;
  TImage* save;
  TImage* disconnect;
  TImage* quit;
  // The menu buttons of the current language, by TButtonSet.
  std::array<TPictureButton, kButtonSetCount> buttons;

  // The images in the order of the menu.
  std::array<TImage*, kEntries> Images() const;
  // The button whose pictures `image` shows now; for the game entry the one
  // of the current game state.
  const TPictureButton& ButtonOf(const TImage* image) const;
  // Loads the 14 buttons of the language and shows their normal pictures.
  void LoadPictures(const std::string& code);
  // Shows the normal pictures again, drawn for the images' present size.
  void ShowPictures();
  // Lets go of the pictures (the window is going).
  void ClearPictures();
  // The names of the entries (for screen readers and tool tips, with the
  // entry's key) in the current language.
  void NameEntries();

 private:
  // Puts the normal (1) or highlighted (2) picture of its button into a
  // visible menu image; a hidden one is left alone.
  void ShowPicture(TImage* image, int index);
  // The entry's action, when its image shows.
  void Run(TImage* image, void (TMenuHost::*action)());

  TMenuHost& host_;
};
