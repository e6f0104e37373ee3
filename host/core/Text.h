// UTF-8 text helpers: case-insensitive comparison that folds non-ASCII letters too
// ("Room Ä" and "room ä" are the same key), and code point iteration.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korva::host {

/// The case-folded form of a UTF-8 string: equal for strings that differ only in letter
/// case (ASCII and non-ASCII). Use it as a hash key beside case-insensitive lists.
std::string FoldCase(std::string_view s);

/// Case-insensitive equality (the comparison of the host's `SameText`, Unicode-aware).
bool SameText(std::string_view a, std::string_view b);

/// Case-insensitive three-way comparison: < 0, 0 or > 0.
int CompareText(std::string_view a, std::string_view b);

/// Upper- and lower-case forms of a UTF-8 string.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

/// Decodes UTF-8 into code points; malformed bytes become U+FFFD, never an error.
std::u32string Utf8ToUtf32(std::string_view s);
/// Encodes code points as UTF-8.
std::string Utf32ToUtf8(std::u32string_view s);
/// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
/// Number of code points in a UTF-8 string.
std::size_t Utf8Length(std::string_view s);

} // namespace korva::host
