// The grid control itself: what a new grid holds, how its settings validate and what
// they trigger, the focused cell, the selected appointment, and its link to the server.
#include "DaysTestUtil.h"

#include "host/controls/Messages.h"
#include "host/core/Guard.h"
#include "host/stream/FormFile.h"

namespace korva::test {
namespace {

using Core = DaysTest;

TEST_F(Core, ANewGridHasTheDocumentedSettingsAndParts) {
  EXPECT_EQ(Grid->Width(), 400);
  EXPECT_EQ(Grid->Height(), 300);
  EXPECT_EQ(Grid->Color(), host::clWindow);
  EXPECT_FALSE(Grid->ParentColor());
  EXPECT_EQ(Grid->ColHdrHeight(), 30);
  EXPECT_EQ(Grid->RowHdrWidth(), 75);
  EXPECT_EQ(Grid->RowHeight(), 25);
  EXPECT_EQ(Grid->Granularity(), 30);
  EXPECT_EQ(Grid->GroupHdrHeight(), 25);
  // No column exists yet, hence -1.
  EXPECT_EQ(Grid->LeftCol(), -1);
  EXPECT_EQ(Grid->TopRow(), 0);
  EXPECT_EQ(Grid->Options().Bits(), 0x5E6Fu);
  EXPECT_EQ(Grid->ApptBuffer(), 5);
  EXPECT_EQ(Grid->GridLineColor(), 0xC0C0C0);
  EXPECT_EQ(Grid->SelStart(), (host::TPoint{-1, -1}));
  EXPECT_EQ(Grid->State(), agsNormal);
  // 48 rows of 25 pixels make 1200, far more than the 300-pixel grid, so the vertical bar may
  // show. Without columns there is nothing to scroll sideways. Both states are accepted.
  EXPECT_TRUE(Grid->VisibleScrollBars().Empty() ||
              Grid->VisibleScrollBars() == TVisibleScrollBars{vsbVert})
      << "only the rows can overflow a new grid";
  EXPECT_TRUE(Grid->ControlStyle().Contains(host::csOpaque));
  EXPECT_FALSE(Grid->Editing());
  EXPECT_EQ(Grid->Editor()->Parent(), Grid);
  // Equal pointers: the hint window uses the grid's own properties object, not a copy.
  EXPECT_EQ(Grid->HintWindow()->HintProps(), Grid->KORVAHintProps());
  EXPECT_EQ(Grid->VertScrollBar()->Kind(), host::sbVertical);
  EXPECT_EQ(Grid->HorzScrollBar()->Kind(), host::sbHorizontal);
  EXPECT_FALSE(Grid->HorzScrollBar()->TabStop());
  // The selected headers have a red, bold font of their own.
  EXPECT_EQ(Grid->SelHdrAttr()->Font()->Color(), host::clRed);
  EXPECT_TRUE(Grid->SelHdrAttr()->Font()->Style().Contains(host::fsBold));
  EXPECT_FALSE(Grid->SelHdrAttr()->ParentFont());
  EXPECT_TRUE(Grid->HdrAttr()->ParentFont());
  EXPECT_EQ(Grid->SelFancyRowHdrAttr()->TickColor(), host::clRed);
  EXPECT_EQ(TKORVADays::VerStr(), "1.2.0");
}

TEST_F(Core, TheWindowStyleAndTheDialogCode) {
  // The style bits are worked out when the window is created, so the window has to exist before
  // WindowParams is read.
  Grid->HandleNeeded();
  EXPECT_EQ(Grid->WindowParams().Style & host::WS_CLIPCHILDREN, host::WS_CLIPCHILDREN);
  EXPECT_EQ(Grid->WindowParams().Style & host::WS_BORDER, 0u) << "a new-style sunken edge";
  EXPECT_EQ(Grid->WindowParams().ExStyle & host::WS_EX_CLIENTEDGE, host::WS_EX_CLIENTEDGE);
  // Without Ctl3D a single border is a plain WS_BORDER instead of the sunken client edge.
  // RecreateWnd makes sure the parameters read next come from a window created with both settings.
  Grid->SetCtl3D(false);
  Grid->SetBorderStyle(host::TBorderStyle::bsSingle);
  Grid->RecreateWnd();
  EXPECT_EQ(Grid->WindowParams().Style & host::WS_BORDER, host::WS_BORDER);
  Grid->SetBorderStyle(host::TBorderStyle::bsNone);
  EXPECT_EQ(Grid->WindowParams().Style & host::WS_BORDER, 0u) << "recreated without a frame";
  EXPECT_EQ(Grid->Perform(host::WM_GETDLGCODE), 5);
}

TEST_F(Core, GranularityBecomesADivisorOfSixtyAndRaisesItsEvents) {
  std::vector<int> asked;
  int changed = 0;
  Grid->OnGranularityChanging = [&](TObject*, int& G) { asked.push_back(G); };
  Grid->OnGranularityChanged = [&](TObject*) { ++changed; };
  // The result is the largest divisor of 60 that is not above the value, after limiting it to 1 to
  // 60: 59 gives 30, 14 gives 12, 90 gives 60 and -4 gives 1. A divisor keeps a whole number of
  // rows in each hour.
  const std::pair<int, int> cases[] = {{7, 6},   {0, 1},   {90, 60}, {11, 10}, {14, 12}, {19, 15},
                                       {29, 20}, {59, 30}, {-4, 1},  {45, 30}, {30, 30}};
  for (auto [in, out] : cases) {
    Grid->SetGranularity(in);
    EXPECT_EQ(Grid->Granularity(), out) << in;
  }
  EXPECT_EQ(asked.size(), std::size(cases)) << "also for a write of the current value";
  // Eleven writes, of which only the last leaves the value as it was: 45 had already become 30.
  EXPECT_EQ(changed, 10) << "not for 30 after 30";
  // The handler may change the value.
  Grid->OnGranularityChanging = [](TObject*, int& G) { G = 15; };
  Grid->SetGranularity(60);
  EXPECT_EQ(Grid->Granularity(), 15);
}

TEST_F(Core, RowHeightKeepsADayWithin32767PixelsAndMinRowHeightWins) {
  SetDataArea(300, 500);
  Grid->SetRowHeight(40);
  ASSERT_EQ(Grid->RowHeight(), 40);
  // One minute a row makes 1440 rows, which at 40 pixels would need 57600. 22 pixels need 31680
  // and fit below 32767, 23 would need 33120 and not fit.
  Grid->SetGranularity(1);
  EXPECT_EQ(Grid->RowHeight(), 22) << "32767 div 1440, before the granularity changed";
  Grid->SetRowHeight(30);
  // The same limit holds for a direct write while the day has 1440 rows.
  EXPECT_EQ(Grid->RowHeight(), 22);
  Grid->SetGranularity(30);
  // With 48 rows the 32767 limit would allow 682 pixels, so here the data-area height of 500 is
  // the tighter one.
  Grid->SetRowHeight(1000);
  EXPECT_EQ(Grid->RowHeight(), 500) << "at most the data-area height";
  Grid->SetRowHeight(3);
  EXPECT_EQ(Grid->RowHeight(), 12) << "MinRowHeight";
  Grid->SetMinRowHeight(3);
  // MinRowHeight has a lower limit of its own, 5. Lowering it leaves the row height at 12; the
  // raise to 20 below is what changes it.
  EXPECT_EQ(Grid->MinRowHeight(), 5);
  Grid->SetMinRowHeight(20);
  EXPECT_EQ(Grid->RowHeight(), 20) << "a lower row height is raised";
  SetDataArea(300, 10);
  // 15 is first cut to the 10 pixels there are and then raised to 20. Applying the limits in the
  // other order would give 10.
  Grid->SetRowHeight(15);
  EXPECT_EQ(Grid->RowHeight(), 20) << "MinRowHeight wins over the data-area height";
}

TEST_F(Core, ARowHeightCutToASmallGridComesBackWhenItGrows) {
  SetDataArea(300, 500);
  Grid->SetRowHeight(40);
  // Each step: the data-area height the grid is given, then a row height asked for (0:
  // none), and the row height that results.
  struct {
    int DataH, Asked, Expected;
  } steps[] = {
      {30, 0, 30},  // cut to the small grid
      {20, 0, 20},  // and smaller
      {300, 0, 40}, // grown: the height asked for comes back
      {8, 0, 12},   // MinRowHeight still wins
      {35, 0, 35},  // partly back
      {35, 60, 35}, // asked for while small: cut ...
      {300, 0, 60}, // ... and given once there is room
      {20, 18, 18}, // a height that fits replaces the one kept
      {300, 0, 18},
  };
  for (const auto& s : steps) {
    SetDataArea(300, s.DataH);
    if (s.Asked) Grid->SetRowHeight(s.Asked);
    EXPECT_EQ(Grid->RowHeight(), s.Expected) << s.DataH << " " << s.Asked;
  }
  // What a layout file gives a grid too small for it comes back the same way.
  SetDataArea(300, 20);
  host::LoadComponentFromString(*Grid, "object Days: TKORVADays\n  RowHeight = 44\nend\n");
  EXPECT_EQ(Grid->RowHeight(), 20);
  SetDataArea(300, 300);
  EXPECT_EQ(Grid->RowHeight(), 44);
}

TEST_F(Core, SimpleClamps) {
  Grid->SetApptBuffer(-2);
  EXPECT_EQ(Grid->ApptBuffer(), 0);
  Grid->SetMinColWidth(1);
  EXPECT_EQ(Grid->MinColWidth(), 5);
  Grid->SetColHdrHeight(0);
  EXPECT_EQ(Grid->ColHdrHeight(), 1);
  Grid->SetColHdrHeight(100000);
  // The upper limit is the client area the grid has at the time, so it is read back from the grid
  // rather than written as a number.
  EXPECT_EQ(Grid->ColHdrHeight(), Grid->GetAdjClientRect().Height());
  Grid->SetRowHdrWidth(-5);
  EXPECT_EQ(Grid->RowHdrWidth(), 1);
  Grid->SetRowHdrWidth(100000);
  EXPECT_EQ(Grid->RowHdrWidth(), Grid->GetAdjClientRect().Width());
  Grid->SetGroupHdrHeight(-1);
  EXPECT_EQ(Grid->GroupHdrHeight(), 0);
}

TEST_F(Core, AGranularityChangeKeepsTheFirstVisibleTime) {
  Grid->SetTopRow(18);
  ASSERT_EQ(Grid->RowToTime(18), At(9, 0));
  Grid->SetGranularity(15);
  // The time is kept, not the row number: 18 rows of 30 minutes are 540 minutes, which is row 36
  // at 15 minutes and row 9 at 60.
  EXPECT_EQ(Grid->TopRow(), 36);
  Grid->SetGranularity(60);
  EXPECT_EQ(Grid->TopRow(), 9);
}

TEST_F(Core, GroupingMovesTheScrollBarsOnlyWhenTheBandAppearsOrGoes) {
  const int top = Grid->VertScrollBar()->Top();
  Grid->SetGrouping(grDate);
  EXPECT_EQ(Grid->VertScrollBar()->Top(), top + 25);
  Grid->SetGrouping(grResource);
  // Both groupings show a band of the same height, 25 by default, so changing from one to the
  // other must not add it a second time.
  EXPECT_EQ(Grid->VertScrollBar()->Top(), top + 25);
  Grid->SetGrouping(grNone);
  EXPECT_EQ(Grid->VertScrollBar()->Top(), top);
}

TEST_F(Core, FocusWritesCheckTheirRangeTakeTheFocusAndRaiseTheirEvents) {
  AddCols({{"A", Day}, {"B", Day}});
  int rows = 0, cols = 0;
  Grid->OnFocusedRowChanged = [&](TObject*) { ++rows; };
  Grid->OnFocusedColChanged = [&](TObject*) { ++cols; };
  // -1 is allowed and means no row, so -2 is the first value below the range and RowCount the
  // first above it. The range is checked before anything is stored, so a refused write raises no
  // event.
  EXPECT_THROW(Grid->SetFocusedRow(Grid->RowCount()), EKORVADaysError);
  EXPECT_THROW(Grid->SetFocusedRow(-2), EKORVADaysError);
  EXPECT_THROW(Grid->SetFocusedCol(2), EKORVADaysError);
  EXPECT_EQ(rows + cols, 0);
  Grid->SetFocusedRow(40);
  EXPECT_TRUE(Grid->Focused());
  EXPECT_EQ(Grid->FocusedRow(), 40);
  EXPECT_LE(Grid->TopRow(), 40);
  EXPECT_GE(Grid->TopRow() + Grid->FullVisibleRows() - 1, 40) << "brought into view";
  Grid->SetFocusedCol(1);
  EXPECT_EQ(Grid->FocusedCol(), 1);
  EXPECT_EQ(Grid->FocusedSchedule(), Col(1)->Schedule());
  Grid->SetFocusedRow(-1);
  EXPECT_EQ(Grid->FocusedRow(), -1);
  // Taking the input focus (the first write) reports both once more.
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cols, 2);
  // Without the input focus the reads give -1 while the values stay stored.
  Grid->SetFocusedRow(3);
  auto* other = new host::TCustomControl(Form);
  other->SetParent(Form);
  other->SetBounds(500, 0, 50, 50);
  other->SetFocus();
  EXPECT_EQ(Grid->FocusedRow(), -1);
  EXPECT_EQ(Grid->FocusedCol(), -1);
  EXPECT_EQ(Grid->FocusedSchedule(), nullptr);
  Grid->SetFocus();
  EXPECT_EQ(Grid->FocusedRow(), 3);
  EXPECT_EQ(Grid->FocusedCol(), 1);
}

TEST_F(Core, SelectingAnAppointmentRaisesItsThreeEventsOnlyForAChange) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  Put("b", "A", Day, At(11, 0), Day, At(12, 0));
  AddCols({{"A", Day}});
  std::vector<std::string> events;
  Grid->OnSelectingAppt = [&](TObject*, TKORVAAppt*&) { events.push_back("selecting"); };
  Grid->OnSelectAppt = [&](TObject*, TKORVAAppt* Old, TKORVAAppt* New) {
    events.push_back(std::string("select ") + (Old ? Old->ID() : "-") + ">" +
                     (New ? New->ID() : "-"));
  };
  Grid->OnSelectedAppt = [&](TObject*) { events.push_back("selected"); };
  Grid->SetSelAppt(Appt("a"));
  // The second write is the same appointment, yet OnSelectingAppt still runs, because its handler
  // could choose another. Only after it has answered does the grid find that nothing changed and
  // leave out the other two events.
  Grid->SetSelAppt(Appt("a"));
  EXPECT_EQ(events, (std::vector<std::string>{"selecting", "select ->a", "selected", "selecting"}));
  events.clear();
  // The handler may replace the appointment.
  Grid->OnSelectingAppt = [&](TObject*, TKORVAAppt*& A) { A = Appt("b"); };
  Grid->SetSelAppt(nullptr);
  EXPECT_EQ(Grid->SelAppt(), Appt("b"));
  // This handler would answer a deselection with b again, so it is taken off before b is freed.
  Grid->OnSelectingAppt = nullptr;
  events.clear();
  // A freed selected appointment is deselected with the selection events.
  TKORVAAppt* b = Appt("b");
  b->Delete();
  host::Free(b);
  EXPECT_EQ(Grid->SelAppt(), nullptr);
  // The handler reads the ID of the old appointment, so the event has to be raised while b can
  // still be read, not after it is gone.
  EXPECT_EQ(events, (std::vector<std::string>{"select b>-", "selected"}));
}

