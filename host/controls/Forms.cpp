/*
 * Drives the application's event loop and the forms, hints and pointer state that depend on it.
 * Backend events, posted messages and posted work share one queue, which HandleQueued empties in
 * order; timers, painting and the freeing of released forms have their fixed places in a
 * ProcessMessages round. Mouse and key events become window messages for the capture control, the
 * control under the pointer or the focused one. Handlers may free controls in the middle of this,
 * so controls needed after a call out are held as TControlRef and tested again. Focus, capture,
 * pointer position and backend live in the single TApplication, which the form, mouse and screen
 * classes ask.
 */
#include "host/controls/Forms.h"

#include "host/controls/Controls_p.h"
#include "host/controls/HeadlessBackend.h"
#include "host/controls/Menus.h"
#include "host/core/Exception.h"
#include "host/core/Guard.h"
#include "host/datetime/Clock.h"
#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace korva::host {

// The three globals live until the process ends: controls freed late (by static objects
// of an application) may still reach them.
TApplication& Application() {
  static TApplication* app = new TApplication;
  return *app;
}
TScreen& Screen() {
  static TScreen* screen = new TScreen;
  return *screen;
}
TMouse& Mouse() {
  static TMouse* mouse = new TMouse;
  return *mouse;
}

// ---- TCustomForm ------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  SetColor(clBtnFace);
  Screen().FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
  // ActiveForm walks this list, so a form must leave it before it is gone.
  std::erase(Screen().FForms, this);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Only bsSizeable adds the thick frame; bsNone leaves the inherited style as it is, without
  // asking for a caption.
  switch (FBorderStyle) {
  case TFormBorderStyle::bsNone:
    break;
  case TFormBorderStyle::bsSingle:
  case TFormBorderStyle::bsDialog:
    Params.Style |= WS_CAPTION | WS_SYSMENU;
    break;
  case TFormBorderStyle::bsSizeable:
    Params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    break;
  case TFormBorderStyle::bsToolWindow:
    Params.Style |= WS_CAPTION | WS_SYSMENU;
    Params.ExStyle |= WS_EX_TOOLWINDOW;
    break;
  }
}

void TCustomForm::CMVisibleChanged(TMessage& Message) {
  // While loading, a change is only noted. Loaded sends the message again with the visibility then
  // in force, so several changes during loading end in a single show or hide.
  if (ComponentState().Contains(csLoading)) { // shown or hidden by Loaded
    FVisiblePending = true;
    return;
  }
  TControlRef self = this;
  if (Message.WParam) {
    HandleNeeded();
    if (OwnSurface()) Application().Backend().ShowWindow(OwnSurface()->Window, true);
    if (OnShow) OnShow(this);
  } else {
    // A form that has no window yet has nothing to hide on the screen, but OnHide still runs.
    if (OwnSurface()) Application().Backend().ShowWindow(OwnSurface()->Window, false);
    if (OnHide) OnHide(this);
  }
}

void TCustomForm::Loaded() {
  // CMVisibleChanged puts the work off as long as csLoading is set, so the message sent below
  // counts on that state having ended here.
  TCustomControl::Loaded();
  if (!FVisiblePending) return;
  FVisiblePending = false;
  Perform(CM_VISIBLECHANGED, Visible() ? 1 : 0);
}

// Asks OnCloseQuery, then OnClose; both may stop the closing or free the form, hence the test of
// self after each. An action other than caNone on the main form also ends the application's loop,
// whether the form is then hidden or released.
void TCustomForm::Close() {
  bool canClose = true;
  TControlRef self = this;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!self || !canClose) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (!self || action == caNone) return;
  if (Application().MainForm() == this) Application().Terminate();
  if (action == caFree)
    Release();
  else
    Hide();
}

// Only queues the form: FreeReleased frees it at the end of a ProcessMessages round, not inside
// this call. A form queued twice is freed once, because its second reference is empty by then.
void TCustomForm::Release() {
  Application().FReleased.push_back(this);
}

TWinControl* TCustomForm::ActiveControl() const {
  return dynamic_cast<TWinControl*>(FActiveControl.Get());
}

void TCustomForm::SetActiveControl(TWinControl* Value) {
  // The choice is remembered in any case and used when the window next gets the focus; only an
  // active form moves the focus at once, so setting this does not pull the focus to a form in the
  // background.
  FActiveControl = Value;
  if (Value && FActive && Value->CanFocus()) Value->SetFocus();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The frame is decided in CreateParams, so a window that exists has to be made anew to show the
  // new border.
  RecreateWnd();
}

// Writes the back buffer as it stands. Nothing is painted first, so parts marked for painting
// still show their former content.
void TCustomForm::SaveBufferToFile(const std::string& FileName) {
  if (!OwnSurface()) throw EInvalidOperation("The form has no window");
  OwnSurface()->Buffer->SaveToFile(FileName);
}

void TCustomForm::SetText(const std::string& Value) {
  TCustomControl::SetText(Value);
  if (OwnSurface()) Application().Backend().SetWindowCaption(OwnSurface()->Window, Value);
}

