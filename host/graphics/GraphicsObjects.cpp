/*
 * Holds the drawing settings of a canvas and flattens them into plain structs for devices. The
 * setters share one path: they normalise or reject the value, return if nothing would change,
 * store it, then call Changed, which raises OnChange. Data builds the device view, in which pen
 * and brush colours are resolved through ColorToRGB. The pen mode conversions share one table for
 * both directions.
 */
#include "host/graphics/GraphicsObjects.h"

#include <cmath>

namespace korva::host {

namespace {
int GDefaultPixelsPerInch = 96;

// Rounds a * b / c to the nearest integer, halves away from zero, as pixel heights of
// point sizes are rounded.
int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  // The product is widened to 64 bits so it cannot overflow before the division.
  const long long p = static_cast<long long>(a) * b;
  const long long half = (c > 0 ? c : -c) / 2;
  // Half the divisor is added away from zero because integer division truncates: 8 * 96 / 72 gives
  // (768 + 36) / 72 = 11.
  const long long q = p >= 0 ? (p + half) / c : (p - half) / c;
  return static_cast<int>(q);
}

// Indexed by TPenMode in declaration order, so reordering that enum means reordering this too.
// Each number from 1 to 16 occurs once, which makes the reverse search unambiguous; pmCopy, at
// index 4, maps to 13.
constexpr int Rop2Of[] = {1, 16, 11, 6, 13, 4, 14, 5, 12, 3, 15, 2, 9, 8, 7, 10};
} // namespace

int PenModeToRop2(TPenMode Mode) { return Rop2Of[static_cast<int>(Mode)]; }

TPenMode Rop2ToPenMode(int Rop2) {
  for (int i = 0; i < 16; ++i)
    if (Rop2Of[i] == Rop2) return static_cast<TPenMode>(i);
  return pmCopy;
}

int DefaultPixelsPerInch() { return GDefaultPixelsPerInch; }
void SetDefaultPixelsPerInch(int Value) {
  // Non-positive values are ignored because fonts divide by this number. Existing fonts keep the
  // resolution they copied when constructed.
  if (Value > 0) GDefaultPixelsPerInch = Value;
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TFont

TFont::TFont() : FPixelsPerInch(DefaultPixelsPerInch()), FColor(clWindowText) {
  FHeight = -MulDiv(8, FPixelsPerInch, 72);
}

void TFont::SetName(const std::string& Value) {
  if (Value.empty() || Value == FName) return;
  FName = Value;
  Changed();
}

// Rounding makes this lossy: at 96 pixels per inch, heights -10 and -11 both read as 8 points, and
// SetSize(8) yields -11.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetHeight(int Value) {
  // FHeight stays strictly negative, so Data can negate it into a positive em height.
  if (Value > 0) Value = -Value;
  if (Value == 0) Value = -1;
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

void TFont::SetPixelsPerInch(int Value) {
  if (Value <= 0 || Value == FPixelsPerInch) return;
  // The point size has to be read before the resolution changes, since Size divides by it. Height
  // -11 at 96 is 8 points, which becomes -67 at 600.
  const int size = Size();
  FPixelsPerInch = Value;
  const int h = -MulDiv(size, FPixelsPerInch, 72);
  FHeight = h == 0 ? -1 : h;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::SetCharset(int Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  Changed();
}

void TFont::Assign(const TPersistent* Source) {
  if (auto* f = dynamic_cast<const TFont*>(Source)) {
    if (f == this) return;
    FName = f->FName;
    if (f->FPixelsPerInch != FPixelsPerInch) {
      const int h = -MulDiv(f->Size(), FPixelsPerInch, 72);
      FHeight = h == 0 ? -1 : h;
    } else {
      FHeight = f->FHeight;
    }
    FColor = f->FColor;
    FStyle = f->FStyle;
    FCharset = f->FCharset;
    // Raised once for the whole copy, even if the source held equal values. This font's own
    // PixelsPerInch is kept.
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TFontData TFont::Data() const { return TFontData{FName, -FHeight, FStyle, FCharset}; }

// ---- TPen

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TPen::SetWidth(int Value) {
  if (Value < 1) Value = 1;
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();
}

void TPen::Assign(const TPersistent* Source) {
  if (auto* p = dynamic_cast<const TPen*>(Source)) {
    if (p == this) return;
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TPenData TPen::Data() const { return TPenData{ColorToRGB(FColor), FWidth, FStyle, FMode}; }

// ---- TBrush

void TBrush::SetColor(TColor Value) {
  // The same colour on a clear brush still counts as a change, because it turns the brush solid.
  // To end up with a clear brush of a given colour, set the style last.
  if (Value == FColor && FStyle == bsSolid) return;
  FColor = Value;
  FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TBrush::Assign(const TPersistent* Source) {
  if (auto* b = dynamic_cast<const TBrush*>(Source)) {
    if (b == this) return;
    FColor = b->FColor;
    FStyle = b->FStyle;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TBrushData TBrush::Data() const { return TBrushData{ColorToRGB(FColor), FStyle}; }

} // namespace korva::host
