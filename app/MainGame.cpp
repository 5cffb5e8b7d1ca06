// The main window's side of the match: the start, cancel and resign button
// and the draw button, the received game messages handed on, and what the
// match asks of a window (messages out, chat lines, boxes, the buttons and
// labels, the board and the move list, the opponent's moves shown on the
// board, the colour choice, the date, a saved game applied).
#include <algorithm>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QRandomGenerator>
#include <QTextEdit>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/AccessPanel.h"
#include "app/WindowSides.h"
#include "game/SavedGame.h"
#include "net/Connection.h"
#include "rules/Board.h"
#include "view/BoardAccessible.h"
#include "view/BoardView.h"
#include "view/Dialogs.h"
#include "view/Image.h"
#include "view/MoveList.h"
#include "view/PlainText.h"

namespace {

// The title of the game's own message boxes.
constexpr std::string_view kGameBoxTitle = "Morvane";

std::string_view StateName(TMatchState state) {
  switch (state) {
    case TMatchState::NotConnected:
      return "not-connected";
    case TMatchState::Idle:
      return "idle";
    case TMatchState::Waiting:
      return "waiting";
    case TMatchState::Asked:
      return "asked";
    case TMatchState::Running:
      return "running";
  }
  return "?";
}

// The log line of a game message: its kind, and for a move, a castling or an
// end code the payload itself (squares and move texts, nothing secret).
std::string LoggedGameMessage(const TGameMessage& message) {
  std::string line(GameMessageKind(message));
  if (std::holds_alternative<TMsgMove>(message) || std::holds_alternative<TMsgCastling>(message) ||
      std::holds_alternative<TMsgGameEnd>(message))
    line += " " + FormatGameMessage(message);
  return line;
}

}  // namespace

void TMainWindow::CreateMatch() {
  match = std::make_unique<TMatch>(*board, *sides_);

  boardPanel_->hooks.canMoveNow = [this] { return match && match->CanMoveNow(); };
  boardPanel_->hooks.ownMoveMade = [this](TSquare from, TSquare to, TMoveResult result) {
    if (!match) return;
    // The board brings the move list up to date after the pause that
    // follows the move, as for every own move.
    ownMoveInFlight_ = true;
    match->OwnMoveMade(from, to, result);
    ownMoveInFlight_ = false;
    // The move list panel's picture follows after the pause; its description
    // and the board's cells follow the move at once.
    access_->MovesChanged();
  };
  boardPanel_->hooks.ownMovePauseOver = [this] {
    if (match) match->OwnMovePauseEnded();
  };
  // Messages that waited for the board are taken now.
  boardPanel_->hooks.idle = [this] { pump_->Resume(); };

  if (loadWait == nullptr) {
    loadWait = new QTimer(this);
    loadWait->setSingleShot(true);
    loadWait->setInterval(std::chrono::milliseconds(kLoadAnswerWait));
    connect(loadWait, &QTimer::timeout, this, [this] {
      if (match) match->LoadWaitOver();
    });
  }
}

// ---- Clicks ----

void TMainWindow::GameClick() {
  if (menu_->game->isHidden() || !match || Reconnecting()) return;
  match->GameClick();
}

void TMainWindow::TSides::DrawClick() {
  if (window_.menu_->draw->isHidden() || !window_.match || window_.Reconnecting()) return;
  window_.match->DrawClick();
}

void TMainWindow::TSides::GameMessageReceived(const TGameMessage& message,
                                              std::optional<std::uint64_t> peerAck) {
  LogEvent("game", LoggedGameMessage(message));
  if (window_.match) window_.match->Receive(message, peerAck);
}

// ---- The match's host ----

void TMainWindow::Send(const TGameMessage& message) {
  if (!connection) return;
  if (Reconnecting()) {
    // Kept, numbered, and sent with what the peer has not received once
    // the link stands again.
    restore_->NumberGameMessage(FormatGameMessage(message));
    LogEvent("hold", "game " + LoggedGameMessage(message) + " until the link is restored");
    return;
  }
  // The joining side can encipher nothing until the connection's key has
  // arrived, a moment after the buttons have appeared: a click in that
  // moment is held and goes out with the key (SendHeldGameMessages), rather
  // than being lost while this side goes on as if it had been sent.
  if (connection->wrappedKey.empty() || !heldGameMessages_.empty()) {
    heldGameMessages_.push_back(message);
    LogEvent("hold", "game " + LoggedGameMessage(message));
    return;
  }
  // A message that does not go out is not looked at further: the link's
  // own failure is reported by the dispatcher.
  if (restore_->SendGameMessage(FormatGameMessage(message)))
    LogEvent("send", "game " + LoggedGameMessage(message));
  pump_->WatchWrites();
}

