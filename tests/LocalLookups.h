// Name lookups of a test program stay on this computer. The tests look up
// "localhost", which /etc/hosts answers, and names that must not resolve
// (such as "nosuch.invalid"); asked of the name servers in /etc/resolv.conf,
// those would go off this computer. With RES_OPTIONS "attempts:0" the
// resolver sends its query to no server and the lookup fails at once. glibc
// reads RES_OPTIONS only when it first loads its resolver configuration, and
// keeps what it loaded, so the variable is set before main runs, by any test
// program that includes this.
#pragma once

#include <cstdlib>

namespace local_lookups {

inline const bool kNoNameServers = setenv("RES_OPTIONS", "attempts:0", 1) == 0;

}  // namespace local_lookups