TEST_F(Core, TwoColumnsOfOneScheduleHoldItUntilTheLastOneLetsGo) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  AddCols({{"A", Day}, {"A", Day}});
  ASSERT_TRUE(Col(0)->Connected());
  EXPECT_EQ(Col(0)->Schedule(), Col(1)->Schedule());
  EXPECT_EQ(Grid->ScheduleCount(), 1);
  // The grid holds one entry for each name and date, so the second column joins the schedule
  // already there and storage is asked once.
  EXPECT_EQ(Loads, 1);
  TKORVASched* s = Col(0)->Schedule();
  // Column 0 moves on to a second schedule. The first must not be let go with it, since column 1
  // still shows it.
  Col(0)->SetSchedDate(Day + 1);
  EXPECT_EQ(Grid->ScheduleCount(), 2);
  EXPECT_EQ(Col(1)->Schedule(), s) << "still held for the other column";
  Grid->Cols()->Delete(1);
  EXPECT_EQ(Grid->FindSchedule("A", Day), nullptr) << "the last column let it go";
  EXPECT_EQ(Grid->ScheduleCount(), 1);
}

TEST_F(Core, ColumnsConnectWhenTheServerArrivesAndLetGoWhenItLeaves) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  Grid->Cols()->Add()->SetSchedule("A", Day);
  EXPECT_FALSE(Col(0)->Connected()) << "no server: skipped, not an error";
  Grid->SetServer(Server);
  EXPECT_TRUE(Col(0)->Connected()) << "the column there already connects";
  // Row 18 is 9:00 at 30 minutes a row. One sub-column there shows that the layout was built on
  // connecting, not just the schedule fetched.
  EXPECT_EQ(Col(0)->MapColCount(18), 1);
  Grid->SetServer(nullptr);
  EXPECT_FALSE(Col(0)->Connected());
  EXPECT_EQ(Col(0)->MapColCount(18), 0);
  EXPECT_EQ(Grid->ScheduleCount(), 0);
}

