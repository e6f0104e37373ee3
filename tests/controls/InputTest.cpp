// Mouse, keyboard, focus, capture, cursors and mouse-leave, driven through the headless
// backend as a user would.
#include "tests/support/Fixture.h"

#include "host/controls/StdCtrls.h"
#include "host/core/Exception.h"

#include <functional>
#include <string>
#include <vector>

namespace korva::host::test {
namespace {

/// Logs what reaches it as short lines ("down L 5,6 [Left]").
class TLogger : public TCustomControl {
public:
  explicit TLogger(TComponent* AOwner) : TCustomControl(AOwner) {}
  std::vector<std::string> Log;
  // Holds the whole shift state of each press, since the log line shows only ssDouble out of it.
  std::vector<TShiftState> DownShift;
  bool Enters = false;

protected:
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    DownShift.push_back(S);
    // The line is logged before the inherited call, so anything the base class raises from inside
    // that call lands after it in the log.
    Log.push_back(std::string("down ") +
                  (B == mbLeft    ? "L"
                   : B == mbRight ? "R"
                                  : "M") +
                  " " + std::to_string(X) + "," + std::to_string(Y) +
                  (S.Contains(ssDouble) ? " dbl" : ""));
    TCustomControl::MouseDown(B, S, X, Y);
  }
  void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override {
    Log.push_back("up " + std::to_string(X) + "," + std::to_string(Y));
    TCustomControl::MouseUp(B, S, X, Y);
  }
  void MouseMove(TShiftState S, int X, int Y) override {
    Log.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
    TCustomControl::MouseMove(S, X, Y);
  }
  void Click() override {
    Log.push_back("click");
    TCustomControl::Click();
  }
  void DblClick() override {
    Log.push_back("dblclick");
    TCustomControl::DblClick();
  }
  void KeyDown(std::uint16_t& Key, TShiftState S) override {
    Log.push_back("keydown " + std::to_string(Key) + (S.Contains(ssShift) ? " shift" : ""));
    TCustomControl::KeyDown(Key, S);
  }
  void KeyUp(std::uint16_t& Key, TShiftState S) override {
    Log.push_back("keyup " + std::to_string(Key));
    TCustomControl::KeyUp(Key, S);
  }
  void KeyPress(char32_t& Key) override {
    Log.push_back("char " + std::to_string(static_cast<unsigned>(Key)));
    TCustomControl::KeyPress(Key);
  }
  void DoEnter() override {
    Log.push_back("enter");
    TCustomControl::DoEnter();
  }
  void DoExit() override {
    Log.push_back("exit");
    TCustomControl::DoExit();
  }
  void CMMouseLeave(TMessage& M) override {
    Log.push_back("leave");
    TCustomControl::CMMouseLeave(M);
  }
  void Dispatch(TMessage& M) override {
    // The notification is logged ahead of the inherited dispatch, so it shows up before the
    // "keyup" line that the dispatch may lead to.
    if (M.Msg == CN_KEYUP) Log.push_back("cnkeyup " + std::to_string(M.WParam));
    TCustomControl::Dispatch(M);
  }
};

// Two loggers sit side by side on a form whose corner is at screen 100,100. A therefore begins at
// screen 110,110 and C at 250,110, and subtracting those corners turns the pointer positions used
// below into the client coordinates in the logs. Both are constructed with F as their owner.
class Input : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    F = NewForm(100, 100, 300, 200);
    A = new TLogger(F);
    A->SetBounds(10, 10, 100, 80);
    A->SetParent(F);
    C = new TLogger(F);
    C->SetBounds(150, 10, 100, 80);
    C->SetParent(F);
    // Handles the events that the set-up itself caused, so the tests start with an idle queue.
    Pump();
  }
  TForm* F = nullptr;
  TLogger* A = nullptr;
  TLogger* C = nullptr;
};

