// TDevice: the small interface every drawing surface implements (a bitmap's raster
// device, a metafile recorder, a printer page). TCanvas turns its pens, brushes, fonts and
// text layout into these calls; a device only draws, or records, primitives.
//
// Coordinates given to the primitives are logical: the device adds its viewport origin
// to reach device pixels. The clip rectangle is in device pixels. Rectangles exclude
// their right and bottom edges. Colours arrive resolved ($00BBGGRR).
#pragma once

#include "host/graphics/Color.h"
#include "host/graphics/GraphicsObjects.h"
#include "host/graphics/Types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korva::host {

// GetDeviceCaps indices.
inline constexpr int HORZSIZE = 4;         ///< width in millimetres
inline constexpr int VERTSIZE = 6;         ///< height in millimetres
inline constexpr int HORZRES = 8;          ///< width in pixels (the printable area for printers)
inline constexpr int VERTRES = 10;         ///< height in pixels
inline constexpr int BITSPIXEL = 12;       ///< bits per pixel
inline constexpr int PLANES = 14;          ///< colour planes (1)
inline constexpr int LOGPIXELSX = 88;      ///< pixels per inch across
inline constexpr int LOGPIXELSY = 90;      ///< pixels per inch down
inline constexpr int PHYSICALWIDTH = 110;  ///< paper width in pixels (printers)
inline constexpr int PHYSICALHEIGHT = 111; ///< paper height in pixels
inline constexpr int PHYSICALOFFSETX = 112; ///< unprintable left margin in pixels
inline constexpr int PHYSICALOFFSETY = 113; ///< unprintable top margin in pixels

// Ternary raster operations for blits: the high word's low byte is the truth table over
// pattern (brush) P, source S and destination D.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
inline constexpr std::uint32_t SRCINVERT = 0x00660046;
inline constexpr std::uint32_t SRCERASE = 0x00440328;
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr std::uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr std::uint32_t MERGECOPY = 0x00C000CA;
inline constexpr std::uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr std::uint32_t PATCOPY = 0x00F00021;
inline constexpr std::uint32_t PATPAINT = 0x00FB0A09;
inline constexpr std::uint32_t PATINVERT = 0x005A0049;
inline constexpr std::uint32_t DSTINVERT = 0x00550009;
inline constexpr std::uint32_t BLACKNESS = 0x00000042;
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;

// Text-run options (as ExtTextOut has them).
inline constexpr unsigned ETO_OPAQUE = 0x0002;  ///< fill Rect with the background first
inline constexpr unsigned ETO_CLIPPED = 0x0004; ///< clip the text to Rect

/// Read-only 32-bit pixels: each pixel 0x00RRGGBB (bytes B, G, R, unused in memory),
/// rows top to bottom, `Stride` pixels from one row to the next. `Alpha`, when not null,
/// is one 0 ... 255 opacity byte per pixel with the same layout (`Width` bytes per row).
struct TPixelView {
  const std::uint32_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  std::ptrdiff_t Stride = 0;
  const std::uint8_t* Alpha = nullptr;
};

/// A run of text on one line, as the canvas laid it out.
struct TTextRun {
  /// Logical position of the top-left corner of the text cell; the baseline lies the
  /// face's Ascent below it.
  TPoint Origin;
  /// The characters (code points) and their advances in pixels, kerning included; the
  /// device places character i at Origin.X plus the sum of the advances before it.
  std::u32string Text;
  std::vector<int> Advances;
  TFontData Font;
  TColorRef Color = 0;
  /// When set, the text cell (sum of advances by the face's Height) is filled with
  /// BackColor before the glyphs are drawn (opaque background mode).
  bool Opaque = false;
  TColorRef BackColor = 0xFFFFFF;
  /// ETO_OPAQUE: fill Rect with BackColor; ETO_CLIPPED: draw only inside Rect (logical).
  unsigned Options = 0;
  TRect Rect;
};

/// A drawing surface.
class TDevice {
public:
  virtual ~TDevice() = default;

  // ---- State

  /// Device pixel where logical (0, 0) lands (default (0, 0)).
  virtual void SetViewportOrg(TPoint Origin) = 0;
  virtual TPoint ViewportOrg() const = 0;
  /// Limits drawing to Rect (device pixels; intersected with the surface); nullopt
  /// removes the limit.
  virtual void SetClip(const std::optional<TRect>& Rect) = 0;
  virtual std::optional<TRect> Clip() const = 0;
  /// Parts left out of the clip (device pixels): drawing leaves them untouched, as a
  /// window with clipped children leaves its child windows. `SetClip` keeps them; a
  /// device that cannot leave parts out (a recorder) ignores them.
  virtual void SetClipHoles(std::vector<TRect> Holes) { (void)Holes; }
  virtual std::vector<TRect> ClipHoles() const { return {}; }
  /// The whole surface in device pixels, (0, 0, width, height).
  virtual TRect Bounds() const = 0;
  /// One of the GetDeviceCaps indices above; 0 for an unknown index.
  virtual int DeviceCaps(int Index) const = 0;

  // ---- Primitives (logical coordinates)

  /// Fills R with the brush (nothing for bsClear). Pen modes do not apply.
  virtual void FillRect(const TRect& R, const TBrushData& Brush) = 0;

  /// A connected line through Points[0 .. Count-1] with the pen and its mode. A pen of
  /// width 1 leaves out the last point; wider pens cover it. Styled pens fill their gaps
  /// with Background when it is set (opaque background mode).
  virtual void Polyline(const TPoint* Points, int Count, const TPenData& Pen,
                        const std::optional<TColorRef>& Background) = 0;

  /// The rectangle R outlined with the pen along its outermost pixels (Right - 1 and
  /// Bottom - 1 being the last column and row) and filled inside with the brush unless
  /// it is bsClear; both combine with the destination through the pen mode.
  virtual void Rectangle(const TRect& R, const TPenData& Pen, const TBrushData& Brush) = 0;

  /// Sets one pixel, combined with the destination through Mode (pmCopy sets it).
  virtual void SetPixel(TPoint P, TColorRef Color, TPenMode Mode) = 0;
  /// The pixel at P, or nullopt outside the surface or for a device that cannot read
  /// back (a recorder).
  virtual std::optional<TColorRef> GetPixel(TPoint P) const = 0;

  /// Draws one run of text.
  virtual void TextRun(const TTextRun& Run) = 0;

  /// Copies SrcRect of Src, stretched to Dest, combining through the ternary raster
  /// operation Rop (Brush is the pattern P; SRCCOPY copies). Negative Dest sizes mirror.
  /// When UseAlpha is set and Src has an Alpha plane, the source is blended over the
  /// destination by its alpha instead (Rop ignored).
  virtual void StretchBlt(const TRect& Dest, const TPixelView& Src, const TRect& SrcRect,
                          std::uint32_t Rop, const TBrushData& Brush, bool UseAlpha) = 0;

  /// The device's pixels when it has any (a raster device), else nullopt: the source of
  /// BitBlt/StretchBlt from a canvas, and CopyRect.
  virtual std::optional<TPixelView> Pixels() const { return std::nullopt; }
};

} // namespace korva::host
