// The x11 backend: real windows through Xlib. Each window shows the frames the control
// tree presents with XPutImage (the 0x00RRGGBB buffer is the TrueColor visual's own
// layout); the server keeps no copy, so every uncovered part comes back as an Expose
// with just that rectangle, which the event loop shows again from the back buffer.
#include "host/controls/Backend.h"

#include "host/controls/Messages.h"
#include "host/core/Exception.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <poll.h>

#include <cstdlib>
#include <map>

namespace korva::host {

namespace {

// A window that is destroyed while requests for it are still on their way makes the
// server answer with an error; the default handler would end the process.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// X reports the state from just before the event: the press of the left button comes without
// ssLeft, its release with it.
TShiftState ShiftFromState(unsigned State) {
  TShiftState s;
  if (State & ShiftMask) s += ssShift;
  if (State & ControlMask) s += ssCtrl;
  if (State & Mod1Mask) s += ssAlt;
  if (State & Button1Mask) s += ssLeft;
  if (State & Button2Mask) s += ssMiddle;
  if (State & Button3Mask) s += ssRight;
  return s;
}

// Maps a keysym to a virtual key code, 0 when there is none; Translate then sends no key event.
// Both cases of a letter give the same code: XK_c and XK_C both become 'C'.
std::uint16_t KeyCodeOf(KeySym Sym) {
  if (Sym >= XK_a && Sym <= XK_z) return static_cast<std::uint16_t>('A' + (Sym - XK_a));
  if (Sym >= XK_A && Sym <= XK_Z) return static_cast<std::uint16_t>('A' + (Sym - XK_A));
  if (Sym >= XK_0 && Sym <= XK_9) return static_cast<std::uint16_t>('0' + (Sym - XK_0));
  if (Sym >= XK_F1 && Sym <= XK_F12) return static_cast<std::uint16_t>(VK_F1 + (Sym - XK_F1));
  if (Sym >= XK_KP_0 && Sym <= XK_KP_9)
    return static_cast<std::uint16_t>(VK_NUMPAD0 + (Sym - XK_KP_0));
  // The keypad sends digits or navigation keysyms depending on Num Lock. The digits were handled
  // above; the navigation ones share the codes of the main keys here.
  switch (Sym) {
  case XK_BackSpace:
    return VK_BACK;
  case XK_Tab:
  // Shift+Tab commonly arrives as this keysym; the shift itself is reported in the event's Shift
  // set.
  case XK_ISO_Left_Tab:
    return VK_TAB;
  case XK_Return:
  case XK_KP_Enter:
    return VK_RETURN;
  case XK_Shift_L:
  case XK_Shift_R:
    return VK_SHIFT;
  case XK_Control_L:
  case XK_Control_R:
    return VK_CONTROL;
  case XK_Alt_L:
  case XK_Alt_R:
    return VK_MENU;
  case XK_Pause:
    return VK_PAUSE;
  case XK_Caps_Lock:
    return VK_CAPITAL;
  case XK_Escape:
    return VK_ESCAPE;
  case XK_space:
    return VK_SPACE;
  case XK_Prior:
  case XK_KP_Prior:
    return VK_PRIOR;
  case XK_Next:
  case XK_KP_Next:
    return VK_NEXT;
  case XK_End:
  case XK_KP_End:
    return VK_END;
  case XK_Home:
  case XK_KP_Home:
    return VK_HOME;
  case XK_Left:
  case XK_KP_Left:
    return VK_LEFT;
  case XK_Up:
  case XK_KP_Up:
    return VK_UP;
  case XK_Right:
  case XK_KP_Right:
    return VK_RIGHT;
  case XK_Down:
  case XK_KP_Down:
    return VK_DOWN;
  case XK_Insert:
  case XK_KP_Insert:
    return VK_INSERT;
  case XK_Delete:
  case XK_KP_Delete:
    return VK_DELETE;
  case XK_KP_Multiply:
    return VK_MULTIPLY;
  case XK_KP_Add:
    return VK_ADD;
  case XK_KP_Subtract:
    return VK_SUBTRACT;
  case XK_KP_Decimal:
    return VK_DECIMAL;
  case XK_KP_Divide:
    return VK_DIVIDE;
  default:
    return 0;
  }
}

/// The character a key press types (0: none). Keysyms of Latin-1 are their code points;
/// those of the rest of Unicode carry it below 0x01000000.
char32_t CharOf(KeySym Sym, unsigned State) {
  // These keysyms lie outside the character ranges tested below, so their control characters are
  // given by hand.
  switch (Sym) {
  case XK_Return:
  case XK_KP_Enter:
    return U'\r';
  case XK_BackSpace:
    return 8;
  case XK_Tab:
  case XK_ISO_Left_Tab:
    return U'\t';
  case XK_Escape:
    return 27;
  default:
    break;
  }
  // The keysym 0x010020AC, for example, gives the character 0x20AC.
  char32_t c = 0;
  if ((Sym >= 0x20 && Sym <= 0x7E) || (Sym >= 0xA0 && Sym <= 0xFF))
    c = static_cast<char32_t>(Sym);
  else if ((Sym & 0xFF000000) == 0x01000000)
    c = static_cast<char32_t>(Sym & 0x00FFFFFF);
  // Only letters are folded: Ctrl+C turns 0x63 into 3, with or without Shift.
  if (c && (State & ControlMask) && ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')))
    c &= 0x1F; // Ctrl+letter types the control character, as on the classic desktop
  return c;
}

// Several cursors may share one font shape, and an unlisted one gets the plain arrow. crNone does
// not come here from CursorFor, which makes a blank cursor for it.
unsigned FontCursorOf(TCursor Cursor) {
  switch (Cursor) {
  case crCross:
    return XC_crosshair;
  case crIBeam:
    return XC_xterm;
  case crSizeNESW:
    return XC_bottom_left_corner;
  case crSizeNS:
    return XC_sb_v_double_arrow;
  case crSizeNWSE:
    return XC_bottom_right_corner;
  case crSizeWE:
    return XC_sb_h_double_arrow;
  case crUpArrow:
    return XC_center_ptr;
  case crHourGlass:
  case crAppStart:
    return XC_watch;
  case crDrag:
  case crMultiDrag:
    return XC_fleur;
  case crNoDrop:
  case crNo:
    return XC_circle;
  case crHSplit:
    return XC_sb_h_double_arrow;
  case crVSplit:
    return XC_sb_v_double_arrow;
  case crHelp:
    return XC_question_arrow;
  case crHandPoint:
    return XC_hand2;
  case crSizeAll:
    return XC_fleur;
  default:
    return XC_left_ptr;
  }
}

// Owns the display connection and, through it, the windows, their graphics contexts and the
// cursors. FWindows lists the living windows: calls that take a handle look it up there before
// sending a request for it, and Translate drops events for windows that are not in it.
class TX11Backend : public TBackend {
public:
  explicit TX11Backend(Display* D) : FDisplay(D) {
    // Xlib keeps one error handler for the whole process, not one per connection.
    XSetErrorHandler(IgnoreXError);
    // A held key repeats its press only, as keyboards do on the classic desktop: without
    // this the server sends a release before every repeated press.
    XkbSetDetectableAutoRepeat(D, True, nullptr);
    FScreen = DefaultScreen(D);
    FRoot = RootWindow(D, FScreen);
    // False tells the server to create the atom if it does not exist yet.
    FDeleteWindow = XInternAtom(D, "WM_DELETE_WINDOW", False);
    FProtocols = XInternAtom(D, "WM_PROTOCOLS", False);
    FNetWmName = XInternAtom(D, "_NET_WM_NAME", False);
    FUtf8String = XInternAtom(D, "UTF8_STRING", False);
    FWindowType = XInternAtom(D, "_NET_WM_WINDOW_TYPE", False);
    FTypeTooltip = XInternAtom(D, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
  }

  ~TX11Backend() override {
    // Everything made through the connection is released before the connection itself is closed.
    for (auto& [w, info] : FWindows) {
      if (info.Gc) XFreeGC(FDisplay, info.Gc);
      XDestroyWindow(FDisplay, w);
    }
    for (auto& [shape, cursor] : FCursors) XFreeCursor(FDisplay, cursor);
    XCloseDisplay(FDisplay);
  }

  std::string Name() const override { return "x11"; }

  TWindowHandle CreateWindow(const TWindowParams& Params) override {
    XSetWindowAttributes a{};
    a.background_pixmap = None; // every pixel comes from our frames: no flashing
    // Keeps the old pixels at the top left when the size changes, instead of discarding them.
    a.bit_gravity = NorthWestGravity;
    // The window manager neither places nor decorates a popup.
    a.override_redirect = Params.Kind == wkPopup ? True : False;
    a.save_under = Params.Kind == wkPopup ? True : False;
    // Translate handles the events selected here. StructureNotifyMask brings the map, unmap and
    // configure events; client messages need no mask.
    a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                   ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | FocusChangeMask |
                   StructureNotifyMask;
    // X refuses a window with a zero width or height.
    int w = std::max(Params.Bounds.Width(), 1), h = std::max(Params.Bounds.Height(), 1);
    // The depth of 24 has to agree with the images that Present sends.
    Window win = XCreateWindow(
        FDisplay, FRoot, Params.Bounds.Left, Params.Bounds.Top, static_cast<unsigned>(w),
        static_cast<unsigned>(h), 0, 24, InputOutput, CopyFromParent,
        CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWSaveUnder | CWEventMask, &a);
    if (!win) throw EInvalidOperation("Cannot create a window");
    TInfo& info = FWindows[win];
    info.Kind = Params.Kind;
    info.Gc = XCreateGC(FDisplay, win, 0, nullptr);
    if (Params.Kind == wkTopLevel) {
      // With this protocol set, the window manager asks for closing by a client message, which
      // Translate turns into beClose, instead of cutting the connection.
      XSetWMProtocols(FDisplay, win, &FDeleteWindow, 1);
      XSizeHints hints{};
      // These flags mark position and size as the user's choice, so that window managers tend to
      // keep them rather than place the window themselves.
      hints.flags = USPosition | USSize;
      hints.x = Params.Bounds.Left;
      hints.y = Params.Bounds.Top;
      hints.width = w;
      hints.height = h;
      XSetWMNormalHints(FDisplay, win, &hints);
      SetWindowCaption(win, Params.Caption);
    } else {
      // For format 32 Xlib expects an array of C long, which matches Atom even where long has 64
      // bits.
      XChangeProperty(FDisplay, win, FWindowType, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&FTypeTooltip), 1);
    }
    XFlush(FDisplay);
    return win;
  }

  void DestroyWindow(TWindowHandle Window) override {
    auto it = FWindows.find(Window);
    if (it == FWindows.end()) return;
    if (it->second.Gc) XFreeGC(FDisplay, it->second.Gc);
    // Taken off the list first, so events for the window that are still queued find no entry in
    // Translate. The iterator is dead from here on, hence the use of Window below.
    FWindows.erase(it);
    if (FGrabbed == Window) FGrabbed = 0; // the server ends a grab with its window
    XDestroyWindow(FDisplay, Window);
    XFlush(FDisplay);
  }

  void ShowWindow(TWindowHandle Window, bool Visible) override {
    auto it = FWindows.find(Window);
    if (it == FWindows.end()) return;
    if (Visible) {
      XMapRaised(FDisplay, Window);
      // A top-level window takes the focus when it appears, as window managers give it.
      if (it->second.Kind == wkTopLevel) FPendingFocus = Window;
    } else
      XUnmapWindow(FDisplay, Window);
    XFlush(FDisplay);
  }

  void SetWindowBounds(TWindowHandle Window, const TRect& Bounds) override {
    if (!FWindows.contains(Window)) return;
    // The server answers with a ConfigureNotify, which for a top-level window comes back through
    // Translate as beConfigure.
    XMoveResizeWindow(FDisplay, Window, Bounds.Left, Bounds.Top,
                      static_cast<unsigned>(std::max(Bounds.Width(), 1)),
                      static_cast<unsigned>(std::max(Bounds.Height(), 1)));
    XFlush(FDisplay);
  }

  void SetWindowCaption(TWindowHandle Window, const std::string& Caption) override {
    if (!FWindows.contains(Window)) return;
    // The caption is set twice: as the classic window name, and as UTF-8 for window managers that
    // read _NET_WM_NAME. Nothing is flushed here; CreateWindow flushes after its call, and
    // otherwise a later flush, at the latest the one in WaitEvents, sends it.
    XStoreName(FDisplay, Window, Caption.c_str());
    XChangeProperty(FDisplay, Window, FNetWmName, FUtf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Caption.data()),
                    static_cast<int>(Caption.size()));
  }

  void Present(TWindowHandle Window, const std::uint32_t* Pixels, int Width, int Height, int Stride,
               const TRect& Dirty) override {
    auto it = FWindows.find(Window);
    if (it == FWindows.end() || !Pixels) return;
    TRect r;
    // Clips the dirty part to the frame: (-5, 0)-(50, 30) on a 40x20 frame becomes (0, 0)-(40,
    // 20). If nothing is left, nothing is sent.
    if (!IntersectRect(r, Dirty, Rect(0, 0, Width, Height))) return;
    // The image only describes the caller's pixels and copies none, and XPutImage just reads them,
    // which is why the const can be cast away. Stride counts pixels, so 100 gives 400 bytes a
    // line.
    XImage* image =
        XCreateImage(FDisplay, DefaultVisual(FDisplay, FScreen), 24, ZPixmap, 0,
                     reinterpret_cast<char*>(const_cast<std::uint32_t*>(Pixels)),
                     static_cast<unsigned>(Width), static_cast<unsigned>(Height), 32, Stride * 4);
    if (!image) return;
    // Source and target offsets are equal because the frame covers the window one to one from its
    // top left corner.
    XPutImage(FDisplay, Window, it->second.Gc, image, r.Left, r.Top, r.Left, r.Top,
              static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
    // XDestroyImage also frees whatever data points to, so the pointer is cleared first.
    image->data = nullptr; // the pixels are the caller's
    XDestroyImage(image);
    XFlush(FDisplay);
  }

  void SetWindowCursor(TWindowHandle Window, TCursor Cursor) override {
    auto it = FWindows.find(Window);
    // A new window counts as having crDefault, so asking for that first sends nothing.
    if (it == FWindows.end() || it->second.Cursor == Cursor) return;
    it->second.Cursor = Cursor;
    XDefineCursor(FDisplay, Window, CursorFor(Cursor));
    XFlush(FDisplay);
  }

  void SetFocusWindow(TWindowHandle Window) override {
    auto it = FWindows.find(Window);
    // Popups never take the input focus; keys reach them through the keyboard grab of SetGrab.
    if (it == FWindows.end() || it->second.Kind == wkPopup) return;
    // Focus can only go to a viewable window: a window being mapped takes it at its
    // MapNotify.
    if (it->second.Mapped)
      XSetInputFocus(FDisplay, Window, RevertToParent, CurrentTime);
    else
      FPendingFocus = Window;
    XFlush(FDisplay);
  }

  void SetGrab(TWindowHandle Window) override {
    // The old grab ends first in any case, so passing 0 or an unknown window just releases it.
    if (FGrabbed) {
      XUngrabPointer(FDisplay, CurrentTime);
      XUngrabKeyboard(FDisplay, CurrentTime);
      FGrabbed = 0;
    }
    if (Window && FWindows.contains(Window)) {
      // owner_events False: every event is reported to the grabbing window.
      XGrabPointer(FDisplay, Window, False,
                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                   GrabModeAsync, None, None, CurrentTime);
      XGrabKeyboard(FDisplay, Window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
      FGrabbed = Window;
    }
    XFlush(FDisplay);
  }

  TPoint CursorPos() const override {
    Window root, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // Asked relative to the root window, so both coordinate pairs are screen positions; only the
    // root pair is used.
    XQueryPointer(FDisplay, FRoot, &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
  }

  TSize ScreenSize() const override {
    return {DisplayWidth(FDisplay, FScreen), DisplayHeight(FDisplay, FScreen)};
  }

  void WaitEvents(int TimeoutMs, std::vector<TBackendEvent>& Events) override {
    XFlush(FDisplay);
    // Xlib may already have read events into its own queue, where poll cannot see them, so the
    // queue is checked before sleeping on the socket. A timeout of 0 never waits, and a negative
    // one waits without limit.
    if (XPending(FDisplay) == 0 && TimeoutMs != 0) {
      pollfd p{ConnectionNumber(FDisplay), POLLIN, 0};
      poll(&p, 1, TimeoutMs);
    }
    // Takes everything that is waiting, so one call may append many events. Events is not cleared
    // first.
    while (XPending(FDisplay) > 0) {
      XEvent e;
      XNextEvent(FDisplay, &e);
      Translate(e, Events);
    }
  }

private:
  struct TInfo {
    TWindowKind Kind = wkTopLevel;
    // Created with the window and freed by DestroyWindow or the destructor.
    GC Gc = nullptr;
    TCursor Cursor = crDefault;
    // Follows MapNotify and UnmapNotify rather than ShowWindow, since the server maps a window
    // some time after the request.
    bool Mapped = false;
  };

  // Cursors are made on first use and kept in FCursors until the destructor frees them. The key is
  // the font shape, so crSizeWE and crHSplit share one entry.
  Cursor CursorFor(TCursor C) {
    if (C == crNone) {
      // The blank cursor has no font shape; its key ~0u lies beyond all of them.
      auto it = FCursors.find(~0u);
      if (it != FCursors.end()) return it->second;
      char empty[1] = {0};
      Pixmap p = XCreateBitmapFromData(FDisplay, FRoot, empty, 1, 1);
      XColor black{};
      // The one-pixel bitmap serves as both image and mask. Its bit is 0, and a mask bit of 0
      // leaves the pixel undrawn, so the colour does not matter.
      Cursor blank = XCreatePixmapCursor(FDisplay, p, p, &black, &black, 0, 0);
      // The cursor no longer needs the pixmap once it has been created.
      XFreePixmap(FDisplay, p);
      FCursors[~0u] = blank;
      return blank;
    }
    unsigned shape = FontCursorOf(C);
    auto it = FCursors.find(shape);
    if (it != FCursors.end()) return it->second;
    Cursor c = XCreateFontCursor(FDisplay, shape);
    FCursors[shape] = c;
    return c;
  }

  // Turns one X event into backend events. Cases that break have filled b, which is appended at
  // the end; those that return have appended their own, only updated the window's state, or
  // dropped the event.
  void Translate(XEvent& E, std::vector<TBackendEvent>& Out) {
    auto it = FWindows.find(E.xany.window);
    if (it == FWindows.end()) return;
    TBackendEvent b;
    b.Window = E.xany.window;
    switch (E.type) {
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& x = E.xbutton;
      b.X = x.x;
      b.Y = x.y;
      b.ScreenX = x.x_root;
      b.ScreenY = x.y_root;
      b.Shift = ShiftFromState(x.state);
      b.Time = static_cast<std::uint32_t>(x.time);
      // X reports each notch of the wheel as a press and release of button 4 (up) or 5 (down).
      // Only the press counts, or each notch would scroll twice.
      if (x.button == Button4 || x.button == Button5) {
        if (E.type == ButtonRelease) return;
        b.Type = beMouseWheel;
        b.WheelDelta = x.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
        break;
      }
      // Buttons beyond these, such as those for sideways scrolling, are dropped.
      if (x.button > Button3) return;
      b.Type = E.type == ButtonPress ? beMouseDown : beMouseUp;
      b.Button = x.button == Button1 ? mbLeft : x.button == Button2 ? mbMiddle : mbRight;
      break;
    }
    case MotionNotify: {
      const XMotionEvent& x = E.xmotion;
      b.Type = beMouseMove;
      b.X = x.x;
      b.Y = x.y;
      b.ScreenX = x.x_root;
      b.ScreenY = x.y_root;
      b.Shift = ShiftFromState(x.state);
      break;
    }
    case LeaveNotify:
      // The start and end of a grab also cause crossing events, though the pointer has not moved
      // out.
      if (E.xcrossing.mode != NotifyNormal) return;
      b.Type = beMouseLeave;
      b.X = E.xcrossing.x;
      b.Y = E.xcrossing.y;
      b.ScreenX = E.xcrossing.x_root;
      b.ScreenY = E.xcrossing.y_root;
      break;
    case KeyPress:
    case KeyRelease: {
      XKeyEvent& x = E.xkey;
      char buf[16];
      KeySym sym = NoSymbol;
      // Used for the keysym with Shift and the locks applied; the text in buf is not read.
      XLookupString(&x, buf, sizeof buf, &sym, nullptr);
      b.Type = E.type == KeyPress ? beKeyDown : beKeyUp;
      b.Key = KeyCodeOf(sym);
      b.Shift = ShiftFromState(x.state);
      // The key comes before its character: pressing "a" gives beKeyDown with 'A', then beChar
      // with 'a'. A key without a virtual code, such as one typing "é", gives only the beChar.
      if (b.Key) Out.push_back(b);
      if (E.type == KeyPress) {
        if (char32_t c = CharOf(sym, x.state)) {
          TBackendEvent ch = b;
          ch.Type = beChar;
          ch.Char = c;
          Out.push_back(ch);
        }
      }
      return;
    }
    case Expose:
      b.Type = beExpose;
      b.Rect = Bounds(E.xexpose.x, E.xexpose.y, E.xexpose.width, E.xexpose.height);
      break;
    case FocusIn:
    case FocusOut:
      // SetGrab grabs the keyboard, and that alone produces focus events; passing them on would
      // look as if the window had lost its focus.
      if (E.xfocus.mode == NotifyGrab || E.xfocus.mode == NotifyUngrab ||
          E.xfocus.detail == NotifyPointer)
        return;
      b.Type = E.type == FocusIn ? beFocusIn : beFocusOut;
      break;
    case ClientMessage:
      // The message type says that this is a window manager protocol, and the first data item says
      // which one.
      if (E.xclient.message_type != FProtocols ||
          static_cast<Atom>(E.xclient.data.l[0]) != FDeleteWindow)
        return;
      b.Type = beClose;
      break;
    case MapNotify:
      it->second.Mapped = true;
      // The window is viewable from now on, so a focus request that had to wait is carried out.
      if (FPendingFocus == E.xany.window) {
        FPendingFocus = 0;
        XSetInputFocus(FDisplay, E.xany.window, RevertToParent, CurrentTime);
      }
      return;
    case UnmapNotify:
      it->second.Mapped = false;
      return;
    case ConfigureNotify: {
      // The window manager does not touch popups, so their bounds come from SetWindowBounds and
      // need no report.
      if (it->second.Kind == wkPopup) return;
      int x = 0, y = 0;
      Window child;
      // The event's own position may be relative to a frame the window manager put around the
      // window. Translating the window's origin gives the screen position: a window at (5, 25) in
      // a frame at (100, 100) is at (105, 125).
      XTranslateCoordinates(FDisplay, E.xany.window, FRoot, 0, 0, &x, &y, &child);
      b.Type = beConfigure;
      b.Rect = Bounds(x, y, E.xconfigure.width, E.xconfigure.height);
      break;
    }
    default:
      return;
    }
    Out.push_back(b);
  }

  Display* FDisplay;
  int FScreen = 0;
  Window FRoot = 0;
  Atom FDeleteWindow, FProtocols, FNetWmName, FUtf8String, FWindowType, FTypeTooltip;
  std::map<TWindowHandle, TInfo> FWindows;
  std::map<unsigned, Cursor> FCursors;
  // The window that gets the focus at its next MapNotify, or 0. A later request replaces an
  // earlier one.
  TWindowHandle FPendingFocus = 0;
  // The window given the pointer and keyboard grab, or 0.
  TWindowHandle FGrabbed = 0;
};

} // namespace

// Returns null when DISPLAY is unset or empty, the server cannot be reached, or the screen has
// fewer than 24 bits of depth, so the caller has to test the result.
std::unique_ptr<TBackend> CreateX11Backend() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  Display* d = XOpenDisplay(name);
  if (!d) return nullptr;
  // Frames are shown as 32-bit TrueColor pixels; other visuals are not supported.
  if (DefaultDepth(d, DefaultScreen(d)) < 24) {
    XCloseDisplay(d);
    return nullptr;
  }
  // The backend owns the connection from here on and closes it in its destructor.
  return std::make_unique<TX11Backend>(d);
}

} // namespace korva::host
