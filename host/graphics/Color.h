// Colours: 32-bit values $00BBGGRR; a set high bit names a system colour (its index in
// the low byte), resolved through a table that applications and tests may change.
#pragma once

#include <cstdint>
#include <string>

namespace korva::host {

/// A colour: $00BBGGRR for a plain colour; $800000nn for system colour nn; `clNone` and
/// `clDefault` for "no colour" and "the owner's default colour".
using TColor = std::int32_t;

/// A resolved colour as the devices take it: $00BBGGRR, never a system colour.
using TColorRef = std::uint32_t;

namespace detail {
constexpr TColor SysColor(int index) {
  return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index));
}
} // namespace detail

// System colours: the classic desktop's colour indices with the high bit set.
inline constexpr TColor clScrollBar = detail::SysColor(0);
inline constexpr TColor clBackground = detail::SysColor(1);
inline constexpr TColor clActiveCaption = detail::SysColor(2);
inline constexpr TColor clInactiveCaption = detail::SysColor(3);
inline constexpr TColor clMenu = detail::SysColor(4);
inline constexpr TColor clWindow = detail::SysColor(5);
inline constexpr TColor clWindowFrame = detail::SysColor(6);
inline constexpr TColor clMenuText = detail::SysColor(7);
inline constexpr TColor clWindowText = detail::SysColor(8);
inline constexpr TColor clCaptionText = detail::SysColor(9);
inline constexpr TColor clActiveBorder = detail::SysColor(10);
inline constexpr TColor clInactiveBorder = detail::SysColor(11);
inline constexpr TColor clAppWorkSpace = detail::SysColor(12);
inline constexpr TColor clHighlight = detail::SysColor(13);
inline constexpr TColor clHighlightText = detail::SysColor(14);
inline constexpr TColor clBtnFace = detail::SysColor(15);
inline constexpr TColor clBtnShadow = detail::SysColor(16);
inline constexpr TColor clGrayText = detail::SysColor(17);
inline constexpr TColor clBtnText = detail::SysColor(18);
inline constexpr TColor clInactiveCaptionText = detail::SysColor(19);
inline constexpr TColor clBtnHighlight = detail::SysColor(20);
inline constexpr TColor cl3DDkShadow = detail::SysColor(21);
inline constexpr TColor cl3DLight = detail::SysColor(22);
inline constexpr TColor clInfoText = detail::SysColor(23);
inline constexpr TColor clInfoBk = detail::SysColor(24);

/// Number of system colours (indices 0 ... 24).
inline constexpr int SystemColorCount = 25;

// Plain colours.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

/// No colour at all.
inline constexpr TColor clNone = 0x1FFFFFFF;
/// The owner's default colour (resolved by whoever owns the setting).
inline constexpr TColor clDefault = 0x20000000;

/// The $00BBGGRR value of a colour. System colours resolve through the current table:
///
/// | colour | default | | colour | default |
/// |---|---|---|---|---|
/// | clScrollBar | $C8D0D4 | | clHighlight | $6A240A |
/// | clBackground | $A56E3A | | clHighlightText | $FFFFFF |
/// | clActiveCaption | $6A240A | | clBtnFace | $C8D0D4 |
/// | clInactiveCaption | $808080 | | clBtnShadow | $808080 |
/// | clMenu | $C8D0D4 | | clGrayText | $808080 |
/// | clWindow | $FFFFFF | | clBtnText | $000000 |
/// | clWindowFrame | $000000 | | clInactiveCaptionText | $C8D0D4 |
/// | clMenuText | $000000 | | clBtnHighlight | $FFFFFF |
/// | clWindowText | $000000 | | cl3DDkShadow | $404040 |
/// | clCaptionText | $FFFFFF | | cl3DLight | $C8D0D4 |
/// | clActiveBorder | $C8D0D4 | | clInfoText | $000000 |
/// | clInactiveBorder | $C8D0D4 | | clInfoBk | $E1FFFF |
/// | clAppWorkSpace | $808080 | | | |
///
/// A system colour with an index outside the table, `clNone` and `clDefault` resolve to
/// black ($000000); plain colours keep their low 24 bits.
TColorRef ColorToRGB(TColor Color);

/// Changes what system colour Index (0 ... 24; `clBtnFace & 0xFF` for example) resolves
/// to. Out-of-range indices are ignored.
void SetSystemColor(int Index, TColorRef Value);
/// The current value of system colour Index (black outside 0 ... 24).
TColorRef GetSystemColor(int Index);
/// Puts every system colour back to the documented default.
void ResetSystemColors();

/// The colour's name ("clWindow", "clRed", "clNone", "clDefault") or, for a colour
/// without one, "$00BBGGRR" in upper-case hexadecimal with eight digits.
std::string ColorToString(TColor Color);
/// The reverse of ColorToString: a name (compared without regard to case), "$" with up
/// to eight hexadecimal digits, or a decimal integer. Raises EConvertError
/// "'<text>' is not a valid colour value" for anything else.
TColor StringToColor(const std::string& S);
/// Looks a colour name up ("clWindow"); false when Ident is not a name.
bool IdentToColor(const std::string& Ident, TColor& Color);
/// The name of a colour; false when it has none.
bool ColorToIdent(TColor Color, std::string& Ident);

} // namespace korva::host
