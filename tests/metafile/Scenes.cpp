#include "Scenes.h"

#include <cstdlib>
#include <filesystem>

namespace korva::test {

using namespace korva::host;

namespace {

// A small picture with a distinct colour in every pixel, so that any shift or flip of a
// copied bitmap shows.
void FillGradient(TBitmap& b) {
  const int W = b.Width(), H = b.Height();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b.SetPixel(x, y, std::uint32_t(x * 255 / W) << 16 | std::uint32_t(y * 255 / H) << 8 | 0x40);
}

} // namespace

void DrawShapes(TCanvas& C) {
  C.Brush().SetColor(clWhite);
  C.FillRect({0, 0, SceneWidth, SceneHeight});

  // Fills and outlines.
  C.Brush().SetColor(clRed);
  C.FillRect({10, 10, 40, 30});
  C.Pen().SetColor(clBlack);
  C.Brush().SetColor(clYellow);
  C.Rectangle(50, 10, 80, 30);
  C.Pen().SetWidth(3);
  C.Pen().SetColor(clNavy);
  C.Brush().SetStyle(bsClear);
  C.Rectangle(90, 10, 130, 40);
  C.Pen().SetWidth(1);
  C.Brush().SetColor(clLime);
  C.FrameRect({140, 10, 170, 30});

  // Lines: plain, wide, dotted over an opaque and a clear background, a polyline.
  C.Pen().SetColor(clBlack);
  C.MoveTo(10, 50);
  C.LineTo(100, 80);
  C.LineTo(100, 50);
  C.Pen().SetWidth(4);
  C.Pen().SetColor(clGreen);
  C.MoveTo(110, 50);
  C.LineTo(170, 75);
  C.Pen().SetWidth(1);
  C.Pen().SetStyle(psDot);
  C.Pen().SetColor(clBlue);
  C.Brush().SetColor(clSilver);
  C.MoveTo(10, 90);
  C.LineTo(120, 90);
  C.Brush().SetStyle(bsClear);
  C.MoveTo(10, 94);
  C.LineTo(120, 94);
  C.Pen().SetStyle(psSolid);
  C.Polyline({{180, 10}, {230, 10}, {230, 60}, {180, 40}, {200, 20}});

  // Pen modes over a fill: inverted and combined lines and pixels.
  C.Brush().SetColor(clTeal);
  C.FillRect({130, 80, 230, 110});
  C.Pen().SetMode(pmXor);
  C.Pen().SetColor(clYellow);
  C.MoveTo(120, 85);
  C.LineTo(235, 85);
  C.Pen().SetMode(pmNot);
  C.MoveTo(120, 90);
  C.LineTo(235, 100);
  C.Pen().SetMode(pmNotXor);
  C.Pen().SetColor(clRed);
  C.Rectangle(135, 95, 160, 108);
  for (int x = 165; x < 225; x += 2) C.SetPixels(x, 104, clWhite);
  C.Pen().SetMode(pmCopy);
  for (int x = 165; x < 225; x += 3) C.SetPixels(x, 107, clMaroon);

  // A clip: only the part inside is filled; then a shifted origin.
  C.IntersectClipRect({10, 100, 40, 120});
  C.Brush().SetColor(clPurple);
  C.FillRect({0, 95, 60, 130});
  C.ResetClip();
  TPoint old;
  SetViewportOrgEx(C, 50, 100, &old);
  C.Brush().SetColor(clOlive);
  C.Rectangle(0, 0, 20, 20);
  C.MoveTo(0, 25);
  C.LineTo(40, 25);
  SetViewportOrgEx(C, old.X, old.Y, nullptr);

  // Bitmaps: drawn, stretched, blitted with raster operations, and as DIB bits.
  TBitmap g(16, 12);
  FillGradient(g);
  C.Draw(10, 130, g);
  C.StretchDraw({30, 130, 62, 154}, g);
  BitBlt(C, 70, 130, 16, 12, g.Canvas(), 0, 0, SRCCOPY);
  BitBlt(C, 90, 130, 16, 12, g.Canvas(), 0, 0, SRCINVERT);
  TBitmapInfoHeader info;
  std::uint32_t infoSize = 0, imageSize = 0;
  GetDIBSizes(g, infoSize, imageSize);
  std::vector<std::uint8_t> bits(imageSize);
  GetDIB(g, info, bits.data());
  StretchDIBits(C, 110, 130, 24, 24, 4, 2, 8, 8, bits.data(), info, DIB_RGB_COLORS, SRCCOPY);
}

void DrawTextScene(TCanvas& C) {
  C.Brush().SetColor(clWhite);
  C.FillRect({0, 0, SceneWidth, SceneHeight});
  C.Font().SetName("DejaVu Sans");
  C.Font().SetSize(10);
  C.Font().SetColor(clBlack);
  C.Brush().SetStyle(bsClear);
  C.TextOut(6, 4, "Plain text, AVAWAY kerning");

  C.Font().SetStyle(TFontStyles{fsBold});
  C.Font().SetColor(clNavy);
  C.TextOut(6, 22, "Bold Grüße");
  C.Font().SetStyle(TFontStyles{fsItalic, fsUnderline});
  C.Font().SetColor(clMaroon);
  C.TextOut(120, 22, "Italic under");

  // Opaque: the text cell is filled with the brush.
  C.Font().SetStyle({});
  C.Font().SetColor(clWhite);
  C.Brush().SetColor(clBlue);
  C.TextOut(6, 42, "On blue");
  C.Brush().SetColor(clYellow);
  C.Font().SetColor(clBlack);
  C.TextRect({100, 42, 150, 56}, 96, 42, "Clipped text run");

  C.Brush().SetStyle(bsClear);
  C.Pen().SetColor(clGray);
  TRect box{6, 64, 116, 94};
  C.Rectangle(box);
  DrawText(C, std::string("Centred"), box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  TRect wrap{124, 64, 234, 120};
  C.Rectangle(wrap);
  DrawText(C, std::string("Words wrap onto the next line inside the box"), wrap, DT_WORDBREAK);
  TRect cut{6, 100, 116, 118};
  C.Rectangle(cut);
  DrawText(C, std::string("An ellipsis ends this long line"), cut,
           DT_END_ELLIPSIS | DT_SINGLELINE | DT_NOPREFIX);

  C.Font().SetSize(16);
  C.Font().SetStyle(TFontStyles{fsStrikeOut});
  C.Font().SetColor(clGreen);
  C.TextOut(6, 124, "Größe 16");
}

std::unique_ptr<TBitmap> DrawDirect(void (*Scene)(TCanvas&), TMetafile& Metafile) {
  auto direct = std::make_unique<TBitmap>(SceneWidth, SceneHeight);
  Scene(direct->Canvas());
  {
    TMetafileCanvas recorder(Metafile, &direct->Canvas());
    Scene(recorder);
  }
  return direct;
}

std::unique_ptr<TBitmap> PlayBack(const TMetafile& Metafile) {
  auto out = std::make_unique<TBitmap>(SceneWidth, SceneHeight);
  out->Canvas().Draw(0, 0, Metafile);
  return out;
}

TDiff Compare(const TBitmap& A, const TBitmap& B, int Tolerance) {
  TDiff d;
  for (int y = 0; y < std::min(A.Height(), B.Height()); ++y)
    for (int x = 0; x < std::min(A.Width(), B.Width()); ++x) {
      std::uint32_t a = A.Pixel(x, y), b = B.Pixel(x, y);
      int m = 0;
      for (int s = 0; s < 24; s += 8)
        m = std::max(m, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
      d.Max = std::max(d.Max, m);
      if (m > Tolerance) ++d.Count;
    }
  return d;
}

std::string OutPath(const std::string& FileName) {
  const char* out = std::getenv("KORVA_TEST_OUT");
  std::filesystem::path dir = std::filesystem::path(out ? out : "test-out") / "metafile";
  std::filesystem::create_directories(dir);
  return (dir / FileName).string();
}

std::string WriteOut(const TBitmap& Bitmap, const std::string& Name) {
  std::string path = OutPath(Name + ".png");
  Bitmap.SaveToFile(path);
  return path;
}

::testing::AssertionResult MatchesGolden(const TBitmap& Actual, const std::string& Name,
                                         int Tolerance) {
  const char* src = std::getenv("KORVA_SOURCE_DIR");
  std::string path = std::string(src ? src : ".") + "/tests/golden/metafile/" + Name + ".png";
  const char* update = std::getenv("KORVA_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    Actual.SaveToFile(path);
    return ::testing::AssertionSuccess();
  }
  TBitmap golden;
  golden.LoadFromFile(path);
  if (golden.Width() != Actual.Width() || golden.Height() != Actual.Height())
    return ::testing::AssertionFailure()
           << Name << ": size " << Actual.Width() << "x" << Actual.Height() << ", reference "
           << golden.Width() << "x" << golden.Height();
  TDiff d = Compare(Actual, golden, Tolerance);
  if (d.Count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << Name << ": " << d.Count << " pixels differ by up to " << d.Max << " (tolerance "
         << Tolerance << "); actual written to " << WriteOut(Actual, Name + ".actual");
}

} // namespace korva::test
