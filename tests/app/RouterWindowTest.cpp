// Main windows on either side of a home router made of network namespaces
// (tests/net/router_lab.sh, root only): what the create dialog says the
// router answered, for each kind of home network, and a far player who joins
// the address the dialog shows, with nobody touching the router. The test
// thread is moved into the LAN namespace while the server's window starts
// its server (the connection's worker and the port mapper are born there)
// and into the far namespace while the other window joins. These are the
// only window tests that turn port mapping on: outside the lab, a test would
// ask this computer's real router. MORVANE_GRAB_DIR keeps pictures of the
// create dialog.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/WindowDriver.h"
#include "core/DiagLog.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "net/Connection.h"
#include "net/PortMapper.h"
#include "play/JoinDialog.h"
#include "play/CreateServerDialog.h"
#include "tests/app/TwoWindows.h"
#include "tests/net/RouterLab.h"

using namespace std::chrono_literals;
using namespace two_windows;
using namespace router_lab;

namespace {

constexpr std::uint16_t kPort = 7077;

// The home network the host sits in.
enum class TNetwork : std::uint8_t {
  NatPmpRouter,  // the router answers NAT-PMP (and UPnP)
  UpnpRouter,    // the router answers UPnP only
  NoGateway,     // a LAN host with no gateway at all
};

class RouterWindows : public TwoWindows {
 protected:
  void SetUp() override {
    if (const std::string why = Missing(); !why.empty()) GTEST_SKIP() << "router lab skipped: " << why;
    TwoWindows::SetUp();
  }
  void TearDown() override {
    TwoWindows::TearDown();  // the windows go first, and with them the mapping
    lab.reset();
  }

  // Builds the network afresh (what an earlier one left is taken down) and
  // moves this thread onto its LAN host.
  bool Build(TNetwork network) {
    lab.reset();
    lab.emplace(MORVANE_ROUTER_LAB);
    const bool built =
        network == TNetwork::NoGateway ? lab->Alone() : lab->Up(network == TNetwork::NatPmpRouter);
    return built && lab->EnterLan();
  }

