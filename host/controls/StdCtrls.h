// Standard controls drawn by our own canvas code: TScrollBar and TMemo.
#pragma once

#include "host/controls/Controls.h"
#include "host/core/StringList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korva::host {

class TTimer;

enum class TScrollBarKind { sbHorizontal, sbVertical };
using enum TScrollBarKind;

/// What moved a scroll bar: an arrow (line), the track beside the thumb (page), the
/// thumb being dragged (scTrack) or released (scPosition), Home/End keys (scTop,
/// scBottom), and the end of every gesture (scEndScroll).
enum class TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};
using enum TScrollCode;

using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

/// A scroll bar. Position stays within Min ... Max. Each user action computes a proposed
/// position (line: -/+ SmallChange, page: -/+ LargeChange, thumb: where it is dragged),
/// raises OnScroll with it as a var parameter, and then adopts what the handler left
/// there. OnChange follows every change of Position. The thumb's length shows PageSize
/// (or, when PageSize is 0, LargeChange) against the range.
class TScrollBar : public TCustomControl {
public:
  explicit TScrollBar(TComponent* AOwner);
  ~TScrollBar() override;

  TScrollBarKind Kind() const { return FKind; }
  /// Changing the kind swaps width and height.
  void SetKind(TScrollBarKind Value);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
  void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
  void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
  /// Sets the three at once; raises EInvalidOperation "Scroll bar property out of range"
  /// when AMax < AMin. The position is kept inside the range.
  void SetParams(int APosition, int AMin, int AMax);
  int SmallChange() const { return FSmallChange; }
  void SetSmallChange(int Value) { FSmallChange = Value < 1 ? 1 : Value; }
  /// The page: what page clicks move and, without a PageSize, the thumb's share.
  int LargeChange() const { return FLargeChange; }
  void SetLargeChange(int Value);
  int PageSize() const { return FPageSize; }
  void SetPageSize(int Value);

  /// Performs a scroll action as the user would (tests and keyboard use it).
  void Scroll(TScrollCode Code, int TrackPos = 0);
  /// Geometry for painting and hit tests (client coordinates).
  TRect ThumbRect() const;
  int ArrowSize() const;

  TScrollEvent OnScroll;
  TNotifyEvent OnChange;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void WMGetDlgCode(TMessage& Message) override;

private:
  enum class TPart { None, ArrowLow, ArrowHigh, TrackLow, TrackHigh, Thumb };
  TPart PartAt(int X, int Y) const;
  int TrackLength() const;
  int ThumbLength() const;
  int PosFromThumb(int ThumbStart) const;
  void DoScroll(TScrollCode Code, int ScrollPos);
  void RepeatTick();

  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0, FMax = 100, FPosition = 0;
  int FSmallChange = 1, FLargeChange = 1, FPageSize = 0;
  TPart FPressed = TPart::None;
  TPoint FPressPoint;  ///< where the pressed part was pressed
  int FDragOffset = 0; ///< pointer to thumb start while the thumb is dragged
  int FTrackPos = 0;   ///< the position the dragged thumb stands for
  std::unique_ptr<TTimer> FRepeat;
};

/// What `SetScrollInfo` sets (fMask: SIF_ bits).
struct TScrollInfo {
  std::uint32_t cbSize = 28;
  std::uint32_t fMask = 0;
  int nMin = 0;
  int nMax = 0;
  std::uint32_t nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr std::uint32_t SIF_RANGE = 0x1;
inline constexpr std::uint32_t SIF_PAGE = 0x2;
inline constexpr std::uint32_t SIF_POS = 0x4;
inline constexpr std::uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS;

/// Sets the range, page or position of a scroll bar control (Bar must be SB_CTL: our
/// bars are controls of their own); returns the new position. Redraw repaints the bar.
int SetScrollInfo(TScrollBar& ScrollBar, int Bar, const TScrollInfo& Info, bool Redraw);

/// A multi-line text editor: caret, selection with mouse and Shift+keys, word wrap,
/// insertion, deletion, line breaks. Text is UTF-8; every position (SelStart,
/// SelLength) counts characters, a line break counting as the two characters CR LF, so
/// `Text()` is the lines joined with "\r\n".
class TMemo : public TCustomControl {
public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;

  /// The lines; changing them directly updates the editor.
  TStringList& Lines() { return *FLines; }
  const TStringList& Lines() const { return *FLines; }
  /// The lines joined with "\r\n" (no break after the last line).
  std::string Text() const override;
  void SetText(const std::string& Value) override;

  /// Caret position and selection: the selection runs from SelStart for SelLength
  /// characters; the caret is at its end where the user extended it.
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  std::string SelText() const;
  /// Replaces the selection with Value (UTF-8, line breaks allowed); the caret follows.
  void SetSelText(const std::string& Value);
  void SelectAll();
  void ClearSelection() { SetSelText(""); }
  /// Position of the caret (in characters) and of the selection's other end.
  int CaretPos() const { return FCaret; }
  /// Line and column (both from 0) of a character position.
  TPoint PosToLineCol(int Pos) const;
  int LineColToPos(int Line, int Col) const;

  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  /// Tab inserts a tab character instead of moving the focus.
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  /// Enter inserts a line break (default true).
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  /// Index of the first display line shown (scrolled).
  int TopLine() const { return FTopLine; }

  /// Display lines after wrapping: the character position where each starts.
  struct TDisplayLine {
    int Line;  ///< logical line
    int Start; ///< column where it starts
    int Count; ///< characters on it
  };
  const std::vector<TDisplayLine>& DisplayLines();
  /// The character position nearest to a client point.
  int PosAtPoint(int X, int Y);
  /// The client point of the caret's top.
  TPoint CaretPoint();

  TNotifyEvent OnChange;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void WMGetDlgCode(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  /// Raises OnChange.
  virtual void Change();

private:
  void LinesChanged(TObject*);
  void SyncFromLines();
  void SyncToLines();
  void Replace(int From, int To, const std::u32string& With);
  void MoveCaret(int Pos, bool Extend);
  void Relayout();
  void ScrollToCaret();
  int LineHeight();
  int TextLeft() const;
  int TextTop() const;
  int DisplayLineOf(int Pos);
  int LineStart(int Line) const;
  int TotalLength() const;
  int ColumnX(const TDisplayLine& D, int Col);
  int PosOnDisplayLine(int Index, int X);

  std::unique_ptr<TStringList> FLines;
  std::vector<std::u32string> FText; ///< the lines as code points
  int FCaret = 0;                    ///< caret position
  int FAnchor = 0;                   ///< other end of the selection
  int FGoalX = -1;                   ///< x the caret keeps on Up/Down
  bool FWordWrap = true;
  bool FReadOnly = false;
  bool FWantTabs = false;
  bool FWantReturns = true;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  int FTopLine = 0;
  bool FLayoutValid = false;
  std::vector<TDisplayLine> FDisplay;
  bool FSyncing = false;
  bool FSelecting = false;
};

} // namespace korva::host
