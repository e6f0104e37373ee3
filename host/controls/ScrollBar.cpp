/*
 * Turns mouse, key and timer input into scroll codes, and each code into a new position for the
 * bar. Input handlers call Scroll, which works out a proposed position; DoScroll shows it to
 * OnScroll and then stores it through SetParams, which raises OnChange. Painting and hit testing
 * derive their rectangles from the same geometry functions, so what is drawn is what is clicked.
 * FPressed links press, move, timer and release. Because event handlers may destroy the bar,
 * methods that go on afterwards test a TControlRef first.
 */
#include "host/controls/StdCtrls.h"

#include "host/controls/Controls_p.h"
#include "host/controls/ExtCtrls.h"
#include "host/core/Exception.h"
#include "host/graphics/Canvas.h"

#include <algorithm>

namespace korva::host {

namespace {

// Arrow buttons repeat after a first pause, then at a steady pace, while held.
constexpr unsigned FirstRepeatMs = 400;
constexpr unsigned RepeatMs = 50;
constexpr int MinThumb = 8;

/// A raised button face: light top-left, dark bottom-right.
void DrawRaised(TCanvas& C, const TRect& R, bool Pressed) {
  C.Brush().SetColor(clBtnFace);
  C.FillRect(R);
  TColor lt = Pressed ? clBtnShadow : clBtnHighlight;
  TColor dk = Pressed ? clBtnHighlight : clBtnShadow;
  DrawEdgeRing(C, R, lt, dk);
}

/// A small solid triangle pointing in Dir (0 left, 1 up, 2 right, 3 down) centred in R.
void DrawArrow(TCanvas& C, const TRect& R, int Dir, TColor Color) {
  int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  // A quarter of the shorter side, but at least 2, gives the number of strokes. A 17 by 17 button
  // gets 4 strokes spanning 1, 3, 5 and 7 units, growing from the tip to the base.
  int n = std::max(2, std::min(R.Width(), R.Height()) / 4);
  C.Pen().SetColor(Color);
  for (int i = 0; i < n; ++i) {
    switch (Dir) {
    case 0:
      C.MoveTo(cx - n / 2 + i, cy - i);
      C.LineTo(cx - n / 2 + i, cy + i + 1);
      break;
    case 2:
      C.MoveTo(cx + n / 2 - i, cy - i);
      C.LineTo(cx + n / 2 - i, cy + i + 1);
      break;
    case 1:
      C.MoveTo(cx - i, cy - n / 2 + i);
      C.LineTo(cx + i + 1, cy - n / 2 + i);
      break;
    default:
      C.MoveTo(cx - i, cy + n / 2 - i);
      C.LineTo(cx + i + 1, cy + n / 2 - i);
      break;
    }
  }
}

} // namespace

// The timer has no component owner because the unique_ptr alone owns it. It stays disabled until a
// press on an arrow or the track starts it.
TScrollBar::TScrollBar(TComponent* AOwner)
    : TCustomControl(AOwner), FRepeat(std::make_unique<TTimer>(nullptr)) {
  SetBounds(0, 0, 121, 17);
  SetTabStop(true);
  FRepeat->SetEnabled(false);
  FRepeat->SetOnTimer([this](TObject*) { RepeatTick(); });
}

// Defined here because the class declaration only forward-declares TTimer, and destroying the
// unique_ptr needs the complete type.
TScrollBar::~TScrollBar() = default;

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  // Height and Width are passed in swapped order, so a 121 by 17 bar becomes 17 by 121. The early
  // return above keeps a repeated call from turning it back.
  SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

// The range check comes first because std::clamp needs low <= high. Shrinking the range can move
// the position: at 80 in 0 to 100, a new maximum of 50 gives 50 and raises OnChange. Moving from
// 0..100 to 200..300 has to be done in one call here, since SetMin(200) alone would throw.
void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) throw EInvalidOperation("Scroll bar property out of range");
  APosition = std::clamp(APosition, AMin, AMax);
  if (APosition == FPosition && AMin == FMin && AMax == FMax) return;
  bool moved = APosition != FPosition;
  FMin = AMin;
  FMax = AMax;
  FPosition = APosition;
  Invalidate();
  // Raised last, when the fields already agree with each other and no member is touched
  // afterwards.
  if (moved && OnChange) OnChange(this);
}