bool TCustomForm::CanFocus() const {
  return Visible() && Enabled() && OwnSurface() != nullptr;
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  // The remembered control gets the focus if it can take it at this moment, otherwise the form
  // itself does.
  TWinControl* target = ActiveControl();
  Application().SetFocusedControl(target && target->CanFocus() ? target : this);
}

// ---- THintWindow ------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(Application().HintColor());
  Font()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Replaces the inherited style instead of adding to it. WS_POPUP also keeps FindDragTarget from
  // finding a hint under the pointer.
  Params.Style = WS_POPUP | WS_BORDER;
  // The assignment above dropped any visible bit, so it is set again for a hint that is visible.
  if (Visible()) Params.Style |= WS_VISIBLE;
  Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  Params.WindowClassStyle |= CS_SAVEBITS;
}

void THintWindow::ActivateHint(const TRect& Rect, const std::string& Text) {
  SetCaption(Text);
  // The bounds come before the window is made and shown, so that it appears in its place.
  // HandleNeeded makes the window again when an earlier ReleaseHandle took it away.
  SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  SetVisible(true);
  HandleNeeded();
  Application().Backend().ShowWindow(Handle(), true);
  Repaint();
}

// Measures the text wrapped at MaxWidth and adds the margins Paint leaves: 3 pixels left and
// right, 2 above and below. A text of 100 by 13 gives 106 by 17, and Paint draws it from (3, 2) to
// (103, 15). The margins come on top of MaxWidth. Both methods must use the same font, or the text
// would not fit.
TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& Text, void*) {
  TCanvas& c = Canvas();
  c.Font().Assign(Font());
  TRect r = Rect(0, 0, MaxWidth, 0);
  DrawText(c, Text, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  r.Right += 6;
  r.Bottom += 4;
  return r;
}

void THintWindow::ReleaseHandle() {
  DestroyHandle();
}

void THintWindow::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  c.Brush().SetColor(Color());
  c.FillRect(r);
  // FrameRect draws with the brush, so the brush takes the border's colour here, after the
  // background is filled.
  c.Brush().SetColor(clInfoText);
  c.FrameRect(r);
  c.Brush().SetStyle(bsClear);
  c.Font().Assign(Font());
  TRect text = Rect(3, 2, r.Right - 3, r.Bottom - 2);
  DrawText(c, Caption(), text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// ---- TMouse, TScreen ------------------------------------------------------------------------

TPoint TMouse::CursorPos() const {
  return Application().PointerPos();
}
TControl* TMouse::Capture() const {
  return Application().CaptureControl();
}
void TMouse::SetCapture(TControl* Value) {
  Application().SetCaptureControl(Value);
}

void TScreen::SetPixelsPerInch(int Value) {
  if (Value < 1) throw EInvalidOperation("Invalid pixels per inch");
  FPixelsPerInch = Value;
  SetDefaultPixelsPerInch(Value);
}

int TScreen::Width() const {
  return Application().Backend().ScreenSize().cx;
}
int TScreen::Height() const {
  return Application().Backend().ScreenSize().cy;
}

void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  // Stored before the call below, because SetWindowCursor reads it back and prefers it to the
  // cursor passed in. Going back to crDefault shows the arrow until another cursor is set.
  FCursor = Value;
  Application().SetWindowCursor(Value == crDefault ? crArrow : Value);
}

TCursor TScreen::Cursors(TCursor Index) const {
  auto it = FCursors.find(Index);
  // An index without an entry stands for itself, so only replaced or added cursors need one.
  return it == FCursors.end() ? Index : it->second;
}

TWinControl* TScreen::ActiveControl() const {
  return Application().FocusedControl();
}

TCustomForm* TScreen::ActiveForm() const {
  for (TCustomForm* f : FForms)
    if (f->Active()) return f;
  return nullptr;
}

// ---- TApplication ---------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr), FHintColor(clInfoBk) {
  // Exceptions reported through this hook end in the same HandleException as those caught in the
  // event loop.
  SetExceptionReporter([](const std::exception& E) { Application().HandleException(E); });
}

TApplication::~TApplication() {
  // The hint window and the owned components go while the backend exists; a late call to Backend()
  // would otherwise create a new one.
  FHintWindow.reset();
  DestroyComponentsQuietly();
  FBackend.reset();
  SetExceptionReporter(nullptr);
}

// The backend is chosen at the first call. KORVA_BACKEND counts only for bkAuto, and values other
// than the two tested change nothing. Automatic choice tries X11 and falls back to the headless
// backend; X11 asked for by kind or by the variable raises when it cannot be opened.
TBackend& TApplication::Backend() {
  if (FBackend) return *FBackend;
  TBackendKind kind = FBackendKind;
  if (kind == TBackendKind::bkAuto) {
    const char* env = std::getenv("KORVA_BACKEND");
    if (env && std::strcmp(env, "headless") == 0) kind = TBackendKind::bkHeadless;
    if (env && std::strcmp(env, "x11") == 0) kind = TBackendKind::bkX11;
  }
  if (kind != TBackendKind::bkHeadless) {
    FBackend = CreateX11Backend();
    if (!FBackend && kind == TBackendKind::bkX11)
      throw EInvalidOperation("Cannot open the X display");
  }
  if (!FBackend) FBackend = std::make_unique<THeadlessBackend>();
  FPointer = FBackend->CursorPos();
  return *FBackend;
}

