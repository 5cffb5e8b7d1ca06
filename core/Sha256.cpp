/*
 * Hashes through Botan's SHA-256, with a fresh hash object for each call, so calls share no state.
 */
#include "core/Sha256.h"

#include <botan/hash.h>

TSha256 Sha256(std::span<const std::uint8_t> bytes) {
  auto hash = Botan::HashFunction::create_or_throw("SHA-256");
  hash->update(bytes.data(), bytes.size());
  TSha256 digest;
  hash->final(digest.data());
  return digest;
}

TSha256 Sha256(std::initializer_list<std::string_view> parts) {
  auto hash = Botan::HashFunction::create_or_throw("SHA-256");
  // No separator goes in: {"ab", "c"} and {"a", "bc"} give the same digest.
  for (const std::string_view part : parts)
    hash->update(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
  TSha256 digest;
  hash->final(digest.data());
  return digest;
}
