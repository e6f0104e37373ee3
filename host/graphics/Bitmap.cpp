/*
 * Holds a picture as rows of 32-bit 0x00RRGGBB pixels, top row first, with an optional separate
 * plane of one alpha byte per pixel; an empty plane means opaque. SetSize, Assign, SetAlpha and
 * LoadFromPngData replace this state and then call Changed(), whereas SetPixel and writes through
 * ScanLine do not. The plane, when present, must have as many entries as there are pixels, since
 * drawing and saving index both together. File loading and saving go through the in-memory PNG
 * routines, and GetDIB exports the pixels with the row order reversed.
 */
#include "host/graphics/Bitmap.h"

#include "host/graphics/Canvas.h"
#include "host/graphics/RasterDevice.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace korva::host {

namespace {

// Zero sides pass, so an empty bitmap is a valid size. The product is taken in 64 bits because two
// sides within their own limit could still overflow an int.
void CheckSize(int W, int H) {
  if (W < 0 || H < 0 || W > MaxBitmapSide || H > MaxBitmapSide ||
      std::int64_t{W} * H > MaxBitmapPixels)
    throw EInvalidGraphic("Invalid bitmap size " + std::to_string(W) + " x " + std::to_string(H));
}

// $00BBGGRR -> 0x00RRGGBB.
std::uint32_t ToPixel(TColorRef c) {
  // Swaps the outer bytes and keeps the middle one, dropping the top byte: red, $000000FF, becomes
  // 0x00FF0000.
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

} // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int AWidth, int AHeight) {
  SetSize(AWidth, AHeight);
}

TBitmap::~TBitmap() = default;

// Keeps the overlapping top left part; added area is black, and opaque if there is an alpha plane.
// The new buffers are complete before any member changes, so a failed allocation leaves the old
// picture intact.
void TBitmap::SetSize(int AWidth, int AHeight) {
  CheckSize(AWidth, AHeight);
  if (AWidth == FWidth && AHeight == FHeight) return;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(AWidth) * AHeight, 0);
  std::vector<std::uint8_t> alpha;
  if (!FAlpha.empty()) alpha.assign(pixels.size(), 255);
  const int w = std::min(AWidth, FWidth), h = std::min(AHeight, FHeight);
  for (int y = 0; y < h; ++y) {
    // Rows are copied one at a time because their start moves with the width: going from 4 to 6
    // pixels wide, row 1 moves from index 4 to index 6.
    std::copy_n(FPixels.data() + static_cast<std::size_t>(y) * FWidth, w,
                pixels.data() + static_cast<std::size_t>(y) * AWidth);
    if (!alpha.empty())
      std::copy_n(FAlpha.data() + static_cast<std::size_t>(y) * FWidth, w,
                  alpha.data() + static_cast<std::size_t>(y) * AWidth);
  }
  FPixels = std::move(pixels);
  FAlpha = std::move(alpha);
  FWidth = AWidth;
  FHeight = AHeight;
  Changed();
}

TCanvas& TBitmap::Canvas() {
  // The canvas is built on first request, so a bitmap that is never drawn on does not pay for one.
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(std::make_unique<TRasterDevice>(*this));
  return *FCanvas;
}

// The pointer covers FWidth pixels and goes stale once SetSize, Assign or a load replaces the
// pixel buffer.
std::uint32_t* TBitmap::ScanLine(int Y) {
  if (Y < 0 || Y >= FHeight) throw EInvalidGraphic("Scan line index out of range");
  return FPixels.data() + static_cast<std::size_t>(Y) * FWidth;
}

const std::uint32_t* TBitmap::ScanLine(int Y) const {
  if (Y < 0 || Y >= FHeight) throw EInvalidGraphic("Scan line index out of range");
  return FPixels.data() + static_cast<std::size_t>(Y) * FWidth;
}

// Outside the picture the result is 0, the same as a black pixel. The mask drops a top byte that a
// caller may have written through ScanLine.
std::uint32_t TBitmap::Pixel(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  return FPixels[static_cast<std::size_t>(Y) * FWidth + X] & 0xFFFFFFu;
}

void TBitmap::SetPixel(int X, int Y, std::uint32_t RGB) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  FPixels[static_cast<std::size_t>(Y) * FWidth + X] = RGB & 0xFFFFFFu;
}

// An empty vector removes the plane and makes the picture opaque again.
void TBitmap::SetAlpha(std::vector<std::uint8_t> Alpha) {
  if (!Alpha.empty() && Alpha.size() != FPixels.size())
    throw EInvalidGraphic("The alpha plane does not match the bitmap size");
  FAlpha = std::move(Alpha);
  Changed();
}

