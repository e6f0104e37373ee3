// The control tree: TControl (a rectangle in its parent that answers numbered messages),
// TWinControl (a control that holds child controls, takes the keyboard focus and can be a
// window of its own), TCustomControl (a windowed control with a canvas and `Paint`), and
// the in-process drag-and-drop protocol between controls.
//
// All controls draw themselves with our own canvas code into the back buffer of their
// top-level window; only top-level windows (forms, hint windows) are windows of the
// backend (see Backend.h).
#pragma once

#include "host/controls/Input.h"
#include "host/controls/Messages.h"
#include "host/core/Component.h"
#include "host/graphics/Color.h"
#include "host/graphics/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korva::host {

class TCanvas;
class TBitmap;
class TFont;
class TControl;
class TWinControl;
class TPopupMenu;
struct TWindowSurface;

/// What a control class does and needs, set by its constructor. Its own enumeration so
/// that its members never clash with those of the component state.
enum class TControlStyleItem {
  csAcceptsControls,   ///< may be the parent of other controls in a designer
  csCaptureMouse,      ///< a press captures the mouse until the release
  csDesignInteractive, ///< takes right clicks in a designer
  csClickEvents,       ///< press and release over it make a click
  csFramed,            ///< draws a frame
  csSetCaption,        ///< its name becomes its caption when renamed in a designer
  csOpaque,            ///< paints every pixel of its client area itself (not erased under)
  csDoubleClicks,      ///< a second press soon after the first is a double click
  csFixedWidth,        ///< its width does not scale
  csFixedHeight,       ///< its height does not scale
  csNoDesignVisible,   ///< not shown in a designer
  csReplicatable,      ///< can paint itself elsewhere (copies of it)
  csNoStdEvents,       ///< the standard mouse and key events are not raised
  csDisplayDragImage,  ///< shows a drag image while something is dragged over it
  csReflector,         ///< reflects notifications back to itself
};
using enum TControlStyleItem;
using TControlStyle = TSet<TControlStyleItem>;

/// Transient states of a control, kept by the toolkit: the left button went down on it
/// and is held, a press that may become a click, its handle being made, its Paint running.
enum class TControlStateItem { csLButtonDown, csClicked, csCreating, csPainting };
using enum TControlStateItem;
using TControlState = TSet<TControlStateItem>;

/// The phases of a drag over one target: it entered, it moves over it, it left.
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using enum TDragState;

/// dmAutomatic starts a drag on every left press; dmManual waits for `BeginDrag`.
enum class TDragMode { dmManual, dmAutomatic };
using enum TDragMode;

/// What dragging a control does: an ordinary drag and drop, or docking it elsewhere.
enum class TDragKind { dkDrag, dkDock };
using enum TDragKind;

/// Alignment of a control inside its parent's client area.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
using enum TAlign;

/// The parent edges a control keeps its distance to when the parent is resized.
/// Anchored left and right (or top and bottom) it stretches; anchored right only it
/// moves with the right edge.
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using enum TAnchorKind;
using TAnchors = TSet<TAnchorKind>;

/// Limits of a control's size; 0 is no limit. Setting them resizes the control to fit.
class TSizeConstraints : public TPersistent {
public:
  explicit TSizeConstraints(TControl* AControl) : FControl(AControl) {}
  int MinWidth() const { return FMinWidth; }
  int MaxWidth() const { return FMaxWidth; }
  int MinHeight() const { return FMinHeight; }
  int MaxHeight() const { return FMaxHeight; }
  void SetMinWidth(int Value);
  void SetMaxWidth(int Value);
  void SetMinHeight(int Value);
  void SetMaxHeight(int Value);
  /// Width and height within the limits (a maximum below the minimum gives the minimum).
  int ClampWidth(int Width) const;
  int ClampHeight(int Height) const;
  void Assign(const TPersistent* Source) override;
  TPersistent* GetOwner() const override;

private:
  void Changed();
  TControl* FControl;
  int FMinWidth = 0, FMaxWidth = 0, FMinHeight = 0, FMaxHeight = 0;
};

/// A frame around a control: none, or a single line.
enum class TBorderStyle { bsNone, bsSingle };

