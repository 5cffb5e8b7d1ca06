#include "core/Utf8.h"

namespace {
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsLead(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0xC0; }
}  // namespace

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t cut = maxBytes;
  if (IsContinuation(text[cut])) {
    // The limit falls inside a character: cut before its lead byte. Stray
    // continuation bytes with no lead byte are cut at the limit.
    std::size_t lead = cut;
    while (lead > 0 && IsContinuation(text[lead])) --lead;
    if (IsLead(text[lead])) cut = lead;
  }
  return std::string(text.substr(0, cut));
}

std::string Utf8Prefix(std::string_view text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i]) && i > 0) continue;
    if (chars == maxChars) return std::string(text.substr(0, i));
    ++chars;
  }
  return std::string(text);
}

std::string CleanLineText(std::string_view text, std::size_t maxBytes) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) continue;
    // U+0080..U+009F are written as C2 80..C2 9F.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    kept.push_back(text[i]);
  }
  return CutUtf8(kept, maxBytes);
}
