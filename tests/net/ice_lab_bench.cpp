// Links over ICE in the NAT lab (ice_lab.sh, as root): the time from the
// invitation pasted to both ends connected, through two routers that keep
// one port per local port (STUN only); and the chat latency of a connection
// through the TURN relay between two routers that give every destination a
// new port. The lab adds no delay of its own.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "IceLab.h"
#include "IceTestKit.h"
#include "net/Connection.h"

namespace {

using namespace ice_lab;
using namespace ice_test;
using Clock = std::chrono::steady_clock;

// From the joiner taking the invitation (its player pasted it) to both
// links connected, the answer passed on the moment it is ready.
void BM_InvitationPastedToConnected(benchmark::State& state) {
  if (const std::string why = Missing(); !why.empty()) return state.SkipWithError(why.c_str());
  TIceLab lab;
  if (!lab.Up("open")) return state.SkipWithError("the lab did not come up");
  for (auto _ : state) {
    auto host = lab.LinkIn("a", TIceRole::Host, LabSettings(false));
    auto joiner = lab.LinkIn("b", TIceRole::Joiner, LabSettings(false));
    const std::string invitation = AwaitStatus(*host, HasCode).localCode;
    const auto pasted = Clock::now();
    joiner->TakeRemoteCode(invitation, Now());
    host->TakeRemoteCode(AwaitStatus(*joiner, HasCode).localCode, Now());
    const bool linked = AwaitStatus(*host, Settled, 30s).phase == TIcePhase::Connected &&
                        AwaitStatus(*joiner, Settled, 30s).phase == TIcePhase::Connected;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - pasted).count());
    if (!linked) return state.SkipWithError("no link");
  }
}
BENCHMARK(BM_InvitationPastedToConnected)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// One chat line from one connection to the other, over the relay: from the
// send to the receiver's poll handing it on (both ends in this process, on
// one clock); p50 and p95 of 200 lines.
void BM_ChatThroughTheRelay(benchmark::State& state) {
  if (const std::string why = Missing(); !why.empty()) return state.SkipWithError(why.c_str());
  TIceLab lab;
  if (!lab.Up("symmetric")) return state.SkipWithError("the lab did not come up");
  auto host = lab.LinkIn("a", TIceRole::Host, LabSettings(true));
  auto joiner = lab.LinkIn("b", TIceRole::Joiner, LabSettings(true));
  if (!ExchangeCodes(*host, *joiner) || AwaitStatus(*host, Settled, 30s).phase != TIcePhase::Connected ||
      AwaitStatus(*joiner, Settled, 30s).phase != TIcePhase::Connected)
    return state.SkipWithError("no link");
  TConnection server(true, kRoleServer, "Alice", "", ""), client(true, kRoleClient, "Bob", "", "");
  server.UseStream(host->TakeStream(), host);
  client.UseStream(joiner->TakeStream(), joiner);
  server.Start();
  client.Start();
  test_wait::WaitFor([&] {
    server.Poll();
    client.Poll();
    return !server.opponentNick.empty() && !client.opponentNick.empty();
  });
  std::vector<double> latencies;
  for (auto _ : state) {
    for (int line = 0; line < 200; ++line) {
      const auto sent = Clock::now();
      client.SendChat("line " + std::to_string(line));
      bool arrived = false;
      while (!arrived) {
        pollfd waiting{server.DataHandle(), POLLIN, 0};
        poll(&waiting, 1, 5);
        for (const TReceived& message : server.Poll().messages) arrived |= message.kind == TMessageKind::Chat;
        client.Poll();
        if (Clock::now() - sent > 5s) return state.SkipWithError("a line was lost");
      }
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["p50_ms"] = latencies[latencies.size() / 2];
  state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
}
BENCHMARK(BM_ChatThroughTheRelay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
