// The invitation and answer codes of a game over ICE: SDP as the ICE agent
// writes it, the offer it holds, the code the players pass on, and every
// reason a text is refused.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>
#include <string_view>

#include "net/Invitation.h"
#include "tests/net/SealedCode.h"

namespace {

// A fixed time in seconds keeps the codes the same on every run. It must stay below 2^32, since a
// code holds the time in 32 bits.
constexpr std::int64_t kMade = 1'800'000'000;
// The limit holds in both directions: the refusal cases below take a code exactly 3600 seconds
// old, and refuse one 3601 seconds old or 3601 seconds ahead of the reader's clock.
constexpr std::int64_t kMaxAge = 3600;

// Two candidates of the usual case: the local address and the router's.
constexpr std::string_view kTwoCandidates =
    "m=- 45321 ICE/SDP\n"
    "c=IN IP4 192.168.1.10\n"
    "a=ice-ufrag:Zc6R\n"
    "a=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQt\n"
    "a=candidate:1 1 UDP 2015363327 192.168.1.10 45321 typ host\n"
    "a=candidate:2 1 UDP 1679819007 203.0.113.7 45321 typ srflx raddr 192.168.1.10 rport 45321\n";

// SDP doesn't say which side wrote it, so the caller passes the role, and OfferCode later picks
// the prefix from it. The check is EXPECT because a fatal ASSERT can't be used in a function that
// returns a value.
TIceOffer TwoCandidates(TIceRole role) {
  const TOfferRead read = ReadOfferSdp(kTwoCandidates, role, kMade);
  EXPECT_EQ(read.refusal, TOfferRefusal::None);
  return read.offer;
}

// Each text goes from SDP to an offer, to a code, back to an offer and back to SDP. The offers are
// compared as well as the texts, so a field lost in the code shows even where the SDP would look
// right.
TEST(InvitationCode, SdpGoesThroughTheCodeAndComesBackWhole) {
  struct Case {
    std::string_view name;
    std::string sdp;
    std::string written;  // what comes back, when not the same text
  };
  const Case cases[] = {
      {"one host candidate",
       "m=- 45321 ICE/SDP\n"
       "c=IN IP4 192.168.1.10\n"
       "a=ice-ufrag:Zc6R\n"
       "a=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQt\n"
       "a=candidate:1 1 UDP 2015363327 192.168.1.10 45321 typ host\n",
       ""},
      {"host and server-reflexive", std::string(kTwoCandidates), ""},
      {"relay and IPv6",
       "m=- 45321 ICE/SDP\n"
       "c=IN IP4 192.168.1.10\n"
       "a=ice-ufrag:Zc6R\n"
       "a=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQt\n"
       "a=candidate:1 1 UDP 2015363327 192.168.1.10 45321 typ host\n"
       "a=candidate:2 1 UDP 1679819007 203.0.113.7 45321 typ srflx raddr 192.168.1.10 rport 45321\n"
       "a=candidate:3 1 UDP 1007219455 198.51.100.2 50000 typ relay raddr 203.0.113.7 rport 45321\n"
       "a=candidate:4 1 UDP 2015363583 2001:db8::10 45322 typ host\n",
       ""},
      // As the agent writes it on a machine with IPv6 and TCP candidates.
      {"TCP, link-local IPv6 first",
       "m=- 48200 ICE/SDP\n"
       "c=IN IP6 fe80::fc:ff:fe00:1\n"
       "a=ice-ufrag:ppas\n"
       "a=ice-pwd:mhaTGET1eS608koP4ZWSEF\n"
       "a=candidate:7 1 UDP 1008730879 fe80::fc:ff:fe00:1 48200 typ host\n"
       "a=candidate:1 1 UDP 1008730367 192.0.2.2 33092 typ host\n"
       "a=candidate:2 1 TCP 2021654783 192.0.2.2 9 typ host tcptype active\n"
       "a=candidate:3 1 TCP 2017460479 192.0.2.2 36989 typ host tcptype passive\n"
       "a=candidate:5 1 TCP 2021655039 fd00::2 9 typ host tcptype active\n"
       "a=candidate:6 1 TCP 2017460735 fd00::2 58559 typ srflx raddr 2001:db8::1 rport 1 tcptype so\n",
       ""},
      {"longest credentials and foundation, port 0, component 255",
       "m=- 0 ICE/SDP\n"
       "c=IN IP6 ::ffff:10.0.0.1\n"
       "a=ice-ufrag:" +
           std::string(256, 'u') + "\na=ice-pwd:" + std::string(255, '/') + "+\n" +
           "a=candidate:" + std::string(32, 'F') +
           " 255 UDP 4294967295 ::ffff:10.0.0.1 0 typ relay raddr 0.0.0.0 rport 65535\n",
       ""},
      {"CRLF lines, another media line, upper-case words where the agent ignores case",
       "m=application 0 ICE/SDP\r\n"
       "c=IN IP4 0.0.0.0\r\n"
       "a=ice-ufrag:Zc6R\r\n"
       "a=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQt\r\n"
       "a=candidate:1 1 udp 2015363327 192.168.1.10 45321 typ host generation 0\r\n"
       "a=candidate:2 1 tcp 2015363327 10.0.0.1 45321 typ host tcptype passive",
       "m=- 45321 ICE/SDP\n"
       "c=IN IP4 192.168.1.10\n"
       "a=ice-ufrag:Zc6R\n"
       "a=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQt\n"
       "a=candidate:1 1 UDP 2015363327 192.168.1.10 45321 typ host\n"
       "a=candidate:2 1 TCP 2015363327 10.0.0.1 45321 typ host tcptype passive\n"},
  };
  for (const Case& c : cases) {
    // The same SDP serves both roles; what differs is the prefix and the role the reader must be
    // given.
    for (const TIceRole role : {TIceRole::Host, TIceRole::Joiner}) {
      SCOPED_TRACE(std::string(c.name) + (role == TIceRole::Host ? ", invitation" : ", answer"));
      const TOfferRead fromSdp = ReadOfferSdp(c.sdp, role, kMade);
      ASSERT_EQ(fromSdp.refusal, TOfferRefusal::None);
      const std::string code = OfferCode(fromSdp.offer);
      EXPECT_TRUE(code.starts_with(role == TIceRole::Host ? "MRV-INV1-" : "MRV-ANS1-")) << code;
      // Base32 uses A to Z and 2 to 7. The 1 is there for the version digit and the hyphen for the
      // prefix.
      EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567-1"), std::string::npos) << code;
      // Read ten seconds after it was made, so the reader's clock differs from the time in the
      // code.
      const TOfferRead fromCode = ReadOfferCode(code, role, kMade + 10, kMaxAge);
      ASSERT_EQ(fromCode.refusal, TOfferRefusal::None);
      EXPECT_EQ(fromCode.offer, fromSdp.offer);
      EXPECT_EQ(OfferSdp(fromCode.offer), c.written.empty() ? c.sdp : c.written);
    }
  }
}

// The ordinary invitation fits a chat message without being cut.
TEST(InvitationCode, TwoCandidatesMakeAShortCode) {
  // The count includes the nine characters of the prefix.
  EXPECT_LT(OfferCode(TwoCandidates(TIceRole::Host)).size(), 120U);
}

TEST(InvitationCode, SpacesLineBreaksAndCaseAMessengerAddsAreIgnored) {
  TIceOffer offer = TwoCandidates(TIceRole::Host);
  // SDP has no line for this flag, so it is set on the offer by hand.
  offer.symmetricNat = true;  // and the side's flag comes through
  const std::string code = OfferCode(offer);
  std::string mangled = "  \t";
  for (std::size_t i = 0; i < code.size(); ++i) {
    // Positions 20, 60 and 100 get a space and a no-break space, and 40 and 80 a CRLF. The
    // no-break space is two bytes in UTF-8, so the reader must drop the pair and not just ASCII
    // blanks.
    if (i > 0 && i % 20 == 0) mangled += i % 40 == 0 ? "\r\n" : " \xC2\xA0";
    // A zero-width space, three bytes in UTF-8, in the middle of a group where no other break
    // falls.
    if (i == 33) mangled += "\xE2\x80\x8B";
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    mangled.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(code[i]))));
  }
  mangled += "\n";
  const TOfferRead read = ReadOfferCode(mangled, TIceRole::Host, kMade, kMaxAge);
  ASSERT_EQ(read.refusal, TOfferRefusal::None);
  EXPECT_EQ(read.offer, offer);
}

