// Fuzzes the receive path without sockets: bytes in arbitrary pieces and at
// arbitrary times go through the splitter, and every chunk it hands on is
// deciphered, cleaned of typing notices and classified the way the
// connection object does it. Besides the sanitizers' checks, the splitter
// must never hold more than its cap and never hand on more than it was fed.
#include "net/Envelope.h"
#include "net/MessageStream.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kCap = 4096;  // small, so that the cap is reached often

const std::string& ServerKey() {
  // A fixed key keeps runs reproducible.
  static const std::string key =
      WrapConnectionKey("0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz0123");
  return key;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool isClient = in.ConsumeBool();
  std::string wrappedKey = isClient ? std::string() : ServerKey();
  TMessageSplitter splitter(wrappedKey, std::chrono::milliseconds(50), kCap);
  auto now = TMessageSplitter::Clock::time_point{} + std::chrono::hours(1);
  bool opponentNickEmpty = true;
  std::size_t fed = 0, handedOn = 0;

  auto handle = [&](const std::string& chunk) {
    handedOn += chunk.size();
    const TChunkOutcome outcome = InterpretChunk(chunk, wrappedKey, isClient, opponentNickEmpty);
    if (outcome.keyMessage) {
      if (outcome.keyValid) wrappedKey = chunk;
      return;
    }
    if (outcome.message.kind == TMessageKind::Nick) opponentNickEmpty = false;
    Check(outcome.message.kind != TMessageKind::Ignored || outcome.message.text.empty());
  };

  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: {  // raw bytes off the wire
        const std::string bytes = in.ConsumeRandomLengthString(3 * kCap);
        fed += bytes.size();
        splitter.Feed(bytes, now);
        break;
      }
      case 1: {  // a proper message, as a peer of ours would send it
        const std::string plain = in.ConsumeRandomLengthString(600);
        const std::string text = EncodeMessage(wrappedKey.empty() ? ServerKey() : wrappedKey, "", plain);
        const std::size_t cut = in.ConsumeIntegralInRange<std::size_t>(0, text.size());
        fed += text.size();
        splitter.Feed(text.substr(0, cut), now);
        now += std::chrono::milliseconds(in.ConsumeIntegralInRange<int>(0, 60));
        splitter.Feed(text.substr(cut), now);
        break;
      }
      case 2: {  // the server's key
        fed += ServerKey().size();
        splitter.Feed(ServerKey(), now);
        break;
      }
      case 3:
        now += std::chrono::milliseconds(in.ConsumeIntegralInRange<int>(0, 200));
        for (const std::string& chunk : splitter.Take(now)) handle(chunk);
        break;
      case 4:
        splitter.EndOfStream();
        break;
    }
    Check(splitter.Pending() <= kCap);
  }
  splitter.EndOfStream();
  for (const std::string& chunk : splitter.Take(now)) handle(chunk);
  Check(splitter.Pending() == 0);
  Check(handedOn <= fed);
  return 0;
}
