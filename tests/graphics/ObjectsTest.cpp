// Colours with the system-colour table, and fonts, pens and brushes with their change
// events and Assign.
#include "host/graphics/Graphics.h"

#include <gtest/gtest.h>

using namespace korva::host;

namespace {
// Restores the shared colour table when the test's scope ends, even if the test is left early, so
// that changed colours don't reach later tests.
struct TSystemColorsReset {
  ~TSystemColorsReset() { ResetSystemColors(); }
};
} // namespace

TEST(Colors, SystemColoursResolveThroughAChangeableTable) {
  TSystemColorsReset reset;
  // The top bit marks a system colour and the low byte is its index in the table: 0x8000000F is
  // entry 15, the one that SetSystemColor and GetSystemColor address below.
  EXPECT_EQ(static_cast<std::uint32_t>(clWindow), 0x80000005u);
  EXPECT_EQ(static_cast<std::uint32_t>(clBtnFace), 0x8000000Fu);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4u);
  EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080u);
  EXPECT_EQ(ColorToRGB(clBtnHighlight), 0xFFFFFFu);
  EXPECT_EQ(ColorToRGB(clInfoBk), 0xE1FFFFu);
  EXPECT_EQ(ColorToRGB(clWindowText), 0u);
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  EXPECT_EQ(ColorToRGB(clDefault), 0u);
  EXPECT_EQ(static_cast<std::uint32_t>(clDefault), 0x20000000u);
  SetSystemColor(clBtnFace & 0xFF, 0x112233);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0x112233u);
  EXPECT_EQ(GetSystemColor(15), 0x112233u);
  // What draws with a system colour follows the table.
  TBitmap b(1, 1);
  b.Canvas().Brush().SetColor(clBtnFace);
  b.Canvas().FillRect({0, 0, 1, 1});
  EXPECT_EQ(b.Canvas().Pixels(0, 0), 0x112233);
  SetSystemColor(99, 0); // ignored
  ResetSystemColors();
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4u);
  // 0x63 is 99, the index ignored above; an entry outside the table reads as black.
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x80000063)), 0u);
}

TEST(Colors, NamesAndText) {
  struct TCase {
    const char* Text;
    // Names match in any case, a dollar sign starts a hexadecimal number, and bare digits are
    // decimal.
    TColor Color;
  } cases[] = {{"clWindow", clWindow}, {"CLRED", clRed}, {"$00FF8000", 0x00FF8000},
               {"255", 255},          {"clDefault", clDefault}, {"clNone", clNone}};
  for (const auto& c : cases) EXPECT_EQ(StringToColor(c.Text), c.Color) << c.Text;
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  EXPECT_EQ(ColorToString(0x00123456), "$00123456");
  // In turn: nothing at all, an unknown name, a prefix without digits, a value too big for 32
  // bits, trailing junk and a lone sign.
  for (const char* bad : {"", "clNoSuch", "$", "$1FFFFFFFF", "12a", "-"}) {
    try {
      StringToColor(bad);
      // Reached only if the call above did not throw.
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid colour value");
    }
  }
}

TEST(GraphicsObjects, ChangeEventsFireOncePerRealChange) {
  TPen pen;
  TBrush brush;
  TFont font;
  int pens = 0, brushes = 0, fonts = 0;
  pen.OnChange = [&](TObject* s) {
    ++pens;
    EXPECT_EQ(s, &pen);
  };
  brush.OnChange = [&](TObject*) { ++brushes; };
  font.OnChange = [&](TObject*) { ++fonts; };
  pen.SetColor(clRed);
  pen.SetColor(clRed);
  pen.SetWidth(0); // becomes 1: unchanged
  pen.SetWidth(3);
  pen.SetStyle(psDot);
  pen.SetMode(pmXor);
  // Red, width 3, the style and the mode count; the repeated red and the width raised to 1 do not.
  EXPECT_EQ(pens, 4);
  EXPECT_EQ(pen.Width(), 3);
  brush.SetStyle(bsClear);
  brush.SetColor(clWhite); // same colour, but makes the brush solid again
  EXPECT_EQ(brush.Style(), bsSolid);
  brush.SetColor(clWhite);
  // Clearing is the first event and turning solid again the second; the last call changes nothing.
  EXPECT_EQ(brushes, 2);
  font.SetName("DejaVu Sans");
  font.SetName("Arial");
  font.SetSize(8);
  font.SetSize(10);
  font.SetStyle({fsBold});
  font.SetColor(clBlue);
  // Size 8 is the default and stays silent. Size 10, bold and blue give three events, which leaves
  // one for the two name calls together.
  EXPECT_EQ(fonts, 4);
}

