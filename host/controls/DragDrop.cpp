// The in-process drag and drop between controls: the one drag of the application and the
// control side of it.
#include "host/controls/Controls.h"

#include "host/controls/Controls_p.h"
#include "host/controls/Forms.h"

#include <cstdlib>
#include <exception>

namespace korva::host {

// ---- drag and drop ------------------------------------------------------------------------

/// The one drag of the application: pending (waiting for the threshold) or active.
struct TDragManager {
  TControlRef Control;
  bool Pending = false;
  bool Active = false;
  TPoint Start;
  int Threshold = 5;
  std::unique_ptr<TDragObject> Object;
  TControlRef Target;
  bool Accepted = false;

  // Lives as long as the process: controls freed late (by static objects) still call it.
  static TDragManager& Get() {
    static TDragManager* m = new TDragManager;
    return *m;
  }

  TObject* Source() const { return Object ? Object->Source() : nullptr; }

  void Begin(TControl* C, bool Immediate, int Thr) {
    if (Pending || Active) return;
    Control = C;
    Pending = true;
    Start = Mouse().CursorPos();
    Threshold = Thr < 0 ? Mouse().DragThreshold() : Thr;
    C->SetMouseCapture(true);
    if (Immediate) StartNow(Start);
  }

  /// The pending drag passes its threshold (or was immediate).
  void StartNow(TPoint Screen) {
    TControlRef ctl = Control;
    Pending = false;
    Active = true;
    ctl->FControlState -= csClicked; // the release drops; it is no click
    TDragObject* obj = nullptr;
    ctl->DoStartDrag(obj);
    if (!ctl) {
      delete obj;
      Reset();
      return;
    }
    if (!obj) obj = new TDragControlObject(ctl.Get());
    obj->Shift = Application().LastPressShift();
    Object.reset(obj);
    DragTo(Screen);
  }

  void Reset() {
    TControl* c = Control.Get();
    Pending = Active = false;
    Control = TControlRef();
    Target = TControlRef();
    Object.reset();
    Accepted = false;
    if (c && Application().CaptureControl() == c) Application().SetCaptureControl(nullptr);
  }

  bool CallOver(TControl* T, TPoint Screen, TDragState State) {
    TPoint p = T->ScreenToClient(Screen);
    bool accept = false;
    T->DragOver(Source(), p.X, p.Y, State, accept);
    return accept;
  }

  void DragTo(TPoint Screen) {
    if (!Active || !Object) return;
    Object->DragPos = Screen;
    TControl* t = FindDragTarget(Screen, false);
    if (t != Target.Get()) {
      if (TControl* old = Target.Get()) {
        Target = TControlRef();
        CallOver(old, Screen, dsDragLeave);
        if (!Active) return;
      }
      Target = t;
      Accepted = false;
      if (t) {
        TControlRef keep = t;
        Accepted = CallOver(t, Screen, dsDragEnter);
        if (!Active) return;
        if (!keep) Target = TControlRef();
      }
    }
    if (TControl* cur = Target.Get()) {
      Accepted = CallOver(cur, Screen, dsDragMove);
      if (!Active) return;
    } else {
      Accepted = false;
    }
    if (Object) Application().SetWindowCursor(Object->GetDragCursor(Accepted, Screen.X, Screen.Y));
  }

