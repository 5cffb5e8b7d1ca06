// The main window for a screen reader: the board canvas read as a table of
// its squares, the move list panel, the nicks, the clocks and the score
// named, the game's events spoken (the opponent's move with the check it
// gives, the end of a game, a draw offer), and three keys that speak on
// request:
//   Ctrl+Shift+M  the last move
//   Ctrl+Shift+C  both clocks
//   Ctrl+Shift+A  the material of each side
// It holds no state of the game: it reads the board object and the labels.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class QLabel;
class QWidget;
class TAnnouncement;
class TBoard;
class TBoardAccessible;
class TBoardPanel;
class TClockPanel;
class TWindowServices;

class TAccessPanel {
 public:
  // The window's labels the panel names.
  struct TLabels {
    QLabel* score = nullptr;
    QLabel* ownNick = nullptr;
    QLabel* opponentNick = nullptr;
  };

  TAccessPanel(QWidget& window, TWindowServices& services, TBoardPanel& boardPanel, const TClockPanel& clocks,
               TLabels labels);
  ~TAccessPanel();

  // The board canvas's reader: the keyboard cursor is connected to it.
  TBoardAccessible* const boardReader;
  // The alert that speaks.
  TAnnouncement* const announcement;

  // The board object the cells and the spoken texts read, once start-up
  // has made it; null before.
  void SetBoard(const TBoard* board);
  // The language changed: the names and descriptions follow it.
  void ApplyTexts();
  // Speaks `text` and writes it in the diagnostic log.
  void Say(std::string_view text);

  // ---- What the window tells it ----
  // The match wrote a line in the chat; the last one of a game is how it
  // ended.
  void MatchLine(std::string_view text) { lastMatchLine_ = std::string(text); }
  // A game has just ended: its last line is spoken (after the move that
  // ended it, when the opponent's move did).
  void GameEnded();
  // Around the opponent's move being applied (`coming` true before, false
  // after): once it is over, the move is spoken as the move list has it,
  // with the check it gives and the end of the game it makes.
  void OpponentMoveComing(bool coming);
  // The move lists or the position changed.
  void MovesChanged();

  // ---- What the keys speak ----
  void SayLastMove();
  void SayClocks();
  void SayMaterial();

 private:
  // "White: e4" for the latest half-move (a result is none); "" when there
  // is none.
  std::string LastMoveText() const;
  // The moves so far as the move list panel's description: "1. e4 e5 2. Nf3".
  std::string MovesText() const;
  std::string Text(std::string_view key) const;

  TWindowServices& services_;
  TBoardPanel& boardPanel_;
  const TClockPanel& clocks_;
  TLabels labels_;
  const TBoard* board_ = nullptr;
  std::string lastMatchLine_;
  bool opponentMoveComing_ = false;
  // What the opponent's move being applied did: entered in the move list,
  // gave check, ended the game with this line.
  bool opponentMoveEntered_ = false;
  bool opponentCheck_ = false;
  std::string opponentEndLine_;
};