void TMainWindow::TSides::SendHeldGameMessages() {
  if (!window_.connection || window_.connection->wrappedKey.empty() || window_.heldGameMessages_.empty())
    return;
  std::vector<TGameMessage> held;
  held.swap(window_.heldGameMessages_);
  for (const TGameMessage& message : held) Send(message);
}

void TMainWindow::TSides::AddChatLine(std::string_view key, std::string_view arg) {
  const std::string line = TextWithValue(window_.Text(key), arg);
  window_.chat_->AddLine(line, std::string());
  window_.access_->MatchLine(line);
}

void TMainWindow::TSides::AddStartNotice(const TStartNotice& notice) {
  window_.chat_->AddLine(StartNoticeText(notice, [this](std::string_view key) { return window_.Text(key); }),
                         std::string());
}

void TMainWindow::TSides::ShowMessage(std::string_view key) {
  const std::string& text = window_.Text(key);
  if (text.empty()) return;
  window_.OpenBox(&window_, kGameBoxTitle, text, TMsgIcon::Information);
}

void TMainWindow::TSides::Ask(std::string_view key, std::function<void(bool)> answered) {
  window_.OpenBox(
      &window_, kGameBoxTitle, window_.Text(key), TMsgIcon::Information, TMsgButtons::YesNo,
      [answered = std::move(answered)](TMsgResult result) { answered(result == TMsgResult::Yes); });
}

void TMainWindow::TSides::AskAside(std::string_view key, std::function<void(bool)> answered) {
  DropQuestion();
  window_.LogEvent("box", std::string(kGameBoxTitle) + ": " + window_.Text(key) + " (aside)");
  // Spoken too: the player may be busy on the board when it comes.
  window_.access_->Say(window_.Text(key));
  // Not window-modal and not holding the dispatcher: the player may go on
  // moving while the question stands.
  window_.question_ = OpenAsideBox(TMessageBox{&window_, FromUtf8(kGameBoxTitle), FromUtf8(window_.Text(key)),
                                               TMsgIcon::Information, TMsgButtons::YesNo},
                                   [this, answered = std::move(answered)](TMsgResult result) {
                                     window_.question_ = nullptr;
                                     answered(result == TMsgResult::Yes);
                                   });
}

void TMainWindow::TSides::DropQuestion() {
  if (window_.question_ == nullptr) return;
  LogEvent("box", "question taken back");
  QObject* question = std::exchange(window_.question_, nullptr);
  question->disconnect();
  delete question;
}

