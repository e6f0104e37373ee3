// TKORVADaysPrinter: prints day-view columns (one schedule per column, one time slot per
// row) over as many pages as the day needs, with its own copy of every appearance
// setting of the day-view grid, held in the printer's measure.
//
// Decisions of this implementation where the design leaves the choice:
// - A printer whose `Granularity` was never set has no rows: `RowCount` is 0, its
//   columns lay nothing out, the time-axis operations that would divide by the
//   granularity raise EKORVAPrinterError "Could not use the time axis because Granularity
//   is not set", and `Prepare` raises "Could not prepare the document because Granularity
//   is not set" before it touches the document. Set `Granularity` (or call
//   `SetProperties`) first.
// - `DrawBody` converts the settings to printer pixels for the page and afterwards puts
//   back the very values it found (the page layout's too) instead of converting them
//   back. A value that does not convert back to itself at the printer's resolution (at
//   96 dpi 13 hundredths of an inch are 12.48 pixels, so 12, and 12 pixels are 12.5
//   hundredths, so 12) so neither drifts from page to page nor is changed by printing,
//   and every page is drawn from the same pixels. The values are put back also when
//   drawing a page raises (a scope guard, `TPixelScope`).
// - Form files: `Granularity`, `MinColWidth` and `MinRowHeight`, which start at a 0 that
//   their setters never store, are written once set, so a printer never given them comes
//   back without them; a column never given a width is written without one.
// - Columns showing the same schedule hold it once: a column that disconnects leaves
//   the schedule held while another connected column still shows it (as the grid's
//   columns do), and a schedule the server takes back disconnects every column showing
//   it, so no column keeps a schedule that is gone.
// - A change the server reports (`RefreshComponent`) lays out again the columns whose
//   schedule changed, so a document prepared after appointments moved shows them where
//   they are now.
// - Page drawing: an appointment block is drawn onto the page itself, with the origin at
//   its corner and cut to the data area, not through a bitmap of its own; its text stays
//   text in a PDF and a page holds no bitmap of every block at printer resolution. Only
//   the pictures go through `PrintBitmap`.
// - A page's drawing is cut at the body's edges: a group header that runs on beyond the
//   page's columns is not drawn into the margins. A page without the column header has
//   no group band (`CellRect` of row -2 is empty there).
// - The ruler's hour labels are kept inside the page's data area, from its top to its
//   bottom, so the label of the last hour on a page with the column header is not cut
//   short by the header's height.
// - `DateFormat` and `TimeFormat` start as the client base's "ddddd" and "t" (the
//   locale's short date and time), as the grid's do; a printer with empty formats would
//   title its columns with no date.
#pragma once

#include "days/KORVADays.h"
#include "daysprint/KORVADaysPageInfo.h"
#include "daysprint/KORVADaysPrinterPageLayout.h"
#include "print/KORVAPrinter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva {

/// A print document of day-view columns. Typical use:
///
///     auto* printer = host::New<TKORVADaysPrinter>(form);
///     printer->SetServer(server);
///     printer->SetProperties(grid);          // the grid's look, in the printer's measure
///     printer->SetCols(grid->Cols());        // the grid's columns
///     printer->DaysPageLayout()->SetRowsPerPage(24);
///     printer->Prepare();                    // divides the day and draws every page
///     printer->Print();                      // or SaveDocToFiles, GetPage
///
/// Lengths marked (h) or (v) below are held in the printer's `Measure` and converted as
/// horizontal or vertical lengths. While a page is drawn the measure is `pmPixels`, so
/// owner-draw handlers read those lengths in printer pixels.
///
/// Settings cannot change while a document exists (they raise "This property cannot be
/// changed if a document exists"), except `Cols`, `DateFormat`, `TimeFormat` and a
/// measure change.
///
/// The printer is a non-visual client of the data server: its columns connect to their
/// schedules through the printer's `Server` as a grid's columns do.
class TKORVADaysPrinter : public TKORVAPrinter {
public:
  // Fixed messages of the day printer (EKORVAPrinterError).
  static constexpr const char* NoData = "There is no data to print";
  static constexpr const char* NoPageInfo = "No page info exists.  Document must be prepared";
  static constexpr const char* NoGranularityPrepare =
      "Could not prepare the document because Granularity is not set";
  static constexpr const char* NoGranularityAxis =
      "Could not use the time axis because Granularity is not set";

