/*
 * Turns an ICE offer (credentials, candidates, time of making and a NAT flag) into SDP text and
 * into a code that people can pass on, and back. ReadOfferSdp builds a TIceOffer from SDP;
 * OfferCode packs it with TByteWriter, adds a checksum and spells the bytes in base32.
 * ReadOfferCode undoes those steps with TByteReader, and OfferSdp writes an offer as SDP again.
 * Both readers and OfferCode put the offer through CheckOffer, so the byte layout can count on its
 * limits. Writer and reader must change together, and kFormat with them, since a code of another
 * format is refused before its bytes are read.
 */
#include "net/Invitation.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/Decimal.h"
#include "core/Sha256.h"

namespace {

// The 64 characters of ICE's ufrag, pwd and foundation, in the order their
// 6-bit indexes follow in a code.
constexpr std::string_view kIceChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Has letters in upper case only, so CleanCode can raise the case of a whole code without losing
// anything.
constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::string_view kPrefixStart = "MRV-";
// Must stay all digits: ReadOfferCode takes anything else in this place for a text that is not
// ours, and other digits for another version.
constexpr std::string_view kFormat = "1";
constexpr std::size_t kChecksumSize = 4;
// No offer within the limits makes a longer code; a longer text is not read.
constexpr std::size_t kMaxCodeText = 8192;
// No SDP within the limits is longer either, whatever else the agent adds.
constexpr std::size_t kMaxSdp = 65536;

bool IsIceText(std::string_view text, std::size_t least, std::size_t most) {
  return text.size() >= least && text.size() <= most &&
         text.find_first_not_of(kIceChars) == std::string_view::npos;
}

// The limits every offer keeps, whether read from SDP or from a code.
TOfferRefusal CheckOffer(const TIceOffer& offer) {
  // The character check also protects TByteWriter::IceText, which looks each character up in
  // kIceChars and has no answer for one that is missing there.
  if (!IsIceText(offer.ufrag, kMinUfrag, kMaxUfrag) || !IsIceText(offer.pwd, kMinPwd, kMaxPwd))
    return TOfferRefusal::BadCredentials;
  if (offer.candidates.empty()) return TOfferRefusal::NoCandidates;
  if (offer.candidates.size() > kMaxCandidates) return TOfferRefusal::TooManyCandidates;
  for (const TIceCandidate& candidate : offer.candidates)
    if (!IsIceText(candidate.foundation, 1, kMaxFoundation) || candidate.component == 0)
      return TOfferRefusal::Malformed;
  return TOfferRefusal::None;
}

TOfferRead Refused(TOfferRefusal refusal) { return {refusal, {}}; }

std::string_view KindText(TIceRole role) { return role == TIceRole::Host ? "INV" : "ANS"; }

// An invitation starts with "MRV-INV1-", an answer with "MRV-ANS1-". The same text goes into the
// checksum, so writing and reading must both build it here.
std::string Prefix(TIceRole role) {
  return std::string(kPrefixStart) + std::string(KindText(role)) + std::string(kFormat) + "-";
}

// --- SDP ---

std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into `line`, so its text must outlive them. Runs of spaces count as one,
  // and leading or trailing spaces give no empty word.
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find(' '), line.size());
    words.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  return words;
}

