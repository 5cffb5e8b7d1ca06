// TSettingsHost: what the settings dialog (TSettingsDialog) needs from the main window
// that owns it. The dialog reads and writes the board object's promotion piece
// and the window's display settings itself;
// everything that touches the rest of the window (the board image, the move
// list panel, the connection, the translations) goes through this interface.
#pragma once

#include <cstdint>
#include <string>

#include "core/SettingsFile.h"
#include "view/GameFacts.h"

class TBoard;
struct TDisplaySettings;

class TSettingsHost {
 public:
  virtual ~TSettingsHost() = default;

  // The board object whose colours and switches the dialog shows and changes;
  // null before start-up has created it.
  virtual TBoard* SettingsBoard() = 0;
  // The window's display settings (colours, switches, notation) that the
  // dialog shows and changes; there whenever the board object is.
  virtual TDisplaySettings* SettingsDisplay() = 0;
  // Whether a game runs and whether it forbids the threats display (the
  // match knows).
  virtual TGameFacts SettingsGame() const = 0;
  // Whether a connection stands (the window shows its disconnect button): the
  // board and the move list are then on screen and follow every change.
  virtual bool ConnectionStands() const = 0;
  // Redraws the board at the half-move the move list marks as the one on the
  // board (the live position, or the past one being reviewed).
  virtual void RedrawBoard() = 0;
  // Sizes the move list panel for the captured-pieces switch (4 rows beside
  // the captured pieces, 12 without them) and puts its last page on it.
  virtual void ResizeMoveList(bool showCaptured) = 0;
  // Repaints the move list panel with nothing under the pointer.
  virtual void RedrawMoveList() = 0;
  // Shows the move list panel, freshly drawn, or hides it.
  virtual void ShowMoveList(bool show) = 0;
  // The local player's promotion piece (1 knight .. 4 queen) has changed.
  // During a running game the window tells the opponent ("prem"), whose
  // program then promotes this player's pawns to the same piece.
  virtual void PromotionChanged(uint8_t piece) = 0;
  // The current language code ("en" or "sk").
  virtual std::string LanguageCode() const = 0;
  // Loads another language at the user's request; every window, this dialog
  // included, gets the new captions. False when the language could not be
  // loaded: then every text stays as it was.
  virtual bool ChangeLanguage(const std::string& code) = 0;
  // A change of the dialog may have changed a setting the host keeps (the
  // board's fields or the language): called after every such change has been
  // taken. Nothing by default.
  virtual void SettingsChanged() {}
  // Whether a new server asks the home router to open its port (kept in the
  // settings file).
  virtual bool PortMapping() const = 0;
  virtual void SetPortMapping(bool on) = 0;
  // Whether links that are not protected are refused (kept in the settings
  // file).
  virtual bool OnlySecureLinks() const = 0;
  virtual void SetOnlySecureLinks(bool on) = 0;
  // The servers of games by invitation code, the TURN password with them
  // (kept in the settings file, the password in a file of its own); a change
  // takes effect for the next link.
  virtual TIceServerSettings IceServers() const = 0;
  virtual void SetIceServers(const TIceServerSettings& servers) = 0;
};
