// Ports and IPv4 addresses as typed: the one set of rules that the
// connection dialogs and the socket layer share.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "net/PortAndAddress.h"

namespace {

// Each row goes through both CheckPortText and ParsePort, which must agree: an Ok row gives the
// port, and a row refused for either reason gives nullopt.
TEST(PortText, DialogsAndLinkTakeTheSamePorts) {
  struct Case {
    std::string_view text;
    TPortCheck check;
    // Compared only in Ok rows; the 0 in the refused rows is a filler that no check reads.
    std::uint16_t port;
  };
  // One leading sign still counts as part of a number, so "-7000" and "-0" are OutOfRange while
  // "+-7000" is NotANumber. The long row of nines exceeds 64 bits and must still come out as
  // OutOfRange.
  const Case cases[] = {
      {"7000", TPortCheck::Ok, 7000},
      {"1024", TPortCheck::Ok, 1024},
      {"65535", TPortCheck::Ok, 65535},
      {"+7000", TPortCheck::Ok, 7000},
      {"07000", TPortCheck::Ok, 7000},
      {"1023", TPortCheck::OutOfRange, 0},
      {"0", TPortCheck::OutOfRange, 0},
      {"65536", TPortCheck::OutOfRange, 0},
      {"99999999999999999999999", TPortCheck::OutOfRange, 0},
      {"-7000", TPortCheck::OutOfRange, 0},
      {"-0", TPortCheck::OutOfRange, 0},
      {"", TPortCheck::NotANumber, 0},
      {"+", TPortCheck::NotANumber, 0},
      {"-", TPortCheck::NotANumber, 0},
      {"70 00", TPortCheck::NotANumber, 0},
      {" 7000", TPortCheck::NotANumber, 0},
      {"7000x", TPortCheck::NotANumber, 0},
      {"+-7000", TPortCheck::NotANumber, 0},
      {"0x1b58", TPortCheck::NotANumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const TPortText checked = CheckPortText(c.text);
    EXPECT_EQ(checked.check, c.check);
    if (c.check == TPortCheck::Ok) {
      EXPECT_EQ(checked.port, c.port);
      EXPECT_EQ(ParsePort(c.text), c.port);
    } else {
      EXPECT_EQ(ParsePort(c.text), std::nullopt);
    }
  }
}

TEST(IPv4Text, FourDecimalPartsWrittenWithoutLeadingZeros) {
  // The second string is the expected normal form, and an empty one means the text must be
  // refused.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"192.168.1.10", "192.168.1.10"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"010.001.000.009", "10.1.0.9"},  // decimal, not octal
      {"256.1.1.1", ""},
      {"1.2.3", ""},
      {"1.2.3.4.5", ""},
      {"1..3.4", ""},
      {".1.2.3", ""},
      {"1.2.3.", ""},
      {"1.2.3.x", ""},
      {"1.2.3.-4", ""},
      {"1.2.3.4 ", ""},
      {"", ""},
      {"::1", ""},
  };
  for (const auto& [text, normal] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(NormalIPv4(text), normal);
    EXPECT_EQ(ParseIPv4(text).has_value(), !normal.empty());
  }
  // The loop never looks at the parsed bytes; this pins their order, first written part at index
  // 0.
  EXPECT_EQ(ParseIPv4("10.0.1.255"), (std::array<std::uint8_t, 4>{10, 0, 1, 255}));
}

}  // namespace