void TScrollBar::SetLargeChange(int Value) {
  // A minimum of 1 also keeps the span in ThumbLength positive when PageSize is 0.
  Value = std::max(Value, 1);
  if (Value == FLargeChange) return;
  FLargeChange = Value;
  Invalidate();
}

void TScrollBar::SetPageSize(int Value) {
  Value = std::max(Value, 0);
  if (Value == FPageSize) return;
  FPageSize = Value;
  Invalidate();
}

// Parts not selected in fMask keep their current values. A maximum below the minimum is raised to
// it, so SetParams does not throw. A changed position raises OnChange but not OnScroll, and the
// result is the position after clamping.
int SetScrollInfo(TScrollBar& ScrollBar, int Bar, const TScrollInfo& Info, bool Redraw) {
  if (Bar != SB_CTL) throw EInvalidOperation("Only scroll bar controls take scroll info");
  if (Info.fMask & SIF_PAGE) ScrollBar.SetPageSize(static_cast<int>(Info.nPage));
  int lo = (Info.fMask & SIF_RANGE) ? Info.nMin : ScrollBar.Min();
  int hi = (Info.fMask & SIF_RANGE) ? std::max(Info.nMax, Info.nMin) : ScrollBar.Max();
  int pos = (Info.fMask & SIF_POS) ? Info.nPos : ScrollBar.Position();
  ScrollBar.SetParams(pos, lo, hi);
  if (Redraw) ScrollBar.Repaint();
  return ScrollBar.Position();
}

// ---- geometry ---------------------------------------------------------------------------------

int TScrollBar::ArrowSize() const {
  // Buttons are as long as the bar is thick, but at most half its length, so the two cannot
  // overlap.
  return FKind == sbHorizontal ? std::min(Height(), Width() / 2) : std::min(Width(), Height() / 2);
}

int TScrollBar::TrackLength() const {
  int len = FKind == sbHorizontal ? Width() : Height();
  return std::max(len - 2 * ArrowSize(), 0);
}

// The thumb takes page / (range + page) of the track. With a track of 87, range 0 to 100 and page
// 25, that is 87 * 25 / 125 = 17. The 64-bit arithmetic keeps wide ranges from overflowing.
int TScrollBar::ThumbLength() const {
  int track = TrackLength();
  int page = FPageSize > 0 ? FPageSize : FLargeChange;
  long long span = static_cast<long long>(FMax) - FMin + page;
  int len = span > 0 ? static_cast<int>(static_cast<long long>(track) * page / span) : track;
  // Must precede the clamp, whose upper bound would otherwise be below MinThumb.
  if (track < MinThumb) return 0; // no room for a thumb
  return std::clamp(len, MinThumb, track);
}

TRect TScrollBar::ThumbRect() const {
  int len = ThumbLength();
  if (len == 0) return {};
  // Only the track left over by the thumb represents the range. With 87 - 17 = 70 free and arrows
  // of 17, position 50 of 0 to 100 starts the thumb at 17 + 35 = 52.
  int free = TrackLength() - len;
  long long range = static_cast<long long>(FMax) - FMin;
  int at =
      ArrowSize() +
      (range > 0 ? static_cast<int>(free * (static_cast<long long>(FPosition) - FMin) / range) : 0);
  return FKind == sbHorizontal ? Rect(at, 0, at + len, Height()) : Rect(0, at, Width(), at + len);
}

// Inverse of ThumbRect: a start of 52 gives offset 35, and (35 * 100 + 35) / 70 = 50. Dragging
// beyond either end yields FMin or FMax, and a thumb with no room to move yields FMin.
int TScrollBar::PosFromThumb(int ThumbStart) const {
  int free = TrackLength() - ThumbLength();
  if (free <= 0) return FMin;
  long long range = static_cast<long long>(FMax) - FMin;
  int off = std::clamp(ThumbStart - ArrowSize(), 0, free);
  // Rounded to the nearest position so that the thumb lands where the pointer put it.
  return FMin + static_cast<int>((off * range + free / 2) / free);
}

