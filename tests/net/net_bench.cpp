// Cost of the envelope per message, and of finding messages in a stream.
#include "net/Envelope.h"
#include "net/MessageStream.h"

#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace

BENCHMARK_MAIN();
