// The in-process drag-and-drop protocol, between controls of one window and across
// top-level windows.
#include "tests/support/Fixture.h"

#include "host/controls/Controls_p.h"
#include "host/core/Exception.h"

#include <string>
#include <vector>

namespace korva::host::test {
namespace {

/// Starts a pending drag on every left press, as the day-view grid does over an item,
/// and remembers the shift state of that press.
class TSource : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  TShiftState PressShift;
  std::vector<std::string> Log;
  TObject* EndTarget = reinterpret_cast<TObject*>(1);
  TPoint EndAt;
  TShiftState ObjectShift;

protected:
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    TCustomControl::MouseDown(B, S, X, Y);
    PressShift = S;
    if (B == mbLeft) BeginDrag(false);
  }
  void Click() override { Log.push_back("click"); }
  void DoStartDrag(TDragObject*& Obj) override {
    TCustomControl::DoStartDrag(Obj);
    Log.push_back("start");
  }
  void DoEndDrag(TObject* Target, int X, int Y) override {
    TCustomControl::DoEndDrag(Target, X, Y);
    Log.push_back("end");
    EndTarget = Target;
    EndAt = {X, Y};
  }
};

/// Accepts drops only in its left half.
class TTarget : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> Log;
  TObject* DroppedSource = nullptr;
  TShiftState SeenShift;

  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override {
    Accept = X < Width() / 2;
    static const char* names[] = {"enter", "leave", "move"};
    Log.push_back(std::string(names[static_cast<int>(State)]) + " " + std::to_string(X) + "," +
                  std::to_string(Y) + (Accept ? " yes" : " no"));
    if (auto* s = dynamic_cast<TSource*>(Source)) SeenShift = s->PressShift;
  }
  void DragDrop(TObject* Source, int X, int Y) override {
    Log.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
    DroppedSource = Source;
  }
};

class DragDrop : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    F = NewForm(0, 0, 400, 200);
    S = new TSource(F);
    S->SetBounds(10, 10, 100, 100);
    S->SetParent(F);
    T = new TTarget(F);
    T->SetBounds(200, 10, 100, 100);
    T->SetParent(F);
    Pump();
  }
  void Press(int X, int Y) {
    B->MoveTo(X, Y);
    B->Press();
    Pump();
  }
  TForm* F = nullptr;
  TSource* S = nullptr;
  TTarget* T = nullptr;
};

TEST_F(DragDrop, BeginDragWaitsForTheDefaultThreshold) {
  Press(50, 50);
  B->MoveTo(53, 52);
  Pump();
  EXPECT_FALSE(S->Dragging());
  EXPECT_TRUE(S->Log.empty());
  B->MoveTo(55, 50); // five pixels
  Pump();
  EXPECT_TRUE(S->Dragging());
  EXPECT_EQ(S->Log, (std::vector<std::string>{"start"}));
}

TEST_F(DragDrop, ReleaseBeforeTheThresholdIsAClick) {
  Press(50, 50);
  B->MoveTo(52, 50);
  B->Release();
  Pump();
  EXPECT_EQ(S->Log, (std::vector<std::string>{"click"}));
  EXPECT_FALSE(S->MouseCapture());
}

TEST_F(DragDrop, EnterMoveLeaveAndADropOnlyWhereAccepted) {
  Press(50, 50);
  B->MoveTo(60, 50);
  B->MoveTo(220, 30);  // over the target's left half
  B->MoveTo(280, 30);  // its right half: refused
  B->MoveTo(350, 150); // off the target
  Pump();
  EXPECT_EQ(T->Log, (std::vector<std::string>{"enter 20,20 yes", "move 20,20 yes", "move 80,20 no",
                                              "leave 150,140 no"}));
  EXPECT_EQ(B->PointerCursor(), crNoDrop);
  T->Log.clear();
  B->MoveTo(280, 30);
  B->Release(); // over the refusing half: nothing is dropped
  Pump();
  EXPECT_EQ(T->Log,
            (std::vector<std::string>{"enter 80,20 no", "move 80,20 no", "leave 80,20 no"}));
  EXPECT_EQ(S->EndTarget, nullptr);
  EXPECT_FALSE(S->Dragging());

  T->Log.clear();
  Press(50, 50);
  B->MoveTo(60, 50);
  B->MoveTo(230, 40);
  Pump();
  EXPECT_EQ(B->PointerCursor(), crDrag);
  B->Release();
  Pump();
  EXPECT_EQ(T->Log.back(), "drop 30,30");
  EXPECT_EQ(T->DroppedSource, S);
  EXPECT_EQ(S->EndTarget, T);
  EXPECT_EQ(S->EndAt, Point(30, 30));
  EXPECT_EQ(S->Log, (std::vector<std::string>{"start", "end", "start", "end"}));
}