// The screen point 115,116 less A's corner 110,110 gives the logged 5,6. The order matters too:
// the click is raised before MouseUp runs, so "click" stands ahead of "up".
TEST_F(Input, ClickDeliversDownUpAndClickInClientCoordinates) {
  B->Click(115, 116);
  Pump();
  EXPECT_EQ(A->Log, (std::vector<std::string>{"move 5,6", "down L 5,6", "click", "up 5,6"}));
  // The button going down already counts as held in the shift state passed to its own press.
  EXPECT_EQ(A->DownShift.at(0), TShiftState{ssLeft});
}

TEST_F(Input, CaptureKeepsEventsAndReleaseOutsideIsNoClick) {
  B->MoveTo(115, 116);
  B->Press();
  Pump();
  // Checked between press and release, because the release clears the flag again, as the end of
  // the test shows.
  EXPECT_TRUE(A->ControlState().Contains(csLButtonDown));
  // Capture keeps A's coordinates in use outside its bounds: 270 - 110 = 160 and 120 - 110 = 10.
  B->MoveTo(270, 120); // over C, far outside A
  B->Release();
  Pump();
  // The pointer left A (a leave), but the moves and the release still come to A.
  EXPECT_EQ(A->Log, (std::vector<std::string>{"move 5,6", "down L 5,6", "leave", "move 160,10",
                                              "up 160,10"}));
  EXPECT_TRUE(C->Log.empty());
  EXPECT_FALSE(A->MouseCapture());
  EXPECT_FALSE(A->ControlState().Contains(csLButtonDown));
}

TEST_F(Input, DoubleClickWithinTheTimeCarriesSsDouble) {
  B->Click(120, 120);
  Pump();
  // A gap of 200 on the virtual clock still makes a double click, and so does the one-pixel shift
  // from 120 to 121.
  B->VirtualClock().Advance(200);
  B->Click(121, 120);
  Pump();
  EXPECT_EQ(A->Log,
            (std::vector<std::string>{"move 10,10", "down L 10,10", "click", "up 10,10",
                                      "move 11,10", "dblclick", "down L 11,10 dbl", "up 11,10"}));
  EXPECT_TRUE(A->DownShift.at(1).Contains(ssDouble));
  // A third press is an ordinary one again, and so is a second press that came too late.
  A->Log.clear();
  // Only 100 after the double click, so time alone would allow another one. The pair has been used
  // up, though, and this press starts a new count.
  B->VirtualClock().Advance(100);
  B->Click(121, 120);
  B->VirtualClock().Advance(600);
  B->Click(121, 120);
  Pump();
  // Searching for "dbl" catches both the "dblclick" line and the " dbl" suffix of a press.
  for (const std::string& s : A->Log) EXPECT_EQ(s.find("dbl"), std::string::npos) << s;
}

TEST_F(Input, WheelGoesToTheControlUnderThePointerAndBubbles) {
  int delta = 0;
  TPoint at;
  F->OnMouseWheel = [&](TObject*, TShiftState, int D, TPoint P, bool& Handled) {
    delta = D;
    at = P;
    Handled = true;
  };
  bool down = false;
  // Leaves its bool& argument untouched, which is what lets the wheel event go on from A to the
  // form.
  A->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool&) { down = true; };
  B->MoveTo(120, 130);
  B->Wheel(-120);
  Pump();
  EXPECT_TRUE(down);
  EXPECT_EQ(delta, -120); // A did not handle it: the form got it
  // The handler gets the point in screen coordinates; relative to the form it would have been
  // 20,30.
  EXPECT_EQ(at, Point(120, 130));
}

