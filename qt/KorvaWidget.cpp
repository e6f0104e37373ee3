#include "qt/KorvaWidget.h"

#include "host/controls/Forms.h"
#include "host/controls/Messages.h"
#include "host/core/Object.h"
#include "qt/QtBackend.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QEnterEvent>
#include <QtGui/QFocusEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace korva::qt {

using namespace korva::host;

namespace {

std::uint16_t VirtualKeyOf(int Key, Qt::KeyboardModifiers Modifiers) {
  if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
    return static_cast<std::uint16_t>(
        Modifiers & Qt::KeypadModifier ? VK_NUMPAD0 + (Key - Qt::Key_0) : Key);
  if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return static_cast<std::uint16_t>(Key);
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F12)
    return static_cast<std::uint16_t>(VK_F1 + (Key - Qt::Key_F1));
  switch (Key) {
  case Qt::Key_Backspace:
    return VK_BACK;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return VK_TAB;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VK_RETURN;
  case Qt::Key_Shift:
    return VK_SHIFT;
  case Qt::Key_Control:
    return VK_CONTROL;
  case Qt::Key_Alt:
    return VK_MENU;
  case Qt::Key_Pause:
    return VK_PAUSE;
  case Qt::Key_CapsLock:
    return VK_CAPITAL;
  case Qt::Key_Escape:
    return VK_ESCAPE;
  case Qt::Key_Space:
    return VK_SPACE;
  case Qt::Key_PageUp:
    return VK_PRIOR;
  case Qt::Key_PageDown:
    return VK_NEXT;
  case Qt::Key_End:
    return VK_END;
  case Qt::Key_Home:
    return VK_HOME;
  case Qt::Key_Left:
    return VK_LEFT;
  case Qt::Key_Up:
    return VK_UP;
  case Qt::Key_Right:
    return VK_RIGHT;
  case Qt::Key_Down:
    return VK_DOWN;
  case Qt::Key_Insert:
    return VK_INSERT;
  case Qt::Key_Delete:
    return VK_DELETE;
  case Qt::Key_Asterisk:
    return Modifiers & Qt::KeypadModifier ? VK_MULTIPLY : 0;
  case Qt::Key_Plus:
    return Modifiers & Qt::KeypadModifier ? VK_ADD : 0;
  case Qt::Key_Minus:
    return Modifiers & Qt::KeypadModifier ? VK_SUBTRACT : 0;
  case Qt::Key_Period:
    return Modifiers & Qt::KeypadModifier ? VK_DECIMAL : 0;
  case Qt::Key_Slash:
    return Modifiers & Qt::KeypadModifier ? VK_DIVIDE : 0;
  default:
    return 0;
  }
}

TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  TShiftState s;
  if (Modifiers & Qt::ShiftModifier) s += ssShift;
  if (Modifiers & Qt::ControlModifier) s += ssCtrl;
  if (Modifiers & Qt::AltModifier) s += ssAlt;
  if (Buttons & Qt::LeftButton) s += ssLeft;
  if (Buttons & Qt::MiddleButton) s += ssMiddle;
  if (Buttons & Qt::RightButton) s += ssRight;
  return s;
}

int Device(double V, double Scale) {
  return static_cast<int>(std::floor(V * Scale));
}

} // namespace

// ---- TKorvaSurface ------------------------------------------------------------------------------

TKorvaSurface::TKorvaSurface(QWidget* Parent, Qt::WindowFlags Flags) : QWidget(Parent, Flags) {
  setMouseTracking(true);
  // Every pixel comes from korva's frames: Qt need not clear the widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled); // composed characters (dead keys) arrive too
}

TKorvaSurface::~TKorvaSurface() {
  if (FBackend) FBackend->SurfaceDestroyed(this);
}

void TKorvaSurface::Attach(TQtBackend* Backend, std::uint64_t Window) {
  FBackend = Backend;
  FWindow = Window;
  FReported = {};
}

void TKorvaSurface::Detach() {
  FBackend = nullptr;
  FWindow = 0;
  FPopupGrab = false;
}

double TKorvaSurface::Scale() const {
  return FBackend ? FBackend->Scale() : 1.0;
}

void TKorvaSurface::Send(TBackendEvent Event) {
  if (!FBackend || !FWindow) return;
  Event.Window = FWindow;
  FBackend->Queue(Event);
}

