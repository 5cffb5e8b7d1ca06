#include "net/Envelope.h"

#include "core/Passphrases.h"
#include "core/Sha256.h"
#include "core/StrCipher.h"

#include <botan/auto_rng.h>
#include <botan/mem_ops.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr char kFirstKeyChar = '0';                                      // 48
constexpr char kLastKeyChar = 'z';                                       // 122
constexpr unsigned kKeyAlphabetSize = kLastKeyChar - kFirstKeyChar + 1;  // 75

// Holds a plain connection key and wipes it when it goes.
class TPlainKey {
 public:
  explicit TPlainKey(std::string_view wrappedKey) : key_(UnwrapConnectionKey(wrappedKey)) {}
  ~TPlainKey() { Botan::secure_scrub_memory(key_.data(), key_.size()); }
  TPlainKey(const TPlainKey&) = delete;
  TPlainKey& operator=(const TPlainKey&) = delete;
  const std::string& Get() const { return key_; }

 private:
  std::string key_;
};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string MakeConnectionKey() {
  // Rejection sampling keeps the draw uniform: 225 = 3 * 75 of the 256 byte
  // values map evenly onto the alphabet, the rest are drawn again.
  constexpr unsigned kUsable = (256 / kKeyAlphabetSize) * kKeyAlphabetSize;
  Botan::AutoSeeded_RNG rng;
  std::string key;
  key.reserve(kConnectionKeyLength);
  std::array<std::uint8_t, 32> pool{};
  while (key.size() < kConnectionKeyLength) {
    rng.randomize(pool.data(), pool.size());
    for (std::uint8_t b : pool) {
      if (b >= kUsable || key.size() == kConnectionKeyLength) continue;
      key.push_back(static_cast<char>(kFirstKeyChar + b % kKeyAlphabetSize));
    }
  }
  Botan::secure_scrub_memory(pool.data(), pool.size());
  return key;
}

std::string WrapConnectionKey(std::string_view key) { return EncipherString(NetworkPassphrase(), key); }

std::string UnwrapConnectionKey(std::string_view wrappedKey) {
  return DecipherString(NetworkPassphrase(), wrappedKey);
}

bool IsWrappedConnectionKey(std::string_view text) {
  // 64 bytes are 21 whole groups and one group of a single byte: "xx==".
  if (text.size() != kWrappedKeyLength || text.substr(kWrappedKeyLength - 2) != "==") return false;
  if (!std::all_of(text.begin(), text.end() - 2, IsBase64Char)) return false;
  const TPlainKey key(text);
  return key.Get().size() == kConnectionKeyLength &&
         std::all_of(key.Get().begin(), key.Get().end(),
                     [](char c) { return c >= kFirstKeyChar && c <= kLastKeyChar; });
}

std::string EncodeMessage(std::string_view wrappedKey, std::string_view tag, std::string_view payload) {
  std::string plain;
  plain.reserve(tag.size() + payload.size());
  plain.append(tag).append(payload);
  const TPlainKey key(wrappedKey);
  return EncipherString(key.Get(), plain);
}

std::string DecodeMessage(std::string_view wrappedKey, std::string_view received) {
  const TPlainKey key(wrappedKey);
  return DecipherString(key.Get(), received);
}

bool StartsWithTag(std::string_view plain) {
  const std::string_view head = plain.substr(0, kTagLength);
  return head == kNickTag || head == kChatTag || head == kTypingTag || head == kGameTag ||
         head == kDisconnectTag;
}

TStrippedText StripTypingNotices(std::string_view text) {
  TStrippedText result;
  if (Contains(text, kChatTag) || Contains(text, kNickTag)) {
    result.text = std::string(text);
    return result;
  }
  // One pass with the output as a stack: whenever the output ends in a
  // notice, drop it. Since the notice has a fixed length, the first notice
  // to complete is always the leftmost one of the text as it stands, so this
  // removes exactly what repeated leftmost removal would, in linear time.
  std::string& out = result.text;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (out.size() >= kTagLength && std::string_view(out).substr(out.size() - kTagLength) == kTypingTag) {
      out.resize(out.size() - kTagLength);
      result.typingSeen = true;
    }
  }
  return result;
}

TClassifiedMessage ClassifyMessage(std::string_view plain, bool opponentNickEmpty) {
  TClassifiedMessage m;
  if (StartsWith(plain, kChatTag)) {
    m.kind = TMessageKind::Chat;
    m.text = std::string(plain.substr(kTagLength));
  } else if (StartsWith(plain, kNickTag) && opponentNickEmpty) {
    m.kind = TMessageKind::Nick;
    m.text = std::string(plain);
    m.nick = std::string(plain.substr(kTagLength));
  } else if (plain == kDisconnectTag) {
    m.kind = TMessageKind::Disconnect;
    m.text = std::string(plain);
  } else if (StartsWith(plain, kGameTag)) {
    m.kind = TMessageKind::Game;
    m.text = std::string(plain);
  }
  return m;
}

TChunkOutcome InterpretChunk(std::string_view chunk, std::string_view wrappedKey, bool isClient,
                             bool opponentNickEmpty) {
  TChunkOutcome outcome;
  if (isClient && wrappedKey.empty()) {
    outcome.keyMessage = true;
    outcome.keyValid = IsWrappedConnectionKey(chunk);
    return outcome;
  }
  const TStrippedText stripped = StripTypingNotices(DecodeMessage(wrappedKey, chunk));
  outcome.typingSeen = stripped.typingSeen;
  outcome.message = ClassifyMessage(stripped.text, opponentNickEmpty);
  return outcome;
}

std::string ConnectionLinkCode(std::string_view wrappedKey) {
  const TPlainKey key(wrappedKey);
  const TSha256 digest = Sha256({key.Get()});
  return FormatLinkCode(std::span<const std::uint8_t, 8>(digest.data(), 8));
}

std::string FormatLinkCode(std::span<const std::uint8_t, 8> bytes) {
  // 8 bytes give a number far above 10^16, so taking it modulo 10^16 leaves
  // every code almost equally likely.
  std::uint64_t number = 0;
  for (std::uint8_t b : bytes) number = number << 8 | b;
  number %= 10000000000000000ULL;
  std::string digits(16, '0');
  for (int i = 15; i >= 0; --i, number /= 10) digits[i] = static_cast<char>('0' + number % 10);
  return digits.substr(0, 4) + " " + digits.substr(4, 4) + " " + digits.substr(8, 4) + " " +
         digits.substr(12, 4);
}
