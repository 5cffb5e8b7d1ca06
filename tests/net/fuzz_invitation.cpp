// Fuzzes the two readers of an offer: the invitation or answer code a player
// pastes and the SDP the ICE agent writes. Codes come as they are and, so
// that the reader of their content is reached, sealed with a right checksum
// around the fuzzer's bytes. Besides the sanitizers' checks,
// whatever is read must be written back and read again unchanged: as a code
// and, from SDP, as SDP.
#include "net/Invitation.h"
#include "tests/net/SealedCode.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int64_t kNow = 1'800'000'000;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckCodeRoundTrip(const TIceOffer& offer) {
  const std::string code = OfferCode(offer);
  Check(!code.empty());
  const TOfferRead again = ReadOfferCode(code, offer.role, offer.madeAt, 0);
  Check(again.refusal == TOfferRefusal::None && again.offer == offer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int kind = in.ConsumeIntegralInRange(0, 2);
  const TIceRole role = in.ConsumeBool() ? TIceRole::Host : TIceRole::Joiner;
  const auto maxAge = in.ConsumeIntegral<std::int64_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();
  if (kind == 0) {
    const TOfferRead read = ReadOfferSdp(text, role, kNow);
    if (read.refusal != TOfferRefusal::None) return 0;
    const TOfferRead again = ReadOfferSdp(OfferSdp(read.offer), role, kNow);
    Check(again.refusal == TOfferRefusal::None && again.offer == read.offer);
    CheckCodeRoundTrip(read.offer);
  } else {
    const std::string code =
        kind == 1 ? text : SealedCode(role == TIceRole::Host ? "MRV-INV1-" : "MRV-ANS1-", text);
    const TOfferRead read = ReadOfferCode(code, role, kNow, maxAge);
    if (read.refusal != TOfferRefusal::None) return 0;
    Check(read.offer.role == role);
    CheckCodeRoundTrip(read.offer);
  }
  return 0;
}
