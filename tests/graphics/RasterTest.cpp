// Exact pixel rules of the raster device: edges, line end points, pen widths and styles,
// pen modes, clipping, origin and blits.
#include "host/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korva::host;

namespace {

// A white bitmap of W x H.
struct TPaper {
  TBitmap Bitmap;
  TPaper(int W, int H) : Bitmap(W, H) {
    Bitmap.Canvas().Brush().SetColor(clWhite);
    Bitmap.Canvas().FillRect({0, 0, W, H});
  }
  TCanvas& Canvas() { return Bitmap.Canvas(); }
  // The picture as rows of '#' (pixel not white) and '.' (white).
  std::string Rows() const {
    std::string s;
    for (int y = 0; y < Bitmap.Height(); ++y) {
      for (int x = 0; x < Bitmap.Width(); ++x) s += Bitmap.Pixel(x, y) == 0xFFFFFF ? '.' : '#';
      s += '\n';
    }
    return s;
  }
};

std::string Join(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) (s += r) += '\n';
  return s;
}

} // namespace

TEST(Raster, FillRectExcludesRightAndBottom) {
  TPaper p(6, 5);
  p.Canvas().Brush().SetColor(clBlack);
  p.Canvas().FillRect({1, 1, 4, 3});
  EXPECT_EQ(p.Rows(), Join({"......", ".###..", ".###..", "......", "......"}));
  // Empty and inverted rectangles paint nothing.
  p.Canvas().FillRect({5, 1, 5, 4});
  p.Canvas().FillRect({5, 4, 4, 3});
  EXPECT_EQ(p.Rows(), Join({"......", ".###..", ".###..", "......", "......"}));
}

TEST(Raster, LineToLeavesOutTheEndPoint) {
  TPaper p(7, 5);
  p.Canvas().MoveTo(1, 1);
  p.Canvas().LineTo(5, 1);
  p.Canvas().MoveTo(1, 2);
  p.Canvas().LineTo(5, 4); // shallow diagonal
  EXPECT_EQ(p.Rows(), Join({".......", ".####..", ".##....", "...##..", "......."}));
  EXPECT_EQ(p.Canvas().PenPos(), Point(5, 4));
  // A line to its own start draws nothing.
  TPaper q(3, 3);
  q.Canvas().MoveTo(1, 1);
  q.Canvas().LineTo(1, 1);
  EXPECT_EQ(q.Rows(), Join({"...", "...", "..."}));
}

TEST(Raster, LinesRunTheSameBackwardsAndDiagonally) {
  TPaper p(6, 6);
  p.Canvas().MoveTo(0, 0);
  p.Canvas().LineTo(5, 5);
  EXPECT_EQ(p.Rows(), Join({"#.....", ".#....", "..#...", "...#..", "....#.", "......"}));
  TPaper q(6, 3);
  q.Canvas().MoveTo(5, 1);
  q.Canvas().LineTo(0, 1);
  EXPECT_EQ(q.Rows(), Join({"......", ".#####", "......"}));
}

TEST(Raster, FillRectAroundLeavesItsHolesAlone) {
  TPaper p(8, 6);
  p.Canvas().Brush().SetColor(clBlack);
  // Two holes, overlapping each other, one reaching out of the rectangle.
  FillRectAround(p.Canvas(), {1, 1, 7, 5}, {{2, 2, 4, 4}, {3, 3, 9, 4}, {0, 0, 0, 0}});
  EXPECT_EQ(p.Rows(),
            Join({"........", ".######.", ".#..###.", ".#......", ".######.", "........"}));
}

TEST(Raster, RectangleOutlinesItsOutermostPixelsAndFillsInside) {
  TPaper p(6, 5);
  p.Canvas().Brush().SetColor(clRed);
  p.Canvas().Rectangle(1, 0, 5, 4);
  EXPECT_EQ(p.Rows(), Join({".####.", ".####.", ".####.", ".####.", "......"}));
  EXPECT_EQ(p.Canvas().Pixels(2, 1), clRed);
  EXPECT_EQ(p.Canvas().Pixels(1, 1), clBlack);
  // A clear brush keeps the inside.
  TPaper q(4, 4);
  q.Canvas().Brush().SetStyle(bsClear);
  q.Canvas().Rectangle(0, 0, 4, 4);
  EXPECT_EQ(q.Canvas().Pixels(1, 1), clWhite);
  EXPECT_EQ(q.Rows(), Join({"####", "#..#", "#..#", "####"}));
}

