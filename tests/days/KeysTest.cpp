// The grid from the keyboard, through real key events of the headless backend: moving the
// focus and the selection, the hour and granularity keys, the insert and delete requests,
// quick entry, the in-place editor (stored, abandoned, cut short) and the keyboard
// gestures that move, share and resize an appointment, each change posted once.
#include "DaysTestUtil.h"

#include "host/controls/Messages.h"
#include "host/graphics/Bitmap.h"

#include <cmath>

namespace korva::test {
namespace {

using host::ssAlt;
using host::ssCtrl;
using host::ssShift;
using host::TShiftState;

// Base fixture of the tests below. Keys go in through the backend B rather than by calling the
// grid's handlers, so a test passes only if focus, modifiers and dispatch work together as well.
class Keys : public DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    // Records the ID at each post in order, so a test can check how often a change was posted as
    // well as what was posted.
    Server->OnPostAppt = [this](TObject*, TKORVAAppt* A) { Posted.push_back(A->ID()); };
  }
  /// Columns of resources on Day, 30-minute rows of 20 pixels, the grid focused.
  void Show(const std::vector<std::pair<std::string, int>>& Columns) {
    SetDataArea(300, 400);
    Grid->SetRowHeight(20);
    AddCols(Columns);
    // Key events go to the focused control, so without this the presses would not reach the grid.
    Grid->SetFocus();
    Pump();
  }
  /// Presses Key with the modifiers held, as a person would.
  void Press(std::uint16_t Key, TShiftState Mods = {}) {
    // Modifiers go down before the key and come up after it, so the grid sees them held while it
    // handles the key.
    const std::pair<host::TShiftStateItem, std::uint16_t> modKeys[] = {
        {ssShift, host::VK_SHIFT}, {ssCtrl, host::VK_CONTROL}, {ssAlt, host::VK_MENU}};
    for (auto [m, k] : modKeys)
      if (Mods.Contains(m)) B->KeyDown(k);
    B->KeyDown(Key);
    B->KeyUp(Key);
    for (auto [m, k] : modKeys)
      if (Mods.Contains(m)) B->KeyUp(k);
    // Lets the messages caused by the key run, so a caller can check the result straight after the
    // press.
    Pump();
  }
  /// Focus on the cell (Col, Row) with a one-cell selection there.
  void FocusCell(int C, int R) {
    // C is a column index and R a row index; at 30 minutes a row, row 18 starts at 9:00.
    Grid->SetFocusedCol(C);
    Grid->SetFocusedRow(R);
    Grid->SetSelStart({C, R});
  }
  /// What the window shows at a client point of the grid.
  std::uint32_t Shown(int X, int Y) const {
    // The pixels belong to the form's buffer, so the grid's own position is added to turn its
    // client point into a form point.
    return Form->OwnSurface()->Buffer->Pixel(Grid->Left() + X, Grid->Top() + Y);
  }
  // Grows through the whole test. A test that posts while arranging its data has to clear it
  // before the step it measures.
  std::vector<std::string> Posted;
};

// ---- moving the focus and the selection --------------------------------------------------

