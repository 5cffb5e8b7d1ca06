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
