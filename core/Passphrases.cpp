/*
 * Takes each passphrase from the process environment, with the built-in default as the fallback.
 */
#include "core/Passphrases.h"

#include <cstdlib>

namespace {

std::string FromEnvironment(const char* variable, std::string_view fallback) {
  const char* value = std::getenv(variable);
  // The null test comes first: getenv returns null for an unset variable.
  if (value != nullptr && *value != '\0') return value;
  return std::string(fallback);
}

}  // namespace

std::string NetworkPassphrase() {
  return FromEnvironment(kNetworkPassphraseVariable, kDefaultNetworkPassphrase);
}

std::string SavedGamePassphrase() {
  return FromEnvironment(kSavedGamePassphraseVariable, kDefaultSavedGamePassphrase);
}
