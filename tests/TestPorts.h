// A loopback port for a test server to listen on.
//
// The port is drawn at random below the system's range of ephemeral ports
// (32768 and up on Linux). A port handed out by the system for "any port"
// comes from that range, and so does the local port of every outgoing
// connection, so tests running side by side could take it again as the local
// end of a connection just when the server binds it. Below the range only
// another listener can hold it, and the probe skips those.
#pragma once

#include <cstdint>
#include <random>

#include "net/Socket.h"

namespace test_ports {

// Whether something holds the loopback port: a plain bind to it fails.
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

}  // namespace test_ports
