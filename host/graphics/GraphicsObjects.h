// TFont, TPen and TBrush: the drawing settings of a canvas. Each raises OnChange after
// every change that alters it, and copies another of its kind with Assign.
#pragma once

#include "host/core/Object.h"
#include "host/core/Set.h"
#include "host/graphics/Color.h"

#include <string>

namespace korva::host {

// ---------------------------------------------------------------------------------------
// Plain data handed to devices: resolved colours, no events.

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using enum TFontStyle;
using TFontStyles = TSet<TFontStyle>;

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
using enum TPenStyle;

/// The 16 binary raster operations of a pen, combining the pen colour P with the
/// destination D bit by bit.
enum class TPenMode {
  pmBlack,       ///< 0
  pmWhite,       ///< 1
  pmNop,         ///< D
  pmNot,         ///< not D
  pmCopy,        ///< P
  pmNotCopy,     ///< not P
  pmMergePenNot, ///< P or not D
  pmMaskPenNot,  ///< P and not D
  pmMergeNotPen, ///< not P or D
  pmMaskNotPen,  ///< not P and D
  pmMerge,       ///< P or D
  pmNotMerge,    ///< not (P or D)
  pmMask,        ///< P and D
  pmNotMask,     ///< not (P and D)
  pmXor,         ///< P xor D
  pmNotXor,      ///< not (P xor D)
};
using enum TPenMode;

/// The GDI binary raster operation number (R2_BLACK = 1 ... R2_WHITE = 16) of a pen mode,
/// as metafiles record it.
int PenModeToRop2(TPenMode Mode);
/// The pen mode of a binary raster operation number; pmCopy for numbers outside 1 ... 16.
TPenMode Rop2ToPenMode(int Rop2);

enum class TBrushStyle { bsSolid, bsClear };
using enum TBrushStyle;

/// A font as devices see it. `Height` is the em height in device pixels (> 0).
struct TFontData {
  std::string Name;
  int Height = 11;
  TFontStyles Style;
  int Charset = 1;
  friend bool operator==(const TFontData&, const TFontData&) = default;
};

/// A pen as devices see it.
struct TPenData {
  TColorRef Color = 0;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  friend constexpr bool operator==(const TPenData&, const TPenData&) = default;
};

/// A brush as devices see it.
struct TBrushData {
  TColorRef Color = 0xFFFFFF;
  TBrushStyle Style = bsSolid;
  friend constexpr bool operator==(const TBrushData&, const TBrushData&) = default;
};

// ---------------------------------------------------------------------------------------

/// Screen resolution that new fonts start with (96 unless changed, for example by the
/// screen object of the controls layer).
int DefaultPixelsPerInch();
void SetDefaultPixelsPerInch(int Value);

/// Base of the three: an OnChange event raised after each change.
class TGraphicsObject : public TPersistent {
public:
  /// Raised after every change of a setting (not when a setter keeps the value).
  TNotifyEvent OnChange;

protected:
  void Changed();
};

/// A font: face name, size, colour and style. The size is kept as a pixel height at the
/// font's PixelsPerInch; Size (points) and Height (pixels) are two views of it:
/// Height = -round(Size * PixelsPerInch / 72), negative as in the classic desktop
/// where a negative height names the character (em) height.
class TFont : public TGraphicsObject {
public:
  TFont();

  /// Face name: a family name ("DejaVu Sans", "Arial", resolved through fontconfig with
  /// a fallback to an installed face), or an absolute path of a font file ("/usr/...ttf"),
  /// which is loaded as it is. Default "DejaVu Sans".
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);

  /// Size in points (default 8).
  int Size() const;
  void SetSize(int Value);

  /// Height in pixels at PixelsPerInch: negative, minus the em height. A positive value
  /// given to SetHeight is taken as the same em height (no cell-height mapping).
  int Height() const { return FHeight; }
  void SetHeight(int Value);

  /// Resolution the point size is measured at (default DefaultPixelsPerInch()).
  /// Changing it keeps the point size, so the pixel height follows: a canvas of a printer
  /// sets its font's PixelsPerInch to the printer's resolution so that point sizes come
  /// out at that resolution.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value);

  /// Text colour (default clWindowText).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);

  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);

  /// Character set number, kept for metafiles (default 1, the default set).
  int Charset() const { return FCharset; }
  void SetCharset(int Value);

  /// Copies another TFont. When the two PixelsPerInch differ, the point size is copied
  /// (so the pixel height follows this font's resolution); otherwise the pixel height.
  void Assign(const TPersistent* Source) override;

  /// What a device needs: the name, the positive em height in pixels, style, charset.
  TFontData Data() const;

private:
  std::string FName = "DejaVu Sans";
  int FHeight = -11;
  int FPixelsPerInch = 96;
  TColor FColor;
  TFontStyles FStyle;
  int FCharset = 1;
};

/// A pen: colour (default black), width (default 1, at least 1), style (default
/// psSolid) and mode (default pmCopy).
class TPen : public TGraphicsObject {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  /// Values below 1 become 1.
  void SetWidth(int Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);

  void Assign(const TPersistent* Source) override;
  /// The pen with its colour resolved.
  TPenData Data() const;

private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

/// A brush: colour (default white) and style (default bsSolid; bsClear paints nothing
/// and makes text and pen gaps transparent).
class TBrush : public TGraphicsObject {
public:
  TColor Color() const { return FColor; }
  /// Setting a colour while the style is bsClear makes the brush solid again.
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);

  void Assign(const TPersistent* Source) override;
  /// The brush with its colour resolved.
  TBrushData Data() const;

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

} // namespace korva::host
