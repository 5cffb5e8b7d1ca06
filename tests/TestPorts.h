// A loopback port for a test server to listen on.
//
// The port is drawn at random below the system's range of ephemeral ports
// (32768 and up on Linux). A port handed out by the system for "any port"
// comes from that range, and so does the local port of every outgoing
// connection, so tests running side by side could take it again as the local
// end of a connection just when the server binds it. Below the range only
// another listener can hold it.
//
// A port that was free a moment ago can still be taken by a parallel test
// before our server binds it, so a server is started with a retry: another
// port when the bind fails. Whether a server listens is read from the
// connection object itself, never by binding the port to see: such a probe
// holds the port for a moment and can make the very server it waits for fail.
#pragma once

#include "tests/WaitFor.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "net/Connection.h"
#include "net/Socket.h"

namespace test_ports {

// Whether something holds the loopback port: a plain bind to it fails. Only
// for ports no server of the test is about to take.
inline bool PortTaken(std::uint16_t port) {
  TSocket probe;
  probe.Create();
  return !probe.Bind("127.0.0.1", port);
}

// A port that nothing holds right now.
inline std::uint16_t FreePort() {
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(20000, 32000);
  for (;;) {
    const auto port = static_cast<std::uint16_t>(pick(random));
    if (!PortTaken(port)) return port;
  }
}

// Waits until the server's worker listens (true) or has given up (false).
inline bool WaitListening(const TConnection& server,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  test_wait::WaitFor([&] { return server.listening.load(std::memory_order_acquire) || server.Finished(); },
                     limit);
  return server.listening.load(std::memory_order_acquire);
}

// A server connection object that listens on `ip` and a free port, which
// goes to `port`; another port is tried when one was taken meanwhile. Null
// if none could be had.
// `upgrade` false: a server that speaks only the envelope.
inline std::unique_ptr<TConnection> ListeningServer(const std::string& nick, std::uint16_t& port,
                                                    const std::string& ip, const TLinkTimes& times = {},
                                                    bool upgrade = true) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    port = FreePort();
    auto server = std::make_unique<TConnection>(true, "Server", nick, std::to_string(port), ip);
    server->times = times;
    server->secureUpgrade = upgrade;
    server->Start();
    if (WaitListening(*server)) return server;
  }
  return nullptr;
}

}  // namespace test_ports
