// A scene with every kind of shape the day view and its printer draw, compared with its
// reference picture.
#include "host/graphics/Graphics.h"
#include "tests/graphics/TestPaths.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace korva::host;

TEST(GoldenScene, ShapesPensAndModes) {
  TBitmap b(240, 160);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clWindow);
  c.FillRect({0, 0, 240, 160});

  // A grid of cells: lines with their end points left out meet exactly at the corners.
  c.Pen().SetColor(clSilver);
  for (int x = 0; x <= 120; x += 30) {
    c.MoveTo(x, 0);
    c.LineTo(x, 80);
  }
  for (int y = 0; y <= 80; y += 16) {
    c.MoveTo(0, y);
    c.LineTo(121, y);
  }
  // A raised frame: shadow right and bottom, highlight top and left, on a button face.
  c.Brush().SetColor(clBtnFace);
  c.FillRect({130, 4, 230, 24});
  c.Pen().SetColor(clBtnShadow);
  c.MoveTo(229, 4);
  c.LineTo(229, 24);
  c.MoveTo(130, 23);
  c.LineTo(230, 23);
  c.Pen().SetColor(clBtnHighlight);
  c.MoveTo(130, 4);
  c.LineTo(230, 4);
  c.MoveTo(130, 4);
  c.LineTo(130, 24);
  // An appointment block: framed, a bar on the left, grab handles.
  c.Pen().SetColor(clBlack);
  c.Brush().SetColor(static_cast<TColor>(0xC0FFC0));
  c.Rectangle(32, 17, 89, 63);
  c.Brush().SetColor(clBlue);
  c.FillRect({33, 18, 38, 62});
  c.Brush().SetColor(clGray);
  c.Rectangle(36, 17, 86, 21);
  c.Rectangle(36, 59, 86, 63);
  // Pen styles and widths.
  const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
  c.Brush().SetColor(clWhite);
  for (int i = 0; i < 5; ++i) {
    c.Pen().SetStyle(styles[i]);
    c.Pen().SetColor(clNavy);
    c.MoveTo(130, 32 + i * 6);
    c.LineTo(230, 32 + i * 6);
  }
  c.Pen().SetStyle(psSolid);
  for (int w = 1; w <= 5; ++w) {
    c.Pen().SetWidth(w);
    c.Pen().SetColor(clMaroon);
    c.MoveTo(130 + (w - 1) * 20, 70);
    c.LineTo(140 + (w - 1) * 20, 100);
  }
  c.Pen().SetWidth(1);
  // Diagonals in every octant from one centre.
  c.Pen().SetColor(clGreen);
  const TPoint ends[] = {{60, 100}, {40, 95}, {35, 120}, {40, 145}, {60, 150},
                         {80, 145}, {85, 120}, {80, 95}};
  for (const TPoint& e : ends) {
    c.MoveTo(60, 122);
    c.LineTo(e.X, e.Y);
  }
  // A dotted focus outline made of single inverted pixels.
  c.Pen().SetMode(pmNot);
  bool on = true;
  const TRect f{3, 85, 25, 101};
  auto dot = [&](int x, int y) {
    if (on) c.SetPixels(x, y, clBlack);
    on = !on;
  };
  for (int x = f.Left; x < f.Right; ++x) dot(x, f.Top);
  for (int y = f.Top + 1; y < f.Bottom; ++y) dot(f.Right - 1, y);
  for (int x = f.Right - 2; x >= f.Left; --x) dot(x, f.Bottom - 1);
  for (int y = f.Bottom - 2; y > f.Top; --y) dot(f.Left, y);
  // A drag outline in xor over the grid and the block, and a not-xor column line.
  c.Pen().SetMode(pmXor);
  c.Pen().SetStyle(psDot);
  c.Pen().SetColor(clWhite);
  c.Brush().SetStyle(bsClear);
  c.Rectangle(50, 40, 110, 75);
  c.Pen().SetStyle(psSolid);
  c.Pen().SetMode(pmNotXor);
  c.Pen().SetColor(clBlack); // not-xor with black inverts
  c.Pen().SetWidth(3);
  c.MoveTo(120, 0);
  c.LineTo(120, 80);
  c.Pen().SetWidth(1);
  c.Pen().SetMode(pmCopy);
  // Drawing moved by the viewport origin and limited by a clip rectangle.
  SetViewportOrgEx(c, 150, 110, nullptr);
  c.SetClipRect({0, 0, 60, 30});
  c.Brush().SetColor(clYellow);
  c.Pen().SetColor(clRed);
  c.Rectangle(-10, -10, 40, 20);
  c.Brush().SetColor(clAqua);
  c.Rectangle(30, 10, 90, 60);
  EXPECT_TRUE(korva::host::test::MatchesGolden(b, "graphics/scene-shapes", 0));
}

