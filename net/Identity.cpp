/*
 * Makes, stores and uses the Ed25519 key pair that stands for an installation.
 * LoadOrCreateIdentity reads the file and hands its text to ParseIdentityFile, which rebuilds the
 * pair through FromSeed; failing that, it generates a pair and writes its FileText. The seed alone
 * is stored, since the public key follows from it. Key objects are handed out as shared pointers
 * to const.
 */
#include "net/Identity.h"

#include "core/FileWrite.h"
#include "core/Hex.h"

#include <botan/ed25519.h>
#include <botan/pubkey.h>
#include <botan/system_rng.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileHeader = "morvane-identity 1";
constexpr std::string_view kSecretField = "secret ";
constexpr std::size_t kSeedBytes = 32;

}  // namespace

// `key` must not be null. The public key is read through key_, not the moved-from parameter, which
// works because key_ is declared before public_ and so is set first.
TIdentityKey::TIdentityKey(std::unique_ptr<Botan::Ed25519_PrivateKey> key)
    : key_(std::move(key)), public_(key_->get_public_key()) {}

// Defined here because the header only forward-declares the Botan key, and unique_ptr needs the
// complete type to delete it.
TIdentityKey::~TIdentityKey() = default;

std::shared_ptr<const TIdentityKey> TIdentityKey::Generate() {
  Botan::System_RNG rng;
  // make_shared cannot reach the private constructor, hence the plain new.
  return std::shared_ptr<const TIdentityKey>(
      new TIdentityKey(std::make_unique<Botan::Ed25519_PrivateKey>(rng)));
}

std::shared_ptr<const TIdentityKey> TIdentityKey::FromSeed(std::span<const std::uint8_t> seed) {
  if (seed.size() != kSeedBytes) return nullptr;
  const Botan::secure_vector<std::uint8_t> secret(seed.begin(), seed.end());
  return std::shared_ptr<const TIdentityKey>(
      new TIdentityKey(std::make_unique<Botan::Ed25519_PrivateKey>(secret)));
}

std::vector<std::uint8_t> TIdentityKey::Sign(std::span<const std::uint8_t> message) const {
  Botan::System_RNG rng;
  // "Pure" signs the message itself, not a hash of it; VerifyIdentitySignature must name the same
  // scheme.
  Botan::PK_Signer signer(*key_, rng, "Pure");
  return signer.sign_message(message.data(), message.size(), rng);
}

std::string TIdentityKey::FileText() const {
  // The private key is the 32-byte seed followed by the public key: the
  // seed alone makes the whole pair again.
  const Botan::secure_vector<std::uint8_t>& secret = key_->get_private_key();
  std::string text(kFileHeader);
  text += '\n';
  text += kSecretField;
  text += ToHex(std::span(secret.data(), kSeedBytes));
  text += '\n';
  return text;
}

bool VerifyIdentitySignature(std::span<const std::uint8_t> publicKey, std::span<const std::uint8_t> message,
                             std::span<const std::uint8_t> signature) {
  if (publicKey.size() != kIdentityKeyBytes || signature.size() != kIdentitySignatureBytes) return false;
  try {
    const Botan::Ed25519_PublicKey key(publicKey.data(), publicKey.size());
    Botan::PK_Verifier verifier(key, "Pure");
    return verifier.verify_message(message.data(), message.size(), signature.data(), signature.size());
  } catch (const Botan::Exception&) {
    return false;
  }
}

std::shared_ptr<const TIdentityKey> ParseIdentityFile(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string header;
  std::string secret;
  std::string extra;
  if (!std::getline(lines, header) || header != kFileHeader) return nullptr;
  if (!std::getline(lines, secret) || !secret.starts_with(kSecretField)) return nullptr;
  // Empty lines may follow the secret, but any other text refuses the file. Lines ending in \r\n
  // are refused too, as the \r stays in the header and breaks the match.
  while (std::getline(lines, extra))
    if (!extra.empty()) return nullptr;
  const auto seed = FromHex(std::string_view(secret).substr(kSecretField.size()), kSeedBytes);
  if (!seed) return nullptr;
  return TIdentityKey::FromSeed(*seed);
}

TIdentityFile LoadOrCreateIdentity(const fs::path& path) {
  TIdentityFile result;
  std::error_code error;
  if (fs::exists(path, error)) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (file && (result.key = ParseIdentityFile(text.str()))) {
      // A key readable by others is made the player's alone again.
      fs::permissions(path, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, error);
      // The outcome is still the default, Loaded. A failure to narrow the permissions is not
      // reported.
      return result;
    }
    // Never lost: a damaged key is kept aside for the player to look at.
    result.setAside = SetFileAside(path);
    if (result.setAside.empty()) {
      // Neither readable nor movable: a key for this run, the file left
      // as it is.
      result.key = TIdentityKey::Generate();
      result.outcome = TIdentityOutcome::Unsaved;
      return result;
    }
    result.outcome = TIdentityOutcome::Replaced;
  } else {
    result.outcome = TIdentityOutcome::Created;
  }
  result.key = TIdentityKey::Generate();
  // A failed write overrides Created or Replaced, while the key stays usable and setAside still
  // names a file moved away before.
  if (!WriteFileAtomically(path, result.key->FileText(), true)) result.outcome = TIdentityOutcome::Unsaved;
  return result;
}