  /// Every setting at its initial value (see each one); the page layout is made by
  /// `CreateLayout` once construction is complete.
  TKORVADaysPrinter(host::TNewKey, host::TComponent* AOwner);
  /// Frees the page infos, the columns (each releasing its schedule) and the appearance
  /// objects.
  ~TKORVADaysPrinter() override;

  // ---- Published settings ------------------------------------------------------------------

  /// The owned layout, typed. `SetPageLayout` (inherited) assigns into it.
  TKORVADaysPrinterPageLayout* DaysPageLayout() const;
  TKORVADaysPrinterPageLayout* GetPageLayout() const { return DaysPageLayout(); }

  /// Appointment blocks; `FrameWidth` is (v). The setter copies Value (guarded).
  TKORVADaysApptAttr* ApptAttr() const { return FApptAttr.get(); }
  void SetApptAttr(const TKORVADaysApptAttr* Value);
  /// The bar of the blocks; `Width` is (h). The setter copies Value (guarded).
  TKORVADaysApptBar* ApptBar() const { return FApptBar.get(); }
  void SetApptBar(const TKORVADaysApptBar* Value);
  /// (h) Gap at the right of every block; negative values become 0. Initially 0.
  int ApptBuffer() const { return FApptBuffer; }
  void SetApptBuffer(int Value);
  /// (v) Height of the column header; negative values become 0. Initially 0.
  int ColHdrHeight() const { return FColHdrHeight; }
  void SetColHdrHeight(int Value);
  /// Background of the page body. Initially 0 (black).
  host::TColor Color() const { return FColor; }
  void SetColor(host::TColor Value);
  /// The printed columns, owned by the printer. The setter copies Value's columns (it is
  /// not guarded). Their own `Width` values are (h) but are not used for printing: a page
  /// gives all its columns one width.
  TKORVADaysCols* Cols() const { return FCols.get(); }
  void SetCols(const TKORVADaysCols* Value);
  /// How titles are fitted into the column headers. Initially ctsSingleClip.
  TColTitleStyle ColTitleStyle() const { return FColTitleStyle; }
  void SetColTitleStyle(TColTitleStyle Value);
  /// The ruler-style row header; the setter copies Value (guarded).
  TKORVADaysFancyRowHdrAttr* FancyRowHdrAttr() const { return FFancyRowHdrAttr.get(); }
  void SetFancyRowHdrAttr(const TKORVADaysFancyRowHdrAttr* Value);
  /// Descriptions keep their line breaks and are not ellipsised. Initially false.
  bool FormattedDesc() const { return FFormattedDesc; }
  void SetFormattedDesc(bool Value);
  /// Minutes per row: clamped to 1 ... 60 and lowered to a divisor of 60 (45 gives 30);
  /// a `RowHeight` too large for a whole day within 32767 pixels is lowered. A change
  /// lays out every column again (not while loading). Initially 0, "not set": see the
  /// decisions above.
  int Granularity() const { return FGranularity; }
  void SetGranularity(int Value);
  /// Pen colour of the grid lines. Initially 0 (black).
  host::TColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(host::TColor Value);
  /// The group header band; the setter copies Value (guarded).
  TKORVADaysHdrAttr* GroupHdrAttr() const { return FGroupHdrAttr.get(); }
  void SetGroupHdrAttr(const TKORVADaysHdrAttr* Value);
  /// (v) Height of the group band while `Grouping` is not grNone; negative values become
  /// 0. Initially 25.
  int GroupHdrHeight() const { return FGroupHdrHeight; }
  void SetGroupHdrHeight(int Value);
  /// What the group band groups by; a change derives every column's titles again.
  /// Initially grNone.
  TKORVADaysGrouping Grouping() const { return FGrouping; }
  void SetGrouping(TKORVADaysGrouping Value);
  /// Column and row headers; the setter copies Value (guarded).
  TKORVADaysHdrAttr* HdrAttr() const { return FHdrAttr.get(); }
  void SetHdrAttr(const TKORVADaysHdrAttr* Value);
  /// (h) Narrowest printed column; values below 5 become 5. Initially 0.
  int MinColWidth() const { return FMinColWidth; }
  void SetMinColWidth(int Value);
  /// (v) Lowest printed row; values below 1 become 1. Initially 0.
  int MinRowHeight() const { return FMinRowHeight; }
  void SetMinRowHeight(int Value);
  /// The shaded working hours; the setter copies Value (guarded).
  TKORVADaysPrimeTime* PrimeTime() const { return FPrimeTime.get(); }
  void SetPrimeTime(const TKORVADaysPrimeTime* Value);
  /// One time label per row, or the ruler. Initially rhGrid.
  TRowHdrType RowHdrType() const { return FRowHdrType; }
  void SetRowHdrType(TRowHdrType Value);
  /// (h) Width of the row header; negative values become 0. Initially 0.
  int RowHdrWidth() const { return FRowHdrWidth; }
  void SetRowHdrWidth(int Value);
  /// (v) The grid's row height, kept with the settings; negative values become 0. The
  /// printed row height comes from the page division instead. Initially 0.
  int RowHeight() const { return FRowHeight; }
  void SetRowHeight(int Value);
  /// Blocks show their pictures. Initially false.
  bool ShowPics() const { return FShowPics; }
  void SetShowPics(bool Value);
  /// Blocks show their descriptions. Initially false.
  bool ShowText() const { return FShowText; }
  void SetShowText(bool Value);
  /// When a block is too small for its parts; `DetailHeight` is (v), `DetailWidth` (h).
  /// The setter copies Value (guarded).
  TKORVADaysThresholds* Thresholds() const { return FThresholds.get(); }
  void SetThresholds(const TKORVADaysThresholds* Value);

