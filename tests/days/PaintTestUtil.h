// What the painting tests share: a grid whose every font is DejaVu Sans loaded by path and
// whose date and time formats are fixed, so that its pictures are the same on every
// machine; and pictures of what the grid shows, stacked for one reference image.
#pragma once

#include "DaysTestUtil.h"

#include "host/graphics/Canvas.h"
#include "host/graphics/ImageList.h"

#include <memory>
#include <vector>

namespace korva::test {

/// A list of pictures W x H, each a solid square of its colour with a dark edge, so that
/// every picture can be told apart in a reference image.
inline std::unique_ptr<host::TCustomImageList> Squares(const std::vector<TColor>& Colors, int W,
                                                       int H) {
  auto list = std::make_unique<host::TCustomImageList>(nullptr);
  list->SetSize(W, H);
  for (TColor c : Colors) {
    host::TBitmap b(W, H);
    b.Canvas().Brush().SetColor(c);
    b.Canvas().Pen().SetColor(0x202020);
    b.Canvas().Rectangle(0, 0, W, H);
    list->Add(b);
  }
  return list;
}

class PaintTest : public DaysTest {
protected:
  using TShots = std::vector<std::unique_ptr<host::TBitmap>>;
  static constexpr const char* FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  void SetUp() override {
    DaysTest::SetUp();
    Saved = host::FormatSettings();
    host::FormatSettings().ShortDateFormat = "d/m";
    host::FormatSettings().DateSeparator = "/";
    host::FormatSettings().ShortTimeFormat = "hh:nn";
    host::FormatSettings().TimeSeparator = ":";
    Grid->SetBorderStyle(host::TBorderStyle::bsNone);
    PinFonts();
  }
  void TearDown() override {
    Server->SetStateImages(nullptr);
    Server->SetCustomImages(nullptr);
    DaysTest::TearDown();
    host::FormatSettings() = Saved;
  }

  /// The server's pictures: red alarm on, grey alarm off, blue shared, orange modified;
  /// two custom pictures, green and purple.
  void GivePictures(int Size = 10) {
    StateImages = Squares({0x0000E0, 0x909090, 0xE00000, 0x0090FF}, Size, Size);
    CustomImages = Squares({0x00A000, 0xA000A0}, Size, Size);
    Server->StateImageMap()->BeginUpdate();
    Server->StateImageMap()->SetAlarmEnabled(0);
    Server->StateImageMap()->SetAlarmDisabled(1);
    Server->StateImageMap()->SetShared(2);
    Server->StateImageMap()->SetModified(3);
    Server->StateImageMap()->EndUpdate();
    Server->SetStateImages(StateImages.get());
    Server->SetCustomImages(CustomImages.get());
  }

  /// Every font the grid draws with, by file path. The grid's own font reaches the
  /// headers and blocks that follow it; the others hold copies of their own.
  void PinFonts() {
    Grid->Font()->SetName(FontFile);
    for (TKORVADaysHdrAttr* a : {Grid->SelHdrAttr(), Grid->SelGroupHdrAttr()})
      a->Font()->SetName(FontFile);
    for (TKORVADaysFancyRowHdrAttr* a : {Grid->FancyRowHdrAttr(), Grid->SelFancyRowHdrAttr()}) {
      a->MinorFont()->SetName(FontFile);
      a->MajorFont()->SetName(FontFile);
    }
  }

  /// The grid at (0, 0) of the form with a client area of W x H.
  void Place(int W, int H) {
    Grid->SetBounds(0, 0, W, H);
    Pump();
  }

  /// What the screen shows of the grid now (after a paint cycle).
  std::unique_ptr<host::TBitmap> Shot() {
    Pump();
    auto shot = std::make_unique<host::TBitmap>(Grid->ClientWidth(), Grid->ClientHeight());
    host::TBitmap& out = *shot;
    const host::TPoint o = Grid->WindowOrigin();
    host::BitBlt(out.Canvas(), 0, 0, out.Width(), out.Height(),
                 Form->OwnSurface()->Buffer->Canvas(), o.X, o.Y, host::SRCCOPY);
    return shot;
  }

  /// Pictures one below the other, 4 dark grey pixels between them, for one reference.
  static std::unique_ptr<host::TBitmap> Stack(const TShots& Shots) {
    int w = 0, h = 0;
    for (const auto& b : Shots) {
      w = std::max(w, b->Width());
      h += b->Height() + 4;
    }
    auto stack = std::make_unique<host::TBitmap>(w, h - 4);
    host::TBitmap& out = *stack;
    out.Canvas().Brush().SetColor(0x404040);
    out.Canvas().FillRect(host::Rect(0, 0, w, h - 4));
    int y = 0;
    for (const auto& b : Shots) {
      host::BitBlt(out.Canvas(), 0, y, b->Width(), b->Height(), b->Canvas(), 0, 0, host::SRCCOPY);
      y += b->Height() + 4;
    }
    return stack;
  }

  host::TFormatSettings Saved;
  std::unique_ptr<host::TCustomImageList> StateImages, CustomImages;
};

} // namespace korva::test
