// The identity of an installation: a long-term Ed25519 signing key made on
// first start and kept in the working folder, readable by the player alone.
// On every secure link each side signs the handshake with it (SecureLink.h),
// so a player who once confirmed the link code with a friend can recognise
// the friend's program on every later link without comparing codes again.
//
// The file ("identity.key") is text:
//   morvane-identity 1
//   secret <64 lowercase hex digits: the 32-byte Ed25519 seed>
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Botan {
class Ed25519_PrivateKey;
}

inline constexpr std::size_t kIdentityKeyBytes = 32;
inline constexpr std::size_t kIdentitySignatureBytes = 64;
inline constexpr const char* kIdentityFileName = "identity.key";

class TIdentityKey {
 public:
  // A new key from the system's generator.
  static std::shared_ptr<const TIdentityKey> Generate();
  // The key of a 32-byte seed; nothing for another size.
  static std::shared_ptr<const TIdentityKey> FromSeed(std::span<const std::uint8_t> seed);
  ~TIdentityKey();

  // The public key, 32 bytes: what the peer learns and the known-players
  // file keeps.
  const std::vector<std::uint8_t>& PublicKey() const { return public_; }
  // An Ed25519 signature (64 bytes) of `message`.
  std::vector<std::uint8_t> Sign(std::span<const std::uint8_t> message) const;
  // The file's text.
  std::string FileText() const;

 private:
  explicit TIdentityKey(std::unique_ptr<Botan::Ed25519_PrivateKey> key);
  std::unique_ptr<Botan::Ed25519_PrivateKey> key_;
  std::vector<std::uint8_t> public_;
};

// True when `signature` is a valid Ed25519 signature of `message` under the
// 32-byte `publicKey`. Any malformed input is false.
bool VerifyIdentitySignature(std::span<const std::uint8_t> publicKey, std::span<const std::uint8_t> message,
                             std::span<const std::uint8_t> signature);

// The key in an identity file's text; nothing when the text is not one.
std::shared_ptr<const TIdentityKey> ParseIdentityFile(std::string_view text);

enum class TIdentityOutcome : std::uint8_t {
  Loaded,    // the file was there and good
  Created,   // there was none: a new key, written
  Replaced,  // the file was damaged: kept aside, a new key written
  Unsaved,   // a new key that could not be written: it lasts this run only
};

struct TIdentityFile {
  std::shared_ptr<const TIdentityKey> key;
  TIdentityOutcome outcome = TIdentityOutcome::Loaded;
  std::filesystem::path setAside;  // Replaced: where the damaged file now is
};

// Reads the identity in `path`, or makes one and writes it there (0600).
// A damaged file is never overwritten: it is renamed aside first.
TIdentityFile LoadOrCreateIdentity(const std::filesystem::path& path);
