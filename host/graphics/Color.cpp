/*
 * Resolves 32-bit colour values to plain $00BBGGRR and converts them to and from text. A value
 * with the high bit set is an index into one mutable table shared by the whole program, so a
 * change made through the setter shows in the next resolution, while the constant defaults stay
 * intact for a reset. Text conversion uses a separate name table in both directions and falls back
 * to numbers; it works on the unresolved value, so a system colour stays symbolic.
 */
#include "host/graphics/Color.h"

#include "host/core/Exception.h"
#include "host/core/Text.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace korva::host {

namespace {

// The classic desktop's default scheme, as $00BBGGRR.
constexpr std::array<TColorRef, SystemColorCount> DefaultSystemColors = {
    0xC8D0D4, // clScrollBar
    0xA56E3A, // clBackground
    0x6A240A, // clActiveCaption
    0x808080, // clInactiveCaption
    0xC8D0D4, // clMenu
    0xFFFFFF, // clWindow
    0x000000, // clWindowFrame
    0x000000, // clMenuText
    0x000000, // clWindowText
    0xFFFFFF, // clCaptionText
    0xC8D0D4, // clActiveBorder
    0xC8D0D4, // clInactiveBorder
    0x808080, // clAppWorkSpace
    0x6A240A, // clHighlight
    0xFFFFFF, // clHighlightText
    0xC8D0D4, // clBtnFace
    0x808080, // clBtnShadow
    0x808080, // clGrayText
    0x000000, // clBtnText
    0xC8D0D4, // clInactiveCaptionText
    0xFFFFFF, // clBtnHighlight
    0x404040, // cl3DDkShadow
    0xC8D0D4, // cl3DLight
    0x000000, // clInfoText
    0xE1FFFF, // clInfoBk
};

// The function-local static is filled from the defaults on the first call, so it is ready even
// when another static initialiser asks for a colour.
std::array<TColorRef, SystemColorCount>& SystemColors() {
  static std::array<TColorRef, SystemColorCount> colors = DefaultSystemColors;
  return colors;
}

struct TColorName {
  TColor Value;
  const char* Name;
};

// Each value and each name occurs once, so the first match of a linear search is the only one and
// both lookups agree.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

} // namespace

TColorRef ColorToRGB(TColor Color) {
  const auto u = static_cast<std::uint32_t>(Color);
  if (u & 0x80000000u) {
    // All 31 remaining bits form the index: $8000000F reads entry 15, but $80000100 is index 256
    // and gives black rather than wrapping to entry 0.
    const std::uint32_t index = u & 0x7FFFFFFFu;
    return index < SystemColorCount ? SystemColors()[index] : 0;
  }
  // Must precede the mask, which would turn clNone ($1FFFFFFF) into white.
  if (Color == clNone || Color == clDefault) return 0;
  return u & 0xFFFFFFu;
}

void SetSystemColor(int Index, TColorRef Value) {
  // The mask keeps the high bit out of the table, so resolved values are never system colours.
  // Passing clWindow ($80000005) stores $000005; it is not looked up.
  if (Index >= 0 && Index < SystemColorCount) SystemColors()[Index] = Value & 0xFFFFFFu;
}

TColorRef GetSystemColor(int Index) {
  return Index >= 0 && Index < SystemColorCount ? SystemColors()[Index] : 0;
}

void ResetSystemColors() { SystemColors() = DefaultSystemColors; }

bool ColorToIdent(TColor Color, std::string& Ident) {
  // Ident is left untouched when nothing matches.
  for (const auto& n : ColorNames)
    if (n.Value == Color) {
      Ident = n.Name;
      return true;
    }
  return false;
}

bool IdentToColor(const std::string& Ident, TColor& Color) {
  for (const auto& n : ColorNames)
    if (SameText(Ident, n.Name)) {
      Color = n.Value;
      return true;
    }
  return false;
}

std::string ColorToString(TColor Color) {
  std::string name;
  if (ColorToIdent(Color, name)) return name;
  char buf[16];
  // The unsigned cast prints negative values as their bit pattern, such as $80000019 for index 25,
  // which has no name.
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(Color));
  return buf;
}

TColor StringToColor(const std::string& S) {
  TColor c = 0;
  if (IdentToColor(S, c)) return c;
  // Declared to return TColor although it always throws, so each branch can write "return fail()".
  auto fail = [&]() -> TColor {
    throw EConvertError("'" + S + "' is not a valid colour value");
  };
  if (S.empty()) return fail();
  std::size_t i = 0;
  bool negative = false;
  unsigned base = 10;
  if (S[0] == '$') {
    base = 16;
    i = 1;
  } else if (S[0] == '-') {
    negative = true;
    i = 1;
  }
  // Rejects a lone "$" or "-".
  if (i >= S.size()) return fail();
  std::uint64_t v = 0;
  for (; i < S.size(); ++i) {
    const char ch = S[i];
    unsigned d;
    if (ch >= '0' && ch <= '9')
      d = static_cast<unsigned>(ch - '0');
    else if (base == 16 && ch >= 'a' && ch <= 'f')
      d = static_cast<unsigned>(ch - 'a' + 10);
    else if (base == 16 && ch >= 'A' && ch <= 'F')
      d = static_cast<unsigned>(ch - 'A' + 10);
    else
      return fail();
    v = v * base + d;
    // Checked after each digit, so v stays below 2^36 and the 64-bit sum cannot overflow, however
    // long the text is.
    if (v > 0xFFFFFFFFull) return fail();
  }
  if (negative) {
    // Allows the magnitude 2^31, the lowest TColor. "-2147483633" gives $8000000F, clBtnFace.
    if (v > 0x80000000ull) return fail();
    return static_cast<TColor>(-static_cast<std::int64_t>(v));
  }
  // Unsigned decimals stop at the largest positive TColor; hexadecimal may use all 32 bits, so
  // "$8000000F" is accepted.
  if (base == 10 && v > 0x7FFFFFFFull) return fail();
  return static_cast<TColor>(static_cast<std::uint32_t>(v));
}

} // namespace korva::host