void TKorvaSurface::ShowFrame(const std::uint32_t* Pixels, int Width, int Height, int Stride,
                              const TRect& Dirty) {
  if (FFrame.width() != Width || FFrame.height() != Height) {
    FFrame = QImage(Width, Height, QImage::Format_RGB32);
    FFrame.fill(Qt::white);
  }
  FFrame.setDevicePixelRatio(Scale());
  TRect r;
  if (!IntersectRect(r, Dirty, Rect(0, 0, Width, Height))) return;
  // 0x00RRGGBB is Format_RGB32's own layout: rows are copied as they are.
  const auto bytes = static_cast<std::size_t>(r.Width()) * 4;
  for (int y = r.Top; y < r.Bottom; ++y)
    std::memcpy(FFrame.scanLine(y) + static_cast<std::ptrdiff_t>(r.Left) * 4,
                Pixels + static_cast<std::ptrdiff_t>(y) * Stride + r.Left, bytes);
  double s = Scale();
  update(QRect(
      QPoint(static_cast<int>(std::floor(r.Left / s)), static_cast<int>(std::floor(r.Top / s))),
      QPoint(static_cast<int>(std::ceil(r.Right / s)) - 1,
             static_cast<int>(std::ceil(r.Bottom / s)) - 1)));
}

void TKorvaSurface::paintEvent(QPaintEvent* Event) {
  QPainter p(this);
  double s = Scale();
  QRectF frame(0, 0, FFrame.width() / s, FFrame.height() / s);
  for (const QRect& r : Event->region()) {
    QRectF target = QRectF(r).intersected(frame);
    if (!target.isEmpty())
      p.drawImage(target, FFrame,
                  QRectF(target.x() * s, target.y() * s, target.width() * s, target.height() * s));
  }
  // Until korva presents a frame of the new size, what lies outside the last one is blank.
  QRegion outside = Event->region() - QRegion(frame.toAlignedRect());
  for (const QRect& r : outside) p.fillRect(r, Qt::white);
}

void TKorvaSurface::ReportBounds(bool Force, bool First) {
  if (!FBackend || !FWindow) return;
  // Popups are placed by korva; reporting them back would only round their place.
  if (isWindow() && windowType() != Qt::Window) return;
  double s = Scale();
  QPoint g = mapToGlobal(QPoint(0, 0));
  TRect r = Bounds(
      static_cast<int>(std::lround(g.x() * s)), static_cast<int>(std::lround(g.y() * s)),
      static_cast<int>(std::lround(width() * s)), static_cast<int>(std::lround(height() * s)));
  if (!Force && r == FReported) return;
  FReported = r;
  FBackend->Queue({.Type = beConfigure, .Window = FWindow, .Rect = r}, First);
}

void TKorvaSurface::MouseEvent(QMouseEvent* Event, TBackendEventType Type) {
  ReportBounds();
  double s = Scale();
  Qt::MouseButtons held = Event->buttons();
  // Shift holds the buttons before this event.
  if (Type == beMouseDown) held &= ~Event->button();
  if (Type == beMouseUp) held |= Event->button();
  TBackendEvent e{.Type = Type,
                  .X = Device(Event->position().x(), s),
                  .Y = Device(Event->position().y(), s),
                  .ScreenX = Device(Event->globalPosition().x(), s),
                  .ScreenY = Device(Event->globalPosition().y(), s),
                  .Shift = ShiftOf(Event->modifiers(), held),
                  .Time = static_cast<std::uint32_t>(Event->timestamp())};
  if (Type != beMouseMove) {
    if (Event->button() == Qt::LeftButton)
      e.Button = mbLeft;
    else if (Event->button() == Qt::RightButton)
      e.Button = mbRight;
    else if (Event->button() == Qt::MiddleButton)
      e.Button = mbMiddle;
    else
      return;
  }
  Send(e);
  Event->accept();
}

void TKorvaSurface::mousePressEvent(QMouseEvent* Event) {
  FPressed = true;
  MouseEvent(Event, beMouseDown);
}
void TKorvaSurface::mouseReleaseEvent(QMouseEvent* Event) {
  FPressed = false;
  MouseEvent(Event, beMouseUp);
}
void TKorvaSurface::mouseDoubleClickEvent(QMouseEvent* Event) {
  // korva tells double clicks itself from the times of two presses. Qt sends the second
  // press before the double click, except when the press went to a widget that has gone
  // since: then the double click is that press.
  if (FPressed) {
    Event->accept();
    return;
  }
  FPressed = true;
  MouseEvent(Event, beMouseDown);
}
void TKorvaSurface::mouseMoveEvent(QMouseEvent* Event) {
  MouseEvent(Event, beMouseMove);
}