// Codes whose last character carries 0 to 4 spare bits (ufrags of 4 to 9
// characters), and one with an IPv6 candidate.
TEST(InvitationCode, AnyCharacterChangedIsRefused) {
  const TIceOffer two = TwoCandidates(TIceRole::Joiner);
  std::vector<TIceOffer> offers;
  // At 6 bits a character, ufrags of 4 to 9 characters take 3, 4, 5, 6, 6 and 7 bytes. Those are
  // five lengths in a row, so the payload's length takes every remainder by 5, and with it every
  // number of spare bits base32 can leave at the end. A reader that ignored spare bits would
  // accept a changed last character.
  for (std::size_t more = 0; more <= 5; ++more) {
    offers.push_back(two);
    offers.back().ufrag += std::string(more, 'x');
  }
  // A copy of the first candidate with its address replaced, so that an address of 16 bytes passes
  // through the same changes.
  offers.push_back(two);
  offers.back().candidates.push_back(two.candidates[0]);
  offers.back().candidates.back().address = *ParseIpAddress("2001:db8::10");
  for (const TIceOffer& offer : offers) {
    const std::string code = OfferCode(offer);
    SCOPED_TRACE(code);
    // Index 7, the digit 1 in "MRV-ANS1-".
    const std::size_t versionAt = std::string_view("MRV-ANS").size();
    for (std::size_t i = 0; i < code.size(); ++i) {
      // The whole base32 alphabet, then three characters outside it: the hyphen, which belongs to
      // the prefix, the digit 0 and a mark that no code contains.
      for (const char replacement : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567-0!")) {
        if (replacement == code[i]) continue;
        std::string changed = code;
        changed[i] = replacement;
        SCOPED_TRACE(changed);
        // The kinds ANS and INV differ in two letters, so no single change can turn an answer into
        // an invitation. That leaves Damaged and NotOurs for every position but the version digit.
        const TOfferRefusal refusal = ReadOfferCode(changed, TIceRole::Joiner, kMade, kMaxAge).refusal;
        // Another digit here names another format, so the player can be told about the version
        // instead of a damaged code. A letter or a mark in the same place is no version at all and
        // falls to the other branch.
        if (i == versionAt && replacement >= '0' && replacement <= '9')
          EXPECT_EQ(refusal, TOfferRefusal::OtherVersion);
        else
          EXPECT_TRUE(refusal == TOfferRefusal::Damaged || refusal == TOfferRefusal::NotOurs);
      }
    }
    // A character more or less at the end.
    EXPECT_EQ(ReadOfferCode(code + "A", TIceRole::Joiner, kMade, kMaxAge).refusal, TOfferRefusal::Damaged);
    // A lost last character must be noticed even where it carried few bits of the payload.
    EXPECT_EQ(ReadOfferCode(code.substr(0, code.size() - 1), TIceRole::Joiner, kMade, kMaxAge).refusal,
              TOfferRefusal::Damaged);
  }
}

