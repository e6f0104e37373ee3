// Our files as an independent reader sees them: libemf2svg converts them to SVG and librsvg
// rasterises that; the pixels must agree with our own playback.
#include "Scenes.h"

#include <gtest/gtest.h>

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

// Pixels that differ by more than 96 in a channel: what anti-aliased edges and a font
// rendered by another engine leave, against what a wrong or missing shape leaves.
int BadPixels(const TBitmap& Ours, const TBitmap& Theirs) { return Compare(Ours, Theirs, 96).Count; }

class ExternalReader : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveTool("emf2svg-conv") || !HaveTool("rsvg-convert"))
      GTEST_SKIP() << "emf2svg-conv or rsvg-convert is not installed (packages emf2svg and "
                      "librsvg2-bin, see tools/packages.txt)";
  }

  void Check(void (*Scene)(TCanvas&), const std::string& Name, double MaxBadShare) {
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
    int bad = BadPixels(*ours, theirs);
    int area = (SceneWidth - 1) * (SceneHeight - 1);
    EXPECT_LE(bad, int(area * MaxBadShare))
        << bad << " of " << area << " pixels differ; see " << WriteOut(*ours, Name + ".ours")
        << " and " << theirs.Width() << "x" << theirs.Height() << " " << file << ".svg.png";
    Probe(*ours, theirs);
  }

  // Inside every filled area both must show the same colour: a missing or misplaced
  // shape cannot hide in the share of differing pixels.
  static void Probe(const TBitmap& Ours, const TBitmap& Theirs) {
    for (int y = 2; y < SceneHeight - 3; y += 3)
      for (int x = 2; x < SceneWidth - 3; x += 3) {
        std::uint32_t c = Ours.Pixel(x, y);
        bool flat = true;
        for (int dy = -2; dy <= 2 && flat; ++dy)
          for (int dx = -2; dx <= 2 && flat; ++dx) flat = Ours.Pixel(x + dx, y + dy) == c;
        if (!flat) continue;
        std::uint32_t t = Theirs.Pixel(x, y);
        int m = 0;
        for (int s = 0; s < 24; s += 8)
          m = std::max(m, std::abs(int((c >> s) & 255) - int((t >> s) & 255)));
        EXPECT_LE(m, 8) << "at " << x << "," << y << std::hex << " ours " << c << " theirs " << t;
      }
  }
};

TEST_F(ExternalReader, DrawsOurShapesAsWeDo) { Check(DrawShapes, "external-shapes", 0.02); }

TEST_F(ExternalReader, DrawsOurTextAsWeDo) { Check(DrawTextScene, "external-text", 0.04); }

} // namespace
} // namespace korva::test
