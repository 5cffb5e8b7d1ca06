// Asks two STUN servers (RFC 5389 Binding requests, no authentication) from
// one local UDP port which public address and port they see, to tell
// whether this side's NAT gives each destination a port of its own (a
// "symmetric" NAT, which no hole punching crosses from behind another one).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// A public address as a STUN server saw it: the numeric address and port.
struct TMappedAddress {
  std::string address;
  std::uint16_t port = 0;
  bool operator==(const TMappedAddress&) const = default;
};

using TStunTransaction = std::array<std::uint8_t, 12>;

// A Binding request with this transaction id.
std::string StunBindingRequest(const TStunTransaction& transaction);
// A Binding indication: a word that needs no answer, to keep a NAT's
// mapping alive.
std::string StunBindingIndication(const TStunTransaction& transaction);
// The mapped address of a Binding success response to `transaction`
// (XOR-MAPPED-ADDRESS, else MAPPED-ADDRESS); none for anything else.
std::optional<TMappedAddress> ReadStunBindingResponse(std::string_view bytes,
                                                      const TStunTransaction& transaction);

// True when both servers (numeric address, port) answered and saw the one
// local port as two different public ones; false when they saw the same, or
// either did not answer within `timeoutMs`, or `cancelled` turned true
// (looked at every 50 ms).
bool ProbeMappingDependsOnDestination(const std::pair<std::string, std::uint16_t>& first,
                                      const std::pair<std::string, std::uint16_t>& second,
                                      const std::atomic<bool>& cancelled, int timeoutMs = 1500);