TEST_F(Core, ColumnsATemplateBuiltBeforeTheServerConnectToEachNewServer) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  Put("b", "B", Day, At(11, 0), Day, At(12, 0));
  // As a program does after reading a layout: the template builds the columns first.
  Grid->Template()->CompNames()->SetText("A\nB\n");
  Grid->Template()->SetCompDate(Day);
  Grid->Template()->SetActiveTemplate(agtComparative);
  Grid->Template()->UpdateGrid();
  ASSERT_EQ(Grid->Cols()->Count(), 2);
  Grid->SetServer(Server);
  // One load for each of the two schedules; the columns built earlier had no server to ask.
  EXPECT_EQ(Loads, 2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Col(i)->Connected()) << i;
    EXPECT_EQ(Col(i)->Schedule(), Server->FindSchedule(i == 0 ? "A" : "B", Day));
  }
  EXPECT_EQ(Col(1)->LocateMapCol(Appt("b"), 22), 1);
  EXPECT_EQ(Grid->Template()->ActiveTemplate(), agtComparative) << "connecting is no edit";

  // Another server: the schedules go back to the first, the columns show the second's.
  TKORVAServer* other = host::New<TKORVAServer>(nullptr);
  // Runs when the test ends, also after a failed ASSERT, and so before the fixture takes the grid
  // down. The grid is still linked to this server then and has to cope with its going first.
  host::TScopeExit freeOther([&] { host::Free(other); });
  other->OnNeedAppts = [&](TObject*, TKORVASched* Sched) { Load(*other, Sched); };
  Grid->SetServer(other);
  // Two more loads: the second server has schedules of its own and takes nothing over from the
  // first.
  EXPECT_EQ(Loads, 4);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Col(i)->Schedule(), other->FindSchedule(i == 0 ? "A" : "B", Day)) << i;
  EXPECT_EQ(Grid->ScheduleCount(), 2);
  EXPECT_EQ(Server->ConControlCount(), 0);
  // The second server made its own object for a, so the one to look for comes from there, not from
  // the fixture's Appt.
  EXPECT_EQ(Col(0)->LocateMapCol(other->FindAppt("a"), 18), 1);
}

