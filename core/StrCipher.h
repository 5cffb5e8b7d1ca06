// The string cipher: turns a byte string into one line of Base64 text and
// back, keyed by a passphrase. Twofish-256 keyed with the first half of the
// passphrase's SHA-512 digest, in 8-bit cipher feedback mode, with the
// encryption of a zero block as the initialisation vector. It keeps casual
// readers out; it has no integrity check and no salt, so the same passphrase
// and text always give the same cipher text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Botan {
class BlockCipher;
}

// One key set up from one passphrase. Every Encipher/Decipher call starts
// again from the initialisation vector, so calls never depend on each other;
// the object only saves repeating the key setup when one key serves several
// strings. The key schedule and the vector are wiped when it is destroyed.
class TStringCipher {
 public:
  explicit TStringCipher(std::string_view passphrase);
  ~TStringCipher();
  TStringCipher(const TStringCipher&) = delete;
  TStringCipher& operator=(const TStringCipher&) = delete;

  std::string Encipher(std::string_view plain) const;
  std::string Decipher(std::string_view cipherText) const;
  // The first `maxBytes` plain bytes of Decipher(cipherText), decoding only
  // as much of the Base64 text as they need.
  std::string DecipherPrefix(std::string_view cipherText, std::size_t maxBytes) const;

 private:
  std::unique_ptr<Botan::BlockCipher> cipher_;
  std::array<std::uint8_t, 16> iv_{};
};

// EncipherString(passphrase, plain): Base64 text of 4 * ceil(n / 3) characters.
std::string EncipherString(std::string_view passphrase, std::string_view plain);
// DecipherString(passphrase, cipherText): never fails. Characters outside the
// Base64 alphabet count as 0, 1 to 3 characters after the last whole group are
// ignored, and decoding goes on after a padded group.
std::string DecipherString(std::string_view passphrase, std::string_view cipherText);

// The Base64 halves of the cipher, by themselves.
std::string Base64Encode(std::string_view bytes);
std::string Base64Decode(std::string_view text);
bool IsBase64Char(char c);