void TBitmap::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed();
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == FTransparentColor) return;
  FTransparentColor = Value;
  Changed();
}

TPixelView TBitmap::View() const {
  return TPixelView{Bits(), FWidth, FHeight, FWidth, Alpha()};
}

// Copies pixels, alpha and transparency settings but not the canvas, so each bitmap keeps its own.
// Sources of another type are left to TGraphic.
void TBitmap::Assign(const TPersistent* Source) {
  if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
    if (b == this) return;
    FPixels = b->FPixels;
    FAlpha = b->FAlpha;
    FWidth = b->FWidth;
    FHeight = b->FHeight;
    FTransparent = b->FTransparent;
    FTransparentColor = b->FTransparentColor;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas& Canvas, const TRect& Rect) const {
  if (Empty()) return;
  const TRect src{0, 0, FWidth, FHeight};
  if (FTransparent) {
    // The transparent colour becomes a one-bit alpha plane for the blend.
    const std::uint32_t key = FTransparentColor == clDefault
                                  ? Pixel(0, FHeight - 1)
                                  : ToPixel(ColorToRGB(FTransparentColor));
    // With clDefault the bottom left pixel supplies the key colour. The plane is a temporary one,
    // so FAlpha is not altered by drawing.
    std::vector<std::uint8_t> alpha(FPixels.size());
    for (std::size_t i = 0; i < FPixels.size(); ++i) {
      const std::uint8_t a = FAlpha.empty() ? 255 : FAlpha[i];
      // Pixels of the key colour get alpha 0; the others keep their own alpha, or 255 without a
      // plane.
      alpha[i] = (FPixels[i] & 0xFFFFFFu) == key ? 0 : a;
    }
    TPixelView view = View();
    view.Alpha = alpha.data();
    // Passes true even when the bitmap has no plane of its own, because the view now points at the
    // temporary one. That plane lives only until this function returns.
    Canvas.Device().StretchBlt(Rect, view, src, SRCCOPY, Canvas.Brush().Data(), true);
    return;
  }
  Canvas.Device().StretchBlt(Rect, View(), src, SRCCOPY, Canvas.Brush().Data(), HasAlpha());
}

// ---- PNG

void TBitmap::LoadFromPngData(const void* Data, std::size_t Size, const std::string& Name) {
  // Always throws, so the code after a call to it can rely on the check having passed.
  auto fail = [&](const std::string& why) -> void {
    throw EInvalidGraphic("Cannot load " + Name + ": " + why);
  };
  // The length is tested before png_sig_cmp reads eight bytes; an empty file ends here too.
  if (!Data || Size < 8 || png_sig_cmp(static_cast<png_const_bytep>(Data), 0, 8) != 0)
    fail("not a PNG file");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, Data, Size)) {
    const std::string why = image.message;
    png_image_free(&image);
    fail("corrupt PNG file (" + why + ")");
  }
  // The dimensions come from the header alone, so they are checked before memory is allocated for
  // them. png_image_free must precede fail, which throws and would otherwise leak libpng's state.
  if (image.width > static_cast<png_uint_32>(MaxBitmapSide) ||
      image.height > static_cast<png_uint_32>(MaxBitmapSide) ||
      std::uint64_t{image.width} * image.height > static_cast<std::uint64_t>(MaxBitmapPixels)) {
    png_image_free(&image);
    fail("the picture is too large (" + std::to_string(image.width) + " x " +
         std::to_string(image.height) + ")");
  }
  // Must be read before the next line, since PNG_FORMAT_BGRA has the alpha flag set for every
  // picture.
  const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), w * 4, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    fail("truncated or corrupt PNG file (" + why + ")");
  }
  std::vector<std::uint8_t> alpha;
  if (hasAlpha) alpha.resize(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // libpng stored the bytes as B, G, R, A, which a little-endian machine reads as 0xAARRGGBB, so
    // alpha is in the top byte. It is then cleared to keep the 0x00RRGGBB form.
    if (hasAlpha) alpha[i] = static_cast<std::uint8_t>(pixels[i] >> 24);
    pixels[i] &= 0xFFFFFFu;
  }
  // Members change only after decoding has succeeded, so a failed load keeps the previous picture.
  FPixels = std::move(pixels);
  FAlpha = std::move(alpha);
  FWidth = w;
  FHeight = h;
  Changed();
}

