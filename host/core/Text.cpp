/*
 * Handles UTF-8 by decoding one code point at a time with Next, mapping it, and encoding it again
 * with AppendUtf8. Comparison and FoldCase share FoldChar, so two strings that compare equal also
 * have equal folded forms. Case mapping turns one code point into one code point. Malformed input
 * never stops a loop, because Next moves at least one byte forward on each call.
 */
#include "host/core/Text.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace korva::host {

namespace {

// The C.UTF-8 locale carries the Unicode case tables whatever locale the application
// runs in; without it (a stripped system) only ASCII letters fold.
locale_t CaseLocale() {
  // Created once, on first use, and kept for the life of the process; null if the locale can't be
  // loaded, which callers must test.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  return loc;
}

char32_t FoldChar(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  locale_t loc = CaseLocale();
  if (!loc) return c;
  // Upper then lower, so that final sigma and sigma, or K and the Kelvin sign, meet.
  return static_cast<char32_t>(towlower_l(towupper_l(static_cast<wint_t>(c), loc), loc));
}

char32_t MapChar(char32_t c, bool upper) {
  if (c < 0x80) {
    if (upper) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  }
  locale_t loc = CaseLocale();
  if (!loc) return c;
  return static_cast<char32_t>(upper ? towupper_l(static_cast<wint_t>(c), loc)
                                     : towlower_l(static_cast<wint_t>(c), loc));
}

// Decodes one code point at s[i], advancing i; malformed input yields U+FFFD.
char32_t Next(std::string_view s, std::size_t& i) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int len = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  // The chain above gives 3 for bytes from 0xF8 up, which can't start a sequence.
  if (b >= 0xF8) len = 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte: C3 84 starts as 3, then (3 << 6) | 4 gives U+00C4.
  char32_t c = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return c;
}

bool IsAscii(std::string_view s) {
  for (char ch : s)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}

template <typename F> std::string MapString(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) AppendUtf8(out, f(Next(s, i)));
  return out;
}

} // namespace

// Doesn't check c, so callers replace surrogates and values past U+10FFFF first. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string FoldCase(std::string_view s) {
  if (IsAscii(s)) {
    std::string out(s);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return out;
  }
  return MapString(s, FoldChar);
}

// Orders by folded code point, not by a language's sorting rules, and a prefix sorts first. The
// two indexes advance separately because matching letters may differ in encoded length. Malformed
// bytes all decode to U+FFFD, so FF and FE compare equal.
int CompareText(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca = FoldChar(Next(a, i));
    char32_t cb = FoldChar(Next(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool SameText(std::string_view a, std::string_view b) {
  // Only a shortcut for identical bytes. Unequal sizes prove nothing: "k" is one byte and the
  // Kelvin sign three, yet they match.
  if (a.size() == b.size() && a == b) return true;
  return CompareText(a, b) == 0;
}

std::string UpperCase(std::string_view s) {
  return MapString(s, [](char32_t c) { return MapChar(c, true); });
}

std::string LowerCase(std::string_view s) {
  return MapString(s, [](char32_t c) { return MapChar(c, false); });
}

std::u32string Utf8ToUtf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out += Next(s, i);
  return out;
}

std::string Utf32ToUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(out, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c);
  return out;
}

// Counts each malformed byte that Next replaces as one, so the result equals the length of
// Utf8ToUtf32(s).
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    Next(s, i);
    ++n;
  }
  return n;
}

} // namespace korva::host