TEST_F(Core, AFailedLoadEndsTheConnectingButWhatConnectedIsShown) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  for (const char* name : {"A", "B", "C"}) Grid->Cols()->Add()->SetSchedule(name, Day);
  // The columns connect in order: A loads, B throws and C is not reached. The exception still has
  // to come out of SetServer.
  Server->OnNeedAppts = [this](TObject*, TKORVASched* Sched) {
    if (Sched->SchedName() == "B") throw host::Exception("storage unavailable");
    Load(*Server, Sched);
  };
  EXPECT_THROW(Grid->SetServer(Server), host::Exception);
  ASSERT_TRUE(Col(0)->Connected());
  // The layouts are brought up to date even though the batch is left by an exception. Otherwise
  // column 0 would be connected but show an outdated layout.
  EXPECT_FALSE(Col(0)->MapStale());
  EXPECT_EQ(Col(0)->LocateMapCol(Appt("a"), 18), 1);
  EXPECT_FALSE(Col(2)->Connected()) << "the batch stopped at the failure";
}

TEST_F(Core, EveryRefreshRebuildsTheLayoutOfTheColumns) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  AddCols({{"A", Day}, {"B", Day}});
  TKORVAAppt* a = Appt("a");
  ASSERT_EQ(Col(0)->LocateMapCol(a, 18), 1);
  // Nothing here asks the grid to refresh: changing the range is enough to empty row 18 (9:00) and
  // fill row 28 (14:00).
  a->SetStartEnd(Day, At(14, 0), Day, At(15, 0));
  EXPECT_EQ(Col(0)->MapLocation(1, 18), nullptr);
  EXPECT_EQ(Col(0)->LocateMapCol(a, 28), 1) << "rebuilt on the refresh";
  // Moving it to B's schedule moves it to B's column.
  a->RemoveSchedule("A");
  a->AddSchedule("B");
  EXPECT_EQ(Col(0)->MapColCount(28), 0) << "an empty map";
  EXPECT_EQ(Col(1)->LocateMapCol(a, 28), 1);
  // A request-refresh message naming one schedule rebuilds that column's layout.
  Server->OnNeedAppts = nullptr;
  Grid->Perform(CN_REQUESTREFRESH, reinterpret_cast<std::intptr_t>(Col(1)->Schedule()));
  EXPECT_EQ(Col(1)->LocateMapCol(a, 28), 1);
}

