// Fuzzes the resume-message codec: a payload either fails to parse, or it is
// written back byte for byte (every message has exactly one spelling) and
// that text parses to the same value. Besides the sanitizers' checks nothing
// may crash or read past the payload.
#include "game/Resume.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const auto message = ParseResumeMessage(payload);
  if (!message) return 0;
  const std::string formatted = FormatResumeMessage(*message);
  if (formatted != payload) std::abort();
  const auto again = ParseResumeMessage(formatted);
  if (!again || !(*again == *message)) std::abort();
  return 0;
}
