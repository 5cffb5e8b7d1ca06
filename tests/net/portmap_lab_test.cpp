// The port mapper against a real gateway: miniupnpd on a router made of
// network namespaces (router_lab.sh), with the server on the router's LAN and
// a client on its far side. The test thread moves into the LAN namespace
// while it makes the server and the mapper (their threads start there); the
// far client runs on a thread of its own moved into the far namespace.
// Needs root and the daemon's packages; skipped with a message otherwise.
#include "net/Connection.h"
#include "net/PortMapper.h"
#include "tests/WaitFor.h"
#include "tests/net/RouterLab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace router_lab;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kPort = 7077;

using test_wait::WaitFor;

// A client on the far side of the router, connecting to `address`:`port`.
// Its connection object (and that object's worker) live in the far
// namespace; the object is handed back once the attempt has ended.
std::unique_ptr<TConnection> JoinFromFarSide(const TLab& lab, const std::string& address,
                                             std::uint16_t port) {
  std::unique_ptr<TConnection> client;
  std::thread far([&] {
    if (!lab.EnterFar()) return;
    auto link = std::make_unique<TConnection>(true, kRoleClient, "far", std::to_string(port), address);
    link->connectTimeoutMs = 5000;
    link->Start();
    link->WaitForWorker();
    client = std::move(link);
  });
  far.join();
  return client;
}

class RouterLab : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = Missing(); !why.empty()) GTEST_SKIP() << "router lab skipped: " << why;
    lab_.emplace(MORVANE_ROUTER_LAB);
  }

  // Builds the router and moves this thread onto the LAN host.
  void Up(bool natPmp) {
    ASSERT_TRUE(lab_->Up(natPmp));
    ASSERT_TRUE(lab_->EnterLan());
  }
  // The mappers' threads log here: they are done before the fixture goes.
  void TearDown() override { TPortMapper::FinishRemovals(); }
  std::string Rules() { return lab_->Rules(); }
  bool Forwards(std::uint16_t port) { return lab_->Forwards(port); }

  std::unique_ptr<TConnection> StartServer(std::uint16_t port, TPortMapper::TOptions options = {}) {
    auto server = std::make_unique<TConnection>(false, kRoleServer, "home", std::to_string(port), "::");
    server->portMapper = std::make_unique<TPortMapper>(
        [this](std::string_view category, std::string_view detail) {
          std::lock_guard lock(logMutex_);
          log_.push_back(std::string(category) + " " + std::string(detail));
        },
        options);
    server->portMapper->Map(port);
    return server;
  }

  // The server goes, and the program ends as it does: with the removal of
  // its mapping.
  static void Quit(std::unique_ptr<TConnection>& server) {
    server.reset();
    TPortMapper::FinishRemovals();
  }

  static TMappingState AwaitAnswer(const TPortMapper& mapper) {
    WaitFor([&] { return mapper.State().stage != TMappingState::TStage::Asking; }, 20s);
    return mapper.State();
  }

  std::string LogText() {
    std::lock_guard lock(logMutex_);
    std::string text;
    for (const std::string& line : log_) text += line + "\n";
    return text;
  }

  // The far client joins the external address; both ends then talk.
  void FarClientTalksToServer(TConnection& server, std::uint16_t externalPort) {
    std::unique_ptr<TConnection> client = JoinFromFarSide(*lab_, kExternal, externalPort);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->connected.load()) << "the far client did not get through the router";
    // The server counts a connector as its player once the nick has come,
    // and the client sends it once it has read the key.
    ASSERT_TRUE(WaitFor(
        [&] {
          client->Poll();
          return server.connected.load();
        },
        10s));
    std::vector<std::string> atServer;
    std::vector<std::string> atClient;
    const auto poll = [](TConnection& link, std::vector<std::string>& into) {
      for (const TReceived& message : link.Poll().messages)
        if (message.kind == TMessageKind::Chat || message.kind == TMessageKind::Game)
          into.push_back(message.text);
    };
    ASSERT_TRUE(WaitFor(
        [&] {
          poll(*client, atClient);
          poll(server, atServer);
          return server.opponentNick == "far" && client->opponentNick == "home";
        },
        10s));
    ASSERT_TRUE(server.SendChat("over the router"));
    ASSERT_TRUE(client->SendGame("e2e4"));
    ASSERT_TRUE(WaitFor(
        [&] {
          poll(*client, atClient);
          poll(server, atServer);
          return !atClient.empty() && !atServer.empty();
        },
        10s));
    EXPECT_EQ(atClient, std::vector<std::string>{"over the router"});
    EXPECT_EQ(atServer, std::vector<std::string>{"e2e4"});
    client->Disconnect();
  }

  std::optional<TLab> lab_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

struct ProtocolCase {
  const char* name;
  bool natPmpInDaemon;
  TMappingProtocol expected;
};

class RouterLabProtocols : public RouterLab, public ::testing::WithParamInterface<ProtocolCase> {};