/// A weak reference to a control: reads null once the control is destroyed. Code that
/// calls event handlers keeps one, since a handler may destroy the control it serves.
class TControlRef {
public:
  TControlRef() = default;
  TControlRef(TControl* Control); // NOLINT: converts like a pointer
  TControl* Get() const { return FCell ? *FCell : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  TControl* operator->() const { return Get(); }

private:
  std::shared_ptr<TControl*> FCell;
};

/// What is being dragged. The toolkit makes a TDragControlObject for the dragged control
/// unless `DoStartDrag` supplies another; it frees the object once the drag has ended.
class TDragObject : public TObject {
public:
  /// What targets receive as Source in `DragOver` and `DragDrop`.
  virtual TObject* Source() const { return nullptr; }
  /// The cursor over a target that accepts (Accepted) or refuses a drop at the screen
  /// point (X, Y): crDrag and crNoDrop.
  virtual TCursor GetDragCursor(bool Accepted, int X, int Y) const;
  /// The modifier keys and buttons of the mouse press that started the drag.
  TShiftState Shift;
  /// The screen point at which the drag currently is.
  TPoint DragPos;
  /// True while a cancelled drag (Escape) is being wound up.
  bool Cancelling = false;
};

/// The drag object of a control: its Source is the control.
class TDragControlObject : public TDragObject {
public:
  explicit TDragControlObject(TControl* AControl) : FControl(AControl) {}
  TObject* Source() const override;
  TCursor GetDragCursor(bool Accepted, int X, int Y) const override;
  TControl* Control() const { return FControl.Get(); }

private:
  TControlRef FControl;
};

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

/// What a docking drag carries (see TControl::OnStartDock).
class TDragDockObject : public TDragControlObject {
public:
  using TDragControlObject::TDragControlObject;
};
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;

/// A control: a rectangle in its parent's client area that paints itself and answers
/// messages. Setters follow one pattern: return when unchanged, store, notify, repaint.
class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // ---- tree and geometry --------------------------------------------------------------
  TWinControl* Parent() const { return FParent; }
  /// Moves the control into another parent (null: out of the tree). The parent does not
  /// own it as a component, but frees it when the parent is freed.
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  /// Position in the parent's client area (a top-level window: on the screen) and size;
  /// negative sizes become 0. A windowed control whose handle exists raises `Resize` when
  /// its size changed (its window's size message), except while a form file is read.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  /// The client area in the control's own coordinates: (0, 0, Width, Height), less the
  /// frame of a windowed control (see `TWinControl::NonClientWidth`).
  virtual TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(int Value) { SetWidth(Value + FWidth - ClientWidth()); }
  void SetClientHeight(int Value) { SetHeight(Value + FHeight - ClientHeight()); }
  /// Screen position of the client area's top-left corner.
  TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;
  /// Default [akLeft, akTop]: the control keeps its place when the parent is resized.
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value) { FAnchors = Value; }
  TSizeConstraints& Constraints() { return *FConstraints; }
  const TSizeConstraints& Constraints() const { return *FConstraints; }
  TAlign Align() const { return FAlign; }
  /// Places the control along an edge of its parent or over all of what is left.
  void SetAlign(TAlign Value);

  // ---- state -----------------------------------------------------------------------------
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  /// Visible and inside a chain of visible parents up to a shown top-level window.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  const TControlStyle& ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
  const TControlState& ControlState() const { return FControlState; }

  /// Background colour (default clBtnFace). Setting it clears ParentColor.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  /// True: the colour follows the parent's.
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  /// The font; its changes repaint the control and reach children that follow it.
  /// Changing it clears ParentFont.
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value);
  /// True (the default): the font follows the parent's.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  std::string Caption() const { return Text(); }
  void SetCaption(const std::string& Value) { SetText(Value); }
  /// The control's text (its caption; a memo's contents).
  virtual std::string Text() const { return FText; }
  virtual void SetText(const std::string& Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  /// Hint text; shown by the application after HintPause when ShowHint is set.
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  /// Whether the hint shows: the parent's setting while ParentShowHint is set.
  bool ShowHint() const;
  /// Sets ShowHint and clears ParentShowHint.
  void SetShowHint(bool Value);
  /// True (the default): ShowHint follows the parent's.
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value) { FParentShowHint = Value; }

  // ---- messages ----------------------------------------------------------------------------
  /// Sends a message to the control now and returns its result.
  std::intptr_t Perform(std::uint32_t Msg, std::intptr_t WParam = 0, std::intptr_t LParam = 0);
  /// The first to see every message; overrides handle numbers and pass on the rest.
  virtual void WndProc(TMessage& Message);
  /// Routes known numbers to the handler methods, the rest to `DefaultHandler`.
  virtual void Dispatch(TMessage& Message);
  /// What happens to a message no handler took: Result 0 (HTCLIENT for WM_NCHITTEST).
  virtual void DefaultHandler(TMessage& Message);

  // ---- painting ----------------------------------------------------------------------------
  /// Marks the whole control for repainting at the next paint cycle.
  virtual void Invalidate();
  /// Marks part of the control (client coordinates).
  void InvalidateRect(const TRect& R);
  /// Paints now what is marked in the control's own area of its window (all that is
  /// marked, for a top-level window); the rest of the window paints in the next cycle.
  virtual void Update();
  /// Invalidate then Update.
  virtual void Repaint();
  void Refresh() { Repaint(); }

  // ---- mouse -------------------------------------------------------------------------------
  /// True while this control has the mouse: moves and releases come here wherever the
  /// pointer is.
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);

  // ---- drag and drop -------------------------------------------------------------------------
  /// Starts a drag of this control. Immediate: at once; otherwise once the pointer has moved
  /// Threshold pixels (negative: Mouse().DragThreshold(), 5) from where it is now, while
  /// the left button stays down; a release before that is an ordinary click.
  void BeginDrag(bool Immediate, int Threshold = -1);
  /// Ends a drag of this control: dropping where it is (Drop) or cancelling. A control
  /// whose drop targets read drag data from it calls EndDrag(false) first thing in its
  /// destructor, while it is still whole: the target then hears the drag leave with the
  /// control as Source. A source freed without that ends its drag quietly, and the
  /// target hears the leave with a null Source.
  void EndDrag(bool Drop);
  /// True while a drag of this control is on (started, not only pending).
  bool Dragging() const;
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  /// The cursor over a target that accepts the drop (default crDrag).
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  /// dkDrag (the default) or dkDock. The toolkit has no docking sites: a control with
  /// dkDock drags as with dkDrag.
  TDragKind DragKind() const { return FDragKind; }
  void SetDragKind(TDragKind Value) { FDragKind = Value; }
  /// A target asks: may Source be dropped at (X, Y) (client coordinates)? The base sets
  /// Accept to whether OnDragOver is assigned and then calls it. A drag that ends over
  /// the target, dropped or cancelled, first leaves it (dsDragLeave); Accept given there
  /// decides whether `DragDrop` follows. A source freed during the drag leaves with a
  /// null Source.
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  /// Source was dropped at (X, Y); the base raises OnDragDrop.
  virtual void DragDrop(TObject* Source, int X, int Y);

  // ---- context menu ----------------------------------------------------------------------
  /// The menu a right click on the control shows (when its AutoPopup is set), or null.
  /// A control without one passes the right click to its parent. Not owned: the
  /// reference clears itself when the menu is freed.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);

  // ---- events ------------------------------------------------------------------------------
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;
  /// Docking events. Nothing in the toolkit docks, so nothing raises them; they are kept
  /// for form files and for code that assigns them.
  TStartDockEvent OnStartDock;
  TEndDragEvent OnEndDock;

  /// The window surface this control paints into (its top-level window's), or null.
  TWindowSurface* Surface() const;
  /// The top-level control of this one's tree (itself when it has no parent).
  TWinControl* RootControl() const;
  /// This control's client origin in its top-level window's coordinates.
  TPoint WindowOrigin() const;
  /// The control's bounds (frame included) in its top-level window's coordinates.
  TRect WindowBounds() const;
  /// The part of its window the control covers (clipped by its parents' client areas),
  /// window coordinates.
  TRect WindowRect() const;
  /// The visible part of its client area, window coordinates.
  TRect WindowClientRect() const;
  /// The visible part of its client area in client coordinates: ClientRect less what its
  /// parents' client areas cut off (empty outside them). A full repaint paints with this
  /// as its clip, so a control partly outside its parent compares the clip with this,
  /// not with ClientRect, to tell a full repaint from a partial one.
  TRect VisibleClientRect() const;
  /// Paints the control into Canvas; the canvas origin is the control's top-left and
  /// its clip the part to paint. The base does nothing.
  virtual void PaintTo(TCanvas& Canvas);