  // Owner-draw events: each runs after the printer drew its element, with Selected false.
  TDrawCornerEvent OnDrawCorner;
  TDrawHdrEvent OnDrawGroupHdr;
  TDrawHdrEvent OnDrawMinorRowHdr;
  TDrawHdrEvent OnDrawMajorRowHdr;
  /// Lets the application change the titles its columns derive.
  TUpdateTitlesEvent OnUpdateColTitles;
  TDrawHdrEvent OnDrawColHdr;
  TDrawHdrEvent OnDrawRowHdr;
  TDrawDataCellEvent OnDrawDataCell;
  TDrawApptEvent OnDrawAppt;
  TDrawApptBarEvent OnDrawApptBar;
  /// Progress of the appointments drawn: (0, total) before the first, then (n, total)
  /// after each one. n counts over the whole document, so an appointment drawn on two
  /// pages counts twice and n can exceed the total.
  TProgressEvent OnApptProgress;

  // ---- Making the document -----------------------------------------------------------------

  /// Takes every appearance setting of Grid, its lengths carried from screen pixels to
  /// this printer's measure, each through this printer's own setter (so a document must
  /// not exist). Not taken: the columns, `MinRowHeight`, `Server`, the page layout,
  /// `Measure` and the events.
  virtual void SetProperties(const TKORVADays* Grid);
  /// Builds the whole document: discards any document, divides the rows and columns into
  /// pages, draws each page's body, then adds the headers and footers (`OnDrawHeader`,
  /// `OnDrawFooter`). Raises "There is no data to print" without columns; any exception
  /// while the pages are made discards the document and the division and reaches the
  /// caller. An `AbortPrint` meanwhile leaves the document being created. Raises before
  /// touching the document when `Granularity` was never set.
  virtual void Prepare();
  /// Divides the rows into bands (down the day) and the columns into bands (across),
  /// and makes one page info per pair: pages run down the day first, then across.
  virtual void CalcPageInfo();
  /// The page info of 1-based page PageNum. Raises "No page info exists.  Document must
  /// be prepared" while no division exists; "Page index out of bounds" for a page the
  /// division has not.
  const TKORVADaysPageInfo& GetPageInfo(int PageNum) const;
  /// The number of pages of the division (0 while none exists).
  int PageInfoCount() const { return static_cast<int>(FPageInfos.size()); }
  /// Whether a division exists.
  bool PageInfoReady() const { return FPageInfoReady; }
  /// Frees the division.
  void ClearPageInfo();
  /// Without a document, the appointments of every column's schedule added up (an
  /// unconnected column counts 0); with one, that sum as it was when the document was
  /// created.
  int GetApptCount() const;

  // ---- Page geometry (printer pixels) ------------------------------------------------------

  /// The body width, less the row header when ShowRowHdr.
  int GetDataWidth(bool ShowRowHdr) const;
  /// The body height, less the group band and column header when ShowColHdr.
  int GetDataHeight(bool ShowColHdr) const;
  /// In `Measure`: `GroupHdrHeight` while `Grouping` is not grNone, else 0; and that
  /// plus `ColHdrHeight`.
  int CalcGroupHdrHeight() const;
  int CalcGroupColHdrsHeight() const;
  /// Rows per page and their height for a band with or without the column header: with
  /// n = `RowsPerPage` (or `RowCount` when 0) and D the data height, Height = max(D div n,
  /// px(`MinRowHeight`), 1) and Count = max(D div Height, 1).
  virtual void CalcPageRowInfo(bool ShowColHdr, int& Count, int& Height) const;
  /// Columns per page and their width for a band with or without the row header, as
  /// `CalcPageRowInfo` with `ColsPerPage`, the column count and `MinColWidth`; without
  /// columns one column of the whole data width.
  virtual void CalcPageColInfo(bool ShowRowHdr, int& Count, int& Width) const;