TEST_F(Keys, ArrowsMoveTheFocusAndShiftExtendsTheSelection) {
  Show({{"A", Day}, {"B", Day}, {"C", Day}});
  struct TCase {
    const char* Name;
    std::uint16_t Key;
    TShiftState Mods;
    host::TPoint Focus, SelStart, SelEnd;
  };
  // Each case starts at column 1, row 10, that is 5:00. The day has 48 rows, so End lands on 47.
  // The data area of 400 pixels holds 20 rows of 20 pixels, so Page Down goes from 10 to 30.
  const TCase cases[] = {
      {"Down collapses onto the new cell", host::VK_DOWN, {}, {1, 11}, {1, 11}, {1, 11}},
      {"Shift+Down extends by one row", host::VK_DOWN, {ssShift}, {1, 11}, {1, 10}, {1, 11}},
      {"Up", host::VK_UP, {}, {1, 9}, {1, 9}, {1, 9}},
      {"Shift+Right extends by a column", host::VK_RIGHT, {ssShift}, {2, 10}, {1, 10}, {2, 10}},
      {"Left", host::VK_LEFT, {}, {0, 10}, {0, 10}, {0, 10}},
      {"Home goes to midnight", host::VK_HOME, {}, {1, 0}, {1, 0}, {1, 0}},
      {"End goes to the last row", host::VK_END, {}, {1, 47}, {1, 47}, {1, 47}},
      {"Page Down goes a page of rows on", host::VK_NEXT, {}, {1, 30}, {1, 30}, {1, 30}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FocusCell(1, 10);
    // Starting from top row 5, the target rows 0, 30 and 47 lie outside the view, so Home, Page
    // Down and End pass only if the grid really scrolls.
    Grid->SetTopRow(5);
    Press(c.Key, c.Mods);
    EXPECT_EQ((host::TPoint{Grid->FocusedCol(), Grid->FocusedRow()}), c.Focus);
    EXPECT_EQ(Grid->SelStart(), c.SelStart);
    EXPECT_EQ(Grid->SelEnd(), c.SelEnd);
    EXPECT_GE(c.Focus.Y, Grid->TopRow()) << "the focused row is scrolled into view";
    EXPECT_LT(c.Focus.Y, Grid->TopRow() + Grid->FullVisibleRows());
  }
}

TEST_F(Keys, TheEdgesStopTheFocusAndAGridWithoutColumnsTakesTheKeys) {
  Show({{"A", Day}, {"B", Day}});
  FocusCell(0, 0);
  Press(host::VK_UP);
  Press(host::VK_LEFT);
  EXPECT_EQ((host::TPoint{Grid->FocusedCol(), Grid->FocusedRow()}), (host::TPoint{0, 0}));
  // The opposite corner: the last of two columns and the row of 23:30.
  FocusCell(1, 47);
  Press(host::VK_DOWN);
  Press(host::VK_RIGHT);
  EXPECT_EQ((host::TPoint{Grid->FocusedCol(), Grid->FocusedRow()}), (host::TPoint{1, 47}));
  // With no column left there is no valid focus, so the column index becomes -1, and the keys must
  // cope with that index without throwing.
  Grid->Cols()->Clear();
  for (std::uint16_t k : {host::VK_RIGHT, host::VK_LEFT, host::VK_DOWN, host::VK_HOME})
    EXPECT_NO_THROW(Press(k));
  EXPECT_EQ(Grid->FocusedCol(), -1);
}

TEST_F(Keys, HourKeysScrollTheirHourIntoViewAndEveryGridKeyIsConsumed) {
  Show({{"A", Day}});
  struct TCase {
    std::uint16_t Key;
    TShiftState Mods;
    int Row; // expected to be shown
  };
  // Two rows make an hour: Ctrl+F1 shows 1:00 in row 2, and Ctrl+Shift+F11 shows 23:00 in row 46.
  // F12 stands for midnight with Ctrl and for noon, row 24, with Shift added. Ctrl+Home and
  // Ctrl+End go to 8:00 and 16:30 here.
  const TCase cases[] = {{host::VK_F12, {ssCtrl}, 0},   {host::VK_F12, {ssCtrl, ssShift}, 24},
                         {host::VK_F1, {ssCtrl}, 2},    {host::VK_F11, {ssCtrl, ssShift}, 46},
                         {host::VK_HOME, {ssCtrl}, 16}, {host::VK_END, {ssCtrl}, 33}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Row);
    // Starts on the far side of the target so that it is out of view: rows 24, 33 and 46 lie below
    // a view from row 0, and rows 0, 2 and 16 lie above a view from row 30.
    Grid->SetTopRow(c.Row > 20 ? 0 : 30);
    Press(c.Key, c.Mods);
    EXPECT_GE(c.Row, Grid->TopRow());
    EXPECT_LT(c.Row, Grid->TopRow() + Grid->FullVisibleRows());
  }
  Grid->SetTopRow(30);
  Press(host::VK_F5);
  EXPECT_EQ(Grid->TopRow(), 30) << "F5 alone does nothing";
  // Consumed: the key a control passes on is what WM_KEYDOWN answers.
  for (std::uint16_t k : {host::VK_F5, host::VK_RETURN, host::VK_INSERT, host::VK_UP})
    EXPECT_EQ(Grid->Perform(host::WM_KEYDOWN, k), 0) << k;
  // Unconsumed keys come back as the result. Escape belongs here because no gesture is running;
  // during one it ends the gesture.
  for (std::uint16_t k : {std::uint16_t('A'), host::VK_TAB, host::VK_ESCAPE})
    EXPECT_EQ(Grid->Perform(host::WM_KEYDOWN, k), k) << k;
}

TEST_F(Keys, AnApplicationThatClearsTheKeySwitchesTheGridsHandlingOff) {
  Show({{"A", Day}});
  FocusCell(0, 10);
  // The application's handler gets the key by reference ahead of the grid's own handling. Setting
  // it to 0 stops Down, so row 10 stays, while Up passes through and moves to row 9.
  Grid->OnKeyDown = [](TObject*, std::uint16_t& Key, TShiftState) {
    if (Key == host::VK_DOWN) Key = 0;
  };
  Press(host::VK_DOWN);
  EXPECT_EQ(Grid->FocusedRow(), 10);
  Press(host::VK_UP);
  EXPECT_EQ(Grid->FocusedRow(), 9);
}

