// The visual client base (refresh message, drag information) and the hint window's
// timing and text on the headless backend's virtual clock.
#include "ServerTestUtil.h"

#include "host/controls/Messages.h"

namespace korva::test {
namespace {

/// A control that starts a drag on every left press and records what it was told.
class TGrid : public TKORVAControl {
public:
  using TKORVAControl::TKORVAControl;
  int Refreshes = 0;
  TDragInfo Seen; // DragInfo as the drag started
  bool HadInfoAtEnd = false;
  // Counts the call and then runs the inherited refresh, so the control still behaves as it would
  // without the counter.
  void RefreshControl() override {
    ++Refreshes;
    TKORVAControl::RefreshControl();
  }

protected:
  void MouseDown(host::TMouseButton B, host::TShiftState S, int X, int Y) override {
    TKORVAControl::MouseDown(B, S, X, Y);
    // False does not start the drag at the press: it begins once the mouse has moved far enough. A
    // test therefore has to press, move and let messages run before DragInfo can be expected.
    if (B == host::mbLeft) BeginDrag(false);
  }
  void DoStartDrag(host::TDragObject*& Obj) override {
    // The inherited call comes first because it sets up DragInfo. The fields are copied into Seen,
    // as the original does not outlive the drag.
    TKORVAControl::DoStartDrag(Obj);
    Seen.SourceControl = DragInfo()->SourceControl;
    Seen.Shift = DragInfo()->Shift;
  }
  void DoEndDrag(TObject* Target, int X, int Y) override {
    // Read before the inherited call, after which DragInfo is gone. This shows that a subclass can
    // still use it while handling the end of a drag.
    HadInfoAtEnd = DragInfo() != nullptr;
    TKORVAControl::DoEndDrag(Target, X, Y);
  }
};

class ControlTest : public ServerTest {
protected:
  ControlTest() {
    Form = host::Application().CreateForm<host::TForm>();
    Form->SetBounds(100, 100, 500, 400);
    Grid = new TGrid(Form);
    Grid->SetBounds(10, 20, 400, 300);
    Grid->SetParent(Form);
    Form->Show();
    host::Application().ProcessMessages();
  }
  ~ControlTest() override {
    // The grid leaves the server while the server still exists, as the base fixture goes after
    // this body. Destroying the form then destroys the grid it owns, so neither is deleted here.
    Grid->SetServer(nullptr);
    host::Application().DestroyComponents();
  }
  host::TForm* Form;
  TGrid* Grid;
};

TEST_F(ControlTest, RefreshesForServerChangesAndTheRequestRefreshMessage) {
  Grid->SetServer(Server);
  EXPECT_EQ(Server->ConControlCount(), 1);
  EXPECT_EQ(Server->GetConControl(0), Grid);
  TKORVASched* s = Grid->RetrieveSchedule("A", Day);
  EXPECT_EQ(s->ConControlCount(), 1);
  EXPECT_EQ(s->GetConControl(0), Grid);
  // Retrieving a schedule costs one refresh, and an appointment created on it one more, not one
  // for each step of its creation.
  EXPECT_EQ(Grid->Refreshes, 1);
  Make("a", Day, At(9, 0), Day, At(10, 0), {"A"});
  EXPECT_EQ(Grid->Refreshes, 2);
  // The message asks for a refresh directly. The reflected key-up has the same message number and
  // cannot be told apart, so it refreshes as well: 2 + 1 + 1 = 4.
  Grid->Perform(CN_REQUESTREFRESH, reinterpret_cast<std::intptr_t>(s));
  Grid->Perform(host::CN_KEYUP, 0x41); // the same number: a reflected key-up
  EXPECT_EQ(Grid->Refreshes, 4);
  Grid->SetDateFormat("ddddd"); // unchanged: no repaint needed
  Grid->SetDateFormat("yyyy-mm-dd");
  EXPECT_EQ(Grid->DateFormat(), "yyyy-mm-dd");
  // Freed while the grid is still attached: the grid must drop both its server pointer and its
  // schedules.
  host::Free(Server);
  EXPECT_EQ(Grid->Server(), nullptr);
  EXPECT_EQ(Grid->ScheduleCount(), 0);
}

TEST_F(ControlTest, DragInfoLivesFromTheStartOfADragToItsEnd) {
  Grid->SetServer(Server);
  auto& b = *Headless.Backend;
  // Ctrl goes down before the press, so the shift state recorded at the start of the drag holds
  // both the key and the left button.
  b.KeyDown(host::VK_CONTROL);
  b.MoveTo(150, 170);
  b.Press();
  b.MoveTo(170, 170);
  host::Application().ProcessMessages();
  ASSERT_NE(Grid->DragInfo(), nullptr);
  EXPECT_EQ(Grid->Seen.SourceControl, Grid);
  EXPECT_TRUE(Grid->Seen.Shift.Contains(host::ssCtrl));
  EXPECT_TRUE(Grid->Seen.Shift.Contains(host::ssLeft));
  EXPECT_EQ(Grid->DragInfo()->DragAppt, nullptr) << "the subclass fills it";
  b.Release();
  b.KeyUp(host::VK_CONTROL);
  host::Application().ProcessMessages();
  EXPECT_TRUE(Grid->HadInfoAtEnd);
  EXPECT_EQ(Grid->DragInfo(), nullptr);
}

class HintTest : public ControlTest {
protected:
  HintTest() {
    // Fixed formats keep the expected hint texts independent of the regional settings.
    Grid->SetTimeFormat("hh:nn");
    Grid->SetDateFormat("yyyy-mm-dd");
    Hint = new TKORVAHint(Grid);
    Props = std::make_unique<TKORVAHintProps>(Grid);
    Hint->SetHintProps(Props.get());
    // A lies within one day and B runs past midnight, which decides whether the hint shows times
    // alone or dates as well. The line break in A's description shows whether a hint keeps or
    // drops it.
    A = Make("a", Day, At(9, 0), Day, At(10, 30));
    A->SetDescription("Call\r\nJohn");
    B = Make("b", Day, At(22, 0), Day + 1, At(2, 0));
    B->SetDescription("Night");
  }
  bool Showing() const { return Hint->IsShowing(); }
  TKORVAHint* Hint;
  std::unique_ptr<TKORVAHintProps> Props;
  TKORVAAppt* A;
  TKORVAAppt* B;
};

TEST_F(HintTest, TheFirstHintWaitsOneSecondThenTheSettingsRule) {
  Props->SetHintPause(200);
  Props->SetHintHidePause(2000);
  // The first flag puts the time range above the description; the last one keeps line breaks in
  // the description. With it false, "Call" and "John" run together.
  Hint->ApptHint(A, 5, 6, true, true, false);
  // 999 ms is just short of the first wait and 1001 just past it, so the configured pause of 200
  // plainly has no effect yet.
  Headless.Wait(999);
  EXPECT_FALSE(Showing()) << "the settings apply only once a hint shows";
  Headless.Wait(2);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Hint->HintText(), "09:00 - 10:30\r\nCallJohn");
  const host::TPoint at = Grid->ClientToScreen(host::Point(5, 6));
  EXPECT_EQ(Hint->HintRect().TopLeft(), at);
  EXPECT_EQ(Hint->BoundsRect(), Hint->HintRect());

