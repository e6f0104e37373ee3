// Numbered messages, the record that carries them, and the numeric constants that travel
// with them: window styles, dialog codes, hit-test codes, virtual key codes.
//
// Every control answers messages through `Perform(Msg, WParam, LParam)`; a control's
// `WndProc` sees each one first and `Dispatch` routes the numbers it knows to handler
// methods, everything else to `DefaultHandler`. The numbers are this toolkit's own
// protocol; they follow the long-established desktop numbering so that code written
// against it reads as expected.
#pragma once

#include <cstdint>

namespace korva::host {

/// A message: its number, two parameters and the handler's result.
struct TMessage {
  std::uint32_t Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

/// Packs two signed 16-bit values (a client or screen point) into one parameter.
constexpr std::intptr_t MakeLParam(int Low, int High) {
  return static_cast<std::intptr_t>(
      static_cast<std::uint32_t>(static_cast<std::uint16_t>(Low)) |
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(High)) << 16));
}
/// The signed 16-bit halves of a packed parameter.
constexpr int LParamX(std::intptr_t L) {
  return static_cast<std::int16_t>(L & 0xFFFF);
}
constexpr int LParamY(std::intptr_t L) {
  return static_cast<std::int16_t>((L >> 16) & 0xFFFF);
}

// Window messages. Mouse messages carry the client point in LParam (MakeLParam) and the
// shift state's bits (TShiftState::Bits) in WParam. Key messages carry the key code in
// WParam and the shift state's bits in LParam; WM_CHAR carries a Unicode code point.
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_NCHITTEST = 0x0084;
inline constexpr std::uint32_t WM_GETDLGCODE = 0x0087;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_HSCROLL = 0x0114;
inline constexpr std::uint32_t WM_VSCROLL = 0x0115;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
/// WParam: shift bits in the low 16 bits, the signed wheel delta (multiples of
/// WHEEL_DELTA, positive away from the user) in the high 16 bits; LParam: screen point.
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
/// A right click asks for a context menu: LParam is the screen point (MakeLParam).
inline constexpr std::uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr std::uint32_t WM_USER = 0x0400;
inline constexpr int WHEEL_DELTA = 120;

// Control messages: notifications between controls of this toolkit.
inline constexpr std::uint32_t CM_BASE = 0xB000;
inline constexpr std::uint32_t CM_ACTIVATE = CM_BASE + 0;
inline constexpr std::uint32_t CM_DEACTIVATE = CM_BASE + 1;
inline constexpr std::uint32_t CM_CANCELMODE = CM_BASE + 4;
inline constexpr std::uint32_t CM_ENABLEDCHANGED = CM_BASE + 5;
inline constexpr std::uint32_t CM_COLORCHANGED = CM_BASE + 6;
inline constexpr std::uint32_t CM_FONTCHANGED = CM_BASE + 7;
inline constexpr std::uint32_t CM_PARENTFONTCHANGED = CM_BASE + 9;
inline constexpr std::uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 10;
inline constexpr std::uint32_t CM_CTL3DCHANGED = CM_BASE + 16;
inline constexpr std::uint32_t CM_TEXTCHANGED = CM_BASE + 17;
inline constexpr std::uint32_t CM_VISIBLECHANGED = CM_BASE + 18;
/// The pointer entered / left the control (LParam: the control).
inline constexpr std::uint32_t CM_MOUSEENTER = CM_BASE + 19;
inline constexpr std::uint32_t CM_MOUSELEAVE = CM_BASE + 20;
/// Design-time hit test: WParam shift bits, LParam client point; Result 1 claims the mouse.
inline constexpr std::uint32_t CM_DESIGNHITTEST = CM_BASE + 28;
inline constexpr std::uint32_t CM_ENTER = CM_BASE + 33;
inline constexpr std::uint32_t CM_EXIT = CM_BASE + 34;