protected:
  friend class TWinControl;
  friend class TApplication;
  friend struct TDragManager;

  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  /// The wheel turned over the control; true when handled. The base raises OnMouseWheel,
  /// then the up/down variants.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  /// A drag of this control begins: DragObject may be set to a custom object.
  virtual void DoStartDrag(TDragObject*& DragObject);
  /// The drag of this control ended on Target (null: cancelled or refused) at (X, Y),
  /// target client coordinates.
  virtual void DoEndDrag(TObject* Target, int X, int Y);
  /// The window's size changed; the base raises OnResize. Only windowed controls get it:
  /// when their handle is made or remade (the new window's first size message), when
  /// their size changes while the handle exists, and once from `Loaded` for a control
  /// read from a form file while its handle existed. Never from a constructor that sets
  /// the size, so a Resize override may rely on what the constructor makes after that.
  virtual void Resize();
  /// The parent's font or colour changed (or the control moved to another parent).
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  virtual void VisibleChanging() {}

  // Handlers by message number (the base routes them from Dispatch).
  virtual void WMMouse(TMessage& Message);
  virtual void WMMouseWheel(TMessage& Message);
  virtual void WMNCHitTest(TMessage& Message);
  virtual void WMSetCursor(TMessage& Message);
  /// Fills the clip of the canvas in WParam with the control's colour, except the client
  /// areas of visible children with csOpaque, which paint those pixels themselves.
  virtual void WMEraseBkgnd(TMessage& Message);
  virtual void CMMouseEnter(TMessage& Message);
  virtual void CMMouseLeave(TMessage& Message);
  virtual void CMEnabledChanged(TMessage& Message);
  virtual void CMFontChanged(TMessage& Message);
  virtual void CMColorChanged(TMessage& Message);
  virtual void CMVisibleChanged(TMessage& Message);
  virtual void CMDesignHitTest(TMessage& Message);
  /// A right click (WM_CONTEXTMENU, LParam the screen point): shows PopupMenu, or passes
  /// the message to the parent when the control has none (Result 1 once a menu showed).
  virtual void WMContextMenu(TMessage& Message);
  /// Clears the PopupMenu reference when that menu is freed.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  TControlState FControlState;

