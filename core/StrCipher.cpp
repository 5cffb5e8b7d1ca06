/*
 * Enciphers a string by running its bytes through Twofish in CFB-8 and writing the result as
 * Base64; deciphering decodes the groups first and then runs the same loop the other way. The
 * constructor derives the key and then the vector, and the calls copy that vector into a register
 * of their own, so the object stays unchanged between them. The free functions at the end wrap one
 * object around one string.
 */
#include "core/StrCipher.h"

#include <botan/block_cipher.h>
#include <botan/hash.h>
#include <botan/mem_ops.h>
#include <botan/secmem.h>

#include <algorithm>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of one Base64 character; characters outside the alphabet (and the
// padding '=') count as 0.
std::uint8_t Base64Value(char c) {
  // These offsets mirror the positions in kAlphabet: 'a' is 26, '0' is 52. Encoding and decoding
  // agree only while both stay in step.
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

// Decodes whole groups of 4 characters until `maxBytes` bytes are out.
std::string DecodeGroups(std::string_view text, std::size_t maxBytes) {
  std::string out;
  const std::size_t groups = text.size() / 4;
  out.reserve(std::min(groups * 3, maxBytes));
  for (std::size_t g = 0; g < groups && out.size() < maxBytes; ++g) {
    const char* q = text.data() + 4 * g;
    const std::uint8_t a = Base64Value(q[0]), b = Base64Value(q[1]);
    const std::uint8_t c = Base64Value(q[2]), d = Base64Value(q[3]);
    // Four 6-bit values make three bytes. "TWFu" gives 19, 22, 5, 46: 19 * 4 + 1 = 77 'M', then 6
    // * 16 + 1 = 97 'a', then 1 * 64 + 46 = 110 'n'.
    out.push_back(static_cast<char>((a << 2) | (b >> 4)));
    if (q[2] != '=') {
      out.push_back(static_cast<char>(((b & 0x0F) << 4) | (c >> 2)));
      if (q[3] != '=') out.push_back(static_cast<char>(((c & 0x03) << 6) | d));
    }
  }
  // The last group may overshoot: with maxBytes 4, two groups give 6 bytes, of which 2 are cut
  // here.
  if (out.size() > maxBytes) out.resize(maxBytes);
  return out;
}

enum class Direction { Encipher, Decipher };

// CFB-8 over Twofish: each byte is XORed with the first byte of the
// encryption of the 16-byte register, then the cipher byte is shifted into the
// register from the right. Works in place on `data`.
void RunCfb8(const Botan::BlockCipher& cipher, const std::array<std::uint8_t, 16>& iv, std::string& data,
             Direction direction) {
  Botan::secure_vector<std::uint8_t> reg(iv.begin(), iv.end());
  Botan::secure_vector<std::uint8_t> block(16);
  for (char& ch : data) {
    cipher.encrypt(reg.data(), block.data());
    const auto in = static_cast<std::uint8_t>(ch);
    const auto out = static_cast<std::uint8_t>(in ^ block[0]);
    // The register takes the cipher byte in both directions, the output when enciphering and the
    // input when deciphering. So both sides see the same register and the same XOR bytes.
    const std::uint8_t cipherByte = direction == Direction::Encipher ? out : in;
    std::copy(reg.begin() + 1, reg.end(), reg.begin());
    reg[15] = cipherByte;
    ch = static_cast<char>(out);
  }
  // reg and block are secure_vectors: they are zeroed when released.
}

}  // namespace

TStringCipher::TStringCipher(std::string_view passphrase) {
  auto hash = Botan::HashFunction::create_or_throw("SHA-512");
  hash->update(reinterpret_cast<const std::uint8_t*>(passphrase.data()), passphrase.size());
  Botan::secure_vector<std::uint8_t> digest = hash->final();
  hash->clear();

  cipher_ = Botan::BlockCipher::create_or_throw("Twofish");
  cipher_->set_key(digest.data(), 32);  // Twofish takes at most 256 bits
  std::fill(digest.begin(), digest.end(), std::uint8_t{0xFF});

  // Needs the key set above, because the vector is this key's encryption of sixteen zero bytes.
  const std::array<std::uint8_t, 16> zero{};
  cipher_->encrypt(zero.data(), iv_.data());
}

TStringCipher::~TStringCipher() {
  cipher_->clear();
  Botan::secure_scrub_memory(iv_.data(), iv_.size());
}

std::string TStringCipher::Encipher(std::string_view plain) const {
  std::string bytes(plain);
  RunCfb8(*cipher_, iv_, bytes, Direction::Encipher);
  std::string text = Base64Encode(bytes);
  Botan::secure_scrub_memory(bytes.data(), bytes.size());
  return text;
}

std::string TStringCipher::Decipher(std::string_view cipherText) const {
  return DecipherPrefix(cipherText, cipherText.size());
}

std::string TStringCipher::DecipherPrefix(std::string_view cipherText, std::size_t maxBytes) const {
  // Cutting before deciphering is enough: a plain byte depends on its own cipher byte and on
  // earlier ones, not on later ones.
  std::string bytes = DecodeGroups(cipherText, maxBytes);
  RunCfb8(*cipher_, iv_, bytes, Direction::Decipher);
  return bytes;
}

std::string EncipherString(std::string_view passphrase, std::string_view plain) {
  if (plain.empty()) return {};
  return TStringCipher(passphrase).Encipher(plain);
}

std::string DecipherString(std::string_view passphrase, std::string_view cipherText) {
  // Fewer than 4 characters hold no whole group, so the result is empty without any key setup.
  if (cipherText.size() < 4) return {};
  return TStringCipher(passphrase).Decipher(cipherText);
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto a = static_cast<std::uint8_t>(bytes[i]);
    const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
    const auto c = static_cast<std::uint8_t>(bytes[i + 2]);
    out.push_back(kAlphabet[a >> 2]);
    out.push_back(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
    out.push_back(kAlphabet[((b & 0x0F) << 2) | (c >> 6)]);
    out.push_back(kAlphabet[c & 0x3F]);
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left over: 'M' is 77, giving 19 'T' and 1 * 16 = 16 'Q', so "TQ==".
  if (rest == 1) {
    const auto a = static_cast<std::uint8_t>(bytes[i]);
    out.push_back(kAlphabet[a >> 2]);
    out.push_back(kAlphabet[(a & 0x03) << 4]);
    out += "==";
  } else if (rest == 2) {
    const auto a = static_cast<std::uint8_t>(bytes[i]);
    const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
    out.push_back(kAlphabet[a >> 2]);
    out.push_back(kAlphabet[((a & 0x03) << 4) | (b >> 4)]);
    out.push_back(kAlphabet[(b & 0x0F) << 2]);
    out += '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) { return DecodeGroups(text, text.size()); }

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