  std::optional<TLab> lab;
};

// The waiting server's dialog says what the router answered: the outside
// address and port it forwards (asked by NAT-PMP, or by UPnP from a router
// that does not speak NAT-PMP), or, with no router to ask, which port to
// forward by hand. Cancelling the server clears the line and takes the
// mapping off the router.
TEST_F(RouterWindows, CreateDialogShowsTheRoutersAnswer) {
  const std::string outside = std::string(kExternal) + ":" + std::to_string(kPort);
  const struct {
    const char* name;
    TNetwork network;
    TMappingProtocol protocol;  // None: nothing is mapped
    std::string shown;
  } cases[] = {
      {"nat-pmp", TNetwork::NatPmpRouter, TMappingProtocol::NatPmp,
       TextWithValue(Lookup("FCREATE_MAPPING_DONE"), outside)},
      {"upnp", TNetwork::UpnpRouter, TMappingProtocol::Upnp,
       TextWithValue(Lookup("FCREATE_MAPPING_DONE"), outside)},
      {"no-gateway", TNetwork::NoGateway, TMappingProtocol::None,
       TextWithValue(Lookup("FCREATE_MAPPING_NO_ANSWER"), std::to_string(kPort))},
  };
  const std::string asking = Lookup("FCREATE_MAPPING_ASKING");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Build(c.network));
    TWindowDriver& w = NewWindow(c.name);
    w.Settings().portMapping = true;
    std::string shown;
    WhenModal([&] {
      Retype(w.CreateServerDialog()->nickEdit, "Alica");
      Retype(w.CreateServerDialog()->portEdit, QString::number(kPort));
      Click(w.CreateServerDialog()->createButton);
      EXPECT_TRUE(WaitFor(
          [&] {
            const std::string text = w.CreateServerDialog()->routerLabel->text().toStdString();
            return !text.empty() && text != asking;
          },
          20s));
      shown = w.CreateServerDialog()->routerLabel->text().toStdString();
      if (const QByteArray folder = qgetenv("MORVANE_GRAB_DIR"); !folder.isEmpty())
        w.CreateServerDialog()->grab().save(QString::fromUtf8(folder) + "/create-dialog-" + c.name + ".png");
      TConnection* server = w.CreateServerDialog()->Attempt();
      ASSERT_TRUE(server != nullptr && server->portMapper);
      const bool mapped = c.protocol != TMappingProtocol::None;
      EXPECT_EQ(server->portMapper->State().protocol, c.protocol);
      if (mapped) {
        EXPECT_TRUE(lab->Forwards(kPort)) << lab->Rules();
      }
      Click(w.CreateServerDialog()->cancelButton);
      EXPECT_TRUE(w.CreateServerDialog()->routerLabel->text().isEmpty());
      EXPECT_TRUE(WaitFor([&] { return server->portMapper->State().stage == TMappingState::TStage::Idle; }))
          << "the cancelled server's mapping is removed";
      if (mapped) {
        EXPECT_FALSE(lab->Forwards(kPort)) << lab->Rules();
      }
      QTest::keyClick(w.CreateServerDialog(), Qt::Key_Escape);
    });
    ClickThroughDialog(w.Menu().createServer);
    EXPECT_EQ(shown, c.shown);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RouterWindows, FarPlayerJoinsTheAddressTheCreateDialogShows) {
  // The diagnostic log, in the test's working folder.
  ASSERT_TRUE(ProgramLog().Open("diag.log"));
  TWindowDriver& home = NewWindow("home");
  TWindowDriver& far = NewWindow("far");
  home.Settings().portMapping = true;
  const std::string outside = std::string(kExternal) + ":" + std::to_string(kPort);
  std::string shown;
  ASSERT_TRUE(Build(TNetwork::NatPmpRouter));
  WhenModal([&] {
    Retype(home.CreateServerDialog()->nickEdit, "Alica");
    Retype(home.CreateServerDialog()->portEdit, QString::number(kPort));
    Click(home.CreateServerDialog()->createButton);
    const std::string mapped = TextWithValue(Lookup("FCREATE_MAPPING_DONE"), outside);
    EXPECT_TRUE(
        WaitFor([&] { return home.CreateServerDialog()->routerLabel->text().toStdString() == mapped; }, 20s))
        << home.CreateServerDialog()->routerLabel->text().toStdString();
    shown = home.CreateServerDialog()->routerLabel->text().toStdString();
    if (const QByteArray folder = qgetenv("MORVANE_GRAB_DIR"); !folder.isEmpty())
      home.CreateServerDialog()->grab().save(QString::fromUtf8(folder) + "/create-dialog-behind-router.png");
    // The far player types what the host reads out.
    ASSERT_TRUE(lab->EnterFar());
    WhenModal([&] {
      Retype(far.JoinDialog()->nickEdit, "Boris");
      Retype(far.JoinDialog()->addressEdit, kExternal);
      Retype(far.JoinDialog()->portEdit, QString::number(kPort));
      QTest::keyClick(far.JoinDialog()->portEdit, Qt::Key_Return);
    });
    Click(far.Menu().join);
  });
  Click(home.Menu().createServer);
  std::printf("create dialog behind the router: %s\n", shown.c_str());
  ASSERT_TRUE(WaitFor([&] {
    return home.OpponentNickLabel()->text() == "Boris" && far.OpponentNickLabel()->text() == "Alica";
  }));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(lab->Forwards(kPort)) << "the mapping stands while the two play";
  const std::string link = home.CurrentConnection()->LinkCode();
  EXPECT_FALSE(link.empty());
  EXPECT_EQ(far.CurrentConnection()->LinkCode(), link);

  // The host leaves: the far side hears it and the router forgets the port.
  Click(home.Menu().disconnect);
  EXPECT_TRUE(WaitFor([&] { return NotConnected(far); }));
  EXPECT_TRUE(WaitFor([&] { return !lab->Forwards(kPort); }, 10s)) << lab->Rules();
  ProgramLog().Close();
  const std::string log = ReadJoinedFile("diag.log").value_or("");
  EXPECT_NE(log.find("home portmap NAT-PMP 198.0.0.1:7077 -> port 7077 lease 3600 s"), std::string::npos)
      << log;
  EXPECT_NE(log.find("home portmap removed NAT-PMP 198.0.0.1:7077"), std::string::npos) << log;
}

}  // namespace