TEST_F(Keys, CtrlInsertAndCtrlDeleteStepTheGranularity) {
  Show({{"A", Day}});
  struct TCase {
    int From;
    std::uint16_t Key;
    TShiftState Mods;
    int To;
  };
  // Insert steps to a finer granularity and Delete to a coarser one. The ends hold: 1 stays 1 and
  // 60 stays 60. An extra Shift or Alt makes it a different key combination, which leaves 30 as it
  // is.
  const TCase cases[] = {
      {60, host::VK_INSERT, {ssCtrl}, 30},        {30, host::VK_INSERT, {ssCtrl}, 20},
      {10, host::VK_INSERT, {ssCtrl}, 6},         {2, host::VK_INSERT, {ssCtrl}, 1},
      {1, host::VK_INSERT, {ssCtrl}, 1},          {1, host::VK_DELETE, {ssCtrl}, 2},
      {6, host::VK_DELETE, {ssCtrl}, 10},         {30, host::VK_DELETE, {ssCtrl}, 60},
      {60, host::VK_DELETE, {ssCtrl}, 60},        {30, host::VK_INSERT, {ssCtrl, ssShift}, 30},
      {30, host::VK_DELETE, {ssCtrl, ssAlt}, 30},
  };
  int changed = 0;
  Grid->OnGranularityChanged = [&](TObject*) { ++changed; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + " key " + std::to_string(c.Key));
    Grid->SetGranularity(c.From);
    // Reset after the arranging SetGranularity, which can raise the same event, so that what is
    // counted comes from the key press.
    changed = 0;
    Press(c.Key, c.Mods);
    EXPECT_EQ(Grid->Granularity(), c.To);
    EXPECT_EQ(changed, c.To != c.From ? 1 : 0) << "through SetGranularity and its events";
  }
}

TEST_F(Keys, InsertAndDeleteHandTheirRequestsToTheApplication) {
  Show({{"A", Day}});
  // Collects the requests in the order they arrive, so a missing, doubled or misdirected event
  // shows up as a different string.
  std::string raised;
  Grid->OnInsertAppt = [&](TObject* S) { raised += S == Grid ? "+appt" : "?"; };
  Grid->OnDeleteAppt = [&](TObject*) { raised += "-appt"; };
  Grid->OnInsertSchedule = [&](TObject*) { raised += "+sched"; };
  Grid->OnDeleteSchedule = [&](TObject*) { raised += "-sched"; };
  // Insert and then Delete are pressed with the same modifiers. Plain keys ask for an appointment,
  // Shift asks for a schedule, and Alt silences both, even together with Shift.
  const std::pair<TShiftState, const char*> cases[] = {
      {{}, "+appt-appt"}, {{ssShift}, "+sched-sched"}, {{ssAlt}, ""}, {{ssShift, ssAlt}, ""}};
  for (auto [mods, expected] : cases) {
    raised.clear();
    Press(host::VK_INSERT, mods);
    Press(host::VK_DELETE, mods);
    EXPECT_EQ(raised, expected);
  }
}

TEST_F(Keys, EnteringAndLeavingTheGridReportTheFocusedCell) {
  Show({{"A", Day}});
  auto* other = new host::TMemo(Form);
  other->SetParent(Form);
  other->SetBounds(500, 0, 100, 100);
  std::string events;
  // Attached after Show has already focused the grid, so the string holds just the two focus
  // changes made below.
  Grid->OnFocusedColChanged = [&](TObject*) { events += "c"; };
  Grid->OnFocusedRowChanged = [&](TObject*) { events += "r"; };
  other->SetFocus();
  Grid->SetFocus();
  // Leaving gives "cr" and coming back gives "cr" again: the column is reported before the row,
  // although neither index has changed.
  EXPECT_EQ(events, "crcr");
}

// ---- quick entry -----------------------------------------------------------------------------

class QuickEntry : public Keys {
protected:
  void SetUp() override {
    Keys::SetUp();
    // Columns 0 and 1 are two resources on one day; column 2 is the first resource again on the
    // next day.
    Show({{"A", Day}, {"B", Day}, {"A", Day + 1}});
    Grid->SetOptions(Grid->Options() + agoQuickEntry);
  }
  /// Selects rows From ... To of Col by the keyboard.
  void SelectRows(int C, int From, int To) {
    // Extends by one Shift+Down per further row, so From 18 and To 21 means three presses and four
    // selected rows. To is included in the selection.
    FocusCell(C, From);
    Grid->RowInView(From);
    for (int r = From; r < To; ++r) Press(host::VK_DOWN, {ssShift});
  }
  // Gives null for no appointment and also for several, so one null check in a test covers both
  // kinds of failure.
  TKORVAAppt* Only() const { return Server->ApptCount() == 1 ? Server->GetAppt(0) : nullptr; }
};

TEST_F(QuickEntry, TypingOverSelectedRowsCreatesTheAppointmentAndOpensTheEditor) {
  SelectRows(0, 18, 21); // 9:00, 9:30, 10:00 and 10:30
  B->Type("x");
  Pump();
  TKORVAAppt* a = Only();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->StartDateTime(), Day + At(9, 0));
  // Row 21 starts at 10:30 and the appointment runs to that row's end, 11:00. Times are fractions
  // of a day in floating point; the tolerance of 1e-9 day is below a tenth of a millisecond.
  EXPECT_NEAR(a->EndDateTime(), Day + At(11, 0), 1e-9);
  EXPECT_EQ(a->ScheduleCount(), 1);
  EXPECT_EQ(Grid->SelAppt(), a);
  ASSERT_TRUE(Grid->Editing());
  EXPECT_EQ(Grid->Editor()->Text(), "x");
  EXPECT_EQ(Grid->Editor()->SelStart(), 1) << "the caret after the typed letter";
  EXPECT_EQ(Posted, std::vector<std::string>{a->ID()}) << "created and posted once";
  // The text continues after the first letter because the caret stands at 1; with the caret at 0
  // the result would be "rayx".
  B->Type("ray");
  Pump();
  Grid->SetFocus(); // leaving the editor stores the text
  EXPECT_EQ(a->Description(), "xray");
  EXPECT_EQ(Posted.size(), 2u) << "the description is posted once";
}

