// TCustomImageList: sizes, adding (PNG files, strips, masks), drawing enabled and
// disabled, change links.
#include "host/graphics/Graphics.h"
#include "tests/graphics/TestPaths.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

using namespace korva::host;
using korva::test::TestOutPath;

namespace {

// A 16 x 16 picture: a dark blue ring with a yellow centre on a transparent background.
void Icon(TBitmap& B, int Left = 0) {
  // The bitmap only ever grows, so icons can be appended to a strip: Left = 32 needs a width of
  // 48.
  if (B.Width() < Left + 16) B.SetSize(Left + 16, 16);
  // A bitmap without an alpha plane gives a null-to-null range, which makes an empty vector. The
  // resize below then fills every missing entry with 0, so pixels the loop skips stay transparent.
  std::vector<std::uint8_t> alpha(B.Alpha() ? B.Alpha() : nullptr,
                                  B.Alpha() ? B.Alpha() + B.Width() * B.Height() : nullptr);
  alpha.resize(static_cast<std::size_t>(B.Width()) * B.Height(), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Doubling the coordinates keeps the centre, at 7.5, in whole numbers. Pixel (8, 8) gives d2
      // = 1 + 1 = 2, below 36, so yellow; (8, 2) gives 1 + 121 = 122, so blue; (0, 0) gives 450,
      // above 225, so it is skipped.
      const int dx = 2 * x - 15, dy = 2 * y - 15, d2 = dx * dx + dy * dy;
      if (d2 > 15 * 15) continue;
      B.SetPixel(Left + x, y, d2 < 6 * 6 ? 0xFFD800 : 0x1A3C8C);
      alpha[static_cast<std::size_t>(y) * B.Width() + Left + x] = 255;
    }
  B.SetAlpha(std::move(alpha));
}

struct TCounter : TChangeLink {
  int Count = 0;
  void Change() override { ++Count; }
};

} // namespace

TEST(ImageList, SizeCountAndAdding) {
  TCustomImageList list(nullptr);
  EXPECT_EQ(list.Width(), 16);
  EXPECT_EQ(list.Height(), 16);
  EXPECT_EQ(list.Count(), 0);
  TBitmap strip;
  Icon(strip, 0);
  Icon(strip, 16);
  Icon(strip, 32);
  // The strip is 48 wide and the list's images are 16, so one call adds three; the result is the
  // index of the first.
  EXPECT_EQ(list.Add(strip), 0) << "a strip is cut into images";
  EXPECT_EQ(list.Count(), 3);
  TBitmap small(5, 5);
  EXPECT_EQ(list.Add(small), 3);
  TBitmap got;
  list.GetBitmap(3, got);
  EXPECT_EQ(got.Width(), 16);
  // The 5 x 5 picture has no alpha of its own and counts as opaque. It lands at the top left of
  // its 16 x 16 cell, so column 0 of the first row is covered and column 15 is padding.
  EXPECT_EQ(got.Alpha()[0], 255);
  EXPECT_EQ(got.Alpha()[15], 0) << "outside the smaller picture stays transparent";
  // Four images make 0 to 3 the valid indexes, so 4 is the first one past the end.
  EXPECT_THROW(list.GetBitmap(4, got), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 3);
  list.SetSize(24, 24);
  EXPECT_EQ(list.Count(), 0) << "a new size empties the list";
  EXPECT_THROW(list.SetWidth(0), EInvalidOperation);
  EXPECT_THROW(list.SetHeight(5000), EInvalidOperation);
}

