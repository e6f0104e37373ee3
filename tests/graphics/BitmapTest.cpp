// TBitmap sizes and pixels, its canvas, PNG files (good, bad and hostile).
#include "host/graphics/Graphics.h"
#include "tests/graphics/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <zlib.h>

using namespace korva::host;
using korva::test::TestOutPath;

namespace {

void WriteFile(const std::string& Path, const std::vector<std::uint8_t>& Data) {
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

// A PNG chunk with its length and CRC.
void Chunk(std::vector<std::uint8_t>& Out, const char* Type, const std::vector<std::uint8_t>& Data) {
  // Most significant byte first, as PNG stores numbers: 13 goes out as 00 00 00 0D.
  auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) Out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  // The length counts the data alone, not the four type bytes or the CRC.
  be32(static_cast<std::uint32_t>(Data.size()));
  // Taken after the length is written, because the CRC covers only the type and the data.
  const std::size_t start = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  Out.insert(Out.end(), Data.begin(), Data.end());
  be32(static_cast<std::uint32_t>(crc32(0, Out.data() + start, static_cast<uInt>(Out.size() - start))));
}

// A PNG whose header claims Width x Height with no real image data behind it.
std::vector<std::uint8_t> HeaderOnlyPng(std::uint32_t Width, std::uint32_t Height) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  for (std::uint32_t v : {Width, Height})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
  // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace all 0. With the
  // two sizes this makes the 13 bytes an IHDR must have.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  // Chunk gives each part a correct CRC, so a loader has to refuse the picture for its size or its
  // missing pixels, not for a checksum.
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00});
  Chunk(png, "IEND", {});
  return png;
}

} // namespace

TEST(Bitmap, AnySizeIncludingEmpty) {
  TBitmap empty;
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.Bits(), nullptr);
  empty.Canvas().FillRect({0, 0, 10, 10}); // drawing on nothing is harmless
  empty.Canvas().TextOut(0, 0, "x");
  EXPECT_EQ(empty.Canvas().Pixels(0, 0), clNone);
  // One side of zero is enough to make a bitmap empty; it is not an error as a negative side is.
  TBitmap wide(5, 0);
  EXPECT_TRUE(wide.Empty());
  EXPECT_THROW(TBitmap(-1, 4), EInvalidGraphic);
  EXPECT_THROW(TBitmap(MaxBitmapSide + 1, 1), EInvalidGraphic);
  // 400 million pixels, about 1.6 GB at four bytes each, must be refused by the constructor.
  EXPECT_THROW(TBitmap(20000, 20000), EInvalidGraphic);
}

TEST(Bitmap, SetSizeKeepsTheOverlapAndTheCanvas) {
  TBitmap b(3, 2);
  // The address is kept to show that SetSize resizes in place and a held canvas pointer stays
  // valid.
  TCanvas* canvas = &b.Canvas();
  b.SetPixel(2, 1, 0x123456);
  int changes = 0;
  // Attached after SetPixel, so the count covers SetSize alone.
  b.OnChange = [&](TObject*) { ++changes; };
  b.SetSize(5, 4);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Pixel(2, 1), 0x123456u);
  // Pixels gained by growing start as zero.
  EXPECT_EQ(b.Pixel(4, 3), 0u);
  EXPECT_EQ(&b.Canvas(), canvas);
  b.Canvas().Brush().SetColor(clRed);
  b.Canvas().FillRect({0, 0, 5, 4});
  // Pixels are 0xRRGGBB while a TColor holds red in its low byte, so clRed reads back as 0xFF0000.
  EXPECT_EQ(b.Pixel(4, 3), 0xFF0000u) << "the canvas draws into the new size";
  EXPECT_EQ(b.ScanLine(1)[2], 0xFF0000u);
  EXPECT_THROW(b.ScanLine(4), EInvalidGraphic);
  // Pixel answers 0 outside the bitmap, whereas ScanLine throws for a row past the end, such as
  // row 4 of 4.
  EXPECT_EQ(b.Pixel(99, 0), 0u);
  b.SetSize(0, 0);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, PngRoundTripKeepsPixelsAndAlpha) {
  TBitmap b(7, 5);
  // Each pixel gets its own value and no channel carries into the next: the largest, at (6, 4), is
  // 0xDECC07. Swapped rows, columns or channels would therefore show.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) b.SetPixel(x, y, static_cast<std::uint32_t>(x * 0x250000 + y * 0x3300 + 7));
  const std::string path = TestOutPath("roundtrip.png");
  b.SaveToFile(path);
  TBitmap back;
  back.LoadFromFile(path);
  ASSERT_EQ(back.Width(), 7);
  ASSERT_EQ(back.Height(), 5);
  EXPECT_FALSE(back.HasAlpha());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(back.Pixel(x, y), b.Pixel(x, y));
  // One alpha byte per pixel, 7 * 5 = 35, row by row. The steps of 7 end at 34 * 7 = 238, so no
  // value wraps and index 34 belongs to pixel (6, 4).
  std::vector<std::uint8_t> alpha(35);
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<std::uint8_t>(i * 7);
  b.SetAlpha(alpha);
  TBitmap withAlpha;
  const auto data = b.SaveToPngData();
  withAlpha.LoadFromPngData(data.data(), data.size());
  ASSERT_TRUE(withAlpha.HasAlpha());
  EXPECT_EQ(withAlpha.Alpha()[34], alpha[34]);
  // The colour comes back unscaled although this pixel's alpha is 238, so colours are not stored
  // premultiplied.
  EXPECT_EQ(withAlpha.Pixel(6, 4), b.Pixel(6, 4));
  EXPECT_THROW(b.SetAlpha(std::vector<std::uint8_t>(3)), EInvalidGraphic);
  EXPECT_THROW(TBitmap().SaveToPngData(), EInvalidGraphic);
}