TEST_F(QuickEntry, TheLastRowEndsASecondBeforeMidnight) {
  // Rows 46 and 47 cover 23:00 to 24:00. The end of the last row would already be midnight of the
  // next day, so the end is set to 23:59:59 to stay on the same date.
  SelectRows(0, 46, 47);
  B->Type("n");
  Pump();
  ASSERT_NE(Only(), nullptr);
  EXPECT_NEAR(Only()->EndDateTime(), Day + At(23, 59, 59), 1e-9);
}

TEST_F(QuickEntry, ASelectionOverResourcesGivesOneSharedAppointmentPostedOnce) {
  FocusCell(0, 18);
  Grid->RowInView(18);
  // Extends the selection from A to B in the same row. Both columns show the same day, which
  // yields a single appointment holding two schedules rather than two appointments.
  Press(host::VK_RIGHT, {ssShift});
  B->Type("m");
  Pump();
  TKORVAAppt* a = Only();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ScheduleCount(), 2);
  EXPECT_TRUE(a->Shared());
  EXPECT_EQ(Posted.size(), 1u);
}

TEST_F(QuickEntry, NothingIsCreatedWhereQuickEntryDoesNotApply) {
  // Lies on A from 1:00 to 2:00, away from the rows 20 and 21 of B that the cases select, and
  // serves as the selected appointment in the first case.
  TKORVAAppt* a = Server->dbNewAppt("a");
  a->SetStartEnd(Day, At(1, 0), Day, At(2, 0));
  a->AddSchedule("A");
  struct TCase {
    const char* Name;
    std::function<void()> Arrange;
  };
  const TCase cases[] = {
      {"an appointment is selected", [&] { Grid->SetSelAppt(a); }},
      {"without agoShowText", [&] { Grid->SetOptions(Grid->Options() - agoShowText); }},
      {"without agoQuickEntry", [&] { Grid->SetOptions(Grid->Options() - agoQuickEntry); }},
      {"without agoEditing", [&] { Grid->SetOptions(Grid->Options() - agoEditing); }},
      {"the handler says no",
       [&] {
         Grid->OnCreateQuickEntry = [](TObject*, std::string&, TDate&, TTime&, TDate&, TTime&,
                                       bool& Confirm) { Confirm = false; };
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Undoes what the previous case switched off, so that each case tests one obstacle by itself.
    Grid->SetOptions(Grid->Options() + agoQuickEntry + agoShowText + agoEditing);
    Grid->OnCreateQuickEntry = nullptr;
    SelectRows(1, 20, 21);
    // Must come before Arrange, since the first case selects the appointment there and would
    // otherwise lose its obstacle.
    Grid->SetSelAppt(nullptr);
    c.Arrange();
    Posted.clear();
    // The count is 1 here because of the appointment made above, so the check compares with it
    // instead of with zero.
    const int before = Server->ApptCount();
    B->Type("q");
    Pump();
    EXPECT_EQ(Server->ApptCount(), before);
    EXPECT_FALSE(Grid->Editing());
    EXPECT_TRUE(Posted.empty());
  }
}

TEST_F(QuickEntry, TheHandlersValuesAreUsedAndARefusedRangeLeavesNothingBehind) {
  // The selection offers 5:00 to 6:00 on the next day. The handler replaces both times and leaves
  // the dates alone, so the result starts on Day + 1 at 7:15.
  SelectRows(2, 10, 11);
  Grid->OnCreateQuickEntry = [](TObject*, std::string& ID, TDate&, TTime& StartTime, TDate&,
                                TTime& EndTime, bool&) {
    ID = "mine";
    StartTime = At(7, 15);
    EndTime = At(8, 0);
  };
  int quick = 0;
  Grid->OnQuickEntry = [&](TObject*) { ++quick; };
  B->Type("k");
  Pump();
  ASSERT_NE(Appt("mine"), nullptr);
  EXPECT_EQ(Appt("mine")->StartDateTime(), Day + 1 + At(7, 15));
  EXPECT_EQ(quick, 1);
  Grid->SetFocus();

  // The ID is in use: the server refuses before anything changes.
  Grid->SetSelAppt(nullptr);
  SelectRows(0, 30, 31);
  Posted.clear();
  // Called directly so that the exception reaches the check here instead of passing through key
  // handling. The handler still proposes "mine", which is already taken.
  EXPECT_THROW(Grid->QuickEntry(U'k'), EKORVAServerError);
  EXPECT_EQ(Server->ApptCount(), 1);

  // An end before the start: the half-made appointment goes again, nothing is posted.
  Grid->OnCreateQuickEntry = [](TObject*, std::string&, TDate&, TTime& StartTime, TDate&,
                                TTime& EndTime, bool&) {
    // This handler leaves the ID alone, so the refusal comes from the times: 11:00 lies before
    // 12:00. The count must fall back to 1, the appointment "mine".
    StartTime = At(12, 0);
    EndTime = At(11, 0);
  };
  EXPECT_THROW(Grid->QuickEntry(U'k'), EKORVAServerError);
  EXPECT_EQ(Server->ApptCount(), 1);
  EXPECT_TRUE(Posted.empty());
  EXPECT_FALSE(Grid->Editing());
}

// ---- in-place editor -------------------------------------------------------------------------

class Editor : public Keys {
protected:
  void SetUp() override {
    Keys::SetUp();
    Put("a", "A", Day, At(9, 0), Day, At(11, 0), "first line\r\nsecond");
    Put("b", "A", Day, At(13, 0), Day, At(14, 0), "bee");
    Show({{"A", Day}});
    // Row 16 is 8:00, which brings both blocks into view: "a" in rows 18 to 21 and "b" in rows 26
    // and 27.
    Grid->SetTopRow(16);
  }
  // The selected appointment decides what is edited, not the focused cell: row 18 is focused for
  // "b" too, although "b" starts at 13:00. Selecting again after FocusCell makes sure the
  // selection holds when Alt+Enter arrives.
  void Open(const char* ID) {
    Grid->SetSelAppt(Appt(ID));
    FocusCell(0, 18);
    Grid->SetSelAppt(Appt(ID));
    Press(host::VK_RETURN, {ssAlt});
  }
};

TEST_F(Editor, AltEnterOpensTheEditorOverTheTextAreaOfTheBlock) {
  // As on a window system that sends Alt+Enter's character too: it types no line break.
  Grid->SetSelAppt(Appt("a"));
  FocusCell(0, 18);
  Grid->SetSelAppt(Appt("a"));
  B->KeyDown(host::VK_MENU);
  B->KeyDown(host::VK_RETURN);
  B->Char(U'\r');
  B->KeyUp(host::VK_RETURN);
  B->KeyUp(host::VK_MENU);
  Pump();
  ASSERT_TRUE(Grid->Editing());
  TInPlaceApptEditor* e = Grid->Editor();
  EXPECT_TRUE(e->Focused());
  EXPECT_EQ(e->Appt(), Appt("a"));
  EXPECT_EQ(e->Text(), "first linesecond") << "one run of text without agoFormattedDesc";
  EXPECT_EQ(e->SelStart(), 0);
  EXPECT_EQ(e->BorderStyle(), host::TBorderStyle::bsNone);
  host::TRect block = Grid->GetApptRect(0, Appt("a"));
  const host::TRect bounds = e->BoundsRect();
  EXPECT_EQ(bounds, Grid->EditorBounds(0, Appt("a")));
  // The editor must leave the bar and both grab handles of the block uncovered, so its bounds are
  // compared with the block's on three sides.
  EXPECT_GT(bounds.Left, block.Left + Grid->ApptBar()->Width()) << "right of the bar";
  EXPECT_GE(bounds.Top, block.Top + Grid->GrabHandles()->Height()) << "below the top handle";
  EXPECT_LE(bounds.Bottom, block.Bottom - Grid->GrabHandles()->Height() + 1);
  EXPECT_EQ(e->Color(), Grid->GetApptDispColor(Appt("a"), true));
}

TEST_F(Editor, LeavingStoresAndPostsOnceEscAndUnchangedTextStoreNothing) {
  Open("a");
  B->Type("New");
  Pump();
  Grid->SetFocus();
  EXPECT_FALSE(Grid->Editing());
  // The caret opens at 0, so the typed text goes in front. The line break is gone from the stored
  // description, because without agoFormattedDesc the editor held one run of text and that run is
  // what gets stored.
  EXPECT_EQ(Appt("a")->Description(), "Newfirst linesecond");
  EXPECT_EQ(Posted, std::vector<std::string>{"a"});

  Open("b");
  B->Type("lost");
  Press(host::VK_ESCAPE);
  EXPECT_FALSE(Grid->Editing());
  EXPECT_TRUE(Grid->Focused());
  EXPECT_EQ(Appt("b")->Description(), "bee");
  // The edit has already ended with Esc, so finishing it now must find nothing to store.
  Grid->FinishEditAppt(); // as a double click would
  EXPECT_EQ(Appt("b")->Description(), "bee") << "the abandoned text stays abandoned";

  Open("b");
  Grid->SetFocus();
  EXPECT_EQ(Posted.size(), 1u) << "an edit that changed nothing is not posted";
}

TEST_F(Editor, WithFormattedDescriptionsTheLineBreaksStay) {
  Grid->SetOptions(Grid->Options() + agoFormattedDesc);
  Open("a");
  EXPECT_EQ(Grid->Editor()->Text(), "first line\r\nsecond");
  // The caret opens at the start of the text; Ctrl+End moves it behind the last line so that the
  // new line is appended. The typed line feed is stored as a carriage return and line feed, like
  // the existing break.
  Press(host::VK_END, {ssCtrl});
  B->Type("\nthird");
  Pump();
  Grid->SetFocus();
  EXPECT_EQ(Appt("a")->Description(), "first line\r\nsecond\r\nthird");
}

TEST_F(Editor, AnEditCutShortLeavesTheAppointmentAsItWas) {
  // The window loses the focus to another application: the edit stays open, unstored.
  Open("a");
  B->Type("half");
  Pump();
  // No window is active now. This differs from moving the focus inside the form, which would end
  // the edit and store its text.
  B->Activate(0);
  Pump();
  EXPECT_TRUE(Grid->Editing());
  EXPECT_EQ(Appt("a")->Description(), "first line\r\nsecond");
  B->Activate(Form->Handle());
  Pump();
  Press(host::VK_ESCAPE);
  EXPECT_EQ(Appt("a")->Description(), "first line\r\nsecond");

  // Another client frees the appointment: the edit closes with nothing to store.
  Open("b");
  B->Type("gone");
  Pump();
  TKORVAAppt* b = Appt("b");
  // Frees the appointment under the open editor, which therefore must let go of it and must not
  // write its text back.
  host::Free(b);
  EXPECT_FALSE(Grid->Editing());
  // The message reads the first entry only when the check fails, and then the list is not empty.
  EXPECT_TRUE(Posted.empty()) << Posted.front();

  // The window is closed while editing.
  Open("a");
  B->Type("closed");
  Pump();
  // Fetched before the form goes, so the appointment can still be examined after the grid is gone.
  TKORVAAppt* a = Appt("a");
  Form->Release();
  Pump();
  // The grid goes with its form, so the pointer is cleared to keep anything from using it
  // afterwards.
  Grid = nullptr;
  EXPECT_EQ(a->Description(), "first line\r\nsecond");
  EXPECT_TRUE(Posted.empty());
}

TEST_F(Editor, NoEditorWhereItCannotShowItsText) {
  // The grid has the single column 0, so column 1 is a caller's error and throws. A switched-off
  // option, by contrast, quietly opens no editor.
  EXPECT_THROW(Grid->EditAppt(1, Appt("a")), EKORVADaysError);
  Grid->SetOptions(Grid->Options() - agoShowText);
  Grid->EditAppt(0, Appt("a"));
  EXPECT_FALSE(Grid->Editing());
  // Restores agoShowText while removing agoEditing, so the second refusal cannot come from the
  // first option.
  Grid->SetOptions(Grid->Options() + agoShowText - agoEditing);
  Grid->EditAppt(0, Appt("a"));
  EXPECT_FALSE(Grid->Editing());
  Grid->EditAppt(0, nullptr);
  EXPECT_FALSE(Grid->Editing());
}

TEST_F(Editor, ABlockBelowTheThresholdsFailsUnlessTheHandlerForcesIt) {
  // With this limit the block of "b", one hour or two rows of 20 pixels, does not qualify for an
  // editor.
  Grid->Thresholds()->SetEditHeight(20);
  int asked = 0;
  host::TRect offered;
  // Fail arrives as true, so a handler that leaves it alone accepts the refusal. The offered
  // bounds are kept for the size check at the end.
  Grid->OnFailEditor = [&](TObject*, int Col, TKORVAAppt* A, host::TRect& Bounds, bool& Fail) {
    ++asked;
    offered = Bounds;
    EXPECT_EQ(Col, 0);
    EXPECT_EQ(A, Appt("b"));
    EXPECT_TRUE(Fail);
  };
  Grid->EditAppt(0, Appt("b"));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(Grid->Editing());
  // Clearing Fail opens the editor in the bounds the handler has changed. Such a forced editor
  // gets a border, unlike the borderless one that fits its block.
  Grid->OnFailEditor = [&](TObject*, int, TKORVAAppt*, host::TRect& Bounds, bool& Fail) {
    Bounds.Bottom += 40;
    Fail = false;
  };
  Grid->EditAppt(0, Appt("b"));
  ASSERT_TRUE(Grid->Editing());
  EXPECT_EQ(Grid->Editor()->BorderStyle(), host::TBorderStyle::bsSingle);
  EXPECT_EQ(Grid->Editor()->Height(), offered.Height() + 40);
}

// ---- keyboard gestures -------------------------------------------------------------------------

class Gestures : public Keys {
protected:
  void SetUp() override {
    Keys::SetUp();
    // Starts at 9:10, off the half-hour rows, so the tests can tell a shift by whole rows from a
    // snap to the row: one row down must give 9:40, not 9:30.
    Put("a", "A", Day, At(9, 10), Day, At(10, 10));
    Show({{"A", Day}, {"B", Day}, {"A", Day + 1}});
    Grid->SetTopRow(16);
    FocusCell(0, 18);
    Grid->SetSelAppt(Appt("a"));
    // Records what the grid offers before the change is made, then answers with the current
    // ConfirmDrops, so a test can switch to refusing later without replacing the handler.
    Grid->OnDropAppt = [this](TKORVAAppt* A, const std::string& Name, TDate SD, TTime ST, TDate ED,
                              TTime ET, bool Share, bool& Confirm) {
      Drops.push_back({A, Name, SD + ST, ED + ET, Share});
      Confirm = ConfirmDrops;
    };
  }
  // One offered drop, with date and time added into single values. The appointment is a plain
  // pointer that the record does not own.
  struct TDrop {
    TKORVAAppt* Appt;
    std::string Name;
    TDateTime Start, End;
    bool Share;
  };
  std::vector<std::string> Names(TKORVAAppt* A) const {
    std::vector<std::string> out;
    for (int i = 0; i < A->ScheduleCount(); ++i) out.push_back(A->GetSchedule(i));
    return out;
  }
  std::vector<TDrop> Drops;
  bool ConfirmDrops = true;
  // Stays null until a test needs a second control to move the focus to.
  host::TMemo* Other = nullptr;
};

TEST_F(Gestures, MovingByRowsAndColumnsConfirmsThroughTheDropEventAndPostsOnce) {
  struct TCase {
    const char* Name;
    TShiftState Begin;
    std::vector<std::uint16_t> Keys;
    std::string Target;
    double Start;
    std::vector<std::string> Names;
  };
  // Column 1 is B, so reaching the next day of A takes two steps to the right. Moving replaces the
  // resource, while sharing keeps A and adds B.
  const TCase cases[] = {
      {"a row down", {ssCtrl}, {host::VK_DOWN}, "A", Day + At(9, 40), {"A"}},
      {"two rows up", {ssCtrl}, {host::VK_UP, host::VK_UP}, "A", Day + At(8, 10), {"A"}},
      {"to another resource", {ssCtrl}, {host::VK_RIGHT}, "B", Day + At(9, 10), {"B"}},
      {"to the next day",
       {ssCtrl},
       {host::VK_RIGHT, host::VK_RIGHT},
       "A",
       Day + 1 + At(9, 10),
       {"A"}},
      {"shared with another resource",
       {ssCtrl, ssShift},
       {host::VK_RIGHT},
       "B",
       Day + At(9, 10),
       {"A", "B"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKORVAAppt* a = Appt("a");
    // The previous case moved or shared the appointment, so its resources and times are put back
    // first. This Post is recorded too, which is why Posted is cleared further down.
    a->AssignSchedules({"A"});
    a->SetStartEnd(Day, At(9, 10), Day, At(10, 10));
    a->Post();
    Grid->RefreshControl();
    FocusCell(0, 18);
    Grid->SetSelAppt(a);
    Drops.clear();
    Posted.clear();
    Press('M', c.Begin);
    EXPECT_EQ(Grid->KeyGesture(),
              c.Begin.Contains(ssShift) ? TKORVADays::kgShare : TKORVADays::kgMove);
    // The arrows are pressed without modifiers; the gesture stays active between presses until
    // Return or Esc ends it.
    for (std::uint16_t k : c.Keys) Press(k);
    Press(host::VK_RETURN);
    EXPECT_EQ(Grid->KeyGesture(), TKORVADays::kgNone);
    // One drop event for the whole gesture, however many arrow keys led to it.
    ASSERT_EQ(Drops.size(), 1u);
    EXPECT_EQ(Drops[0].Name, c.Target);
    EXPECT_NEAR(Drops[0].Start, c.Start, 1e-9);
    EXPECT_NEAR(Drops[0].End - Drops[0].Start, At(1, 0), 1e-9) << "the length stays";
    EXPECT_EQ(Drops[0].Share, c.Begin.Contains(ssShift));
    EXPECT_NEAR(a->StartDateTime(), c.Start, 1e-9);
    EXPECT_EQ(Names(a), c.Names);
    EXPECT_EQ(Posted, std::vector<std::string>{"a"});
  }
}

TEST_F(Gestures, ARefusedOrAbandonedGestureChangesAndPostsNothing) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"Esc", [&] { Press(host::VK_ESCAPE); }},
      {"the drop event says no",
       [&] {
         ConfirmDrops = false;
         Press(host::VK_RETURN);
       }},
      {"the focus leaves", [&] { Other->SetFocus(); }},
  };
  // Created after the list of cases, which works because the lambda reads the member when it runs,
  // not when it is written.
  Other = new host::TMemo(Form);
  Other->SetParent(Form);
  Other->SetBounds(500, 0, 100, 100);
  for (const auto& [name, end] : cases) {
    SCOPED_TRACE(name);
    FocusCell(0, 18);
    Grid->SetSelAppt(Appt("a"));
    // The case that moves the focus away leaves it on the other control; the gesture keys need it
    // back on the grid.
    Grid->SetFocus();
    Press('M', {ssCtrl});
    // Moves to another column and row first, so there is a real change that each ending has to
    // discard.
    Press(host::VK_RIGHT);
    Press(host::VK_DOWN);
    end();
    EXPECT_EQ(Grid->KeyGesture(), TKORVADays::kgNone);
    EXPECT_EQ(Appt("a")->StartDateTime(), Day + At(9, 10));
    EXPECT_EQ(Names(Appt("a")), std::vector<std::string>{"A"});
    EXPECT_TRUE(Posted.empty());
    // The refusing case leaves this false, which would carry over into later rounds.
    ConfirmDrops = true;
  }
}

TEST_F(Gestures, ResizingTheEndConfirmsThroughTheSizeEventWithinOneResource) {
  std::vector<TDateTime> offered;
  bool confirm = true;
  Grid->OnSizeAppt = [&](TObject*, TKORVAAppt*, TDateTime& NewEnd, bool& Confirm) {
    offered.push_back(NewEnd);
    Confirm = confirm;
  };
  Press('E', {ssCtrl});
  ASSERT_EQ(Grid->KeyGesture(), TKORVADays::kgSize);
  Press(host::VK_DOWN);
  Press(host::VK_DOWN);
  Press(host::VK_RIGHT); // to A on the next day: B is another resource
  // The gesture starts in row 20, which holds the end at 10:10; two rows down give 22. Right skips
  // B and lands in column 2, because resizing stays with the same resource.
  EXPECT_EQ(Grid->KeyGestureCell(), (host::TPoint{2, 22}));
  Press(host::VK_RETURN);
  ASSERT_EQ(offered.size(), 1u);
  // Two rows and one day are added to 10:10, which makes 11:10 on the next day; the odd ten
  // minutes are kept.
  EXPECT_NEAR(offered[0], Day + 1 + At(11, 10), 1e-9);
  EXPECT_NEAR(Appt("a")->EndDateTime(), Day + 1 + At(11, 10), 1e-9);
  EXPECT_EQ(Posted, std::vector<std::string>{"a"});

  // The end cannot be pulled above the start; a refusal changes nothing.
  Appt("a")->SetStartEnd(Day, At(9, 10), Day, At(10, 10));
  Appt("a")->Post();
  // Drops the entry that restoring the appointment has just added, so that the refusal is measured
  // against an empty list.
  Posted.clear();
  FocusCell(0, 18);
  Press('E', {ssCtrl});
  EXPECT_EQ(Grid->KeyGestureCell(), (host::TPoint{0, 20})) << "from the row of its end";
  // Five steps up from row 20 would reach 15; the gesture stops at row 18, which holds the start
  // at 9:10.
  for (int i = 0; i < 5; ++i) Press(host::VK_UP);
  EXPECT_EQ(Grid->KeyGestureCell(), (host::TPoint{0, 18})) << "not above the start's row";
  confirm = false;
  Press(host::VK_RETURN);
  EXPECT_NEAR(Appt("a")->EndDateTime(), Day + At(10, 10), 1e-9);
  EXPECT_TRUE(Posted.empty());

  // A handler that proposes an end before the start gets the appointment's refusal.
  confirm = true;
  Grid->OnSizeAppt = [&](TObject*, TKORVAAppt*, TDateTime& NewEnd, bool&) {
    NewEnd = Day + At(8, 0);
  };
  Press('E', {ssCtrl});
  // Confirming directly lets the exception reach the check. The gesture must be over even though
  // the change threw, or the grid would stay in sizing mode.
  EXPECT_THROW(Grid->EndKeyGesture(true), EKORVAServerError);
  EXPECT_EQ(Grid->KeyGesture(), TKORVADays::kgNone);
  EXPECT_NEAR(Appt("a")->EndDateTime(), Day + At(10, 10), 1e-9);
  EXPECT_TRUE(Posted.empty());
}

TEST_F(Gestures, TheOutlineIsDrawnOverTheTargetAndErasedAgain) {
  // Finishes pending painting first, so the reference pixel shows the grid at rest.
  Pump();
  // One column right and one row down puts the start at 9:40, inside row 19, which begins at 9:30.
  // The outline follows whole rows, so its upper edge is looked for at the top of that cell.
  const host::TRect target = Grid->VirtualCellRect(1, 19);
  const int x = target.Left + 10, y = target.Top;
  const std::uint32_t before = Shown(x, y);
  Press('M', {ssCtrl});
  Press(host::VK_RIGHT);
  Press(host::VK_DOWN);
  EXPECT_NE(Shown(x, y), before) << "the outline's top edge over B at 9:40";
  Press(host::VK_ESCAPE);
  // Comparing with the pixel read beforehand shows that the grid underneath is restored, not
  // merely that the outline has changed.
  EXPECT_EQ(Shown(x, y), before);
}

TEST_F(Gestures, NoGestureWithoutItsOptionOrASelectedAppointment) {
  Grid->SetOptions(Grid->Options() - agoMoveAppt);
  Press('M', {ssCtrl});
  EXPECT_EQ(Grid->KeyGesture(), TKORVADays::kgNone);
  // Removing the move option leaves resizing available, since the two gestures are switched
  // separately.
  Press('E', {ssCtrl});
  EXPECT_EQ(Grid->KeyGesture(), TKORVADays::kgSize);
  // Ends the running gesture, so that the final check sees whether a new one starts without a
  // selected appointment.
  Press(host::VK_ESCAPE);
  Grid->SetSelAppt(nullptr);
  Press('E', {ssCtrl});
  EXPECT_EQ(Grid->KeyGesture(), TKORVADays::kgNone);
}

} // namespace
} // namespace korva::test