TEST_F(Input, KeysGoToTheFocusedControlWithCodesAndCodePoints) {
  A->SetFocus();
  Pump();
  EXPECT_EQ(A->Log, (std::vector<std::string>{"enter"}));
  A->Log.clear();
  // The letter a has a key, so code 65 comes with character 97. Ä arrives as the single code point
  // 196 with no key events around it, and the arrow key further down is the reverse case, a key
  // without a character.
  B->Type("aÄ");
  B->KeyDown(VK_LEFT);
  B->KeyUp(VK_LEFT);
  Pump();
  EXPECT_EQ(A->Log, (std::vector<std::string>{"keydown 65", "char 97", "cnkeyup 65", "keyup 65",
                                              "char 196", "keydown 37", "cnkeyup 37", "keyup 37"}));
  A->Log.clear();
  C->SetFocus();
  // There is no Pump before these checks: SetFocus has to deliver exit and enter before it
  // returns.
  EXPECT_EQ(A->Log, (std::vector<std::string>{"exit"}));
  EXPECT_EQ(C->Log, (std::vector<std::string>{"enter"}));
  EXPECT_EQ(Screen().ActiveControl(), C);
}

TEST_F(Input, CapitalLettersAreTypedWithShift) {
  A->SetFocus();
  A->Log.clear();
  B->Type("B");
  Pump();
  // Stops the test here if there are too few lines, since the indexing below would otherwise read
  // past the end of the vector.
  ASSERT_GE(A->Log.size(), 3u);
  // Shift is pressed as a key of its own (16) first, which is why the letter's key then carries
  // ssShift.
  EXPECT_EQ(A->Log[0], "keydown 16");
  EXPECT_EQ(A->Log[1], "keydown 66 shift");
  EXPECT_EQ(A->Log[2], "char 66");
}

TEST_F(Input, HidingOrDisablingTheFocusedControlMovesTheFocusToItsParent) {
  auto* panel = new TLogger(F);
  panel->SetBounds(0, 100, 200, 100);
  panel->SetParent(F);
  auto* inner = new TLogger(F);
  inner->SetParent(panel);
  inner->SetFocus();
  // Focus goes to the nearest parent able to take it, and inner gets its "exit" within the Hide
  // call.
  inner->Hide();
  EXPECT_EQ(inner->Log, (std::vector<std::string>{"enter", "exit"}));
  EXPECT_TRUE(panel->Focused());
  inner->Show();
  inner->SetFocus();
  panel->SetEnabled(false); // a disabled parent cannot take it: the form does
  EXPECT_EQ(inner->Log.back(), "exit");
  EXPECT_TRUE(F->Focused());
}

TEST_F(Input, TabMovesTheFocusAlongTabStops) {
  A->SetTabStop(true);
  C->SetTabStop(true);
  A->SetFocus();
  B->KeyDown(VK_TAB);
  // The character is sent after the key that moves the focus, so it could land in the newly
  // focused C. The loop below makes sure that it does not.
  B->Char(U'\t');
  B->KeyUp(VK_TAB);
  Pump();
  EXPECT_TRUE(C->Focused());
  for (const std::string& s : C->Log) EXPECT_NE(s, "char 9");
}

TEST_F(Input, PressOnATabStopTakesTheFocus) {
  C->SetTabStop(true);
  B->Click(270, 120);
  Pump();
  EXPECT_TRUE(C->Focused());
  B->Click(120, 120); // A is no tab stop: the focus stays
  Pump();
  EXPECT_TRUE(C->Focused());
}

TEST_F(Input, MouseLeaveWhenThePointerGoesToAnotherControlOrOutOfTheWindow) {
  B->MoveTo(120, 120);
  B->MoveTo(260, 120);
  Pump();
  EXPECT_EQ(A->Log.back(), "leave");
  // The form covers screen 100,100 to 400,300, so this point lies outside the window and no other
  // control of the form takes over from C.
  B->MoveTo(700, 500); // off the window
  Pump();
  EXPECT_EQ(C->Log.back(), "leave");
}

