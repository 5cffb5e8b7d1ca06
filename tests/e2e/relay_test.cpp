// The relay that plays the network in the reconnection tests: a fault in it
// (bytes lost in a stall, a port that changes when it comes back, a second
// connection that is not carried) would make those tests pass or fail for
// the wrong reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "net/Socket.h"
#include "tests/Relay.h"
#include "tests/TestPorts.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class RelayPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Create() && server.Bind("127.0.0.1", 0) && server.Listen(8));
    path = std::make_unique<relay::TRelay>(server.LocalPort(), relay::TRelay::PassThrough);
    ASSERT_TRUE(path->Start(test_ports::FreePort()));
  }

  // A client through the relay, and the server's end of it.
  bool Connect(TSocket& client, TSocket& atServer) {
    return client.Create() && client.Connect("127.0.0.1", path->Port(), 2000) &&
           server.Accept(atServer, 2000);
  }
  // What arrives on `socket` until `want` bytes have come, the peer closed,
  // or `limit` passed; `closed` tells whether the peer closed.
  static std::string Read(TSocket& socket, std::size_t want, bool& closed,
                          std::chrono::milliseconds limit = 2000ms) {
    std::string got;
    const auto deadline = Clock::now() + limit;
    closed = false;
    while (got.size() < want && Clock::now() < deadline) {
      if (!socket.CanRead(10)) continue;
      got += socket.ReadWaiting(1 << 16);
      if ((closed = socket.LastError() != 0)) break;
    }
    return got;
  }

  TSocket server;
  std::unique_ptr<relay::TRelay> path;
};

TEST_F(RelayPath, EachNewConnectionIsCarriedAndACutClosesBothSides) {
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    TSocket client, atServer;
    ASSERT_TRUE(Connect(client, atServer));
    ASSERT_TRUE(client.Send("ping", 1000));
    bool closed = false;
    EXPECT_EQ(Read(atServer, 4, closed), "ping");
    ASSERT_TRUE(atServer.Send("pong", 1000));
    EXPECT_EQ(Read(client, 4, closed), "pong");
    EXPECT_EQ(path->Accepted(), round);
    path->Cut();
    for (TSocket* side : {&client, &atServer}) {
      Read(*side, 1, closed);
      EXPECT_TRUE(closed);
    }
  }
}

TEST_F(RelayPath, AStallHoldsBytesAndCloseInOrderAndANewConnectorUntilItEnds) {
  TSocket client, atServer;
  ASSERT_TRUE(Connect(client, atServer));
  path->Stall(true);
  ASSERT_TRUE(client.Send("one ", 1000));
  ASSERT_TRUE(atServer.Send("back", 1000));
  ASSERT_TRUE(client.Send("two", 1000));
  client.Close();
  // A connector in the stall gets through to the relay, not to the server.
  TSocket second, secondAtServer;
  ASSERT_TRUE(second.Create() && second.Connect("127.0.0.1", path->Port(), 2000));
  ASSERT_TRUE(second.Send("later", 1000));
  bool closed = false;
  EXPECT_EQ(Read(atServer, 1, closed, 300ms), "");
  EXPECT_FALSE(closed);
  EXPECT_FALSE(server.Accept(secondAtServer, 300));

  path->Stall(false);
  EXPECT_EQ(Read(atServer, 100, closed), "one two");
  EXPECT_TRUE(closed);
  ASSERT_TRUE(server.Accept(secondAtServer, 2000));
  EXPECT_EQ(Read(secondAtServer, 5, closed), "later");
  EXPECT_EQ(path->Captured(relay::TDir::ToServer), "one twolater");
  EXPECT_EQ(path->Captured(relay::TDir::ToClient), "back");
}

TEST_F(RelayPath, DownRefusesConnectorsAndComesBackOnTheSamePort) {
  const std::uint16_t port = path->Port();
  TSocket carried, carriedAtServer;
  ASSERT_TRUE(Connect(carried, carriedAtServer));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(path->Down(true));
    TSocket refused;
    ASSERT_TRUE(refused.Create());
    EXPECT_FALSE(refused.Connect("127.0.0.1", port, 2000));
    EXPECT_EQ(refused.LastError(), ECONNREFUSED);
    ASSERT_TRUE(path->Down(false));
    EXPECT_EQ(path->Port(), port);
    TSocket client, atServer;
    ASSERT_TRUE(Connect(client, atServer));
  }
  // What it carried before it went down is still carried.
  ASSERT_TRUE(carried.Send("still", 1000));
  bool closed = false;
  EXPECT_EQ(Read(carriedAtServer, 5, closed), "still");
  EXPECT_EQ(path->Accepted(), 3);
}

}  // namespace
