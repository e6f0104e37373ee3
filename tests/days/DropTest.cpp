// Moving appointments by their top grab handle: inside a grid, to other resources and
// days, shared with Ctrl, onto a second grid in another window; refused moves, foreign
// drag sources and drags given up half-way.
#include "MouseFixture.h"

#include "host/controls/Messages.h"

namespace korva::test {
namespace {

/// A server client control whose drags carry what the test puts in them.
class TSourceControl : public TKORVAControl {
public:
  using TKORVAControl::TKORVAControl;
  TKORVAAppt* Appt = nullptr;
  TKORVASched* Sched = nullptr;

protected:
  // The base class runs first because the two lines after it write through DragInfo(). Either
  // pointer may be null; the test of foreign drags depends on that.
  void DoStartDrag(host::TDragObject*& DragObject) override {
    TKORVAControl::DoStartDrag(DragObject);
    DragInfo()->DragAppt = Appt;
    DragInfo()->SourceSched = Sched;
  }
};

class DropTest : public MouseTest {
protected:
  /// Columns A on Day, A on Day + 1, B on Day; "a" of A from 09:00 to 10:00 selected.
  void Standard() {
    // The store must hold "a" before Build, since the server loads a schedule's appointments from
    // it when the schedule is needed. Appt can find "a" only after that.
    Put("a", "A", Day, At(9, 0), Day, At(10, 0));
    Build({{"A", Day}, {"A", Day + 1}, {"B", Day}});
    A = Appt("a");
    Grid->SetSelAppt(A);
    // Forgets what was recorded while building, so that Posts holds only what the drag under test
    // causes.
    Posts.clear();
  }
  /// Drags "a" by its top handle to (Col, Row) with the modifier keys held at the press.
  void MoveA(int Col, int Row, std::initializer_list<std::uint16_t> Keys = {},
             TKORVADays* Target = nullptr) {
    // The keys go down before the press and come up after the release, so they are held for the
    // whole drag. Row 18 is 09:00, as rows are half an hour: 18 * 30 = 540 minutes.
    for (auto k : Keys) B->KeyDown(k);
    Drag(ColX(0), RowY(18, 2), ColX(Col), RowY(Row, 2), Target);
    for (auto k : Keys) B->KeyUp(k);
    Pump();
  }
  // Points to the server's appointment and is set by Standard. A test that frees the appointment
  // has to null it, as the later checks look at it.
  TKORVAAppt* A = nullptr;
};

// The same row is tried at two heights: offset 2 lies on the handle, offset 12 is below it.
TEST_F(DropTest, TheTopHandleShowsTheDragCursor) {
  Standard();
  Move(ColX(0), RowY(18, 2));
  EXPECT_EQ(B->PointerCursor(), host::crDrag);
  Move(ColX(0), RowY(18, 12));
  EXPECT_NE(B->PointerCursor(), host::crDrag);
}

// Each case drags "a" from column 0, row 18. The target row gives the new start and the length of
// an hour stays: row 19 stores 09:30 to 10:30. Alt ignores the row, so row 22 still stores 09:00,
// while Shift ignores the column's day, so the same cell stores 11:00 on the old date. Ctrl adds B
// to A, but on another day of A there is no second resource to add and the appointment moves.
TEST_F(DropTest, DropsMoveOrShareAsTheKeysSay) {
  struct Case {
    const char* Name;
    int Col, Row;
    std::initializer_list<std::uint16_t> Keys;
    const char* Stored; // what storage receives, once; empty: nothing
    // The columns that show it afterwards, as resource@day number; 45361 is Day.
    const char* Shown;
  } cases[] = {
      {"one row down", 0, 19, {}, "a 2024-03-10 09:30-2024-03-10 10:30 A", "A@45361"},
      {"the next day", 1, 18, {}, "a 2024-03-11 09:00-2024-03-11 10:00 A", "A@45362"},
      {"the next day, Alt keeps the times", 1, 22, {host::VK_MENU},
       "a 2024-03-11 09:00-2024-03-11 10:00 A", "A@45362"},
      {"Shift keeps the date", 1, 22, {host::VK_SHIFT}, "a 2024-03-10 11:00-2024-03-10 12:00 A",
       "A@45361"},
      {"another resource", 2, 18, {}, "a 2024-03-10 09:00-2024-03-10 10:00 B", "B@45361"},
      {"another resource, Ctrl shares", 2, 20, {host::VK_CONTROL},
       "a 2024-03-10 10:00-2024-03-10 11:00 A,B", "A@45361,B@45361"},
      {"another day, Ctrl moves", 1, 18, {host::VK_CONTROL}, "a 2024-03-11 09:00-2024-03-11 10:00 A",
       "A@45362"},
      {"back where it was", 0, 18, {}, "", "A@45361"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Standard();
    bool share = false;
    std::string name;
    // The handler only listens: it leaves the last argument as it came, so the drop goes ahead. It
    // writes to this round's locals and must not be called after the round.
    Grid->OnDropAppt = [&](TKORVAAppt* Appt, const std::string& SchedName, TDate, TTime, TDate,
                           TTime, bool Share, bool&) {
      EXPECT_EQ(Appt, A);
      name = SchedName;
      share = Share;
    };
    MoveA(c.Col, c.Row, c.Keys);
    if (*c.Stored) {
      EXPECT_EQ(Posts, std::vector<std::string>{c.Stored});
    } else {
      EXPECT_TRUE(Posts.empty());
    }
    EXPECT_EQ(Shown(A), c.Shown);
    EXPECT_EQ(share, std::find(c.Keys.begin(), c.Keys.end(), host::VK_CONTROL) != c.Keys.end())
        << "the event hears Ctrl also when the grid then moves";
    // The name starts out empty, so this also proves that the event came, even for the drop back
    // where it was, which stores nothing.
    EXPECT_EQ(name, c.Col == 2 ? "B" : "A");
    EXPECT_EQ(Grid->State(), agsNormal);
    EXPECT_TRUE(NoCapture());
    EXPECT_EQ(Grid->DragInfo(), nullptr);
    // Each round needs an unmoved appointment and a new grid. SetUp after the last round leaves
    // the fixture whole for the TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

// The drop changes the times and the resource of an appointment that may already have an unposted
// change. All of it must reach storage as one post, also when the server posts always.
TEST_F(DropTest, AnAppointmentWithChangesNotYetPostedIsPostedOnce) {
  struct Case {
    const char* Name;
    bool Modified, AlwaysPost;
  } cases[] = {{"modified", true, false}, {"always post", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Standard();
    if (c.Modified) A->SetDescription("changed");
    Server->SetAlwaysPost(c.AlwaysPost);
    MoveA(2, 19);
    EXPECT_EQ(Posts, std::vector<std::string>{"a 2024-03-10 09:30-2024-03-10 10:30 B"});
    TearDown();
    SetUp();
  }
}

TEST_F(DropTest, TheOutlineFollowsThePointerCellByCell) {
  Standard();
  Click(ColX(0), RowY(18, 2)); // focus and selection as the drag's press leaves them
  const auto before = Shot();
  // The press alone starts no move. Going from offset 2 to offset 9 does, although the pointer is
  // still in row 18.
  Down(ColX(0), RowY(18, 2));
  Move(ColX(0), RowY(18, 9)); // past the threshold, still in the first cell
  EXPECT_EQ(Grid->State(), agsMoveAppt);
  const auto first = Shot();
  EXPECT_FALSE(SamePicture(*before, *first));
  Move(ColX(0, 80), RowY(18, 14)); // the same cell
  EXPECT_TRUE(SamePicture(*first, *Shot()));
  Move(ColX(0), RowY(21));
  EXPECT_FALSE(SamePicture(*first, *Shot()));
  // Escape has to remove the outline at once, before the button is released; the release that
  // follows must not count as a drop.
  Key(host::VK_ESCAPE);
  EXPECT_TRUE(SamePicture(*before, *Shot()));
  Up();
  EXPECT_TRUE(Posts.empty());
}

TEST_F(DropTest, RefusedDropsChangeNothing) {
  Standard();
  Grid->OnDropAppt = [](TKORVAAppt*, const std::string&, TDate, TTime, TDate, TTime, bool,
                        bool& Confirm) { Confirm = false; };
  // The handler answers false in Confirm, so neither the times nor the resource may change,
  // although the drop was on a valid cell.
  MoveA(2, 20);
  EXPECT_EQ(Row(A), "a 2024-03-10 09:00-2024-03-10 10:00 A");
  EXPECT_TRUE(Posts.empty());

  // Over a header the platform offers no drop.
  Grid->OnDropAppt = nullptr;
  Down(ColX(0), RowY(18, 2));
  // The headers end at 30 pixels, so 40 is still among the cells and gets the drag going; 15 is
  // then over the header.
  Move(ColX(1), 40);
  Move(ColX(1), 15);
  EXPECT_EQ(B->PointerCursor(), host::crNoDrop);
  Up();
  EXPECT_EQ(Row(A), "a 2024-03-10 09:00-2024-03-10 10:00 A");
  EXPECT_TRUE(Posts.empty());
  EXPECT_EQ(Grid->State(), agsNormal);
}

TEST_F(DropTest, ARangeTheAppointmentRefusesLeavesItInItsResource) {
  // 22:00 to 02:00 the next day, dragged from the next day's column to 04:00 with Alt:
  // keeping its times on one day it would end before it starts.
  Put("n", "A", Day, At(22, 0), Day + 1, At(2, 0));
  Build({{"A", Day}, {"A", Day + 1}, {"B", Day}});
  Grid->SetTopRow(0);
  TKORVAAppt* n = Appt("n");
  std::string error;
  // The refusal is raised while the drop is being handled and ends up at the application's
  // handler, so the test catches its text there and not with a try block.
  Application().OnException = [&](const std::exception& E) { error = E.what(); };
  Posts.clear();
  B->KeyDown(host::VK_MENU);
  Down(ColX(1), 30 + 2);
  // The target is 30 + 4 * 25 + 12 = 142 pixels down, the middle of the fifth row shown. The
  // pointer passes over column 2 first and is released in column 0.
  Move(ColX(2), 30 + 4 * 25 + 12);
  Move(ColX(0), 30 + 4 * 25 + 12);
  Up();
  B->KeyUp(host::VK_MENU);
  Pump();
  // The handler refers to the local error string, so it is removed before that goes out of scope.
  Application().OnException = nullptr;
  EXPECT_EQ(error, "Invalid start and end times");
  EXPECT_EQ(Row(n), "n 2024-03-10 22:00-2024-03-11 02:00 A");
  EXPECT_EQ(Shown(n), "A@45361,A@45362");
  EXPECT_TRUE(Posts.empty());
  EXPECT_EQ(Grid->State(), agsNormal);
  EXPECT_TRUE(NoCapture());
}

TEST_F(DropTest, AForeignDragNamingNoAppointmentOrScheduleIsIgnored) {
  struct Case {
    const char* Name;
    bool Appt, Sched;
  } cases[] = {{"nothing", false, false},
               {"no schedule", true, false},
               {"no appointment", false, true},
               {"both", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Standard();
    auto* source = new TSourceControl(Form);
    source->SetParent(Form);
    source->SetBounds(600, 400, 50, 50);
    // In automatic mode the control starts the drag itself once it is pressed and the pointer
    // moves.
    source->SetDragMode(host::dmAutomatic);
    source->Appt = c.Appt ? A : nullptr;
    source->Sched = c.Sched ? Grid->Cols()->Items(0)->Schedule() : nullptr;
    Pump();
    const auto before = Shot();
    // The drag runs from one control to another, so each point is turned into screen coordinates
    // from the control it is given for.
    auto screen = [&](host::TControl* C, int X, int Y) {
      const host::TPoint p = C->ClientToScreen({X, Y});
      B->MoveTo(p.X, p.Y);
      Pump();
    };
    screen(source, 10, 10);
    B->Press();
    Pump();
    screen(source, 30, 30);
    screen(Grid, ColX(2), RowY(20));
    // The grid needs both the appointment and its source schedule. With only one of them it must
    // stay in its normal state and draw no outline.
    const bool usable = c.Appt && c.Sched;
    EXPECT_EQ(Grid->State(), usable ? agsMoveAppt : agsNormal);
    if (!usable) {
      EXPECT_EQ(B->PointerCursor(), host::crNoDrop);
      EXPECT_TRUE(SamePicture(*before, *Shot()));
    }
    Up();
    EXPECT_EQ(Grid->State(), agsNormal);
    if (usable) {
      EXPECT_EQ(Posts, std::vector<std::string>{"a 2024-03-10 10:00-2024-03-10 11:00 B"});
    } else {
      EXPECT_TRUE(Posts.empty());
      EXPECT_EQ(Row(A), "a 2024-03-10 09:00-2024-03-10 10:00 A");
    }
    TearDown();
    SetUp();
  }
}

// Two windows one above the other: the first ends at 300 and the second starts at 310, so a point
// belongs to one grid only. Both grids show schedules of the same server, which lets an
// appointment move between them.
class TwoGrids : public DropTest {
protected:
  void SetUp() override {
    DropTest::SetUp();
    Form->SetBounds(0, 0, 500, 300);
    Form2 = NewForm(0, 310, 500, 280);
    Grid2 = new TKORVADays(Form2);
    Grid2->SetParent(Form2);
    Standard();
    Build({{"B", Day}, {"C", Day}}, Grid2);
    // Cleared again, because the second grid was built after Standard cleared it.
    Posts.clear();
  }
  host::TForm* Form2 = nullptr;
  TKORVADays* Grid2 = nullptr;
};

TEST_F(TwoGrids, ADropOnTheSecondGridMovesItToThatResource) {
  MoveA(1, 19, {}, Grid2);
  EXPECT_EQ(Posts, std::vector<std::string>{"a 2024-03-10 09:30-2024-03-10 10:30 C"});
  EXPECT_EQ(Shown(A), "C@45361");
  EXPECT_EQ(Grid->State(), agsNormal);
  EXPECT_EQ(Grid2->State(), agsNormal);
  EXPECT_EQ(Grid->DragInfo(), nullptr);
}

// While the pointer is over the second grid, both grids work with the same drag info. However the
// drag ends, the second grid must let go of it and both must return to their normal state.
TEST_F(TwoGrids, PassingOverTheSecondGridLeavesItAsItWas) {
  struct Case {
    const char* Name;
    int How; // 0 released over the first grid's header, 1 Esc, 2 the appointment freed
  } cases[] = {{"released elsewhere", 0}, {"Esc", 1}, {"appointment freed", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Click(ColX(0), RowY(18, 2));
    const auto before = Shot();
    Down(ColX(0), RowY(18, 2));
    Move(ColX(0), RowY(19));
    Move(ColX(1), RowY(20), Grid2);
    EXPECT_EQ(Grid2->State(), agsMoveAppt);
    EXPECT_EQ(Grid2->ActiveDragInfo(), Grid->DragInfo());
    if (c.How == 0) {
      Move(ColX(1), 10);
      Up();
    } else if (c.How == 1) {
      Key(host::VK_ESCAPE);
      Up();
    } else {
      // Frees the appointment in the middle of the drag. The grids must drop it before the
      // release, and A is nulled so that the checks below skip it.
      host::Free(A);
      A = nullptr;
      Up();
    }
    EXPECT_EQ(Grid2->State(), agsNormal);
    EXPECT_EQ(Grid2->ActiveDragInfo(), nullptr);
    EXPECT_EQ(Grid->State(), agsNormal);
    EXPECT_TRUE(NoCapture());
    EXPECT_TRUE(Posts.empty());
    if (A) {
      EXPECT_EQ(Row(A), "a 2024-03-10 09:00-2024-03-10 10:00 A");
      EXPECT_TRUE(SamePicture(*before, *Shot())) << "no outline left anywhere";
    }
    // Covers the freed case too, where the earlier picture is no use because the appointment is
    // gone from it.
    EXPECT_TRUE(AsPaintedAfresh({Grid, Grid2}));
    TearDown();
    SetUp();
  }
}

TEST_F(TwoGrids, TheTargetWindowClosedUnderTheDragEndsItCleanly) {
  // With caFree, closing the window also frees it and the grid on it. Form2 and Grid2 must not be
  // used after that, so the rest of the test touches the first grid only.
  Form2->OnClose = [](TObject*, host::TCloseAction& Action) { Action = host::caFree; };
  Down(ColX(0), RowY(18, 2));
  Move(ColX(0), RowY(19));
  Move(ColX(1), RowY(20), Grid2);
  Form2->Close();
  Pump();
  Move(ColX(0), RowY(21));
  Key(host::VK_ESCAPE);
  Up();
  EXPECT_EQ(Grid->State(), agsNormal);
  EXPECT_TRUE(NoCapture());
  EXPECT_EQ(Row(A), "a 2024-03-10 09:00-2024-03-10 10:00 A");
  EXPECT_TRUE(Posts.empty());
}

} // namespace
} // namespace korva::test
