// TGameSettingsDialog: the game-settings dialog of the player with the server: the time
// limit of the next games, the threats ban and how the colours are chosen.
// The dialog works on its own controls; OK checks the limit against the range
// of its kind (shown beside each kind's box) and only then stores everything
// in the terms of the next games. A limit out of range is
// refused with a message and the dialog stays open; Cancel, Escape and the
// close box leave the terms as they were.
#pragma once

#include <cstdint>
#include <string_view>

#include <QDialog>

#include "view/FormKit.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct TGameTerms;

// What the dialog needs of the main window.
class TGameSettingsHost {
 public:
  virtual ~TGameSettingsHost() = default;
  // The terms of the next games (the match's); null while there is no
  // match.
  virtual TGameTerms* NextGameTerms() = 0;
  // The current connection is the server's.
  virtual bool IsServerConnection() const = 0;
  // Shows or hides the main window's colourCheckBox.
  virtual void ShowColourCheckBox(bool visible) = 0;
  // A warning box over `over` with the stored text of `key`; returns at once.
  virtual void ShowLimitWarning(QWidget* over, std::string_view key) = 0;
};

class TGameSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TGameSettingsDialog(QWidget* parent = nullptr);

  // The main window hands itself over once; the dialog keeps no other way to
  // the board or the main window.
  void SetHost(TGameSettingsHost* host) { host_ = host; }

  QGroupBox* gameGroup;
  QCheckBox* moveLimitCheck;
  QLabel* moveRangeLabel;  // the range of a limit for every move
  QCheckBox* gameLimitCheck;
  QLabel* gameRangeLabel;  // the range of a limit for all moves
  QLabel* limitMinutesLabel;
  QLineEdit* limitMinutesEdit;
  QLabel* limitSecondsLabel;
  QLineEdit* limitSecondsEdit;
  QCheckBox* forbidThreatsCheck;
  QLabel* colourChoiceLabel;
  QRadioButton* randomColoursRadio;
  QRadioButton* serverColoursRadio;
  QPushButton* okButton;
  QPushButton* cancelButton;

  void FormShow();
  // Its texts in the player's language.
  void SetCaptions(const TCaptionText& text);
  void MoveLimitCheckChanged();
  void GameLimitCheckChanged();
  // OK: the settings shown become the pending ones, or a limit out of range
  // is refused with its message.
  void OkButtonClick();

  // The stored-text keys of the refusals.
  static constexpr std::string_view kBadMoveLimit = "FGAME_MSG_BAD_MOVE_LIMIT";
  static constexpr std::string_view kBadGameLimit = "FGAME_MSG_BAD_GAME_LIMIT";

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // One of the two limit boxes changed: they exclude each other.
  void LimitBoxChanged(QCheckBox* box, QCheckBox* other);
  // The kind of limit the boxes show: 0 none, 1 every move, 2 all moves.
  uint8_t ModeShown() const;
  TGameTerms* Terms() const;

  TGameSettingsHost* host_ = nullptr;
  // Off while the program itself ticks or clears the limit boxes: they
  // react only to the user.
  bool limitBoxesReact_ = false;
};
