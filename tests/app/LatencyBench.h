// What the latency programs share: two main windows connected directly over
// loopback, an event loop run until a condition holds, and the report of the
// measured times.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "tests/app/WindowDriver.h"
#include "net/Connection.h"
#include "net/Socket.h"
#include "tests/TestPorts.h"
#include "tests/WaitFor.h"

namespace latency_bench {

// Handles events until `done` holds, sleeping only while nothing happens
// (the tests' wait, which looks at `done` at least every millisecond).
using test_wait::WaitFor;

// Connects `server` (Alica) and `client` (Boris) over 127.0.0.1 by the
// hand-over the dialogs do, without the dialogs; true once both know the
// other's nick.
inline bool ConnectDirectly(TWindowDriver& server, TWindowDriver& client) {
  std::uint16_t port = 0;
  std::unique_ptr<TConnection> listening = test_ports::ListeningServer("Alica", port, "0.0.0.0");
  if (!listening) return false;
  // BENCH_ENVELOPE=1 measures the link that is not secured, for comparison.
  const bool secure = std::getenv("BENCH_ENVELOPE") == nullptr;
  server.OfferSecureLink(secure);
  client.OfferSecureLink(secure);
  server.SetConnection(std::move(listening));
  client.SetConnection(
      std::make_unique<TConnection>(false, "Klient", "Boris", std::to_string(port), "127.0.0.1"));
  // The client answers the key with its nick; only then does the server's
  // connection stand.
  if (!WaitFor([&] { return client.Connection()->connected.load(); })) return false;
  client.ConnectionMade("FJOIN_CHAT_CONNECTION_OK");
  if (!WaitFor([&] { return server.Connection()->connected.load(); })) return false;
  server.ConnectionMade("FCREATE_CHAT_CONNECTION_OK");
  return WaitFor([&] {
    return !server.Connection()->opponentNick.empty() && !client.Connection()->opponentNick.empty();
  });
}

// The nearest-rank percentile `q` (0 < q <= 1) of times sorted from the least.
inline double Percentile(const std::vector<double>& sorted, double q) {
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
  return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// Prints p50, p95 and the largest of the times in milliseconds (at least
// one) and returns the p95.
inline double Report(const char* what, const char* counted, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double p95 = Percentile(ms, 0.95);
  std::printf("%s over %zu %s: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", what, ms.size(), counted,
              Percentile(ms, 0.5), p95, ms.back());
  return p95;
}

}  // namespace latency_bench
