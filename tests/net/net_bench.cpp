// Cost of the envelope per message, of finding messages in a stream, and of
// the secure link: one chat record sealed and opened, one key agreement.
#include "net/Envelope.h"
#include "net/MessageStream.h"
#include "net/SecureLink.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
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

}  // namespace

BENCHMARK_MAIN();