  // ---- Time axis (the grid's rules, with this printer's granularity) --------------------------

  /// 60 div `Granularity`, and that times 24; both 0 while the granularity is not set.
  int RowsPerHour() const;
  int RowCount() const;
  /// Start of Row; 23:59:59.999 for rows outside the day.
  TTime RowToTime(int Row) const;
  /// The row holding Time's hour and minute (no range check).
  int TimeToRow(TDateTime Time) const;
  /// One second before Time (an end is exclusive); negative for 00:00. Not overridable.
  TTime AdjustEndTime(TDateTime Time) const;
  /// The last second of Row.
  TTime RowEndTime(int Row) const;
  std::uint16_t RowToHour(int Row) const;
  /// `EnsureRow` first.
  bool RowStartsHour(int Row) const;
  bool RowEndsHour(int Row) const;
  int HourStartRow(std::uint16_t Hour) const;
  int HourEndRow(std::uint16_t Hour) const;
  /// The rows Appt covers in a column of Date: from 0 when it began on an earlier day,
  /// to the last row when it ends on a later one.
  void CalcStartEndRows(TKORVAAppt* Appt, TDateTime Date, int& StartRow, int& EndRow) const;
  /// Raises EKORVAPrinterError "Invalid row (Row)" when Row >= `RowCount`; negative rows
  /// pass.
  void EnsureRow(int Row) const;

  // ---- Page drawing (printer pixels, on the page's canvas) ---------------------------------
  // Twins of the grid's painting: the page's rows and columns stand for the shown ones,
  // and nothing of the selection, focus or grab handles is drawn. Each routine ends by
  // raising its element's owner-draw event.