TEST(Raster, RectangleWithoutOutlineEndsOnePixelShort) {
  TPaper p(5, 4);
  p.Canvas().Pen().SetStyle(psClear);
  p.Canvas().Brush().SetColor(clBlack);
  p.Canvas().Rectangle(0, 0, 4, 3);
  EXPECT_EQ(p.Rows(), Join({"###..", "###..", ".....", "....."}));
}

TEST(Raster, FrameRectUsesTheBrush) {
  TPaper p(5, 4);
  p.Canvas().Brush().SetColor(clBlue);
  p.Canvas().FrameRect({0, 0, 5, 4});
  EXPECT_EQ(p.Rows(), Join({"#####", "#...#", "#...#", "#####"}));
  EXPECT_EQ(p.Canvas().Pixels(4, 3), clBlue);
}

// Dots of three pixels and gaps of three, as the reference GDI draws them on a screen.
TEST(Raster, DottedPenDrawsThreeOnThreeOff) {
  TPaper p(9, 3);
  p.Canvas().Pen().SetStyle(psDot);
  p.Canvas().Brush().SetStyle(bsClear);
  p.Canvas().MoveTo(0, 1);
  p.Canvas().LineTo(9, 1);
  EXPECT_EQ(p.Rows(), Join({".........", "###...###", "........."}));
  // The pattern continues across the corner of a polyline.
  TPaper q(4, 5);
  q.Canvas().Pen().SetStyle(psDot);
  q.Canvas().Brush().SetStyle(bsClear);
  q.Canvas().Polyline({{0, 0}, {3, 0}, {3, 5}});
  EXPECT_EQ(q.Rows(), Join({"###.", "....", "....", "...#", "...#"}));
  // With a solid brush the gaps take the brush colour.
  TPaper r(4, 1);
  r.Canvas().Pen().SetStyle(psDot);
  r.Canvas().Brush().SetColor(clRed);
  r.Canvas().MoveTo(0, 0);
  r.Canvas().LineTo(4, 0);
  EXPECT_EQ(r.Canvas().Pixels(2, 0), clBlack);
  EXPECT_EQ(r.Canvas().Pixels(3, 0), clRed);
}

TEST(Raster, WidePensAreCentredAndCoverTheEndPoint) {
  // Round ends: a width-3 pen leaves out the corner pixels of its 3 x 3 square.
  TPaper p(8, 7);
  p.Canvas().Pen().SetWidth(3);
  p.Canvas().MoveTo(2, 3);
  p.Canvas().LineTo(5, 3);
  EXPECT_EQ(p.Rows(), Join({"........", "........", "..####..", ".######.", "..####..",
                            "........", "........"}));
  TPaper q(6, 6);
  q.Canvas().Pen().SetWidth(2);
  q.Canvas().MoveTo(1, 3);
  q.Canvas().LineTo(4, 3);
  EXPECT_EQ(q.Rows(), Join({"......", "......", "#####.", "#####.", "......", "......"}));
  // A vertical width-3 line, as a column-moving outline draws it.
  TPaper r(5, 4);
  r.Canvas().Pen().SetWidth(3);
  r.Canvas().MoveTo(2, 1);
  r.Canvas().LineTo(2, 2);
  EXPECT_EQ(r.Rows(), Join({"..#..", ".###.", ".###.", "..#.."}));
  // The outer corners of a wide frame are rounded the same way.
  TPaper f(9, 8);
  f.Canvas().Pen().SetWidth(3);
  f.Canvas().Brush().SetStyle(bsClear);
  f.Canvas().Rectangle(1, 1, 8, 7);
  EXPECT_EQ(f.Rows(), Join({".#######.", "#########", "#########", "###...###", "###...###",
                            "#########", "#########", ".#######."}));
}