// The payload of a code, a piece at a time.
struct TPayload {
  // The payload before it is sealed: SealedCode is given these bytes together with the prefix.
  std::string bytes;
  // Keeps the low 8 bits of the value. Returning the object lets a payload be written as one
  // chain, in the order of its bytes.
  TPayload& U8(unsigned value) {
    bytes.push_back(static_cast<char>(value));
    return *this;
  }
  // High byte first: port 5000 is 0x1388 and goes out as 13 88.
  TPayload& U16(unsigned value) { return U8(value >> 8).U8(value & 0xFF); }
  // High half first, so kMade, 0x6B49D200, goes out as 6B 49 D2 00.
  TPayload& U32(std::uint32_t value) { return U16(value >> 16).U16(value & 0xFFFF); }
  // Adds the bytes as they are, without a length in front; where the format wants a length, the
  // caller writes it first.
  TPayload& Raw(std::string_view raw) {
    bytes += raw;
    return *this;
  }
  // "ABCD" (indexes 0 1 2 3): 000000 000001 000010 000011.
  TPayload& Abcd() { return U8(3).U8(0x00).U8(0x10).U8(0x83); }
  // 22 times 'A': 132 zero bits, in 17 bytes.
  TPayload& Pwd() { return U8(21).Raw(std::string(17, '\0')); }
  // When made, and the side's flags.
  TPayload& Made(unsigned flags = 0) { return U32(kMade).U8(flags); }
  // 28 bytes come before the first candidate: 4 for the time, 1 for the flags, 4 for the ufrag, 18
  // for the pwd and 1 for the count. The count is whatever the caller says and isn't checked
  // against the candidates added, which lets a case claim none or too many.
  TPayload& Head(unsigned candidates, unsigned flags = 0) { return Made(flags).Abcd().Pwd().U8(candidates); }
  // A UDP host candidate "B" at 10.0.0.1:5000.
  TPayload& Candidate() { return U8(0).U8(1).U32(100).U8(0).U8(0x04).U8(10).U8(0).U8(0).U8(1).U16(5000); }
};

