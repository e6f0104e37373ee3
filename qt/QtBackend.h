// The qt backend: korva windows inside a Qt Widgets application, with Qt running the event
// loop. Every korva window is a QWidget: the window of a control hosted by a `TKorvaWidget`
// is that widget (placed by the application's layouts), the others (korva forms, hints,
// popup menus) are top-level Qt windows the backend makes, popups as Qt tool-tip and popup
// windows.
//
// One event loop: Qt's. Qt events reaching a korva window are queued as backend events
// and handled soon after from Qt's loop, which also runs korva's timers and posted
// messages and paints what korva marked, each time before it waits (so work started by
// the application's own Qt code, a date picked in a calendar, shows at once). When korva's
// own loop runs instead (`Application().ProcessMessages`, `Run`), waiting for events runs
// Qt's loop: tests and code written for the other backends work unchanged.
//
// Coordinates: korva sees device pixels. On a screen with a device pixel ratio of 2 a
// widget of 200 x 100 Qt units is a control of 400 x 200 pixels, and installing the
// backend sets `Screen().PixelsPerInch` to 192 so fonts keep their size: sharp, not
// stretched. The ratio is the primary screen's when the backend is installed.
#pragma once

#include "host/controls/Backend.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QWidget;

namespace korva::qt {

class TKorvaSurface;

/// The backend over Qt Widgets. A QApplication must exist while it is installed.
class TQtBackend : public host::TBackend {
public:
  TQtBackend();
  ~TQtBackend() override;

  std::string Name() const override { return "qt"; }
  host::TWindowHandle CreateWindow(const host::TWindowParams& Params) override;
  void DestroyWindow(host::TWindowHandle Window) override;
  void ShowWindow(host::TWindowHandle Window, bool Visible) override;
  void SetWindowBounds(host::TWindowHandle Window, const host::TRect& Bounds) override;
  void SetWindowCaption(host::TWindowHandle Window, const std::string& Caption) override;
  void Present(host::TWindowHandle Window, const std::uint32_t* Pixels, int Width, int Height,
               int Stride, const host::TRect& Dirty) override;
  void SetWindowCursor(host::TWindowHandle Window, host::TCursor Cursor) override;
  void SetFocusWindow(host::TWindowHandle Window) override;
  void SetGrab(host::TWindowHandle Window) override;
  host::TPoint CursorPos() const override;
  host::TSize ScreenSize() const override;
  void WaitEvents(int TimeoutMs, std::vector<host::TBackendEvent>& Events) override;

  /// Device pixels per Qt unit (the primary screen's device pixel ratio at install).
  double Scale() const { return FScale; }
  /// The Qt widget that shows a korva window, or null.
  QWidget* WidgetOf(host::TWindowHandle Window) const;

  // ---- for the widgets -----------------------------------------------------------------
  /// The next window created is Surface (the widget of a hosted control) instead of a new
  /// Qt window; null ends that.
  void AdoptNextWindow(TKorvaSurface* Surface) { FAdopting = Surface; }
  /// Queues an event of a window (First: before those already queued) and makes sure
  /// korva handles it soon.
  void Queue(const host::TBackendEvent& Event, bool First = false);
  /// A surface widget is being destroyed: its window is forgotten.
  void SurfaceDestroyed(TKorvaSurface* Surface);
  /// Handles what korva has pending (events, messages, timers, paints) and arms the timer
  /// for korva's next one. Run from Qt's loop.
  void Pump();

private:
  struct TWindow {
    TKorvaSurface* Widget = nullptr;
    bool Owned = false; ///< a window the backend made (not a hosted control's widget)
    host::TWindowKind Kind = host::wkTopLevel;
  };
  TWindow* Find(host::TWindowHandle Window);
  void SchedulePump();

  double FScale = 1;
  std::map<host::TWindowHandle, TWindow> FWindows;
  host::TWindowHandle FNext = 1;
  TKorvaSurface* FAdopting = nullptr;
  host::TWindowHandle FGrab = 0;
  std::deque<host::TBackendEvent> FEvents;
  std::unique_ptr<QObject> FContext; ///< receiver of the queued pump calls
  std::unique_ptr<QTimer> FTimer;    ///< korva's next timer
  QMetaObject::Connection FBeforeWait;
  QEventLoop* FWaitLoop = nullptr; ///< the loop korva's own wait runs
  bool FPumpQueued = false;
  bool FInWait = false;   ///< korva's own loop waits in Qt's
  bool FSkipWait = false; ///< the pump's own ProcessMessages: events are already here
};

/// The qt backend in use; installs it (as `Application().SetBackend` does) unless it is
/// installed already. Call it after creating the QApplication and before creating korva
/// controls, so their fonts take the screen's resolution.
TQtBackend& InstallBackend();

/// The qt backend when it is the one in use, else null.
TQtBackend* CurrentBackend();

} // namespace korva::qt
