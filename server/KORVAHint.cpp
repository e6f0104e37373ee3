/*
 * Runs a delayed, self-hiding pop-up from one timer and one flag, FWaiting, which tells whether
 * the next tick shows or hides. A new target stores its text and screen rectangle, then arms the
 * short pause or, when FWaiting is already false, goes straight to DoHint. DoHint reloads the
 * settings, lets the application's handler edit the stored text and rectangle, and activates the
 * window, which normally arms the hide pause.
 */
#include "server/KORVAHint.h"

#include "host/controls/ExtCtrls.h"
#include "host/controls/Messages.h"
#include "host/datetime/DateTime.h"
#include "server/KORVAAppt.h"
#include "server/KORVAControl.h"
#include "server/KORVADate_p.h"

#include <algorithm>

namespace korva {

// ----- settings --------------------------------------------------------------------------

TKORVAHintProps::TKORVAHintProps(TKORVAControl* Control) : FControl(Control) {}

void TKORVAHintProps::SetHintColor(TColor Value) {
  if (Value == FHintColor) return;
  FHintColor = Value;
  Change();
}

void TKORVAHintProps::SetHintHidePause(int Value) {
  // Clamped before the comparison, so -5 on a setting already at -1 is no change and Change is not
  // called.
  Value = std::max(Value, -1);
  if (Value == FHintHidePause) return;
  FHintHidePause = Value;
  Change();
}

void TKORVAHintProps::SetHintPause(int Value) {
  Value = std::max(Value, -1);
  if (Value == FHintPause) return;
  FHintPause = Value;
  Change();
}

void TKORVAHintProps::Assign(const host::TPersistent* Source) {
  auto* src = dynamic_cast<const TKORVAHintProps*>(Source);
  if (!src) {
    host::TPersistent::Assign(Source);
    return;
  }
  // Written directly rather than through the setters, so Change runs once for the whole copy.
  FHintColor = src->FHintColor;
  FHintHidePause = src->FHintHidePause;
  FHintPause = src->FHintPause;
  Change();
}

host::TPersistent* TKORVAHintProps::GetOwner() const {
  return FControl;
}

// ----- hint window -----------------------------------------------------------------------

// The state PrepTimer(true) gives (waiting, the short pause armed, the timer off) is set
// directly: there is no window to hide yet, and an overridden ReleaseHandle must not run
// on a half-built object.
TKORVAHint::TKORVAHint(TKORVAControl* Control)
    : host::THintWindow(Control), FTimer(std::make_unique<host::TTimer>(nullptr)),
      FControl(Control) {
  FTimer->SetEnabled(false);
  FTimer->SetInterval(static_cast<unsigned>(FShortPause));
  FTimer->SetOnTimer([this](TObject* Sender) { TimerOnTimer(Sender); });
}

// Defined here because the header only forward-declares TTimer, and unique_ptr needs the complete
// type to delete it.
TKORVAHint::~TKORVAHint() = default;

bool TKORVAHint::TimerEnabled() const {
  return FTimer->Enabled();
}
int TKORVAHint::TimerInterval() const {
  return static_cast<int>(FTimer->Interval());
}

void TKORVAHint::CreateParams(host::TCreateParams& Params) {
  host::THintWindow::CreateParams(Params);
  Params.WindowClassStyle &= ~host::CS_SAVEBITS;
}

void TKORVAHint::PrepTimer(bool Waiting) {
  ReleaseHandle();
  FWaiting = Waiting;
  // A timer of interval 0 never ticks: a pause of 0 (or less) must still show, and hide.
  FTimer->SetInterval(static_cast<unsigned>(std::max(Waiting ? FShortPause : FPause, 1)));
}

void TKORVAHint::TimerOnTimer(TObject*) {
  // Makes each pause a single tick. DoHint(false) turns the timer on again through ActivateHint;
  // if it shows nothing, the timer stays off and FWaiting stays true until a new target arms it.
  FTimer->SetEnabled(false);
  if (FWaiting) {
    DoHint(false);
  } else {
    ReleaseHandle();
    PrepTimer(true);
  }
}

void TKORVAHint::PropertyCheck() {
  if (!FHintProps) return;
  host::TApplication& app = host::Application();
  SetColor(FHintProps->HintColor() == clDefault ? app.HintColor() : FHintProps->HintColor());
  // Read before ActivateHint calls PrepTimer(false), so a changed hide pause applies to the hint
  // about to show. The short pause below first counts at the next PrepTimer(true).
  FPause = FHintProps->HintHidePause() == -1 ? app.HintHidePause() : FHintProps->HintHidePause();
  FShortPause = FHintProps->HintPause() == -1 ? app.HintPause() : FHintProps->HintPause();
}

void TKORVAHint::DoHint(bool UseBaseActivation) {
  PropertyCheck();
  if (OnShowKORVAHint) OnShowKORVAHint(this, FHintType, FHintRect, FHintText);
  if (host::IsRectEmpty(FHintRect) || FHintText.empty()) return;
  if (UseBaseActivation)
    host::THintWindow::ActivateHint(FHintRect, FHintText);
  else
    ActivateHint(FHintRect, FHintText);
}

void TKORVAHint::ActivateHint(const host::TRect& Rect, const std::string& Text) {
  // Must come before the base call: PrepTimer releases the handle and would take down the window
  // just shown.
  PrepTimer(false);
  host::THintWindow::ActivateHint(Rect, Text);
  FTimer->SetEnabled(false);
  FTimer->SetEnabled(true);
}

void TKORVAHint::ReleaseHandle() {
  // FWaiting is left alone, so after a plain release in the showing phase the next target still
  // shows at once. PrepTimer(true) brings the short pause back.
  FTimer->SetEnabled(false);
  host::THintWindow::ReleaseHandle();
}

void TKORVAHint::DropAppt(TKORVAAppt* Appt) {
  if (!FCurAppt || (Appt && Appt != FCurAppt)) return;
  // Forgotten even while a range hint is up, since StartEndHint leaves FCurAppt set; the range
  // window itself stays.
  FCurAppt = nullptr;
  if (FHintType == shtAppt) PrepTimer(true); // hides, and waits the short pause again
}

void TKORVAHint::SetHintText(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                             TDateTime EndTime, const std::string& Text, bool ShowTimes,
                             bool ShowText) {
  std::string result;
  if (ShowTimes) {
    const std::string& dateFmt = FControl->DateFormat();
    const std::string& timeFmt = FControl->TimeFormat();
    const bool days = detail::DayOf(StartDate) != detail::DayOf(EndDate);
    if (days) result = host::FormatDateTime(dateFmt, StartDate) + " ";
    result += host::FormatDateTime(timeFmt, StartTime) + " - ";
    if (days) result += host::FormatDateTime(dateFmt, EndDate) + " ";
    result += host::FormatDateTime(timeFmt, EndTime);
  }
  if (ShowText) {
    if (!result.empty()) result += "\r\n";
    result += Text;
  }
  FHintText = result;
}

host::TRect TKORVAHint::ScreenHintRect(int X, int Y) {
  // Measures FHintText, so SetHintText must run first. A measured (0, 0, 80, 20) at screen point
  // (300, 200) becomes (300, 200, 380, 220).
  host::TRect r = CalcHintRect(FControl->Width(), FHintText, nullptr);
  const host::TPoint at = FControl->ClientToScreen(host::Point(X, Y));
  host::OffsetRect(r, at.X - r.Left, at.Y - r.Top);
  return r;
}

void TKORVAHint::ApptHint(TKORVAAppt* Appt, int X, int Y, bool ShowTimes, bool ShowText,
                          bool KeepLineBreaks) {
  if (Appt == FCurAppt) return;
  FHintType = shtAppt;
  const bool showNow = !FWaiting;
  // Forgets the last cell, so that going back to it is not taken for a repeat in CellHint.
  FLastCol = FLastRow = -100;
  FCurAppt = Appt;
  if (!Appt) {
    ReleaseHandle();
    PrepTimer(true);
    return;
  }
  std::string text = Appt->Description();
  if (!KeepLineBreaks)
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
        text.end());
  SetHintText(Appt->StartDate(), Appt->EndDate(), Appt->StartTime(), Appt->EndTime(), text,
              ShowTimes, ShowText);
  FHintRect = ScreenHintRect(X, Y);
  if (showNow) {
    DoHint(false);
  } else {
    PrepTimer(true);
    FTimer->SetEnabled(true);
  }
}

