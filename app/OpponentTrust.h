// Who the opponent is: this installation's identity key, the players whose
// link code this player confirmed, and what each link is worth, shown where
// the opponent cannot write (the panel beside the chat, the mark by the nick
// and, for a warning, a banner over the board).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/WindowServices.h"
#include "core/KnownPlayers.h"
#include "net/ConnectorAlarm.h"
#include "net/Identity.h"
#include "view/Dialogs.h"

#include <QRect>

class QLabel;
class QWidget;
class TBanner;
class TChatPanel;
class TConnection;
class TOpponentPanel;

// What the trust part asks of the window it sits in.
class TTrustHost : public virtual TWindowServices {
 public:
  virtual ~TTrustHost() = default;
  virtual bool OnlySecureLinks() const = 0;
  // A link that is not protected was refused: the window disconnects.
  virtual void RefuseLink() = 0;
  // Where a warning shows: over the top of the board, clear of the menu.
  virtual QRect WarningArea() const = 0;
};

class TOpponentTrust {
 public:
  // Places the panel, the mark beside `nickLabel` and the banner in `window`.
  TOpponentTrust(QWidget& window, TTrustHost& host, TChatPanel& chat, QLabel& nickLabel);

  // Where this installation keeps its identity key and the players it
  // verified (in the working folder; set before the window is shown).
  std::filesystem::path identityFile{kIdentityFileName};
  std::filesystem::path knownPlayersFile{kKnownPlayersFileName};

  // This installation's identity key, read from (or made in) the working
  // folder at start; every link the window makes is signed with it.
  std::shared_ptr<const TIdentityKey> Identity();
  // The panel beside the chat, the mark by the opponent's nick and the
  // warning over the board.
  TOpponentPanel* Panel() const { return panel_; }
  QLabel* Mark() const { return mark_; }
  TBanner* Banner() const { return banner_; }
  // What the current link is worth, as last shown, and whether it is shown.
  const TTrustView& LinkTrust() const { return trust_; }
  bool LinkShown() const { return linkShown_; }
  // What the link is worth, in the panel, by the nick, in the chat and, for
  // a warning, over the board; false (and the link closed) when refused.
  bool ShowLinkTrust();
  void ClearLinkTrust();
  void ShowState();
  // Connectors the host dropped without a player: written to the diagnostic
  // log; more than a few in a minute give the host a chat line, whose text
  // is returned (empty otherwise).
  std::string ConnectorsDropped(const std::vector<std::string>& lines);

 private:
  // "The codes match": the peer's key is remembered under its nick.
  void CodesMatchClick();

  TTrustHost& host_;
  TChatPanel& chat_;
  QLabel& nickLabel_;
  std::shared_ptr<const TIdentityKey> identity_;
  TOpponentPanel* panel_ = nullptr;
  QLabel* mark_ = nullptr;
  TBanner* banner_ = nullptr;
  TTrustView trust_;
  bool linkShown_ = false;
  std::vector<std::uint8_t> peerKey_;  // the current link's, when sealed
  std::string peerNick_;
  std::string linkCode_;
  TConnectorAlarm connectorAlarm_;
};