TEST_F(Input, CursorFollowsTheControlUnderThePointer) {
  A->SetCursor(crSizeNS);
  B->MoveTo(120, 120);
  Pump();
  EXPECT_EQ(B->PointerCursor(), crSizeNS);
  B->MoveTo(260, 120);
  Pump();
  // C has no cursor of its own at this point, and crDefault ends up as the plain arrow.
  EXPECT_EQ(B->PointerCursor(), crArrow);
  // Binds the number 5 to a shape in the screen's table, so a control's cursor may be an index
  // that is looked up there.
  Screen().SetCursors(5, crHandPoint);
  C->SetCursor(5);
  // The pointer moves by a pixel after each change, so the test does not depend on the setter
  // alone refreshing the shape.
  B->MoveTo(261, 120);
  Pump();
  EXPECT_EQ(B->PointerCursor(), crHandPoint);
  // A cursor set on the screen wins over the one C asks for; crDefault at the end lifts that
  // override again.
  Screen().SetCursor(crHourGlass);
  B->MoveTo(262, 120);
  Pump();
  EXPECT_EQ(B->PointerCursor(), crHourGlass);
  Screen().SetCursor(crDefault);
}

TEST_F(Input, ACursorHandlerSetsThePointerNotTheProperty) {
  struct TSplitter : TCustomControl {
    using TCustomControl::TCustomControl;
    void WMSetCursor(TMessage& Message) override {
      SetPointerShape(crHSplit);
      // A nonzero result marks the message as handled, so the default handling does not replace
      // the shape just set.
      Message.Result = 1;
    }
  };
  auto* s = new TSplitter(F);
  s->SetBounds(10, 110, 80, 60);
  s->SetParent(F);
  B->MoveTo(120, 230);
  Pump();
  EXPECT_EQ(B->PointerCursor(), crHSplit);
  EXPECT_EQ(s->Cursor(), crDefault);
}

/// Frees itself from inside its own click handler.
class TSelfDestroyer : public TCustomControl {
public:
  using TCustomControl::TCustomControl;

protected:
  // Nothing may touch the object after this statement, so there is no inherited call, and OnClick
  // is not raised for this control.
  void Click() override { delete this; }
};

TEST_F(Input, DestroyingAControlInsideItsOwnHandlerIsSafe) {
  auto* d = new TSelfDestroyer(F);
  d->SetBounds(10, 100, 50, 50);
  d->SetParent(F);
  // The reference turns false once the control is gone. It must be taken while d is alive, because
  // d itself dangles after the click.
  TControlRef ref = d;
  B->Click(120, 220);
  Pump();
  EXPECT_FALSE(ref);
  // An event handler that frees the control on mouse-down, in the middle of the press.
  auto* e = new TLogger(F);
  e->SetBounds(60, 100, 50, 50);
  e->SetParent(F);
  e->OnMouseDown = [&](TObject* S, TMouseButton, TShiftState, int, int) { delete S; };
  ref = e;
  B->Click(170, 220);
  // The control went away with the button still down, so the release and this move must cope with
  // a press whose target no longer exists.
  B->MoveTo(171, 221);
  Pump();
  EXPECT_FALSE(ref);
}

