// The hint window around the edges: appointments and servers freed under a hint, ranges
// that change while shown, pauses of zero and the host application's settings.
#include "ServerTestUtil.h"

#include "host/core/Guard.h"
#include "host/datetime/FormatSettings.h"

#include <functional>

namespace korva::test {
namespace {

// Checks when the hint window appears, what it says and when it goes, by moving a simulated clock
// to either side of each deadline. The fixture places a control with fixed formats at a known spot
// and gives it one schedule with one appointment. Tests hand the hint an appointment, a cell or a
// time range, let time pass and look at the window. Later tests free the appointment or the whole
// server under the hint, which must then forget what it described.
class HintEdges : public ServerTest {
protected:
  HintEdges() {
    Form = host::Application().CreateForm<host::TForm>();
    Form->SetBounds(100, 100, 500, 400);
    Grid = new TKORVAControl(Form);
    Grid->SetBounds(10, 20, 400, 300);
    Grid->SetParent(Form);
    Grid->SetTimeFormat("hh:nn");
    Grid->SetDateFormat("yyyy-mm-dd");
    Form->Show();
    host::Application().ProcessMessages();
    Hint = new TKORVAHint(Grid);
    Grid->SetServer(Server);
    Grid->RetrieveSchedule("A", Day);
    A = Make("a", Day, At(9, 0), Day, At(10, 30), {"A"});
    A->SetDescription("Call");
  }
  ~HintEdges() override {
    Grid->SetServer(nullptr);
    host::Application().DestroyComponents();
  }
  bool Showing() const { return Hint->IsShowing(); }
  host::TForm* Form;
  TKORVAControl* Grid;
  TKORVAHint* Hint;
  TKORVAAppt* A;
};

TEST_F(HintEdges, WithoutSettingsTheInitialPausesHoldForEveryHint) {
  for (int round = 0; round < 2; ++round) {
    // The second round first clears the target, so that A counts as a new one. It must again wait
    // the full 1000 and stay for 3000, with no shorter pause for a later hint.
    Hint->ApptHint(round ? nullptr : A, 0, 0, true, true, false);
    if (round) Hint->ApptHint(A, 0, 0, true, true, false);
    Headless.Wait(999);
    EXPECT_FALSE(Showing()) << round;
    Headless.Wait(1);
    ASSERT_TRUE(Showing()) << round;
    // The control's client point (0, 0) on the screen: form at (100, 100), control at
    // (10, 20) in it.
    EXPECT_EQ(Hint->BoundsRect().TopLeft(), host::Point(110, 120));
    Headless.Wait(2999);
    EXPECT_TRUE(Showing()) << round;
    Headless.Wait(1);
    EXPECT_FALSE(Showing()) << round;
    EXPECT_FALSE(Hint->HandleAllocated()) << "hidden by destroying the window";
    EXPECT_TRUE(Hint->Waiting());
    EXPECT_FALSE(Hint->TimerEnabled());
  }
}

TEST_F(HintEdges, DefaultSettingsTakeTheApplicationsColourAndPauses) {
  host::TApplication& app = host::Application();
  const TColor colour = app.HintColor();
  const int pause = app.HintPause(), hide = app.HintHidePause();
  // Application settings outlive this test, so they are put back even when a failed ASSERT leaves
  // it early.
  host::TScopeExit restore([&] {
    Hint->SetHintProps(nullptr);
    app.SetHintColor(colour);
    app.SetHintPause(pause);
    app.SetHintHidePause(hide);
  });
  app.SetHintColor(0x00112233);
  app.SetHintPause(300);
  app.SetHintHidePause(700);
  TKORVAHintProps props(Grid);
  Hint->SetHintProps(&props);
  Hint->ApptHint(A, 0, 0, true, true, false);
  // The first hint waits the initial 1000 although the hint pause is 300. It shows at 1000, hides
  // at 1700 after the 700 pause, and the next one shows 300 later, at 2000.
  Headless.Wait(1000);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Hint->Color(), 0x00112233u);
  Headless.Wait(699);
  EXPECT_TRUE(Showing());
  Headless.Wait(1);
  EXPECT_FALSE(Showing()) << "the application's hide pause";
  Hint->ApptHint(nullptr, 0, 0, true, true, false);
  Hint->ApptHint(A, 0, 0, true, true, false);
  Headless.Wait(299);
  EXPECT_FALSE(Showing());
  Headless.Wait(1);
  EXPECT_TRUE(Showing()) << "the application's hint pause";
}

TEST_F(HintEdges, WhileShownEveryKindOfTargetReplacesTheHintAtOnce) {
  const host::TRect cell = host::Rect(20, 40, 120, 60);
  TKORVAAppt* b = Make("b", Day, At(11, 0), Day, At(12, 0), {"A"});
  b->SetDescription("Other");
  Hint->ApptHint(A, 0, 0, false, true, false);
  Headless.Wait(1000);
  ASSERT_TRUE(Showing());
  const struct {
    const char* Caption;
    std::function<void()> Target;
  } steps[] = {
      {"Room A", [&] { Hint->CellHint(0, 1, "Room A", cell); }},
      {"Room B", [&] { Hint->CellHint(0, 2, "Room B", cell); }},
      {"Call", [&] { Hint->ApptHint(A, 0, 0, false, true, false); }},
      {"Room A", [&] { Hint->CellHint(0, 1, "Room A", cell); }},
      {"Other", [&] { Hint->ApptHint(b, 0, 0, false, true, false); }},
  };
  for (const auto& step : steps) {
    // Five waits of 500 make 2500, less than the 3000 a hint stays up, so the window is still
    // showing at each change whether or not a new target restarts the count.
    Headless.Wait(500);
    step.Target();
    EXPECT_TRUE(Showing()) << step.Caption;
    EXPECT_EQ(Hint->Caption(), step.Caption);
  }
  Headless.Wait(3000);
  EXPECT_FALSE(Showing());
  // The same cell again once the hint hid itself: the timer is off, so it waits anew.
  Hint->CellHint(0, 1, "Room A", cell);
  Hint->CellHint(0, 1, "Room A", cell);
  Headless.Wait(999);
  EXPECT_FALSE(Showing());
  Headless.Wait(1);
  EXPECT_TRUE(Showing());
}

TEST_F(HintEdges, PausesOfZeroStillShowAndHide) {
  TKORVAHintProps props(Grid);
  // A pause of 0 must still run the timer. Were it taken as no timer at all, the hint would stay
  // up for good or never come back. Here it shows at 1000, hides at 1001 and shows again at 1002.
  props.SetHintPause(0);
  props.SetHintHidePause(0);
  Hint->SetHintProps(&props);
  Hint->ApptHint(A, 0, 0, true, true, false);
  Headless.Wait(1000);
  EXPECT_TRUE(Showing()) << "the first hint waits the initial pause";
  Headless.Wait(1);
  EXPECT_FALSE(Showing()) << "a hide pause of 0 hides at the next tick";
  Hint->ApptHint(nullptr, 0, 0, true, true, false);
  Hint->ApptHint(A, 0, 0, true, true, false);
  Headless.Wait(1);
  EXPECT_TRUE(Showing()) << "a hint pause of 0 shows at the next tick";
  // The hint outlives the local props, so it has to let go of them here.
  Hint->SetHintProps(nullptr);
}

TEST_F(HintEdges, ReleaseHandleKeepsWaitingAsItWas) {
  Hint->ApptHint(A, 0, 0, true, true, false);
  Headless.Wait(1000);
  ASSERT_TRUE(Showing());
  // Unlike hiding by timeout, which sets the hint waiting again, this drops the window and the
  // timer but leaves Waiting false.
  Hint->ReleaseHandle();
  EXPECT_FALSE(Hint->HandleAllocated());
  EXPECT_FALSE(Hint->TimerEnabled());
  EXPECT_FALSE(Hint->Waiting()) << "released while shown: the next target shows at once";
  TKORVAAppt* b = Make("b", Day, At(11, 0), Day, At(12, 0), {"A"});
  Hint->ApptHint(b, 0, 0, true, true, false);
  // No time has passed since the new target was set, so only a hint that was not waiting can be up
  // already.
  EXPECT_TRUE(Showing());
}

TEST_F(HintEdges, TheInitialFormatsAreTheLocalesShortDateAndTime) {
  host::TFormatSettings& fs = host::FormatSettings();
  const host::TFormatSettings saved = fs;
  host::TScopeExit restore([&] { fs = saved; });
  fs = host::DefaultFormatSettings();
  // Made after the default settings are in place and given no formats of its own, unlike Grid.
  auto* plain = new TKORVAControl(Form);
  auto* hint = new TKORVAHint(plain);
  hint->SetHintText(Day, Day, At(9, 0), At(10, 30), "Call", true, true);
  EXPECT_EQ(hint->HintText(), "9:00 AM - 10:30 AM\r\nCall");
  // A range within one day shows times only; one that ends on another day puts the date before
  // both times.
  hint->SetHintText(Day, Day + 1, At(22, 0), At(2, 0), "", true, false);
  EXPECT_EQ(hint->HintText(), "1/15/2024 10:00 PM - 1/16/2024 2:00 AM");
  // Differs from the first call only in the flag before the last, which leaves the range out.
  hint->SetHintText(Day, Day, At(9, 0), At(10, 30), "Call", false, true);
  EXPECT_EQ(hint->HintText(), "Call") << "no line break before the text alone";
}

TEST_F(HintEdges, ARangeShownAndMovedShowsItsNewText) {
  // A range needs no wait: it shows at once, even as the first hint of all.
  Hint->StartEndHint(Day, Day, At(8, 0), At(9, 0), 5, 6, false);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Hint->Caption(), "08:00 - 09:00");
  // The longer range now needs dates, so both the text and the window's size change while it is
  // up.
  Hint->StartEndHint(Day, Day + 1, At(8, 0), At(9, 30), 40, 50, false);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Hint->HintText(), "2024-01-15 08:00 - 2024-01-16 09:30");
  EXPECT_EQ(Hint->Caption(), Hint->HintText()) << "resized for the new text, so it shows it";
  EXPECT_EQ(Hint->BoundsRect(), Hint->HintRect());
}

