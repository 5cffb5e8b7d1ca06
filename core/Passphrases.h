// The two passphrases of the string cipher. Both peers of a connection must
// use the same network passphrase, and a saved game can only be read back with
// the saved-game passphrase that wrote it. Each has a built-in default that an
// environment variable can replace, for a private network or private saved
// games:
//   MORVANE_NET_PASSPHRASE   the network passphrase (wraps the connection key)
//   MORVANE_SAVE_PASSPHRASE  the saved-game passphrase
// An empty variable counts as unset.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kDefaultNetworkPassphrase =
    "Qm7TzLp2Vx9NcR4bHd8KjW3sFy6GaE1uXo5MtB0iZq7PnC2vYe9LrD4hJk8SwA3g";
inline constexpr std::string_view kDefaultSavedGamePassphrase =
    "Rt4Ng8Xb2Lc6Vm0Pq3Hs7Dk1Fw5Jz9Ay4Ue8Io2Kn6Mb0Tc3Gv7Sx1Ld5Ph9WqYr";

inline constexpr const char* kNetworkPassphraseVariable = "MORVANE_NET_PASSPHRASE";
inline constexpr const char* kSavedGamePassphraseVariable = "MORVANE_SAVE_PASSPHRASE";

// The passphrase in force: the variable's value if it is set and not empty,
// the default otherwise. Read on every call, so a change shows at once.
std::string NetworkPassphrase();
std::string SavedGamePassphrase();
