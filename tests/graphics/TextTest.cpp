// FreeType text: face lookup and fallback, metrics, the glyph cache, kerning, styles,
// point sizes through PixelsPerInch, UTF-8.
#include "host/graphics/Graphics.h"
#include "tests/graphics/TestPaths.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

using namespace korva::host;

namespace {

constexpr const char* DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Columns and rows holding pixels that are not white.
TRect InkBounds(const TBitmap& B) {
  TRect r{B.Width(), B.Height(), 0, 0};
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (B.Pixel(x, y) != 0xFFFFFF) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

struct TPage : TBitmap {
  TPage(int W, int H) : TBitmap(W, H) {
    Canvas().Brush().SetColor(clWhite);
    Canvas().FillRect({0, 0, W, H});
    Canvas().Brush().SetStyle(bsClear);
    Canvas().Font().SetName(DejaVu);
  }
};

} // namespace

TEST(Text, EightPointDejaVuAtNinetySixDpi) {
  TPage p(100, 20);
  TCanvas& c = p.Canvas();
  EXPECT_EQ(c.Font().Size(), 8);
  EXPECT_EQ(c.Font().Height(), -11);
  EXPECT_EQ(c.TextWidth("Ay 12:30p"), 58); // hinted advances, as measured on this machine
  TFontFace& face = FontFace(c.Font().Data());
  EXPECT_EQ(face.Ascent(), 10);
  EXPECT_EQ(face.Descent(), 3);
  EXPECT_EQ(c.TextHeight("Ay"), face.Ascent() + face.Descent());
  EXPECT_EQ(c.TextHeight(""), c.TextHeight("Ay"));
  EXPECT_EQ(c.TextExtent("Ay 12:30p"), (TSize{58, c.TextHeight("x")}));
}

TEST(Text, AnyNameFallsBackToAnInstalledFace) {
  TFontData unknown{"No Such Font Family 42", 11, {}, 1};
  TFontData dejavu{"DejaVu Sans", 11, {}, 1};
  TFontFace& a = FontFace(unknown);
  EXPECT_FALSE(a.FilePath().empty());
  EXPECT_GT(a.TextWidth(U"Hello"), 0);
  EXPECT_NE(FontFace(dejavu).FilePath().find("DejaVuSans"), std::string::npos);
  // Styles pick the installed bold face by family name; only a file named by path, or a
  // family without such a face, is emboldened or slanted by the engine.
  TFontFace& bold = FontFace({"DejaVu Sans", 11, {fsBold}, 1});
  EXPECT_NE(bold.FilePath().find("Bold"), std::string::npos) << bold.FilePath();
  EXPECT_FALSE(bold.SynthesizedBold());
  EXPECT_TRUE(FontFace({DejaVu, 11, {fsBold}, 1}).SynthesizedBold());
  // A path that does not load falls back too.
  // So do paths that are not font files; devices and pipes are not even opened.
  for (const char* path : {"/nonexistent/font.ttf", "/etc/hostname", "/dev/zero", "/"}) {
    TFontFace& f = FontFace({path, 11, {}, 1});
    EXPECT_NE(f.FilePath(), path);
    EXPECT_GT(f.TextWidth(U"Hello"), 0) << path;
  }
}

TEST(Text, GlyphsAreRenderedOnceAndCached) {
  TPage p(200, 20);
  p.Canvas().Font().SetSize(13); // a size no other test uses
  p.Canvas().TextOut(0, 0, "cache me");
  const auto after1 = GlyphRenderCount();
  p.Canvas().TextOut(0, 0, "cache me");
  p.Canvas().TextOut(0, 0, "me cache");
  EXPECT_EQ(GlyphRenderCount(), after1);
  p.Canvas().TextOut(0, 0, "Z");
  EXPECT_EQ(GlyphRenderCount(), after1 + 1);
}

TEST(Text, KerningNarrowsPairs) {
  TFontFace& face = FontFace({DejaVu, 40, {}, 1});
  EXPECT_LT(face.Kerning(U'A', U'V'), 0);
  EXPECT_EQ(face.TextWidth(U"AV"), face.Advance(U'A') + face.Advance(U'V') + face.Kerning(U'A', U'V'));
  EXPECT_LT(face.TextWidth(U"AV"), face.Advance(U'A') + face.Advance(U'V'));
}

TEST(Text, PixelsPerInchScalesPointSizes) {
  TFont f;
  f.SetSize(10);
  EXPECT_EQ(f.Height(), -13);
  f.SetPixelsPerInch(300);
  EXPECT_EQ(f.Size(), 10);
  EXPECT_EQ(f.Height(), -42);
  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  c.Font().SetName(DejaVu);
  const int w96 = c.TextWidth("Monday");
  c.Font().SetPixelsPerInch(600);
  EXPECT_GT(c.TextWidth("Monday"), w96 * 5);
  EXPECT_GT(c.TextHeight("Ay"), 60);
}

TEST(Text, StylesChangeThePixels) {
  auto ink = [](TFontStyles style) {
    TPage p(120, 30);
    p.Canvas().Font().SetSize(12);
    p.Canvas().Font().SetStyle(style);
    p.Canvas().TextOut(2, 2, "Hill");
    return InkBounds(p);
  };
  const TRect plain = ink({}), bold = ink({fsBold}), underline = ink({fsUnderline});
  EXPECT_GT(bold.Width(), plain.Width());
  EXPECT_GT(underline.Bottom, plain.Bottom) << "the underline lies below the baseline";
  EXPECT_EQ(underline.Left, 2);
  // Strike-out draws a bar through the middle, where "Hill" has gaps between letters.
  TPage p(120, 30), q(120, 30);
  p.Canvas().Font().SetSize(12);
  q.Canvas().Font().SetSize(12);
  q.Canvas().Font().SetStyle({fsStrikeOut});
  p.Canvas().TextOut(2, 2, "Hill");
  q.Canvas().TextOut(2, 2, "Hill");
  int extra = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) extra += p.Pixel(x, y) == 0xFFFFFF && q.Pixel(x, y) != 0xFFFFFF;
  EXPECT_GT(extra, 5);
  // Italic slants: the same ink count differs in position.
  const TRect italic = ink({fsItalic});
  EXPECT_NE(italic, plain);
}