// Built without OfferCode, so a change made to the writer and the reader alike, which the round
// trips would miss, fails here. Codes already passed on depend on this layout.
TEST(InvitationCode, HandMadeCodeOfTheDocumentedFormatReads) {
  const TOfferRead read = ReadOfferCode(SealedCode("MRV-INV1-", TPayload().Head(1).Candidate().bytes),
                                        TIceRole::Host, kMade, kMaxAge);
  // The lengths are stored less one: 3 stands for the four characters of the ufrag, 21 for the 22
  // of the pwd and 0 for the one of the foundation. That way a ufrag of 256 characters still fits
  // its length byte.
  ASSERT_EQ(read.refusal, TOfferRefusal::None);
  // The foundation byte 0x04 is 000001 and two fill bits: index 1, "B". The priority 100 and the
  // port 0x1388 = 5000 follow from the candidate's other bytes.
  EXPECT_EQ(OfferSdp(read.offer),
            "m=- 5000 ICE/SDP\nc=IN IP4 10.0.0.1\na=ice-ufrag:ABCD\na=ice-pwd:AAAAAAAAAAAAAAAAAAAAAA\n"
            "a=candidate:B 1 UDP 100 10.0.0.1 5000 typ host\n");
}

TEST(InvitationCode, RefusalsSayWhy) {
  const std::string invitation = OfferCode(TwoCandidates(TIceRole::Host));
  const std::string answer = OfferCode(TwoCandidates(TIceRole::Joiner));
  // What follows the nine characters of "MRV-INV1-", to be put behind other prefixes.
  const std::string body = invitation.substr(9);
  // Both sides of the limit: sixteen candidates are read, seventeen refused. The count bytes match
  // the candidates added below, so nothing else is wrong with either.
  TPayload sixteen = TPayload().Head(16), seventeen = TPayload().Head(17);
  for (int i = 0; i < 16; ++i) sixteen.Candidate();
  for (int i = 0; i < 17; ++i) seventeen.Candidate();
  struct Case {
    std::string_view name;
    std::string code;
    // The side whose code is expected: Host where an invitation is due, Joiner where an answer is.
    TIceRole from;
    std::int64_t now;
    TOfferRefusal refusal;
  };
  // The faulty payloads are sealed properly, so they get past the checksum and reach the check
  // they are meant for. The short ufrag claims 3 characters and the short pwd 21. The fill-bits
  // case has 5 characters, 30 bits in 4 bytes, with the lowest of the two bits left over set.
  // Where substr(1) or substr(2) cuts a candidate, its first one or two bytes are replaced;
  // substr(0, 10) keeps 10 of its 14.
  const Case cases[] = {
      {"empty", "", TIceRole::Host, kMade, TOfferRefusal::NotOurs},
      {"a chat line", "see you at eight", TIceRole::Host, kMade, TOfferRefusal::NotOurs},
      {"another kind", "MRV-XYZ1-" + body, TIceRole::Host, kMade, TOfferRefusal::NotOurs},
      {"no version", "MRV-INV-" + body, TIceRole::Host, kMade, TOfferRefusal::NotOurs},
      {"no body", "MRV-INV1", TIceRole::Host, kMade, TOfferRefusal::NotOurs},
      {"far too long", invitation + std::string(10000, 'A'), TIceRole::Host, kMade, TOfferRefusal::NotOurs},
      {"a newer format", "MRV-INV2-" + body, TIceRole::Host, kMade, TOfferRefusal::OtherVersion},
      {"format 10", "MRV-INV10-" + body, TIceRole::Host, kMade, TOfferRefusal::OtherVersion},
      {"cut short", invitation.substr(0, 60), TIceRole::Host, kMade, TOfferRefusal::Damaged},
      {"a letter outside base32", invitation.substr(0, 30) + "8" + invitation.substr(31), TIceRole::Host,
       kMade, TOfferRefusal::Damaged},
      {"an empty body", "MRV-INV1-", TIceRole::Host, kMade, TOfferRefusal::Damaged},
      {"the kind changed, the checksum not", "MRV-ANS1-" + body, TIceRole::Joiner, kMade,
       TOfferRefusal::Damaged},
      {"an invitation where an answer is due", invitation, TIceRole::Joiner, kMade,
       TOfferRefusal::InvitationNotAnswer},
      {"an answer where an invitation is due", answer, TIceRole::Host, kMade,
       TOfferRefusal::AnswerNotInvitation},
      {"just old enough", invitation, TIceRole::Host, kMade + kMaxAge, TOfferRefusal::None},
      {"stale", invitation, TIceRole::Host, kMade + kMaxAge + 1, TOfferRefusal::Stale},
      {"from a clock far ahead", invitation, TIceRole::Host, kMade - kMaxAge - 1, TOfferRefusal::Stale},
      {"a time far off the scale", invitation, TIceRole::Host, std::numeric_limits<std::int64_t>::min(),
       TOfferRefusal::Stale},
      {"behind a symmetric NAT", SealedCode("MRV-INV1-", TPayload().Head(1, 0x01).Candidate().bytes),
       TIceRole::Host, kMade, TOfferRefusal::None},
      {"an unknown flag of the side", SealedCode("MRV-INV1-", TPayload().Head(1, 0x02).Candidate().bytes),
       TIceRole::Host, kMade, TOfferRefusal::Malformed},
      {"no candidates", SealedCode("MRV-INV1-", TPayload().Head(0).bytes), TIceRole::Host, kMade,
       TOfferRefusal::NoCandidates},
      {"sixteen candidates", SealedCode("MRV-INV1-", sixteen.bytes), TIceRole::Host, kMade,
       TOfferRefusal::None},
      {"seventeen candidates", SealedCode("MRV-INV1-", seventeen.bytes), TIceRole::Host, kMade,
       TOfferRefusal::TooManyCandidates},
      {"a short ufrag",
       SealedCode("MRV-INV1-", TPayload().Made().U8(2).U8(0).U8(0).U8(0).Pwd().U8(1).Candidate().bytes),
       TIceRole::Host, kMade, TOfferRefusal::BadCredentials},
      {"a short pwd",
       SealedCode("MRV-INV1-",
                  TPayload().Made().Abcd().U8(20).Raw(std::string(16, '\0')).U8(1).Candidate().bytes),
       TIceRole::Host, kMade, TOfferRefusal::BadCredentials},
      {"fill bits of a text set",
       SealedCode("MRV-INV1-", TPayload().Made().U8(4).U8(0).U8(0).U8(0).U8(1).Pwd().U8(1).Candidate().bytes),
       TIceRole::Host, kMade, TOfferRefusal::Malformed},
      {"an unknown candidate type",
       SealedCode("MRV-INV1-", TPayload().Head(1).U8(3).Raw(TPayload().Candidate().bytes.substr(1)).bytes),
       TIceRole::Host, kMade, TOfferRefusal::Malformed},
      {"an unknown flag",
       SealedCode("MRV-INV1-", TPayload().Head(1).U8(0x80).Raw(TPayload().Candidate().bytes.substr(1)).bytes),
       TIceRole::Host, kMade, TOfferRefusal::Malformed},
      {"component 0",
       SealedCode("MRV-INV1-",
                  TPayload().Head(1).U8(0).U8(0).Raw(TPayload().Candidate().bytes.substr(2)).bytes),
       TIceRole::Host, kMade, TOfferRefusal::Malformed},
      {"a candidate cut short",
       SealedCode("MRV-INV1-", TPayload().Head(1).Raw(TPayload().Candidate().bytes.substr(0, 10)).bytes),
       TIceRole::Host, kMade, TOfferRefusal::Malformed},
      {"bytes after the candidates", SealedCode("MRV-INV1-", TPayload().Head(1).Candidate().U8(0).bytes),
       TIceRole::Host, kMade, TOfferRefusal::Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // With the smallest 64-bit time as now, the difference to the time in the code doesn't fit in
    // 64 bits. The reader must still answer Stale, so the age can't be found by a plain
    // subtraction.
    EXPECT_EQ(ReadOfferCode(c.code, c.from, c.now, kMaxAge).refusal, c.refusal);
  }
}

// The writer keeps the same limits as the reader: an offer the other side would refuse gives an
// empty string instead of a code.
TEST(InvitationCode, OffersOutOfTheLimitsMakeNoCode) {
  const TIceOffer good = TwoCandidates(TIceRole::Host);
  // Six copies of an offer that does make a code, each then spoiled in one place, so an empty
  // result has one possible cause.
  TIceOffer noCandidates = good, shortPwd = good, longUfrag = good, oddChar = good, early = good, late = good;
  noCandidates.candidates.clear();
  // 21 characters are left, one under the least a pwd may have.
  shortPwd.pwd.pop_back();
  // One over the longest ufrag; 256 characters go through in the round-trip test above.
  longUfrag.ufrag = std::string(257, 'a');
  // A hyphen is outside the 64 characters that fit in 6 bits, so a code has no way to hold it.
  oddChar.candidates[0].foundation = "1-2";
  early.madeAt = -1;
  // 2^32 is the first time that doesn't fit the 32 bits of the code. Cut to size it would read
  // back as 0.
  late.madeAt = std::int64_t{1} << 32;
  for (const TIceOffer& offer : {noCandidates, shortPwd, longUfrag, oddChar, early, late})
    EXPECT_EQ(OfferCode(offer), "");
}

TEST(OfferSdp, RefusalsSayWhy) {
  // Sound up to the candidates: most cases add one faulty line to it, so that line decides the
  // refusal.
  const std::string head =
      "m=- 1 ICE/SDP\nc=IN IP4 0.0.0.0\na=ice-ufrag:Zc6R\na=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQt\n";
  const std::string host = "a=candidate:1 1 UDP 2015363327 192.168.1.10 45321 typ host\n";
  // The same line seventeen times: the count is what is refused, and each line is good by itself.
  std::string seventeen = head;
  for (int i = 0; i < 17; ++i) seventeen += host;
  // The numbers lie just past their limits: port 65536, priority 2^32, components 0 and 256, a
  // foundation of 33 characters. TCP needs a tcptype and UDP must not have one, and raddr and
  // rport go together. The credential cases leave out the connection line and are still refused
  // for the credentials, so its absence is not what counts.
  const std::pair<std::string, TOfferRefusal> cases[] = {
      {"", TOfferRefusal::Malformed},
      {head.substr(head.find("a=")) + host, TOfferRefusal::Malformed},  // no media line
      {head + host + "m=- 2 ICE/SDP\n" + host, TOfferRefusal::Malformed},
      {head, TOfferRefusal::NoCandidates},
      {seventeen, TOfferRefusal::TooManyCandidates},
      {head + "a=candidate:1 1 UDP 2015363327 host.local 45321 typ host\n", TOfferRefusal::NotAnAddress},
      {head + "a=candidate:1 1 UDP 2015363327 fe80::1%eth0 45321 typ host\n", TOfferRefusal::NotAnAddress},
      {head + "a=candidate:1 1 UDP 2015363327 1.2.3.4 45321 typ srflx raddr router rport 1\n",
       TOfferRefusal::NotAnAddress},
      {"m=- 1 ICE/SDP\na=ice-ufrag:Zc6\na=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQt\n" + host,
       TOfferRefusal::BadCredentials},
      {"m=- 1 ICE/SDP\na=ice-ufrag:Zc6R\na=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQ\n" + host,
       TOfferRefusal::BadCredentials},
      {"m=- 1 ICE/SDP\na=ice-ufrag:Zc6R!\na=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQt\n" + host,
       TOfferRefusal::BadCredentials},
      {"m=- 1 ICE/SDP\na=ice-ufrag:Zc6R\n" + host, TOfferRefusal::BadCredentials},
      {head + "a=ice-pwd:VvOcxdV0IG5YhOZ7tWQgQt\n" + host, TOfferRefusal::Malformed},  // twice
      {head + "a=candidate:1 1 UDP 2015363327 1.2.3.4 45321 typ prflx\n", TOfferRefusal::Malformed},
      {head + "a=candidate:1 1 TCP 2015363327 1.2.3.4 45321 typ host\n", TOfferRefusal::Malformed},
      {head + "a=candidate:1 1 UDP 2015363327 1.2.3.4 45321 typ host tcptype active\n",
       TOfferRefusal::Malformed},
      {head + "a=candidate:1 1 SCTP 2015363327 1.2.3.4 45321 typ host\n", TOfferRefusal::Malformed},
      {head + "a=candidate:1 1 UDP 2015363327 1.2.3.4 65536 typ host\n", TOfferRefusal::Malformed},
      {head + "a=candidate:1 1 UDP 4294967296 1.2.3.4 45321 typ host\n", TOfferRefusal::Malformed},
      {head + "a=candidate:1 0 UDP 2015363327 1.2.3.4 45321 typ host\n", TOfferRefusal::Malformed},
      {head + "a=candidate:1 256 UDP 2015363327 1.2.3.4 45321 typ host\n", TOfferRefusal::Malformed},
      {head + "a=candidate:" + std::string(33, '1') + " 1 UDP 1 1.2.3.4 45321 typ host\n",
       TOfferRefusal::Malformed},
      {head + "a=candidate:1 1 UDP 2015363327 1.2.3.4 45321 host\n", TOfferRefusal::Malformed},
      {head + "a=candidate:1 1 UDP 2015363327 1.2.3.4 45321 typ srflx raddr 1.2.3.4\n",
       TOfferRefusal::Malformed},
      {head + "a=candidate:1 1 UDP 2015363327 1.2.3.4 45321 typ srflx raddr 1.2.3.4 rport x\n",
       TOfferRefusal::Malformed},
      {head + "a=candidate:1 1 UDP 2015363327 1.2.3.4 45321 typ srflx rport 9\n", TOfferRefusal::Malformed},
      {head + host + std::string(70000, 'x'), TOfferRefusal::Malformed},
  };
  for (const auto& [sdp, refusal] : cases) {
    // Cut to 300 characters, so the case with 70,000 characters of filler doesn't flood the log
    // when it fails.
    SCOPED_TRACE(sdp.substr(0, 300));
    EXPECT_EQ(ReadOfferSdp(sdp, TIceRole::Host, kMade).refusal, refusal);
  }
}

}  // namespace