TEST(ImageList, AddsPngFilesWithTheirTransparency) {
  TBitmap icon;
  Icon(icon);
  const std::string path = TestOutPath("icon.png");
  icon.SaveToFile(path);
  TCustomImageList list(nullptr);
  EXPECT_EQ(list.AddFromFile(path), 0);
  TBitmap target(16, 16);
  target.Canvas().Brush().SetColor(clWhite);
  target.Canvas().FillRect({0, 0, 16, 16});
  list.Draw(target.Canvas(), 0, 0, 0);
  // The white page shows through the transparent corner, which proves that the alpha survived both
  // the save and the load.
  EXPECT_EQ(target.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(target.Pixel(8, 8), 0xFFD800u);
  EXPECT_EQ(target.Pixel(8, 2), 0x1A3C8Cu);
  EXPECT_THROW(list.AddFromFile(TestOutPath("missing.png")), EInvalidGraphic);
  // The failed load must not leave a half-added entry behind.
  EXPECT_EQ(list.Count(), 1);
  // A masked colour and a mask picture make pixels transparent.
  TBitmap plain(16, 16);
  plain.Canvas().Brush().SetColor(clFuchsia);
  plain.Canvas().FillRect({0, 0, 16, 16});
  plain.SetPixel(3, 3, 0x00FF00);
  list.AddMasked(plain, clFuchsia);
  TBitmap mask(16, 16);
  mask.Canvas().Brush().SetColor(clWhite);
  // The rest of the mask keeps the black of a new bitmap, and black means opaque. Image 2
  // therefore hides its left half and shows fuchsia on the right.
  mask.Canvas().FillRect({0, 0, 8, 16}); // left half transparent
  list.Add(plain, &mask);
  target.Canvas().FillRect({0, 0, 16, 16});
  list.Draw(target.Canvas(), 0, 0, 1);
  EXPECT_EQ(target.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(target.Pixel(3, 3), 0x00FF00u);
  // Image 2 can go over image 1 without repainting the page, because image 1 painted only (3, 3)
  // and the checks below look at other pixels.
  list.Draw(target.Canvas(), 0, 0, 2);
  EXPECT_EQ(target.Pixel(4, 4), 0xFFFFFFu);
  EXPECT_EQ(target.Pixel(12, 4), 0xFF00FFu);
  list.Draw(target.Canvas(), 0, 0, 99); // outside the list: nothing
}

TEST(ImageList, ChangeLinksHearEveryChange) {
  auto list = std::make_unique<TCustomImageList>(nullptr);
  TCounter link, other;
  list->RegisterChanges(&link);
  list->RegisterChanges(&other);
  int events = 0;
  list->OnChange = [&](TObject*) { ++events; };
  TBitmap icon;
  Icon(icon);
  list->Add(icon);
  list->AddMasked(icon, clBlack);
  list->Replace(0, icon);
  list->Delete(1);
  list->SetSize(32, 32);
  list->SetSize(32, 32); // unchanged: no notice
  list->Clear();
  // The six are Add, AddMasked, Replace, Delete, the first SetSize and Clear. Clear counts
  // although the new size had already emptied the list.
  EXPECT_EQ(link.Count, 6);
  EXPECT_EQ(other.Count, 6);
  EXPECT_EQ(events, 6);
  list->UnRegisterChanges(&other);
  list->Add(icon);
  EXPECT_EQ(link.Count, 7);
  EXPECT_EQ(other.Count, 6);
  // The list is freed while the link is still alive, so the link must drop its pointer to it.
  list.reset();
  EXPECT_EQ(link.Sender(), nullptr) << "the link forgets a freed list";
}

TEST(ImageList, DisabledImagesAreEmbossed) {
  TCustomImageList list(nullptr);
  TBitmap icon;
  Icon(icon);
  list.Add(icon);
  TBitmap page(60, 24);
  page.Canvas().Brush().SetColor(clBtnFace);
  page.Canvas().FillRect({0, 0, 60, 24});
  // The last argument asks for the enabled look. The two copies stand at x = 4 and x = 30, far
  // enough apart for the loop below to start at x = 28 and meet only the disabled one.
  list.Draw(page.Canvas(), 4, 4, 0, true);
  list.Draw(page.Canvas(), 30, 4, 0, false);
  // The disabled copy holds only the shadow, highlight and face colours.
  const std::uint32_t face = 0xD4D0C8, shadow = 0x808080, light = 0xFFFFFF;
  int shadows = 0, lights = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 28; x < 60; ++x) {
      const std::uint32_t p = page.Pixel(x, y);
      ASSERT_TRUE(p == face || p == shadow || p == light) << std::hex << p;
      shadows += p == shadow;
      lights += p == light;
    }
  EXPECT_GT(shadows, 50);
  EXPECT_GT(lights, 10);
  // This is pixel (8, 2) of the icon, part of the dark ring, which becomes shadow.
  EXPECT_EQ(page.Pixel(30 + 8, 4 + 2), shadow);
  EXPECT_TRUE(korva::host::test::MatchesGolden(page, "graphics/imagelist-enabled-disabled", 0));
}