TEST(Text, Utf8TextDrawsItsCharacters) {
  TPage p(120, 20);
  TCanvas& c = p.Canvas();
  EXPECT_EQ(c.TextWidth("\xC3\xA4"), c.TextWidth("\xC3\xA4")); // ä
  EXPECT_GT(c.TextWidth("Kl\xC3\xA4nge \xE2\x82\xAC"), c.TextWidth("Kl"));
  EXPECT_EQ(c.TextWidth("\xC3\xA4"), FontFace(c.Font().Data()).Advance(U'\u00E4'));
  // Control characters take no room and draw nothing.
  EXPECT_EQ(c.TextWidth("a\r\n\tb"), c.TextWidth("a") + c.TextWidth("b"));
  // Malformed bytes draw as a replacement character rather than failing.
  EXPECT_GT(c.TextWidth("\xFF"), 0);
  c.TextOut(1, 1, "\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(c.PenPos(), Point(1 + c.TextWidth("\xC3\xA4\xE2\x82\xAC"), 1));
  EXPECT_FALSE(IsRectEmpty(InkBounds(p)));
}

TEST(Text, OpaqueTextFillsItsCellAndTextRectClips) {
  TPage p(60, 20);
  TCanvas& c = p.Canvas();
  c.Brush().SetColor(clYellow);
  c.TextOut(5, 2, "Ab");
  EXPECT_EQ(c.Pixels(5, 2), clYellow);
  EXPECT_EQ(c.Pixels(5 + c.TextWidth("Ab") - 1, 2 + c.TextHeight("Ab") - 1), clYellow);
  EXPECT_EQ(c.Pixels(5 + c.TextWidth("Ab"), 2), clWhite);
  // TextRect: filled with the brush, nothing outside.
  TPage q(60, 20);
  q.Canvas().Brush().SetColor(clAqua);
  q.Canvas().TextRect({10, 5, 20, 12}, 0, 0, "Wide text");
  const TRect ink = InkBounds(q);
  EXPECT_EQ(ink, Rect(10, 5, 20, 12));
  EXPECT_EQ(q.Canvas().Pixels(19, 11), clAqua);
}

TEST(Text, GoldenSampleOfStylesAndSizes) {
  TPage p(220, 120);
  TCanvas& c = p.Canvas();
  c.Font().SetColor(clBlack);
  c.TextOut(4, 2, "Ay 12:30p Monday");
  c.Font().SetStyle({fsBold});
  c.TextOut(4, 18, "Bold AVA Wave");
  c.Font().SetStyle({fsItalic, fsUnderline});
  c.TextOut(4, 34, "Italic underlined");
  c.Font().SetStyle({fsStrikeOut});
  c.Font().SetColor(clRed);
  c.TextOut(4, 50, "Struck out, red");
  c.Font().SetStyle({});
  c.Font().SetColor(clNavy);
  c.Font().SetSize(14);
  c.TextOut(4, 66, "14 pt \xC3\x84rger \xE2\x82\xAC");
  c.Brush().SetColor(clInfoBk);
  c.Font().SetSize(8);
  c.Font().SetColor(clWindowText);
  c.TextOut(4, 96, "Opaque on clInfoBk");
  EXPECT_TRUE(korva::host::test::MatchesGolden(p, "graphics/text-styles", 0));
}