TEST_F(Core, DestroyingTheServerFirstLeavesEveryColumnUnconnected) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  AddCols({{"A", Day}, {"A", Day}});
  host::Free(Server);
  // Both columns show the same schedule, so both have to drop it; one left behind would point to a
  // freed object.
  EXPECT_FALSE(Col(0)->Connected());
  EXPECT_FALSE(Col(1)->Connected());
  EXPECT_EQ(Grid->Server(), nullptr);
}

TEST_F(Core, FreeingTheGridReleasesItsSchedules) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  AddCols({{"A", Day}, {"A", Day + 1}});
  TKORVASched* s = Server->FindSchedule("A", Day);
  ASSERT_NE(s, nullptr);
  // The schedule counts the controls holding it, and the grid is one control.
  ASSERT_EQ(s->ConControlCount(), 1);
  delete Grid;
  // The test has destroyed the grid itself, so the pointer is cleared to keep the fixture from
  // using it again.
  Grid = nullptr;
  EXPECT_EQ(s->ConControlCount(), 0);
  EXPECT_EQ(Server->ConControlCount(), 0);
}

TEST_F(Core, TheInPlaceEditorStoresItsTextOrIsAbandonedWithEscape) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0), "old");
  AddCols({{"A", Day}});
  TInPlaceApptEditor* e = Grid->Editor();
  // The order matters: the first pass stores "new" when the editor loses the focus to the grid,
  // and the second has to leave that text in place when Escape drops "lost". Both passes therefore
  // expect the same description.
  for (bool escape : {false, true}) {
    e->SetAppt(Appt("a"));
    e->SetText(escape ? "lost" : "new");
    e->Show();
    e->SetFocus();
    ASSERT_TRUE(Grid->Editing());
    if (escape) {
      std::uint16_t key = host::VK_ESCAPE;
      e->Perform(host::WM_KEYDOWN, key);
    } else {
      Grid->SetFocus();
    }
    EXPECT_FALSE(Grid->Editing());
    EXPECT_EQ(Appt("a")->Description(), "new");
    EXPECT_TRUE(Grid->Focused()) << "the focus goes back to the grid";
  }
}

} // namespace
} // namespace korva::test