// Ends the hint, the drag and the windows while the old backend still exists, then forgets the
// input state that belonged to it. The controls themselves stay, without windows. A null Value
// leaves the choice to the next call of Backend().
void TApplication::SetBackend(std::unique_ptr<TBackend> Value) {
  CancelHint();
  FHintWindow.reset();
  if (DragManagerActive() || DragManagerPending()) DragManagerFinish(false);
  // Taking down a window may change FWindows, so the loop runs over a copy; its references turn
  // empty for controls freed on the way.
  std::vector<TControlRef> roots(FWindows.begin(), FWindows.end());
  for (TControlRef& r : roots)
    if (auto* w = dynamic_cast<TWinControl*>(r.Get())) w->DestroyHandle();
  // Messages and work posted by the application are dropped too, not only the old backend's
  // events.
  FQueue.clear();
  FBackend.reset();
  FBackend = std::move(Value);
  FTerminated = false;
  FFocused = FCapture = FMouseControl = FLastDownControl = TControlRef();
  FLastWasDouble = false;
  FShift = FLastPressShift = TShiftState();
  if (FBackend) FPointer = FBackend->CursorPos();
  // Timers keep their intervals, measured from now on the new clock.
  std::uint32_t now = Clock().TickCount();
  for (TTimerEntry& t : FTimers) t.Due = now + t.Interval;
}

void TApplication::HandleException(const std::exception& E) {
  if (OnException)
    OnException(E);
  else
    std::cerr << "korva: " << E.what() << '\n';
}

// Waits up to TimeoutMs (0 only polls) and appends what came behind the entries already queued.
// Nothing is dispatched here.
void TApplication::PumpBackend(int TimeoutMs) {
  std::vector<TBackendEvent> events;
  Backend().WaitEvents(TimeoutMs, events);
  for (const TBackendEvent& e : events) {
    TQueued q;
    q.IsEvent = true;
    q.Event = e;
    FQueue.push_back(std::move(q));
  }
}

void TApplication::HandleQueued() {
  // An entry leaves the queue before it is handled, so a handler that calls ProcessMessages goes
  // on with the next one instead of repeating its own. Entries added meanwhile are handled in this
  // same run, and a message whose target has been freed is dropped.
  while (!FQueue.empty()) {
    TQueued q = std::move(FQueue.front());
    FQueue.pop_front();
    try {
      if (q.IsEvent)
        DispatchEvent(q.Event);
      else if (q.Work)
        q.Work();
      else if (TControl* c = q.Target.Get())
        c->Perform(q.Message.Msg, q.Message.WParam, q.Message.LParam);
    } catch (const std::exception& e) {
      // Reported here so that one failing handler does not keep the entries behind it from being
      // handled.
      HandleException(e);
    }
  }
}

// One round without waiting. The queue is handled a second time because timer ticks may post;
// painting follows the handlers so that their changes are shown together, and released forms are
// freed last.
void TApplication::ProcessMessages() {
  PumpBackend(0);
  HandleQueued();
  FireTimers();
  HandleQueued();
  PaintWindows();
  FreeReleased();
}

void TApplication::HandleMessage() {
  ProcessMessages();
  if (FTerminated) return;
  // Queued entries forbid waiting. Otherwise the wait ends when the next timer falls due: one due
  // in 250 ms limits it to 250. Without timers NextTimerDue gives -1, which is passed on as it is.
  int wait = FQueue.empty() ? NextTimerDue() : 0;
  PumpBackend(wait);
  ProcessMessages();
}

void TApplication::ProcessMessagesFor(unsigned Milliseconds) {
  std::uint32_t start = Clock().TickCount();
  for (;;) {
    ProcessMessages();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The test follows a round, so a call with 0 still runs one.
    std::uint32_t elapsed = Clock().TickCount() - start;
    if (elapsed >= Milliseconds) break;
    int remaining = static_cast<int>(Milliseconds - elapsed);
    int next = NextTimerDue();
    // With 300 ms remaining and a timer due in 100, this waits 100 and the next round runs the
    // tick. The -1 for no timer must be sorted out first, as std::min would pick it.
    int wait = next < 0 ? remaining : std::min(next, remaining);
    PumpBackend(wait);
  }
}

void TApplication::Run() {
  if (FMainForm && !FMainForm->Visible()) FMainForm->Show();
  bool headless = Backend().Name() == "headless";
  while (!FTerminated) {
    HandleMessage();
    // Nothing can happen any more on the in-memory screen: no input arrives while Run
    // runs, and no timer is left.
    if (headless && FQueue.empty() && NextTimerDue() < 0 && FReleased.empty()) break;
    if (OnIdle && FQueue.empty()) OnIdle(this);
  }
}

