// Decimal numbers and SHA-256, each against a table of texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/Decimal.h"
#include "core/Hex.h"
#include "core/Sha256.h"

namespace {

// With this as the limit, no 64-bit value is too large, so the limit check alone can't catch an
// overflow: 2^64 would wrap to 0 and pass. The parser has to notice the wrap itself.
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

TEST(ParseDecimal, TakesPlainDigitsWithinTheLimit) {
  struct Case {
    std::string_view text;
    std::uint64_t most;
    bool leadingZeros;
    // No value means the text is refused, which differs from a parsed 0.
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"0", 10, false, 0},
      {"7", 7, false, 7},
      {"8", 7, false, std::nullopt},  // above the limit
      {"250", 255, false, 250},
      {"256", 255, false, std::nullopt},
      {"07", 99, false, std::nullopt},  // a leading zero
      {"07", 99, true, 7},
      {"0000000000000000000000042", 99, true, 42},  // zeros never overflow
      {"00", 99, true, 0},
      {"", 99, true, std::nullopt},
      {"+5", 99, true, std::nullopt},
      {"-5", 99, true, std::nullopt},
      {" 5", 99, true, std::nullopt},
      {"5 ", 99, true, std::nullopt},
      {"1x", 99, true, std::nullopt},
      {"18446744073709551615", kMax64, false, kMax64},
      {"18446744073709551616", kMax64, false, std::nullopt},  // one past 2^64 - 1
      {"99999999999999999999999", kMax64, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.leadingZeros ? " (zeros allowed)" : ""));
    EXPECT_EQ(ParseDecimal(c.text, c.most, c.leadingZeros), c.value);
  }
}

// The lowest value has a magnitude of 2147483648, one more than the highest, so that number is
// taken with a minus and refused without one. One sign at most may stand in front, digits must
// follow it, and leading zeros are allowed.
TEST(ParseInt32, TakesASignAndTheWholeRange) {
  const std::pair<std::string_view, std::optional<std::int32_t>> cases[] = {
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"007", 7},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"-2147483649", std::nullopt},
      {"+-1", std::nullopt},
      {"-+1", std::nullopt},
      {"--1", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(ParseInt32(text), value);
  }
}

// The third text is 56 bytes long. With the padding byte and the 8-byte length it no longer fits
// one 64-byte block, so it covers the case where padding spills into a second block.
TEST(Sha256, MatchesTheStandardsVectorsForTextsPartsAndBytes) {
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& [text, digest] : vectors) {
    SCOPED_TRACE(std::string(text));
    // The digest must not depend on how the input is handed over: as a list of texts, as a span of
    // bytes, or in two parts. For "abc" the cuts are at 0 and 2, giving "" with "abc" and "ab"
    // with "c"; an empty part must change nothing.
    EXPECT_EQ(ToHex(Sha256({text})), digest);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(ToHex(Sha256(std::span(bytes, text.size()))), digest);
    // Parts one after another hash as the text they make.
    for (std::size_t cut = 0; cut <= text.size(); cut += 2)
      EXPECT_EQ(ToHex(Sha256({text.substr(0, cut), text.substr(cut)})), digest) << "cut at " << cut;
  }
}

}  // namespace
