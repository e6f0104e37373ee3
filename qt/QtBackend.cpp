#include "qt/QtBackend.h"

#include "host/controls/Forms.h"
#include "host/core/Exception.h"
#include "qt/KorvaWidget.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <cmath>
#include <exception>

namespace korva::qt {

using namespace korva::host;

namespace {

/// The backend that exists, compared by address only: a handler may install another
/// backend (destroying this one) while the pump runs.
const TQtBackend* Live = nullptr;

Qt::CursorShape ShapeOf(TCursor Cursor) {
  switch (Cursor) {
  case crNone:
    return Qt::BlankCursor;
  case crCross:
    return Qt::CrossCursor;
  case crIBeam:
    return Qt::IBeamCursor;
  case crSizeNESW:
    return Qt::SizeBDiagCursor;
  case crSizeNS:
  case crVSplit:
    return Qt::SizeVerCursor;
  case crSizeNWSE:
    return Qt::SizeFDiagCursor;
  case crSizeWE:
  case crHSplit:
    return Qt::SizeHorCursor;
  case crUpArrow:
    return Qt::UpArrowCursor;
  case crHourGlass:
    return Qt::WaitCursor;
  case crAppStart:
    return Qt::BusyCursor;
  case crDrag:
  case crMultiDrag:
    return Qt::DragMoveCursor;
  case crNoDrop:
  case crNo:
    return Qt::ForbiddenCursor;
  case crHelp:
    return Qt::WhatsThisCursor;
  case crHandPoint:
    return Qt::PointingHandCursor;
  case crSizeAll:
    return Qt::SizeAllCursor;
  default:
    return Qt::ArrowCursor;
  }
}

QRect ToQt(const TRect& R, double Scale) {
  auto at = [&](int V) { return static_cast<int>(std::floor(V / Scale)); };
  auto upTo = [&](int V) { return static_cast<int>(std::ceil(V / Scale)); };
  return QRect(QPoint(at(R.Left), at(R.Top)), QPoint(upTo(R.Right) - 1, upTo(R.Bottom) - 1));
}

} // namespace

TQtBackend::TQtBackend()
    : FContext(std::make_unique<QObject>()), FTimer(std::make_unique<QTimer>()) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw EInvalidOperation("The qt backend needs a QApplication");
  if (QScreen* s = QGuiApplication::primaryScreen()) FScale = s->devicePixelRatio();
  Live = this;
  FTimer->setSingleShot(true);
  FTimer->setTimerType(Qt::PreciseTimer); // hint pauses and timers are due to the millisecond
  QObject::connect(FTimer.get(), &QTimer::timeout, FContext.get(), [this] { Pump(); });
  // Work korva was given outside its own handlers (the application's Qt code invalidated
  // a control, posted a message, started a timer) runs before Qt's loop goes to sleep.
  if (auto* d = QAbstractEventDispatcher::instance())
    FBeforeWait = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, FContext.get(),
                                   [this] { Pump(); });
}

TQtBackend::~TQtBackend() {
  if (Live == this) Live = nullptr;
  QObject::disconnect(FBeforeWait);
  FTimer->stop();
  for (auto& [h, w] : FWindows) {
    w.Widget->Detach();
    if (w.Owned) delete w.Widget;
  }
}

TQtBackend::TWindow* TQtBackend::Find(TWindowHandle Window) {
  auto it = FWindows.find(Window);
  return it == FWindows.end() ? nullptr : &it->second;
}

QWidget* TQtBackend::WidgetOf(TWindowHandle Window) const {
  auto it = FWindows.find(Window);
  return it == FWindows.end() ? nullptr : it->second.Widget;
}

TWindowHandle TQtBackend::CreateWindow(const TWindowParams& Params) {
  TWindowHandle h = FNext++;
  TWindow w;
  w.Kind = Params.Kind;
  if (FAdopting) {
    w.Widget = FAdopting;
    FAdopting = nullptr;
  } else {
    Qt::WindowFlags flags = Qt::Window;
    if (Params.Kind == wkPopup)
      flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    w.Widget = new TKorvaSurface(nullptr, flags);
    w.Owned = true;
    if (Params.Kind == wkPopup) w.Widget->setAttribute(Qt::WA_ShowWithoutActivating);
    w.Widget->setWindowTitle(QString::fromStdString(Params.Caption));
    w.Widget->setGeometry(ToQt(Params.Bounds, FScale));
  }
  FWindows[h] = w;
  w.Widget->Attach(this, h);
  return h;
}

void TQtBackend::DestroyWindow(TWindowHandle Window) {
  TWindow* w = Find(Window);
  if (!w) return;
  TWindow gone = *w;
  FWindows.erase(Window);
  std::erase_if(FEvents, [&](const TBackendEvent& e) { return e.Window == Window; });
  if (FGrab == Window) FGrab = 0;
  gone.Widget->Detach();
  if (gone.Owned) {
    gone.Widget->hide();
    gone.Widget->deleteLater(); // it may be the widget whose event is being handled
  }
}

void TQtBackend::ShowWindow(TWindowHandle Window, bool Visible) {
  TWindow* w = Find(Window);
  // A hosted control's widget is shown and hidden by the application's Qt code.
  if (!w || !w->Owned) return;
  if (!Visible) {
    w->Widget->hide();
    return;
  }
  w->Widget->show();
  if (w->Kind == wkTopLevel) {
    w->Widget->raise();
    w->Widget->activateWindow();
  }
}

void TQtBackend::SetWindowBounds(TWindowHandle Window, const TRect& Bounds) {
  TWindow* w = Find(Window);
  // The layout of the application's window places a hosted control's widget.
  if (!w || !w->Owned) return;
  w->Widget->setGeometry(ToQt(Bounds, FScale));
}