// A single point drawn with a wide pen is the pen's tip: the circle of its width traced
// with the nearest pixels, as the desktop GDI draws it (not every pixel whose centre lies
// inside the circle).
TEST(Raster, WidePenTipsHaveTheDesktopShape) {
  struct TCase {
    int Width;
    std::vector<int> RowWidths; // pixels set in each row, top to bottom
  };
  const TCase cases[] = {
      {2, {2, 2}},
      {3, {1, 3, 1}},
      {4, {2, 4, 4, 2}},
      {6, {2, 4, 6, 6, 4, 2}},
      {9, {3, 7, 7, 9, 9, 9, 7, 7, 3}},
      {12, {4, 8, 10, 10, 12, 12, 12, 12, 10, 10, 8, 4}},
      {16, {6, 8, 12, 12, 14, 16, 16, 16, 16, 16, 16, 14, 12, 12, 8, 6}},
  };
  for (const TCase& c : cases) {
    TPaper p(24, 24);
    p.Canvas().Pen().SetWidth(c.Width);
    p.Canvas().MoveTo(12, 12);
    p.Canvas().LineTo(12, 12);
    std::vector<int> rows;
    for (int y = 0; y < 24; ++y) {
      int n = 0, first = -1, last = -1;
      for (int x = 0; x < 24; ++x)
        if (p.Bitmap.Pixel(x, y) != 0xFFFFFF) {
          ++n;
          if (first < 0) first = x;
          last = x;
        }
      if (n == 0) continue;
      rows.push_back(n);
      EXPECT_EQ(last - first + 1, n) << "width " << c.Width << ": a gap in row " << y;
      // Centred on the point (half a pixel up and left for even widths).
      EXPECT_EQ(first + last, c.Width % 2 ? 24 : 23) << "width " << c.Width << ", row " << y;
    }
    EXPECT_EQ(rows, c.RowWidths) << "width " << c.Width;
  }
}

TEST(Raster, AllSixteenPenModes) {
  // Pen $0000FF (red, 0xFF0000 as a pixel) over destination $00FF00F0 per mode.
  struct TCase {
    TPenMode Mode;
    TColorRef Expected;
  } cases[] = {
      {pmBlack, 0x000000},     {pmWhite, 0xFFFFFF},      {pmNop, 0x33CC0F},
      {pmNot, 0xCC33F0},       {pmCopy, 0x0000FF},       {pmNotCopy, 0xFFFF00},
      {pmMergePenNot, 0xCC33FF}, {pmMaskPenNot, 0x0000F0}, {pmMergeNotPen, 0xFFFF0F},
      {pmMaskNotPen, 0x33CC00}, {pmMerge, 0x33CCFF},     {pmNotMerge, 0xCC3300},
      {pmMask, 0x00000F},      {pmNotMask, 0xFFFFF0},    {pmXor, 0x33CCF0},
      {pmNotXor, 0xCC330F},
  };
  for (const auto& c : cases) {
    TPaper p(3, 1);
    p.Canvas().Brush().SetColor(static_cast<TColor>(0x33CC0F));
    p.Canvas().FillRect({0, 0, 3, 1});
    p.Canvas().Pen().SetColor(clRed);
    p.Canvas().Pen().SetMode(c.Mode);
    p.Canvas().MoveTo(0, 0);
    p.Canvas().LineTo(2, 0);
    EXPECT_EQ(p.Canvas().Pixels(1, 0), static_cast<TColor>(c.Expected))
        << "mode " << static_cast<int>(c.Mode);
    EXPECT_EQ(p.Canvas().Pixels(2, 0), 0x33CC0F) << "end point untouched";
    EXPECT_EQ(Rop2ToPenMode(PenModeToRop2(c.Mode)), c.Mode);
  }
}

