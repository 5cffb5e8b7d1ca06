// The port mapper against a real gateway: miniupnpd on a router made of
// network namespaces (router_lab.sh), with the server on the router's LAN and
// a client on its far side. The test thread moves into the LAN namespace
// while it makes the server and the mapper (their threads start there); the
// far client runs on a thread of its own moved into the far namespace.
// Needs root and the daemon's packages; skipped with a message otherwise.
#include "net/NetUnit.h"
#include "net/PortMapper.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kScript = MORVANE_ROUTER_LAB;
constexpr const char* kExternal = "198.0.0.1";
constexpr std::uint16_t kPort = 7077;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) text += buffer.data();
    pclose(pipe);
  }
  return text;
}

// Why the lab cannot run here, or "" when it can.
std::string Missing() {
  if (geteuid() != 0) return "needs root (network namespaces)";
  for (const char* tool : {"/usr/sbin/miniupnpd", "/usr/sbin/nft", "/usr/sbin/ip", "/bin/ip"}) {
    if (std::string(tool).ends_with("/ip")) {
      if (access("/usr/sbin/ip", X_OK) == 0 || access("/bin/ip", X_OK) == 0) continue;
      return "needs iproute2";
    }
    if (access(tool, X_OK) != 0) return std::string("needs ") + tool + " (scripts/install-deps.sh)";
  }
  return {};
}

// Moves the calling thread into network namespace `name`.
bool EnterNamespace(const std::string& name) {
  const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return ok;
}

