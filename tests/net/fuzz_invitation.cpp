// Fuzzes the two readers of an offer: the invitation or answer code a player
// pastes and the SDP the ICE agent writes. Besides the sanitizers' checks,
// whatever is read must be written back and read again unchanged: as a code
// and, from SDP, as SDP.
#include "net/Invitation.h"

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
  const bool sdp = in.ConsumeBool();
  const TIceRole role = in.ConsumeBool() ? TIceRole::Host : TIceRole::Joiner;
  const auto maxAge = in.ConsumeIntegral<std::int64_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();
  if (sdp) {
    const TOfferRead read = ReadOfferSdp(text, role, kNow);
    if (read.refusal != TOfferRefusal::None) return 0;
    const TOfferRead again = ReadOfferSdp(OfferSdp(read.offer), role, kNow);
    Check(again.refusal == TOfferRefusal::None && again.offer == read.offer);
    CheckCodeRoundTrip(read.offer);
  } else {
    const TOfferRead read = ReadOfferCode(text, role, kNow, maxAge);
    if (read.refusal != TOfferRefusal::None) return 0;
    Check(read.offer.role == role);
    CheckCodeRoundTrip(read.offer);
  }
  return 0;
}