// Reflected notifications: a control receives CN_BASE + the window message it caused.
inline constexpr std::uint32_t CN_BASE = 0xBC00;
/// Sent to the focused control when a key is released, before WM_KEYUP: WParam = key code.
inline constexpr std::uint32_t CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
inline constexpr std::uint32_t CN_KEYUP = CN_BASE + WM_KEYUP; // 0xBD01

// Window style bits of CreateParams.
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200;
/// Class style bit that asks the system to save what a popup covers.
inline constexpr std::uint32_t CS_SAVEBITS = 0x0800;
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;

// Answers to WM_GETDLGCODE: which keys a control wants for itself.
inline constexpr std::intptr_t DLGC_WANTARROWS = 0x0001;
inline constexpr std::intptr_t DLGC_WANTTAB = 0x0002;
inline constexpr std::intptr_t DLGC_WANTALLKEYS = 0x0004;
inline constexpr std::intptr_t DLGC_WANTCHARS = 0x0080;

// Hit-test codes of WM_NCHITTEST (and the low half of WM_SETCURSOR's LParam).
inline constexpr std::intptr_t HTNOWHERE = 0;
inline constexpr std::intptr_t HTCLIENT = 1;
inline constexpr std::intptr_t HTTRANSPARENT = -1;

// Virtual key codes.
inline constexpr std::uint16_t VK_LBUTTON = 0x01;
inline constexpr std::uint16_t VK_RBUTTON = 0x02;
inline constexpr std::uint16_t VK_MBUTTON = 0x04;
inline constexpr std::uint16_t VK_BACK = 0x08;
inline constexpr std::uint16_t VK_TAB = 0x09;
inline constexpr std::uint16_t VK_RETURN = 0x0D;
inline constexpr std::uint16_t VK_SHIFT = 0x10;
inline constexpr std::uint16_t VK_CONTROL = 0x11;
inline constexpr std::uint16_t VK_MENU = 0x12; ///< Alt
inline constexpr std::uint16_t VK_PAUSE = 0x13;
inline constexpr std::uint16_t VK_CAPITAL = 0x14;
inline constexpr std::uint16_t VK_ESCAPE = 0x1B;
inline constexpr std::uint16_t VK_SPACE = 0x20;
inline constexpr std::uint16_t VK_PRIOR = 0x21; ///< Page Up
inline constexpr std::uint16_t VK_NEXT = 0x22;  ///< Page Down
inline constexpr std::uint16_t VK_END = 0x23;
inline constexpr std::uint16_t VK_HOME = 0x24;
inline constexpr std::uint16_t VK_LEFT = 0x25;
inline constexpr std::uint16_t VK_UP = 0x26;
inline constexpr std::uint16_t VK_RIGHT = 0x27;
inline constexpr std::uint16_t VK_DOWN = 0x28;
inline constexpr std::uint16_t VK_INSERT = 0x2D;
inline constexpr std::uint16_t VK_DELETE = 0x2E;
// '0'...'9' and 'A'...'Z' are their ASCII codes.
inline constexpr std::uint16_t VK_NUMPAD0 = 0x60;
inline constexpr std::uint16_t VK_MULTIPLY = 0x6A;
inline constexpr std::uint16_t VK_ADD = 0x6B;
inline constexpr std::uint16_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint16_t VK_DECIMAL = 0x6E;
inline constexpr std::uint16_t VK_DIVIDE = 0x6F;
inline constexpr std::uint16_t VK_F1 = 0x70;
inline constexpr std::uint16_t VK_F2 = 0x71;
inline constexpr std::uint16_t VK_F3 = 0x72;
inline constexpr std::uint16_t VK_F4 = 0x73;
inline constexpr std::uint16_t VK_F5 = 0x74;
inline constexpr std::uint16_t VK_F6 = 0x75;
inline constexpr std::uint16_t VK_F7 = 0x76;
inline constexpr std::uint16_t VK_F8 = 0x77;
inline constexpr std::uint16_t VK_F9 = 0x78;
inline constexpr std::uint16_t VK_F10 = 0x79;
inline constexpr std::uint16_t VK_F11 = 0x7A;
inline constexpr std::uint16_t VK_F12 = 0x7B;

} // namespace korva::host