/// Each handler frees its own control while the toolkit is still inside the event that
/// raised it; the sanitizers catch any later use of the freed control.
TEST_F(Input, EveryHandlerMayFreeItsOwnControl) {
  enum TKind { kCustom, kMemo, kScrollBar };
  struct TCase {
    const char* Name;
    TKind Kind;
    std::function<void(TControl*)> Arm; // assigns the handler that frees the control
    std::function<void(TControl*)> Act; // what the user does (the victim: 110,210 80x60)
  };
  // The cast is unchecked. It holds because each victim passed through it is a TCustomControl or,
  // for the memo cases, derives from it.
  auto custom = [](TControl* C) { return static_cast<TCustomControl*>(C); };
  auto kill = [](TObject* S) { delete S; };
  auto killMouse = [](TObject* S, TMouseButton, TShiftState, int, int) { delete S; };
  auto killKey = [](TObject* S, std::uint16_t&, TShiftState) { delete S; };
  // Types more than one character on purpose: the first can already free the control, and the rest
  // of the input then arrives with its focus owner gone.
  auto typeInto = [&](TControl* C) {
    custom(C)->SetFocus();
    B->Type("ab\n");
  };
  const TCase cases[] = {
      {"OnMouseEnter", kCustom, [&](TControl* C) { C->OnMouseEnter = kill; },
       [&](TControl*) { B->MoveTo(130, 230); }},
      {"OnMouseLeave", kCustom, [&](TControl* C) { C->OnMouseLeave = kill; },
       [&](TControl*) {
         B->MoveTo(130, 230);
         B->MoveTo(120, 120);
       }},
      {"OnMouseMove", kCustom,
       [](TControl* C) { C->OnMouseMove = [](TObject* S, TShiftState, int, int) { delete S; }; },
       [&](TControl*) { B->MoveTo(130, 230); }},
      {"OnMouseDown", kCustom, [&](TControl* C) { C->OnMouseDown = killMouse; },
       [&](TControl*) { B->Click(130, 230); }},
      {"OnMouseUp", kCustom, [&](TControl* C) { C->OnMouseUp = killMouse; },
       [&](TControl*) { B->Click(130, 230); }},
      {"OnDblClick", kCustom, [&](TControl* C) { C->OnDblClick = kill; },
       [&](TControl*) {
         B->Click(130, 230);
         // The clock does not advance between the two clicks, so the second one counts as a double
         // click.
         B->Click(130, 230);
       }},
      {"OnMouseWheel", kCustom,
       [](TControl* C) {
         C->OnMouseWheel = [](TObject* S, TShiftState, int, TPoint, bool&) { delete S; };
       },
       [&](TControl*) {
         B->MoveTo(130, 230);
         B->Wheel(-120);
       }},
      {"OnKeyDown", kCustom, [&](TControl* C) { custom(C)->OnKeyDown = killKey; }, typeInto},
      {"OnKeyUp", kCustom, [&](TControl* C) { custom(C)->OnKeyUp = killKey; }, typeInto},
      {"OnKeyPress", kCustom,
       [&](TControl* C) { custom(C)->OnKeyPress = [](TObject* S, char32_t&) { delete S; }; },
       typeInto},
      {"OnEnter", kCustom,
       [&](TControl* C) {
         // A press focuses only a tab stop, so without this the click would not raise OnEnter.
         custom(C)->SetTabStop(true);
         custom(C)->OnEnter = kill;
       },
       [&](TControl*) { B->Click(130, 230); }},
      {"OnExit", kCustom, [&](TControl* C) { custom(C)->OnExit = kill; },
       [&](TControl* C) {
         custom(C)->SetFocus();
         A->SetFocus();
       }},
      {"OnPaint", kCustom, [&](TControl* C) { custom(C)->OnPaint = kill; },
       [](TControl* C) { C->Invalidate(); }},
      {"OnResize", kCustom, [&](TControl* C) { C->OnResize = kill; },
       [](TControl* C) { C->SetWidth(70); }},
      {"memo OnChange", kMemo, [&](TControl* C) { static_cast<TMemo*>(C)->OnChange = kill; },
       typeInto},
      {"memo OnKeyDown", kMemo, [&](TControl* C) { custom(C)->OnKeyDown = killKey; }, typeInto},
      {"scroll bar OnScroll", kScrollBar,
       [](TControl* C) {
         static_cast<TScrollBar*>(C)->OnScroll = [](TObject* S, TScrollCode, int&) { delete S; };
       },
       [&](TControl*) { B->Click(180, 230); }}, // its right arrow
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TControl* victim = c.Kind == kMemo        ? static_cast<TControl*>(new TMemo(F))
                       : c.Kind == kScrollBar ? static_cast<TControl*>(new TScrollBar(F))
                                              : new TCustomControl(F);
    victim->SetParent(F);
    victim->SetBounds(10, 110, 80, 60);
    // Settles the first paint and the events of creation before the handler is armed, so that the
    // action under test is what triggers it.
    Pump();
    // Taken before Act, since victim may be a dangling pointer from then on and only ref can still
    // be asked.
    TControlRef ref = victim;
    c.Arm(victim);
    c.Act(victim);
    Pump();
    Wait(1000); // timers of the freed control, hints
    EXPECT_FALSE(ref);
    B->MoveTo(50, 50); // off the form, ready for the next case
    // Several cases click the same point, 130,230. The pause keeps the first click of the next
    // case from pairing up with the last one here.
    B->VirtualClock().Advance(1000);
    Pump();
  }
}

