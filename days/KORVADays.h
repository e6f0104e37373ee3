// The day-view grid TKORVADays and everything it owns: one schedule per column (a
// resource name on a date), one time slot per row, appointments as blocks over the rows
// they cover, laid out side by side where they overlap. This is the unit header: it
// brings in the columns, the overlap map, the appearance settings and the error class.
//
// Coordinates are client pixels; rectangles are (Left, Top, Right, Bottom) with Right and
// Bottom exclusive. Columns count 0 ... count-1 with -1 for the row header; rows count
// 0 ... RowCount-1 from midnight with -1 for the column header and -2 for the group header
// band; -3 in a hit test is beyond the last column or row.
//
// Decisions of this implementation where the design leaves the choice:
// - Hours and minutes come from the host's time decoding, which rounds to the
//   millisecond: 10:00 less one second decodes as 09:59:59, so an appointment ending at
//   10:00 ends in the row of 09:59 (`TimeToRow`, `AdjustEndTime`).
// - `AdjustEndTime`(00:00) is minus one second; the host decoding reads a negative time
//   by its magnitude (00:00:01), so an appointment ending exactly at the midnight that
//   starts a column's day ends in row 0, inside 0 ... RowCount-1.
// - `RowToTime` gives 23:59:59.999 for every negative row too (the hour of a negative
//   minute count truncates to 0 and would otherwise give an invalid time).
// - The focus writes take the input focus only when the grid can take it (visible and
//   enabled on a shown form); the value is stored either way.
// - Removing columns while the grid has no input focus corrects a stored focused column
//   beyond the last one to the last column, quietly (the read is -1 without the focus
//   anyway); `FocusedCol` and `FocusedSchedule` never index a missing column.
// - Loading: an active template rebuilds its columns in `Loaded` as on a new grid and the
//   `LeftCol` read from the file is taken up again afterwards; a file that lists columns
//   without a `LeftCol` shows them from the first; without columns `LeftCol` is written
//   as -1 (a value kept from removed columns would not read back).
// - A scroll bar's position is set before its range (`Loaded`, `TopRow`): the range is
//   widened to hold it until the scroll-bar parameters set it.
// - The request-refresh message rebuilds the layout of the columns it names and then
//   repaints, without the full rebuild of `RefreshControl` a second time.
// - Giving the grid a server connects the columns it already has. After a form file is
//   read and on a new server the columns connect as one batch: each is laid out once
//   and the grid repaints once.
// - The row height asked for is kept: a grid made too small for it shows shorter rows
//   and gives the height back as it grows (`Resize`).
// - A block that is not selected has no bottom grab handle, and its text may use that
//   room: a block one row high shows its line at the usual row heights.
// - Each owner-draw event's handler may leave the canvas as it likes: its pen, brush,
//   font, clip and origin are put back when the handler returns.
#pragma once

#include "days/ApptMap.h"
#include "days/KORVADaysAttrs.h"
#include "days/KORVADaysCols.h"
#include "days/KORVADaysError.h"
#include "host/controls/StdCtrls.h"
#include "host/graphics/Bitmap.h"
#include "server/KORVAControl.h"
#include "server/KORVAHint.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korva {

class TKORVADays;

/// The grid's current mouse operation (also the result of its drag test).
enum TKORVADaysState {
  agsNormal,
  agsSizeCol,
  agsSizeRow,
  agsSizeColHdr,
  agsSizeRowHdr,
  agsMoveCol,
  agsSizeAppt,
  agsMoveAppt
};

/// Behaviour switches of the grid.
enum TKORVADaysOption {
  agoSizeCols,
  agoSizeRows,
  agoSizeColHdr,
  agoSizeRowHdr,
  agoMoveCols,
  agoSizeAppt,
  agoMoveAppt,
  agoSnapMove,
  agoSnapSize,
  agoEditing,
  agoShowPics,
  agoShowText,
  agoShowApptHints,
  agoShowColHdrHints,
  agoShowSelHint,
  agoEnforceMaxColWidth,
  agoQuickEntry,
  agoFormattedDesc
};
using TKORVADaysOptions = host::TSet<TKORVADaysOption>;
/// The options of a new grid (bits $5E6F).
inline constexpr TKORVADaysOptions DefaultDaysOptions{
    agoSizeCols, agoSizeRows, agoSizeColHdr, agoSizeRowHdr,    agoSizeAppt,   agoMoveAppt,
    agoEditing,  agoShowPics, agoShowText,   agoShowApptHints, agoShowSelHint};

/// What the group header band above the column headers groups by.
enum TKORVADaysGrouping { grNone, grDate, grResource, grCustom };

/// How column titles are fitted into their headers.
enum TColTitleStyle { ctsSingleClip, ctsSingleEllipsis, ctsMultiClip, ctsMultiEllipsis, ctsHide };

/// Row header: one time label per row, or a ruler with hour labels and minute ticks.
enum TRowHdrType { rhGrid, rhFancy };

/// The four corners of the grid that its headers and scroll bars leave.
enum TKORVADaysCorner { agcTopLeft, agcTopRight, agcBottomLeft, agcBottomRight };

/// Which of the grid's scroll bars are shown.
enum TVisibleScrollBar { vsbHorz, vsbVert };
using TVisibleScrollBars = host::TSet<TVisibleScrollBar>;

/// A hit-test result of `PtToCell`.
struct TKORVADaysCoord {
  /// Column index; -1 in the row header, -3 right of the last column.
  int Col = -3;
  /// Row index; -1 in the column header, -2 in the group band, -3 below the last row.
  int Row = -3;
  /// Offset from the left edge of the column (the point's x in the row header); -100
  /// when not computed.
  int XOffset = -100;
  /// Offset from the top edge of the row or column header (the point's y in the group
  /// band); -100 when not computed.
  int YOffset = -100;
  /// The point itself.
  int X = 0;
  int Y = 0;
  /// The column's connected schedule (null for no column or no connection).
  TKORVASched* Schedule = nullptr;
  /// The appointment block under the point, or null.
  TKORVAAppt* Appt = nullptr;
  /// Col >= 0 and Row >= 0.
  bool Valid = false;
};

// Events of the grid (var parameters are references the handler may change).
using TGranChangingEvent = std::function<void(TObject* Sender, int& NewGran)>;
using TVarApptEvent = std::function<void(TObject* Sender, TKORVAAppt*& Appt)>;
using TSelectApptEvent =
    std::function<void(TObject* Sender, TKORVAAppt* OldSel, TKORVAAppt* NewSel)>;
using TDateChangingEvent = std::function<void(TObject* Sender, TDate& NewDate)>;
using TUpdateTitlesEvent = std::function<void(TObject* Sender, TKORVADaysCol* Col,
                                              std::string& NewGroupTitle, std::string& NewTitle)>;