void TKORVAHint::StartEndHint(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                              TDateTime EndTime, int X, int Y, bool) {
  FHintType = shtStartEnd;
  SetHintText(StartDate, EndDate, StartTime, EndTime, "", true, false);
  FHintRect = ScreenHintRect(X, Y);
  // This branch bypasses DoHint, so neither the handler nor the settings are consulted while a
  // visible range is updated.
  if (IsShowing()) {
    // The rectangle was measured for the new range, so the window must show it too.
    SetCaption(FHintText);
    SetBoundsRect(FHintRect);
  } else
    DoHint(true);
}

void TKORVAHint::CellHint(int Row, int Col, const std::string& Text, const host::TRect& Rect) {
  // A repeat is ignored only while the timer runs: once the hint has hidden itself, the same cell
  // arms it again.
  if (Row == FLastRow && Col == FLastCol && FTimer->Enabled()) return;
  FHintType = shtCell;
  FCurAppt = nullptr;
  ReleaseHandle();
  FLastCol = Col;
  FLastRow = Row;
  const bool showNow = !FWaiting;
  FHintText = Text;
  if (Text.empty()) {
    ReleaseHandle();
    PrepTimer(true);
    return;
  }
  const host::TPoint tl = FControl->ClientToScreen(Rect.TopLeft());
  const host::TPoint br = FControl->ClientToScreen(Rect.BottomRight());
  const host::TRect m = CalcHintRect(FControl->Width(), Text, nullptr);
  const int w = m.Width(), h = m.Height();
  const int cw = br.X - tl.X, ch = br.Y - tl.Y;
  // A cell from 100 to 200 on screen and a text 40 wide give Left 99 + 30 = 129 and Right 168. A
  // text 140 wide makes the half-difference -20 and overhangs both sides, from 79 to 218.
  FHintRect.Left = tl.X - 1 + (cw - w) / 2;
  FHintRect.Top = tl.Y - 1 + (ch - h) / 2;
  FHintRect.Right = FHintRect.Left + w - 1;
  FHintRect.Bottom = FHintRect.Top + h - 1;
  if (showNow) {
    DoHint(false);
  } else {
    PrepTimer(true);
    FTimer->SetEnabled(true);
  }
}

} // namespace korva