TEST_F(DragDrop, TheShiftStateOfThePressReachesTheSource) {
  B->KeyDown(VK_CONTROL); // keys go to the focused window; modifiers travel with the mouse
  Press(50, 50);
  B->KeyUp(VK_CONTROL); // released during the drag: the press's state counts
  B->MoveTo(60, 50);
  B->MoveTo(220, 30);
  Pump();
  EXPECT_EQ(T->SeenShift, (TShiftState{ssCtrl, ssLeft}));
  B->Release();
  Pump();
  EXPECT_EQ(Application().LastPressShift(), (TShiftState{ssCtrl, ssLeft}));
}

TEST_F(DragDrop, AcrossTopLevelWindows) {
  auto* g = Application().CreateForm<TForm>();
  g->SetBounds(0, 300, 300, 200);
  g->Show();
  auto* t2 = new TTarget(g);
  t2->SetBounds(10, 10, 100, 100);
  t2->SetParent(g);
  Pump();
  Press(50, 50);
  B->MoveTo(60, 50);
  B->MoveTo(30, 330); // into the other window's target
  B->Release();
  Pump();
  // The target hears the drag leave before the drop, so it can remove its drag feedback.
  EXPECT_EQ(t2->Log, (std::vector<std::string>{"enter 20,20 yes", "move 20,20 yes",
                                               "leave 20,20 yes", "drop 20,20"}));
  EXPECT_EQ(S->EndTarget, t2);
}

TEST_F(DragDrop, EscapeCancels) {
  Press(50, 50);
  B->MoveTo(60, 50);
  B->MoveTo(220, 30);
  B->KeyDown(VK_ESCAPE);
  B->Release();
  Pump();
  EXPECT_EQ(T->Log.back(), "leave 20,20 yes");
  EXPECT_EQ(S->EndTarget, nullptr);
}

TEST_F(DragDrop, ASourceFreedDuringTheDragEndsItQuietly) {
  Press(50, 50);
  B->MoveTo(60, 50);
  B->MoveTo(220, 30);
  Pump();
  delete S;
  B->MoveTo(230, 30);
  B->Release();
  Pump();
  EXPECT_EQ(T->Log.back(), "leave 20,20 yes");
  EXPECT_EQ(T->DroppedSource, nullptr);
}

/// Ends its drag in its destructor, as a source whose targets read its data does.
class TCarefulSource : public TSource {
public:
  using TSource::TSource;
  ~TCarefulSource() override { EndDrag(false); }
};

TEST_F(DragDrop, ASourceThatEndsItsDragInItsDestructorLeavesTheTargetAsItself) {
  auto* s = new TCarefulSource(F);
  s->SetBounds(10, 120, 60, 60);
  s->SetParent(F);
  TObject* leftBy = nullptr;
  T->OnDragOver = nullptr;
  auto* t = new TCustomControl(F);
  t->SetBounds(200, 120, 60, 60);
  t->SetParent(F);
  t->OnDragOver = [&](TObject*, TObject* Source, int, int, TDragState State, bool& Accept) {
    Accept = true;
    if (State == dsDragLeave) leftBy = Source;
  };
  Press(40, 150);
  B->MoveTo(50, 150);
  B->MoveTo(220, 150);
  Pump();
  ASSERT_TRUE(s->Dragging());
  TObject* source = s;
  delete s;
  EXPECT_EQ(leftBy, source);
  B->Release();
  Pump();
}

TEST_F(DragDrop, ATargetThatFreesTheSourceInsideDragOver) {
  auto* t = new TCustomControl(F);
  t->SetBounds(320, 10, 50, 50);
  t->SetParent(F);
  TControlRef ref = S;
  t->OnDragOver = [&](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
    delete Source; // the source control itself
    Accept = true;
  };
  Press(50, 50);
  B->MoveTo(60, 50);
  B->MoveTo(330, 20);
  B->MoveTo(331, 20);
  B->Release();
  Pump();
  EXPECT_FALSE(ref);
  B->MoveTo(50, 50);
  Pump();
  EXPECT_EQ(B->PointerCursor(), crArrow); // no drag cursor left behind
}

