// TMainWindow::TSides: the main window as the host of its parts and dialogs.
// The parts (chat panel, message pump, picture menu, opponent trust, link
// restore, saved games), the match and the dialogs reach the window only
// through the interfaces implemented here. The short calls go on to the
// window here; the longer ones are defined in the Main*.cpp file of their
// subject. A call that several interfaces share stands under the first.
#pragma once

#include "app/BoardPanel.h"
#include "app/ChatPanel.h"
#include "app/ClockPanel.h"
#include "app/LinkRestore.h"
#include "app/MainWindow.h"
#include "app/MessagePump.h"
#include "app/OpponentTrust.h"
#include "app/PictureMenu.h"
#include "app/SavedGames.h"
#include "play/ConnectionHost.h"
#include "play/GameSettingsDialog.h"
#include "view/SettingsHost.h"

class TMainWindow::TSides final : public TSettingsHost,
                                  public TConnectionHost,
                                  public TMatchHost,
                                  public TGameSettingsHost,
                                  public TChatHost,
                                  public TMenuHost,
                                  public TTrustHost,
                                  public TRestoreHost,
                                  public TSavedHost,
                                  public TPumpHost,
                                  public TBoardHost {
 public:
  explicit TSides(TMainWindow& window) : window_(window) {}

  // ---- The settings dialog ----
  TBoard* SettingsBoard() override;
  TDisplaySettings* SettingsDisplay() override;
  TGameFacts SettingsGame() const override;
  bool ConnectionStands() const override;
  void RedrawBoard() override;
  void ResizeMoveList(bool showCaptured) override;
  void RedrawMoveList() override;
  void ShowMoveList(bool show) override;
  void PromotionChanged(uint8_t piece) override;
  std::string LanguageCode() const override;
  bool ChangeLanguage(const std::string& code) override;
  void SettingsChanged() override;
  bool PortMapping() const override;
  void SetPortMapping(bool on) override;
  bool OnlySecureLinks() const override;
  void SetOnlySecureLinks(bool on) override;
  TIceServerSettings IceServers() const override { return window_.settings.ice; }
  void SetIceServers(const TIceServerSettings& servers) override { window_.settings.ice = servers; }

  // ---- The connection dialogs ----
  TShellSettings& RememberedConnection() override;
  std::string ConnectionText(std::string_view key) const override;
  void SetConnection(std::unique_ptr<TConnection> connection) override;
  TConnection* CurrentConnection() override;
  void ReleaseConnection() override;
  void ConnectionMade(std::string_view chatKey) override;
  void ShowBox(QWidget* parent, std::string_view title, std::string_view text, TMsgIcon icon) override;
  void LogEvent(std::string_view category, std::string_view detail) override {
    window_.LogEvent(category, detail);
  }
  std::function<void(std::string_view category, std::string_view detail)> ThreadSafeLog() override;
  std::string ConnectorsDropped(const std::vector<std::string>& lines) override;

  // ---- The match ----
  void Send(const TGameMessage& message) override { window_.Send(message); }
  void AddChatLine(std::string_view key, std::string_view arg) override;
  void AddStartNotice(const TStartNotice& notice) override;
  void ShowMessage(std::string_view key) override;
  void Ask(std::string_view key, std::function<void(bool)> answered) override;
  void AskAside(std::string_view key, std::function<void(bool)> answered) override;
  void DropQuestion() override;
  void ShowState(const TMatchView& view) override { window_.ShowState(view); }
  void Redraw() override;
  void MoveListChanged(bool toFirstRow) override;
  void ShowOpponentMove(TSquare from, TSquare to, uint8_t castling) override;
  bool ColourBoxTicked() override;
  bool DrawWhite() override;
  std::string Today() override;
  TLoadResult ApplySavedGame(const std::string& text, bool mirrored) override;
  void StartLoadWait() override;

  // ---- The game-settings dialog ----
  TGameTerms* NextGameTerms() override;
  bool IsServerConnection() const override;
  void ShowColourCheckBox(bool visible) override;
  void ShowLimitWarning(QWidget* over, std::string_view key) override;

  // ---- The chat panel ----
  const std::string& Text(std::string_view key) const override { return window_.Text(key); }
  bool ChatSoundsOn() const override;
  void PlaySound(const std::string& file) override;
  void SendTypedChat(const std::string& text) override;
  void MessageLineTyped() override;

  // ---- The picture menu ----
  void CreateServerClick() override;
  void GameClick() override { window_.GameClick(); }
  void JoinClick() override;
  void GameSettingsClick() override;
  void DrawClick() override;
  void ExportClick() override { window_.saved_->ExportClick(); }
  void SettingsClick() override;
  void AboutClick() override;
  void LoadClick() override { window_.saved_->LoadClick(); }
  void SaveClick() override { window_.saved_->SaveClick(); }
  void DisconnectClick() override;
  void QuitClick() override;
  TButtonSet GameButtonSet() const override;

  // ---- Who the opponent is ----
  void RefuseLink() override;
  QRect WarningArea() const override;

  // ---- Restoring a lost link ----
  std::shared_ptr<const TIdentityKey> Identity() override { return window_.trust_->Identity(); }
  TMatch* GameMatch() override { return window_.match.get(); }
  void ApplyMatchView() override { window_.ApplyMatchView(); }
  QRect BoardSquares() const override;
  void TakeLink(std::unique_ptr<TConnection> link, std::vector<TReceived> rest) override;
  std::optional<TRecoveryGame> GameAtLoss(int64_t millisSinceHeard) override;
  void ContinueAfterRestore(const TResumeDecision& decision) override;
  void StartOverOnLink() override;
  void SaveInterruptedGame() override { window_.saved_->SaveInterruptedGame(); }
  void EnterNotConnectedState() override { window_.EnterNotConnectedState(); }
  void OpponentDisconnected() override;
  void PeerInterruptedGames(const std::vector<std::string>& tags) override {
    window_.saved_->PeerInterruptedGames(tags);
  }
  void GameLoadedByPeer(const TLoadedGame& loaded) override { window_.saved_->GameLoadedByPeer(loaded); }
  std::vector<std::string> OwnOfferTags(char role, const std::vector<std::uint8_t>& linkSecret) override {
    return window_.saved_->OwnOfferTags(role, linkSecret);
  }
  void GameMessageReceived(const TGameMessage& message, std::optional<std::uint64_t> peerAck) override;
  void ContinueClocks(const TKeptClocks& kept, bool mirrored) override;

  // ---- Saved games ----
  void OpenBox(QWidget* over, std::string_view title, std::string_view text, TMsgIcon icon,
               TMsgButtons buttons, std::function<void(TMsgResult)> answered) override {
    window_.OpenBox(over, title, text, icon, buttons, std::move(answered));
  }
  void HoldDispatcher() override { window_.pump_->Hold(); }
  void ReleaseDispatcher() override { window_.pump_->Release(); }
  bool BoxesOpen() const override { return window_.pump_->BoxesOpen(); }
  TBoard* GameBoard() override { return window_.board; }
  const std::string& FileFolder() const override { return window_.settings.fileFolder; }
  void FileFolderChosen(const std::string& folder) override;
  QRect BoardArea() const override;

  // ---- The message pump ----
  bool BoardBusy() const override { return window_.boardPanel_->Busy(); }
  void SendHeldGameMessages() override;
  void Dispatch(const TReceived& message) override;
  void MessagesHandedOn() override;
  void LinkEnded(TLinkEnd end) override;

  // ---- The board area ----
  bool Reconnecting() const override { return window_.Reconnecting(); }
  bool OwnMoveShown() const override;

  // ---- What only these sides call ----
  // The clocks' hooks into the window and the match.
  TClockPanel::THooks ClockHooks();
  // Applies a saved-game text to the board (checked whole first).
  TLoadResult ReplaySavedGame(const std::string& text, bool mirrored);
  // The opponent's nick and the link's code and protection shown; false when
  // the link was refused (not protected, and only secure links are played).
  bool AnnounceOpponent();
  void ConnectionBroken(TLinkEnd end);

 private:
  TMainWindow& window_;
};
