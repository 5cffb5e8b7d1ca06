// Fuzzes the record reader of the secure link. The input drives a sender
// that seals messages of its choice and a relay that passes records on, or
// replays, reorders, drops, cuts or changes them, or slips in bytes of its
// own; the bytes reach the reader in pieces. Whatever happens, what the
// reader opens is the first records as sealed, in order, and nothing after
// an error. A second mode
// feeds arbitrary bytes to a negotiation, which must settle sanely.
#include "net/Envelope.h"
#include "net/SecureLink.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& WrappedKey() {
  // A fixed key keeps runs reproducible.
  static const std::string key =
      WrapConnectionKey("0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz0123");
  return key;
}

void FuzzNegotiation(FuzzedDataProvider& in) {
  const auto start = TLinkNegotiation::Clock::time_point{} + std::chrono::hours(1);
  const TLinkRole role = in.ConsumeBool() ? TLinkRole::Host : TLinkRole::Joiner;
  TLinkNegotiation negotiation(role, WrappedKey(), start);
  // A proper announcement now and then, so that the host's later steps are
  // reached too.
  if (role == TLinkRole::Host && in.ConsumeBool()) {
    TLinkNegotiation joiner(TLinkRole::Joiner, WrappedKey(), start);
    for (const std::string& m : joiner.TakeOutgoing()) negotiation.Feed(m, start);
  }
  auto now = start;
  while (in.remaining_bytes() > 0) {
    now += std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 200));
    negotiation.Feed(in.ConsumeRandomLengthString(200), now);
    negotiation.TakeOutgoing();
  }
  negotiation.EndOfStream();
  Check(negotiation.State() != TNegotiationState::Waiting);
  Check(!negotiation.Deadline());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeIntegralInRange(0, 7) == 0) {
    FuzzNegotiation(in);
    return 0;
  }
  const std::vector<std::uint8_t> key(32, 0x5a);
  TRecordWriter writer(key);
  TRecordReader reader(key);

  std::vector<std::string> messages;  // as sealed, in order
  std::vector<bool> heartbeats;
  std::vector<std::string> records;
  std::string stream;
  bool spoiled = false;  // the relay did more than pass records on in order
  std::size_t next = 0;  // the next record the relay would pass on in order

  const auto seal = [&] {
    const bool heartbeat = in.ConsumeIntegralInRange(0, 5) == 0;
    std::string message = heartbeat ? std::string() : in.ConsumeRandomLengthString(300);
    records.push_back(writer.Seal(heartbeat ? TRecordType::Heartbeat : TRecordType::Message, message));
    messages.push_back(std::move(message));
    heartbeats.push_back(heartbeat);
  };

  std::vector<std::string> delivered;
  std::size_t opened = 0;  // records that opened, heartbeats included
  bool sawError = false;
  const auto take = [&] {
    const TOpenedRecords got = reader.Take();
    Check(!sawError || got.messages.empty());
    delivered.insert(delivered.end(), got.messages.begin(), got.messages.end());
    opened += got.messages.size() + got.heartbeats;
    if (got.error != TRecordError::None) sawError = true;
    Check(reader.Pending() <= kRecordLengthBytes + kRecordMaxSealed);
  };

  while (in.remaining_bytes() > 0) {
    const int op = in.ConsumeIntegralInRange(0, 9);
    if (op <= 3 || next >= records.size()) {
      seal();
      if (op <= 3) {
        stream += records[next++];
      }
      continue;
    }
    switch (op) {
      case 4:  // replay an earlier record
        if (next == 0) continue;
        stream += records[in.ConsumeIntegralInRange<std::size_t>(0, next - 1)];
        break;
      case 5:  // drop the next record, or pass it on after the one behind it
        if (in.ConsumeBool() && next + 1 < records.size()) {
          stream += records[next + 1] + records[next];
          ++next;
        }
        ++next;
        break;
      case 6: {  // cut the next record short
        const std::string& r = records[next++];
        stream += r.substr(0, in.ConsumeIntegralInRange<std::size_t>(0, r.size() - 1));
        break;
      }
      case 7: {  // change one byte of the next record
        std::string r = records[next++];
        const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, r.size() - 1);
        r[at] = static_cast<char>(r[at] ^ in.ConsumeIntegralInRange(1, 255));
        stream += r;
        break;
      }
      default: {  // bytes of the relay's own
        const std::string own = in.ConsumeRandomLengthString(100);
        if (own.empty()) continue;
        stream += own;
        break;
      }
    }
    spoiled = true;
  }

  // The reader gets the stream in pieces, opening what is whole after each.
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t piece = std::min<std::size_t>(stream.size() - at, 1 + (at * 2654435761u) % 97);
    reader.Feed(std::string_view(stream).substr(at, piece));
    at += piece;
    take();
  }
  reader.EndOfStream();
  take();

  // What opened is the first records as sealed, in order, whatever the
  // relay did: no record twice, none out of turn, none changed, nothing of
  // the relay's own. (A record the relay held back and passed on later is
  // simply late.) Without the relay's doing, it is every record passed on.
  Check(opened <= records.size());
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < opened; ++i)
    if (!heartbeats[i]) expected.push_back(messages[i]);
  Check(delivered == expected);
  if (!spoiled) Check(opened == next && !sawError);
  return 0;
}