void TKorvaSurface::wheelEvent(QWheelEvent* Event) {
  int delta = Event->angleDelta().y();
  if (delta == 0) return;
  ReportBounds();
  double s = Scale();
  Send({.Type = beMouseWheel,
        .X = Device(Event->position().x(), s),
        .Y = Device(Event->position().y(), s),
        .ScreenX = Device(Event->globalPosition().x(), s),
        .ScreenY = Device(Event->globalPosition().y(), s),
        .Shift = ShiftOf(Event->modifiers(), Event->buttons()),
        .WheelDelta = delta,
        .Time = static_cast<std::uint32_t>(Event->timestamp())});
  Event->accept();
}

void TKorvaSurface::enterEvent(QEnterEvent* Event) {
  // korva learns of the pointer entering from where it is: a move there.
  ReportBounds();
  double s = Scale();
  Send({.Type = beMouseMove,
        .X = Device(Event->position().x(), s),
        .Y = Device(Event->position().y(), s),
        .ScreenX = Device(Event->globalPosition().x(), s),
        .ScreenY = Device(Event->globalPosition().y(), s),
        .Shift = ShiftOf(QGuiApplication::keyboardModifiers(), QGuiApplication::mouseButtons())});
}

void TKorvaSurface::leaveEvent(QEvent*) {
  Send({.Type = beMouseLeave});
}

void TKorvaSurface::keyPressEvent(QKeyEvent* Event) {
  TShiftState shift = ShiftOf(Event->modifiers(), QGuiApplication::mouseButtons());
  std::uint16_t key = VirtualKeyOf(Event->key(), Event->modifiers());
  if (key) Send({.Type = beKeyDown, .Shift = shift, .Key = key});
  // Delete types nothing, as on the other backends (Qt reports it as character 127).
  for (char32_t c : Event->text().toUcs4())
    if (c != 0x7F) Send({.Type = beChar, .Shift = shift, .Key = key, .Char = c});
  Event->accept();
}

void TKorvaSurface::inputMethodEvent(QInputMethodEvent* Event) {
  // What an input method composed (a dead key and a letter, a character chosen from a
  // list) comes as characters without a key code.
  for (char32_t c : Event->commitString().toUcs4())
    Send({.Type = beChar, .Shift = ShiftOf(QGuiApplication::keyboardModifiers(), {}), .Char = c});
  Event->accept();
}

void TKorvaSurface::keyReleaseEvent(QKeyEvent* Event) {
  // A held key repeats its press only, as on the other backends.
  if (Event->isAutoRepeat()) return;
  std::uint16_t key = VirtualKeyOf(Event->key(), Event->modifiers());
  if (key)
    Send({.Type = beKeyUp,
          .Shift = ShiftOf(Event->modifiers(), QGuiApplication::mouseButtons()),
          .Key = key});
  Event->accept();
}

void TKorvaSurface::focusInEvent(QFocusEvent* Event) {
  QWidget::focusInEvent(Event);
  Send({.Type = beFocusIn});
}

void TKorvaSurface::focusOutEvent(QFocusEvent* Event) {
  QWidget::focusOutEvent(Event);
  Send({.Type = beFocusOut});
}

void TKorvaSurface::closeEvent(QCloseEvent* Event) {
  // korva decides what closing a form does (it may refuse, hide or free it).
  Event->ignore();
  if (isWindow()) Send({.Type = beClose});
}

void TKorvaSurface::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (!FPopupGrab) return;
  // Qt closed the popup (the application lost the focus): the menu closes as with Escape.
  FPopupGrab = false;
  Send({.Type = beKeyDown, .Key = VK_ESCAPE});
  Send({.Type = beKeyUp, .Key = VK_ESCAPE});
}

void TKorvaSurface::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  ReportBounds();
}

void TKorvaSurface::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  ReportBounds();
}

void TKorvaSurface::SetPopupGrab(bool Grab) {
  if (Grab == FPopupGrab) return;
  if (Grab && windowType() != Qt::Popup && isWindow()) {
    // A Qt popup takes every mouse and key event of the application while it shows.
    bool shown = isVisible();
    QRect g = geometry();
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setGeometry(g);
    if (shown) show();
  }
  FPopupGrab = Grab;
}

// ---- TKorvaWidget -------------------------------------------------------------------------------

namespace {

void CollectStops(TWinControl* Parent, std::vector<TWinControl*>& Out) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i));
    if (!w || !w->Visible() || !w->Enabled()) continue;
    if (w->TabStop()) Out.push_back(w);
    CollectStops(w, Out);
  }
}

/// The tab stops of a hosted control in Tab order: itself first when it is one.
std::vector<TWinControl*> TabStops(TWinControl* Root) {
  std::vector<TWinControl*> stops;
  if (Root->TabStop() && Root->CanFocus()) stops.push_back(Root);
  CollectStops(Root, stops);
  return stops;
}

} // namespace

TKorvaWidget::TKorvaWidget(QWidget* Parent) : TKorvaSurface(Parent) {
  InstallBackend();
}