TEST_F(DragDrop, ATargetThatRaisesStillEndsTheDragOfTheSource) {
  std::vector<std::string> errors;
  Application().OnException = [&](const std::exception& E) { errors.push_back(E.what()); };
  auto* t = new TCustomControl(F);
  t->SetBounds(320, 10, 50, 50);
  t->SetParent(F);
  t->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; };
  t->OnDragDrop = [](TObject*, TObject*, int, int) { throw EInvalidOperation("refused"); };
  Press(50, 50);
  B->MoveTo(60, 50);
  B->MoveTo(330, 20);
  B->Release();
  Pump();
  EXPECT_EQ(errors, (std::vector<std::string>{"refused"}));
  EXPECT_EQ(S->Log, (std::vector<std::string>{"start", "end"})); // the source heard the end
  EXPECT_EQ(S->EndTarget, t);
  EXPECT_FALSE(S->Dragging());
  // A target that raises while a freed source leaves it: the error is reported, the
  // source's destructor goes on.
  t->OnDragOver = [](TObject*, TObject*, int, int, TDragState State, bool& Accept) {
    Accept = true;
    if (State == dsDragLeave) throw EInvalidOperation("leave");
  };
  Press(50, 50);
  B->MoveTo(60, 50);
  B->MoveTo(330, 20);
  Pump();
  delete S;
  Application().OnException = nullptr;
  EXPECT_EQ(errors, (std::vector<std::string>{"refused", "leave"}));
  B->Release();
  Pump();
}

/// Source and target handlers that free the source or the target at every step of a
/// drag and its drop; the sanitizers catch any later use of a freed control.
TEST_F(DragDrop, HandlersMayFreeTheSourceOrTheTargetAtEveryStep) {
  enum TWho { kSource, kTarget };
  struct TCase {
    const char* Name;
    TWho Freed;
    bool Dropped; // the drop still reaches the target
  };
  const TCase cases[] = {
      {"source OnStartDrag", kSource, false},
      {"target enter", kTarget, false},
      {"target leave frees source", kSource, false},
      {"target leave", kTarget, false},
      {"target OnDragDrop frees source", kSource, true},
      {"target OnDragDrop", kTarget, true},
      {"source OnEndDrag", kSource, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* src = new TCustomControl(F);
    src->SetBounds(10, 120, 60, 60);
    src->SetParent(F);
    src->OnMouseDown = [](TObject* S, TMouseButton, TShiftState, int, int) {
      static_cast<TControl*>(S)->BeginDrag(false);
    };
    auto* tgt = new TCustomControl(F);
    tgt->SetBounds(200, 120, 60, 60);
    tgt->SetParent(F);
    TControlRef srcRef = src, tgtRef = tgt;
    TControlRef& freed = c.Freed == kSource ? srcRef : tgtRef;
    std::string name = c.Name;
    bool dropped = false;
    auto kill = [&freed] { delete freed.Get(); };
    if (name == "source OnStartDrag") src->OnStartDrag = [&](TObject*, TDragObject*&) { kill(); };
    if (name == "source OnEndDrag") src->OnEndDrag = [&](TObject*, TObject*, int, int) { kill(); };
    tgt->OnDragOver = [&](TObject*, TObject*, int, int, TDragState State, bool& Accept) {
      Accept = true;
      if ((State == dsDragEnter && name == "target enter") ||
          (State == dsDragLeave && name.rfind("target leave", 0) == 0))
        kill();
    };
    tgt->OnDragDrop = [&](TObject*, TObject*, int, int) {
      dropped = true;
      if (name.rfind("target OnDragDrop", 0) == 0) kill();
    };
    Pump();
    Press(40, 150);
    B->MoveTo(50, 150);
    B->MoveTo(220, 150);
    B->MoveTo(221, 151);
    B->Release();
    Pump();
    EXPECT_FALSE(freed);
    EXPECT_EQ(dropped, c.Dropped);
    EXPECT_FALSE(DragManagerActive() || DragManagerPending());
    B->MoveTo(300, 30);
    Pump();
    EXPECT_EQ(B->PointerCursor(), crArrow); // no drag cursor left behind
    delete srcRef.Get();
    delete tgtRef.Get();
  }
}

} // namespace
} // namespace korva::host::test
