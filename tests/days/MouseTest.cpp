// Sizing columns, rows and header bands, moving columns and sizing appointments with the
// mouse, as a person does it on the headless screen: cursor, outline, confirming events,
// and gestures given up half-way.
#include "MouseFixture.h"

#include "host/controls/Messages.h"

namespace korva::test {
namespace {

// One sizing drag: the press point, the release point, the cursor expected over the press point
// and the size afterwards. Value is a plain function pointer, so the table's lambdas must capture
// nothing and take the grid as their argument.
struct SizeCase {
  const char* Name;
  int X0, Y0, X1, Y1;
  host::TCursor Cursor;
  int (*Value)(const TKORVADays*);
  int Expected;
};

// The expected size is the old size plus the pointer's travel, wherever in the zone the press
// lands. The column goes from x 223 to 273, so 150 + 50 = 200; the row goes down 10 pixels, so 25
// + 10 = 35.
const SizeCase SizeCases[] = {
    {"column", ColX(0, 148), 15, ColX(0, 198), 15, host::crHSplit,
     [](const TKORVADays* G) { return G->Cols()->Items(0)->Width(); }, 200},
    {"row", 30, RowY(16, 22), 30, RowY(16, 32), host::crVSplit,
     [](const TKORVADays* G) { return G->RowHeight(); }, 35},
    {"column header", ColX(0), 28, ColX(0), 48, host::crVSplit,
     [](const TKORVADays* G) { return G->ColHdrHeight(); }, 50},
    {"row header", 73, RowY(18), 103, RowY(18), host::crHSplit,
     [](const TKORVADays* G) { return G->RowHdrWidth(); }, 105},
};

// Runs each gesture in stages instead of through Drag, because the state and the outline have to
// be looked at while the button is still down.
TEST_F(MouseTest, SizingZonesShowTheirCursorAndTheReleaseAppliesTheSize) {
  for (const SizeCase& c : SizeCases) {
    SCOPED_TRACE(c.Name);
    Build({{"A", Day}, {"B", Day}});
    Move(c.X0, c.Y0);
    EXPECT_EQ(B->PointerCursor(), c.Cursor);
    const auto before = Shot();
    Down(c.X0, c.Y0);
    Move(c.X1, c.Y1);
    EXPECT_NE(Grid->State(), agsNormal);
    EXPECT_FALSE(SamePicture(*before, *Shot())) << "the outline shows";
    Up();
    EXPECT_EQ(c.Value(Grid), c.Expected);
    EXPECT_EQ(Grid->State(), agsNormal);
    EXPECT_TRUE(NoCapture());
    // Build adds columns without clearing earlier ones, so each case gets a new fixture. The SetUp
    // after the last case leaves one for the TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

// Column 0 ends at x 224, so the zone is x 221 ... 224: offset 145 (x 220) is just outside and
// offset 146 (x 221) is its first pixel. The row of the selected cell comes from the focused row,
// as a header press has no row of its own; hence the row 18 set beforehand.
TEST_F(MouseTest, TheSizingZoneIsTheLastFourPixelsOfAColumnHeader) {
  Build({{"A", Day}, {"B", Day}});
  Grid->SetFocusedRow(18);
  Down(ColX(0, 145), 15); // one pixel left of the zone: selects the column's cell
  EXPECT_EQ(Grid->State(), agsNormal);
  EXPECT_EQ(Grid->SelStart(), (host::TPoint{0, 18}));
  Up();
  Down(ColX(0, 146), 15);
  EXPECT_EQ(Grid->State(), agsSizeCol);
  Up();
}

TEST_F(MouseTest, ConfirmingEventsSeeTheIndexAndMayChangeOrRefuse) {
  struct Case {
    const char* Name;
    int X0, Y0, X1, Y1;
    TDragRowColEvent TKORVADays::*Event;
    // Index is the column's index for OnSizeCol and 0 for the other three events, even where row
    // 16 is the one grabbed. Offered is the size the drag alone would give.
    int Index, Offered;
    int Set;      // what the handler puts in NewInfo (0: leaves it)
    bool Confirm; // what it answers
    int (*Value)(const TKORVADays*);
    int Expected;
  } cases[] = {
      {"column imposed", ColX(1, 148), 15, ColX(1, 178), 15, &TKORVADays::OnSizeCol, 1, 180, 120,
       true, [](const TKORVADays* G) { return G->Cols()->Items(1)->Width(); }, 120},
      {"column refused", ColX(1, 148), 15, ColX(1, 178), 15, &TKORVADays::OnSizeCol, 1, 180, 0,
       false, [](const TKORVADays* G) { return G->Cols()->Items(1)->Width(); }, 150},
      {"row", 30, RowY(16, 22), 30, RowY(16, 27), &TKORVADays::OnSizeRow, 0, 30, 0, true,
       [](const TKORVADays* G) { return G->RowHeight(); }, 30},
      {"row limited", 30, RowY(16, 22), 30, RowY(16, 12), &TKORVADays::OnSizeRow, 0, 15, 2, true,
       [](const TKORVADays* G) { return G->RowHeight(); }, 12},
      {"column header", ColX(0), 28, ColX(0), 38, &TKORVADays::OnSizeColHdr, 0, 40, 0, false,
       [](const TKORVADays* G) { return G->ColHdrHeight(); }, 30},
      {"row header", 73, RowY(18), 63, RowY(18), &TKORVADays::OnSizeRowHdr, 0, 65, 0, true,
       [](const TKORVADays* G) { return G->RowHdrWidth(); }, 65},
  };
  // In "row limited" the drag offers 25 - 10 = 15, the handler asks for 2 and the grid settles on
  // 12, so a handler's answer is still held to the smallest row height.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Build({{"A", Day}, {"B", Day}});
    // No case expects -9, so an event that never fires fails both checks below.
    int index = -9, offered = -9;
    Grid->*c.Event = [&](TObject* Sender, int Index, int& NewInfo, bool& Confirm) {
      EXPECT_EQ(Sender, Grid);
      index = Index;
      offered = NewInfo;
      if (c.Set) NewInfo = c.Set;
      Confirm = c.Confirm;
    };
    // Drag passes an intermediate point first. For the first column case that is x 395, a width of
    // 172, so an offer of 180 shows that the event sees the final position, x 403.
    Drag(c.X0, c.Y0, c.X1, c.Y1);
    EXPECT_EQ(index, c.Index);
    EXPECT_EQ(offered, c.Offered);
    EXPECT_EQ(c.Value(Grid), c.Expected);
    TearDown();
    SetUp();
  }
}

TEST_F(MouseTest, ColumnsAreReorderedByTheirHeadersUnlessLinear) {
  Build({{"A", Day}, {"B", Day}, {"C", Day}});
  Grid->SetOptions(Grid->Options() + agoMoveCols);
  int from = -1, to = -1;
  // The handler leaves Confirm as it came and the move still goes through, so a handler that
  // merely watches does not block it.
  Grid->OnMoveCol = [&](TObject*, int Index, int& NewInfo, bool&) {
    from = Index;
    to = NewInfo;
  };
  Drag(ColX(0), 15, ColX(1), 15);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 1);
  EXPECT_EQ(Grid->Cols()->Items(0)->SchedName(), "B");
  EXPECT_EQ(Grid->Cols()->Items(1)->SchedName(), "A");

  Grid->Template()->SetLinearName("A");
  Grid->Template()->SetLinearStartDate(Day);
  Grid->Template()->SetLinearDayCount(3);
  Grid->Template()->SetActiveTemplate(agtLinear);
  Pump();
  // agoMoveCols is still on from above, so it is the linear template that keeps this press from
  // starting a move.
  Down(ColX(0), 15);
  EXPECT_EQ(Grid->State(), agsNormal);
  Up();
}

// With all options cleared, the same cells are asked about before and after the switch to design
// time, so a different answer can come from the design state alone.
TEST_F(MouseTest, DesignTimeAllowsSizingWithTheOptionsOffButNoAppointmentGestures) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  Build({{"A", Day}, {"B", Day}});
  Grid->SetOptions({});
  Grid->SetSelAppt(Appt("a"));
  const TKORVADaysCoord col = Grid->PtToCell(ColX(0, 148), 15);
  // A point in the top pixels of the selected appointment, whose 09:00 start is the top of row 18.
  // Even at design time it must offer no gesture.
  const TKORVADaysCoord top = Grid->PtToCell(ColX(0, 10), RowY(18, 1));
  EXPECT_EQ(Grid->CanDragWhat(col), agsNormal);
  // A result of 1 means the grid wants the mouse at this point for itself at design time; 0 leaves
  // it to the designer.
  auto hit = [&](int X, int Y) { return Grid->Perform(host::CM_DESIGNHITTEST, 0, host::MakeLParam(X, Y)); };
  EXPECT_EQ(hit(ColX(0, 148), 15), 0);
  Grid->SetDesigning(true);
  EXPECT_EQ(Grid->CanDragWhat(col), agsSizeCol);
  EXPECT_EQ(Grid->CanDragWhat(Grid->PtToCell(ColX(0), 15)), agsMoveCol);
  EXPECT_EQ(Grid->CanDragWhat(top), agsNormal);
  EXPECT_EQ(hit(ColX(0, 148), 15), 1);
  EXPECT_EQ(hit(ColX(0, 10), RowY(20)), 0);
  Grid->SetDesigning(false);
}

struct ApptSizeCase {
  const char* Name;
  bool Snap;
  int Col, Row; // where the bottom handle is pulled to
  TDateTime End;
};

// The appointment ends at 10:20, twenty minutes into row 20. Pulled to row 22 (11:00 to 11:30) it
// ends at 11:20, or with snapping at the row's end, 11:30. Over another resource's column the old
// end stays, although the pointer is two rows lower.
TEST_F(MouseTest, TheBottomHandleStretchesWithinOneResource) {
  const ApptSizeCase cases[] = {
      {"two rows down keeps the minutes", false, 0, 22, Day + At(11, 20)},
      {"two rows down snapped", true, 0, 22, Day + At(11, 30)},
      {"the next day's column", false, 1, 20, Day + 1 + At(10, 20)},
      {"another resource's column", false, 2, 22, Day + At(10, 20)},
  };
  for (const ApptSizeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Put("a", "A", Day, At(9, 0), Day, At(10, 20));
    Build({{"A", Day}, {"A", Day + 1}, {"B", Day}});
    if (c.Snap) Grid->SetOptions(Grid->Options() + agoSnapSize);
    TKORVAAppt* a = Appt("a");
    Move(ColX(0), RowY(20, 22));
    // This click selects the appointment; the sizing cursor is checked after that. The handle lies
    // at the foot of row 20, since the block fills the whole row despite ending at 10:20.
    Down(ColX(0), RowY(20, 22));
    Up();
    ASSERT_EQ(Grid->SelAppt(), a);
    Move(ColX(0), RowY(20, 22));
    EXPECT_EQ(B->PointerCursor(), host::crSizeNS);
    // Starts at 0 so that a missing event is noticed. The last case needs it too: the event comes
    // even when the end it offers is the old one.
    TDateTime offered = 0;
    Grid->OnSizeAppt = [&](TObject*, TKORVAAppt* A, TDateTime& NewEnd, bool&) {
      EXPECT_EQ(A, a);
      offered = NewEnd;
    };
    Posts.clear();
    Down(ColX(0), RowY(20, 22));
    Move(ColX(c.Col), RowY(c.Row));
    Up();
    // Times are in days, so 1e-8 is less than a millisecond: room for floating-point rounding but
    // not for a wrong minute.
    EXPECT_NEAR(offered, c.End, 1e-8);
    EXPECT_NEAR(a->EndDateTime(), c.End, 1e-8);
    EXPECT_EQ(a->StartDateTime(), Day + At(9, 0));
    // An end that stays at 10:20 must not be posted; the three real changes are posted once, at
    // the release and not for each move.
    EXPECT_EQ(Posts.size(), c.End == Day + At(10, 20) ? 0u : 1u) << "once per change";
    EXPECT_EQ(Grid->State(), agsNormal);
    TearDown();
    SetUp();
  }
}

TEST_F(MouseTest, ARefusedSizeLeavesTheAppointmentAndPostsNothing) {
  Put("a", "A", Day, At(9, 20), Day, At(10, 10));
  Build({{"A", Day}});
  TKORVAAppt* a = Appt("a");
  Grid->SetSelAppt(a);
  Grid->OnSizeAppt = [](TObject*, TKORVAAppt*, TDateTime&, bool& Confirm) { Confirm = false; };
  Drag(ColX(0), RowY(20, 22), ColX(0), RowY(23));
  EXPECT_EQ(Row(a), "a 2024-03-10 09:20-2024-03-10 10:10 A");
  EXPECT_TRUE(Posts.empty());
  // Pulled up into its own start row it keeps its ten minutes into the row, 09:10, before
  // its start: the server's error, and nothing changes.
  Grid->OnSizeAppt = nullptr;
  Down(ColX(0), RowY(20, 22));
  Move(ColX(0), RowY(18, 2));
  std::string error;
  // The error is raised while the release is being handled and arrives through this handler, so it
  // has to be set before Up. It refers to the local string and is taken off again before that goes
  // out of scope.
  Application().OnException = [&](const std::exception& E) { error = E.what(); };
  Up();
  Application().OnException = nullptr;
  EXPECT_EQ(error, "Invalid start and end times");
  EXPECT_EQ(Row(a), "a 2024-03-10 09:20-2024-03-10 10:10 A");
  EXPECT_TRUE(Posts.empty());
  // The failed release must still end the gesture, or the grid would stay in its sizing state.
  EXPECT_EQ(Grid->State(), agsNormal);
}

// A gesture given up half-way leaves the screen as it was before it, no captured mouse,
// the normal state and the appointment untouched.
TEST_F(MouseTest, AbandonedGesturesLeaveNothingBehind) {
  enum How { Escape, FocusLost, ApptFreed, WindowClosed };
  struct Case {
    const char* Name;
    How Way;
    bool Appointment; // sizing the appointment rather than a column
  } cases[] = {
      {"column, Esc", Escape, false},
      {"column, focus lost", FocusLost, false},
      {"appointment, Esc", Escape, true},
      {"appointment, focus lost", FocusLost, true},
      {"appointment freed", ApptFreed, true},
      {"window closed", WindowClosed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Put("a", "A", Day, At(9, 0), Day, At(10, 0));
    // Placed at 600, 400, clear of the grid, so that it can take the activation without covering
    // anything the pictures compare.
    host::TForm* other = NewForm(600, 400, 150, 100);
    host::TForm* form = Form;
    // The grid to be closed gets a form of its own, so the fixture's Form survives. Grid is
    // pointed at it because Build, Move and the checks work on that member.
    if (c.Way == WindowClosed) {
      form = NewForm(0, 0, 500, 340);
      Grid = new TKORVADays(form);
      Grid->SetParent(form);
      form->OnClose = [](TObject*, host::TCloseAction& Action) { Action = host::caFree; };
    }
    Build({{"A", Day}, {"B", Day}});
    TKORVAAppt* a = Appt("a");
    Grid->SetSelAppt(a);
    const int x0 = c.Appointment ? ColX(0) : ColX(0, 148);
    const int y0 = c.Appointment ? RowY(19, 22) : 15;
    Click(x0, y0); // the press selects and focuses: the picture before is the one after
    Move(x0, y0);
    const auto before = Shot();
    Down(x0, y0);
    // Far enough to matter if it were applied: the column would become 190 wide, and the
    // appointment's end would move from row 19 to row 22.
    Move(x0 + 40, y0 + 60);
    EXPECT_NE(Grid->State(), agsNormal);
    EXPECT_FALSE(SamePicture(*before, *Shot()));
    // Another client's change repaints the grid under the outline meanwhile.
    Server->RefreshConnections(nullptr);
    Pump();
    EXPECT_FALSE(SamePicture(*before, *Shot())) << "the outline is still there";
    Posts.clear();
    switch (c.Way) {
    case Escape:
      Key(host::VK_ESCAPE);
      break;
    case FocusLost:
      B->Activate(other->Handle());
      Pump();
      break;
    case ApptFreed:
      // Freed while the grid is still sizing it. The pointer is cleared so that the check of the
      // untouched appointment is skipped.
      host::Free(a);
      a = nullptr;
      break;
    case WindowClosed:
      form->Close();
      Pump();
      // Closing frees the form and the grid it owns, so the pointer must be cleared before the
      // checks below.
      Grid = nullptr;
      break;
    }
    EXPECT_TRUE(NoCapture());
    if (Grid) {
      EXPECT_EQ(Grid->State(), agsNormal);
      EXPECT_EQ(Grid->Cols()->Items(0)->Width(), 150);
      // The exact picture is compared for Esc alone: a lost focus or a freed appointment rightly
      // changes what the grid shows. Those cases rely on the comparison with a fresh repaint.
      if (c.Way == Escape) {
        EXPECT_TRUE(SamePicture(*before, *Shot()));
      }
      EXPECT_TRUE(AsPaintedAfresh({Grid}));
    }
    // The button has been down all along. Its late release must not finish the abandoned gesture.
    Up();
    // This also covers the closed window: the appointment outlives the grid that was sizing it.
    if (a) {
      EXPECT_EQ(Row(a), "a 2024-03-10 09:00-2024-03-10 10:00 A");
    }
    EXPECT_TRUE(Posts.empty());
    if (Grid) {
      EXPECT_EQ(Grid->Cols()->Items(0)->Width(), 150) << "the release applies nothing";
    }
    TearDown();
    SetUp();
  }
}

TEST_F(MouseTest, ARightPressSelectsButStartsNoGesture) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  Build({{"A", Day}, {"B", Day}});
  Move(ColX(0, 148), 15);
  // Down presses the default button, so the right button is pressed directly. The first press is
  // in the column's sizing zone, the second on the appointment.
  B->Press(host::mbRight);
  Pump();
  EXPECT_EQ(Grid->State(), agsNormal);
  B->Release(host::mbRight);
  Pump();
  Move(ColX(0), RowY(18, 10));
  B->Press(host::mbRight);
  Pump();
  EXPECT_EQ(Grid->SelAppt(), Appt("a"));
  EXPECT_EQ(Grid->FocusedRow(), 18);
  EXPECT_EQ(Grid->State(), agsNormal);
  EXPECT_FALSE(Grid->Editing());
  B->Release(host::mbRight);
  Pump();
}

// The drag passes through column 1, row 20 on its way. The start stays at the pressed cell while
// the end follows the pointer to row 21.
TEST_F(MouseTest, DraggingOverCellsSelectsARange) {
  Build({{"A", Day}, {"B", Day}});
  Drag(ColX(0), RowY(18), ColX(1), RowY(21));
  EXPECT_EQ(Grid->SelStart(), (host::TPoint{0, 18}));
  EXPECT_EQ(Grid->SelEnd(), (host::TPoint{1, 21}));
}

} // namespace
} // namespace korva::test