// The server maps its port, the far client joins the router's outside
// address and the two talk; closing the server takes the mapping away.
TEST_P(RouterLabProtocols, FarClientJoinsTheMappedPortAndTheMappingGoesWithTheServer) {
  Up(GetParam().natPmpInDaemon);
  std::unique_ptr<TConnection> server = StartServer(kPort);
  const TMappingState state = AwaitAnswer(*server->portMapper);
  ASSERT_EQ(state.stage, TMappingState::TStage::Mapped) << state.failure;
  EXPECT_EQ(state.protocol, GetParam().expected);
  EXPECT_EQ(state.externalAddress, kExternal);
  EXPECT_EQ(state.externalPort, kPort);
  EXPECT_TRUE(Forwards(state.externalPort)) << Rules();

  FarClientTalksToServer(*server, state.externalPort);

  server->Disconnect();
  EXPECT_TRUE(WaitFor([&] { return !Forwards(state.externalPort); }, 10s)) << Rules();
  EXPECT_EQ(server->portMapper->State().stage, TMappingState::TStage::Idle);
  const std::string log = LogText();
  const std::string protocol(MappingProtocolName(GetParam().expected));
  EXPECT_NE(log.find("portmap " + protocol + " 198.0.0.1:7077 -> port 7077"), std::string::npos) << log;
  EXPECT_NE(log.find("portmap removed " + protocol + " 198.0.0.1:7077"), std::string::npos) << log;
  std::printf("%s", log.c_str());
}

INSTANTIATE_TEST_SUITE_P(Gateway, RouterLabProtocols,
                         ::testing::Values(ProtocolCase{"NatPmp", true, TMappingProtocol::NatPmp},
                                           ProtocolCase{"UpnpWhenNatPmpIsOff", false,
                                                        TMappingProtocol::Upnp}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program quits with the server still waiting: the end of the
// connection object (and its mapper) removes the mapping.
TEST_F(RouterLab, MappingGoesWhenTheProgramQuits) {
  Up(true);
  std::unique_ptr<TConnection> server = StartServer(kPort + 1);
  ASSERT_EQ(AwaitAnswer(*server->portMapper).stage, TMappingState::TStage::Mapped);
  ASSERT_TRUE(Forwards(kPort + 1));
  Quit(server);
  EXPECT_FALSE(Forwards(kPort + 1)) << Rules();
}

// A lease is renewed at half time, by the protocol that made it.
TEST_F(RouterLab, LeaseIsRenewedAtHalfTime) {
  for (const bool natPmp : {true, false}) {
    Up(natPmp);
    TPortMapper::TOptions options;
    options.leaseSeconds = 4;
    std::unique_ptr<TConnection> server = StartServer(kPort, options);
    ASSERT_EQ(AwaitAnswer(*server->portMapper).stage, TMappingState::TStage::Mapped);
    const std::string renewed =
        std::string("portmap renewed ") + (natPmp ? "NAT-PMP" : "UPnP") + " 198.0.0.1:7077";
    EXPECT_TRUE(WaitFor([&] { return LogText().find(renewed) != std::string::npos; }, 10s)) << LogText();
    EXPECT_EQ(server->portMapper->State().stage, TMappingState::TStage::Mapped);
    EXPECT_TRUE(Forwards(kPort)) << Rules();
    Quit(server);
    EXPECT_FALSE(Forwards(kPort)) << Rules();
    if (natPmp) {
      // The next round builds the router again.
      lab_.reset();
      lab_.emplace(MORVANE_ROUTER_LAB);
      std::lock_guard lock(logMutex_);
      log_.clear();
    }
  }
}

// A quit while the gateway is still being asked: the answer's mapping is not
// left behind.
TEST_F(RouterLab, QuitWhileAskingLeavesNoMapping) {
  Up(false);  // UPnP only: discovery takes a second, long enough to quit during it
  std::unique_ptr<TConnection> server = StartServer(kPort + 2);
  std::this_thread::sleep_for(200ms);
  Quit(server);
  EXPECT_FALSE(Forwards(kPort + 2)) << Rules();
}

// No gateway at all: the mapper says so within a few seconds, and the server
// works as ever for whoever can reach it.
TEST_F(RouterLab, NoGatewayFailsSoonAndTheServerStillWorks) {
  ASSERT_TRUE(lab_->Alone());
  ASSERT_TRUE(lab_->EnterLan());
  const auto start = Clock::now();
  std::unique_ptr<TConnection> server = StartServer(kPort);
  const TMappingState state = AwaitAnswer(*server->portMapper);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_EQ(state.stage, TMappingState::TStage::Failed);
  EXPECT_FALSE(state.failure.empty());
  std::printf("no gateway: failed after %lld ms: %s\n", static_cast<long long>(took.count()),
              state.failure.c_str());

  TConnection client(false, kRoleClient, "near", std::to_string(kPort), "127.0.0.1");
  client.WaitForWorker();
  EXPECT_TRUE(client.connected.load());
  EXPECT_TRUE(WaitFor(
      [&] {
        client.Poll();
        return server->connected.load();
      },
      10s));
}

}  // namespace