  /// The rectangle of a cell or header on the page: Row -2 the group header of Col, Col
  /// and Row below 0 the corner, Col -1 a row header, Row -1 a column header; empty for
  /// anything not on the page.
  host::TRect CellRect(int Col, int Row, const TKORVADaysPageInfo& PageInfo) const;
  /// The band rectangle of Col's whole group, also where it reaches beyond the page's
  /// columns.
  host::TRect VirtualGroupHdrRect(int Col, const TKORVADaysPageInfo& PageInfo) const;
  /// The run of adjacent columns whose `GroupTitle` equals Col's.
  void GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const;
  /// The top-left corner above the row header.
  void DrawCorner(host::TCanvas& Canvas);
  /// One header per group shown on the page (nothing without a group band).
  void DrawGroupHdrs(host::TCanvas& Canvas, const TKORVADaysPageInfo& PageInfo);
  /// Col's column header, or with IsGroup the header of its whole group.
  void DrawColGroupHdr(host::TCanvas& Canvas, int Col, const TKORVADaysPageInfo& PageInfo,
                       bool IsGroup);
  /// The column header band of a printer without columns (`Prepare` never draws one;
  /// for subclasses and applications).
  void DrawEmptyColHdr(host::TCanvas& Canvas, const TKORVADaysPageInfo& PageInfo);
  /// A plain row header: the row's time in `TimeFormat`, centred.
  void DrawRowHdr(host::TCanvas& Canvas, int Row, const TKORVADaysPageInfo& PageInfo);
  /// The ruler row header of the page's rows; an hour is labelled on the page where it
  /// ends.
  void DrawFancyRowHdrs(host::TCanvas& Canvas, const TKORVADaysPageInfo& PageInfo);
  /// One minute cell of the ruler with its tick of TickLength pixels and Text.
  void DrawMinor(host::TCanvas& Canvas, host::TRect Rect, int TickLength, const std::string& Text,
                 int Row);
  /// The minute label of Row on the page (the full time at the page's first row when it
  /// lies inside an hour, and at the first row of the hour of the page's last row).
  std::string GetMinorLabel(int Row, const TKORVADaysPageInfo& PageInfo) const;
  /// The width of "22:22a" in the minute font on Canvas (whose font is kept).
  virtual int GetMinorTickLength(host::TCanvas& Canvas);
  /// `RowHdrWidth`.
  virtual int GetMajorTickLength();
  /// One data cell: prime time filled, grid lines.
  void DrawDataCell(host::TCanvas& Canvas, int Col, int Row, const TKORVADaysPageInfo& PageInfo);
  /// The right and bottom edges of Rect, with Raised also a highlighted top and left.
  void DrawFrame(host::TCanvas& Canvas, host::TRect Rect, bool Raised);
  /// The appointments of the page's columns and rows (All false, as `DrawBody` draws),
  /// or of every column and row (All true), with `OnApptProgress` and the message queue
  /// served after each.
  void DrawAppts(host::TCanvas& Canvas, bool All, const TKORVADaysPageInfo& PageInfo);
  /// One block, drawn onto the page with the origin at its corner and cut to the data
  /// area (its text stays text and its lines lines, whatever the resolution).
  void DrawAppt(host::TCanvas& Canvas, int Col, TKORVAAppt* Appt, int StartRow, int EndRow,
                const TKORVADaysPageInfo& PageInfo);
  /// The block of Appt in column Col on the page, also where it reaches above or below
  /// the page's rows. Raises EKORVADaysError "Map col not found for appointment" or
  /// EKORVAPrinterError "Corrupt appointment map" when the layout lacks it.
  host::TRect GetApptRect(int Col, TKORVAAppt* Appt, const TKORVADaysPageInfo& PageInfo) const;
  /// The whole block Rect of Appt: fill, frame and, when large enough, bar, pictures and
  /// description; then `OnDrawAppt`.
  void DrawApptDetail(host::TCanvas& Canvas, host::TRect Rect, TKORVAAppt* Appt, int Col,
                      int StartRow, int EndRow);
  /// The appointment's colour, or `ApptAttr.Color` for clDefault.
  TColor GetApptDispColor(TKORVAAppt* Appt) const;
  /// The bar strip, its separator and time stamp; then `OnDrawApptBar`.
  void DrawApptBar(host::TCanvas& Canvas, TKORVAAppt* Appt, host::TRect BarRect, int Col,
                   int StartRow, int EndRow);
  /// The part of Rect that the appointment's true start and end take.
  host::TRect CalcTimeStampRect(TKORVAAppt* Appt, host::TRect Rect, int Col, int StartRow,
                                int EndRow) const;
  /// The time stamp in `ApptBar.TimeStampStyle`, with pens as wide as on screen: the
  /// serifs 2 screen pixels, the stem 2 on a bar wider than 5 screen pixels, else 1.
  void DrawTimeStamp(host::TCanvas& Canvas, host::TRect Rect);
  /// Lays out Appt's pictures (custom ones, then the alarm and shared state pictures) on
  /// one line from Rect's top-left corner; nothing without `ShowPics`.
  void CreatePicDrawList(host::TRect Rect, TKORVAAppt* Appt, TDrawPicList& List) const;
  /// Drops the pictures the thresholds do not allow inside Rect, closes up the rest and
  /// gives the height of their line (0 for none).
  void FilterPicDrawList(host::TRect Rect, TDrawPicList& List, int& PicHeight) const;
  /// Whether the description and the pictures are shown in Rect.
  void CanDrawWhat(host::TCanvas& Canvas, host::TRect Rect, int PicHeight, bool& ShowText,
                   bool& ShowPics) const;
  /// Draws every picture of List where it was laid out, in the block's colour behind.
  void DrawListPics(host::TCanvas& Canvas, host::TRect Rect, const TDrawPicList& List);
  /// Empties List.
  static void ClearPicDrawList(TDrawPicList& List);
  /// Copies SourceRect of Bitmap onto DestRect of Canvas, stretched (StretchDIBits).
  void PrintBitmap(host::TCanvas& Canvas, host::TRect SourceRect, host::TRect DestRect,
                   const host::TBitmap& Bitmap);

  // ---- Measures, version, lifecycle --------------------------------------------------------

