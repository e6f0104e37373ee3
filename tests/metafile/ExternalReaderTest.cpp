// Our files as an independent reader sees them: libemf2svg converts them to SVG and librsvg
// rasterises that; the pixels must agree with our own playback.
#include "Scenes.h"
#include "tests/support/Ppm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korva::test {
namespace {

using namespace korva::host;

bool HaveTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Converts File with emf2svg-conv and rsvg-convert into Out (a PNG on white); returns
// emf2svg's per-record report, or fails the test.
std::string RenderWithEmf2Svg(const std::string& File, TBitmap& Out) {
  std::string svg = File + ".svg", png = File + ".svg.png", log = File + ".log";
  // The reader is bounded: a broken file can make a reader hang.
  std::string cmd = "timeout 60 emf2svg-conv -v -i '" + File + "' -o '" + svg + "' > '" + log +
                    "' 2>&1 && timeout 60 rsvg-convert -b white -o '" + png + "' '" + svg + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(log);
  std::stringstream report;
  report << in.rdbuf();
  Out.LoadFromFile(png);
  return report.str();
}

// Blocks of Block x Block pixels whose average colours differ by more than Tolerance in a
// channel. Averaging over blocks lets a glyph drawn by another font engine, a pixel wider
// or shifted, count as the same text, while text that is missing, misplaced or of another
// colour or size still shows.
int BadBlocks(const TBitmap& A, const TBitmap& B, int Block, int Tolerance) {
  int bad = 0;
  const int w = std::min(A.Width(), B.Width()), h = std::min(A.Height(), B.Height());
  for (int by = 0; by + Block <= h; by += Block)
    for (int bx = 0; bx + Block <= w; bx += Block) {
      int sa[3] = {}, sb[3] = {};
      for (int y = by; y < by + Block; ++y)
        for (int x = bx; x < bx + Block; ++x)
          for (int c = 0; c < 3; ++c) {
            sa[c] += int((A.Pixel(x, y) >> (8 * c)) & 255);
            sb[c] += int((B.Pixel(x, y) >> (8 * c)) & 255);
          }
      for (int c = 0; c < 3; ++c)
        if (std::abs(sa[c] - sb[c]) > Tolerance * Block * Block) {
          ++bad;
          break;
        }
    }
  return bad;
}

class ExternalReader : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveTool("emf2svg-conv") || !HaveTool("rsvg-convert"))
      GTEST_SKIP() << "emf2svg-conv or rsvg-convert is not installed (packages emf2svg and "
                      "librsvg2-bin, see tools/packages.txt)";
  }

  /// Compares Block x Block averages (see BadBlocks, with Tolerance) allowing MaxBadShare
  /// of them to differ; Flat is the half-size of the square of one colour around a probed pixel
  /// (text needs more room: the other reader's glyphs may land a pixel off).
  void Check(void (*Scene)(TCanvas&), const std::string& Name, int Block, int Tolerance,
             double MaxBadShare, int Flat) {
    TMetafile mf;
    DrawDirect(Scene, mf);
    std::string file = OutPath(Name + ".emf");
    mf.SaveToFile(file);
    auto ours = PlayBack(mf);
    TBitmap theirs;
    std::string report = RenderWithEmf2Svg(file, theirs);
    EXPECT_EQ(report.find("UNSUPPORTED"), std::string::npos) << report;
    // The reader sizes the picture by the inclusive bounds' difference: one pixel less.
    ASSERT_GE(theirs.Width(), SceneWidth - 1);
    ASSERT_GE(theirs.Height(), SceneHeight - 1);
    int bad = BadBlocks(*ours, theirs, Block, Tolerance);
    int blocks = ((SceneWidth - 1) / Block) * ((SceneHeight - 1) / Block);
    EXPECT_LE(bad, int(blocks * MaxBadShare))
        << bad << " of " << blocks << " blocks differ; see " << WriteOut(*ours, Name + ".ours")
        << " and " << theirs.Width() << "x" << theirs.Height() << " " << file << ".svg.png";
    Probe(*ours, theirs, Flat);
  }

  // Inside every filled area both must show the same colour: a missing or misplaced
  // shape cannot hide in the share of differing pixels.
  static void Probe(const TBitmap& Ours, const TBitmap& Theirs, int Flat) {
    for (int y = 2; y < SceneHeight - 3; y += 3)
      for (int x = 2; x < SceneWidth - 3; x += 3) {
        std::uint32_t c = Ours.Pixel(x, y);
        bool flat = true;
        for (int dy = -Flat; dy <= Flat && flat; ++dy)
          for (int dx = -Flat; dx <= Flat && flat; ++dx) flat = Ours.Pixel(x + dx, y + dy) == c;
        if (!flat) continue;
        std::uint32_t t = Theirs.Pixel(x, y);
        int m = 0;
        for (int s = 0; s < 24; s += 8)
          m = std::max(m, std::abs(int((c >> s) & 255) - int((t >> s) & 255)));
        EXPECT_LE(m, 8) << "at " << x << "," << y << std::hex << " ours " << c << " theirs " << t;
      }
  }
};

