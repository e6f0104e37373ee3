// TBitmap: a 32-bit picture in memory with a canvas that draws into it, and PNG files.
#pragma once

#include "host/graphics/Device.h"
#include "host/graphics/Graphic.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva::host {

class TCanvas;
class TRasterDevice;

/// Largest bitmap side and pixel count accepted (from files and from SetSize): 32768
/// pixels a side, 2^27 pixels (512 MB) in all.
inline constexpr int MaxBitmapSide = 32768;
inline constexpr std::int64_t MaxBitmapPixels = std::int64_t{1} << 27;

/// A bitmap of Width x Height pixels (any size, 0 x 0 included). Each pixel is a
/// std::uint32_t 0x00RRGGBB (in memory the bytes B, G, R, 0 - the order X11 and PNG
/// writers take directly); the high byte is ignored and drawing writes it as 0. Rows are
/// stored top to bottom without padding (ScanLine(y + 1) = ScanLine(y) + Width).
///
/// A bitmap may also carry an alpha plane (one opacity byte per pixel), filled when a PNG
/// with transparency is loaded or by SetAlpha. Draw and StretchDraw blend by it; BitBlt
/// copies colours only; drawing on the canvas leaves the plane as it is.
class TBitmap : public TGraphic {
public:
  TBitmap();
  /// A bitmap of the given size, filled black.
  TBitmap(int AWidth, int AHeight);
  ~TBitmap() override;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int Value) override { SetSize(Value, FHeight); }
  void SetHeight(int Value) override { SetSize(FWidth, Value); }
  /// Resizes; the overlapping top-left part keeps its pixels, new pixels are black.
  /// Raises EInvalidGraphic for negative sizes or sizes beyond the limits above.
  void SetSize(int AWidth, int AHeight);
  bool Empty() const override { return FWidth == 0 || FHeight == 0; }

  /// The canvas that draws into the bitmap (created on first use, owned by the bitmap;
  /// it stays valid across SetSize).
  TCanvas& Canvas();

  /// Row Y (0 = top); raises EInvalidGraphic "Scan line index out of range" outside.
  std::uint32_t* ScanLine(int Y);
  const std::uint32_t* ScanLine(int Y) const;
  /// All pixels, row by row (null for an empty bitmap).
  std::uint32_t* Bits() { return FPixels.empty() ? nullptr : FPixels.data(); }
  const std::uint32_t* Bits() const { return FPixels.empty() ? nullptr : FPixels.data(); }
  /// Pixel (X, Y) as 0x00RRGGBB; out-of-range reads give 0 and writes are ignored.
  std::uint32_t Pixel(int X, int Y) const;
  void SetPixel(int X, int Y, std::uint32_t RGB);

  /// The alpha plane, or null when the bitmap is opaque.
  const std::uint8_t* Alpha() const { return FAlpha.empty() ? nullptr : FAlpha.data(); }
  bool HasAlpha() const { return !FAlpha.empty(); }
  /// Gives the bitmap an alpha plane (Width * Height bytes; raises EInvalidGraphic for
  /// another size), or removes it with an empty vector.
  void SetAlpha(std::vector<std::uint8_t> Alpha);

  /// When set, Draw and StretchDraw leave out pixels of TransparentColor (a $00BBGGRR
  /// TColor; default: the colour of the bottom-left pixel, as `clDefault`).
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor Value);

  /// The pixels as a device source.
  TPixelView View() const;

  /// Copies another TBitmap (pixels, alpha, transparency settings).
  void Assign(const TPersistent* Source) override;

  /// PNG files. Saving writes 8-bit RGB (RGBA with an alpha plane). Loading accepts any
  /// PNG libpng reads (palette, grey, 16-bit, interlaced; converted to 32-bit) within the
  /// size limits, and raises EInvalidGraphic with the file name and the reason for files
  /// that cannot be opened, are not PNG, are truncated or corrupt, or are too large. A
  /// failed load leaves the bitmap unchanged.
  void LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName) const override;
  /// The same for PNG data in memory (Name is used in error messages).
  void LoadFromPngData(const void* Data, std::size_t Size, const std::string& Name = "PNG data");
  std::vector<std::uint8_t> SaveToPngData() const;

  void Draw(TCanvas& Canvas, const TRect& Rect) const override;

private:
  friend class TRasterDevice;
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FPixels;
  std::vector<std::uint8_t> FAlpha;
  bool FTransparent = false;
  TColor FTransparentColor = clDefault;
  std::unique_ptr<TCanvas> FCanvas;
};

/// The header of a device-independent bitmap as StretchDIBits takes it.
struct TBitmapInfoHeader {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  /// Positive: rows stored bottom-up; negative: top-down.
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  /// 32 (B, G, R, unused) or 24 (B, G, R; rows padded to 4 bytes).
  std::uint16_t biBitCount = 32;
  std::uint32_t biCompression = 0; ///< BI_RGB only
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

inline constexpr unsigned DIB_RGB_COLORS = 0;

/// Sizes of a bitmap's device-independent form: the header and the 32-bit bottom-up
/// pixel rows.
void GetDIBSizes(const TBitmap& Bitmap, std::uint32_t& InfoHeaderSize, std::uint32_t& ImageSize);
/// Fills Info and Bits (ImageSize bytes from GetDIBSizes) with the bitmap as a 32-bit
/// bottom-up DIB. Returns false for an empty bitmap.
bool GetDIB(const TBitmap& Bitmap, TBitmapInfoHeader& Info, void* Bits);

} // namespace korva::host