std::optional<std::uint16_t> ReadPort(std::string_view text) {
  const auto port = ParseDecimal(text, std::numeric_limits<std::uint16_t>::max());
  if (!port) return std::nullopt;
  return static_cast<std::uint16_t>(*port);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Setting bit 0x20 folds the case of ASCII letters. It would also make '@' equal to '`', so one
  // side should consist of letters, as "UDP" and "TCP" do here.
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// "<foundation> <component> <transport> <priority> <address> <port> typ
// <type>" and then name-value pairs: raddr, rport, tcptype and extensions,
// which are skipped.
TOfferRefusal ReadCandidate(std::string_view text, TIceCandidate& candidate) {
  const std::vector<std::string_view> words = Words(text);
  // Eight words are the fixed part; what follows comes in pairs, so the count must be even. A
  // candidate with raddr and rport has 12 words. This check also makes words[i + 1] in the loop
  // below valid.
  if (words.size() < 8 || words.size() % 2 != 0 || words[6] != "typ") return TOfferRefusal::Malformed;
  candidate.foundation = std::string(words[0]);
  const auto component = ParseDecimal(words[1], 255);
  const auto priority = ParseDecimal(words[3], std::numeric_limits<std::uint32_t>::max());
  const auto port = ReadPort(words[5]);
  // Component 0 gets through here and is refused later by CheckOffer.
  if (!component || !priority || !port) return TOfferRefusal::Malformed;
  candidate.component = static_cast<std::uint8_t>(*component);
  candidate.priority = static_cast<std::uint32_t>(*priority);
  candidate.port = *port;
  // Only numeric addresses pass. A host name in this place gives NotAnAddress, which refuses the
  // whole offer and not just this candidate.
  const auto address = ParseIpAddress(words[4]);
  if (!address) return TOfferRefusal::NotAnAddress;
  candidate.address = *address;
  if (words[7] == "host") {
    candidate.type = TIceCandidateType::Host;
  } else if (words[7] == "srflx") {
    candidate.type = TIceCandidateType::ServerReflexive;
  } else if (words[7] == "relay") {
    candidate.type = TIceCandidateType::Relay;
  } else {
    return TOfferRefusal::Malformed;
  }
  std::optional<std::uint16_t> relatedPort;
  std::string_view tcpType;
  // Unknown names are skipped together with their values. When a name is repeated, the last value
  // stands.
  for (std::size_t i = 8; i < words.size(); i += 2) {
    if (words[i] == "raddr") {
      const auto related = ParseIpAddress(words[i + 1]);
      if (!related) return TOfferRefusal::NotAnAddress;
      candidate.relatedAddress = *related;
    } else if (words[i] == "rport") {
      relatedPort = ReadPort(words[i + 1]);
      if (!relatedPort) return TOfferRefusal::Malformed;
    } else if (words[i] == "tcptype") {
      tcpType = words[i + 1];
    }
  }
  // raddr and rport come together or not at all. The port is held in an optional because 0 is a
  // value it may have, which must differ from a missing rport.
  if (candidate.relatedAddress.has_value() != relatedPort.has_value()) return TOfferRefusal::Malformed;
  candidate.relatedPort = relatedPort.value_or(0);
  // Decided after the loop because tcptype is among the pairs. UDP with a tcptype is refused, and
  // so is TCP without one or with an unknown one.
  if (EqualsNoCase(words[2], "UDP") && tcpType.empty()) {
    candidate.transport = TIceTransport::Udp;
  } else if (EqualsNoCase(words[2], "TCP") && tcpType == "active") {
    candidate.transport = TIceTransport::TcpActive;
  } else if (EqualsNoCase(words[2], "TCP") && tcpType == "passive") {
    candidate.transport = TIceTransport::TcpPassive;
  } else if (EqualsNoCase(words[2], "TCP") && tcpType == "so") {
    candidate.transport = TIceTransport::TcpSo;
  } else {
    return TOfferRefusal::Malformed;
  }
  return TOfferRefusal::None;
}

std::string_view TypeText(TIceCandidateType type) {
  switch (type) {
    case TIceCandidateType::Host:
      return "host";
    case TIceCandidateType::ServerReflexive:
      return "srflx";
    case TIceCandidateType::Relay:
      return "relay";
  }
  return "host";
}

std::string_view TcpTypeText(TIceTransport transport) {
  switch (transport) {
    case TIceTransport::Udp:
      return "";
    case TIceTransport::TcpActive:
      return "active";
    case TIceTransport::TcpPassive:
      return "passive";
    case TIceTransport::TcpSo:
      return "so";
  }
  return "";
}

// --- the bytes of a code ---

class TByteWriter {
 public:
  void Byte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  // High byte first, in U32 as well: 0x01020304 is written as 01 02 03 04.
  void U16(std::uint16_t value) {
    Byte(static_cast<std::uint8_t>(value >> 8));
    Byte(static_cast<std::uint8_t>(value));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value >> 16));
    U16(static_cast<std::uint16_t>(value));
  }
  // Writes no mark of the family. The reader must learn it from elsewhere, which is what the v6
  // bits in a candidate's flags are for.
  void Address(const TIpAddress& address) {
    bytes_.append(reinterpret_cast<const char*>(address.bytes.data()), address.v6 ? 16 : 4);
  }
  // The length less one in a u8 (texts of 1 to 256 characters), then 6
  // bits per character.
  void IceText(std::string_view text) {
    // An empty text would wrap to 255 here and be read back as 256 characters, so callers must
    // have checked the length first.
    Byte(static_cast<std::uint8_t>(text.size() - 1));
    unsigned bits = 0, held = 0;
    for (const char c : text) {
      // At most 6 bits are left from the round before, so 12 are in use after the shift and the
      // mask cuts off only bits already written.
      bits = ((bits << 6) | static_cast<unsigned>(kIceChars.find(c))) & 0x3FFFu;
      held += 6;
      if (held >= 8) {
        held -= 8;
        Byte(static_cast<std::uint8_t>(bits >> held));
      }
    }
    // Pads the last byte with zeros on the right. A text of 22 characters has 132 bits: 16 full
    // bytes and 4 bits, which make a 17th byte.
    if (held > 0) Byte(static_cast<std::uint8_t>(bits << (8 - held)));
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads the bytes of a code; once anything is missing or out of shape every
// further read gives zero and Good() is false.
class TByteReader {
 public:
  explicit TByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t Byte() {
    if (bytes_.empty()) {
      good_ = false;
      return 0;
    }
    const auto value = static_cast<std::uint8_t>(bytes_[0]);
    bytes_.remove_prefix(1);
    return value;
  }
  std::uint16_t U16() {
    // The high byte is read in a statement of its own because C++ does not fix which operand of |
    // is evaluated first. U32 does the same with its halves.
    const std::uint16_t high = Byte();
    return static_cast<std::uint16_t>((high << 8) | Byte());
  }
  std::uint32_t U32() {
    const std::uint32_t high = U16();
    return (high << 16) | U16();
  }
  TIpAddress Address(bool v6) {
    TIpAddress address;
    address.v6 = v6;
    for (std::size_t i = 0; i < (v6 ? 16u : 4u); ++i) address.bytes[i] = Byte();
    return address;
  }
  std::string IceText() {
    const std::size_t length = std::size_t{Byte()} + 1;
    std::string text;
    unsigned bits = 0, held = 0;
    while (text.size() < length && good_) {
      // One byte is always enough to go on, as 6 bits are taken at a time. The loop also stops at
      // the first missing byte, so a false length cannot make it run on past the end.
      if (held < 6) {
        bits = ((bits << 8) | Byte()) & 0xFFFFu;
        held += 8;
      }
      held -= 6;
      text.push_back(kIceChars[(bits >> held) & 0x3Fu]);
    }
    // The bits that fill the last byte are zero.
    if ((bits & ((1u << held) - 1)) != 0) good_ = false;
    return text;
  }
  bool Good() const { return good_; }
  bool AtEnd() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
  bool good_ = true;
};

std::string Base32(std::string_view bytes) {
  std::string text;
  unsigned bits = 0, held = 0;
  for (const char c : bytes) {
    // Up to 4 bits wait from the byte before, so 12 bits are the most in use.
    bits = ((bits << 8) | static_cast<std::uint8_t>(c)) & 0xFFFu;
    held += 8;
    while (held >= 5) {
      held -= 5;
      text.push_back(kBase32[(bits >> held) & 0x1Fu]);
    }
  }
  // The last group is filled with zeros on the right, and no '=' padding is written. The single
  // byte FF becomes 11111 and 11100, which is "74".
  if (held > 0) text.push_back(kBase32[(bits << (5 - held)) & 0x1Fu]);
  return text;
}

// Upper-case base32 to bytes; nothing when a character is not of the
// alphabet or the bits left over are not zero.
std::optional<std::string> FromBase32(std::string_view text) {
  std::string bytes;
  unsigned bits = 0, held = 0;
  for (const char c : text) {
    const std::size_t index = kBase32.find(c);
    if (index == std::string_view::npos) return std::nullopt;
    bits = ((bits << 5) | static_cast<unsigned>(index)) & 0xFFFu;
    held += 5;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<char>(bits >> held));
    }
  }
  // Five or more bits left over mean a character that added nothing to the bytes: a lone "A" is
  // refused. With the zero check, each byte string has a single accepted spelling.
  if (held >= 5 || (bits & ((1u << held) - 1)) != 0) return std::nullopt;
  return bytes;
}

