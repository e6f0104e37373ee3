// The grid's scroll bars: when they show, what they scroll, and how they follow the grid.
#include "DaysTestUtil.h"

namespace korva::test {
namespace {

using Scroll = DaysTest;

// The default day has 48 rows of 25 pixels, so 1200 pixels show all of it. At 500 pixels 20 rows
// fit, hence the page of 20; Max is 47, the index of the last row and not the number of rows.
TEST_F(Scroll, TheVerticalBarShowsWhileTheDayDoesNotFitOrIsScrolled) {
  SetDataArea(300, 500);
  EXPECT_TRUE(Grid->VisibleScrollBars().Contains(vsbVert));
  EXPECT_TRUE(Grid->VertScrollBar()->Visible());
  EXPECT_EQ(Grid->VertScrollBar()->Max(), 47);
  EXPECT_EQ(Grid->VertScrollBar()->LargeChange(), 20);
  EXPECT_EQ(Grid->VertScrollBar()->PageSize(), 20) << "the thumb shows the page";
  // Placed along the data area, below the headers.
  EXPECT_EQ(Grid->VertScrollBar()->BoundsRect(),
            host::Rect(375 - Grid->VertScrollBar()->Width(), 30, 375, 530));
  SetDataArea(300, 1300);
  EXPECT_FALSE(Grid->VisibleScrollBars().Contains(vsbVert));
  // All 48 rows still fit here. A top row other than 0 is enough to bring the bar back.
  Grid->SetTopRow(3);
  EXPECT_TRUE(Grid->VisibleScrollBars().Contains(vsbVert)) << "so that the user can scroll back";
}

TEST_F(Scroll, TheHorizontalBarTakesOverFromAutoSizing) {
  SetDataArea(350, 1200 + 17);
  Grid->SetMinColWidth(100);
  // Four columns would get 350 / 4 = 87 pixels each, below the minimum of 100, so the widths are
  // not shared out again. The first three keep their thirds of 350 and the new one gets 100.
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}});
  EXPECT_TRUE(Grid->VisibleScrollBars().Contains(vsbHorz));
  EXPECT_EQ(Grid->HorzScrollBar()->Max(), 3);
  EXPECT_EQ(Col(0)->Width(), 117) << "kept from the three that fitted";
  EXPECT_EQ(Col(3)->Width(), 100);
  EXPECT_EQ(Grid->HorzScrollBar()->LargeChange(), 3) << "three columns fill the page exactly";
  // Now 420 / 4 = 105 is above the minimum, so auto-sizing resumes and the bar goes.
  SetDataArea(420, 1200);
  EXPECT_FALSE(Grid->VisibleScrollBars().Contains(vsbHorz));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Col(i)->Width(), 105);
}

TEST_F(Scroll, WhatTheBarsScroll) {
  SetDataArea(300, 500);
  ASSERT_EQ(Grid->FullVisibleRows(), 20);
  host::TScrollBar* v = Grid->VertScrollBar();
  // 28 + 20 = 48: the grid stands on its last full page.
  Grid->SetTopRow(28);
  v->Scroll(host::scLineDown);
  EXPECT_EQ(Grid->TopRow(), 28) << "the last row is already the last whole row shown";
  v->Scroll(host::scPageDown);
  EXPECT_EQ(Grid->TopRow(), 28);
  v->Scroll(host::scPageUp);
  EXPECT_EQ(Grid->TopRow(), 8);
  v->Scroll(host::scLineUp);
  EXPECT_EQ(Grid->TopRow(), 7);
  v->Scroll(host::scTrack, 47);
  EXPECT_EQ(Grid->TopRow(), 47) << "the thumb may go further";
  EXPECT_TRUE(Grid->Focused());

  // Row 0 has to come first, because a scrolled grid shows its vertical bar even when the whole
  // day fits.
  Grid->SetTopRow(0);
  SetDataArea(300, 1200 + 17); // no vertical bar narrows the columns' room

  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}});
  host::TScrollBar* h = Grid->HorzScrollBar();
  ASSERT_TRUE(h->Visible());
  h->Scroll(host::scLineDown);
  EXPECT_EQ(Grid->LeftCol(), 1);
  h->Scroll(host::scLineDown);
  EXPECT_EQ(Grid->LeftCol(), 1) << "everything right of it fits already";
  h->Scroll(host::scLineUp);
  EXPECT_EQ(Grid->LeftCol(), 0);
}

TEST_F(Scroll, ADisabledGridCatchesUpWhenEnabled) {
  SetDataArea(250, 1200 + 17);
  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}});
  ASSERT_EQ(Grid->HorzScrollBar()->Max(), 2);
  Grid->SetEnabled(false);
  EXPECT_FALSE(Grid->HorzScrollBar()->Enabled());
  // The fourth column would raise Max from 2 to 3 at once in an enabled grid. Here the update is
  // only noted as pending, and SetEnabled(true) carries it out.
  Grid->Cols()->Add()->SetSchedule("D", Day);
  EXPECT_EQ(Grid->HorzScrollBar()->Max(), 2) << "not touched while disabled";
  EXPECT_TRUE(Grid->SBParamsPending());
  Grid->SetEnabled(true);
  EXPECT_TRUE(Grid->HorzScrollBar()->Enabled());
  EXPECT_FALSE(Grid->SBParamsPending());
  EXPECT_EQ(Grid->HorzScrollBar()->Max(), 3);
  EXPECT_EQ(Grid->HorzScrollBar()->LargeChange(), 2);
}

} // namespace
} // namespace korva::test
