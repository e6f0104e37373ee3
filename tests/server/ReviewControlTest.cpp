// The visual client base and the request-refresh message as an application meets them: a
// posted message, and a real key release on the focused control.
#include "ServerTestUtil.h"

#include "host/controls/Messages.h"

namespace korva::test {
namespace {

// Pins when a control gets a refresh request, which schedule the request names, and what a control
// freed in mid-drag still offers its drag target. The fixture shows a form with one control that
// logs each request before handing it to the base class. Requests arrive as a posted message, a
// direct Perform or a key release, and the same parameter carries either a schedule's address or a
// key code. The drag test puts its own source and target on that form.
class TCounting : public TKORVAControl {
public:
  using TKORVAControl::TKORVAControl;
  int Refreshes = 0;
  std::vector<std::intptr_t> Params;
  std::vector<TKORVASched*> Scheds; ///< what each message names among the held schedules

protected:
  void CNRequestRefresh(host::TMessage& Message) override {
    ++Refreshes;
    Params.push_back(Message.WParam);
    // Looks the parameter up among the schedules this control holds, so a key code or another
    // control's schedule is logged as null.
    Scheds.push_back(HeldSchedule(Message.WParam));
    TKORVAControl::CNRequestRefresh(Message);
  }
};

class ControlEdges : public ServerTest {
protected:
  ControlEdges() {
    Form = host::Application().CreateForm<host::TForm>();
    Form->SetBounds(100, 100, 300, 200);
    Grid = new TCounting(Form);
    Grid->SetBounds(10, 10, 200, 100);
    Grid->SetTabStop(true);
    Grid->SetParent(Form);
    Form->Show();
    host::Application().ProcessMessages();
  }
  // Runs before the ServerTest part is destroyed, so the form and its controls go first.
  ~ControlEdges() override { host::Application().DestroyComponents(); }
  host::TForm* Form;
  TCounting* Grid;
};

TEST_F(ControlEdges, PostedRequestsAndKeyReleasesRefreshAndTheKeyStillArrives) {
  Grid->SetServer(Server);
  TKORVASched* s = Grid->RetrieveSchedule("A", Day);
  host::Application().PostMessage(Grid, CN_REQUESTREFRESH, reinterpret_cast<std::intptr_t>(s));
  EXPECT_EQ(Grid->Refreshes, 0) << "posted: handled when the loop runs";
  host::Application().ProcessMessages();
  EXPECT_EQ(Grid->Refreshes, 1);

  std::vector<std::uint16_t> keysUp;
  Grid->OnKeyUp = [&](TObject*, std::uint16_t& Key, host::TShiftState) { keysUp.push_back(Key); };
  Grid->SetFocus();
  host::Application().ProcessMessages();
  ASSERT_TRUE(Grid->Focused());
  // One whole keystroke adds one refresh, not two, and its parameter is the key code where the
  // posted request had an address.
  Headless.Backend->KeyDown('Q');
  Headless.Backend->KeyUp('Q');
  host::Application().ProcessMessages();
  EXPECT_EQ(Grid->Refreshes, 2);
  EXPECT_EQ(Grid->Params, (std::vector<std::intptr_t>{reinterpret_cast<std::intptr_t>(s), 'Q'}));
  EXPECT_EQ(keysUp, std::vector<std::uint16_t>{'Q'}) << "the key-up goes on to the control";
  EXPECT_EQ(Grid->Scheds, (std::vector<TKORVASched*>{s, nullptr})) << "a key code is no schedule";
  Grid->SetServer(nullptr);
}

TEST_F(ControlEdges, OnlyHeldSchedulesAreNamedByARequestRefresh) {
  Grid->SetServer(Server);
  TKORVASched* held = Grid->RetrieveSchedule("A", Day);
  auto* other = new TCounting(Form);
  other->SetServer(Server);
  TKORVASched* notHeld = other->RetrieveSchedule("B", Day);
  // B is a real schedule of the same server, but held by the other control, so for Grid it counts
  // as little as 0 or a key code.
  const std::intptr_t params[] = {reinterpret_cast<std::intptr_t>(held), 0,
                                  reinterpret_cast<std::intptr_t>(notHeld), host::VK_RETURN};
  for (std::intptr_t p : params) Grid->Perform(CN_REQUESTREFRESH, p);
  EXPECT_EQ(Grid->Scheds, (std::vector<TKORVASched*>{held, nullptr, nullptr, nullptr}));
  EXPECT_EQ(Grid->Refreshes, 4);
  other->SetServer(nullptr);
  Grid->SetServer(nullptr);
}

/// Starts a drag on every left press.
class TDragSource : public TKORVAControl {
public:
  using TKORVAControl::TKORVAControl;

protected:
  void MouseDown(host::TMouseButton B, host::TShiftState S, int X, int Y) override {
    TKORVAControl::MouseDown(B, S, X, Y);
    // False leaves the drag to start with later mouse movement, hence the short move before the
    // long one in the test.
    if (B == host::mbLeft) BeginDrag(false);
  }
};

TEST_F(ControlEdges, ASourceFreedDuringItsDragLetsTheTargetReadItsDragInfoAtTheLeave) {
  auto* target = new host::TCustomControl(Form);
  target->SetBounds(220, 10, 60, 60);
  target->SetParent(Form);
  for (bool viaFree : {true, false}) {
    auto* source = new TDragSource(Form);
    source->SetBounds(10, 120, 60, 60);
    source->SetParent(Form);
    TObject* leftBy = nullptr;
    bool infoAtLeave = false;
    target->OnDragOver = [&](TObject*, TObject* Source, int, int, host::TDragState State,
                             bool& Accept) {
      Accept = true;
      if (State != host::dsDragLeave) return;
      leftBy = Source;
      // The cast succeeds only while the TKORVAControl part still exists, so with a plain delete
      // the leave must come before that destructor has finished.
      if (auto* k = dynamic_cast<TKORVAControl*>(Source)) infoAtLeave = k->DragInfo() != nullptr;
    };
    auto& b = *Headless.Backend;
    // Screen points: the source covers (110, 220) to (170, 280), so the press hits its middle;
    // (340, 140) lies in the target, which starts at (320, 110).
    b.MoveTo(140, 250);
    b.Press();
    b.MoveTo(150, 250);
    b.MoveTo(340, 140);
    host::Application().ProcessMessages();
    ASSERT_TRUE(source->Dragging()) << viaFree;
    // host::Free clears the pointer passed to it, so the address is kept for the comparison.
    TObject* was = source;
    if (viaFree)
      host::Free(source);
    else
      delete source;
    EXPECT_EQ(leftBy, was) << viaFree;
    EXPECT_TRUE(infoAtLeave) << viaFree;
    b.Release();
    host::Application().ProcessMessages();
  }
  // The handler refers to locals of the last round, while the target lives until the fixture goes.
  target->OnDragOver = nullptr;
}

} // namespace
} // namespace korva::test