TEST_F(Input, AFormFreedByTheEnterHandlerOfTheControlItActivates) {
  auto* g = Application().CreateForm<TForm>();
  g->SetBounds(500, 100, 200, 200);
  auto* c = new TCustomControl(g);
  c->SetBounds(10, 10, 50, 50);
  c->SetParent(g);
  g->SetActiveControl(c);
  g->Show();
  Pump();
  // Activating F takes the focus away from c, so that activating g later gives c a fresh enter.
  // OnEnter is assigned only after that, or the first Show could already run it.
  B->Activate(F->Handle());
  Pump();
  ASSERT_FALSE(c->Focused());
  TControlRef ref = g;
  // g owns c, so this frees the control whose handler is running, and the form being activated
  // with it.
  c->OnEnter = [g](TObject*) { delete g; };
  B->Activate(g->Handle());
  Pump();
  EXPECT_FALSE(ref);
}

TEST_F(Input, KeyPreviewLetsTheFormTakeKeysFirst) {
  A->SetFocus();
  A->Log.clear();
  F->SetKeyPreview(true);
  F->OnKeyDown = [](TObject*, std::uint16_t& Key, TShiftState) {
    // Key is a reference, and zero means consumed: A logs no line at all for F5 (116), while F6
    // passes through as 117.
    if (Key == VK_F5) Key = 0; // taken by the form
  };
  B->KeyDown(VK_F5);
  B->KeyDown(VK_F6);
  Pump();
  EXPECT_EQ(A->Log, (std::vector<std::string>{"keydown 117"}));
}

TEST_F(Input, AnExceptionInAHandlerReachesOnExceptionAndTheLoopGoesOn) {
  std::string what;
  Application().OnException = [&](const std::exception& E) { what = E.what(); };
  A->OnClick = [](TObject*) { throw EInvalidOperation("boom"); };
  B->Click(120, 120);
  // Queued before the single Pump below, so the loop must survive the exception from the first
  // click to reach this one.
  B->Click(270, 120);
  Pump();
  // The handler refers to the local variable what, so it has to be removed before the test
  // returns.
  Application().OnException = nullptr;
  EXPECT_EQ(what, "boom");
  EXPECT_EQ(C->Log.back(), "up 20,10"); // the next event was still handled
}

TEST_F(Input, AFormClosedWithCaFreeIsFreedAfterTheMessage) {
  auto* g = Application().CreateForm<TForm>();
  g->Show();
  Pump();
  g->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
  TControlRef ref = g;
  // Only asks for the close; the caFree chosen in OnClose has taken effect by the end of the Pump.
  B->RequestClose(g->Handle());
  Pump();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(Application().Terminated()); // it was not the main form
}

TEST_F(Input, ClosingTheMainFormEndsRun) {
  // The request has to be made before Run, which returns only once the application ends. F is
  // hidden by the close but not freed, so it can still be queried afterwards.
  B->RequestClose(F->Handle());
  Application().Run();
  EXPECT_FALSE(F->Visible());
  EXPECT_TRUE(Application().Terminated());
}

} // namespace
} // namespace korva::host::test
