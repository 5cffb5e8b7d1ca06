// A relay on the network path for end-to-end runs: it listens on 127.0.0.1
// and a port, and carries every connection that comes, one after another or
// side by side, to a server, as it is. Once it listens it prints
// "listening <port>" on a line of its own, for a script to wait on; then it
// runs until it is killed. Killed (even with SIGKILL), it can be started
// again on the same port at once, while the connections it carried are
// still closing.
//
//   morvane_relay <listen-port> <target-host> <target-port>
//
// A listen port of 0 takes one the system picks (the line tells which).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "net/PortAndAddress.h"
#include "net/Socket.h"
#include "tests/Relay.h"

int main(int argc, char** argv) {
  const std::optional<std::uint16_t> listenPort = argc == 4 ? ParsePort(argv[1]) : std::nullopt;
  const std::optional<std::uint16_t> targetPort = argc == 4 ? ParsePort(argv[3]) : std::nullopt;
  if (!listenPort || !targetPort) {
    std::fprintf(stderr, "usage: %s <listen-port> <target-host> <target-port>\n", argv[0]);
    return 2;
  }
  relay::TRelay path(argv[2], *targetPort, relay::TRelay::PassThrough);
  // A port held a moment longer by something else is tried again for a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!path.Start(*listenPort)) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "%s: cannot listen on port %u\n", argv[0], unsigned{*listenPort});
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::printf("listening %u\n", unsigned{path.Port()});
  std::fflush(stdout);
  for (;;) ::pause();
}
