// The text engine every device shares: FreeType faces found through fontconfig, their
// metrics, hinted advances with kerning, and a cache of rendered glyphs. Because canvases
// lay text out with these metrics and every device draws (or records) the runs they
// produce, text measures the same on a bitmap, in a metafile and on a printed page.
#pragma once

#include "host/core/Exception.h"
#include "host/graphics/GraphicsObjects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korva::host {

/// A font that cannot be loaded at all (no face installed, unreadable file).
class EFontError : public Exception {
public:
  using Exception::Exception;
};

/// A rendered glyph: an 8-bit coverage bitmap (0 = empty, 255 = full) placed relative
/// to the pen position on the baseline: its top-left pixel is at (pen x + Left,
/// baseline - Top).
struct TGlyph {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Rows = 0;
  /// Hinted advance in whole pixels.
  int Advance = 0;
  std::vector<std::uint8_t> Coverage; // Rows * Width bytes, row by row
};

/// One face at one pixel size with one style. Owned by the engine; lives as long as the
/// process (faces are few).
class TFontFace {
public:
  virtual ~TFontFace() = default;

  /// Pixels above the baseline (the face's ascender, rounded up).
  virtual int Ascent() const = 0;
  /// Pixels below the baseline, positive (the face's descender, rounded up).
  virtual int Descent() const = 0;
  /// Ascent + Descent: the line height canvases use for TextHeight.
  int Height() const { return Ascent() + Descent(); }

  /// Hinted advance of one character in whole pixels.
  virtual int Advance(char32_t C) = 0;
  /// Kerning adjustment in whole pixels between two neighbouring characters (often 0).
  virtual int Kerning(char32_t Left, char32_t Right) = 0;
  /// The rendered glyph of C (antialiased coverage), cached after the first use.
  virtual const TGlyph& Glyph(char32_t C) = 0;

  /// Underline: top row offset below the baseline (>= 1) and thickness (>= 1) in pixels.
  virtual int UnderlinePosition() const = 0;
  virtual int UnderlineThickness() const = 0;
  /// Strike-out: top row offset above the baseline and thickness, in pixels.
  virtual int StrikeOutPosition() const = 0;

  /// Advances of each character of Text (code points), kerning with the next character
  /// included, so that their sum is the width of the run.
  std::vector<int> Advances(std::u32string_view Text);
  /// Width of a run in pixels (the sum of Advances).
  int TextWidth(std::u32string_view Text);

  /// Path of the font file and the face index in it (for devices that embed the font).
  virtual const std::string& FilePath() const = 0;
  virtual int FaceIndex() const = 0;
  /// True where bold or italic is produced from the regular face (emboldened or slanted)
  /// because no such face is installed.
  virtual bool SynthesizedBold() const = 0;
  virtual bool SynthesizedItalic() const = 0;
  /// The underlying FT_Face (as void* to keep FreeType out of this header), sized to the
  /// face's pixel height. For devices such as a PDF surface that draw with the same face.
  virtual void* FreeTypeFace() const = 0;
};

/// The face for a device font (name, pixel height, style). Names resolve through
/// fontconfig (an unknown name falls back to an installed face, DejaVu Sans by
/// default); an absolute path loads that file when it is a regular font file (anything
/// else falls back too). Raises EFontError when nothing loads.
TFontFace& FontFace(const TFontData& Font);

/// Number of glyphs rendered so far by all faces (cache misses), for tests and
/// benchmarks of the glyph cache.
std::uint64_t GlyphRenderCount();

} // namespace korva::host