void TApplication::PostMessage(TControl* Control, std::uint32_t Msg, std::intptr_t WParam,
                               std::intptr_t LParam) {
  TQueued q;
  // Held as a reference, so that the message lapses if the control is freed before its turn.
  q.Target = Control;
  q.Message = TMessage{Msg, WParam, LParam, 0};
  FQueue.push_back(std::move(q));
}

void TApplication::Post(std::function<void()> Work) {
  TQueued q;
  q.Work = std::move(Work);
  FQueue.push_back(std::move(q));
}

// ---- timers ---------------------------------------------------------------------------------

int TApplication::AddTimer(unsigned Interval, std::function<void()> Tick) {
  // An interval of 0 becomes 1, so that a timer is not due again at the very time it was armed.
  Interval = std::max(Interval, 1u);
  int id = FNextTimerId++;
  FTimers.push_back({id, Interval, Clock().TickCount() + Interval, std::move(Tick)});
  return id;
}

void TApplication::RemoveTimer(int Id) {
  std::erase_if(FTimers, [&](const TTimerEntry& t) { return t.Id == Id; });
}

// Signed distance from Now to Due, right across a wrap of the counter: Due 5 and Now 0xFFFFFFFB
// give 10, Due 100 and Now 130 give -30, overdue by 30 ms. It holds for distances below 2^31 ms,
// about 24 days.
static int TicksUntil(std::uint32_t Due, std::uint32_t Now) {
  return static_cast<std::int32_t>(Due - Now);
}

// Milliseconds until the earliest timer, or -1 when there is none. Overdue timers count as 0, so
// distances of -30 and 200 give 0, never a negative number that callers would take for no timer.
int TApplication::NextTimerDue() const {
  if (FTimers.empty()) return -1;
  std::uint32_t now = Clock().TickCount();
  int best = INT32_MAX;
  for (const TTimerEntry& t : FTimers) best = std::min(best, std::max(TicksUntil(t.Due, now), 0));
  return best;
}

void TApplication::FireTimers() {
  std::uint32_t now = Clock().TickCount();
  std::vector<TTimerEntry*> due;
  for (TTimerEntry& t : FTimers)
    if (TicksUntil(t.Due, now) <= 0) due.push_back(&t);
  // The timer longest overdue runs first; the stable sort lets timers due at the same time run in
  // the order they were added.
  std::stable_sort(due.begin(), due.end(), [&](const TTimerEntry* a, const TTimerEntry* b) {
    return TicksUntil(a->Due, now) < TicksUntil(b->Due, now);
  });
  // Ticks may add or remove timers, which moves or invalidates entries of FTimers, so from here on
  // the ids are kept and looked up afresh. Timers added by a tick wait for a later call.
  std::vector<int> ids;
  for (const TTimerEntry* t : due) ids.push_back(t->Id);
  for (int id : ids) {
    auto it = std::find_if(FTimers.begin(), FTimers.end(), [&](auto& t) { return t.Id == id; });
    if (it == FTimers.end()) continue; // removed by an earlier tick
    // Counted from now and not from the missed time: with an interval of 100, a timer due at 1000
    // but reached at 1350 runs once and is due again at 1450. It is set before the tick, so that
    // an event loop run by the handler does not find the timer still due.
    it->Due = now + it->Interval;
    std::function<void()> tick = it->Tick; // the tick may remove its own timer
    try {
      tick();
    } catch (const std::exception& e) {
      HandleException(e);
    }
  }
}

// ---- windows and painting ---------------------------------------------------------------------

void TApplication::RegisterWindow(TWinControl* Root) {
  // The order of this list matters: FindDragTarget searches it from the end, so a new window lies
  // above the others. Registering a window again leaves its place unchanged.
  if (std::find(FWindows.begin(), FWindows.end(), Root) == FWindows.end()) FWindows.push_back(Root);
}

void TApplication::UnregisterWindow(TWinControl* Root) {
  std::erase(FWindows, Root);
}

// Finds nothing for a window that has been taken down, which is how DispatchEvent drops events
// that arrive too late.
TWinControl* TApplication::WindowRoot(std::uint64_t Handle) const {
  for (TWinControl* w : FWindows)
    if (w->OwnSurface() && w->OwnSurface()->Window == Handle) return w;
  return nullptr;
}

void TApplication::PaintWindows() {
  // Paint handlers may open, close or free windows, so the loop runs over references to a copy of
  // the list.
  std::vector<TControlRef> roots(FWindows.begin(), FWindows.end());
  for (TControlRef& r : roots)
    if (auto* w = dynamic_cast<TWinControl*>(r.Get())) PaintRoot(w);
}

void TApplication::FreeReleased() {
  // The list is taken out first: forms released while these are being freed go into the next round
  // instead of changing the list being walked.
  std::vector<TControlRef> released = std::move(FReleased);
  FReleased.clear();
  for (TControlRef& r : released)
    if (TControl* c = r.Get()) Free(c);
}