TEST_F(HintEdges, AFreedAppointmentIsNeverShownNorMistakenForTheNextOne) {
  // Freed while the hint waits to show it, and while it shows.
  for (unsigned shownAfter : {0u, 1000u}) {
    TKORVAAppt* b = Make("b", Day, At(11, 0), Day, At(12, 0), {"A"});
    b->SetDescription("Gone");
    Hint->ApptHint(b, 0, 0, false, true, false);
    // Waiting 0 leaves the hint still pending when the appointment is freed; waiting 1000 has it
    // on screen.
    Headless.Wait(shownAfter);
    EXPECT_EQ(Showing(), shownAfter > 0);
    // The next appointment may be created at the same address, so a hint that kept the old pointer
    // could take it for its current target.
    host::Free(b);
    EXPECT_EQ(Hint->CurrentAppt(), nullptr);
    EXPECT_FALSE(Showing());
    EXPECT_TRUE(Hint->Waiting());
    // Longer than the 1000 before showing and the 3000 before hiding together, so a timer left
    // running would have fired by now.
    Headless.Wait(5000);
    EXPECT_FALSE(Showing()) << "nothing left to show";
  }
  // An appointment the hint does not describe changes nothing.
  Hint->ApptHint(A, 0, 0, false, true, false);
  Headless.Wait(1000);
  TKORVAAppt* c = Make("c", Day, At(11, 0), Day, At(12, 0), {"A"});
  host::Free(c);
  // Freeing another appointment of the same schedule must not clear the target or hide the window.
  EXPECT_EQ(Hint->CurrentAppt(), A);
  EXPECT_TRUE(Showing());
  // A range hint stays; only the appointment is forgotten.
  Hint->StartEndHint(Day, Day, At(8, 0), At(9, 0), 5, 6, false);
  host::Free(A);
  EXPECT_EQ(Hint->CurrentAppt(), nullptr);
  EXPECT_TRUE(Showing());
}

TEST_F(HintEdges, TheControlsServerFreedTakesTheHintedAppointmentAlong) {
  Hint->ApptHint(A, 0, 0, false, true, false);
  Headless.Wait(1000);
  ASSERT_TRUE(Showing());
  host::Free(Server); // detaches the control first, then frees A unheard of
  Server = nullptr;
  EXPECT_EQ(Grid->Server(), nullptr);
  EXPECT_EQ(Hint->CurrentAppt(), nullptr);
  EXPECT_FALSE(Showing());
  // A new server takes the place of the freed one, and the same hint must work with it.
  Server = host::New<TKORVAServer>(nullptr);
  Grid->SetServer(Server);
  Grid->RetrieveSchedule("A", Day);
  TKORVAAppt* b = Make("b", Day, At(11, 0), Day, At(12, 0), {"A"});
  b->SetDescription("New");
  Hint->ApptHint(b, 0, 0, false, true, false);
  // The hint was hidden when its appointment went, so the new one waits the full initial pause and
  // shows its own text.
  Headless.Wait(1000);
  EXPECT_TRUE(Showing());
  EXPECT_EQ(Hint->Caption(), "New");
}

} // namespace
} // namespace korva::test