std::string Checksum(std::string_view prefix, std::string_view payload) {
  // Hashing the prefix as well ties the role and the format to the bytes: an invitation whose INV
  // was changed to ANS fails as Damaged. Only the first 4 bytes of the SHA-256 digest are kept.
  const TSha256 digest = Sha256({prefix, payload});
  return std::string(reinterpret_cast<const char*>(digest.data()), kChecksumSize);
}

// The code without the spaces a messenger may put in, in upper case.
std::string CleanCode(std::string_view code) {
  static constexpr std::string_view kInvisible[] = {
      "\xC2\xA0",      // no-break space
      "\xE2\x80\x8B",  // zero-width space
      "\xE2\x80\x8C",  // zero-width non-joiner
      "\xE2\x80\x8D",  // zero-width joiner
      "\xE2\x81\xA0",  // word joiner
      "\xEF\xBB\xBF",  // zero-width no-break space
  };
  std::string clean;
  while (!code.empty()) {
    bool skipped = false;
    for (const std::string_view invisible : kInvisible) {
      if (code.starts_with(invisible)) {
        code.remove_prefix(invisible.size());
        skipped = true;
        break;
      }
    }
    // Starts over so that several invisible characters in a row all go, and so that the loop tests
    // for an empty rest before code[0] is read.
    if (skipped) continue;
    const char c = code[0];
    code.remove_prefix(1);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
    // Raises ASCII letters only. Other bytes stay in the text, so that the prefix or base32 checks
    // refuse them instead of passing over them in silence.
    clean.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return clean;
}

TOfferRefusal ReadPayload(TByteReader& in, TIceOffer& offer) {
  offer.madeAt = in.U32();
  const std::uint8_t sideFlags = in.Byte();
  // The seven unused bits must be zero, so a code that sets one is refused, not half understood.
  if ((sideFlags & ~0x01u) != 0) return TOfferRefusal::Malformed;
  offer.symmetricNat = (sideFlags & 0x01u) != 0;
  offer.ufrag = in.IceText();
  offer.pwd = in.IceText();
  const std::size_t count = in.Byte();
  // Tested before the count is used: a payload that ends too early gives a count of 0, which would
  // otherwise be reported as NoCandidates.
  if (!in.Good()) return TOfferRefusal::Malformed;
  if (count == 0) return TOfferRefusal::NoCandidates;
  if (count > kMaxCandidates) return TOfferRefusal::TooManyCandidates;
  for (std::size_t i = 0; i < count && in.Good(); ++i) {
    TIceCandidate& candidate = offer.candidates.emplace_back();
    const std::uint8_t flags = in.Byte();
    // Bits 0-1 hold the type, 2-3 the transport, 4 marks an IPv6 address, 5 a related address and
    // 6 that this one is IPv6. Type value 3 stands for no type and bit 7 is unused, so both are
    // refused before the casts.
    if ((flags & 0x03u) == 3 || (flags & 0x80u) != 0) return TOfferRefusal::Malformed;
    candidate.type = static_cast<TIceCandidateType>(flags & 0x03u);
    candidate.transport = static_cast<TIceTransport>((flags >> 2) & 0x03u);
    candidate.component = in.Byte();
    candidate.priority = in.U32();
    candidate.foundation = in.IceText();
    candidate.address = in.Address((flags & 0x10u) != 0);
    candidate.port = in.U16();
    // The related address has a family of its own: an IPv6 candidate with an IPv4 related address
    // has 0x30 set. Bit 0x40 without 0x20 describes an address that is not there and is refused.
    if ((flags & 0x20u) != 0) {
      candidate.relatedAddress = in.Address((flags & 0x40u) != 0);
      candidate.relatedPort = in.U16();
    } else if ((flags & 0x40u) != 0) {
      return TOfferRefusal::Malformed;
    }
  }
  // Bytes left after the last candidate are refused as well, so the payload must match the layout
  // exactly.
  if (!in.Good() || !in.AtEnd()) return TOfferRefusal::Malformed;
  return CheckOffer(offer);
}

}  // namespace