using TDragRowColEvent =
    std::function<void(TObject* Sender, int Index, int& NewInfo, bool& Confirm)>;
using TSizeApptEvent =
    std::function<void(TObject* Sender, TKORVAAppt* Appt, TDateTime& NewEndDT, bool& Confirm)>;
/// Raised without a sender.
using TDropApptEvent = std::function<void(TKORVAAppt* Appt, const std::string& SchedName,
                                          TDate NewStartDate, TTime NewStartTime, TDate NewEndDate,
                                          TTime NewEndTime, bool Share, bool& Confirm)>;
using TDrawApptEvent = std::function<void(TObject* Sender, host::TCanvas* aCanvas,
                                          host::TRect aRect, TKORVAAppt* Appt, bool Selected)>;
using TDrawApptBarEvent =
    std::function<void(TObject* Sender, host::TCanvas* aCanvas, TKORVAAppt* Appt, int Col,
                       host::TRect BarRect, host::TRect TimeStampRect)>;
using TDrawGrabHandleEvent = std::function<void(
    TObject* Sender, host::TCanvas* aCanvas, host::TRect aRect, TKORVAAppt* Appt, bool TopHandle)>;
using TDrawHdrEvent = std::function<void(TObject* Sender, host::TCanvas* aCanvas, host::TRect aRect,
                                         int Index, bool Selected)>;
using TDrawCornerEvent = std::function<void(TObject* Sender, host::TCanvas* aCanvas,
                                            host::TRect aRect, TKORVADaysCorner Corner)>;
using TDrawDataCellEvent = std::function<void(TObject* Sender, host::TCanvas* aCanvas,
                                              host::TRect aRect, int Col, int Row)>;
using TFailEditorEvent = std::function<void(TObject* Sender, int Col, TKORVAAppt* Appt,
                                            host::TRect& EditorBounds, bool& Fail)>;
using TCreateQuickEntryEvent =
    std::function<void(TObject* Sender, std::string& ApptID, TDate& StartDate, TTime& StartTime,
                       TDate& EndDate, TTime& EndTime, bool& Confirm)>;

/// One picture of an appointment block: where it is drawn (block coordinates) and from
/// which image list (not owned).
struct TDrawPicInfo {
  host::TCustomImageList* Images = nullptr;
  int Index = -1;
  int Left = 0;
  int Top = 0;
};
/// The pictures of one block in drawing order.
using TDrawPicList = std::vector<TDrawPicInfo>;

/// One of the grid's two scroll bars: not drawn at design time, flat, and its thumb shows
/// the page (`LargeChange`) against the range.
class TKORVADaysScrollBar : public host::TScrollBar {
public:
  explicit TKORVADaysScrollBar(host::TComponent* AOwner);
  /// The page, a 16-bit number; writing it updates the thumb (`UpdateRange`).
  virtual int GetLargeChange() const;
  virtual void SetLargeChange(int Value);
  /// Hands the page to the bar's own scroll information; the bar is redrawn with the next
  /// paint.
  virtual void UpdateRange();

protected:
  /// A recreated window keeps its page.
  void CreateWnd() override;
  /// At design time the bar takes the mouse itself.
  void CMDesignHitTest(host::TMessage& Message) override;

private:
  /// Marks the bar for the next paint.
  void RedrawLater();
};

/// The borderless memo laid over an appointment's text while its description is edited.
class TInPlaceApptEditor : public host::TMemo {
public:
  /// Owned by and parented to the grid, invisible.
  explicit TInPlaceApptEditor(TKORVADays* Grid);
  /// The appointment being edited (set when an edit starts, never cleared).
  TKORVAAppt* Appt() const { return FAppt; }
  void SetAppt(TKORVAAppt* Value) { FAppt = Value; }
  /// True from Esc to the following exit: the text is not stored.
  bool Cancelled() const { return FCancelled; }
  /// The Enter of the key that opened the editor types no line break when its character
  /// follows (Alt+Enter on window systems that send one).
  void SkipEnterChar() { FSkipEnter = true; }

protected:
  /// Esc abandons the edit.
  void KeyDown(std::uint16_t& Key, host::TShiftState Shift) override;
  /// Leaving the editor stores the text (unless abandoned) and gives the focus back.
  void DoExit() override;
  /// The character of the key that opened the editor is not typed.
  void KeyPress(char32_t& Key) override;
  void KeyUp(std::uint16_t& Key, host::TShiftState Shift) override;

private:
  TKORVADays* FGrid;
  TKORVAAppt* FAppt = nullptr;
  bool FCancelled = false;
  bool FSkipEnter = false;
};

/// The day-view grid.
class TKORVADays : public TKORVAControl {
public:
  explicit TKORVADays(host::TComponent* AOwner);
  /// Frees the owned objects in their order; the columns release their schedules while
  /// the server link still exists.
  ~TKORVADays() override;

