// Forms (top-level windows), the hint window, and the three global objects of an
// application: `Application()` (the event loop, timers, hint settings), `Screen()`
// (resolution, size, cursors) and `Mouse()` (pointer position, drag threshold).
#pragma once

#include "host/controls/Backend.h"
#include "host/controls/Controls.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korva::host {

class TTimer;
class THintWindow;

/// How a form's frame looks. bsNone: no frame at all (a popup-like window).
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };

/// What closing a form does: nothing, hide it, or (caFree) free it after the message.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

/// A form designer editing a form: the components on the form tell it when they changed
/// the form (so that it is saved). Attached only at design time.
class TDesigner {
public:
  virtual ~TDesigner() = default;
  virtual void Modified() = 0;
};

/// A top-level window with a canvas. Invisible until `Show`. Its Left/Top are screen
/// coordinates; its client area is all of its size (the window manager's frame is
/// outside).
class TCustomForm : public TCustomControl {
public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  /// Asks OnCloseQuery, then OnClose decides: hide (the default), free, or nothing. The
  /// main form's close ends `Application().Run`.
  void Close();
  /// Frees the form once the current message is handled (safe inside its own handlers).
  void Release();
  /// The control that has (or gets, when the form is shown) the focus.
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* Value);
  /// True while the form's window has the keyboard focus.
  bool Active() const { return FActive; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  /// When set, key messages reach the form's KeyDown/KeyPress before the focused control.
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  /// Writes the window's back buffer (what the form last painted) as a PNG file.
  void SaveBufferToFile(const std::string& FileName);
  /// The designer editing this form, or null; not owned.
  TDesigner* Designer() const { return FDesigner; }
  void SetDesigner(TDesigner* Value) { FDesigner = Value; }

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  void SetFocus() override;
  bool CanFocus() const override;
  /// The caption, shown in the window's title bar.
  void SetText(const std::string& Value) override;
  /// A form made visible while it was read from a form file shows now, once it is no
  /// longer loading.
  void Loaded() override;

protected:
  friend class TApplication;
  void CreateParams(TCreateParams& Params) override;
  void CMVisibleChanged(TMessage& Message) override;

private:
  TControlRef FActiveControl;
  TDesigner* FDesigner = nullptr;
  bool FActive = false;
  bool FVisiblePending = false; ///< Visible changed while the form was being read
  bool FKeyPreview = false;
  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
};

/// The form applications derive their windows from.
class TForm : public TCustomForm {
public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

/// A borderless popup window that shows a text: the hint. `ActivateHint` shows it at a
/// screen rectangle; `ReleaseHandle` hides it by destroying its window.
class THintWindow : public TCustomControl {
public:
  explicit THintWindow(TComponent* AOwner);

  /// Shows Text in Rect (screen coordinates), above every other window; an existing hint
  /// window is moved and repainted.
  virtual void ActivateHint(const TRect& Rect, const std::string& Text);
  /// The rectangle (at 0, 0) that Text needs, wrapped at MaxWidth, measured with DrawText
  /// in the window's font plus a margin and the border. Data is for subclasses.
  virtual TRect CalcHintRect(int MaxWidth, const std::string& Text, void* Data);
  /// Destroys the window: the hint disappears.
  virtual void ReleaseHandle();
  /// True while the hint's window exists and shows.
  bool IsShowing() const { return HandleAllocated() && Visible(); }

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

/// The pointer: where it is, and how far it must move before a pending drag starts.
class TMouse {
public:
  TPoint CursorPos() const;
  /// Pixels of movement that start a drag begun with `BeginDrag(false)` (default 5).
  int DragThreshold() const { return FDragThreshold; }
  void SetDragThreshold(int Value) { FDragThreshold = Value < 1 ? 1 : Value; }
  /// Longest pause between the presses of a double click (default 500 ms).
  int DoubleClickTime() const { return FDoubleClickTime; }
  void SetDoubleClickTime(int Value) { FDoubleClickTime = Value; }
  /// The control that has the mouse captured, or null.
  TControl* Capture() const;
  void SetCapture(TControl* Value);

private:
  int FDragThreshold = 5;
  int FDoubleClickTime = 500;
};

/// The screen: resolution, size, the cursor table and a cursor that overrides every
/// control's.
class TScreen {
public:
  /// Logical resolution used for point sizes of new fonts (default 96).
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value);
  int Width() const;
  int Height() const;
  /// The cursor shown everywhere unless crDefault (then each control's Cursor).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  /// The cursor table: the built-in shapes map to themselves; applications may register
  /// further numbers that name one of them.
  TCursor Cursors(TCursor Index) const;
  void SetCursors(TCursor Index, TCursor Shape) { FCursors[Index] = Shape; }
  /// The forms of the application, in creation order.
  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int Index) const { return FForms.at(static_cast<std::size_t>(Index)); }
  /// The control with the keyboard focus, or null.
  TWinControl* ActiveControl() const;
  TCustomForm* ActiveForm() const;

private:
  friend class TCustomForm;
  int FPixelsPerInch = 96;
  TCursor FCursor = crDefault;
  std::map<TCursor, TCursor> FCursors;
  std::vector<TCustomForm*> FForms;
};