namespace korva::test {
namespace {

// Counts how often a control reports that its design has changed.
class TCountingDesigner : public host::TDesigner {
public:
  void Modified() override { ++Count; }
  int Count = 0;
};

TEST_F(Core, AtDesignTimeColumnsStayUnconnectedAndScrollingTellsTheDesigner) {
  TCountingDesigner designer;
  Form->SetDesigner(&designer);
  Grid->SetDesigning(true);
  AddCols({{"A", Day}});
  EXPECT_FALSE(Col(0)->Connected());
  EXPECT_EQ(Loads, 0);
  // One line down moves TopRow from 0 to 1, and the designer hears of it once. After design mode
  // ends the same scroll leaves the count at 1.
  Grid->VertScrollBar()->Scroll(host::scLineDown);
  EXPECT_EQ(Grid->TopRow(), 1);
  EXPECT_EQ(designer.Count, 1);
  Grid->SetDesigning(false);
  Grid->VertScrollBar()->Scroll(host::scLineDown);
  EXPECT_EQ(designer.Count, 1) << "only at design time";
  // The designer is a local object, so the form must let go of it before the test returns.
  Form->SetDesigner(nullptr);
}

TEST_F(Core, TheHeaderAndAppointmentFontsFollowTheGridsFont) {
  Grid->Font()->SetSize(14);
  EXPECT_EQ(Grid->HdrAttr()->Font()->Size(), 14);
  EXPECT_EQ(Grid->GroupHdrAttr()->Font()->Size(), 14);
  EXPECT_EQ(Grid->ApptAttr()->Font()->Size(), 14);
  EXPECT_EQ(Grid->SelApptAttr()->Font()->Size(), 14);
  // These two have ParentFont off, as their red and bold style needs a font that the grid's does
  // not overwrite.
  EXPECT_NE(Grid->SelHdrAttr()->Font()->Size(), 14) << "a font of its own";
  EXPECT_NE(Grid->SelGroupHdrAttr()->Font()->Size(), 14);
}

TEST_F(Core, TheLastHitTestPointIsKeptInClientCoordinates) {
  // The grid is moved away from the corner of its form so that client and form coordinates differ;
  // at 0, 0 a missing conversion could go unnoticed.
  Grid->SetBounds(20, 30, 400, 300);
  const host::TPoint screen = Grid->ClientToScreen({7, 9});
  // WM_NCHITTEST carries screen coordinates packed into its second parameter, so the grid has to
  // convert them back to get 7, 9.
  Grid->Perform(host::WM_NCHITTEST, 0, host::MakeLParam(screen.X, screen.Y));
  EXPECT_EQ(Grid->HitPoint(), (host::TPoint{7, 9}));
}

} // namespace
} // namespace korva::test