  // Another appointment while one shows: at once.
  Hint->ApptHint(B, 5, 6, true, true, true);
  EXPECT_TRUE(Showing());
  EXPECT_EQ(Hint->HintText(), "2024-01-15 22:00 - 2024-01-16 02:00\r\nNight");
  // Repeating the appointment that is showing does not move the hint, although the position is
  // new.
  Hint->ApptHint(B, 50, 60, true, true, true); // the same one: nothing
  EXPECT_EQ(Hint->HintRect().TopLeft(), at);
  Headless.Wait(1999);
  EXPECT_TRUE(Showing());
  Headless.Wait(2);
  EXPECT_FALSE(Showing()) << "hidden after the hide pause";
  EXPECT_TRUE(Hint->Waiting());

  // After it hid itself the next one waits the short pause of the settings.
  Hint->ApptHint(A, 5, 6, false, true, true);
  // The same bracketing around the configured pause: still hidden after 199 ms, showing after 201.
  Headless.Wait(199);
  EXPECT_FALSE(Showing());
  Headless.Wait(2);
  EXPECT_TRUE(Showing());
  EXPECT_EQ(Hint->HintText(), "Call\r\nJohn");
  Hint->ApptHint(nullptr, 0, 0, true, true, true);
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(Hint->TimerEnabled());
}

TEST_F(HintTest, TheShowEventMayChangeOrSuppressTheHint) {
  std::vector<TKORVAHintType> types;
  // Text and rectangle are passed by reference, so the handler can replace them before the window
  // appears. Emptying the text for A suppresses its hint; B's text becomes "changed".
  Hint->OnShowKORVAHint = [&](TObject* Sender, TKORVAHintType T, host::TRect&, std::string& Text) {
    EXPECT_EQ(Sender, Hint);
    types.push_back(T);
    Text = Text == "Call\r\nJohn" ? "" : "changed";
  };
  Hint->ApptHint(A, 5, 6, false, true, true);
  Headless.Wait(1001);
  EXPECT_FALSE(Showing()) << "emptied text";
  Hint->ApptHint(B, 5, 6, false, true, true);
  Headless.Wait(1001);
  EXPECT_TRUE(Showing());
  EXPECT_EQ(Hint->Caption(), "changed");
  Hint->OnShowKORVAHint = [](TObject*, TKORVAHintType, host::TRect& R, std::string&) {
    R = host::TRect{};
  };
  Hint->StartEndHint(Day, Day, At(8, 0), At(9, 0), 5, 6, false);
  EXPECT_EQ(types, (std::vector<TKORVAHintType>{shtAppt, shtAppt}));
}

TEST_F(HintTest, StartEndShowsAtOnceAndIsOnlyMovedWhileShowing) {
  Hint->StartEndHint(Day, Day + 1, At(8, 0), At(9, 0), 5, 6, true);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Hint->HintType(), shtStartEnd);
  EXPECT_EQ(Hint->HintText(), "2024-01-15 08:00 - 2024-01-16 09:00");
  // This kind of hint has no wait and no time limit. It stays until something hides it, here the
  // release of its window handle.
  EXPECT_FALSE(Hint->TimerEnabled()) << "no hide timer";
  Hint->StartEndHint(Day, Day, At(8, 0), At(9, 30), 40, 50, true);
  EXPECT_TRUE(Showing());
  EXPECT_EQ(Hint->BoundsRect().TopLeft(), Grid->ClientToScreen(host::Point(40, 50)));
  Headless.Wait(10000);
  EXPECT_TRUE(Showing());
  Hint->ReleaseHandle();
  EXPECT_FALSE(Showing());
}

