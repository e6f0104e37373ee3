// The grid's scroll bars used with the mouse (arrows, held arrows, page areas, the thumb,
// the wheel over the grid), the scroll-bar check under auto-sized columns, and resizing.
#include "DaysTestUtil.h"

namespace korva::test {
namespace {

class ScrollMouse : public DaysTest {
protected:
  /// The screen point of (X, Y) in Control's client area.
  host::TPoint Screen(host::TControl& Control, int X, int Y) {
    return Control.ClientToScreen({X, Y});
  }
  void PressAt(host::TControl& Control, int X, int Y) {
    const host::TPoint p = Screen(Control, X, Y);
    B->MoveTo(p.X, p.Y);
    B->Press();
    Pump();
  }
  void MoveTo(host::TControl& Control, int X, int Y) {
    const host::TPoint p = Screen(Control, X, Y);
    B->MoveTo(p.X, p.Y);
    Pump();
  }
  void Release() {
    B->Release();
    Pump();
  }
  void ClickAt(host::TControl& Control, int X, int Y) {
    PressAt(Control, X, Y);
    Release();
  }
  void Wheel(int Delta) {
    B->Wheel(Delta);
    Pump();
  }
  static int Mid(int A, int B) { return (A + B) / 2; }
};

TEST_F(ScrollMouse, TheVerticalBarsArrowsPagesAndThumb) {
  SetDataArea(300, 500);
  AddCols({{"A", Day}, {"B", Day}});
  host::TScrollBar& v = *Grid->VertScrollBar();
  ASSERT_TRUE(v.Visible());
  const int w = v.Width(), h = v.Height(), arrow = v.ArrowSize();
  ClickAt(v, w / 2, h - arrow / 2); // the lower arrow
  EXPECT_EQ(Grid->TopRow(), 1);
  EXPECT_TRUE(Grid->Focused()) << "scrolling gives the grid the focus";
  ClickAt(v, w / 2, arrow / 2);
  EXPECT_EQ(Grid->TopRow(), 0);
  ClickAt(v, w / 2, v.ThumbRect().Bottom + 5); // below the thumb: a page of whole rows
  EXPECT_EQ(Grid->TopRow(), 20);
  ClickAt(v, w / 2, v.ThumbRect().Top - 5);
  EXPECT_EQ(Grid->TopRow(), 0);

  // A held arrow repeats, and stops where the last row is the last whole row shown.
  Grid->SetTopRow(24);
  PressAt(v, w / 2, h - arrow / 2);
  Wait(2000);
  EXPECT_EQ(Grid->TopRow(), 28);
  Release();
  Wait(1000);
  EXPECT_EQ(Grid->TopRow(), 28) << "the repeat ends with the release";

  // The thumb dragged past the end of the track reaches the last row, and back to the top.
  host::TRect t = v.ThumbRect();
  PressAt(v, w / 2, Mid(t.Top, t.Bottom));
  MoveTo(v, w / 2, h + 50);
  EXPECT_EQ(Grid->TopRow(), 47);
  MoveTo(v, w / 2, -50);
  EXPECT_EQ(Grid->TopRow(), 0);
  MoveTo(v, w / 2, Mid(t.Top, t.Bottom));
  Release();
  EXPECT_EQ(Grid->TopRow(), 28) << "the thumb was let go where it was taken";
  EXPECT_EQ(v.Position(), Grid->TopRow());
}

TEST_F(ScrollMouse, TheHorizontalBarsArrowsPagesAndThumb) {
  SetDataArea(250 + 17, 400); // both bars: 250 pixels wide
  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}, {"E", Day}, {"F", Day}});
  ASSERT_EQ(Grid->GetDataWidth(), 250);
  host::TScrollBar& hb = *Grid->HorzScrollBar();
  ASSERT_TRUE(hb.Visible());
  ASSERT_EQ(hb.LargeChange(), 2) << "two and a half columns show: the cut one is not paged";
  const int w = hb.Width(), h = hb.Height(), arrow = hb.ArrowSize();
  ClickAt(hb, w - arrow / 2, h / 2);
  EXPECT_EQ(Grid->LeftCol(), 1);
  ClickAt(hb, hb.ThumbRect().Right + 3, h / 2);
  EXPECT_EQ(Grid->LeftCol(), 3);
  ClickAt(hb, w - arrow / 2, h / 2);
  EXPECT_EQ(Grid->LeftCol(), 4);
  // Columns 4 and 5 fit already: further to the right is refused, by arrow, page and thumb.
  ClickAt(hb, w - arrow / 2, h / 2);
  ClickAt(hb, w - arrow - 2, h / 2);
  EXPECT_EQ(Grid->LeftCol(), 4);
  host::TRect t = hb.ThumbRect();
  PressAt(hb, Mid(t.Left, t.Right), h / 2);
  MoveTo(hb, w + 50, h / 2);
  EXPECT_EQ(Grid->LeftCol(), 4);
  MoveTo(hb, -50, h / 2);
  EXPECT_EQ(Grid->LeftCol(), 0);
  Release();
  EXPECT_EQ(Grid->LeftCol(), 0);
  EXPECT_EQ(hb.Position(), 0);
  ClickAt(hb, arrow / 2, h / 2);
  EXPECT_EQ(Grid->LeftCol(), 0);
}

