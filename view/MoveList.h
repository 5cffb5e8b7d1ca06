// TMoveList: the move list panel (moveListImage) of the main window and its state.
//
// The panel shows one page of the move list: a header, up to `rowCapacity`
// rows of move number, white's move and black's move, and paging arrows when
// the list is longer than a page. The half-move whose position is on the board
// is written in blue, the text under the mouse pointer in light blue. Clicking
// a move shows the position after it on the board.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TImage;
class TBoard;
class TBoardView;

class TMoveList {
 public:
  using TextLookup = std::function<std::string(std::string_view key)>;

  // Panel geometry: each row is 25 pixels high, row r (from 1) at y = 25 r,
  // the header at y = 0; the columns start at x 0, 25 and 100.
  static constexpr int kRowHeight = 25;
  static constexpr int kWhiteX = 25;
  static constexpr int kBlackX = 100;
  static constexpr int kPanelWidth = 175;
  static constexpr int kShortHeight = 140;  // 4 rows, beside the captured pieces
  static constexpr int kTallHeight = 343;   // 12 rows

  // A click on a move shows its position through `view`.
  TMoveList(TBoard& board, TBoardView& view, TImage& panel, TextLookup text);

  // The move number whose half-move is on the board, 0 when none.
  int32_t viewedMove = 0;
  // 1: white's half-move of viewedMove is on the board, 2: black's, 0: none.
  int32_t viewedHalf = 0;
  // Rows of the move list, that is moves begun by white.
  int32_t moveRows = 0;
  // First row of the page that ends with the last row.
  int32_t lastPageFirst = 0;
  // First and last row the panel shows now.
  int32_t firstShown = 0;
  int32_t lastShown = 0;
  // Rows per page: 12, or 4 when the captured pieces are shown.
  uint8_t rowCapacity = 12;

  // The half-move whose position is on the board, as DrawPly counts it.
  int32_t ViewedPly() const { return (viewedMove - 1) * 2 + viewedHalf; }

  // Repaints the whole panel. hoverColumn (0 number, 1 white, 2 black) and
  // hoverMove name the text under the pointer; (0, 0) marks nothing.
  void DrawMoveList(int32_t hoverColumn, int32_t hoverMove);
  // After a half-move of white: one row more, the last page moves along.
  void AddMoveRow();
  // Marks the half-move at index LastPly + offset as the one on the board.
  void ViewLatestPly(int32_t offset);

  // Mouse handlers of the panel, in its pixel coordinates.
  void MoveListMouseDown(int x, int y);
  void MoveListMouseMove(int x, int y);
  void MoveListMouseLeave();

  // After every half-move (own or received): jump to the last page and
  // redraw. `white` tells whether the half-move was white's.
  void AfterHalfMove(bool white);
  // When a connection is made: an empty list on its first page; the panel
  // is drawn and shown when a notation is chosen.
  void OnConnected();
  // When a game starts: nothing viewed, an empty list on its first page.
  void OnGameStart();
  // After the result of a finished game has been entered in the place of a
  // half-move; `whiteColumn` tells whether it stands in white's column.
  void AfterResultRow(bool whiteColumn);
  // Around the replay of a saved game with `halfMoves` half-moves.
  void BeforeReplay();
  void AfterReplay(int32_t halfMoves);
  // Sizes the panel for the captured-pieces setting (4 rows and 140 pixels
  // when they are shown, 12 rows and 343 pixels when not) and puts the last
  // page on it.
  void SetCapacity(bool showCaptured);

  TImage& panel() const { return panel_; }

 private:
  void ResetPage();
  bool Empty() const;
  int32_t ListRows() const;

  TBoard& board_;
  TBoardView& view_;
  TImage& panel_;
  TextLookup text_;
};