void TMainWindow::ShowState(const TMatchView& view) {
  // A picture button that comes into view shows its normal picture.
  const auto showImage = [this](TImage* image, bool show) {
    if (show) {
      if (image->isHidden() || image == menu_->game) image->setPicture(menu_->ButtonOf(image).Picture(1));
      image->show();
    } else {
      image->hide();
    }
  };
  showImage(menu_->createServer, view.createAndJoin);
  showImage(menu_->join, view.createAndJoin);
  showImage(menu_->disconnect, view.disconnect);
  // The game entry's picture follows the start flags on the board, which the view
  // was made from.
  showImage(menu_->game, view.game);
  menu_->NameEntries();
  showImage(menu_->draw, view.draw);
  showImage(menu_->gameSettings, view.gameSettings);
  showImage(menu_->save, view.saveGame);
  showImage(menu_->load, view.loadGame);
  showImage(menu_->exportMoves, view.exportMoves);
  colourCheckBox->setVisible(view.colourChoice);
  colourCheckBox->setEnabled(view.colourChoice);
  chat_->messageLine->setEnabled(view.messageLine);
  for (QLabel* label : {ownNickLabel, opponentNickLabel, scoreLabel}) label->setVisible(view.nicks);
  trust_->Mark()->setVisible(view.nicks && trust_->LinkShown());
  SetPlainText(scoreLabel, view.score);
  // The log follows the match's turns; the label also hides while a lost
  // link is restored, when no move can be made.
  if (view.turnNotice && !ownMoveLogged_) LogEvent("match", "own move");
  ownMoveLogged_ = view.turnNotice;
  turnLabel->setVisible(view.turnNotice && !Reconnecting());
  // The check notice goes with the own move it belongs to.
  if (!view.turnNotice) boardPanel_->checkLabel->hide();
  // The move list shows while connected, when a notation is chosen.
  const bool moveListShown =
      view.moveList && boardPanel_->View() && boardPanel_->View()->display.notation != 0;
  if (moveListShown && boardPanel_->moveListImage->isHidden()) {
    if (boardPanel_->MoveList()) boardPanel_->MoveList()->DrawMoveList(0, 0);
    boardPanel_->moveListImage->show();
  } else if (!moveListShown) {
    boardPanel_->moveListImage->hide();
  }

  if (match) {
    const TMatchState state = match->State();
    if (state != loggedState_) {
      std::string line = std::string(StateName(loggedState_)) + " -> " + std::string(StateName(state));
      if (state == TMatchState::Running && board != nullptr)
        line += board->ownColour == kWhite ? " white" : " black";
      LogEvent("match", line);
      // A game that ended with the link still up: its last line says how.
      if (loggedState_ == TMatchState::Running && state != TMatchState::NotConnected) access_->GameEnded();
      loggedState_ = state;
    }
  }
  restore_->KeepLinkLiveness();
  saved_->KeepInterruptedGames();
}

void TMainWindow::ApplyMatchView() {
  if (match)
    ShowState(match->View());
  else
    ShowState(TMatchView{});
}

void TMainWindow::TSides::Redraw() {
  if (window_.board != nullptr) window_.boardPanel_->View()->DrawBoard(*window_.board);
  window_.access_->boardReader->PositionChanged();
}

void TMainWindow::TSides::MoveListChanged(bool toFirstRow) {
  if (!window_.boardPanel_->MoveList() || window_.board == nullptr || window_.ownMoveInFlight_) return;
  TMoveList& list = *window_.boardPanel_->MoveList();
  if (toFirstRow) list.OnGameStart();
  // The panel follows the lists as they stand: every row on its last page,
  // the latest half-move marked (after a result, the result's place).
  const auto rows = static_cast<int32_t>(window_.board->moveTexts.size());
  if (rows > 0) {
    const TMoveRow& last = window_.board->moveTexts.back();
    const std::string& latest = last[kBlack].empty() ? last[kWhite] : last[kBlack];
    const bool result = !(window_.match && window_.match->GameRunning()) && IsResultText(latest);
    list.moveRows = rows;
    list.lastPageFirst = std::max<int32_t>(1, rows - list.rowCapacity + 1);
    list.lastShown = rows;
    list.firstShown = list.lastPageFirst;
    list.ViewLatestPly(result ? 1 : 0);
  }
  if (window_.boardPanel_->View()->display.notation == 1 ||
      window_.boardPanel_->View()->display.notation == 2)
    list.DrawMoveList(0, 0);
  window_.access_->MovesChanged();
}

void TMainWindow::TSides::ShowOpponentMove(TSquare from, TSquare to, uint8_t castling) {
  // The match hears that the move is shown from the event loop, never from
  // inside its own call: without animation the board is done at once. A
  // match that has gone meanwhile (a new connection) is not told.
  window_.boardPanel_->ShowMove(from, to, castling, [this, shower = window_.match.get()] {
    QTimer::singleShot(0, &window_, [this, shower] {
      if (!window_.match || window_.match.get() != shower) return;
      window_.access_->OpponentMoveComing(true);
      window_.match->OpponentMoveShown();
      window_.access_->OpponentMoveComing(false);
    });
  });
}

bool TMainWindow::TSides::ColourBoxTicked() { return window_.colourCheckBox->isChecked(); }

bool TMainWindow::TSides::DrawWhite() {
  if (window_.drawWhite) return window_.drawWhite();
  return QRandomGenerator::global()->bounded(2) == 1;
}

std::string TMainWindow::TSides::Today() {
  return QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")).toStdString();
}