// ---- focus, capture, cursor -------------------------------------------------------------------

TWinControl* TApplication::FocusedControl() const {
  return dynamic_cast<TWinControl*>(FFocused.Get());
}

void TApplication::SetFocusedControl(TWinControl* Control) {
  if (Control == FFocused.Get()) return;
  TControlRef old = FFocused;
  // Changed before any message goes out, so that exit and enter handlers already see the new
  // focus.
  FFocused = Control;
  TWinControl* root = Control ? Control->RootControl() : nullptr;
  // The form remembers the control, so that it gets the focus back when the window is activated
  // again.
  if (auto* form = dynamic_cast<TCustomForm*>(root); form && form != Control)
    form->FActiveControl = Control;
  // The window system is asked only when the focus crosses into another window, not for a move
  // between controls of the same one.
  if (root && root->OwnSurface() && (!old || old->RootControl() != root))
    Backend().SetFocusWindow(root->OwnSurface()->Window);
  if (old) old->Perform(WM_KILLFOCUS);
  // The exit handler may have moved the focus on or freed the new control; in both cases it must
  // not hear that it got the focus.
  if (Control && FFocused.Get() == Control) Control->Perform(WM_SETFOCUS);
}

void TApplication::DefocusControl(TControl* Control) {
  // Acts only if Control or something inside it has the focus. The focus then goes to the nearest
  // parent that can take it, or to nothing if there is none.
  TControl* c = FFocused.Get();
  while (c && c != Control) c = c->Parent();
  if (!c) return; // the focus is elsewhere
  TWinControl* p = Control->Parent();
  while (p && !p->CanFocus()) p = p->Parent();
  SetFocusedControl(p);
}

void TApplication::SetCaptureControl(TControl* Control) {
  FCapture = Control;
}

void TApplication::SetWindowCursor(TCursor Cursor) {
  // Asking Backend() here would create a backend merely to set a cursor.
  if (!FBackend) return;
  // A cursor set on the screen object overrides the one asked for by a control. The result is then
  // looked up in the cursor table, and crDefault ends as the arrow.
  TCursor shown = Screen().Cursor() != crDefault ? Screen().Cursor() : Cursor;
  shown = Screen().Cursors(shown);
  if (shown == crDefault) shown = crArrow;
  // With the mouse captured, the control under the pointer and the capturing one may be in
  // different windows; both windows get the cursor.
  for (TControl* c : {FMouseControl.Get(), FCapture.Get()}) {
    TWinControl* root = c ? c->RootControl() : nullptr;
    if (root && root->OwnSurface()) FBackend->SetWindowCursor(root->OwnSurface()->Window, shown);
  }
}

void TApplication::ControlDestroying(TControl* Control) {
  if (FHintControl.Get() == Control) CancelHint();
  if (FMainForm == Control) FMainForm = nullptr;
  // Dropped without WM_KILLFOCUS, as the control is already being destroyed.
  if (FFocused.Get() == Control) FFocused = TControlRef();
}

// ---- events -----------------------------------------------------------------------------------

void TApplication::DispatchEvent(const TBackendEvent& Event) {
  TWinControl* root = WindowRoot(Event.Window);
  if (!root) return;
  auto* form = dynamic_cast<TCustomForm*>(root);
  switch (Event.Type) {
  case beMouseDown:
  case beMouseUp:
  case beMouseMove:
  case beMouseWheel:
    MouseEvent(Event, root);
    break;
  case beMouseLeave:
    // The pointer may have been reported over another window already; leaving this one must not
    // clear that newer state.
    if (TControl* m = FMouseControl.Get(); m && m->RootControl() == root) {
      UpdateMouseControl(nullptr);
      HintMouseMove(nullptr);
    }
    break;
  case beKeyDown:
  case beKeyUp:
  case beChar:
    KeyEvent(Event, root);
    break;
  case beExpose:
    // The back buffer holds the window as it stands (an XOR outline drawn outside Paint
    // included): what the window system lost is shown again from it, not repainted.
    if (TWindowSurface* s = root->OwnSurface()) UnionRect(s->Dirty, s->Dirty, Event.Rect);
    break;
  case beFocusIn: {
    // Moves the window to the end of the list, where FindDragTarget looks first.
    std::erase(FWindows, root);
    FWindows.push_back(root);
    TControl* focused = FFocused.Get();
    if (form) {
      // A focus already inside this window stays where it is, so a control focused by
      // SetFocusedControl is not replaced by the remembered one when the window system answers.
      if (!focused || focused->RootControl() != root) {
        TWinControl* target = form->ActiveControl();
        TControlRef keep = form;
        SetFocusedControl(target && target->CanFocus() ? target : form);
        if (!keep) break; // freed by an enter or exit handler
      }
      // OnActivate runs only on the change to active, not for a repeated focus event.
      if (!form->FActive) {
        form->FActive = true;
        if (form->OnActivate) form->OnActivate(form);
      }
    }
    break;
  }
  case beFocusOut:
    if (form && form->FActive) {
      form->FActive = false;
      CancelHint();
      if (form->OnDeactivate) form->OnDeactivate(form);
    }
    break;
  case beClose:
    if (form) form->Close();
    break;
  case beConfigure: {
    TFlagGuard g(root->FBoundsFromSystem);
    root->SetBoundsRect(Event.Rect);
    break;
  }
  }
}

