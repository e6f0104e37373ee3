// The small interface between the control tree and a windowing system. The control tree
// draws every control itself into one back buffer per top-level window; a backend only
// has to show those buffers in real (or simulated) windows and report what the user does.
//
// Timers are kept by the event loop (`TApplication`), measured with `Clock()` from
// host/datetime: a backend only waits for its events with a time-out. The headless
// backend replaces the clock with a virtual one so that tests decide when time passes.
//
// Contract:
// * Window handles are non-zero numbers chosen by the backend.
// * Bounds are screen coordinates in pixels; a window's client area is all of it (the
//   backend may add decorations outside it, as a window manager does).
// * Mouse coordinates in events are client coordinates of the window named in the event,
//   with the screen position beside them. While a button is held, events keep going to the
//   window in which it was pressed (an implicit grab), even outside its bounds.
// * Frames are 32-bit pixels 0x00RRGGBB, top row first; `Present` copies the part named
//   by its rectangle and may keep no pointer to the pixels.
// * Whatever the window system lost (a window shown, uncovered, resized) comes back as
//   beExpose with just that rectangle; the event loop shows exactly that part again
//   from the window's back buffer (which is always up to date: nothing is repainted).
// * Keys come as beKeyDown/beKeyUp with a VK_ code and, for what they type, beChar with
//   a Unicode code point; a character without a key code comes as beChar only.
// * Event times (double clicks) are the window system's milliseconds.
// * Everything runs on the one thread that runs the event loop.
//
// To host korva controls inside another toolkit's windows, implement this interface
// over that toolkit and install it with `Application().SetBackend`.
#pragma once

#include "host/controls/Input.h"
#include "host/graphics/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva::host {

/// A window of the backend; 0 is no window.
using TWindowHandle = std::uint64_t;

/// A top-level window (with the window manager's frame, title and close button) or a
/// popup (no frame, not managed, above other windows: hints, drop-down lists).
enum class TWindowKind { wkTopLevel, wkPopup };
using enum TWindowKind;

/// What a new window looks like. It starts hidden.
struct TWindowParams {
  TWindowKind Kind = wkTopLevel;
  TRect Bounds;        ///< screen coordinates
  std::string Caption; ///< the title of a top-level window
};

enum class TBackendEventType {
  beMouseDown,  ///< Button pressed at (X, Y)
  beMouseUp,    ///< Button released
  beMouseMove,  ///< pointer moved (Shift holds the buttons)
  beMouseWheel, ///< WheelDelta: multiples of 120, positive away from the user
  beMouseLeave, ///< the pointer left the window
  beKeyDown,    ///< Key (a VK_ code) pressed or repeated
  beKeyUp,      ///< Key released
  beChar,       ///< a character typed (Char), after its beKeyDown
  beExpose,     ///< Rect of the window must be shown again (client coordinates)
  beFocusIn,    ///< the window received the keyboard focus
  beFocusOut,   ///< the window lost it
  beClose,      ///< the user asked to close the window
  beConfigure,  ///< the window was moved or resized to Rect (screen coordinates)
};
using enum TBackendEventType;

/// One thing that happened in a window.
struct TBackendEvent {
  TBackendEventType Type = beMouseMove;
  TWindowHandle Window = 0;
  int X = 0, Y = 0;             ///< pointer, window client coordinates
  int ScreenX = 0, ScreenY = 0; ///< pointer, screen coordinates
  TMouseButton Button = mbLeft;
  TShiftState Shift{}; ///< modifiers and buttons held (before this event)
  int WheelDelta = 0;
  std::uint16_t Key = 0;
  char32_t Char = 0;
  TRect Rect{};
  std::uint32_t Time = 0; ///< milliseconds on the window system's clock (double clicks)
};

/// A windowing system.
class TBackend {
public:
  virtual ~TBackend() = default;

  /// "headless", "x11", or "qt" (korva_qt, in qt/).
  virtual std::string Name() const = 0;

  /// Creates a hidden window; raises EInvalidOperation when the system refuses.
  virtual TWindowHandle CreateWindow(const TWindowParams& Params) = 0;
  /// Destroys a window; unknown handles are ignored.
  virtual void DestroyWindow(TWindowHandle Window) = 0;
  virtual void ShowWindow(TWindowHandle Window, bool Visible) = 0;
  /// Moves and resizes a window (screen coordinates).
  virtual void SetWindowBounds(TWindowHandle Window, const TRect& Bounds) = 0;
  virtual void SetWindowCaption(TWindowHandle Window, const std::string& Caption) = 0;
  /// Shows the Dirty part (client coordinates) of a frame of Width x Height pixels, each
  /// row Stride pixels apart.
  virtual void Present(TWindowHandle Window, const std::uint32_t* Pixels, int Width, int Height,
                       int Stride, const TRect& Dirty) = 0;
  /// The pointer shape over a window.
  virtual void SetWindowCursor(TWindowHandle Window, TCursor Cursor) = 0;
  /// Gives a window the keyboard focus.
  virtual void SetFocusWindow(TWindowHandle Window) = 0;
  /// Sends every pointer and key event to Window (a shown popup), in its client
  /// coordinates wherever the pointer is, until called with 0 or the window is destroyed:
  /// what an open menu needs to see a click outside it.
  virtual void SetGrab(TWindowHandle Window) = 0;

  /// The pointer position on the screen.
  virtual TPoint CursorPos() const = 0;
  /// The screen's size.
  virtual TSize ScreenSize() const = 0;

  /// Appends what happened to Events, waiting up to TimeoutMs milliseconds for the first
  /// event (0: only what is already there; negative: until something happens).
  virtual void WaitEvents(int TimeoutMs, std::vector<TBackendEvent>& Events) = 0;
};

/// Creates the X11 backend on the display named by DISPLAY; null when there is none or it
/// cannot be opened.
std::unique_ptr<TBackend> CreateX11Backend();

} // namespace korva::host