TScrollBar::TPart TScrollBar::PartAt(int X, int Y) const {
  if (!PtInRect(ClientRect(), Point(X, Y))) return TPart::None;
  int along = FKind == sbHorizontal ? X : Y;
  int len = FKind == sbHorizontal ? Width() : Height();
  int arrow = ArrowSize();
  if (along < arrow) return TPart::ArrowLow;
  if (along >= len - arrow) return TPart::ArrowHigh;
  TRect t = ThumbRect();
  // Without a thumb the track has no low or high side, so clicks there do nothing.
  if (IsRectEmpty(t)) return TPart::None;
  int ts = FKind == sbHorizontal ? t.Left : t.Top;
  int te = FKind == sbHorizontal ? t.Right : t.Bottom;
  if (along < ts) return TPart::TrackLow;
  if (along >= te) return TPart::TrackHigh;
  return TPart::Thumb;
}

// ---- scrolling --------------------------------------------------------------------------------

void TScrollBar::DoScroll(TScrollCode Code, int ScrollPos) {
  // The handler sees a proposal already within range. It may change the value through the
  // reference, and SetPosition clamps again.
  ScrollPos = std::clamp(ScrollPos, FMin, FMax);
  TControlRef self = this;
  if (OnScroll) OnScroll(this, Code, ScrollPos);
  if (!self) return;
  SetPosition(ScrollPos);
}

void TScrollBar::Scroll(TScrollCode Code, int TrackPos) {
  switch (Code) {
  case scLineUp:
    DoScroll(Code, FPosition - FSmallChange);
    break;
  case scLineDown:
    DoScroll(Code, FPosition + FSmallChange);
    break;
  case scPageUp:
    DoScroll(Code, FPosition - FLargeChange);
    break;
  case scPageDown:
    DoScroll(Code, FPosition + FLargeChange);
    break;
  case scTop:
    DoScroll(Code, FMin);
    break;
  case scBottom:
    DoScroll(Code, FMax);
    break;
  case scTrack:
  case scPosition:
    DoScroll(Code, TrackPos);
    break;
  case scEndScroll:
    // Proposes the current position, so the end of a gesture moves nothing unless the handler
    // changes the value.
    DoScroll(Code, FPosition);
    break;
  }
}

void TScrollBar::RepeatTick() {
  // The first tick arrives after FirstRepeatMs; from then on the shorter interval applies.
  FRepeat->SetInterval(RepeatMs);
  TPart now = PartAt(FPressPoint.X, FPressPoint.Y);
  switch (FPressed) {
  case TPart::ArrowLow:
    Scroll(scLineUp);
    break;
  case TPart::ArrowHigh:
    Scroll(scLineDown);
    break;
  // The track repeats until the thumb has reached the pointer.
  case TPart::TrackLow:
    // When the thumb covers the pointer, paging pauses but the timer keeps running, so moving the
    // pointer further along resumes it.
    if (now == TPart::TrackLow) Scroll(scPageUp);
    break;
  case TPart::TrackHigh:
    if (now == TPart::TrackHigh) Scroll(scPageDown);
    break;
  default:
    FRepeat->SetEnabled(false);
    break;
  }
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControlRef self = this;
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!self || Button != mbLeft) return;
  FPressed = PartAt(X, Y);
  FPressPoint = {X, Y};
  switch (FPressed) {
  case TPart::ArrowLow:
    Scroll(scLineUp);
    break;
  case TPart::ArrowHigh:
    Scroll(scLineDown);
    break;
  case TPart::TrackLow:
    Scroll(scPageUp);
    break;
  case TPart::TrackHigh:
    Scroll(scPageDown);
    break;
  case TPart::Thumb: {
    TRect t = ThumbRect();
    // Remembering where the thumb was grabbed keeps it from jumping under the pointer. FTrackPos
    // starts at the current position, so a release without movement proposes no change.
    FDragOffset = FKind == sbHorizontal ? X - t.Left : Y - t.Top;
    FTrackPos = FPosition;
    break;
  }
  case TPart::None:
    return;
  }
  if (!self) return;
  if (FPressed != TPart::Thumb) {
    FRepeat->SetInterval(FirstRepeatMs);
    FRepeat->SetEnabled(true);
  }
  Invalidate();
}

void TScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
  TControlRef self = this;
  TCustomControl::MouseMove(Shift, X, Y);
  if (!self) return;
  if (FPressed == TPart::Thumb) {
    int pos = PosFromThumb((FKind == sbHorizontal ? X : Y) - FDragOffset);
    // Compared with the last dragged position, not FPosition, so a handler that overrides the
    // value is not called again until the pointer reaches another position.
    if (pos != FTrackPos) {
      FTrackPos = pos;
      Scroll(scTrack, pos);
    }
  } else if (FPressed != TPart::None) {
    // Keeps the point tested by RepeatTick at the pointer while an arrow or the track is held.
    FPressPoint = {X, Y};
  }
}

void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControlRef self = this;
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (!self || Button != mbLeft || FPressed == TPart::None) return;
  TPart was = FPressed;
  // The press is cleared and the timer stopped before handlers run, so they see a finished
  // gesture. A dragged thumb reports scPosition first, then scEndScroll.
  FPressed = TPart::None;
  FRepeat->SetEnabled(false);
  if (was == TPart::Thumb) Scroll(scPosition, FTrackPos);
  if (!self) return;
  Scroll(scEndScroll);
  if (self) Invalidate();
}

void TScrollBar::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TControlRef self = this;
  TCustomControl::KeyDown(Key, Shift);
  if (!self) return;
  bool horz = FKind == sbHorizontal;
  switch (Key) {
  case VK_LEFT:
  case VK_UP:
    // Accepts only the arrow along the bar's axis: Left when horizontal, Up when vertical. The
    // other returns without a scroll or an scEndScroll.
    if ((Key == VK_LEFT) != horz) return;
    Scroll(scLineUp);
    break;
  case VK_RIGHT:
  case VK_DOWN:
    if ((Key == VK_RIGHT) != horz) return;
    Scroll(scLineDown);
    break;
  case VK_PRIOR:
    Scroll(scPageUp);
    break;
  case VK_NEXT:
    Scroll(scPageDown);
    break;
  case VK_HOME:
    Scroll(scTop);
    break;
  case VK_END:
    Scroll(scBottom);
    break;
  default:
    return;
  }
  if (self) Scroll(scEndScroll);
}

void TScrollBar::WMGetDlgCode(TMessage& Message) {
  // Claims the arrow keys for the bar, which KeyDown turns into line steps.
  Message.Result = DLGC_WANTARROWS;
}

// ---- painting -----------------------------------------------------------------------------------

void TScrollBar::Paint() {
  TCanvas& c = Canvas();
  TRect all = ClientRect();
  // The track is lighter than the buttons, halfway between the face and the highlight.
  TColorRef face = ColorToRGB(clScrollBar), light = ColorToRGB(clBtnHighlight);
  TColorRef track = 0;
  // Averages each 8-bit channel separately so that no carry reaches its neighbour; 0xC0 and 0xFF,
  // for instance, give 0xDF.
  for (int shift : {0, 8, 16})
    track |= ((((face >> shift) & 0xFF) + ((light >> shift) & 0xFF)) / 2) << shift;
  c.Brush().SetColor(static_cast<TColor>(track));
  c.FillRect(all);
  int a = ArrowSize();
  bool horz = FKind == sbHorizontal;
  TRect low = horz ? Rect(0, 0, a, Height()) : Rect(0, 0, Width(), a);
  TRect high =
      horz ? Rect(Width() - a, 0, Width(), Height()) : Rect(0, Height() - a, Width(), Height());
  TColor glyph = Enabled() ? clBtnText : clGrayText;
  DrawRaised(c, low, FPressed == TPart::ArrowLow);
  DrawArrow(c, low, horz ? 0 : 1, glyph);
  DrawRaised(c, high, FPressed == TPart::ArrowHigh);
  DrawArrow(c, high, horz ? 2 : 3, glyph);
  TRect t = ThumbRect();
  // A disabled bar shows no thumb, and a dragged thumb keeps its raised look.
  if (Enabled() && !IsRectEmpty(t)) DrawRaised(c, t, false);
  if (OnPaint) OnPaint(this);
}

} // namespace korva::host