TEST(GoldenScene, DisabledPaintBufferIsGreyed) {
  // A coloured buffer with text, copied as it is (enabled) and through DrawState (disabled).
  TBitmap buffer(120, 40);
  TCanvas& b = buffer.Canvas();
  b.Brush().SetColor(clWindow);
  b.FillRect({0, 0, 120, 40});
  b.Brush().SetColor(static_cast<TColor>(0x80C0FF));
  b.Pen().SetColor(clNavy);
  b.Rectangle(4, 4, 60, 36);
  b.Brush().SetColor(clBlue);
  b.FillRect({64, 4, 116, 20});
  b.Brush().SetStyle(bsClear);
  b.Font().SetName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  b.TextOut(8, 12, "Lunch");
  b.Font().SetColor(clRed);
  b.TextOut(66, 22, "Call");
  TBitmap out(120, 84);
  BitBlt(out.Canvas(), 0, 0, 120, 40, b, 0, 0, SRCCOPY);
  EXPECT_TRUE(DrawState(out.Canvas(), buffer, 0, 44, 0, 0, DST_BITMAP | DSS_UNION | DSS_DISABLED));
  for (int y = 44; y < 84; ++y)
    for (int x = 0; x < 120; ++x) {
      const std::uint32_t p = out.Pixel(x, y);
      const int r = p >> 16, g = (p >> 8) & 0xFF, bl = p & 0xFF;
      ASSERT_LE(std::max({r, g, bl}) - std::min({r, g, bl}), 12) << "grey at " << x << "," << y;
    }
  EXPECT_TRUE(korva::host::test::MatchesGolden(out, "graphics/disabled-buffer", 0));
}

TEST(GoldenScene, AMismatchWritesTheActualAndADifferencePicture) {
  if (const char* update = std::getenv("KORVA_UPDATE_GOLDEN"); update && *update == '1')
    GTEST_SKIP() << "would overwrite a reference picture";
  TBitmap picture;
  picture.LoadFromFile(korva::test::SourcePath("tests/golden/graphics/disabled-buffer.png"));
  picture.SetPixel(5, 5, 0xFF00FF);
  const std::string actual = korva::test::TestOutPath("disabled-buffer.actual.png");
  const std::string diff = korva::test::TestOutPath("disabled-buffer.diff.png");
  std::remove(actual.c_str());
  std::remove(diff.c_str());
  const auto result = korva::host::test::MatchesGolden(picture, "graphics/disabled-buffer", 0);
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("1 pixels differ"), std::string::npos)
      << result.message();
  TBitmap d;
  d.LoadFromFile(diff);
  EXPECT_EQ(d.Pixel(5, 5), 0xFF0000u) << "the differing pixel is red";
  EXPECT_NE(d.Pixel(6, 5), 0xFF0000u);
  TBitmap a;
  a.LoadFromFile(actual);
  EXPECT_EQ(a.Pixel(5, 5), 0xFF00FFu);
  EXPECT_TRUE(korva::host::test::MatchesGolden(picture, "graphics/disabled-buffer", 255))
      << "within tolerance";
}