std::vector<std::uint8_t> TBitmap::SaveToPngData() const {
  if (Empty()) throw EInvalidGraphic("Cannot save an empty bitmap as PNG");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(FWidth);
  image.height = static_cast<png_uint_32>(FHeight);
  // Opaque pictures are written as RGB, pictures with an alpha plane as RGBA.
  const int channels = HasAlpha() ? 4 : 3;
  image.format = HasAlpha() ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<std::uint8_t> buf(FPixels.size() * channels);
  for (std::size_t i = 0; i < FPixels.size(); ++i) {
    // Shifts give B, G, R order on any machine: 0x00112233 is stored as 33, 22, 11 in hex.
    std::uint8_t* d = &buf[i * channels];
    d[0] = static_cast<std::uint8_t>(FPixels[i]);
    d[1] = static_cast<std::uint8_t>(FPixels[i] >> 8);
    d[2] = static_cast<std::uint8_t>(FPixels[i] >> 16);
    if (channels == 4) d[3] = FAlpha[i];
  }
  // Rows are packed without padding: 5 opaque pixels take 15 bytes.
  const png_int_32 stride = FWidth * channels;
  png_alloc_size_t size = 0;
  // This libpng macro takes the addresses of image and size itself. It only measures the output;
  // the second call writes it and updates size, to which the buffer is then trimmed.
  if (!png_image_write_get_memory_size(image, size, 0, buf.data(), stride, nullptr))
    throw EInvalidGraphic(std::string("Cannot write PNG data: ") + image.message);
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, buf.data(), stride, nullptr))
    throw EInvalidGraphic(std::string("Cannot write PNG data: ") + image.message);
  out.resize(size);
  return out;
}

void TBitmap::LoadFromFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EInvalidGraphic("Cannot open \"" + FileName + "\"");
  std::vector<char> data;
  // A failed read (a folder opens like a file and fails at the first one) comes from
  // the stream library as its own exception.
  try {
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::bad_alloc&) {
    // Running out of memory is passed on as it is, not reported as an unreadable file.
    throw;
  } catch (const std::exception&) {
    // Turns the exception into the stream's bad state, so the one test below covers both ways a
    // read can fail.
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) throw EInvalidGraphic("Cannot read \"" + FileName + "\"");
  LoadFromPngData(data.data(), data.size(), "\"" + FileName + "\"");
}

void TBitmap::SaveToFile(const std::string& FileName) const {
  // Encoding comes before opening, because opening truncates: an empty bitmap or a PNG error
  // leaves an existing file as it was.
  const std::vector<std::uint8_t> data = SaveToPngData();
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EInvalidGraphic("Cannot create \"" + FileName + "\"");
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Closing flushes the buffered data, so a failure at that point, such as a full disk, is still
  // seen by the test below.
  out.close();
  if (!out) throw EInvalidGraphic("Cannot write \"" + FileName + "\"");
}

// ---- Device-independent form

void GetDIBSizes(const TBitmap& Bitmap, std::uint32_t& InfoHeaderSize, std::uint32_t& ImageSize) {
  InfoHeaderSize = 40;
  // Four bytes per pixel need no row padding: 3 x 2 pixels take 24 bytes.
  ImageSize = static_cast<std::uint32_t>(std::uint64_t{4} * Bitmap.Width() * Bitmap.Height());
}

// Bits must have room for the ImageSize that GetDIBSizes reports. On false, Info is left
// untouched. The alpha plane is not exported.
bool GetDIB(const TBitmap& Bitmap, TBitmapInfoHeader& Info, void* Bits) {
  if (Bitmap.Empty() || !Bits) return false;
  Info = TBitmapInfoHeader{};
  Info.biWidth = Bitmap.Width();
  Info.biHeight = Bitmap.Height();
  Info.biBitCount = 32;
  Info.biSizeImage =
      static_cast<std::uint32_t>(std::uint64_t{4} * Bitmap.Width() * Bitmap.Height());
  auto* out = static_cast<std::uint8_t*>(Bits);
  const std::size_t rowBytes = static_cast<std::size_t>(Bitmap.Width()) * 4;
  // A positive biHeight means the bottom row comes first, so with height 3 row 0 is written to
  // position 2.
  for (int y = 0; y < Bitmap.Height(); ++y)
    std::memcpy(out + static_cast<std::size_t>(Bitmap.Height() - 1 - y) * rowBytes,
                Bitmap.ScanLine(y), rowBytes);
  return true;
}

} // namespace korva::host
