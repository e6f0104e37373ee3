// Numbered messages: Perform and the routing of numbers to handler methods.
#include "host/controls/Controls.h"

namespace korva::host {

// Sends a numbered message straight to a control and returns its answer, without a queue. Perform
// builds the message with a zero result, WndProc passes it to Dispatch, and Dispatch picks the
// handler method, which may write Result. TWinControl::Dispatch takes keyboard, focus and a few
// other numbers itself and leaves the rest to TControl::Dispatch. Numbers that neither knows end
// in DefaultHandler.
std::intptr_t TControl::Perform(std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
  case WM_MBUTTONDBLCLK:
    WMMouse(Message);
    break;
  case WM_MOUSEWHEEL:
    WMMouseWheel(Message);
    break;
  case WM_NCHITTEST:
    WMNCHitTest(Message);
    break;
  case WM_SETCURSOR:
    WMSetCursor(Message);
    break;
  case WM_ERASEBKGND:
    WMEraseBkgnd(Message);
    break;
  case CM_MOUSEENTER:
    CMMouseEnter(Message);
    break;
  case CM_MOUSELEAVE:
    CMMouseLeave(Message);
    break;
  case CM_ENABLEDCHANGED:
    CMEnabledChanged(Message);
    break;
  case CM_FONTCHANGED:
    CMFontChanged(Message);
    break;
  case CM_COLORCHANGED:
    CMColorChanged(Message);
    break;
  case CM_VISIBLECHANGED:
    CMVisibleChanged(Message);
    break;
  case CM_DESIGNHITTEST:
    CMDesignHitTest(Message);
    break;
  // The two parent notifications call methods that do not receive the message, so its Result stays
  // as the sender set it.
  case CM_PARENTFONTCHANGED:
    ParentFontChanged();
    break;
  case CM_PARENTCOLORCHANGED:
    ParentColorChanged();
    break;
  default:
    DefaultHandler(Message);
    break;
  }
}

// Overwrites any earlier Result. A hit test answers HTCLIENT, so by default the whole control
// counts as client area; other messages answer 0.
void TControl::DefaultHandler(TMessage& Message) {
  Message.Result = Message.Msg == WM_NCHITTEST ? HTCLIENT : 0;
}

void TControl::CMMouseEnter(TMessage&) {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage&) {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TControl::CMEnabledChanged(TMessage&) {
  Invalidate();
}
void TControl::CMFontChanged(TMessage&) {
  Invalidate();
}
void TControl::CMColorChanged(TMessage&) {
  Invalidate();
}
void TControl::CMVisibleChanged(TMessage&) {}
void TControl::CMDesignHitTest(TMessage& Message) {
  Message.Result = 0;
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
  case WM_KEYDOWN:
    WMKeyDown(Message);
    break;
  case WM_KEYUP:
    WMKeyUp(Message);
    break;
  case WM_CHAR:
    WMChar(Message);
    break;
  case WM_SETFOCUS:
    WMSetFocus(Message);
    break;
  case WM_KILLFOCUS:
    WMKillFocus(Message);
    break;
  case WM_GETDLGCODE:
    WMGetDlgCode(Message);
    break;
  case CN_KEYUP:
    CNKeyUp(Message);
    break;
  case CM_CTL3DCHANGED:
    CMCtl3DChanged(Message);
    break;
  case CM_FONTCHANGED:
  case CM_COLORCHANGED: {
    // The control handles its own change first; its direct children are then told under a
    // different number, so they can tell a parent's change from their own.
    TControl::Dispatch(Message);
    std::uint32_t notify =
        Message.Msg == CM_FONTCHANGED ? CM_PARENTFONTCHANGED : CM_PARENTCOLORCHANGED;
    // The loop runs over a copy because a child's reaction may change FControls, which would
    // invalidate iterators into it.
    std::vector<TControl*> kids = FControls;
    for (TControl* c : kids) c->Perform(notify);
    break;
  }
  default:
    TControl::Dispatch(Message);
    break;
  }
}

} // namespace korva::host
