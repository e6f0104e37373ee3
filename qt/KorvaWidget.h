// Qt widgets that show korva windows: `TKorvaSurface` shows the frames of one korva window
// and reports the user's input to it; `TKorvaWidget` hosts one korva control in an
// application's own Qt window.
//
//   QApplication app(argc, argv);
//   korva::qt::InstallBackend();
//   auto* view = new korva::qt::TKorvaWidget(window);
//   view->SetControl(korva::host::New<MyControl>(nullptr)); // the widget frees it
//   layout->addWidget(view);
//   return app.exec();
#pragma once

#include "host/controls/Backend.h"
#include "host/controls/Controls.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstdint>

namespace korva::qt {

class TQtBackend;

/// A QWidget that is one korva window: shows what korva presents (a copy of each changed
/// rectangle into an image of the same 0x00RRGGBB pixels, drawn without conversion) and
/// turns mouse, wheel, key, focus, enter and leave events into korva's backend events.
class TKorvaSurface : public QWidget {
public:
  explicit TKorvaSurface(QWidget* Parent = nullptr, Qt::WindowFlags Flags = {});
  ~TKorvaSurface() override;

  /// The korva window this widget shows (0: none yet).
  std::uint64_t WindowHandle() const { return FWindow; }

  // ---- for the backend -------------------------------------------------------------------
  /// Binds the widget to a korva window.
  void Attach(TQtBackend* Backend, std::uint64_t Window);
  /// The korva window is gone.
  void Detach();
  /// Copies the Dirty part (device pixels) of a frame and schedules its painting.
  void ShowFrame(const std::uint32_t* Pixels, int Width, int Height, int Stride,
                 const host::TRect& Dirty);
  /// Reports the widget's place on the screen when it changed since the last report (or
  /// always with Force); First puts the report before the events already queued.
  void ReportBounds(bool Force = false, bool First = false);
  /// The window shows as a Qt popup (it gets every mouse and key event while shown).
  void SetPopupGrab(bool Grab);
  bool PopupGrab() const { return FPopupGrab; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;

  /// Queues an event for this widget's window (nothing without one).
  void Send(host::TBackendEvent Event);
  /// Device pixels per Qt unit.
  double Scale() const;

private:
  void MouseEvent(QMouseEvent* Event, host::TBackendEventType Type);

  TQtBackend* FBackend = nullptr;
  std::uint64_t FWindow = 0;
  QImage FFrame; ///< what korva presented last, device pixels
  host::TRect FReported{};
  bool FPopupGrab = false;
  bool FPressed = false; ///< a press came since the last release
};

/// Hosts one korva control (a windowed one: TWinControl) in a Qt widget. The control
/// takes the widget's size (Qt's layouts place it), follows its visibility and enabled
/// state, and joins Qt's focus chain: Tab enters it (Shift+Tab at its last tab stop) and
/// leaves it to the next Qt widget unless the focused korva control wants the Tab key.
/// Installs the qt backend when it is not installed yet.
class TKorvaWidget : public TKorvaSurface {
public:
  explicit TKorvaWidget(QWidget* Parent = nullptr);
  /// Frees the control (an owner it has forgets it).
  ~TKorvaWidget() override;

  /// Hosts Control (null: none); the widget frees it when it is replaced or the widget is
  /// destroyed. Control must have no parent.
  void SetControl(host::TWinControl* Control);
  host::TWinControl* Control() const;

  QSize sizeHint() const override;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool focusNextPrevChild(bool Next) override;

private:
  void MakeWindow();
  /// The korva control that has the focus when it is in this widget, else null.
  host::TWinControl* FocusedInside() const;

  host::TControlRef FControl;
  host::TControlRef FLastFocus; ///< where the focus was when it left for another Qt widget
};

} // namespace korva::qt