TEST(GraphicsObjects, AssignCopiesEverySetting) {
  TPen a, b;
  a.SetColor(clTeal);
  a.SetWidth(4);
  a.SetStyle(psDashDot);
  a.SetMode(pmNotXor);
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  b.Assign(&a);
  // Four settings differ, yet the copy is announced once, not once per setting.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Data(), a.Data());
  TBrush c, d;
  c.SetColor(clInfoBk);
  d.Assign(&c);
  EXPECT_EQ(d.Color(), clInfoBk);
  // Color() keeps the symbolic system colour, while Data() holds the value the table gives for it.
  EXPECT_EQ(d.Data().Color, 0xE1FFFFu);
  TFont e, f;
  e.SetName("Liberation Serif");
  e.SetSize(12);
  e.SetStyle({fsItalic, fsUnderline});
  e.SetColor(clMaroon);
  f.Assign(&e);
  EXPECT_EQ(f.Name(), "Liberation Serif");
  EXPECT_EQ(f.Height(), e.Height());
  EXPECT_EQ(f.Style(), e.Style());
  EXPECT_EQ(f.Color(), clMaroon);
  // Between resolutions the point size is copied.
  TFont printer;
  // The resolution is set before Assign so that the height has to be worked out anew: 12 points at
  // 600 per inch are 12 * 600 / 72 = 100 pixels, stored as a negative height.
  printer.SetPixelsPerInch(600);
  printer.Assign(&e);
  EXPECT_EQ(printer.Size(), 12);
  EXPECT_EQ(printer.Height(), -100);
  // A pen cannot take its settings from a brush.
  EXPECT_THROW(a.Assign(&c), EConvertError);
}

TEST(GraphicsObjects, CanvasStateRestoresEverything) {
  TBitmap b(20, 20);
  TCanvas& c = b.Canvas();
  // The pen colour and position differ from the defaults before the state is saved, so the checks
  // at the end can tell a restore from a plain reset.
  c.Pen().SetColor(clRed);
  c.MoveTo(3, 4);
  {
    // Saves on construction and restores when the block ends, so the checks on the old values must
    // come after the closing brace.
    TCanvasState saved(c);
    EXPECT_EQ(c.StateDepth(), 1);
    c.Pen().SetColor(clBlue);
    c.Pen().SetWidth(5);
    c.Brush().SetStyle(bsClear);
    c.Font().SetPixelsPerInch(300);
    c.Font().SetSize(20);
    c.MoveTo(9, 9);
    c.SetCopyMode(SRCINVERT);
    SetViewportOrgEx(c, 5, 5, nullptr);
    c.SetClipRect({0, 0, 4, 4});
  }
  EXPECT_EQ(c.StateDepth(), 0);
  EXPECT_EQ(c.Pen().Color(), clRed);
  EXPECT_EQ(c.Pen().Width(), 1);
  EXPECT_EQ(c.Brush().Style(), bsSolid);
  EXPECT_EQ(c.Font().PixelsPerInch(), 96);
  EXPECT_EQ(c.Font().Size(), 8);
  EXPECT_EQ(c.PenPos(), Point(3, 4));
  EXPECT_EQ(c.CopyMode(), SRCCOPY);
  EXPECT_EQ(c.ViewportOrg(), Point(0, 0));
  EXPECT_EQ(c.ClipRect(), Rect(0, 0, 20, 20));
}

// States must end in the reverse order of their creation. Holding the outer one by pointer lets it
// be destroyed while the inner one is still open, which must end the program with the message
// below.
TEST(GraphicsObjectsDeathTest, UnbalancedCanvasStatesStopTheProgram) {
  EXPECT_DEATH(
      {
        TBitmap b(2, 2);
        auto outer = std::make_unique<TCanvasState>(b.Canvas());
        TCanvasState inner(b.Canvas());
        outer.reset();
      },
      "out of turn");
}