static TShiftStateItem ButtonShift(TMouseButton Button) {
  switch (Button) {
  case mbRight:
    return ssRight;
  case mbMiddle:
    return ssMiddle;
  case mbLeft:
    break;
  }
  return ssLeft;
}

// Relies on the messages for down, up and double click of a button having consecutive numbers:
// WM_LBUTTONDOWN plus 2 is WM_LBUTTONDBLCLK.
static std::uint32_t ButtonMessage(TMouseButton Button, int Kind /* 0 down, 1 up, 2 double */) {
  std::uint32_t base = Button == mbLeft    ? WM_LBUTTONDOWN
                       : Button == mbRight ? WM_RBUTTONDOWN
                                           : WM_MBUTTONDOWN;
  return base + static_cast<std::uint32_t>(Kind);
}

// Keeps to the low 16 bits, because the wheel message carries its delta in the bits above.
static std::intptr_t ShiftParam(TShiftState Shift) {
  return static_cast<std::intptr_t>(Shift.Bits() & 0xFFFF);
}

/// The enabled control under a point of Root (client coordinates), or Root.
static TControl* ControlUnder(TWinControl* Root, TPoint P) {
  TControl* c = Root->ControlAtPos(P, false);
  return c ? c : Root;
}

void TApplication::MouseEvent(const TBackendEvent& Event, TWinControl* Root) {
  TPoint screen{Event.ScreenX, Event.ScreenY};
  // Stored first, so that handlers asking for the cursor position get that of this event.
  FPointer = screen;
  TShiftState shift = Event.Shift;
  FShift = shift;
  // Handlers that run before the message is sent (mouse enter and leave, drag, cursor)
  // may free the control under the pointer.
  TControlRef under = ControlUnder(Root, Root->ScreenToClient(screen));
  switch (Event.Type) {
  case beMouseMove: {
    // An open menu holds the pointer: the controls under it see nothing (no hints).
    bool menu = (Root->WindowParams().Style & WS_POPUP) && FCapture.Get() == Root;
    // During a capture the pointer may be over another window than the one reporting it, so hover,
    // hint and cursor go by the screen point. The move message itself goes to the capture control
    // or the one found in Root.
    TControlRef target = menu ? Root : FindDragTarget(screen, false);
    UpdateMouseControl(target.Get());
    if (DragManagerPending() || DragManagerActive()) {
      DragManagerMouseMove(screen);
      // If the drag ended during this move, for instance because its source was freed, the move
      // goes on as an ordinary one.
      if (DragManagerPending() || DragManagerActive()) return;
    }
    HintMouseMove(target.Get());
    if (target) UpdateCursor(target.Get(), screen);
    TControl* to = FCapture ? FCapture.Get() : under.Get();
    if (!to) return;
    TPoint p = to->ScreenToClient(screen);
    to->Perform(WM_MOUSEMOVE, ShiftParam(shift), MakeLParam(p.X, p.Y));
    break;
  }
  case beMouseDown: {
    CancelHint();
    TControl* to = FCapture ? FCapture.Get() : under.Get();
    if (!to) return;
    TControlRef ref = to;
    // A press counts its own button as held and a release does not, whatever the backend reported
    // in the event.
    shift += ButtonShift(Event.Button);
    std::uint32_t now = Event.Time;
    // A press that was itself a double click cannot begin another: three quick presses in one
    // place give single, double, single. The pointer may stray up to 4 pixels each way between the
    // two.
    bool dbl = !FLastWasDouble && FLastDownControl.Get() == to && FLastDownButton == Event.Button &&
               now - FLastDownTime <= static_cast<std::uint32_t>(Mouse().DoubleClickTime()) &&
               std::abs(screen.X - FLastDownPos.X) <= 4 &&
               std::abs(screen.Y - FLastDownPos.Y) <= 4 &&
               to->ControlStyle().Contains(csDoubleClicks);
    FLastWasDouble = dbl;
    FLastDownControl = to;
    FLastDownButton = Event.Button;
    FLastDownTime = now;
    FLastDownPos = screen;
    // Kept for a drag that starts from this press: its drag object takes the shift state from
    // here.
    FLastPressShift = dbl ? shift + ssDouble : shift;
    if (auto* w = dynamic_cast<TWinControl*>(to);
        w && w->TabStop() && w->CanFocus() && !w->Focused())
      w->SetFocus();
    // The exit and enter handlers run by SetFocus may have freed the control.
    if (!ref) return;
    TPoint p = to->ScreenToClient(screen);
    to->Perform(ButtonMessage(Event.Button, dbl ? 2 : 0), ShiftParam(shift), MakeLParam(p.X, p.Y));
    break;
  }
  case beMouseUp: {
    shift -= ButtonShift(Event.Button);
    // While a drag is active, only the left button's release drops; releases of other buttons are
    // swallowed and reach no control.
    if (DragManagerActive()) {
      if (Event.Button == mbLeft) DragManagerFinish(true);
      return;
    }
    // Released before the threshold was passed, so it was no drag. Ending the pending drag also
    // gives up the mouse capture, and the release below is delivered as usual.
    if (DragManagerPending()) DragManagerFinish(false);
    TControl* to = FCapture ? FCapture.Get() : under.Get();
    if (!to) return;
    TPoint p = to->ScreenToClient(screen);
    to->Perform(ButtonMessage(Event.Button, 1), ShiftParam(shift), MakeLParam(p.X, p.Y));
    break;
  }
  case beMouseWheel: {
    TControl* to = FCapture ? FCapture.Get() : under.Get();
    if (!to) return;
    // The signed delta is packed into the upper half of the parameter: -120 becomes 0xFF88, and
    // with shift bits 0x0004 the whole is 0xFF880004. Unlike the other mouse messages, this one
    // carries screen coordinates.
    auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(Event.WheelDelta));
    std::intptr_t w = ShiftParam(shift) | (static_cast<std::intptr_t>(delta) << 16);
    to->Perform(WM_MOUSEWHEEL, w, MakeLParam(screen.X, screen.Y));
    break;
  }
  default:
    break;
  }
}

