/*
 * Compares names without regard to letter case by taking UTF-8 text apart one code point at a
 * time, mapping it to lower case and encoding it again. A byte that does not decode passes through
 * as a unit of its own, so malformed names still fold and count. No state is kept, and equality is
 * defined as equal folded forms, so a folded string can also serve as a lookup key.
 */
#include "host/sys/SysText.h"

namespace korva::host {

namespace {

// Decodes one code point at s[i]; returns its length in bytes, 0 for a malformed sequence.
std::size_t Decode(std::string_view s, std::size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t n = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  // A sequence cut off by the end of the text counts as malformed, which also keeps the reads
  // below inside `s`.
  if (n == 0 || i + n > s.size()) return 0;
  cp = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return n;
}

void Encode(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Letters move by the fixed distance of their block: U+00C9 becomes U+00E9 (+32), U+0401 becomes
// U+0451 (+80).
char32_t Fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;   // Latin-1
  if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1; // Latin Extended-A pairs
  // From U+0139 the pairs start on odd numbers, so the parity test flips here and back again at
  // U+014A.
  if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
  if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
  if (c == 0x178) return 0xFF;
  if (c == 0x179 || c == 0x17B || c == 0x17D) return c + 1;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32; // Greek
  if (c == 0x3C2) return 0x3C3;                              // final sigma
  if (c >= 0x410 && c <= 0x42F) return c + 32;               // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

} // namespace

std::string SysFoldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    std::size_t n = Decode(s, i, cp);
    if (n == 0) {
      // Stepping a single byte lets decoding pick up again at the next valid lead byte.
      out += s[i++];
      continue;
    }
    if (n == 1) {
      out += static_cast<char>(Fold(cp));
    } else {
      Encode(out, Fold(cp));
    }
    i += n;
  }
  return out;
}

bool SysSameText(std::string_view a, std::string_view b) {
  return SysFoldCase(a) == SysFoldCase(b);
}

bool SysHasInvalidNameChar(std::string_view s) {
  for (char ch : s) {
    // Where `char` is signed, bytes from 0x80 would be negative and pass for control characters
    // without this cast.
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || ch == '<' || ch == '>' || ch == '"' || ch == '|' || ch == '?' || ch == '*')
      return true;
  }
  return false;
}

std::size_t SysUtf8Length(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    char32_t cp = 0;
    std::size_t n = Decode(s, i, cp);
    i += n == 0 ? 1 : n;
  }
  return count;
}

} // namespace korva::host