private:
  void FontChanged(TObject*);
  void ApplyParentFont();
  void ApplyParentColor();

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  std::unique_ptr<TSizeConstraints> FConstraints;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clBtnFace;
  bool FParentColor = false;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FApplyingParentFont = false;
  std::string FText;
  TCursor FCursor = crDefault;
  TCursor FDragCursor = crDrag;
  TDragMode FDragMode = dmManual;
  TDragKind FDragKind = dkDrag;
  TPopupMenu* FPopupMenu = nullptr;
  std::string FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  std::shared_ptr<TControl*> FCell;
  friend class TControlRef;
};

/// Window creation parameters: style bits (WS_), extended style (WS_EX_), class style
/// (CS_), position and size, the caption.
struct TCreateParams {
  std::string Caption;
  std::uint32_t Style = 0;
  std::uint32_t ExStyle = 0;
  std::uint32_t WindowClassStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  TWinControl* WndParent = nullptr;
};

/// A control that holds children, takes the keyboard focus and has a handle. Children
/// have a handle of their own only in name (a number and a set of parameters, recreated
/// by `RecreateWnd`); a parentless one is a real window of the backend.
class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  /// Frees the child controls that are still inside, last first, each with `FreeOwned`
  /// (its `BeforeDestruction` first, as `Free` does).
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<std::size_t>(Index)); }
  /// The deepest visible child at P (client coordinates), or null; disabled ones count
  /// only when AllowDisabled.
  TControl* ControlAtPos(TPoint P, bool AllowDisabled = false) const;

  // ---- handle ------------------------------------------------------------------------------
  bool HandleAllocated() const { return FHandle != 0; }
  /// The handle, creating it first when needed (0 when it cannot be made yet).
  std::uint64_t Handle();
  void HandleNeeded() { (void)Handle(); }
  /// Destroys and creates the handle again with fresh CreateParams (when it exists); the
  /// new window raises `Resize`.
  void RecreateWnd();
  /// The parameters the handle was last created with.
  const TCreateParams& WindowParams() const { return FParams; }
  /// The frame the window system draws around the client area of a child window, from
  /// the style bits it was created with: 2 for WS_EX_CLIENTEDGE (a sunken edge), 1 for
  /// WS_BORDER (a line), else 0. Top-level windows have their frame outside (0).
  int NonClientWidth() const;
  TRect ClientRect() const override;

  // ---- focus -------------------------------------------------------------------------------
  /// Gives the control the keyboard focus; raises EInvalidOperation "Cannot focus a
  /// disabled or invisible window" when CanFocus is false.
  virtual void SetFocus();
  /// SetFocus when CanFocus is true; otherwise nothing (no error). True when the control
  /// has the focus afterwards. For code that takes the focus as a side effect (a
  /// property write) and may run before the control's window is shown.
  bool TrySetFocus();
  /// True when this control has the keyboard focus.
  bool Focused() const;
  /// Visible and enabled up to its top-level window.
  virtual bool CanFocus() const;
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  /// The place among its parent's windowed children (Tab goes through them in this
  /// order; it is also their painting order); -1 without a parent. Set while loading,
  /// the places of all siblings are taken together once the file is read.
  int TabOrder() const;
  void SetTabOrder(int Value);
  /// True when the control draws new-style (sunken) edges; kept for controls that ask.
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value) { FParentCtl3D = Value; }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetParent(TWinControl* AParent) override;
  void PaintTo(TCanvas& Canvas) override;
  /// Ends reading from a form file: the tab orders read are taken, and a control with a
  /// handle gets its `Resize` now.
  void Loaded() override;
  /// Lays out children with an alignment again.
  void Realign();

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  /// The window surface when this is a top-level window with a handle.
  TWindowSurface* OwnSurface() const { return FSurface.get(); }