  /// Converts every length setting (and the page layout) from `Measure` to Value.
  /// Allowed while a document exists.
  void SetMeasure(TPrinterMeasure Value) override;
  /// The document guard, which lets a measure change through.
  void SetPropertyCheck() override;
  /// 1, 0, 0 ("1.0.0").
  void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) const override;
  std::string VerStr() const override;
  /// The base `FreeDoc`, then the division is freed.
  void FreeDoc() override;
  /// After a form file was read: the base `Loaded`, then every column connects.
  void Loaded() override;
  /// The printer's columns lay out again what changed in their schedules.
  void RefreshComponent() override;
  /// Keeps the schedule while another connected column still shows it.
  void ReleaseSchedule(const std::string& SchedName, TDateTime SchedDate) override;

  /// True while the printer is read from a form file / being designed.
  bool IsLoading() const { return ComponentState().Contains(host::csLoading); }
  bool IsDesigning() const { return ComponentState().Contains(host::csDesigning); }

protected:
  /// Draws page PageNum's body in printer pixels (corner, headers, cells, appointments),
  /// then raises `OnDrawBody` in the application's measure.
  void DrawBody(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum) override;
  /// Makes a `TKORVADaysPrinterPageLayout`.
  void CreateLayout() override;
  /// The base `CreateDoc`, then the total appointment count is fixed.
  void CreateDoc() override;
  /// A schedule the server takes back leaves every column showing it first.
  void RelSchedNotification(TKORVASched* Sched) override;

  /// Switches the printer to `pmPixels` for its lifetime and then puts back the measure
  /// and every length setting exactly as they were, also when an exception passes.
  class TPixelScope {
  public:
    explicit TPixelScope(TKORVADaysPrinter& Printer);
    ~TPixelScope();
    TPixelScope(const TPixelScope&) = delete;
    TPixelScope& operator=(const TPixelScope&) = delete;

  private:
    TKORVADaysPrinter& FPrinter;
    TMeasuredLayout FLayout;
    std::vector<int> FValues;
  };

private:
  /// Every length setting in the order the measure converts them (column widths in the
  /// middle), and their write back through the setters.
  std::vector<int> MeasuredValues() const;
  void SetMeasuredValues(const std::vector<int>& Values);
  /// The granularity; raises Message (one of the unset-granularity messages) when it was
  /// never set.
  int CheckedGranularity(const char* Message = NoGranularityAxis) const;
  /// The appointments of every column's schedule added up.
  int ColumnApptCount() const;
  /// A length from the grid's screen pixels to this printer's measure.
  int FromScreen(int Value, bool Horizontal) const;
  /// A length setting in printer pixels.
  int Px(int Value, bool Horizontal) const {
    return ConvertMeasure(Value, Measure(), pmPixels, Horizontal);
  }
  /// The page's geometry of the data model: the left of its first column, the group
  /// band's height, the headers' height, the top of its first row.
  int PageLeft(const TKORVADaysPageInfo& PageInfo) const;
  int PageTop(const TKORVADaysPageInfo& PageInfo) const;
  /// The page's data area.
  host::TRect DataArea(const TKORVADaysPageInfo& PageInfo) const;

  // Owned objects.
  std::unique_ptr<TKORVADaysApptAttr> FApptAttr;
  std::unique_ptr<TKORVADaysApptBar> FApptBar;
  std::unique_ptr<TKORVADaysCols> FCols;
  std::unique_ptr<TKORVADaysFancyRowHdrAttr> FFancyRowHdrAttr;
  std::unique_ptr<TKORVADaysHdrAttr> FGroupHdrAttr;
  std::unique_ptr<TKORVADaysHdrAttr> FHdrAttr;
  std::unique_ptr<TKORVADaysPrimeTime> FPrimeTime;
  std::unique_ptr<TKORVADaysThresholds> FThresholds;
  std::vector<std::unique_ptr<TKORVADaysPageInfo>> FPageInfos;

  int FApptBuffer = 0;
  int FColHdrHeight = 0;
  host::TColor FColor = 0;
  TColTitleStyle FColTitleStyle = ctsSingleClip;
  bool FFormattedDesc = false;
  int FGranularity = 0;
  host::TColor FGridLineColor = 0;
  int FGroupHdrHeight = 25;
  TKORVADaysGrouping FGrouping = grNone;
  int FMinColWidth = 0;
  int FMinRowHeight = 0;
  TRowHdrType FRowHdrType = rhGrid;
  int FRowHdrWidth = 0;
  int FRowHeight = 0;
  bool FShowPics = false;
  bool FShowText = false;

  bool FPageInfoReady = false;
  /// The total appointment count fixed at `CreateDoc`, while a document exists.
  int FApptCount = 0;
  /// Appointments drawn since `Prepare` began (reset by `Prepare` only).
  int FApptProgress = 0;
  /// A measure change runs: the setters' document guard lets it through.
  bool FMeasureChanging = false;
};

} // namespace korva