void TApplication::UpdateMouseControl(TControl* Control) {
  if (Control == FMouseControl.Get()) return;
  TControlRef old = FMouseControl;
  FMouseControl = Control;
  if (old) old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<std::intptr_t>(old.Get()));
  // The leave handler may have changed the control under the pointer or freed this one; then the
  // enter message is not sent.
  if (Control && FMouseControl.Get() == Control)
    Control->Perform(CM_MOUSEENTER, 0, reinterpret_cast<std::intptr_t>(Control));
}

void TApplication::UpdateCursor(TControl* Control, TPoint Screen) {
  TControlRef ref = Control;
  // The hit-test result travels in the low word of WM_SETCURSOR's parameter, with the mouse
  // message in the high word.
  std::intptr_t hit = Control->Perform(WM_NCHITTEST, 0, MakeLParam(Screen.X, Screen.Y));
  if (!ref) return;
  Control->Perform(WM_SETCURSOR, 0, MakeLParam(static_cast<int>(hit), WM_MOUSEMOVE));
}

void TApplication::KeyEvent(const TBackendEvent& Event, TWinControl* Root) {
  TWinControl* focused = FocusedControl();
  // The focused control gets the key only if it is in the window that reported it; otherwise the
  // window itself does.
  TWinControl* target = focused && focused->RootControl() == Root ? focused : Root;
  TControlRef ref = target;
  auto* form = dynamic_cast<TCustomForm*>(Root);
  bool preview = form && form->KeyPreview() && form != target;
  std::intptr_t shift = ShiftParam(Event.Shift);
  FShift = Event.Shift;
  switch (Event.Type) {
  case beKeyDown: {
    // A key used up on the way down must not type its character as well, so FSkipChar makes the
    // next beChar disappear. It is cleared here because some keys produce no character that would
    // clear it.
    FSkipChar = false;
    if (Event.Key == VK_ESCAPE && (DragManagerActive() || DragManagerPending())) {
      DragManagerFinish(false);
      FSkipChar = true;
      return;
    }
    // The shortcuts of the context menus of the focused control and its parents come
    // before the control and the form see the key.
    if (IsMenuShortCut(target, ShortCut(Event.Key, Event.Shift))) {
      FSkipChar = true;
      return;
    }
    std::intptr_t key = Event.Key;
    if (preview) {
      // The form sees the key first and its answer replaces it: 0 swallows the key, another value
      // is what the control receives.
      key = form->Perform(WM_KEYDOWN, key, shift);
      if (!key || !ref) {
        FSkipChar = true;
        return;
      }
    }
    // Tab moves the focus unless the control claims it through WM_GETDLGCODE; Ctrl+Tab is passed
    // on as an ordinary key. The character is skipped even when there is no other control to go
    // to.
    if (key == VK_TAB && !Event.Shift.Contains(ssCtrl)) {
      std::intptr_t code = target->Perform(WM_GETDLGCODE);
      if (!ref) return;
      if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
        TabNavigate(target, Event.Shift.Contains(ssShift));
        FSkipChar = true;
        return;
      }
    }
    target->Perform(WM_KEYDOWN, key, shift);
    break;
  }
  case beChar: {
    if (FSkipChar) {
      FSkipChar = false;
      return;
    }
    std::intptr_t ch = static_cast<std::intptr_t>(Event.Char);
    if (preview) {
      ch = form->Perform(WM_CHAR, ch, shift);
      if (!ch || !ref) return;
    }
    target->Perform(WM_CHAR, ch, shift);
    break;
  }
  case beKeyUp: {
    // The control may claim the release with a nonzero answer, before a form with key preview sees
    // it.
    if (target->Perform(CN_KEYUP, Event.Key, shift) != 0 || !ref) return;
    std::intptr_t key = Event.Key;
    if (preview) {
      key = form->Perform(WM_KEYUP, key, shift);
      if (!key || !ref) return;
    }
    target->Perform(WM_KEYUP, key, shift);
    break;
  }
  default:
    break;
  }
}

