// Two main windows on either side of a home router made of network
// namespaces (tests/net/router_lab.sh, root only): the host creates a server
// behind the router, reads the outside address off the create dialog, and
// the far player joins that address, with nobody touching the router. The
// test thread is moved into the LAN namespace while the server's window
// starts its server (the connection's worker and the port mapper are born
// there) and into the far namespace while the other window joins.
// MORVANE_GRAB_DIR keeps a picture of the create dialog.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/MainUnit.h"
#include "core/DiagLog.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "net/NetUnit.h"
#include "net/PortMapper.h"
#include "play/PripojitUnit.h"
#include "play/VytvoritUnit.h"
#include "tests/app/TwoWindows.h"
#include "tests/net/RouterLab.h"

using namespace std::chrono_literals;
using namespace two_windows;
using namespace router_lab;

namespace {

class RouterWindows : public TwoWindows {
 protected:
  void SetUp() override {
    if (const std::string why = Missing(); !why.empty()) GTEST_SKIP() << "router lab skipped: " << why;
    TwoWindows::SetUp();
    lab.emplace(MORVANE_ROUTER_LAB);
    ASSERT_TRUE(lab->Up(true));
  }
  void TearDown() override {
    TwoWindows::TearDown();  // the windows go first, and with them the mapping
    lab.reset();
  }

  std::optional<TLab> lab;
};

TEST_F(RouterWindows, FarPlayerJoinsTheAddressTheCreateDialogShows) {
  constexpr std::uint16_t kPort = 7077;
  // The diagnostic log, in the test's working folder.
  ASSERT_TRUE(ProgramLog().Open("diag.log"));
  TForm1& home = NewWindow("home");
  TForm1& far = NewWindow("far");
  home.settings.portMapping = true;
  const std::string outside = std::string(kExternal) + ":" + std::to_string(kPort);
  std::string shown;
  ASSERT_TRUE(lab->EnterLan());
  WhenModal([&] {
    Retype(home.Form2->Edit_nick, "Alica");
    Retype(home.Form2->Edit_port, QString::number(kPort));
    Click(home.Form2->Button_vytvorit);
    const std::string mapped = TextWithValue(Lookup("FCREATE_MAPPING_DONE"), outside);
    EXPECT_TRUE(WaitFor([&] { return home.Form2->Label_router->text().toStdString() == mapped; }, 20s))
        << home.Form2->Label_router->text().toStdString();
    shown = home.Form2->Label_router->text().toStdString();
    if (const QByteArray folder = qgetenv("MORVANE_GRAB_DIR"); !folder.isEmpty())
      home.Form2->grab().save(QString::fromUtf8(folder) + "/create-dialog-behind-router.png");
    // The far player types what the host reads out.
    ASSERT_TRUE(lab->EnterFar());
    WhenModal([&] {
      Retype(far.Form3->Edit_nick, "Boris");
      Retype(far.Form3->Edit_ip, kExternal);
      Retype(far.Form3->Edit_port, QString::number(kPort));
      QTest::keyClick(far.Form3->Edit_port, Qt::Key_Return);
    });
    Click(far.Image_pripojit);
  });
  Click(home.Image_vytvorit);
  std::printf("create dialog behind the router: %s\n", shown.c_str());
  ASSERT_TRUE(WaitFor([&] {
    return home.Label_nick_protihrac->text() == "Boris" && far.Label_nick_protihrac->text() == "Alica";
  }));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(lab->Forwards(kPort)) << "the mapping stands while the two play";
  const std::string link = home.CurrentConnection()->LinkCode();
  EXPECT_FALSE(link.empty());
  EXPECT_EQ(far.CurrentConnection()->LinkCode(), link);

  // The host leaves: the far side hears it and the router forgets the port.
  Click(home.Image_odpojit);
  EXPECT_TRUE(WaitFor([&] { return NotConnected(far); }));
  EXPECT_TRUE(WaitFor([&] { return !lab->Forwards(kPort); }, 10s)) << lab->Rules();
  ProgramLog().Close();
  const std::string log = ReadJoinedFile("diag.log").value_or("");
  EXPECT_NE(log.find("home portmap NAT-PMP 198.0.0.1:7077 -> port 7077 lease 3600 s"), std::string::npos)
      << log;
  EXPECT_NE(log.find("home portmap removed NAT-PMP 198.0.0.1:7077"), std::string::npos) << log;
}

}  // namespace