TEST(Bitmap, BadPngFilesGiveClearErrorsAndChangeNothing) {
  TBitmap good(4, 4);
  good.SetPixel(1, 1, 0xABCDEF);
  const auto valid = good.SaveToPngData();
  std::vector<std::uint8_t> truncated(valid.begin(), valid.begin() + valid.size() / 2);
  std::vector<std::uint8_t> corrupt = valid;
  corrupt[corrupt.size() / 2 + 4] ^= 0x5A; // inside the image data: CRC or inflate fails
  // Expect is a part of the message that must appear. The looser "PNG file" leaves open which
  // check or decoding step reports the damage.
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Data;
    const char* Expect;
  } cases[] = {
      {"empty", {}, "not a PNG file"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PNG file"},
      {"truncated", truncated, "PNG file"},
      {"corrupt", corrupt, "PNG file"},
      {"huge", HeaderOnlyPng(30000, 30000), "too large"},
      {"no data", HeaderOnlyPng(4, 4), "PNG file"},
  };
  for (const auto& c : cases) {
    // Size and marked pixel differ from those of the PNGs built above, so a load that fails
    // halfway but has already touched the target is noticed.
    TBitmap target(2, 3);
    target.SetPixel(1, 2, 0x112233);
    const std::string path = TestOutPath(std::string("bad-") + c.Name + ".png");
    WriteFile(path, c.Data);
    try {
      target.LoadFromFile(path);
      ADD_FAILURE() << c.Name << " loaded";
    } catch (const EInvalidGraphic& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find(c.Expect), std::string::npos) << c.Name << ": " << msg;
      EXPECT_NE(msg.find(path), std::string::npos) << "names the file: " << msg;
    }
    EXPECT_EQ(target.Width(), 2) << c.Name;
    EXPECT_EQ(target.Pixel(1, 2), 0x112233u) << c.Name;
  }
  TBitmap b;
  try {
    b.LoadFromFile("/nonexistent/picture.png");
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Cannot open \"/nonexistent/picture.png\"");
  }
  EXPECT_THROW(good.SaveToFile("/nonexistent/dir/out.png"), EInvalidGraphic);
}

TEST(Bitmap, DrawBlendsAlphaAndLeavesOutTheTransparentColour) {
  TBitmap pic(2, 1);
  pic.SetPixel(0, 0, 0xFF0000);
  pic.SetPixel(1, 0, 0x0000FF);
  TBitmap dst(2, 1);
  dst.Canvas().Brush().SetColor(clWhite);
  dst.Canvas().FillRect({0, 0, 2, 1});
  // Half-covering red over white gives (0 * 128 + 255 * 127) / 255 = 127 in green and blue, hence
  // 0xFF7F7F. Alpha 0 leaves the second pixel white.
  pic.SetAlpha({128, 0});
  dst.Canvas().Draw(0, 0, pic);
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF7F7Fu);
  EXPECT_EQ(dst.Pixel(1, 0), 0xFFFFFFu);
  // An empty vector drops the alpha, so the second pixel, invisible before, is now drawn in blue.
  // The first keeps the blend from the earlier Draw because its red is skipped.
  pic.SetAlpha({});
  pic.SetTransparent(true);
  pic.SetTransparentColor(clRed);
  dst.Canvas().Draw(0, 0, pic);
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF7F7Fu) << "red is transparent";
  EXPECT_EQ(dst.Pixel(1, 0), 0x0000FFu);
  // StretchDraw over a larger rectangle.
  TBitmap big(4, 2);
  pic.SetTransparent(false);
  // Doubling both sides turns each source pixel into a 2 x 2 block: columns 0 and 1 are red, 2 and
  // 3 blue.
  big.Canvas().StretchDraw({0, 0, 4, 2}, pic);
  EXPECT_EQ(big.Pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(big.Pixel(2, 0), 0x0000FFu);
}

TEST(Bitmap, AssignCopiesPixels) {
  TBitmap a(3, 3), b;
  a.SetPixel(2, 2, 0x010203);
  b.Assign(&a);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Pixel(2, 2), 0x010203u);
  // Changing the source afterwards proves that the copy does not share its pixels.
  a.SetPixel(2, 2, 0);
  EXPECT_EQ(b.Pixel(2, 2), 0x010203u);
  TFont font;
  EXPECT_THROW(b.Assign(&font), EConvertError);
}