/// Settings read once when the application picks its backend.
enum class TBackendKind {
  bkAuto,     ///< x11 when DISPLAY names a display that opens, else headless
  bkHeadless, ///< always the in-memory screen
  bkX11,      ///< always X11 (raises when no display opens)
};

/// The application: the event loop, timers, the focus, drag and drop, and the hints of
/// controls (Hint with ShowHint).
class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  /// The backend in use, chosen on first use: `SetBackendKind`, else the environment
  /// variable KORVA_BACKEND ("headless" or "x11"), else automatic.
  TBackend& Backend();
  /// Installs a backend (tests: a THeadlessBackend), or none. Destroys every window of
  /// the old one first, ends a drag, hides the hint, and starts afresh: the queue is
  /// emptied, Terminated cleared, timers count their intervals from now.
  void SetBackend(std::unique_ptr<TBackend> Value);
  void SetBackendKind(TBackendKind Value) { FBackendKind = Value; }
  /// True once a backend is in use.
  bool HasBackend() const { return FBackend != nullptr; }

  /// Shows the main form and handles events until Terminate (or the main form closes).
  /// On the headless backend it also returns once nothing can happen any more (no
  /// queued event or message and no timer), since no input arrives while it runs.
  void Run();
  /// Handles everything that is pending (events, posted messages, due timers, paints)
  /// without waiting.
  void ProcessMessages();
  /// Waits for at least one event (or the next timer), then handles what is pending.
  void HandleMessage();
  /// Handles events and timers until Milliseconds have passed on `Clock()`. Under the
  /// headless backend no real time passes: every timer due in that span runs, in order.
  void ProcessMessagesFor(unsigned Milliseconds);
  /// Ends Run. It stays set until another backend is installed.
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  /// The first form created with CreateForm (or set here); closing it ends Run.
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* Value) { FMainForm = Value; }
  /// Creates a form owned by the application; the first becomes the main form.
  template <typename T> T* CreateForm() {
    T* form = New<T>(this);
    if (!FMainForm) FMainForm = form;
    return form;
  }
  /// Queues a message for a control; it is sent when the loop next runs (dropped if the
  /// control is freed first).
  void PostMessage(TControl* Control, std::uint32_t Msg, std::intptr_t WParam = 0,
                   std::intptr_t LParam = 0);
  /// Queues a function to run from the loop.
  void Post(std::function<void()> Work);

  /// The colour of hint windows (default clInfoBk).
  TColor HintColor() const { return FHintColor; }
  void SetHintColor(TColor Value) { FHintColor = Value; }
  /// Milliseconds the pointer must rest over a control before its hint shows (500).
  int HintPause() const { return FHintPause; }
  void SetHintPause(int Value) { FHintPause = Value; }
  /// Milliseconds a hint stays (2500).
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int Value) { FHintHidePause = Value; }
  /// Pause before the hint of the next control while one was just shown (50).
  int HintShortPause() const { return FHintShortPause; }
  void SetHintShortPause(int Value) { FHintShortPause = Value; }
  /// Whether controls' hints are shown at all (default true).
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  /// Hides the current control hint.
  void CancelHint();
  /// Raised when a control's hint is about to show, with its text: the handler may
  /// change the text or set CanShow to false (then the hint waits until the pointer
  /// moves to another control).
  std::function<void(std::string& HintStr, bool& CanShow, TControl* HintControl)> OnShowHint;
  /// The hint window of control hints while one shows (tests look at it), else null.
  THintWindow* HintWindow() const;

  /// Where the pointer was at the mouse event being handled (screen coordinates).
  TPoint PointerPos() const { return FPointer; }
  /// Reports an exception that left a handler: OnException, else a line on stderr.
  void HandleException(const std::exception& E);

  /// Called with an exception that left a handler inside the loop (default: print it).
  std::function<void(const std::exception&)> OnException;
  /// Runs when the loop has nothing left to do.
  TNotifyEvent OnIdle;

  // ---- for the toolkit ---------------------------------------------------------------------
  /// Milliseconds until the next timer is due (-1: none).
  int NextTimerDue() const;
  /// Registers a timer callback; returns an id. Interval in ms (>= 1).
  int AddTimer(unsigned Interval, std::function<void()> Tick);
  void RemoveTimer(int Id);
  /// Runs the callbacks of timers that are due now.
  void FireTimers();
  /// Paints and shows every window with something marked.
  void PaintWindows();
  /// Handles one backend event.
  void DispatchEvent(const TBackendEvent& Event);
  TWinControl* FocusedControl() const;
  void SetFocusedControl(TWinControl* Control);
  /// Control is hidden or disabled: when it holds the focus (itself or a child), the
  /// focus moves to the nearest parent that can take it (the control loses it with
  /// its DoExit).
  void DefocusControl(TControl* Control);
  TControl* CaptureControl() const { return FCapture.Get(); }
  void SetCaptureControl(TControl* Control);
  void RegisterWindow(TWinControl* Root);
  void UnregisterWindow(TWinControl* Root);
  TWinControl* WindowRoot(std::uint64_t Handle) const;
  /// Top-level controls with a window, last activated last.
  const std::vector<TWinControl*>& Windows() const { return FWindows; }
  /// The shift state of the last mouse press (buttons and modifiers).
  TShiftState LastPressShift() const { return FLastPressShift; }
  /// The state of keys and buttons as the last event reported it.
  TShiftState CurrentShift() const { return FShift; }
  /// The control the pointer is over, or null.
  TControl* MouseControl() const { return FMouseControl.Get(); }
  void ControlDestroying(TControl* Control);
  void SetWindowCursor(TCursor Cursor);