TEST(Raster, XorTwiceRestoresAndPixelsHonourThePenMode) {
  TPaper p(10, 10);
  p.Canvas().Brush().SetColor(clTeal);
  p.Canvas().FillRect({2, 2, 8, 8});
  TBitmap before;
  before.Assign(&p.Bitmap);
  p.Canvas().Pen().SetMode(pmXor);
  p.Canvas().Pen().SetStyle(psDot);
  p.Canvas().Pen().SetColor(clWhite);
  p.Canvas().Brush().SetStyle(bsClear);
  for (int pass = 0; pass < 2; ++pass) {
    p.Canvas().Rectangle(1, 1, 9, 9);
    p.Canvas().MoveTo(0, 5);
    p.Canvas().LineTo(10, 5);
  }
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(p.Bitmap.Pixel(x, y), before.Pixel(x, y));
  // pmNot through Pixels inverts, so a focus outline shows on any background.
  p.Canvas().Pen().SetMode(pmNot);
  p.Canvas().SetPixels(3, 3, clBlack);
  EXPECT_EQ(p.Canvas().Pixels(3, 3), static_cast<TColor>(ColorToRGB(clTeal) ^ 0xFFFFFF));
}

TEST(Raster, ClipRectLimitsEveryPrimitive) {
  TPaper p(8, 6);
  TCanvas& c = p.Canvas();
  c.SetClipRect({2, 1, 6, 5});
  EXPECT_EQ(c.ClipRect(), Rect(2, 1, 6, 5));
  c.Brush().SetColor(clBlack);
  c.FillRect({0, 0, 8, 6});
  EXPECT_EQ(p.Rows(), Join({"........", "..####..", "..####..", "..####..", "..####..",
                            "........"}));
  c.ResetClip();
  EXPECT_EQ(c.ClipRect(), Rect(0, 0, 8, 6));
  TPaper q(8, 6);
  q.Canvas().SetClipRect({2, 1, 6, 5});
  q.Canvas().IntersectClipRect({0, 0, 4, 3});
  EXPECT_EQ(q.Canvas().ClipRect(), Rect(2, 1, 4, 3));
  q.Canvas().MoveTo(0, 2);
  q.Canvas().LineTo(8, 2);
  q.Canvas().SetPixels(7, 5, clBlack);
  q.Canvas().Brush().SetStyle(bsClear);
  q.Canvas().Rectangle(0, 0, 8, 6);
  EXPECT_EQ(q.Rows(), Join({"........", "........", "..##....", "........", "........",
                            "........"}));
}

// Lines along a row or a column are clipped as runs; each must still leave out its end
// point, run the same both ways, stop at the clip on either side and combine by pen mode.
TEST(Raster, RowAndColumnLinesClipAsRunsInBothDirections) {
  struct TCase {
    const char* Name;
    TPenMode Mode;
    TPoint From, To;
    int First, Last; // the pixels painted along the line, Last excluded (clip 1, 1, 7, 5)
  } cases[] = {
      {"right, inside", pmCopy, {2, 2}, {5, 2}, 2, 5},
      {"left, inside", pmCopy, {5, 2}, {2, 2}, 3, 6},
      {"right, cut at both ends", pmCopy, {-3, 3}, {12, 3}, 1, 7},
      {"left, the end on the clip's edge", pmCopy, {9, 4}, {1, 4}, 2, 7},
      {"down, cut at both ends", pmCopy, {3, -2}, {3, 9}, 1, 5},
      {"up, the end inside", pmCopy, {6, 4}, {6, 1}, 2, 5},
      {"a row above the clip", pmCopy, {0, 0}, {8, 0}, 0, 0},
      {"a column right of the clip", pmCopy, {7, 0}, {7, 6}, 0, 0},
      {"inverting, left", pmNot, {6, 1}, {0, 1}, 1, 7},
      {"inverting, up", pmNot, {1, 5}, {1, 0}, 1, 5},
  };
  for (const TCase& c : cases) {
    TPaper p(8, 6);
    p.Canvas().SetClipRect({1, 1, 7, 5});
    p.Canvas().Pen().SetColor(clRed);
    p.Canvas().Pen().SetMode(c.Mode);
    p.Canvas().MoveTo(c.From.X, c.From.Y);
    p.Canvas().LineTo(c.To.X, c.To.Y);
    const bool row = c.From.Y == c.To.Y;
    std::string expected;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int along = row ? x : y, across = row ? y : x;
        const bool on = across == (row ? c.From.Y : c.From.X) && along >= c.First && along < c.Last;
        expected += on ? '#' : '.';
      }
      expected += '\n';
    }
    EXPECT_EQ(p.Rows(), expected) << c.Name;
    if (c.Mode == pmNot) {
      // Inverted twice, the paper is white again.
      p.Canvas().MoveTo(c.From.X, c.From.Y);
      p.Canvas().LineTo(c.To.X, c.To.Y);
      EXPECT_EQ(p.Rows(), TPaper(8, 6).Rows()) << c.Name;
    }
  }
}

