// Fuzzes the reader of STUN Binding responses: whatever arrives on the probe's
// port, from a server or anyone else, is read without a fault, and an
// address read from it is a numeric address.
#include "net/StunProbe.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  TStunTransaction transaction;
  for (std::size_t i = 0; i < transaction.size(); ++i) transaction[i] = data[i];
  // The transaction id also stands in the message itself, so that the
  // reader gets past the header.
  const std::string_view bytes(reinterpret_cast<const char*>(data + 12), size - 12);
  if (const auto mapped = ReadStunBindingResponse(bytes, transaction)) {
    unsigned char raw[16];
    if (inet_pton(AF_INET, mapped->address.c_str(), raw) != 1 &&
        inet_pton(AF_INET6, mapped->address.c_str(), raw) != 1)
      std::abort();
  }
  return 0;
}