TEST_F(ScrollMouse, TheWheelOverTheGridScrollsARow) {
  SetDataArea(300, 500);
  AddCols({{"A", Day}});
  MoveTo(*Grid, 150, 200);
  Wheel(-120);
  EXPECT_EQ(Grid->TopRow(), 1);
  Wheel(120);
  Wheel(120);
  EXPECT_EQ(Grid->TopRow(), 0) << "not above the first row";
  Grid->SetTopRow(28);
  Wheel(-120);
  EXPECT_EQ(Grid->TopRow(), 28) << "not beyond where the last row is the last whole row shown";
  // The application's wheel events come first; what they handle does not scroll.
  bool handled = true;
  int downs = 0;
  Grid->OnMouseWheelUp = [&](TObject*, host::TShiftState, host::TPoint, bool& Handled) {
    Handled = handled;
  };
  Grid->OnMouseWheelDown = [&](TObject*, host::TShiftState, host::TPoint, bool&) { ++downs; };
  Wheel(120);
  EXPECT_EQ(Grid->TopRow(), 28);
  handled = false;
  Wheel(120);
  EXPECT_EQ(Grid->TopRow(), 27);
  // Over a scroll bar, the bar's parent (the grid) takes the wheel.
  host::TScrollBar& v = *Grid->VertScrollBar();
  MoveTo(v, v.Width() / 2, v.Height() / 2);
  Wheel(-120);
  EXPECT_EQ(Grid->TopRow(), 28);
  EXPECT_EQ(downs, 1);
}

TEST_F(ScrollMouse, ShowingTheVerticalBarSharesTheColumnsOnceMore) {
  SetDataArea(400, 1300);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}});
  ASSERT_FALSE(Grid->VertScrollBar()->Visible());
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Col(i)->Width(), 100);
  Grid->SetRowHeight(30); // 48 rows of 30 no longer fit into 1300
  EXPECT_TRUE(Grid->VertScrollBar()->Visible());
  const int share = 400 - Grid->VertScrollBar()->Width();
  EXPECT_EQ(Col(0)->Width(), share / 4 + (share % 4 > 0));
  EXPECT_EQ(Col(3)->Width(), share / 4);
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum += Col(i)->Width();
  EXPECT_EQ(sum, Grid->GetDataWidth());
  EXPECT_FALSE(Grid->CheckSBVis()) << "nothing changed since: no second re-share";
  Grid->SetRowHeight(25);
  EXPECT_FALSE(Grid->VertScrollBar()->Visible());
  EXPECT_EQ(Col(0)->Width(), 100) << "hiding it widens them again";
}

TEST_F(ScrollMouse, ResizingKeepsTheScrollPositionsInRange) {
  SetDataArea(250, 500);
  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}});
  Grid->SetTopRow(40);
  Grid->SetLeftCol(3);
  for (auto [w, h] :
       {std::pair{5, 5}, std::pair{0, 0}, std::pair{2000, 2000}, std::pair{300, 200}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Grid->SetBounds(0, 0, w, h);
    EXPECT_EQ(Grid->TopRow(), 40);
    EXPECT_EQ(Grid->LeftCol(), 3);
    // Both bars stay while their positions are not at the start, with the positions.
    EXPECT_TRUE(Grid->VertScrollBar()->Visible());
    EXPECT_TRUE(Grid->HorzScrollBar()->Visible());
    EXPECT_EQ(Grid->VertScrollBar()->Position(), 40);
    EXPECT_EQ(Grid->HorzScrollBar()->Position(), 3);
    EXPECT_EQ(Grid->VertScrollBar()->Max(), 47);
    EXPECT_EQ(Grid->HorzScrollBar()->Max(), 3);
    EXPECT_GE(Grid->RowHeight(), Grid->MinRowHeight());
    EXPECT_GE(Grid->VertScrollBar()->LargeChange(), 1);
  }
  // Scrolling back to the start lets the bars go where everything fits.
  Grid->SetBounds(0, 0, 2000, 2000);
  Grid->SetTopRow(0);
  Grid->SetLeftCol(0);
  EXPECT_TRUE(Grid->VisibleScrollBars().Empty());
}

TEST_F(ScrollMouse, ADisabledGridDefersItsBarsUntilEnabled) {
  SetDataArea(300, 500);
  AddCols({{"A", Day}});
  Grid->SetEnabled(false);
  EXPECT_FALSE(Grid->VertScrollBar()->Enabled());
  Grid->SetGranularity(15); // 96 rows
  EXPECT_EQ(Grid->VertScrollBar()->Max(), 47) << "not touched while disabled";
  EXPECT_TRUE(Grid->SBParamsPending());
  // The disabled bar takes no clicks either.
  host::TScrollBar& v = *Grid->VertScrollBar();
  ClickAt(v, v.Width() / 2, v.Height() - 3);
  EXPECT_EQ(Grid->TopRow(), 0);
  Grid->SetEnabled(true);
  EXPECT_FALSE(Grid->SBParamsPending());
  EXPECT_EQ(v.Max(), 95);
  EXPECT_EQ(v.LargeChange(), 20);
}

TEST_F(ScrollMouse, AYearOutsideTheCalendarLeavesTheTemplateDate) {
  Grid->Template()->SetActiveTemplate(agtLinear);
  Grid->Template()->SetLinearStartDate(host::EncodeDate(9999, 11, 15));
  int events = 0;
  Grid->OnDateChanging = [&](TObject*, TDate&) { ++events; };
  EXPECT_ANY_THROW(Grid->ScrollMonths(2));
  EXPECT_ANY_THROW(Grid->ScrollYears(1));
  EXPECT_EQ(Grid->Template()->LinearStartDate(), host::EncodeDate(9999, 11, 15));
  EXPECT_EQ(events, 0);
  // The last month of the calendar is still reached.
  Grid->ScrollMonths(1);
  EXPECT_EQ(Grid->Template()->LinearStartDate(), host::EncodeDate(9999, 12, 15));
  EXPECT_EQ(events, 1);
}

} // namespace
} // namespace korva::test