void TQtBackend::SetWindowCaption(TWindowHandle Window, const std::string& Caption) {
  if (TWindow* w = Find(Window); w && w->Owned)
    w->Widget->setWindowTitle(QString::fromStdString(Caption));
}

void TQtBackend::Present(TWindowHandle Window, const std::uint32_t* Pixels, int Width, int Height,
                         int Stride, const TRect& Dirty) {
  if (TWindow* w = Find(Window); w && Pixels)
    w->Widget->ShowFrame(Pixels, Width, Height, Stride, Dirty);
}

void TQtBackend::SetWindowCursor(TWindowHandle Window, TCursor Cursor) {
  if (TWindow* w = Find(Window)) w->Widget->setCursor(QCursor(ShapeOf(Cursor)));
}

void TQtBackend::SetFocusWindow(TWindowHandle Window) {
  TWindow* w = Find(Window);
  if (!w || w->Kind == wkPopup) return;
  if (w->Owned) w->Widget->activateWindow();
  if (!w->Widget->hasFocus()) w->Widget->setFocus(Qt::OtherFocusReason);
}

void TQtBackend::SetGrab(TWindowHandle Window) {
  if (FGrab && FGrab != Window)
    if (TWindow* old = Find(FGrab)) old->Widget->SetPopupGrab(false);
  FGrab = 0;
  TWindow* w = Find(Window);
  if (!w || !w->Owned) return;
  FGrab = Window;
  w->Widget->SetPopupGrab(true);
}

TPoint TQtBackend::CursorPos() const {
  QPoint p = QCursor::pos();
  return {static_cast<int>(std::lround(p.x() * FScale)),
          static_cast<int>(std::lround(p.y() * FScale))};
}

TSize TQtBackend::ScreenSize() const {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return {0, 0};
  QRect g = s->virtualGeometry(); // menus stay on the screens, all of them
  return {static_cast<int>(std::lround((g.x() + g.width()) * FScale)),
          static_cast<int>(std::lround((g.y() + g.height()) * FScale))};
}

void TQtBackend::Queue(const TBackendEvent& Event, bool First) {
  // A new place of a window replaces the ones not yet handled.
  if (Event.Type == beConfigure)
    std::erase_if(FEvents, [&](const TBackendEvent& e) {
      return e.Type == beConfigure && e.Window == Event.Window;
    });
  if (First)
    FEvents.push_front(Event);
  else
    FEvents.push_back(Event);
  if (FWaitLoop)
    FWaitLoop->quit();
  else
    SchedulePump();
}

void TQtBackend::SchedulePump() {
  if (FPumpQueued) return;
  FPumpQueued = true;
  QMetaObject::invokeMethod(
      FContext.get(),
      [this] {
        FPumpQueued = false;
        Pump();
      },
      Qt::QueuedConnection);
}

void TQtBackend::SurfaceDestroyed(TKorvaSurface* Surface) {
  if (FAdopting == Surface) FAdopting = nullptr;
  std::vector<TWindowHandle> gone;
  for (auto& [h, w] : FWindows)
    if (w.Widget == Surface) gone.push_back(h);
  for (TWindowHandle h : gone) {
    FWindows.erase(h);
    std::erase_if(FEvents, [&](const TBackendEvent& e) { return e.Window == h; });
    if (FGrab == h) FGrab = 0;
  }
}

void TQtBackend::Pump() {
  // While korva's own loop waits inside Qt's, that loop handles what comes.
  if (FInWait || CurrentBackend() != this) return;
  FSkipWait = true;
  try {
    Application().ProcessMessages();
  } catch (const std::exception& e) {
    // Nothing may leave a Qt event handler: a fault of korva's painting ends here.
    Application().HandleException(e);
  }
  if (Live != this) return; // a handler installed another backend: this one is gone
  FSkipWait = false;
  int next = Application().NextTimerDue();
  if (next < 0)
    FTimer->stop();
  else
    FTimer->start(next);
}

void TQtBackend::WaitEvents(int TimeoutMs, std::vector<TBackendEvent>& Events) {
  if (FSkipWait) {
    FSkipWait = false; // the pump came from Qt's loop, which delivered the events already
  } else if (!FInWait) {
    // korva's own loop: Qt's loop delivers the events (and waits for them).
    FInWait = true;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (FEvents.empty() && TimeoutMs != 0) {
      QEventLoop loop;
      QTimer limit;
      limit.setSingleShot(true);
      QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
      if (TimeoutMs > 0) limit.start(TimeoutMs);
      FWaitLoop = &loop; // an event queued for korva ends the wait
      loop.exec();
      FWaitLoop = nullptr;
    }
    FInWait = false;
  }
  // A widget moves on the screen without an event of its own when the window around it
  // moves or a layout moves its parent: every window's place is checked before korva
  // handles what came (a drop finds its target by the screen point).
  for (auto& [h, w] : FWindows) w.Widget->ReportBounds(false, true);
  Events.insert(Events.end(), FEvents.begin(), FEvents.end());
  FEvents.clear();
}

TQtBackend* CurrentBackend() {
  if (!Application().HasBackend()) return nullptr;
  return dynamic_cast<TQtBackend*>(&Application().Backend());
}

TQtBackend& InstallBackend() {
  if (TQtBackend* b = CurrentBackend()) return *b;
  auto backend = std::make_unique<TQtBackend>();
  TQtBackend& b = *backend;
  Application().SetBackend(std::move(backend));
  Screen().SetPixelsPerInch(static_cast<int>(std::lround(96 * b.Scale())));
  return b;
}

} // namespace korva::qt
