// TKORVAHintProps and TKORVAHint: the delayed, self-hiding pop-up a client control shows
// over an appointment, a range being selected or dragged, or a cell.
#pragma once

#include "host/controls/Forms.h"
#include "server/KORVAServerFwd.h"

#include <memory>
#include <string>

namespace korva::host {
class TTimer;
}

namespace korva {

/// Lets the application change a hint's text and screen rectangle before it shows; an
/// empty text or rectangle suppresses it. Sender is the hint window.
using TShowKORVAHintEvent = std::function<void(TObject* Sender, TKORVAHintType HintType,
                                               host::TRect& HintRect, std::string& HintText)>;

/// The hint settings a control publishes. `clDefault` and -1 take the host application's
/// hint colour and pauses. The hint window reads them each time it shows.
class TKORVAHintProps : public host::TPersistent {
public:
  /// Control: the control that owns the settings.
  explicit TKORVAHintProps(TKORVAControl* Control);

  TColor HintColor() const { return FHintColor; }
  void SetHintColor(TColor Value);
  /// Milliseconds a shown hint stays; values below -1 become -1.
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int Value);
  /// Milliseconds before a hint shows; values below -1 become -1.
  int HintPause() const { return FHintPause; }
  void SetHintPause(int Value);
  TKORVAControl* Control() const { return FControl; }

  /// From another TKORVAHintProps: its three values, then `Change`.
  void Assign(const host::TPersistent* Source) override;
  /// Called after every change; nothing in this class.
  virtual void Change() {}
  host::TPersistent* GetOwner() const override;

private:
  TColor FHintColor = clDefault;
  int FHintHidePause = -1;
  int FHintPause = -1;
  TKORVAControl* FControl;
};

/// The hint window of a client control. A target (`ApptHint`, `CellHint`) arms a timer
/// with the short pause; its tick shows the hint and re-arms it with the pause, whose
/// tick hides it again. While a hint shows, a new target replaces it at once.
/// `StartEndHint` shows at once and stays until released.
class TKORVAHint : public host::THintWindow {
public:
  /// Owned by Control, whose formats and coordinates it uses. Starts waiting, with the
  /// short pause 1000 ms and the pause 3000 ms.
  explicit TKORVAHint(TKORVAControl* Control);
  ~TKORVAHint() override;

  /// Hides any window, stops the timer, then shows Text at Rect and starts the hide timer.
  void ActivateHint(const host::TRect& Rect, const std::string& Text) override;
  /// The timer's tick: shows the waiting hint, or hides the shown one and waits again.
  virtual void TimerOnTimer(TObject* Sender);
  /// Describes Appt (nil hides) at client point (X, Y) of the control: its times (when
  /// ShowTimes) and its description (when ShowText, line breaks dropped unless
  /// KeepLineBreaks). The same appointment again does nothing.
  virtual void ApptHint(TKORVAAppt* Appt, int X, int Y, bool ShowTimes, bool ShowText,
                        bool KeepLineBreaks);
  /// Shows the range at client point (X, Y) at once, without a hide timer; a showing
  /// hint is only moved. The last argument is not used.
  void StartEndHint(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime, TDateTime EndTime,
                    int X, int Y, bool Unused);
  /// Shows Text centred on the cell Rect (client coordinates); empty text hides.
  void CellHint(int Row, int Col, const std::string& Text, const host::TRect& Rect);
  /// Stops the timer and hides the window.
  void ReleaseHandle() override;
  /// Appt is being freed (null: every appointment of the control's old server may be):
  /// the hint forgets it, and an appointment hint about it hides and waits again, so a
  /// freed appointment is never shown and a new one at its address is not mistaken for it.
  void DropAppt(TKORVAAppt* Appt);
  /// Composes the text: dates (when the days differ) and times with the control's
  /// formats, joined by " - ", then a line break and Text.
  void SetHintText(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime, TDateTime EndTime,
                   const std::string& Text, bool ShowTimes, bool ShowText);
  /// Shows the composed hint now, through the base activation (no hide timer) or the own.
  void DoHint(bool UseBaseActivation);
  /// Hides, then arms the timer for showing (true) or hiding (false); the timer stays off.
  void PrepTimer(bool Waiting);

  int Pause() const { return FPause; }
  void SetPause(int Value) { FPause = Value; }
  int ShortPause() const { return FShortPause; }
  void SetShortPause(int Value) { FShortPause = Value; }
  /// Set by the owning control (its published `OnShowKORVAHint` and settings).
  TShowKORVAHintEvent OnShowKORVAHint;
  TKORVAHintProps* HintProps() const { return FHintProps; }
  void SetHintProps(TKORVAHintProps* Value) { FHintProps = Value; }

  TKORVAControl* Control() const { return FControl; }
  TKORVAAppt* CurrentAppt() const { return FCurAppt; }
  /// True when the next tick shows a hint, false when it hides one.
  bool Waiting() const { return FWaiting; }
  bool TimerEnabled() const;
  int TimerInterval() const;
  const host::TRect& HintRect() const { return FHintRect; }
  const std::string& HintText() const { return FHintText; }
  TKORVAHintType HintType() const { return FHintType; }

protected:
  void CreateParams(host::TCreateParams& Params) override;
  /// Applies the settings: colour and both pauses.
  virtual void PropertyCheck();

private:
  host::TRect ScreenHintRect(int X, int Y);
  std::unique_ptr<host::TTimer> FTimer;
  int FPause = 3000;
  int FShortPause = 1000;
  TKORVAHintProps* FHintProps = nullptr;
  TKORVAControl* FControl;
  TKORVAAppt* FCurAppt = nullptr;
  bool FWaiting = true;
  host::TRect FHintRect;
  std::string FHintText;
  int FLastCol = -100;
  int FLastRow = -100;
  TKORVAHintType FHintType = shtAppt;
};

} // namespace korva