// A long polyline (more points than a line or a frame has) draws what its segments drawn
// one by one draw, for a thin and a wide pen.
TEST(Raster, ALongPolylineDrawsItsSegments) {
  std::vector<TPoint> stairs;
  for (int i = 0; i < 6; ++i) {
    stairs.push_back({2 + 4 * i, 2 + 3 * i});
    stairs.push_back({6 + 4 * i, 2 + 3 * i});
  }
  for (int width : {1, 3}) {
    TPaper whole(32, 24), parts(32, 24);
    whole.Canvas().Pen().SetWidth(width);
    whole.Canvas().Polyline(stairs);
    parts.Canvas().Pen().SetWidth(width);
    parts.Canvas().MoveTo(stairs[0].X, stairs[0].Y);
    for (std::size_t i = 1; i < stairs.size(); ++i) parts.Canvas().LineTo(stairs[i].X, stairs[i].Y);
    EXPECT_EQ(whole.Rows(), parts.Rows()) << "width " << width;
  }
}

TEST(Raster, ViewportOriginMovesLogicalCoordinatesButNotTheClip) {
  TPaper p(8, 6);
  TCanvas& c = p.Canvas();
  c.SetClipRect({0, 0, 6, 6});
  TPoint old{-1, -1};
  EXPECT_TRUE(SetViewportOrgEx(c, 3, 2, &old));
  EXPECT_EQ(old, Point(0, 0));
  EXPECT_EQ(c.ViewportOrg(), Point(3, 2));
  EXPECT_EQ(c.ClipRect(), Rect(-3, -2, 3, 4));
  c.Brush().SetColor(clBlack);
  c.FillRect({0, 0, 4, 2}); // device (3, 2) ... (7, 4), clipped at x = 6
  EXPECT_EQ(p.Rows(), Join({"........", "........", "...###..", "...###..", "........",
                            "........"}));
  EXPECT_EQ(c.Pixels(0, 0), clBlack);
  EXPECT_EQ(c.Pixels(-3, -2), clWhite);
  EXPECT_EQ(c.Pixels(-4, 0), clNone);
}

TEST(Raster, EdgesBetweenAGreenFrameOutsideAndARedFrameInside) {
  // The filled rectangle must cover the red frame and leave the green one.
  TPaper p(12, 10);
  TCanvas& c = p.Canvas();
  c.Brush().SetColor(clLime);
  c.FrameRect({2, 2, 10, 8}); // just outside (3, 3, 9, 7)
  c.Brush().SetColor(clRed);
  c.FrameRect({3, 3, 9, 7}); // just inside
  c.Brush().SetColor(clBlue);
  c.FillRect({3, 3, 9, 7});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_NE(c.Pixels(x, y), clRed) << x << "," << y;
  EXPECT_EQ(c.Pixels(2, 2), clLime);
  EXPECT_EQ(c.Pixels(9, 6), clLime);
  EXPECT_EQ(c.Pixels(8, 6), clBlue);
}

TEST(Raster, HugeAndHostileCoordinatesAreSafe) {
  TPaper p(4, 4);
  TCanvas& c = p.Canvas();
  c.MoveTo(-2000000000, -2000000000);
  c.LineTo(2000000000, 2000000000);
  c.Pen().SetWidth(50);
  c.MoveTo(-2000000000, 1);
  c.LineTo(2000000000, 1);
  c.Brush().SetColor(clBlack);
  c.FillRect({-2147483647, -2147483647, 2147483647, 2147483647});
  EXPECT_EQ(c.Pixels(3, 3), clBlack);
  SetViewportOrgEx(c, 2147483647, 2147483647, nullptr);
  c.FillRect({0, 0, 2147483647, 2147483647});
  c.SetPixels(2147483647, 2147483647, clWhite);
}

