// The message envelope: the connection key and how it travels, the five
// message tags, and how a received text is deciphered, cleaned of typing
// notices and classified. Pure functions; the connection object (Connection.h)
// owns the state they read and performs the replies they ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view kNickTag = "/nck/";
inline constexpr std::string_view kChatTag = "/cht/";
inline constexpr std::string_view kTypingTag = "/~^@/";
inline constexpr std::string_view kGameTag = "/hra/";
inline constexpr std::string_view kDisconnectTag = "/odp/";
inline constexpr std::size_t kTagLength = 5;

// A connection key is 64 characters with codes 48 ('0') to 122 ('z'); wrapped
// under the network passphrase it is 88 Base64 characters.
inline constexpr std::size_t kConnectionKeyLength = 64;
inline constexpr std::size_t kWrappedKeyLength = 88;

// 64 characters drawn independently and uniformly from the 75 allowed ones,
// from the system's cryptographic generator.
std::string MakeConnectionKey();
// EncipherString of the key under the network passphrase.
std::string WrapConnectionKey(std::string_view key);
// DecipherString of the wrapped key under the network passphrase.
std::string UnwrapConnectionKey(std::string_view wrappedKey);
// True when `text` is a wrapped connection key made under our network
// passphrase: 88 Base64 characters of 64 bytes that unwrap to allowed
// characters only. A peer with another passphrase, or no peer of ours at all,
// fails this.
bool IsWrappedConnectionKey(std::string_view text);

// Four groups of four decimal digits ("0123 4567 8901 2345") from a SHA-256
// of the plain connection key: the same on both ends of one connection.
std::string ConnectionLinkCode(std::string_view wrappedKey);
// The shape of every link code: the first 8 bytes of a hash or key output,
// read as one number modulo 10^16, in four groups of four digits.
std::string FormatLinkCode(std::span<const std::uint8_t, 8> bytes);

// EncipherString(tag + payload) under the unwrapped connection key. The plain
// key lives only for the call.
std::string EncodeMessage(std::string_view wrappedKey, std::string_view tag, std::string_view payload);
// DecipherString(received) under the unwrapped connection key.
std::string DecodeMessage(std::string_view wrappedKey, std::string_view received);

// True when the text begins with one of the five tags.
bool StartsWithTag(std::string_view plain);

struct TStrippedText {
  std::string text;
  bool typingSeen = false;
};
// Unless the text contains "/cht/" or "/nck/" somewhere, removes every
// "/~^@/", leftmost first, until none is left (a removal can join two halves
// into a new one), and reports whether any was removed.
TStrippedText StripTypingNotices(std::string_view text);

// Resume: a message between two copies of this program on a secured link,
// under "/obn/" (the connection object hands it on only there).
enum class TMessageKind { Chat, Nick, Disconnect, Game, Resume, Ignored };

struct TClassifiedMessage {
  TMessageKind kind = TMessageKind::Ignored;
  std::string text;  // what the dispatcher gets; empty for Ignored
  std::string nick;  // the opponent's nick, for Nick only
};
// Chat: the bare chat text. Nick (only while the opponent's nick is empty):
// the whole text, the nick is the rest after the tag. Disconnect: the text is
// exactly "/odp/". Game: the whole text. Anything else is ignored.
TClassifiedMessage ClassifyMessage(std::string_view plain, bool opponentNickEmpty);

// What one received chunk means, on the side that holds `wrappedKey` (empty
// on a client that has not had the key yet: then the chunk is the key).
struct TChunkOutcome {
  bool keyMessage = false;  // the chunk was the server's wrapped key
  bool keyValid = false;    // ... and it is a proper one
  bool typingSeen = false;
  TClassifiedMessage message;
};
TChunkOutcome InterpretChunk(std::string_view chunk, std::string_view wrappedKey, bool isClient,
                             bool opponentNickEmpty);