TEST_F(ExternalReader, DrawsOurPageAsWeDo) {
  Check(DrawPage, "external-page", 1, 96, 0.03, 2);
}

TEST_F(ExternalReader, DrawsOurTextAsWeDo) {
  Check(DrawTextScene, "external-text", 6, 32, 0.03, 3);
}

} // namespace
} // namespace korva::test

namespace korva::test {
namespace {

// Both pictures the oracle checks, one above the other, so that one start of wine plays
// them: the shapes scene and what the day-view grid draws.
void DrawOracleScenes(TCanvas& C) {
  DrawShapes(C);
  DrawGridRules(C);
}

/// Bounds of the pixels of Bitmap inside R that differ from white; empty when none.
TRect InkBox(const TBitmap& Bitmap, const TRect& R) {
  TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      if ((Bitmap.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box.Left == INT32_MAX ? TRect{} : box;
}

// The Windows GDI (of wine) plays metafiles with the same pixel rules as our raster
// device, so shapes must come out identical. KORVA_EMF_ORACLE names the oracle's `run`
// script (tools/test.sh sets it; the script installs wine and a cross compiler).
TEST(GdiOracle, PlaysOurShapesPixelForPixel) {
  const char* oracle = std::getenv("KORVA_EMF_ORACLE");
  if (!oracle || !*oracle)
    GTEST_SKIP() << "KORVA_EMF_ORACLE is not set (path of the emf-oracle run script)";
  const int W = SceneWidth, H = 2 * SceneHeight;
  TBitmap ours(W, H);
  DrawOracleScenes(ours.Canvas());
  TMetafile mf;
  {
    TBitmap reference(W, H);
    TMetafileCanvas recorder(mf, &reference.Canvas());
    DrawOracleScenes(recorder);
  }
  std::string file = OutPath("oracle-shapes.emf"), ppm = file + ".ppm";
  mf.SaveToFile(file);
  std::string cmd =
      "'" + std::string(oracle) + "' '" + file + "' '" + ppm + "' > '" + file + ".log' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  TBitmap theirs;
  ASSERT_TRUE(host::test::ReadPpm(ppm, theirs)) << ppm;
  ASSERT_EQ(theirs.Width(), W);
  ASSERT_EQ(theirs.Height(), H);
  // Also what we play back of our own file is what we drew.
  TBitmap played(W, H);
  played.Canvas().Draw(0, 0, mf);
  EXPECT_EQ(Compare(played, ours, 0).Count, 0)
      << "see " << WriteOut(played, "oracle-shapes.played");

  // Text is drawn with other glyphs there: its ink must stay inside its clip and cover
  // about the same box; every other pixel must agree.
  auto inText = [](int x, int y) {
    for (const TRect& r : GridTextClips)
      if (x >= r.Left - 1 && x < r.Right + 1 && y >= r.Top - 1 && y < r.Bottom + 1) return true;
    return false;
  };
  // Two known differences, both kept (see the README): wine draws the top and left edges
  // of a not-xor rectangle twice (the one at (135, 95)), and a slanted wide line (the
  // 4-pixel one) a pixel wider on each side. The ends and corners of wide pens agree.
  auto excused = [](int x, int y) {
    bool notXorEdge = (y == 95 && x >= 135 && x < 160) || (x == 135 && y >= 95 && y < 108);
    // Distance of (x, y) from the wide line (110, 50)-(170, 75), in pixels.
    double t = std::clamp(((x - 110) * 60.0 + (y - 50) * 25.0) / (60.0 * 60 + 25 * 25), 0.0, 1.0);
    bool wideLine = std::hypot(x - (110 + 60 * t), y - (50 + 25 * t)) <= 3.5;
    return notXorEdge || wideLine;
  };
  int differ = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!inText(x, y) && !excused(x, y) && ours.Pixel(x, y) != theirs.Pixel(x, y)) {
        if (++differ <= 10)
          ADD_FAILURE() << "at " << x << "," << y << std::hex << " ours " << ours.Pixel(x, y)
                        << " GDI " << theirs.Pixel(x, y);
      }
  EXPECT_EQ(differ, 0) << "see " << WriteOut(ours, "oracle-shapes.ours") << " and " << ppm;
  for (const TRect& clip : GridTextClips) {
    TRect wide = clip;
    InflateRect(wide, 1, 1);
    TRect a = InkBox(ours, wide), b = InkBox(theirs, wide);
    SCOPED_TRACE(testing::Message() << "text in " << clip.Left << "," << clip.Top);
    ASSERT_FALSE(IsRectEmpty(a));
    ASSERT_FALSE(IsRectEmpty(b));
    for (const TRect* r : {&a, &b}) {
      EXPECT_GE(r->Left, clip.Left);
      EXPECT_GE(r->Top, clip.Top);
      EXPECT_LE(r->Right, clip.Right);
      EXPECT_LE(r->Bottom, clip.Bottom);
    }
    EXPECT_NEAR(a.Left, b.Left, 2);
    EXPECT_NEAR(a.Right, b.Right, 2);
    EXPECT_NEAR(a.Top, b.Top, 2);
    EXPECT_NEAR(a.Bottom, b.Bottom, 2);
  }
}

} // namespace
} // namespace korva::test