static void CollectTabStops(TWinControl* Parent, std::vector<TWinControl*>& Out) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i));
    // A hidden or disabled control takes its children out as well, while one that is merely no tab
    // stop still has its children searched. The order is that of the controls, a parent before its
    // children.
    if (!w || !w->Visible() || !w->Enabled()) continue;
    if (w->TabStop()) Out.push_back(w);
    CollectTabStops(w, Out);
  }
}

bool TApplication::TabNavigate(TWinControl* From, bool Backward) {
  TWinControl* root = From->RootControl();
  std::vector<TWinControl*> stops;
  CollectTabStops(root, stops);
  if (stops.empty()) return false;
  auto it = std::find(stops.begin(), stops.end(), From);
  std::ptrdiff_t n = static_cast<std::ptrdiff_t>(stops.size());
  // The start value for a control that is no stop makes the step below land on an end of the list.
  // With three stops, forward goes from -1 to 0 and backward from 0 to (0 - 1 + 3) % 3 = 2; going
  // forward from the last stop wraps to 0.
  std::ptrdiff_t i = it == stops.end() ? (Backward ? 0 : -1) : it - stops.begin();
  i = Backward ? (i - 1 + n) % n : (i + 1) % n;
  if (stops[static_cast<std::size_t>(i)] == From) return false;
  stops[static_cast<std::size_t>(i)]->SetFocus();
  return true;
}

// ---- control hints ------------------------------------------------------------------------------

/// The control whose hint shows when the pointer rests over C: C or the nearest parent
/// with a hint to show.
static TControl* HintControlOf(TControl* C) {
  for (; C; C = C->Parent())
    if (C->ShowHint() && !C->Hint().empty()) return C;
  return nullptr;
}

void TApplication::SetShowHint(bool Value) {
  if (Value == FShowHint) return;
  FShowHint = Value;
  if (!Value) CancelHint();
}

THintWindow* TApplication::HintWindow() const {
  return FHintWindow && FHintWindow->IsShowing() ? FHintWindow.get() : nullptr;
}

void TApplication::CancelHint() {
  // One timer id serves both the wait before a hint and the time it stays up, so this stops
  // whichever is running. FHintControl is kept: the hint does not return while the pointer stays
  // over the same control.
  if (FHintTimer) RemoveTimer(FHintTimer);
  FHintTimer = 0;
  if (FHintWindow && FHintWindow->HandleAllocated()) FHintWindow->ReleaseHandle();
}

void TApplication::HintMouseMove(TControl* Control) {
  TControl* hc = HintControlOf(Control);
  if (hc == FHintControl.Get()) return;
  // Must be read before CancelHint takes the window down. Moving straight from a control with its
  // hint up to another one waits only FHintShortPause.
  bool wasShowing = HintWindow() != nullptr;
  CancelHint();
  FHintRecentlyShown = wasShowing;
  FHintControl = hc;
  if (!hc || !FShowHint) return;
  int pause = FHintRecentlyShown ? FHintShortPause : FHintPause;
  FHintTimer = AddTimer(static_cast<unsigned>(std::max(pause, 1)), [this] { ShowControlHint(); });
}

void TApplication::ShowControlHint() {
  // Timers repeat, so this one removes itself to run once. FireTimers calls a copy of the tick,
  // which lets the entry go while it runs.
  RemoveTimer(FHintTimer);
  FHintTimer = 0;
  TControl* hc = FHintControl.Get();
  if (!hc || !hc->Showing()) return;
  std::string text = hc->Hint();
  bool canShow = true;
  if (OnShowHint) {
    TControlRef keep = hc;
    OnShowHint(text, canShow, hc);
    // The handler may refuse the hint, empty its text or free the control.
    if (!keep || !canShow || text.empty()) return;
  }
  if (!FHintWindow) FHintWindow = std::make_unique<THintWindow>(nullptr);
  FHintWindow->SetColor(FHintColor);
  // The text wraps at a third of the screen's width. With the pointer at (100, 50), a rectangle of
  // 106 by 17 is moved 20 pixels below it, to (100, 70)-(206, 87).
  TRect r = FHintWindow->CalcHintRect(Screen().Width() / 3, text, nullptr);
  TPoint at = FPointer;
  OffsetRect(r, at.X, at.Y + 20);
  FHintWindow->ActivateHint(r, text);
  FHintTimer = AddTimer(static_cast<unsigned>(std::max(FHintHidePause, 1)), [this] {
    RemoveTimer(FHintTimer);
    FHintTimer = 0;
    if (FHintWindow) FHintWindow->ReleaseHandle();
  });
}

} // namespace korva::host