TEST(Raster, DeviceCaps) {
  TBitmap b(960, 480);
  EXPECT_EQ(GetDeviceCaps(b.Canvas(), HORZRES), 960);
  EXPECT_EQ(GetDeviceCaps(b.Canvas(), VERTRES), 480);
  EXPECT_EQ(GetDeviceCaps(b.Canvas(), LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(b.Canvas(), LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(b.Canvas(), HORZSIZE), 254);
  EXPECT_EQ(GetDeviceCaps(b.Canvas(), BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(b.Canvas(), PHYSICALOFFSETX), 0);
  EXPECT_EQ(GetDeviceCaps(b.Canvas(), 9999), 0);
}

// ---- Blits

namespace {
// A 4 x 2 source: row 0 = 1 2 3 4, row 1 = 5 6 7 8 (as 0x0000nn pixels).
struct TNumbers : TBitmap {
  TNumbers() : TBitmap(4, 2) {
    for (int i = 0; i < 8; ++i) SetPixel(i % 4, i / 4, static_cast<std::uint32_t>(i + 1));
  }
};
} // namespace

TEST(Blits, BitBltCopiesAndCombines) {
  TNumbers src;
  TBitmap dst(6, 4);
  EXPECT_TRUE(BitBlt(dst.Canvas(), 1, 1, 3, 2, src.Canvas(), 1, 0, SRCCOPY));
  EXPECT_EQ(dst.Pixel(0, 1), 0u);
  EXPECT_EQ(dst.Pixel(1, 1), 2u);
  EXPECT_EQ(dst.Pixel(3, 2), 8u);
  EXPECT_EQ(dst.Pixel(4, 1), 0u);
  BitBlt(dst.Canvas(), 1, 1, 3, 2, src.Canvas(), 1, 0, SRCINVERT);
  EXPECT_EQ(dst.Pixel(1, 1), 0u);
  BitBlt(dst.Canvas(), 0, 0, 6, 4, src.Canvas(), 0, 0, WHITENESS);
  EXPECT_EQ(dst.Pixel(5, 3), 0xFFFFFFu);
  BitBlt(dst.Canvas(), 0, 0, 2, 1, src.Canvas(), 0, 0, DSTINVERT);
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
  // A blit inside one bitmap moves pixels without smearing.
  TNumbers row;
  BitBlt(row.Canvas(), 1, 0, 3, 1, row.Canvas(), 0, 0, SRCCOPY);
  EXPECT_EQ(row.Pixel(1, 0), 1u);
  EXPECT_EQ(row.Pixel(3, 0), 3u);
}

TEST(Blits, StretchBltPicksNearestPixelsAndMirrors) {
  TNumbers src;
  TBitmap dst(8, 4);
  StretchBlt(dst.Canvas(), 0, 0, 8, 4, src.Canvas(), 0, 0, 4, 2, SRCCOPY);
  EXPECT_EQ(dst.Pixel(0, 0), 1u);
  EXPECT_EQ(dst.Pixel(1, 1), 1u);
  EXPECT_EQ(dst.Pixel(2, 0), 2u);
  EXPECT_EQ(dst.Pixel(7, 3), 8u);
  // Shrinking samples the centre of each destination pixel's share of the source.
  StretchBlt(dst.Canvas(), 0, 0, 2, 1, src.Canvas(), 0, 0, 4, 2, SRCCOPY);
  EXPECT_EQ(dst.Pixel(0, 0), 6u);
  EXPECT_EQ(dst.Pixel(1, 0), 8u);
}

// A picture of one colour stretched is a fill of what the clip lets through; one pixel
// of another colour makes it a stretch again, and a source rectangle reaching outside
// the picture still paints only where it samples the picture.
TEST(Blits, StretchingOneColourFillsExactlyWhatAStretchWould) {
  TBitmap plain(4, 4);
  plain.Canvas().Brush().SetColor(static_cast<TColor>(0x00000A));
  plain.Canvas().FillRect({0, 0, 4, 4});
  TBitmap dst(8, 6);
  dst.Canvas().SetClipRect({1, 0, 7, 5});
  StretchBlt(dst.Canvas(), 0, 1, 8, 5, plain.Canvas(), 0, 0, 4, 4, SRCCOPY);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(dst.Pixel(x, y), x >= 1 && x < 7 && y >= 1 && y < 5 ? 0x0A0000u : 0u)
          << x << "," << y;

  TBitmap spot;
  spot.Assign(&plain);
  spot.SetPixel(3, 3, 0x000001);
  TBitmap big(8, 8);
  StretchBlt(big.Canvas(), 0, 0, 8, 8, spot.Canvas(), 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(big.Pixel(5, 5), 0x0A0000u);
  EXPECT_EQ(big.Pixel(6, 6), 0x000001u);
  EXPECT_EQ(big.Pixel(7, 7), 0x000001u);

  // Source columns 2 ... 5 of a 4-wide picture: only the left half of the target samples it.
  TBitmap half(4, 2);
  StretchBlt(half.Canvas(), 0, 0, 4, 2, plain.Canvas(), 2, 0, 4, 2, SRCCOPY);
  EXPECT_EQ(half.Pixel(1, 1), 0x0A0000u);
  EXPECT_EQ(half.Pixel(2, 1), 0u);

  // A transparent picture of its own transparent colour leaves everything as it was.
  plain.SetTransparent(true);
  TBitmap under(4, 4);
  under.Canvas().StretchDraw({0, 0, 4, 4}, plain);
  EXPECT_EQ(under.Pixel(2, 2), 0u);
}

// A negative size mirrors and counts back from its start pixel, which stays inside (the
// desktop's way: a picture flipped into columns 0 ... W-1 is drawn at W - 1 with width -W).
TEST(Blits, NegativeSizesMirrorFromTheirStartPixel) {
  struct TCase {
    const char* Name;
    int X, Y, W, H;     // destination
    int SX, SY, SW, SH; // source
    const char* Rows;   // the 6 x 2 destination afterwards, 0 for untouched
  } cases[] = {
      {"plain", 1, 0, 4, 2, 0, 0, 4, 2, "012340\n056780\n"},
      {"destination width", 4, 0, -4, 2, 0, 0, 4, 2, "043210\n087650\n"},
      {"destination height", 1, 1, 4, -2, 0, 0, 4, 2, "056780\n012340\n"},
      {"source width", 1, 0, 4, 2, 3, 0, -4, 2, "043210\n087650\n"},
      {"both widths", 4, 0, -4, 2, 3, 0, -4, 2, "012340\n056780\n"},
  };
  TNumbers src;
  for (const TCase& c : cases) {
    for (bool recorded : {false, true}) {
      TBitmap dst(6, 2);
      if (recorded) { // the same through a metafile and back
        TMetafile mf;
        {
          TMetafileCanvas mc(mf, &dst.Canvas());
          StretchBlt(mc, c.X, c.Y, c.W, c.H, src.Canvas(), c.SX, c.SY, c.SW, c.SH, SRCCOPY);
        }
        dst.Canvas().Draw(0, 0, mf);
      } else {
        StretchBlt(dst.Canvas(), c.X, c.Y, c.W, c.H, src.Canvas(), c.SX, c.SY, c.SW, c.SH,
                   SRCCOPY);
      }
      std::string rows;
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) rows += static_cast<char>('0' + dst.Pixel(x, y));
        rows += '\n';
      }
      EXPECT_EQ(rows, c.Rows) << c.Name << (recorded ? ", recorded" : "");
    }
  }
}

TEST(Blits, StretchDIBitsReadsBottomUpTopDownAnd24Bit) {
  // 3 x 2 DIB, bottom-up: the first stored row is the bottom row.
  const std::uint32_t bits32[] = {4, 5, 6, 1, 2, 3};
  TBitmapInfoHeader info;
  info.biWidth = 3;
  info.biHeight = 2;
  TBitmap dst(3, 2);
  EXPECT_EQ(StretchDIBits(dst.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, bits32, info, DIB_RGB_COLORS,
                          SRCCOPY),
            2);
  EXPECT_EQ(dst.Pixel(0, 0), 1u);
  EXPECT_EQ(dst.Pixel(2, 1), 6u);
  // Top-down, source part starting at row 1 from the top.
  info.biHeight = -2;
  TBitmap one(1, 1);
  StretchDIBits(one.Canvas(), 0, 0, 1, 1, 2, 1, 1, 1, bits32, info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(one.Pixel(0, 0), 3u);
  // 24-bit rows are padded to four bytes.
  const std::uint8_t bits24[] = {0x30, 0x20, 0x10, 0, 0, 0, 0, 0, //
                                 0x03, 0x02, 0x01, 0, 0, 0, 0, 0};
  TBitmapInfoHeader info24;
  info24.biWidth = 2;
  info24.biHeight = 2;
  info24.biBitCount = 24;
  TBitmap two(2, 2);
  StretchDIBits(two.Canvas(), 0, 0, 2, 2, 0, 0, 2, 2, bits24, info24, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(two.Pixel(0, 0), 0x010203u);
  EXPECT_EQ(two.Pixel(0, 1), 0x102030u);
  // Unsupported headers draw nothing.
  TBitmapInfoHeader bad = info;
  bad.biCompression = 1;
  EXPECT_EQ(StretchDIBits(dst.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, bits32, bad, DIB_RGB_COLORS,
                          SRCCOPY),
            0);
  bad = info;
  bad.biBitCount = 8;
  EXPECT_EQ(StretchDIBits(dst.Canvas(), 0, 0, 3, 2, 0, 0, 3, 2, bits32, bad, DIB_RGB_COLORS,
                          SRCCOPY),
            0);
}

TEST(Blits, GetDIBRoundTripsThroughStretchDIBits) {
  TNumbers src;
  std::uint32_t headerSize = 0, imageSize = 0;
  GetDIBSizes(src, headerSize, imageSize);
  EXPECT_EQ(imageSize, 4u * 4 * 2);
  std::vector<std::uint8_t> bits(imageSize);
  TBitmapInfoHeader info;
  ASSERT_TRUE(GetDIB(src, info, bits.data()));
  EXPECT_EQ(info.biHeight, 2);
  TBitmap dst(4, 2);
  StretchDIBits(dst.Canvas(), 0, 0, 4, 2, 0, 0, 4, 2, bits.data(), info, DIB_RGB_COLORS, SRCCOPY);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst.Pixel(i % 4, i / 4), src.Pixel(i % 4, i / 4));
  TBitmap empty;
  EXPECT_FALSE(GetDIB(empty, info, bits.data()));
}

TEST(Blits, DrawStateGreysADisabledPicture) {
  TBitmap src(2, 1);
  src.SetPixel(0, 0, 0x000000);
  src.SetPixel(1, 0, 0xFF0000); // red
  TBitmap normal(2, 1), disabled(2, 1);
  EXPECT_TRUE(DrawState(normal.Canvas(), src, 0, 0, 0, 0, DST_BITMAP));
  EXPECT_EQ(normal.Pixel(1, 0), 0xFF0000u);
  EXPECT_TRUE(DrawState(disabled.Canvas(), src, 0, 0, 0, 0, DST_BITMAP | DSS_UNION | DSS_DISABLED));
  // Grey (equal channels before the blend toward clBtnFace $C8D0D4) and lighter than black.
  const std::uint32_t d0 = disabled.Pixel(0, 0), d1 = disabled.Pixel(1, 0);
  EXPECT_EQ(d0, 0x6A6864u); // black halfway to the face colour
  const int r = (d1 >> 16) & 0xFF, g = (d1 >> 8) & 0xFF;
  EXPECT_LT(std::abs(r - g), 10) << "no colour left";
  TBitmap empty;
  EXPECT_FALSE(DrawState(disabled.Canvas(), empty, 0, 0, 0, 0, DST_BITMAP));
}