TLoadResult TMainWindow::TSides::ApplySavedGame(const std::string& text, bool mirrored) {
  const TLoadResult result = ReplaySavedGame(text, mirrored);
  // The peer's "I" that follows names the game only when its load runs
  // here (a load set aside for a crossing one of ours is not played).
  if (mirrored) window_.restore_->PeerLoadApplied(result == TLoadResult::Running);
  window_.saved_->SavedGameApplied(text, result, mirrored);
  return result;
}

void TMainWindow::TSides::StartLoadWait() { window_.loadWait->start(); }

TLoadResult TMainWindow::TSides::ReplaySavedGame(const std::string& text, bool mirrored) {
  if (window_.board == nullptr) return TLoadResult::Refused;
  const TSavedGameParse parsed = ParseSavedGame(text);
  if (!parsed.game) {
    LogEvent("load", "refused: " + std::string(SavedGameErrorName(parsed.error)));
    return TLoadResult::Refused;
  }
  const TSavedGame& game = *parsed.game;
  if (window_.boardPanel_->MoveList()) window_.boardPanel_->MoveList()->BeforeReplay();
  const std::optional<TScores> scores = ::ApplySavedGame(*window_.board, game, !mirrored);
  if (!scores) return TLoadResult::Refused;
  if (window_.match) {
    window_.match->SetScores(*scores);
    window_.match->SetThreatsForbidden(game.threatsForbidden);
    if (game.running)
      window_.match->SetRecord(game.round, game.date, "-");
    else
      window_.match->SetRecord(game.round, window_.match->GameDate(), window_.match->TimeControl());
  }
  if (window_.boardPanel_->MoveList() && game.running)
    window_.boardPanel_->MoveList()->AfterReplay(static_cast<int32_t>(game.moves.size()));
  return game.running ? TLoadResult::Running : TLoadResult::ScoresOnly;
}

// ---- A lost link (LinkRestore's side of this window) ----

QRect TMainWindow::TSides::BoardSquares() const {
  // Either corner may be the top left one: the board turns with the colour
  // played.
  const TBoardGeometry& geometry = window_.boardPanel_->View()->geometry;
  const TPoint a8 = geometry.SquareCorner(1, 1, window_.board->ownColour);
  const TPoint h1 = geometry.SquareCorner(8, 8, window_.board->ownColour);
  const int side = geometry.squareSize * 8;
  return QRect(std::min(a8.x, h1.x), std::min(a8.y, h1.y), side, side);
}

std::optional<TRecoveryGame> TMainWindow::TSides::GameAtLoss(int64_t millisSinceHeard) {
  if (window_.board == nullptr || !window_.match) return std::nullopt;
  // The clocks go back to the moment the peer was last heard: the outage
  // costs nobody time, and the labels show it now rather than at the return.
  window_.clockPanel->Freeze(millisSinceHeard);

  TRecoveryGame game;
  for (const TSavedMove& move : SavedGameOf(*window_.board, window_.match->Facts()).moves)
    game.facts.longMoves.push_back(move.longText);
  const TClocks& clocks = window_.clockPanel->Clocks();
  const int64_t clockNow = window_.clockPanel->Now();
  if (clocks.Mode() == 1 || clocks.Mode() == 2) {
    game.facts.ownMs = std::max<int64_t>(0, clocks.OwnMsLeft(clockNow));
    game.facts.opponentMs =
        clocks.Mode() == 2 ? std::max<int64_t>(0, clocks.OpponentMsLeft(clockNow)) : game.facts.ownMs;
  }
  game.oneClock = clocks.Mode() == 1;
  return game;
}

void TMainWindow::TSides::ContinueAfterRestore(const TResumeDecision& decision) {
  SetElidedPlainText(window_.opponentNickLabel, window_.connection->opponentNick);
  window_.clockPanel->Continue(decision.ownMs, decision.opponentMs, window_.board->ownTurn);
}

void TMainWindow::TSides::StartOverOnLink() {
  if (window_.match) window_.match->Disconnected();
  if (window_.board != nullptr) window_.board->ClearPosition(true);
  window_.pump_->Timer()->stop();
  window_.EnterIdleState();
  AnnounceOpponent();
}

bool TMainWindow::TSides::OwnMoveShown() const { return !window_.turnLabel->isHidden(); }