TEST_F(HintTest, CellHintsAreCentredAndRepeatsWhileArmedDoNothing) {
  const host::TRect cell = host::Rect(20, 40, 120, 60);
  Hint->CellHint(2, 3, "Room A", cell);
  EXPECT_TRUE(Hint->TimerEnabled());
  Headless.Wait(600);
  Hint->CellHint(2, 3, "Room A", cell); // the same cell while armed: the wait goes on
  // 600 + 401 = 1001 ms since the first call. Had the repeat restarted the wait, only 401 ms would
  // have passed and nothing would show.
  Headless.Wait(401);
  ASSERT_TRUE(Showing());
  const host::TRect m = Hint->CalcHintRect(Grid->Width(), "Room A", nullptr);
  const host::TPoint tl = Grid->ClientToScreen(cell.TopLeft());
  const host::TRect r = Hint->HintRect();
  // The cell is 100 wide and 20 high, and half of the space left over goes on each side. A
  // measured width of 40 gives tl.X - 1 + 30, so the hint starts 29 pixels into the cell.
  EXPECT_EQ(r.Left, tl.X - 1 + (100 - m.Width()) / 2);
  EXPECT_EQ(r.Top, tl.Y - 1 + (20 - m.Height()) / 2);
  EXPECT_EQ(r.Width(), m.Width() - 1);
  EXPECT_EQ(r.Height(), m.Height() - 1);
  // Another cell with an empty text hides the hint and goes back to waiting, rather than showing
  // an empty window.
  Hint->CellHint(2, 4, "", cell);
  EXPECT_FALSE(Showing());
  EXPECT_TRUE(Hint->Waiting());
}

TEST_F(HintTest, SettingsClampAssignAndColour) {
  // Values below -1 become -1, which stands for "not set": further down, the hide pause of -1
  // makes the hint use the application's own.
  Props->SetHintPause(-7);
  EXPECT_EQ(Props->HintPause(), -1);
  Props->SetHintHidePause(-3);
  EXPECT_EQ(Props->HintHidePause(), -1);
  TKORVAHintProps other(nullptr);
  other.SetHintColor(0x00AABBCC);
  other.SetHintPause(10);
  Props->Assign(&other);
  EXPECT_EQ(Props->HintColor(), 0x00AABBCCu);
  EXPECT_EQ(Props->HintPause(), 10);
  EXPECT_EQ(Props->HintHidePause(), -1);
  Hint->ApptHint(A, 5, 6, true, true, true);
  Headless.Wait(1001);
  // The colour and the pauses are checked after the hint has appeared, because that is when the
  // settings are applied.
  EXPECT_EQ(Hint->Color(), 0x00AABBCCu);
  EXPECT_EQ(Hint->Pause(), host::Application().HintHidePause());
  EXPECT_EQ(Hint->ShortPause(), 10);
  // Assign accepts its own kind of settings; the cache settings are another class and raise an
  // exception.
  EXPECT_THROW(Props->Assign(Server->Cache()), host::Exception);
}

TEST_F(HintTest, TheWindowClassHasNoSaveBits) {
  // CreateParams is not public, so a local subclass calls it and hands back the style. The probe
  // belongs to the grid, which destroys it.
  struct TProbe : TKORVAHint {
    using TKORVAHint::TKORVAHint;
    std::uint32_t ClassStyle() {
      host::TCreateParams p;
      CreateParams(p);
      return p.WindowClassStyle;
    }
  };
  auto* probe = new TProbe(Grid);
  EXPECT_EQ(probe->ClassStyle() & host::CS_SAVEBITS, 0u);
}

} // namespace
} // namespace korva::test
