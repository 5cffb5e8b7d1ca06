// Small helpers for byte strings that hold UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest prefix of `text` of at most `maxBytes` bytes that does not end
// inside a UTF-8 character. Bytes that are not valid UTF-8 are treated as
// characters of their own, so such text is cut at the byte limit.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);
// The first `maxChars` characters of `text` (a stray byte counts as one).
std::string Utf8Prefix(std::string_view text, std::size_t maxChars);
// `text` without control characters (C0, DEL and the C1 range U+0080..U+009F),
// cut to `maxBytes` bytes at a character boundary. For short texts from the
// other player that go into a single line, such as the nick.
std::string CleanLineText(std::string_view text, std::size_t maxBytes);