// A client on the far side of the router, connecting to `address`:`port`.
// Its connection object (and that object's worker) live in the far
// namespace; the object is handed back once the attempt has ended.
std::unique_ptr<TPripojenie> JoinFromFarSide(const std::string& lab, const std::string& address,
                                             std::uint16_t port) {
  std::unique_ptr<TPripojenie> client;
  std::thread far([&] {
    if (!EnterNamespace(lab + "-wan")) return;
    auto link = std::make_unique<TPripojenie>(true, kRoleClient, "far", std::to_string(port), address);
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
    home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(home_, 0);
    name_ = "mvt" + std::to_string(getpid() % 100000);
    dir_ = std::filesystem::temp_directory_path() / name_;
    Run("down " + name_ + " " + dir_.string());
  }

  void TearDown() override {
    if (home_ < 0) return;
    setns(home_, CLONE_NEWNET);
    close(home_);
    Run("down " + name_ + " " + dir_.string());
    std::filesystem::remove_all(dir_);
  }

  int Run(const std::string& arguments) { return std::system((kScript + " " + arguments + " >&2").c_str()); }

  // Builds the router, NAT-PMP on or off in the daemon, and moves this thread
  // onto the LAN host.
  void Up(bool natPmp) {
    ASSERT_EQ(Run("up " + name_ + " " + dir_.string() + (natPmp ? " yes" : " no")), 0);
    ASSERT_TRUE(EnterNamespace(name_ + "-lan"));
  }

  // The daemon's forwarding rules, read from the router.
  std::string Rules() { return Output(kScript + " rules " + name_); }
  bool Forwards(std::uint16_t port) {
    return Rules().find("dport " + std::to_string(port)) != std::string::npos;
  }

  std::unique_ptr<TPripojenie> StartServer(std::uint16_t port) {
    auto server = std::make_unique<TPripojenie>(false, kRoleServer, "home", std::to_string(port), "::");
    server->portMapper =
        std::make_unique<TPortMapper>([this](std::string_view category, std::string_view detail) {
          std::lock_guard lock(logMutex_);
          log_.push_back(std::string(category) + " " + std::string(detail));
        });
    server->portMapper->Map(port);
    return server;
  }

  static TMappingState AwaitAnswer(const TPortMapper& mapper) {
    WaitUntil([&] { return mapper.State().stage != TMappingState::TStage::Asking; }, 20s);
    return mapper.State();
  }

  std::string LogText() {
    std::lock_guard lock(logMutex_);
    std::string text;
    for (const std::string& line : log_) text += line + "\n";
    return text;
  }

  // The far client joins the external address; both ends then talk.
  void FarClientTalksToServer(TPripojenie& server, std::uint16_t externalPort) {
    std::unique_ptr<TPripojenie> client = JoinFromFarSide(name_, kExternal, externalPort);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->connected.load()) << "the far client did not get through the router";
    ASSERT_TRUE(WaitUntil([&] { return server.connected.load(); }, 10s));
    std::vector<std::string> atServer;
    std::vector<std::string> atClient;
    const auto poll = [](TPripojenie& link, std::vector<std::string>& into) {
      for (const TReceived& message : link.Poll().messages)
        if (message.kind == TMessageKind::Chat || message.kind == TMessageKind::Game)
          into.push_back(message.text);
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
          poll(*client, atClient);
          poll(server, atServer);
          return server.opponentNick == "far" && client->opponentNick == "home";
        },
        10s));
    ASSERT_TRUE(server.SendChat("over the router"));
    ASSERT_TRUE(client->SendGame("e2e4"));
    ASSERT_TRUE(WaitUntil(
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

  int home_ = -1;
  std::string name_;
  std::filesystem::path dir_;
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
  std::unique_ptr<TPripojenie> server = StartServer(kPort);
  const TMappingState state = AwaitAnswer(*server->portMapper);
  ASSERT_EQ(state.stage, TMappingState::TStage::Mapped) << state.failure;
  EXPECT_EQ(state.protocol, GetParam().expected);
  EXPECT_EQ(state.externalAddress, kExternal);
  EXPECT_EQ(state.externalPort, kPort);
  EXPECT_TRUE(Forwards(state.externalPort)) << Rules();

  FarClientTalksToServer(*server, state.externalPort);

  server->Disconnect();
  EXPECT_TRUE(WaitUntil([&] { return !Forwards(state.externalPort); }, 10s)) << Rules();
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
  std::unique_ptr<TPripojenie> server = StartServer(kPort + 1);
  ASSERT_EQ(AwaitAnswer(*server->portMapper).stage, TMappingState::TStage::Mapped);
  ASSERT_TRUE(Forwards(kPort + 1));
  server.reset();
  EXPECT_FALSE(Forwards(kPort + 1)) << Rules();
}

// A quit while the gateway is still being asked: the answer's mapping is not
// left behind.
TEST_F(RouterLab, QuitWhileAskingLeavesNoMapping) {
  Up(false);  // UPnP only: discovery takes a second, long enough to quit during it
  std::unique_ptr<TPripojenie> server = StartServer(kPort + 2);
  std::this_thread::sleep_for(200ms);
  server.reset();
  EXPECT_FALSE(Forwards(kPort + 2)) << Rules();
}

// No gateway at all: the mapper says so within a few seconds, and the server
// works as ever for whoever can reach it.
TEST_F(RouterLab, NoGatewayFailsSoonAndTheServerStillWorks) {
  ASSERT_EQ(Run("alone " + name_), 0);
  ASSERT_TRUE(EnterNamespace(name_ + "-lan"));
  const auto start = Clock::now();
  std::unique_ptr<TPripojenie> server = StartServer(kPort);
  const TMappingState state = AwaitAnswer(*server->portMapper);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_EQ(state.stage, TMappingState::TStage::Failed);
  EXPECT_FALSE(state.failure.empty());
  std::printf("no gateway: failed after %lld ms: %s\n", static_cast<long long>(took.count()),
              state.failure.c_str());

  TPripojenie client(false, kRoleClient, "near", std::to_string(kPort), "127.0.0.1");
  client.WaitForWorker();
  EXPECT_TRUE(client.connected.load());
  EXPECT_TRUE(WaitUntil([&] { return server->connected.load(); }, 10s));
}

}  // namespace
