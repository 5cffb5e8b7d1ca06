// Cost of the envelope per message, of finding messages in a stream, of a
// send on a link whose peer has stopped reading, and of the secure link: one
// chat record sealed and opened, one key agreement.
#include "net/Envelope.h"
#include "net/MessageStream.h"
#include "net/Connection.h"
#include "net/SecureLink.h"
#include "net/Socket.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// EncodeMessage plus DecodeMessage of one 100-byte message (tag included),
// each unwrapping the connection key as the link does for every message.
void BM_EncodeDecode100(benchmark::State& state) {
  const std::string wrapped = WrapConnectionKey(MakeConnectionKey());
  const std::string payload(100 - kTagLength, 'm');
  for (auto _ : state) {
    const std::string text = EncodeMessage(wrapped, kChatTag, payload);
    benchmark::DoNotOptimize(DecodeMessage(wrapped, text));
  }
}
BENCHMARK(BM_EncodeDecode100)->Unit(benchmark::kMicrosecond);

// Splitting a read that holds several messages: the search for the ends
// (one tag test per 4 characters), not the deciphering of the messages.
void BM_SplitRead(benchmark::State& state) {
  const std::string wrapped = WrapConnectionKey(MakeConnectionKey());
  std::string read;
  const auto count = state.range(0);
  for (int i = 0; i < count; ++i) read += EncodeMessage(wrapped, kGameTag, "5755tah1e4tah0e2-e4");
  const auto t = TMessageSplitter::Clock::now();
  for (auto _ : state) {
    TMessageSplitter splitter(wrapped);
    splitter.Feed(read, t);
    benchmark::DoNotOptimize(splitter.Take(t + std::chrono::seconds(1)));
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SplitRead)->Arg(1)->Arg(2)->Arg(20)->Unit(benchmark::kMicrosecond);

// One chat record of a typical length (tag and 60 bytes of text) sealed by
// one side and opened by the other.
void BM_SealOpenChatRecord(benchmark::State& state) {
  const std::vector<std::uint8_t> key(32, 0x42);
  TRecordWriter writer(key);
  TRecordReader reader(key);
  const std::string chat = std::string(kChatTag) + std::string(60, 'c');
  for (auto _ : state) {
    reader.Feed(writer.Seal(TRecordType::Message, chat));
    benchmark::DoNotOptimize(reader.Take());
  }
}
BENCHMARK(BM_SealOpenChatRecord)->Unit(benchmark::kMicrosecond);

// The whole negotiation between two sides in memory: both key pairs, the
// three envelope messages, both agreements and key schedules.
void BM_KeyAgreement(benchmark::State& state) {
  const std::string wrapped = WrapConnectionKey(MakeConnectionKey());
  const auto now = TLinkNegotiation::Clock::now();
  for (auto _ : state) {
    TLinkNegotiation joiner(TLinkRole::Joiner, wrapped, now);
    TLinkNegotiation host(TLinkRole::Host, wrapped, now);
    for (const std::string& m : joiner.TakeOutgoing()) host.Feed(m, now);
    for (const std::string& m : host.TakeOutgoing()) joiner.Feed(m, now);
    for (const std::string& m : joiner.TakeOutgoing()) host.Feed(m, now);
    if (host.State() != TNegotiationState::Secure || joiner.State() != TNegotiationState::Secure)
      state.SkipWithError("the negotiation did not end secure");
    benchmark::DoNotOptimize(host.TakeSession());
    benchmark::DoNotOptimize(joiner.TakeSession());
  }
}
BENCHMARK(BM_KeyAgreement)->Unit(benchmark::kMicrosecond);

// SendChat of a 600-character chat while the peer reads nothing: the
// system's buffers are full and every message goes into the link's queue.
// The main thread calls this from a click, so what counts is the longest
// call ("longest_us"), not only the mean. 1,000 sends stay below the queue's
// limit.
void BM_SendToAPeerThatDoesNotRead(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TSocket listener, peer;
  if (!listener.Create() || !listener.Bind("127.0.0.1", 0) || !listener.Listen(1)) {
    state.SkipWithError("no listener");
    return;
  }
  TConnection client(false, "Klient", "Bob", std::to_string(listener.LocalPort()), "127.0.0.1");
  if (!listener.Accept(peer, 10000)) {
    state.SkipWithError("no connection");
    return;
  }
  while (!client.connected.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string key = WrapConnectionKey(MakeConnectionKey());
  peer.Send(key, 1000);
  // The key, then the client's wait for an answer to its announcement.
  for (int i = 0; i < 2000 && client.Protection() == TLinkProtection::Pending; ++i) {
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string chat(600, 'z');
  while (!client.WantsWrite() && client.SendChat(chat)) {
  }
  Clock::duration longest{};
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool taken = client.SendChat(chat);
    longest = std::max(longest, Clock::now() - start);
    if (!taken) state.SkipWithError("the queue is full");
  }
  state.counters["longest_us"] =
      static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(longest).count());
  state.counters["queued_kib"] = static_cast<double>(client.QueuedBytes()) / 1024.0;
}
BENCHMARK(BM_SendToAPeerThatDoesNotRead)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