protected:
  friend class TControl;
  friend class TApplication;

  /// Fills Params; overrides call the base first and then add their bits.
  virtual void CreateParams(TCreateParams& Params);
  /// Makes the handle from CreateParams (a top-level one: a backend window).
  virtual void CreateWnd();
  virtual void DestroyWnd();
  void CreateHandle();
  void DestroyHandle();

  virtual void DoEnter();
  virtual void DoExit();
  virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);

  void Dispatch(TMessage& Message) override;
  virtual void WMKeyDown(TMessage& Message);
  virtual void WMKeyUp(TMessage& Message);
  virtual void WMChar(TMessage& Message);
  virtual void WMSetFocus(TMessage& Message);
  virtual void WMKillFocus(TMessage& Message);
  virtual void WMGetDlgCode(TMessage& Message);
  /// The reflected key-up: the base answers Result 0, and the key goes on as WM_KEYUP.
  virtual void CNKeyUp(TMessage& Message);
  virtual void CMCtl3DChanged(TMessage& Message);

  /// Children in paint order (first painted first, last on top).
  std::vector<TControl*> FControls;

private:
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  void AlignControls();
  /// The client area grew by (DX, DY): children anchored right or bottom follow.
  void AnchorControls(int DX, int DY);
  /// Sorts the parent's windowed children by the tab orders they were read with.
  void ApplyLoadedTabOrder();

  std::uint64_t FHandle = 0;
  TCreateParams FParams;
  std::unique_ptr<TWindowSurface> FSurface;
  bool FTabStop = false;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  bool FAligning = false;
  int FLoadedTabOrder = -1; ///< TabOrder set while loading, taken in Loaded
  bool FBoundsFromSystem = false; ///< the window system moved the window itself
};

/// A windowed control that paints itself on its Canvas in `Paint`.
class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  /// The canvas: inside Paint it draws into the window's back buffer with its clip set
  /// to the part being painted (a full Invalidate gives the client rectangle); outside
  /// Paint it draws straight into the back buffer (for example an XOR outline drawn
  /// twice to erase it), clipped to the visible client area less the visible child
  /// windows when the control has WS_CLIPCHILDREN, and the window shows what was drawn
  /// at the end of the current message (reading it to measure text shows nothing).
  /// Its font is the control's (changes to the control's font reach it; changes made on
  /// the canvas last until then or until the next Paint).
  TCanvas& Canvas();
  void PaintTo(TCanvas& Canvas) override;

  /// Raised at the end of `Paint` of this base (controls that override Paint may not).
  TNotifyEvent OnPaint;

protected:
  /// Paints the control on Canvas. The base raises OnPaint.
  virtual void Paint();
  /// The canvas's font follows the control's, also outside Paint.
  void CMFontChanged(TMessage& Message) override;

private:
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TBitmap> FScratch; ///< what the canvas draws on without a window
  bool FInPaint = false;
};

/// A window's back buffer and its invalid region, as the event loop keeps them.
struct TWindowSurface {
  std::uint64_t Window = 0;        ///< backend handle
  std::unique_ptr<TBitmap> Buffer; ///< the frame, the window's client size
  TRect Invalid;                   ///< to be painted (window coordinates)
  TRect Dirty;                     ///< painted or drawn, to be shown
  TRect LastClip;                  ///< clip of the last paint cycle (for tests)
  int PaintCount = 0;              ///< paint cycles so far
};

/// True: the system draws new-style (three-dimensional) controls, so controls with
/// Ctl3D set ask for sunken client edges (WS_EX_CLIENTEDGE) instead of plain borders.
inline constexpr bool NewStyleControls = true;

/// The control under a screen point across every window of the application, or null.
TControl* FindDragTarget(TPoint ScreenPos, bool AllowDisabled);

/// Sets the pointer shape of the window under the pointer (the platform's cursor call);
/// used by WM_SETCURSOR handlers. Named apart from `TControl::SetCursor`, the property,
/// which an unqualified call inside a control would reach instead.
void SetPointerShape(TCursor Cursor);

} // namespace korva::host
