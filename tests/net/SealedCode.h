// An invitation or answer code made by hand after the format described in
// net/Invitation.h, with a right checksum around any payload: what another
// program (or someone who means harm) could send. Written apart from the
// program's own writer, so that it checks the documented format too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Sha256.h"

inline std::string SealedCode(std::string_view prefix, std::string_view payload) {
  constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  const TSha256 digest = Sha256({prefix, payload});
  std::string bytes(payload);
  bytes.append(reinterpret_cast<const char*>(digest.data()), 4);
  std::string text(prefix);
  unsigned bits = 0, held = 0;
  for (const char c : bytes) {
    bits = ((bits << 8) | static_cast<std::uint8_t>(c)) & 0xFFFu;
    for (held += 8; held >= 5; held -= 5) text.push_back(kBase32[(bits >> (held - 5)) & 31]);
  }
  if (held > 0) text.push_back(kBase32[(bits << (5 - held)) & 31]);
  return text;
}