std::optional<TIpAddress> ParseIpAddress(std::string_view text) {
  // inet_pton wants a terminated text; no address is longer than this.
  char terminated[INET6_ADDRSTRLEN] = {};
  // Room must remain for the terminating zero, which the zeroed buffer supplies after the copy.
  if (text.empty() || text.size() >= sizeof terminated) return std::nullopt;
  std::memcpy(terminated, text.data(), text.size());
  TIpAddress address;
  // IPv4 is tried first; v6 is set only once that has failed, so the flag agrees with the form
  // that was parsed.
  if (inet_pton(AF_INET, terminated, address.bytes.data()) == 1) return address;
  address.v6 = true;
  if (inet_pton(AF_INET6, terminated, address.bytes.data()) == 1) return address;
  return std::nullopt;
}

std::string IpAddressText(const TIpAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
  return text;
}

TOfferRead ReadOfferSdp(std::string_view sdp, TIceRole role, std::int64_t madeAt) {
  TOfferRead read;
  read.offer.role = role;
  read.offer.madeAt = madeAt;
  if (sdp.size() > kMaxSdp) return Refused(TOfferRefusal::Malformed);
  bool media = false, ufrag = false, pwd = false;
  while (!sdp.empty()) {
    const std::size_t end = std::min(sdp.find('\n'), sdp.size());
    std::string_view line = sdp.substr(0, end);
    // The last line may lack its newline. Then end equals the size, and the min keeps the step
    // within the text.
    sdp.remove_prefix(std::min(end + 1, sdp.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("m=")) {
      // One stream only: a second would be another game's.
      if (media) return Refused(TOfferRefusal::Malformed);
      media = true;
    } else if (line.starts_with("a=ice-ufrag:")) {
      // Credentials and candidates count only after the m= line, and each credential may appear
      // once. Other lines, such as c=, are passed over.
      if (!media || ufrag) return Refused(TOfferRefusal::Malformed);
      ufrag = true;
      read.offer.ufrag = std::string(line.substr(12));
    } else if (line.starts_with("a=ice-pwd:")) {
      if (!media || pwd) return Refused(TOfferRefusal::Malformed);
      pwd = true;
      read.offer.pwd = std::string(line.substr(10));
    } else if (line.starts_with("a=candidate:")) {
      if (!media) return Refused(TOfferRefusal::Malformed);
      if (read.offer.candidates.size() == kMaxCandidates) return Refused(TOfferRefusal::TooManyCandidates);
      // The candidate is filled in place in the list. A half-read one does no harm, because
      // Refused returns an empty offer.
      const TOfferRefusal refusal = ReadCandidate(line.substr(12), read.offer.candidates.emplace_back());
      if (refusal != TOfferRefusal::None) return Refused(refusal);
    }
  }
  if (!media) return Refused(TOfferRefusal::Malformed);
  // Catches what the lines alone do not show, such as a credential that never came or an empty
  // candidate list. Here the offer is returned even with a refusal, so callers must look at
  // `refusal` first.
  read.refusal = CheckOffer(read.offer);
  return read;
}

std::string OfferSdp(const TIceOffer& offer) {
  std::string sdp;
  if (offer.candidates.empty()) {
    // With no candidate to name, the m= and c= lines carry port 0 and the IPv4 wildcard address.
    sdp = "m=- 0 ICE/SDP\nc=IN IP4 0.0.0.0\n";
  } else {
    const TIceCandidate& first = offer.candidates.front();
    sdp = "m=- " + std::to_string(first.port) + " ICE/SDP\nc=IN " + (first.address.v6 ? "IP6 " : "IP4 ") +
          IpAddressText(first.address) + "\n";
  }
  sdp += "a=ice-ufrag:" + offer.ufrag + "\na=ice-pwd:" + offer.pwd + "\n";
  // Writes the word order that ReadCandidate expects. The offer's role, time and NAT flag have no
  // place in this text, so a round trip through SDP loses them.
  for (const TIceCandidate& candidate : offer.candidates) {
    sdp += "a=candidate:" + candidate.foundation + " " + std::to_string(candidate.component) + " " +
           (candidate.transport == TIceTransport::Udp ? "UDP " : "TCP ") +
           std::to_string(candidate.priority) + " " + IpAddressText(candidate.address) + " " +
           std::to_string(candidate.port) + " typ " + std::string(TypeText(candidate.type));
    if (candidate.relatedAddress)
      sdp += " raddr " + IpAddressText(*candidate.relatedAddress) + " rport " +
             std::to_string(candidate.relatedPort);
    if (candidate.transport != TIceTransport::Udp)
      sdp += " tcptype " + std::string(TcpTypeText(candidate.transport));
    sdp += "\n";
  }
  return sdp;
}

std::string OfferCode(const TIceOffer& offer) {
  // An offer outside the limits gives an empty text. The time is written as 32 unsigned bits, so
  // one before 1970 or beyond that range is refused here instead of being cut short.
  if (CheckOffer(offer) != TOfferRefusal::None || offer.madeAt < 0 ||
      offer.madeAt > std::numeric_limits<std::uint32_t>::max())
    return {};
  TByteWriter out;
  out.U32(static_cast<std::uint32_t>(offer.madeAt));
  out.Byte(offer.symmetricNat ? 0x01u : 0x00u);
  out.IceText(offer.ufrag);
  out.IceText(offer.pwd);
  out.Byte(static_cast<std::uint8_t>(offer.candidates.size()));
  for (const TIceCandidate& candidate : offer.candidates) {
    const bool related = candidate.relatedAddress.has_value();
    // The layout is the one ReadPayload takes apart. The enum values go into the code as they are,
    // so renumbering them changes the format.
    out.Byte(static_cast<std::uint8_t>(static_cast<unsigned>(candidate.type) |
                                       static_cast<unsigned>(candidate.transport) << 2 |
                                       (candidate.address.v6 ? 0x10u : 0u) | (related ? 0x20u : 0u) |
                                       (related && candidate.relatedAddress->v6 ? 0x40u : 0u)));
    out.Byte(candidate.component);
    out.U32(candidate.priority);
    out.IceText(candidate.foundation);
    out.Address(candidate.address);
    out.U16(candidate.port);
    if (related) {
      out.Address(*candidate.relatedAddress);
      out.U16(candidate.relatedPort);
    }
  }
  const std::string prefix = Prefix(offer.role);
  // The checksum follows the payload and both are spelled as one base32 run; the prefix stays
  // readable in front.
  return prefix + Base32(out.Bytes() + Checksum(prefix, out.Bytes()));
}

TOfferRead ReadOfferCode(std::string_view code, TIceRole from, std::int64_t now, std::int64_t maxAgeSeconds) {
  // Measured before cleaning, so the spaces and invisible characters count towards the limit.
  if (code.size() > kMaxCodeText) return Refused(TOfferRefusal::NotOurs);
  const std::string clean = CleanCode(code);
  std::string_view rest = clean;
  if (!rest.starts_with(kPrefixStart)) return Refused(TOfferRefusal::NotOurs);
  rest.remove_prefix(kPrefixStart.size());
  TIceRole role = TIceRole::Host;
  if (rest.starts_with(KindText(TIceRole::Host))) {
    role = TIceRole::Host;
  } else if (rest.starts_with(KindText(TIceRole::Joiner))) {
    role = TIceRole::Joiner;
  } else {
    return Refused(TOfferRefusal::NotOurs);
  }
  rest.remove_prefix(KindText(role).size());
  const std::size_t dash = rest.find('-');
  const std::string_view format = rest.substr(0, dash);
  // A missing dash, as when only the start of a code was copied, and a format that is not a number
  // both mean a text that is not ours. "MRV-INV2-" passes this test and is then refused as
  // OtherVersion.
  if (dash == std::string_view::npos || format.empty() ||
      format.find_first_not_of("0123456789") != std::string_view::npos)
    return Refused(TOfferRefusal::NotOurs);
  if (format != kFormat) return Refused(TOfferRefusal::OtherVersion);
  rest.remove_prefix(dash + 1);

  const std::optional<std::string> bytes = FromBase32(rest);
  // Fewer than 4 bytes would make the payload length below wrap around. Exactly 4 leave an empty
  // payload, which ReadPayload refuses.
  if (!bytes || bytes->size() < kChecksumSize) return Refused(TOfferRefusal::Damaged);
  const std::string_view payload = std::string_view(*bytes).substr(0, bytes->size() - kChecksumSize);
  const std::string prefix = Prefix(role);
  if (Checksum(prefix, payload) != std::string_view(*bytes).substr(payload.size()))
    return Refused(TOfferRefusal::Damaged);
  // Comes after the checksum, so a player is told of the wrong kind of code only when the code
  // itself is whole.
  if (role != from)
    return Refused(from == TIceRole::Joiner ? TOfferRefusal::InvitationNotAnswer
                                            : TOfferRefusal::AnswerNotInvitation);

  TOfferRead read;
  read.offer.role = role;
  TByteReader in(payload);
  read.refusal = ReadPayload(in, read.offer);
  if (read.refusal != TOfferRefusal::None) return Refused(read.refusal);
  // In unsigned numbers, so that no time the caller gives overflows.
  const auto made = static_cast<std::uint64_t>(read.offer.madeAt), at = static_cast<std::uint64_t>(now);
  // The distance counts in both directions, so a code from a clock running ahead is held to the
  // same limit. With a limit of 3600, a code made at 10000 is taken from 6400 to 13600 and is
  // Stale outside that.
  const std::uint64_t apart = now >= read.offer.madeAt ? at - made : made - at;
  if (maxAgeSeconds < 0 || apart > static_cast<std::uint64_t>(maxAgeSeconds))
    return Refused(TOfferRefusal::Stale);
  return read;
}
