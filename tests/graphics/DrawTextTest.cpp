// DrawText: alignment, line and word breaks, end ellipsis with the modified string,
// measuring, prefixes, clipping; DrawState for text.
#include "host/graphics/Graphics.h"
#include "tests/graphics/TestPaths.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

using namespace korva::host;

namespace {

constexpr const char* DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int LineH = 13; // DejaVu Sans 8 pt at 96 dpi

struct TPage : TBitmap {
  TPage(int W, int H) : TBitmap(W, H) {
    Canvas().Brush().SetColor(clWhite);
    Canvas().FillRect({0, 0, W, H});
    Canvas().Font().SetName(DejaVu);
  }
  // The bounding box of pixels of colour C.
  TRect Box(TColor C) const {
    TRect r{Width(), Height(), 0, 0};
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        if (Pixel(x, y) == ((ColorToRGB(C) & 0xFF) << 16 | (ColorToRGB(C) & 0xFF00) |
                            (ColorToRGB(C) >> 16 & 0xFF))) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
  bool Blank() const {
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        if (Pixel(x, y) != 0xFFFFFF) return false;
    return true;
  }
};

} // namespace

TEST(DrawText, AlignsSingleLinesInTheRectangle) {
  // A solid brush fills each text cell, which shows exactly where the line went.
  struct TCase {
    unsigned Format;
    int ExpectLeft;  // from the rectangle's left, -1: right-aligned
    int ExpectTop;
  };
  TPage probe(10, 10);
  const int w = probe.Canvas().TextWidth("Gap");
  const TRect R{10, 10, 110, 50};
  const TCase cases[] = {
      {DT_SINGLELINE | DT_NOPREFIX, 10, 10},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, 10 + (100 - w) / 2, 10 + (40 - LineH) / 2},
      {DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, 110 - w, 10 + (40 - LineH) / 2},
      {DT_SINGLELINE | DT_BOTTOM, 10, 50 - LineH},
  };
  for (const auto& c : cases) {
    TPage p(120, 60);
    p.Canvas().Brush().SetColor(clYellow);
    TRect r = R;
    const int h = DrawText(p.Canvas(), std::string("Gap"), r, c.Format);
    EXPECT_EQ(p.Box(clYellow), Bounds(c.ExpectLeft, c.ExpectTop, w, LineH)) << std::hex << c.Format;
    EXPECT_EQ(h, c.ExpectTop - R.Top + LineH) << std::hex << c.Format;
    EXPECT_EQ(r, R) << "the rectangle is only changed by DT_CALCRECT";
    // The same over a rectangle that cannot change.
    TPage q(120, 60);
    q.Canvas().Brush().SetColor(clYellow);
    EXPECT_EQ(DrawText(q.Canvas(), "Gap", R, c.Format), h);
    EXPECT_EQ(q.Box(clYellow), p.Box(clYellow));
  }
  // Text wider and taller than its rectangle by an odd amount is centred half a pixel up
  // and left, as the desktop does it (not rounded toward the rectangle's corner).
  TPage p(120, 60);
  p.Canvas().Brush().SetColor(clYellow);
  TRect small = Bounds(20, 20, w - 3, LineH - 3);
  DrawText(p.Canvas(), std::string("Gap"), small,
           DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  EXPECT_EQ(p.Box(clYellow), Bounds(18, 18, w, LineH));
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing) {
  TPage p(200, 100);
  TCanvas& c = p.Canvas();
  TRect r{5, 5, 200, 5};
  EXPECT_EQ(DrawText(c, std::string("Resource A"), r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX), LineH);
  EXPECT_EQ(r, Rect(5, 5, 5 + c.TextWidth("Resource A"), 5 + LineH));
  // Wrapped: the rectangle's width bounds the lines, the bottom follows the line count.
  const int wOne = c.TextWidth("one two");
  TRect w{0, 0, wOne + 2, 0};
  EXPECT_EQ(DrawText(c, std::string("one two six"), w,
                     DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX),
            2 * LineH);
  EXPECT_EQ(w.Bottom, 2 * LineH);
  EXPECT_EQ(w.Right, wOne); // the widest line, narrower than the rectangle
  EXPECT_TRUE(p.Blank());
  // Empty text measures nothing.
  TRect e{3, 3, 50, 50};
  EXPECT_EQ(DrawText(c, std::string(), e, DT_CALCRECT | DT_WORDBREAK), 0);
  EXPECT_EQ(e, Rect(3, 3, 3, 3));
}

TEST(DrawText, BreaksAtLineBreaksAndSpaces) {
  TPage p(10, 10);
  TCanvas& c = p.Canvas();
  struct TCase {
    const char* Text;
    unsigned Format;
    int Width;
    int Lines;
  } cases[] = {
      {"a\r\nb\nc\rd", DT_NOPREFIX, 100, 4},
      {"a\r\nb\nc", DT_SINGLELINE | DT_NOPREFIX, 100, 1},
      {"alpha beta gamma", DT_NOPREFIX, 10, 1},              // no DT_WORDBREAK: one line
      {"alpha beta gamma", DT_WORDBREAK | DT_NOPREFIX, 1000, 1},
      {"alpha beta gamma", DT_WORDBREAK | DT_NOPREFIX, 10, 3}, // one word a line
      {"alpha   beta", DT_WORDBREAK | DT_NOPREFIX, 40, 2},    // spaces at the break vanish
      {"a\n\nb", DT_WORDBREAK | DT_NOPREFIX, 100, 3},         // an empty line counts
      {"abcdefghijklmnop", DT_WORDBREAK | DT_NOPREFIX, 30, 1}, // a long word stays whole
  };
  for (const auto& t : cases) {
    TRect r{0, 0, t.Width, 0};
    EXPECT_EQ(DrawText(c, std::string(t.Text), r, t.Format | DT_CALCRECT), t.Lines * LineH)
        << t.Text << " / " << std::hex << t.Format;
  }
  // DT_EDITCONTROL breaks a word wider than the line inside it; no line passes the width.
  TRect r{0, 0, 30, 0};
  const int h = DrawText(c, std::string("abcdefghijklmnop"), r,
                         DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT);
  EXPECT_GT(h, 2 * LineH);
  EXPECT_LE(r.Right, 30);
  // Words move to the next line before a word is broken.
  TRect s{0, 0, c.TextWidth("ab cdefgh") - 1, 0};
  EXPECT_EQ(DrawText(c, std::string("ab cdefgh"), s,
                     DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT),
            2 * LineH);
}

TEST(DrawText, EditControlHidesAPartlyVisibleLastLine) {
  TPage p(120, 60);
  TCanvas& c = p.Canvas();
  c.Brush().SetStyle(bsClear);
  const std::string desc = "one\ntwo\nthree";
  // Two and a half lines of room: the third line is left out, not cut in half.
  TRect r{0, 0, 120, 2 * LineH + LineH / 2};
  EXPECT_EQ(DrawText(c, desc, r, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX), 2 * LineH);
  EXPECT_LE(p.Box(clBlack).Bottom, 2 * LineH);
  // Without DT_EDITCONTROL the third line shows as far as the rectangle reaches.
  TPage q(120, 60);
  q.Canvas().Brush().SetStyle(bsClear);
  EXPECT_EQ(DrawText(q.Canvas(), desc, r, DT_WORDBREAK | DT_NOPREFIX), 3 * LineH);
  EXPECT_GT(q.Box(clBlack).Bottom, 2 * LineH);
  // The first line is always drawn, and measuring counts every line.
  TPage s(120, 60);
  s.Canvas().Brush().SetStyle(bsClear);
  TRect low{0, 0, 120, LineH / 2};
  EXPECT_EQ(DrawText(s.Canvas(), desc, low, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX), LineH);
  EXPECT_FALSE(s.Blank());
  TRect m = r;
  EXPECT_EQ(DrawText(c, desc, m, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT),
            3 * LineH);
}

TEST(DrawText, EndEllipsisShortensAndReportsTheShownText) {
  TPage p(200, 40);
  TCanvas& c = p.Canvas();
  const unsigned single = DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE | DT_VCENTER |
                          DT_CENTER | DT_NOPREFIX; // $18825
  std::string text = "Conference room B";
  TRect r{0, 0, c.TextWidth("Conference") + 3, 20};
  DrawText(c, text, r, single);
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
  EXPECT_EQ(std::string("Conference room B").rfind(text.substr(0, text.size() - 3), 0), 0u);
  EXPECT_LE(c.TextWidth(text), r.Width());
  EXPECT_GT(c.TextWidth(text), r.Width() - c.TextWidth("W..."));
  // A very long line is shortened without measuring it once per character left out.
  std::string longText(200000, 'w');
  TRect narrow{0, 0, 60, 20};
  DrawText(c, longText, narrow, single);
  EXPECT_EQ(longText.substr(longText.size() - 3), "...");
  EXPECT_LT(longText.size(), 20u);
  // Text that fits is left alone.
  std::string fits = "Room";
  TRect wide{0, 0, 190, 20};
  DrawText(c, fits, wide, single);
  EXPECT_EQ(fits, "Room");
  // Without DT_MODIFYSTRING the caller's text is not changed.
  std::string kept = "Conference room B";
  DrawText(c, kept, r, single & ~DT_MODIFYSTRING);
  EXPECT_EQ(kept, "Conference room B");
  // Wrapped text: cut after the last line that fits, which ends in "...".
  std::string desc = "Quarterly planning meeting with the whole sales team";
  TRect two{0, 0, c.TextWidth("Quarterly plan"), 2 * LineH + 5};
  const unsigned wrapped = DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_WORDBREAK | DT_EDITCONTROL |
                           DT_NOPREFIX; // $1A810
  EXPECT_EQ(DrawText(c, desc, two, wrapped), 2 * LineH);
  EXPECT_EQ(desc.substr(desc.size() - 3), "...");
  EXPECT_EQ(std::string("Quarterly planning meeting").rfind(desc.substr(0, desc.size() - 3), 0), 0u)
      << desc;
}

TEST(DrawText, PrefixesUnderlineUnlessNoPrefix) {
  TPage p(10, 10);
  TCanvas& c = p.Canvas();
  TRect r{0, 0, 200, 0};
  DrawText(c, std::string("&File"), r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(r.Right, c.TextWidth("File"));
  r = {0, 0, 200, 0};
  DrawText(c, std::string("&File"), r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(r.Right, c.TextWidth("&File"));
  r = {0, 0, 200, 0};
  DrawText(c, std::string("R&&D"), r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(r.Right, c.TextWidth("R&D"));
  // The prefixed character is underlined: ink below the baseline under "F" only.
  TPage u(60, 20);
  TRect ur{0, 0, 60, 20};
  u.Canvas().Brush().SetStyle(bsClear);
  DrawText(u.Canvas(), std::string("&File"), ur, DT_SINGLELINE);
  const TFontFace& face = FontFace(u.Canvas().Font().Data());
  const int row = face.Ascent() + const_cast<TFontFace&>(face).UnderlinePosition();
  EXPECT_NE(u.Pixel(1, row), 0xFFFFFFu);
  EXPECT_EQ(u.Pixel(u.Canvas().TextWidth("Fil") + 1, row), 0xFFFFFFu);
}

TEST(DrawText, ClipsToTheRectangleUnlessNoClip) {
  TPage p(100, 30);
  p.Canvas().Brush().SetStyle(bsClear);
  int fontChanges = 0;
  p.Canvas().Font().OnChange = [&](TObject*) { ++fontChanges; };
  TRect r{10, 5, 30, 10};
  DrawText(p.Canvas(), std::string("Wednesday"), r, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(fontChanges, 0) << "drawing text leaves the font alone";
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x)
      if (!PtInRect(r, {x, y})) {
        ASSERT_EQ(p.Pixel(x, y), 0xFFFFFFu) << x << "," << y;
      }
  EXPECT_EQ(p.Canvas().ClipRect(), Rect(0, 0, 100, 30)) << "the clip is restored";
  TPage q(100, 30);
  q.Canvas().Brush().SetStyle(bsClear);
  DrawText(q.Canvas(), std::string("Wednesday"), r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  bool outside = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 30; x < 100; ++x) outside = outside || q.Pixel(x, y) != 0xFFFFFF;
  EXPECT_TRUE(outside);
}

TEST(DrawText, DrawStateEmbossesDisabledText) {
  TPage p(80, 20);
  p.Canvas().Brush().SetColor(clBtnFace);
  p.Canvas().FillRect({0, 0, 80, 20});
  ASSERT_TRUE(DrawState(p.Canvas(), "Disabled", 2, 2, 0, 0, DST_TEXT | DSS_DISABLED));
  EXPECT_FALSE(IsRectEmpty(p.Box(clBtnHighlight)));
  EXPECT_FALSE(IsRectEmpty(p.Box(clBtnShadow)));
  EXPECT_EQ(p.Box(clBtnShadow).Left + 1, p.Box(clBtnHighlight).Left);
  EXPECT_EQ(p.Canvas().Font().Color(), clWindowText) << "the canvas is left as it was";
  EXPECT_EQ(p.Canvas().Brush().Style(), bsSolid);
}

TEST(DrawText, GoldenColumnTitles) {
  // The header styles of a day view: clipped, ellipsised, wrapped, wrapped with ellipsis.
  TPage p(200, 150);
  TCanvas& c = p.Canvas();
  const unsigned formats[] = {0x0825, 0x18825, 0x0811, 0x1A811};
  const char* titles[] = {"Monday 21 December", "Monday 21 December",
                          "Room 4 and the long corridor", "Room 4 and the long corridor beyond"};
  for (int i = 0; i < 4; ++i) {
    TRect h{4, 4 + i * 36, 96, 36 + i * 36};
    c.Brush().SetColor(i % 2 ? clBtnFace : clInfoBk);
    c.FillRect(h);
    InflateRect(h, -2, -2);
    std::string title = titles[i];
    DrawText(c, title, h, formats[i]);
    TRect right{104, 4 + i * 36, 196, 36 + i * 36};
    c.Brush().SetStyle(bsClear);
    c.Pen().SetColor(clGray);
    c.Rectangle(right);
    InflateRect(right, -2, -2);
    DrawText(c, std::string("Right &aligned"), right, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  EXPECT_TRUE(korva::host::test::MatchesGolden(p, "graphics/drawtext-titles", 0));
}