  /// The version of the grid: 1.2.0.
  static void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release);
  static std::string VerStr();

  // ---- published settings -----------------------------------------------------------------
  host::TBorderStyle BorderStyle() const { return FBorderStyle; }
  /// Recreates the window (the frame comes from the window style).
  void SetBorderStyle(host::TBorderStyle Value);
  /// Columns share the data-area width evenly.
  bool AutoSizeCols() const { return FAutoSizeCols; }
  void SetAutoSizeCols(bool Value);
  /// Minutes per row: a divisor of 60; other values become the next lower divisor.
  int Granularity() const { return FGranularity; }
  void SetGranularity(int Value);
  /// Height of the column header row, 1 ... the client height without scroll bars.
  int ColHdrHeight() const { return FColHdrHeight; }
  void SetColHdrHeight(int Value);
  TKORVADaysCols* Cols() const { return FCols.get(); }
  /// Copies Value's columns.
  void SetCols(const TKORVADaysCols* Value);
  /// The width a new column gets while `AutoSizeCols` is off.
  int DefColWidth() const { return FDefColWidth; }
  void SetDefColWidth(int Value) { FDefColWidth = Value; }
  /// At least 5; narrower columns are widened to it.
  int MinColWidth() const { return FMinColWidth; }
  void SetMinColWidth(int Value);
  /// At least 5; a lower `RowHeight` is raised to it.
  int MinRowHeight() const { return FMinRowHeight; }
  void SetMinRowHeight(int Value);
  TKORVADaysOptions Options() const { return FOptions; }
  void SetOptions(TKORVADaysOptions Value);
  /// Width of the row header, 1 ... the client width without scroll bars.
  int RowHdrWidth() const { return FRowHdrWidth; }
  void SetRowHdrWidth(int Value);
  /// Height of every row: at most the data-area height, at least `MinRowHeight`, and
  /// small enough that a whole day stays within 32767 pixels. The height asked for is
  /// kept: one cut to a grid too small for it comes back as the grid grows.
  int RowHeight() const { return FRowHeight; }
  void SetRowHeight(int Value);
  /// The column template, edited in place.
  TKORVADaysTemplate* Template() const { return FTemplate.get(); }
  TKORVADaysGrouping Grouping() const { return FGrouping; }
  /// Re-derives every title; switching the band on or off realigns the scroll bars.
  void SetGrouping(TKORVADaysGrouping Value);
  /// Height of the group header band, 0 ... the client height without scroll bars.
  int GroupHdrHeight() const { return FGroupHdrHeight; }
  void SetGroupHdrHeight(int Value);
  // Appearance objects: the setters copy the given object (Assign) and repaint.
  TKORVADaysApptAttr* ApptAttr() const { return FApptAttr.get(); }
  void SetApptAttr(const TKORVADaysApptAttr* Value);
  TKORVADaysApptAttr* SelApptAttr() const { return FSelApptAttr.get(); }
  void SetSelApptAttr(const TKORVADaysApptAttr* Value);
  TKORVADaysHdrAttr* HdrAttr() const { return FHdrAttr.get(); }
  void SetHdrAttr(const TKORVADaysHdrAttr* Value);
  TKORVADaysHdrAttr* SelHdrAttr() const { return FSelHdrAttr.get(); }
  void SetSelHdrAttr(const TKORVADaysHdrAttr* Value);
  TKORVADaysFancyRowHdrAttr* FancyRowHdrAttr() const { return FFancyRowHdrAttr.get(); }
  void SetFancyRowHdrAttr(const TKORVADaysFancyRowHdrAttr* Value);
  TKORVADaysFancyRowHdrAttr* SelFancyRowHdrAttr() const { return FSelFancyRowHdrAttr.get(); }
  void SetSelFancyRowHdrAttr(const TKORVADaysFancyRowHdrAttr* Value);
  TSelCellAttr* SelCellAttr() const { return FSelCellAttr.get(); }
  void SetSelCellAttr(const TSelCellAttr* Value);
  TKORVADaysApptBar* ApptBar() const { return FApptBar.get(); }
  void SetApptBar(const TKORVADaysApptBar* Value);
  /// Gap at the right of every appointment block; at least 0.
  int ApptBuffer() const { return FApptBuffer; }
  void SetApptBuffer(int Value);
  TColTitleStyle ColTitleStyle() const { return FColTitleStyle; }
  void SetColTitleStyle(TColTitleStyle Value);
  TKORVADaysGrabHandles* GrabHandles() const { return FGrabHandles.get(); }
  void SetGrabHandles(const TKORVADaysGrabHandles* Value);
  TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TColor Value);
  /// Edited in place.
  TKORVADaysPrimeTime* PrimeTime() const { return FPrimeTime.get(); }
  TRowHdrType RowHdrType() const { return FRowHdrType; }
  void SetRowHdrType(TRowHdrType Value);
  /// Edited in place.
  TKORVADaysThresholds* Thresholds() const { return FThresholds.get(); }
  /// The hint window's settings; the setter copies without repainting.
  TKORVAHintProps* KORVAHintProps() const { return FHintProps.get(); }
  void SetKORVAHintProps(const TKORVAHintProps* Value);
  TKORVADaysHdrAttr* GroupHdrAttr() const { return FGroupHdrAttr.get(); }
  void SetGroupHdrAttr(const TKORVADaysHdrAttr* Value);
  TKORVADaysHdrAttr* SelGroupHdrAttr() const { return FSelGroupHdrAttr.get(); }
  void SetSelGroupHdrAttr(const TKORVADaysHdrAttr* Value);
  /// First column shown: -1 without columns, else 0 ... count-1; other values raise
  /// "Column index out of bounds".
  int LeftCol() const { return FLeftCol; }
  void SetLeftCol(int Value);
  /// First row shown: values beyond the last row give the last row; negative values
  /// raise "Row index out of bounds".
  int TopRow() const { return FTopRow; }
  void SetTopRow(int Value);
  /// Re-derives every column title.
  void SetDateFormat(const std::string& Value) override;
  /// The hint window's event slot (the grid keeps no copy).
  const TShowKORVAHintEvent& OnShowKORVAHint() const;
  void SetOnShowKORVAHint(TShowKORVAHintEvent Value);

  // ---- focus, selection, state ------------------------------------------------------------
  /// The focused row while the grid has the input focus, else -1.
  int GetFocusedRow() const;
  int FocusedRow() const { return GetFocusedRow(); }
  /// -1 ... RowCount-1, else "Row index out of bounds"; takes the input focus.
  void SetFocusedRow(int Row);
  /// The focused column while the grid has the input focus, else -1.
  int GetFocusedCol() const;
  int FocusedCol() const { return GetFocusedCol(); }
  /// -1 ... count-1, else "Column index out of bounds"; takes the input focus.
  void SetFocusedCol(int Col);
  /// The focused column's schedule, or null.
  TKORVASched* GetFocusedSchedule() const;
  TKORVASched* FocusedSchedule() const { return GetFocusedSchedule(); }
  TKORVAAppt* SelAppt() const { return FSelAppt; }
  /// Raises OnSelectingAppt (which may replace Appt), then, when it differs, finishes an
  /// edit, raises OnSelectAppt, stores it, raises OnSelectedAppt and repaints.
  void SetSelAppt(TKORVAAppt* Appt);
  /// Selection anchor and end both become P (X column, Y row).
  void SetSelStart(host::TPoint P);
  /// The first and last cells of the cell selection.
  host::TPoint GetSelStart() const;
  host::TPoint GetSelEnd() const;
  host::TPoint SelStart() const { return GetSelStart(); }
  host::TPoint SelEnd() const { return GetSelEnd(); }
  /// The selection is a time range through consecutive days of one schedule.
  bool LinearSelection() const { return FLinearSel; }
  /// The cell where the selection was started and the one it was extended to.
  host::TPoint SelAnchor() const { return FSelAnchor; }
  host::TPoint SelEndCell() const { return FSelEnd; }
  /// Empties the cell selection.
  void ClearSelection() { SetSelStart({-1, -1}); }
  /// The current mouse operation.
  TKORVADaysState State() const { return FState; }
  TVisibleScrollBars VisibleScrollBars() const { return FVisibleScrollBars; }
  void SetVisibleScrollBars(TVisibleScrollBars Value);
  /// A scroll-bar update was skipped while the grid was disabled.
  bool SBParamsPending() const { return FSBParamsPending; }
  /// Client position of the last non-client hit test.
  host::TPoint HitPoint() const { return FHitPoint; }

  // ---- editing ----------------------------------------------------------------------------
  /// The in-place editor is shown.
  bool Editing() const;
  /// agoShowText is set.
  bool CanEdit() const { return FOptions.Contains(agoShowText); }
  /// Stores the editor's text as its appointment's description, posting the
  /// appointment once when the text changed, and hides the editor.
  void FinishEditAppt();
  TInPlaceApptEditor* Editor() const { return FEditor; }
  TKORVAHint* HintWindow() const { return FHint; }
  TKORVADaysScrollBar* VertScrollBar() const { return FVertScrollBar; }
  TKORVADaysScrollBar* HorzScrollBar() const { return FHorzScrollBar; }
  /// The off-screen picture of the last full paint.
  host::TBitmap& PaintBuffer() const { return *FPaintBuffer; }

  // ---- time axis ----------------------------------------------------------------------------
  int RowsPerHour() const { return 60 / FGranularity; }
  int RowCount() const { return RowsPerHour() * 24; }
  /// Start of Row; 23:59:59.999 for rows outside the day.
  TTime RowToTime(int Row) const;
  /// The row holding Time's hour and minute (no range check).
  int TimeToRow(TDateTime Time) const;
  void TimeToTop(TDateTime Time) { SetTopRow(TimeToRow(Time)); }
  /// The time whose row is the last one an appointment ending at Time covers: one second
  /// earlier (negative for 00:00).
  virtual TTime AdjustEndTime(TDateTime Time);
  /// The last second of Row.
  TTime RowEndTime(int Row) const;
  std::uint16_t RowToHour(int Row) const;
  bool RowStartsHour(int Row) const;
  bool RowEndsHour(int Row) const;
  int HourStartRow(std::uint16_t Hour) const;
  int HourEndRow(std::uint16_t Hour) const;
  /// Raise "Row index out of bounds" / "Column index out of bounds".
  void EnsureRow(int Row) const;
  void EnsureCol(int Col) const;
  /// The rows Appt covers in a column of Date: from 0 when it began earlier, to the last
  /// row when it ends later.
  void CalcStartEndRows(TKORVAAppt* Appt, TDateTime Date, int& StartRow, int& EndRow);

  // ---- geometry -----------------------------------------------------------------------------
  /// The client rectangle less the visible scroll bars.
  host::TRect GetAdjClientRect() const;
  /// The part below the headers and right of the row header.
  host::TRect GetDataAreaRect() const;
  int GetDataWidth() const;
  int GetDataHeight() const;
  int PossVisibleRows() const;
  int VisibleRows() const;
  int FullVisibleRows() const;
  int BottomRow() const { return FTopRow + VisibleRows() - 1; }
  int VisibleCols() const;
  int FullVisibleCols() const;
  int RightCol() const { return FLeftCol + VisibleCols() - 1; }
  /// The shown rectangle of a cell or header; empty for anything not shown.
  host::TRect CellRect(int Col, int Row) const;
  /// The rectangle of any cell as if the grid extended without limit.
  host::TRect VirtualCellRect(int Col, int Row) const;
  /// What lies at a client point.
  TKORVADaysCoord PtToCell(int X, int Y) const;
  /// The block of Appt in column Col (virtual coordinates); raises "Map col not found for
  /// appointment" or "Corrupt appointment map" when the layout lacks it at its start row.
  host::TRect GetApptRect(int Col, TKORVAAppt* Appt) const;
  /// The 1-based sub-column under offset X of a column Width wide divided into Count.
  static int LocateDivCol(int X, int Width, int Count);
  /// Scroll so that Row / Col is shown.
  void RowInView(int Row);
  void ColInView(int Col);
  /// The group band's height (0 without grouping) and the headers' total height.
  int CalcGroupHdrHeight() const;
  int CalcGroupColHdrsHeight() const;
  /// The run of adjacent columns with Col's group title.
  void GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const;
  /// The rectangle of Col's whole group in the band.
  host::TRect VirtualGroupHdrRect(int Col) const;

  // ---- scroll bars ----------------------------------------------------------------------------
  /// Places the bars along the edges of the data area.
  void AlignScrollBars();
  /// Shows the bars the content needs; true when that resized auto-sized columns.
  bool CheckSBVis();
  /// Ranges and pages of the shown bars (deferred while the grid is disabled).
  void CheckSBParams();
  /// The scroll event of both bars.
  void ScrollBarScroll(TObject* Sender, host::TScrollCode ScrollCode, int& ScrollPos);
  /// Date navigation through the active template's date (nothing under agtNone).
  void PrevDate();
  void NextDate();
  void GotoDate(TDate Date);
  void ScrollDays(int N);
  void ScrollMonths(int N);
  void ScrollYears(int N);

  // ---- selection and appointment navigation (KORVADaysSelection.cpp) -------------------
  // Decisions here: an end outside the columns or rows raises the index error and keeps
  // the selection; a selection whose cells lie beyond the columns (written before columns
  // were removed) selects nothing; a time range through days selects no row past the last
  // one, so that the cell test and the list of cells agree; the moves of the selected
  // appointment bring the appointment `OnSelectingAppt` let through (or put in its place)
  // into view and onto the cursor, and nothing when it refused.
  /// Selected cells (X column, Y row) and selected column or row indexes, by value; empty
  /// for nothing selected.
  using TDynPointArray = std::vector<host::TPoint>;
  using TDynIntArray = std::vector<int>;
  /// Extends the cell selection to P. Within one column's day, to the neighbouring day of
  /// the same schedule or to another schedule on the same day it always extends (a move
  /// to the next or previous day makes it a time range through the days, one between
  /// schedules makes it a block of rows); further away only when every column between
  /// shows the day after the one before, else the end stays. A cleared selection is not
  /// extended.
  void SetSelEnd(host::TPoint P);
  /// Every coordinate of `SelStart` and `SelEnd` is 0 or more.
  bool ValidSelection() const;
  /// Whether a cell, a column or a row lies in the selection, read by schedule: every
  /// column showing a selected schedule and day is selected alike.
  bool CellIsSelected(const host::TPoint& Cell) const;
  bool ColIsSelected(int Col) const;
  bool RowIsSelected(int Row) const;
  /// The selected cells as (column, row), by column and then row; the selected columns
  /// and rows ascending. Empty without a valid selection.
  TDynPointArray EnumSelCells() const;
  TDynIntArray EnumSelCols() const;
  TDynIntArray EnumSelRows() const;
  /// Select an appointment through `SetSelAppt`, bring it into view and put the cell
  /// cursor on its first cell: the first of the first column that has one, the last of
  /// the last, the next or previous one in layout order from the focused column on
  /// (moving on to the following or preceding columns at a column's end), the first of
  /// the next or previous column that has one. Nothing changes when none is found.
  void SelFirstAppt();
  void SelLastAppt();
  void SelNextAppt();
  void SelPrevAppt();
  void SelFirstApptNextCol();
  void SelFirstApptPrevCol();
  /// Scrolls so that Appt's first row in column Col and the column are shown (nothing
  /// for no appointment or an unconnected column).
  void ApptInView(TKORVAAppt* Appt, int Col);
  /// Collapses the cell selection onto Appt's first cell in column Col and focuses it,
  /// when the column's schedule holds an appointment of Appt's ID.
  void SelApptCell(TKORVAAppt* Appt, int Col);

  // ---- painting (KORVADaysPaint*.cpp) ---------------------------------------------------
  /// The tallest wrapped column title (centred, word-broken in its header less 2 pixels a
  /// side, in the font of its header's attributes) over all columns, shown or not; 0
  /// without columns. For choosing `ColHdrHeight` with the multi-line title styles.
  int GetTallestColTitle(host::TCanvas& Canvas);
  /// Whether any column of Col's group is selected; "Column index out of bounds" for a
  /// column that does not exist.
  bool GroupHdrIsSelected(int Col) const;
  /// The minute label of Row in the ruler row header: the full time ("h:nna/p", or
  /// "h:nn" with `Hr2400`) at the top row when it is inside an hour, at the first row of
  /// the hour of the last fully shown row and on every row with 60-minute rows; ":nn"
  /// elsewhere.
  std::string GetMinorLabel(int Row) const;

  // ---- appointment painting (KORVADaysPaintAppt.cpp) ------------------------------------
  /// Draws the appointments of the shown columns and rows (All false, as `Paint` does), or
  /// of every column and row (All true), each in its schedule's order so that later ones
  /// cover earlier ones.
  void DrawAppts(host::TCanvas& Canvas, bool All);
  /// Draws one block: laid out at (0, 0) in a bitmap of its own size, then copied to its
  /// place on Canvas, cut to the data area. An empty block draws nothing.
  void DrawAppt(host::TCanvas& Canvas, int Col, TKORVAAppt* Appt, int StartRow, int EndRow);
  /// Draws the whole block Rect of Appt on Canvas: fill, frame and, when the block is
  /// larger than the detail thresholds, the bar, pictures and description; then
  /// `OnDrawAppt` and, for the selected block, its grab handles.
  void DrawApptDetail(host::TCanvas& Canvas, host::TRect Rect, TKORVAAppt* Appt, bool Selected,
                      int Col, int StartRow, int EndRow);
  /// The fill colour of a block: the selection colour when Selected and it is not
  /// clDefault, else the appointment's colour, else `ApptAttr`'s.
  TColor GetApptDispColor(TKORVAAppt* Appt, bool Selected) const;
  /// Draws the bar strip BarRect: its colour, the separator at its right, the time stamp,
  /// then `OnDrawApptBar`.
  void DrawApptBar(host::TCanvas& Canvas, TKORVAAppt* Appt, host::TRect BarRect, int Col,
                   int StartRow, int EndRow);
  /// The part of Rect (a bar spanning rows StartRow ... EndRow of column Col) that the
  /// appointment's true start and end take; the whole height for a day it runs through.
  host::TRect CalcTimeStampRect(TKORVAAppt* Appt, host::TRect Rect, int Col, int StartRow,
                                int EndRow) const;
  /// Draws the time stamp Rect in `ApptBar.TimeStampStyle` (nothing for tssNone).
  void DrawTimeStamp(host::TCanvas& Canvas, host::TRect Rect);
  /// Shrinks a block's content rectangle by its margins and the room of the grab handles.
  void AdjustForMargins(host::TRect& Rect) const;
  /// Lays out Appt's pictures (custom ones, then alarm, shared and modified) on one line
  /// from Rect's top-left corner into List; nothing without agoShowPics.
  void CreatePicDrawList(host::TRect Rect, TKORVAAppt* Appt, TDrawPicList& List) const;
  /// Drops the pictures the thresholds do not allow inside Rect, closes up the rest and
  /// gives the height of their line (0 for none).
  void FilterPicDrawList(host::TRect Rect, TDrawPicList& List, int& PicHeight) const;
  /// Whether the description and the pictures are shown in Rect, with the block's font
  /// already on Canvas.
  void CanDrawWhat(host::TCanvas& Canvas, host::TRect Rect, int PicHeight, bool& ShowText,
                   bool& ShowPics) const;
  /// Draws every picture of List where it was laid out.
  void DrawListPics(host::TCanvas& Canvas, host::TRect Rect, const TDrawPicList& List) const;
  /// Empties List.
  static void ClearPicDrawList(TDrawPicList& List);
  /// Draws all of Appt's pictures along Rect's top, unfiltered, and moves Rect.Top below
  /// them.
  void DrawPics(host::TCanvas& Canvas, host::TRect& Rect, TKORVAAppt* Appt) const;
  /// Draws a grab handle (a black-framed box in `GrabHandles.Color`), then
  /// `OnDrawGrabHandle`.
  void DrawGrabHandle(host::TCanvas& Canvas, host::TRect Rect, TKORVAAppt* Appt, bool TopHandle);
  /// Draws a grip of two raised ridges, six pixel rows from Y, over x = X1 ... X2 - 1.
  static void DrawGrabLines(host::TCanvas& Canvas, int Y, int X1, int X2);

  // ---- mouse sizing, moving and drag and drop (KORVADaysMouse.cpp, KORVADaysDrop.cpp) ---
  // The gestures run on one state machine: `BeginDragging` enters a state and draws the
  // outline, `ContinueDragging` moves it, `EndDragging` erases it and applies the result
  // after the confirming event, `CancelDragging` erases it and applies nothing. The keyboard
  // drives the same operations with coordinates of its own making.
  /// What a press at Coord would start (the present state while one runs).
  TKORVADaysState CanDragWhat(const TKORVADaysCoord& Coord) const;
  /// Paints what is pending, enters NewState at Coord and draws the first outline (none for
  /// an appointment move off the data cells). Appt is the appointment moved or sized.
  void BeginDragging(const TKORVADaysCoord& Coord, TKORVADaysState NewState, TKORVAAppt* Appt);
  /// Moves the outline to Coord when the state's rule says it moved.
  void ContinueDragging(const TKORVADaysCoord& Coord, TKORVAAppt* Appt);
  /// Erases the outline and applies the state's result when its event confirms (an
  /// appointment move only erases: the drop applies it, `MoveApptTo`); then `agsNormal`,
  /// except in `agsMoveAppt`.
  void EndDragging(const TKORVADaysCoord& Coord, TKORVAAppt* Appt);
  /// Abandons the gesture in progress: the outline is erased, the hint hidden, the mouse
  /// let go, nothing changes, and the state is `agsNormal`. A drag of this grid is
  /// cancelled. Nothing when no gesture runs.
  void CancelDragging();
  /// Draws (or, drawn again, erases) the outline of the present state at Coord with XOR
  /// on the control's canvas.
  void DrawDrag(const TKORVADaysCoord& Coord, TKORVAAppt* Appt, bool Erase);
  /// The end an appointment being sized gets at the last coordinate.
  TDateTime CalcSizeEndTime(TKORVAAppt* Appt) const;
  /// The range Appt gets when moved to the cell Coord (a data cell; anything else gives
  /// its present range): KeepDate changes only the times of day, KeepTime only the days.
  void CalcMoveStartEnd(TKORVAAppt* Appt, const TKORVADaysCoord& Coord, bool KeepDate,
                        bool KeepTime, TDateTime& NewStart, TDateTime& NewEnd) const;
  /// Moves Appt, taken from SourceSched, to the data cell Coord as a drop does, Shift
  /// holding the modifiers of the gesture (Shift: keep the dates, Alt: keep the times,
  /// Ctrl: share with the target's resource): raises OnDropAppt, then changes range and
  /// schedule names in one step, posted once. False when refused, when nothing would
  /// change, or when Coord is no data cell. A range the appointment refuses raises its
  /// error and changes nothing.
  bool MoveApptTo(TKORVAAppt* Appt, TKORVASched* SourceSched, const TKORVADaysCoord& Coord,
                  host::TShiftState Shift);
  /// A drop at client point (X, Y) of what Info describes (`MoveApptTo`). Info naming no
  /// appointment or no source schedule is ignored.
  void DropAppt(TDragInfo* Info, int X, int Y);
  /// The modifiers an appointment move outline follows: those of the drag in progress,
  /// else the ones set for a move without a drag (the keyboard's).
  host::TShiftState MoveShift() const;
  void SetMoveShift(host::TShiftState Value) { FMoveShift = Value; }
  /// The drag information in use: this grid's own drag, or the one borrowed from the
  /// control whose drag is over it; null for none.
  TDragInfo* ActiveDragInfo() const { return DragInfo() ? DragInfo() : FBorrowedInfo; }
  /// Where the gesture in progress started and where its outline last was.
  const TKORVADaysCoord& DragStartCoord() const { return FDragStart; }
  const TKORVADaysCoord& DragLastCoord() const { return FDragLast; }
  /// A freed appointment that a gesture moves or sizes ends the gesture first.
  void Notify(TObject* Sender, TKORVAServNotifyCode Code) override;
  void DragOver(TObject* Source, int X, int Y, host::TDragState DragState, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;

  // ---- keyboard, quick entry and in-place editor (KORVADaysKeys.cpp) ---------------------
  /// Creates an appointment over the selected cells when Key is printable, nothing is
  /// selected but cells, and quick entry and editing are on; opens the editor on it with
  /// Key as its text. A setup the appointment refuses (an end before the start from
  /// `OnCreateQuickEntry`) frees the new appointment again and passes the error on.
  virtual void QuickEntry(char32_t Key);
  /// Opens the in-place editor over the text area of Appt's block in column Col; raises
  /// "Column index out of bounds" for a missing column. Nothing happens unless the column
  /// is connected, Appt is given, editing is on and text is shown; a block smaller than
  /// the edit thresholds gets no editor unless `OnFailEditor` clears Fail.
  void EditAppt(int Col, TKORVAAppt* Appt);
  /// The rectangle the editor would cover for Appt's block in Col (text area of the
  /// block, cut to the data area).
  host::TRect EditorBounds(int Col, TKORVAAppt* Appt);

  /// Keyboard gestures on the selected appointment: the same moves, resizes and shares
  /// as with the mouse, with the same outline and confirming events. A gesture starts
  /// on Ctrl+M (move), Ctrl+Shift+M (share with another resource) or Ctrl+E (resize its
  /// end); the arrows then move the outline by a row or a column, Enter applies it
  /// (after `OnDropAppt` or `OnSizeAppt`) and Esc abandons it.
  enum TKeyGesture { kgNone, kgMove, kgShare, kgSize };
  /// The keyboard gesture in progress (the drag state machine runs it; ending that
  /// ends the gesture).
  TKeyGesture KeyGesture() const { return FState != agsNormal ? FKeyGesture : kgNone; }
  /// The cell the outline of the keyboard gesture stands on (column, row).
  host::TPoint KeyGestureCell() const { return {FDragLast.Col, FDragLast.Row}; }
  /// Starts a gesture on `SelAppt` (false when there is none, it is not in the focused
  /// column or its option is off).
  bool BeginKeyGesture(TKeyGesture Gesture);
  /// Moves the gesture's cell by DCol columns and DRow rows (clamped to the grid).
  void ContinueKeyGesture(int DCol, int DRow);
  /// Ends the gesture: Apply asks the confirming event and changes the appointment.
  void EndKeyGesture(bool Apply);

  // ---- server link ----------------------------------------------------------------------------
  /// Every column whose schedule or appointments changed rebuilds its layout, then the
  /// grid repaints. While the columns change together (`DefersLayout`) each column is
  /// laid out once, when they are done.
  void RefreshControl() override;
  /// The columns change together: the collection is in an update, the template is
  /// rebuilding or moving them, or they connect at once (after loading, to a new server).
  /// Layouts wait for `FlushLayout`.
  bool DefersLayout() const;
  /// Rebuilds the layouts that waited, unless the columns still change together.
  void FlushLayout();
  /// Gives the schedule back unless another connected column still shows it.
  void ReleaseSchedule(const std::string& SchedName, TDateTime SchedDate) override;
  /// At design time, with a handle and not updating: tells the designer of the parent
  /// form that the form changed.
  void UpdateDesigner();

  /// True while the grid reads a form file.
  bool IsLoading() const { return ComponentState().Contains(host::csLoading); }
  bool IsDesigning() const { return ComponentState().Contains(host::csDesigning); }

  // ---- events ---------------------------------------------------------------------------------
  TGranChangingEvent OnGranularityChanging;
  host::TNotifyEvent OnGranularityChanged;
  TVarApptEvent OnSelectingAppt;
  TSelectApptEvent OnSelectAppt;
  host::TNotifyEvent OnSelectedAppt;
  host::TNotifyEvent OnFocusedRowChanged;
  host::TNotifyEvent OnFocusedColChanged;
  TDateChangingEvent OnDateChanging;
  host::TNotifyEvent OnDateChanged;
  TUpdateTitlesEvent OnUpdateColTitles;
  TDragRowColEvent OnSizeCol;
  TDragRowColEvent OnSizeRow;
  TDragRowColEvent OnSizeColHdr;
  TDragRowColEvent OnSizeRowHdr;
  TDragRowColEvent OnMoveCol;
  TSizeApptEvent OnSizeAppt;
  TDropApptEvent OnDropAppt;
  TDrawApptEvent OnDrawAppt;
  TDrawApptBarEvent OnDrawApptBar;
  TDrawGrabHandleEvent OnDrawGrabHandle;
  TDrawHdrEvent OnDrawColHdr;
  TDrawHdrEvent OnDrawRowHdr;
  TDrawHdrEvent OnDrawMajorRowHdr;
  TDrawHdrEvent OnDrawMinorRowHdr;
  TDrawHdrEvent OnDrawGroupHdr;
  TDrawCornerEvent OnDrawCorner;
  TDrawDataCellEvent OnDrawDataCell;
  TFailEditorEvent OnFailEditor;
  TCreateQuickEntryEvent OnCreateQuickEntry;
  host::TNotifyEvent OnQuickEntry;
  host::TNotifyEvent OnInsertAppt;
  host::TNotifyEvent OnInsertSchedule;
  host::TNotifyEvent OnDeleteAppt;
  host::TNotifyEvent OnDeleteSchedule;

  /// Ruler ticks: a minute tick is as long as "22:22a" in the minute font, an hour tick
  /// as the row header is wide.
  virtual int GetMinorTickLength();
  virtual int GetMajorTickLength();
  // Overridable operations; each Do... raises the event of its name.
  virtual void DoInsertSchedule();
  virtual void DoInsertAppt();
  virtual void DoDeleteAppt();
  virtual void DoDeleteSchedule();

protected:
  void Loaded() override;
  void CreateParams(host::TCreateParams& Params) override;
  void Paint() override;
  void Resize() override;
  /// A new server: every column that can connect now does.
  void ServerJoined() override;
  void ReqSchedNotification(TKORVASched* Sched) override;
  void RelSchedNotification(TKORVASched* Sched) override;
  void DestroyApptNotification(TKORVAAppt* Appt) override;
  void CNRequestRefresh(host::TMessage& Message) override;
  void WMGetDlgCode(host::TMessage& Message) override;
  void WMEraseBkgnd(host::TMessage& Message) override;
  void WMNCHitTest(host::TMessage& Message) override;
  void CMCtl3DChanged(host::TMessage& Message) override;
  void CMFontChanged(host::TMessage& Message) override;
  void CMEnabledChanged(host::TMessage& Message) override;

  // Protected operations by concern: selection, painting, appointment painting, mouse and
  // drop, keyboard and editor (each concern adds below its own line).
  // -- selection
  /// The wheel scrolls a row down or up (within the range the scroll bar's arrows reach)
  /// unless the application's wheel events handled it; it counts as handled
  /// (KORVADaysScroll.cpp).
  bool DoMouseWheelDown(host::TShiftState Shift, host::TPoint MousePos) override;
  bool DoMouseWheelUp(host::TShiftState Shift, host::TPoint MousePos) override;
  // -- painting
  // Every routine draws on the canvas it is given (the paint buffer in Paint) and ends by
  // raising its element's owner-draw event, if assigned.
  /// One data cell: prime time, selection, focus outline, grid lines.
  void DrawDataCell(host::TCanvas& Canvas, int Col, int Row);
  /// The column header band of a grid without columns.
  void DrawEmptyColHdr(host::TCanvas& Canvas);
  /// Col's column header, or with IsGroup the header of Col's whole group.
  void DrawColGroupHdr(host::TCanvas& Canvas, int Col, bool IsGroup);
  /// One header per visible group, each by its first visible column.
  void DrawGroupHdrs(host::TCanvas& Canvas);
  /// A plain row header: the row's time centred.
  void DrawRowHdr(host::TCanvas& Canvas, int Row);
  /// The ruler row header of the visible rows: minute cells with ticks, hour labels.
  void DrawFancyRowHdrs(host::TCanvas& Canvas);
  /// One minute cell of the ruler with its tick of TickLength pixels.
  void DrawMinor(host::TCanvas& Canvas, host::TRect Rect, int Row, const std::string& Text,
                 int TickLength, bool Selected);
  /// One of the corners the headers and scroll bars leave.
  void DrawCorner(host::TCanvas& Canvas, TKORVADaysCorner Corner);
  /// The right and bottom edges of Rect, with Raised also a highlighted top and left.
  void DrawFrame(host::TCanvas& Canvas, host::TRect Rect, bool Raised);
  /// A dotted outline of Rect drawn pixel by pixel with inverted pixels, so it shows on
  /// any background and a second drawing takes it away.
  void ManualFocusRect(host::TCanvas& Canvas, host::TRect Rect);
  // -- appointment painting
  // -- mouse and drop
  void MouseDown(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) override;
  void MouseMove(host::TShiftState Shift, int X, int Y) override;
  void MouseUp(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void WMSetCursor(host::TMessage& Message) override;
  void CMDesignHitTest(host::TMessage& Message) override;
  void CMMouseLeave(host::TMessage& Message) override;
  /// Esc abandons a sizing gesture.
  void WMKeyDown(host::TMessage& Message) override;
  /// Losing the focus abandons a sizing gesture.
  void WMKillFocus(host::TMessage& Message) override;
  void DoStartDrag(host::TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  /// A repaint during a gesture draws its outline again where it painted.
  void PaintTo(host::TCanvas& Buffer) override;
  // -- keyboard and editor
  /// The grid's keys (arrows, pages, Home, End, Enter, Insert, Delete, F1 ... F12) after
  /// the application's OnKeyDown; every one of them is consumed.
  void KeyDown(std::uint16_t& Key, host::TShiftState Shift) override;
  /// The application's OnKeyPress, then `QuickEntry`.
  void KeyPress(char32_t& Key) override;
  /// Both raise OnFocusedColChanged and OnFocusedRowChanged and repaint.
  void DoEnter() override;
  void DoExit() override;

private:
  friend class TKORVADaysCols;
  friend class TKORVADaysCol;
  /// The stored focused column, for the collection's correction after removals.
  int StoredFocusedCol() const { return FFocusedCol; }
  void SetStoredFocusedCol(int Value) { FFocusedCol = Value; }
  /// Moves a bar's position to Value, widening its range when Value lies beyond it.
  static void SetBarPosition(host::TScrollBar& Bar, int Value);
  /// The candidate data area for a set of shown bars.
  int CandidateDataWidth(TVisibleScrollBars S) const;
  int CandidateDataHeight(TVisibleScrollBars S) const;
  /// The row height rules applied to Value, without changing the height kept.
  void ApplyRowHeight(int Value);
  /// Connects every column that can connect as one batch: each is laid out once and the
  /// grid repaints once, at the end (`Loaded`, a new server).
  void ConnectCols();
  /// The first column from which columns up to Col fill the data area.
  int FirstColFitting(int Col) const;
  /// The sum of the widths of columns From ... To - 1.
  int ColWidths(int From, int To) const;
  /// The template's date that navigation moves, and its write.
  bool NavigationDate(TDate& Date) const;
  void SetNavigationDate(TDate Date);

  // Owned objects, created in this order.
  TKORVADaysScrollBar* FVertScrollBar = nullptr; // children: freed by the destructor
  TKORVADaysScrollBar* FHorzScrollBar = nullptr;
  std::unique_ptr<TKORVADaysHdrAttr> FHdrAttr;
  std::unique_ptr<TKORVADaysHdrAttr> FSelHdrAttr;
  std::unique_ptr<TKORVADaysHdrAttr> FGroupHdrAttr;
  std::unique_ptr<TKORVADaysHdrAttr> FSelGroupHdrAttr;
  std::unique_ptr<TKORVADaysFancyRowHdrAttr> FFancyRowHdrAttr;
  std::unique_ptr<TKORVADaysFancyRowHdrAttr> FSelFancyRowHdrAttr;
  std::unique_ptr<TSelCellAttr> FSelCellAttr;
  std::unique_ptr<TKORVADaysApptBar> FApptBar;
  std::unique_ptr<TKORVADaysCols> FCols;
  TInPlaceApptEditor* FEditor = nullptr;
  std::unique_ptr<TKORVADaysThresholds> FThresholds;
  std::unique_ptr<TKORVADaysPrimeTime> FPrimeTime;
  std::unique_ptr<TKORVADaysApptAttr> FApptAttr;
  std::unique_ptr<TKORVADaysApptAttr> FSelApptAttr;
  std::unique_ptr<TKORVADaysTemplate> FTemplate;
  std::unique_ptr<TKORVADaysGrabHandles> FGrabHandles;
  std::unique_ptr<TKORVAHintProps> FHintProps;
  TKORVAHint* FHint = nullptr;
  std::unique_ptr<host::TBitmap> FPaintBuffer;

  host::TBorderStyle FBorderStyle = host::TBorderStyle::bsSingle;
  int FColHdrHeight = 30;
  int FGroupHdrHeight = 25;
  int FRowHdrWidth = 75;
  int FRowHeight = 25;
  /// The row height last asked for, given back when the data area has room again.
  int FKeptRowHeight = 25;
  int FGranularity = 30;
  int FTopRow = 0;
  int FFocusedRow = -1;
  int FMinColWidth = 5;
  int FLeftCol = -1;
  int FFocusedCol = -1;
  int FDefColWidth = 100;
  TVisibleScrollBars FVisibleScrollBars;
  bool FAutoSizeCols = true;
  int FMinRowHeight = 12;
  TKORVADaysOptions FOptions = DefaultDaysOptions;
  TColTitleStyle FColTitleStyle = ctsSingleEllipsis;
  TRowHdrType FRowHdrType = rhFancy;
  host::TPoint FSelAnchor{-1, -1};
  host::TPoint FSelEnd{-1, -1};
  bool FLinearSel = false;
  int FApptBuffer = 5;
  TColor FGridLineColor = 0xC0C0C0;
  TKORVADaysGrouping FGrouping = grNone;
  TKORVAAppt* FSelAppt = nullptr;
  TKORVADaysState FState = agsNormal;
  bool FSBParamsPending = false;
  host::TPoint FHitPoint;
  /// Some column waits for `FlushLayout` to lay it out.
  bool FLayoutsWaiting = false;
  /// The columns connect as one batch (`ConnectCols`).
  bool FConnectingCols = false;

  // Private state and helpers by concern (each concern adds below its own line).
  // -- selection
  /// How the selection lies: in one schedule's day, through several days of one
  /// schedule, over several schedules on one day, or none of these.
  enum class TSelKind { OneDay, Days, Schedules, None };
  TSelKind SelKind(host::TPoint S, host::TPoint E) const;
  /// The name and the integral day of column Col.
  const std::string& ColName(int Col) const;
  int ColDay(int Col) const;
  /// Some column From ... To shows the schedule Name.
  bool NameInCols(const std::string& Name, int From, int To) const;
  /// The selected rows of column Col under the given selection, as a range (Lo > Hi for
  /// none).
  void SelRowsOfCol(TSelKind Kind, host::TPoint S, host::TPoint E, int Col, int& Lo, int& Hi) const;
  /// Selects the appointment Pick gives for columns From, From+Step, ... (stopping at the
  /// first that gives one) and brings it to view and onto the cursor.
  void SelApptInCols(int From, int Step, const std::function<TKORVAAppt*(TKORVADaysCol*)>& Pick);

  // -- painting
  /// The prime-time cells in view as one rectangle (empty when none are shown): the
  /// opaque prime-time picture covers each of them whole, so the background fill leaves
  /// them out rather than filling most of the data area twice.
  host::TRect ShownPrimeTimeBand();

  // -- appointment painting
  /// GetApptRect for an appointment whose rows in column Col are known already (what
  /// `DrawAppts` worked out to choose it), sparing the block its second row lookup.
  host::TRect ApptRectAt(int Col, TKORVAAppt* Appt, int StartRow, int EndRow) const;
  /// DrawAppt with the block's rectangle R worked out already.
  void DrawPlacedAppt(host::TCanvas& Canvas, const host::TRect& R, int Col, TKORVAAppt* Appt,
                      int StartRow, int EndRow);

  // -- mouse and drop
  /// Info names an appointment and a schedule, and is not the one whose appointment was freed.
  bool UsableDragInfo(const TDragInfo* Info) const;
  /// The outline of the present state at Coord on C; Last is the last block outlined and
  /// (Start, End) the range of an appointment gesture. False when nothing was drawn.
  bool DrawOutline(host::TCanvas& C, const TKORVADaysCoord& Coord, TKORVAAppt* Appt,
                   host::TRect& Last, TDateTime& Start, TDateTime& End);
  TKORVADaysCoord FDragStart;
  TKORVADaysCoord FDragLast;
  /// The source's drag information while its drag is over this grid.
  TDragInfo* FBorrowedInfo = nullptr;
  /// A drag whose appointment was freed under it: ignored from then on.
  const TDragInfo* FDeadInfo = nullptr;
  TKORVAAppt* FDeadAppt = nullptr;
  host::TShiftState FMoveShift;
  /// The outline now on the screen, and where it is.
  bool FOutlineShown = false;
  TKORVADaysCoord FOutlineCoord;
  TKORVAAppt* FOutlineAppt = nullptr;

  // -- keyboard and editor
  /// Sets the focused cell, then extends (Extend) or restarts the cell selection on it
  /// and scrolls it into view.
  void MoveFocus(int Col, int Row, bool Extend);
  /// The keys of a keyboard gesture in progress; true when Key belonged to it.
  bool GestureKeyDown(std::uint16_t Key, host::TShiftState Shift);
  /// The drag coordinate of a data cell, as a press in its top-left corner gives it.
  TKORVADaysCoord KeyCellCoord(host::TPoint Cell) const;
  TKeyGesture FKeyGesture = kgNone;
  TKORVAAppt* FKeyGestureAppt = nullptr;
  /// The schedule the moved appointment is taken from (the focused column's).
  TKORVASched* FKeyGestureSource = nullptr;
  /// A key of a gesture went down: its character is not typed.
  bool FSkipKeyChar = false;
  /// The editor's text when the edit began: an edit that changed nothing stores nothing.
  std::string FEditText;
};

} // namespace korva