private:
  struct TTimerEntry {
    int Id;
    unsigned Interval;
    std::uint32_t Due;
    std::function<void()> Tick;
  };
  struct TQueued {
    bool IsEvent = false;
    TBackendEvent Event;
    TControlRef Target;
    TMessage Message;
    std::function<void()> Work;
  };

  void PumpBackend(int TimeoutMs);
  void HandleQueued();
  void MouseEvent(const TBackendEvent& Event, TWinControl* Root);
  void KeyEvent(const TBackendEvent& Event, TWinControl* Root);
  void UpdateMouseControl(TControl* Control);
  void UpdateCursor(TControl* Control, TPoint Screen);
  void HintMouseMove(TControl* Control);
  void ShowControlHint();
  void FreeReleased();
  bool TabNavigate(TWinControl* From, bool Backward);

  friend class TCustomForm;
  std::unique_ptr<TBackend> FBackend;
  TPoint FPointer;
  bool FSkipChar = false; ///< the key's character must not reach the control
  TBackendKind FBackendKind = TBackendKind::bkAuto;
  bool FTerminated = false;
  TCustomForm* FMainForm = nullptr;
  std::deque<TQueued> FQueue;
  std::vector<TTimerEntry> FTimers;
  int FNextTimerId = 1;
  std::vector<TWinControl*> FWindows;
  TControlRef FFocused;
  TControlRef FCapture;
  TControlRef FMouseControl;
  TShiftState FShift;
  TShiftState FLastPressShift;
  // double clicks
  TControlRef FLastDownControl;
  TMouseButton FLastDownButton = mbLeft;
  std::uint32_t FLastDownTime = 0;
  TPoint FLastDownPos{-10000, -10000};
  bool FLastWasDouble = false;
  // control hints
  TColor FHintColor;
  int FHintPause = 500, FHintHidePause = 2500, FHintShortPause = 50;
  bool FShowHint = true;
  TControlRef FHintControl;
  int FHintTimer = 0;
  bool FHintRecentlyShown = false;
  std::unique_ptr<THintWindow> FHintWindow;
  std::vector<TControlRef> FReleased;
};

TApplication& Application();
TScreen& Screen();
TMouse& Mouse();

} // namespace korva::host
