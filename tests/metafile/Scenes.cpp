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
  // A transparent bitmap over a fill: its bottom-left colour is left out.
  C.Brush().SetColor(clSilver);
  C.FillRect({140, 128, 180, 156});
  g.SetPixel(0, 11, 0x000040);
  for (int y = 3; y < 9; ++y) g.SetPixel(y, y, 0x000040);
  g.SetTransparent(true);
  C.StretchDraw({144, 130, 176, 154}, g);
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

void DrawPage(TCanvas& C) {
  C.Brush().SetColor(clWhite);
  C.FillRect({0, 0, SceneWidth, SceneHeight});
  C.Font().SetSize(9);
  C.Font().SetColor(clBlack);

  // Column headers.
  const char* titles[] = {"Room A", "Room B", "A long room name"};
  for (int i = 0; i < 3; ++i) {
    TRect r{40 + 66 * i, 4, 106 + 66 * i, 24};
    C.Brush().SetColor(clBtnFace);
    C.Pen().SetColor(clGray);
    C.Rectangle(r);
    DrawText(C, std::string(titles[i]), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

  // The body, drawn with its top-left corner as the origin.
  TPoint old;
  SetViewportOrgEx(C, 4, 28, &old);
  C.Pen().SetColor(clSilver);
  for (int row = 0; row <= 8; ++row) {
    C.MoveTo(0, row * 15);
    C.LineTo(234, row * 15);
  }
  for (int col = 0; col <= 3; ++col) {
    C.MoveTo(36 + 66 * col, 0);
    C.LineTo(36 + 66 * col, 121);
  }
  C.Brush().SetStyle(bsClear);
  for (int row = 0; row < 8; row += 2) {
    TRect r{0, row * 15, 34, row * 15 + 15};
    DrawText(C, std::to_string(8 + row / 2) + ":00", r, DT_RIGHT | DT_SINGLELINE);
  }
  // Appointment blocks: a filled frame with wrapped text, and a picture of one.
  C.Brush().SetColor(clInfoBk);
  C.Pen().SetColor(clBlack);
  C.Rectangle(38, 16, 100, 74);
  TRect text{42, 18, 98, 72};
  C.Brush().SetStyle(bsClear);
  DrawText(C, std::string("Team meeting about the new plan"), text, DT_WORDBREAK);
  TBitmap block(60, 30);
  block.Canvas().Brush().SetColor(clAqua);
  block.Canvas().FillRect({0, 0, 60, 30});
  block.Canvas().Pen().SetColor(clNavy);
  block.Canvas().Rectangle(0, 0, 60, 30);
  block.Canvas().Brush().SetColor(clNavy);
  block.Canvas().FillRect({0, 0, 5, 30});
  TBitmapInfoHeader info;
  std::uint32_t infoSize = 0, imageSize = 0;
  GetDIBSizes(block, infoSize, imageSize);
  std::vector<std::uint8_t> bits(imageSize);
  GetDIB(block, info, bits.data());
  StretchDIBits(C, 104, 46, 60, 30, 0, 0, 60, 30, bits.data(), info, DIB_RGB_COLORS, SRCCOPY);
  C.Pen().SetWidth(2);
  C.Pen().SetColor(clRed);
  C.MoveTo(170, 90);
  C.LineTo(230, 90);
  C.Pen().SetWidth(1);
  SetViewportOrgEx(C, old.X, old.Y, nullptr);

  C.Brush().SetColor(clBlack);
  C.FrameRect({0, 0, SceneWidth, SceneHeight});
}

void DrawGridRules(TCanvas& C) {
  const int Y0 = SceneHeight;
  C.Brush().SetStyle(bsSolid);
  C.Brush().SetColor(clWhite);
  C.FillRect({0, Y0, SceneWidth, Y0 + SceneHeight});
  C.Pen().SetWidth(1);
  C.Pen().SetMode(pmCopy);

  // Dotted outlines drawn as runs of LineTo with odd and even lengths, over a clear and
  // an opaque background: whether the dots go on from one line to the next shows.
  C.Pen().SetStyle(psDot);
  C.Pen().SetColor(clBlue);
  auto outline = [&C](int L, int T, int R, int B) {
    C.MoveTo(L, T);
    C.LineTo(R, T);
    C.LineTo(R, B);
    C.LineTo(L, B);
    C.LineTo(L, T);
  };
  C.Brush().SetStyle(bsClear);
  outline(10, Y0 + 10, 61, Y0 + 31);
  C.Brush().SetStyle(bsSolid);
  C.Brush().SetColor(clYellow);
  outline(70, Y0 + 10, 120, Y0 + 30);
  C.Brush().SetStyle(bsClear);
  // Short steps and a fresh MoveTo between two lines.
  C.MoveTo(130, Y0 + 10);
  for (int i = 1; i <= 12; ++i) C.LineTo(130 + 7 * i, Y0 + 10 + (i % 2) * 3);
  C.MoveTo(130, Y0 + 25);
  C.LineTo(171, Y0 + 25);
  C.MoveTo(172, Y0 + 25);
  C.LineTo(229, Y0 + 25);
  C.Pen().SetStyle(psSolid);

  // Pixels and short lines under each pen mode, over two colours.
  C.Brush().SetStyle(bsSolid);
  C.Brush().SetColor(clTeal);
  C.FillRect({10, Y0 + 40, 230, Y0 + 46});
  C.Brush().SetColor(clYellow);
  C.FillRect({10, Y0 + 46, 230, Y0 + 52});
  C.Pen().SetColor(clRed);
  for (int m = 0; m < 16; ++m) {
    C.Pen().SetMode(static_cast<TPenMode>(m));
    int x = 12 + m * 13;
    for (int y : {Y0 + 42, Y0 + 48}) {
      C.SetPixels(x, y, clRed);
      C.SetPixels(x + 2, y, clBlack);
      C.SetPixels(x + 4, y, clWhite);
      C.MoveTo(x + 6, y + 1);
      C.LineTo(x + 11, y + 1);
    }
  }
  // A focus outline as the grid draws it: every other pixel of a rectangle's edge,
  // inverted, over a fill and the cell's grid line.
  C.Pen().SetMode(pmCopy);
  C.Brush().SetColor(clNavy);
  C.FillRect({10, Y0 + 58, 60, Y0 + 74});
  C.Pen().SetColor(clSilver);
  C.MoveTo(10, Y0 + 73);
  C.LineTo(60, Y0 + 73);
  C.Pen().SetMode(pmNot);
  const TRect f{11, Y0 + 59, 58, Y0 + 72};
  bool on = true;
  auto dot = [&](int X, int Y) {
    if (on) C.SetPixels(X, Y, clBlack);
    on = !on;
  };
  for (int x = f.Left; x <= f.Right - 1; ++x) dot(x, f.Top);
  for (int y = f.Top + 1; y <= f.Bottom - 1; ++y) dot(f.Right - 1, y);
  for (int x = f.Right - 2; x >= f.Left; --x) dot(x, f.Bottom - 1);
  for (int y = f.Bottom - 2; y >= f.Top + 1; --y) dot(f.Left, y);
  C.Pen().SetMode(pmCopy);

  // Selection frames of width 2 and 3: edge by edge as in a frame of single cells, and as
  // one closed path of four LineTo calls; and a frame of a raised header.
  for (int k = 0; k < 2; ++k) {
    int w = 2 + k, x0 = 70 + k * 80;
    C.Pen().SetWidth(w);
    C.Pen().SetColor(k ? clGreen : clMaroon);
    TRect cell{x0, Y0 + 58, x0 + 30, Y0 + 78};
    TRect r = cell;
    InflateRect(r, -(w / 2), -(w / 2));
    if (w % 2) {
      r.Right -= 1;
      r.Bottom -= 1;
    }
    C.MoveTo(r.Left, r.Top);
    C.LineTo(r.Left, r.Bottom - 1);
    C.MoveTo(r.Left, r.Top);
    C.LineTo(r.Right - 1, r.Top);
    C.MoveTo(r.Right - 1, r.Top);
    C.LineTo(r.Right - 1, r.Bottom - 1);
    C.MoveTo(r.Left, r.Bottom - 1);
    C.LineTo(r.Right - 1, r.Bottom - 1);
    OffsetRect(r, 36, 0);
    outline(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
  }
  C.Pen().SetWidth(1);
  const TRect hdr{10, Y0 + 84, 80, Y0 + 104};
  C.Brush().SetColor(clSilver);
  C.FillRect(hdr);
  C.Pen().SetColor(clGray);
  C.MoveTo(hdr.Right - 1, hdr.Top);
  C.LineTo(hdr.Right - 1, hdr.Bottom);
  C.MoveTo(hdr.Left, hdr.Bottom - 1);
  C.LineTo(hdr.Right, hdr.Bottom - 1);
  C.Pen().SetColor(clWhite);
  C.MoveTo(hdr.Left, hdr.Top);
  C.LineTo(hdr.Right, hdr.Top);
  C.MoveTo(hdr.Left, hdr.Top);
  C.LineTo(hdr.Left, hdr.Bottom);

  // Titles cut short with an ellipsis inside their clip, and one clipped without.
  C.Font().SetName("DejaVu Sans");
  C.Font().SetHeight(-11);
  C.Font().SetColor(clBlack);
  C.Brush().SetStyle(bsClear);
  const char* titles[] = {"Conference room", "Mo 24.12.", "A title that is far too long"};
  const unsigned formats[] = {DT_CENTER | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS,
                              DT_LEFT | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER,
                              DT_CENTER | DT_NOPREFIX | DT_WORDBREAK | DT_END_ELLIPSIS};
  for (int i = 0; i < 3; ++i) {
    TRect r = GridTextClips[i];
    DrawText(C, titles[i], r, formats[i]);
  }
  C.Brush().SetStyle(bsSolid);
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

} // namespace korva::test
