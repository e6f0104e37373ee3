// The grid's scroll bars on a real X server, used with the mouse as a person would: a
// click on the page area beside the thumb, a drag of the thumb and the wheel, checked
// through the grid's TopRow and LeftCol and through a screenshot.
#include "DaysE2e.h"

namespace korva::host::test {
namespace {

constexpr int RowHeight = 25; // the grid's default

TPoint Centre(const TRect& R) {
  return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

using ScrollE2e = DaysE2e;

TEST_F(ScrollE2e, APageClickAndAThumbDragScrollTheGrid) {
  ASSERT_EQ(Num("top"), 0);
  ASSERT_EQ(Num("left"), 0);
  ASSERT_EQ(Num("rows"), 48);
  const TRect vthumb = RectOf("vthumb");
  ASSERT_GT(vthumb.Height(), 0) << "no thumb on the vertical bar";

  // A click on the track below the thumb scrolls a page: the whole rows shown (the bar
  // is as high as the data area).
  const int fullRows = VBar.Height() / RowHeight;
  const int x = VBar.Left + VBar.Width() / 2;
  ClickAt(x, VBar.Top + vthumb.Bottom + 5);
  ASSERT_TRUE(WaitState("top", std::to_string(fullRows))) << "TopRow " << State["top"];
  const TRect paged = RectOf("vthumb");
  EXPECT_GT(paged.Top, vthumb.Top) << "the thumb follows";

  // Dragging the thumb past the bottom of the track reaches the last row (the thumb is
  // not held back where the last row is the last whole row shown).
  Drag(x, VBar.Top + Centre(paged).Y, x, VBar.Bottom + 40);
  ASSERT_TRUE(WaitState("top", "47")) << "TopRow " << State["top"];

  // The horizontal bar (as wide as the data area): a click right of the thumb pages on
  // by the columns that show, less one cut at the right.
  int shown = 0, sum = 0;
  while (shown < static_cast<int>(Widths.size()) && sum < HBar.Width()) sum += Widths[shown++];
  const int page = sum > HBar.Width() ? shown - 1 : shown;
  ASSERT_GT(page, 0);
  const TRect hthumb = RectOf("hthumb");
  ASSERT_GT(hthumb.Width(), 0) << "no thumb on the horizontal bar";
  const int y = HBar.Top + HBar.Height() / 2;
  ClickAt(HBar.Left + hthumb.Right + 5, y);
  ASSERT_TRUE(WaitState("left", std::to_string(page))) << "LeftCol " << State["left"];
  // Dragging its thumb back past the start shows the first column again.
  const TRect hpaged = RectOf("hthumb");
  EXPECT_GT(hpaged.Left, hthumb.Left) << "the thumb follows";
  Drag(HBar.Left + Centre(hpaged).X, y, HBar.Left - 40, y);
  ASSERT_TRUE(WaitState("left", "0")) << "LeftCol " << State["left"];

  // The screen shows the grid as it drew itself.
  MoveTo(GridW / 2, GridH / 2);
  Xdo("key F5");
  ASSERT_FALSE(WaitFor("saved", 3000).empty());
  TBitmap drawn;
  drawn.LoadFromFile((Dir / "buffer.png").string());
  int differ = 0;
  EXPECT_TRUE(ScreenShows([&](const TBitmap& Shot) {
    differ = 0;
    for (int yy = 0; yy < GridH; ++yy)
      for (int xx = 0; xx < GridW; ++xx)
        if (Shot.Pixel(GridX + xx, GridY + yy) !=
            drawn.Pixel(GridX - FormX + xx, GridY - FormY + yy))
          ++differ;
    return differ == 0;
  })) << differ
      << " pixels of the grid on the screen differ from its frame; see " << Dir;
  // The vertical thumb stands at the bottom of its track, the horizontal one back at the
  // start: where the vertical thumb was at first, the screen shows track, not thumb.
  const TRect vnow = RectOf("vthumb");
  ASSERT_GT(vnow.Top, vthumb.Bottom) << "the vertical thumb did not move down";
  auto shot = Screenshot();
  const TPoint thumbAt = Centre(vnow), trackAt = Centre(vthumb);
  const std::uint32_t thumbPixel =
      shot->Pixel(GridX + VBar.Left + thumbAt.X, GridY + VBar.Top + thumbAt.Y);
  EXPECT_NE(shot->Pixel(GridX + VBar.Left + trackAt.X, GridY + VBar.Top + trackAt.Y), thumbPixel);
  const TPoint hAt = Centre(RectOf("hthumb"));
  EXPECT_EQ(shot->Pixel(GridX + HBar.Left + hAt.X, GridY + HBar.Top + hAt.Y), thumbPixel)
      << "the horizontal thumb is not where the state says";
}

TEST_F(ScrollE2e, TheWheelOverTheGridScrollsARow) {
  // Over the data area (right of the row header, below the headers).
  MoveTo(HBar.Left + 100, VBar.Top + 100);
  Xdo("click 5"); // towards the user: down
  ASSERT_TRUE(WaitState("top", "1")) << "TopRow " << State["top"];
  Xdo("click 5");
  ASSERT_TRUE(WaitState("top", "2")) << "TopRow " << State["top"];
  Xdo("click 4");
  ASSERT_TRUE(WaitState("top", "1")) << "TopRow " << State["top"];
}

} // namespace
} // namespace korva::host::test