  void Finish(bool Drop) {
    if (Pending) {
      Reset();
      return;
    }
    if (!Active) return;
    TPoint screen = Object ? Object->DragPos : Mouse().CursorPos();
    if (!Drop && Object) Object->Cancelling = true;
    TControlRef src = Control;
    TControlRef tgt = Target;
    std::unique_ptr<TDragObject> obj = std::move(Object);
    TObject* source = obj ? obj->Source() : nullptr;
    // The drag is over for everyone from here on: handlers may start the next one.
    Pending = Active = false;
    Control = TControlRef();
    Target = TControlRef();
    Accepted = false;
    if (src && Application().CaptureControl() == src.Get())
      Application().SetCaptureControl(nullptr);
    TPoint tp{0, 0};
    bool accepted = false;
    // The source hears the end of its drag also when the target's handlers raise (a
    // drop the target refuses by raising): the exception passes on after that.
    std::exception_ptr raised;
    try {
      if (tgt) {
        // The target hears the drag leave first, also before a drop, so that it removes
        // its drag feedback and lets go of what it borrowed from the source; its answer
        // there decides whether the drop happens.
        tp = tgt->ScreenToClient(screen);
        bool accept = false;
        tgt->DragOver(source, tp.X, tp.Y, dsDragLeave, accept);
        // A source freed by that handler is no longer there to be dropped.
        bool sourceGone = source && !(obj && obj->Source());
        accepted = Drop && accept && tgt && !sourceGone;
        if (accepted) tgt->DragDrop(source, tp.X, tp.Y);
      }
    } catch (...) {
      raised = std::current_exception();
    }
    accepted = accepted && tgt;
    if (src)
      src->DoEndDrag(accepted ? static_cast<TObject*>(tgt.Get()) : nullptr, accepted ? tp.X : 0,
                     accepted ? tp.Y : 0);
    Application().SetWindowCursor(crDefault);
    if (raised) std::rethrow_exception(raised);
  }

  /// A control is being freed: forget it; a freed source ends the drag quietly.
  void Destroying(TControl* C) {
    if (Target.Get() == C) Target = TControlRef();
    if (Control.Get() != C) return;
    TControl* tgt = Target.Get();
    bool wasActive = Active;
    Pending = Active = false;
    Control = TControlRef();
    Target = TControlRef();
    Object.reset();
    Accepted = false;
    if (wasActive && tgt) {
      TPoint p = tgt->ScreenToClient(Mouse().CursorPos());
      bool dummy = false;
      // Runs inside the source's destructor, which must not let an exception escape.
      try {
        tgt->DragOver(nullptr, p.X, p.Y, dsDragLeave, dummy);
      } catch (const std::exception& e) {
        Application().HandleException(e);
      }
    }
  }
};

void DragManagerMouseMove(TPoint Screen) {
  TDragManager& m = TDragManager::Get();
  if (m.Pending) {
    if (std::abs(Screen.X - m.Start.X) >= m.Threshold ||
        std::abs(Screen.Y - m.Start.Y) >= m.Threshold)
      m.StartNow(Screen);
  } else if (m.Active) {
    m.DragTo(Screen);
  }
}
bool DragManagerActive() {
  return TDragManager::Get().Active;
}
bool DragManagerPending() {
  return TDragManager::Get().Pending;
}
void DragManagerFinish(bool Drop) {
  TDragManager::Get().Finish(Drop);
}
void DragManagerDestroying(TControl* C) {
  TDragManager::Get().Destroying(C);
}

TCursor TDragObject::GetDragCursor(bool Accepted, int, int) const {
  return Accepted ? crDrag : crNoDrop;
}

TObject* TDragControlObject::Source() const {
  return FControl.Get();
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int X, int Y) const {
  if (Accepted && FControl) return FControl->DragCursor();
  return TDragObject::GetDragCursor(Accepted, X, Y);
}

TControl* FindDragTarget(TPoint ScreenPos, bool AllowDisabled) {
  const auto& wins = Application().Windows();
  for (auto it = wins.rbegin(); it != wins.rend(); ++it) {
    TWinControl* root = *it;
    if (!root->Visible() || (root->WindowParams().Style & WS_POPUP)) continue;
    TRect b = root->BoundsRect();
    if (!PtInRect(b, ScreenPos)) continue;
    TControl* c = root->ControlAtPos(root->ScreenToClient(ScreenPos), AllowDisabled);
    return c ? c : root;
  }
  return nullptr;
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
  TDragManager::Get().Begin(this, Immediate, Threshold);
}

void TControl::EndDrag(bool Drop) {
  if (TDragManager::Get().Control.Get() == this) TDragManager::Get().Finish(Drop);
}

bool TControl::Dragging() const {
  const TDragManager& m = TDragManager::Get();
  return m.Active && m.Control.Get() == this;
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

} // namespace korva::host
