/*
 * Converts bytes to hexadecimal digits and back, the high half of each byte first.
 */
#include "core/Hex.h"

std::string ToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text, std::size_t expectedBytes) {
  // Without an expected size, an empty text is valid and gives an empty vector.
  if (text.size() % 2 != 0 || (expectedBytes != 0 && text.size() != 2 * expectedBytes)) return std::nullopt;
  std::vector<std::uint8_t> out(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      return std::nullopt;
    // Two digits share one byte, which starts at 0: "a7" makes it 0x0a, then 0xa7.
    out[i / 2] = static_cast<std::uint8_t>(out[i / 2] << 4 | v);
  }
  return out;
}
