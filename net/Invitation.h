// The invitation code of a game over ICE, and the answer code: one side's ICE
// credentials and candidates, as the ICE agent writes them in SDP and as the
// players pass them on through any messenger.
//
// The host makes an invitation code and sends it; the joiner pastes it and
// makes an answer code to send back; the host pastes the answer. A code is
// one line of ASCII that no messenger changes:
//
//   MRV-INV1-<body>   an invitation (from the host), format 1
//   MRV-ANS1-<body>   an answer (from the joiner), format 1
//
// The body is base32 (RFC 4648 alphabet A-Z 2-7, no padding, the unused low
// bits of the last character zero) of these bytes, numbers big-endian:
//
//   u32  when the offer was made, in seconds since 1970
//   u8   bit 0: the side's NAT gives each destination a port of its own
//        (a symmetric NAT); the other bits zero
//   ice  ufrag                  (4 to 256 characters)
//   ice  pwd                    (22 to 256 characters)
//   u8   number of candidates   (1 to 16)
//   per candidate:
//     u8   bits 0-1 type (0 host, 1 srflx, 2 relay), bits 2-3 transport
//          (0 UDP, 1 TCP active, 2 TCP passive, 3 TCP so), bit 4 the address
//          is IPv6, bit 5 a related address follows, bit 6 that one is IPv6,
//          bit 7 zero
//     u8   component (1 to 255)
//     u32  priority
//     ice  foundation           (1 to 32 characters)
//     4 or 16 bytes address, u16 port
//     4 or 16 bytes related address, u16 related port (when bit 5 is set)
//   u32  the first four bytes of the SHA-256 of the prefix ("MRV-INV1-") and
//        the bytes above
//
// where "ice" is a text of ICE characters (A-Z a-z 0-9 + /): a u8 of its
// length less one (1 to 256 characters), then the characters' indexes in
// that order, 6 bits each, packed from the high bits down, the last byte
// filled with zero bits.
//
// Two IPv4 candidates, one with a related address, make a code of about 113
// characters. On reading, whitespace (also the no-break and zero-width spaces
// a messenger may put in) is ignored and so is the case of the letters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The host invites; the joiner answers.
enum class TIceRole : std::uint8_t { Host, Joiner };

enum class TIceTransport : std::uint8_t { Udp, TcpActive, TcpPassive, TcpSo };
enum class TIceCandidateType : std::uint8_t { Host, ServerReflexive, Relay };

// An IPv4 address in the first four bytes, or an IPv6 address.
struct TIpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const TIpAddress&) const = default;
};
// Dotted IPv4 ("192.168.1.10") or IPv6 ("2001:db8::10"), nothing else: no
// host names, no zone.
std::optional<TIpAddress> ParseIpAddress(std::string_view text);
std::string IpAddressText(const TIpAddress& address);

struct TIceCandidate {
  std::string foundation;
  std::uint8_t component = 1;
  TIceTransport transport = TIceTransport::Udp;
  std::uint32_t priority = 0;
  TIpAddress address;
  std::uint16_t port = 0;
  TIceCandidateType type = TIceCandidateType::Host;
  // The base of a server-reflexive or relayed candidate, when known.
  std::optional<TIpAddress> relatedAddress;
  std::uint16_t relatedPort = 0;
  bool operator==(const TIceCandidate&) const = default;
};

// One side's offer: its role, its ICE credentials and candidates, and when
// it was made (seconds since 1970, given by the caller).
struct TIceOffer {
  TIceRole role = TIceRole::Host;
  std::string ufrag;
  std::string pwd;
  std::vector<TIceCandidate> candidates;
  std::int64_t madeAt = 0;
  // Behind a NAT that gives each destination a port of its own: only a
  // relay reaches such a side from behind another one. Carried in the code,
  // not in SDP.
  bool symmetricNat = false;
  bool operator==(const TIceOffer&) const = default;
};

inline constexpr std::size_t kMinUfrag = 4, kMaxUfrag = 256;
inline constexpr std::size_t kMinPwd = 22, kMaxPwd = 256;
inline constexpr std::size_t kMaxFoundation = 32;
inline constexpr std::size_t kMaxCandidates = 16;

// Why an SDP text or a code is refused, each a reason the window can say.
enum class TOfferRefusal : std::uint8_t {
  None,
  NotOurs,              // no code of this program
  Damaged,              // the checksum does not match: changed on the way
  OtherVersion,         // a code of another format version
  InvitationNotAnswer,  // an invitation where an answer was expected
  AnswerNotInvitation,  // an answer where an invitation was expected
  Stale,                // made longer ago than the caller allows
  NoCandidates,
  TooManyCandidates,
  NotAnAddress,    // a candidate's address is not an IP address
  BadCredentials,  // ufrag or pwd of the wrong length or characters
  Malformed,       // anything else out of shape
};

struct TOfferRead {
  TOfferRefusal refusal = TOfferRefusal::None;
  TIceOffer offer;  // when refusal is None
};

// The offer in SDP as the ICE agent writes it for one stream: an "m=" line,
// "a=ice-ufrag:", "a=ice-pwd:" and "a=candidate:" lines; other lines are
// ignored. Lines may end in CRLF.
TOfferRead ReadOfferSdp(std::string_view sdp, TIceRole role, std::int64_t madeAt);
// The offer in SDP as the ICE agent reads a remote one: the "m=" and "c="
// lines name the first candidate; lines end in LF.
std::string OfferSdp(const TIceOffer& offer);

// The offer as a code; empty when the offer breaks the limits above or its
// time does not fit the code.
std::string OfferCode(const TIceOffer& offer);
// Reads a code of the role `from`, refused when it was made more than
// `maxAgeSeconds` before `now` (or as long after it: the two clocks differ).
TOfferRead ReadOfferCode(std::string_view code, TIceRole from, std::int64_t now, std::int64_t maxAgeSeconds);