TKorvaWidget::~TKorvaWidget() {
  SetControl(nullptr);
}

TWinControl* TKorvaWidget::Control() const {
  return dynamic_cast<TWinControl*>(FControl.Get());
}

void TKorvaWidget::SetControl(TWinControl* Value) {
  TWinControl* old = Control();
  if (old == Value) return;
  FControl = Value;
  Free(old);
  MakeWindow();
}

void TKorvaWidget::MakeWindow() {
  TWinControl* c = Control();
  TQtBackend* b = CurrentBackend();
  if (!c || !b) return;
  c->SetVisible(isVisible());
  c->SetEnabled(isEnabled());
  double s = b->Scale();
  QPoint g = mapToGlobal(QPoint(0, 0));
  c->SetBounds(static_cast<int>(std::lround(g.x() * s)), static_cast<int>(std::lround(g.y() * s)),
               static_cast<int>(std::lround(width() * s)),
               static_cast<int>(std::lround(height() * s)));
  if (!c->HandleAllocated()) {
    b->AdoptNextWindow(this);
    c->HandleNeeded();
    b->AdoptNextWindow(nullptr);
  }
  ReportBounds(true);
  c->Invalidate();
}

QSize TKorvaWidget::sizeHint() const {
  return {320, 240};
}

void TKorvaWidget::showEvent(QShowEvent* Event) {
  TKorvaSurface::showEvent(Event);
  if (TWinControl* c = Control()) {
    if (!c->HandleAllocated() || WindowHandle() == 0) MakeWindow();
    c->SetVisible(true);
  }
  ReportBounds(true);
}

void TKorvaWidget::hideEvent(QHideEvent* Event) {
  TKorvaSurface::hideEvent(Event);
  if (TWinControl* c = Control()) c->SetVisible(false);
}

void TKorvaWidget::changeEvent(QEvent* Event) {
  TKorvaSurface::changeEvent(Event);
  if (Event->type() == QEvent::EnabledChange)
    if (TWinControl* c = Control()) c->SetEnabled(isEnabled());
}

TWinControl* TKorvaWidget::FocusedInside() const {
  TWinControl* f = Application().FocusedControl();
  TWinControl* c = Control();
  return f && c && f->RootControl() == c ? f : nullptr;
}

void TKorvaWidget::focusInEvent(QFocusEvent* Event) {
  TKorvaSurface::focusInEvent(Event);
  TWinControl* c = Control();
  // A click focuses what it hits itself; Tab enters at the first tab stop, Shift+Tab at
  // the last, anything else returns to where the focus was.
  if (!c || Event->reason() == Qt::MouseFocusReason || FocusedInside()) return;
  std::vector<TWinControl*> stops = TabStops(c);
  auto* last = dynamic_cast<TWinControl*>(FLastFocus.Get());
  TWinControl* target = nullptr;
  if (Event->reason() == Qt::TabFocusReason || Event->reason() == Qt::BacktabFocusReason || !last ||
      last->RootControl() != c || !last->CanFocus())
    target = stops.empty()                               ? nullptr
             : Event->reason() == Qt::BacktabFocusReason ? stops.back()
                                                         : stops.front();
  else
    target = last;
  if (target) target->SetFocus();
}

void TKorvaWidget::focusOutEvent(QFocusEvent* Event) {
  TKorvaSurface::focusOutEvent(Event);
  // The focus went to another Qt widget: the korva control loses it too (its exit
  // handlers run, its caret stops). A popup or another window taking it leaves it.
  if (Event->reason() == Qt::PopupFocusReason || Event->reason() == Qt::ActiveWindowFocusReason)
    return;
  if (TWinControl* f = FocusedInside()) {
    FLastFocus = f;
    Application().SetFocusedControl(nullptr);
  }
}

bool TKorvaWidget::focusNextPrevChild(bool Next) {
  TWinControl* c = Control();
  TWinControl* f = FocusedInside();
  if (c && f) {
    // A control that wants the Tab key gets it as a key.
    if (f->Perform(WM_GETDLGCODE) & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
    std::vector<TWinControl*> stops = TabStops(c);
    auto it = std::find(stops.begin(), stops.end(), f);
    if (it != stops.end()) {
      std::ptrdiff_t i = (it - stops.begin()) + (Next ? 1 : -1);
      if (i >= 0 && i < static_cast<std::ptrdiff_t>(stops.size())) {
        stops[static_cast<std::size_t>(i)]->SetFocus();
        return true;
      }
    }
  }
  // Past the last korva tab stop the focus goes on along Qt's chain.
  return TKorvaSurface::focusNextPrevChild(Next);
}

} // namespace korva::qt
