/*
 * Keeps the settings of a printed day view and turns its rows and columns into numbered pages. The
 * granularity comes first: it fixes RowCount, which the page division shares out, so Prepare
 * refuses to start without it. Prepare then opens a document, lets CalcPageInfo fill FPageInfos
 * and adds one page per entry; FreeDoc drops document and division together. Lengths rest in the
 * current measure, and the geometry methods turn them into printer pixels through Px as they need
 * them. SetMeasure converts the stored lengths themselves, while TPixelScope takes a snapshot
 * first so that the rounded pixel values never replace the originals.
 */
#include "daysprint/KORVADaysPrinter.h"

#include "days/KORVADaysTimeAxis_p.h"
#include "host/core/Guard.h"

#include <algorithm>
#include <cmath>

namespace korva {

TKORVADaysPrinter::TKORVADaysPrinter(host::TNewKey Key, host::TComponent* AOwner)
    : TKORVAPrinter(Key, AOwner), FApptAttr(std::make_unique<TKORVADaysApptAttr>(nullptr)),
      FApptBar(std::make_unique<TKORVADaysApptBar>(nullptr)),
      FCols(std::make_unique<TKORVADaysCols>(this)),
      FFancyRowHdrAttr(std::make_unique<TKORVADaysFancyRowHdrAttr>(nullptr)),
      FGroupHdrAttr(std::make_unique<TKORVADaysHdrAttr>(nullptr)),
      FHdrAttr(std::make_unique<TKORVADaysHdrAttr>(nullptr)),
      FPrimeTime(std::make_unique<TKORVADaysPrimeTime>(nullptr)),
      FThresholds(std::make_unique<TKORVADaysThresholds>(nullptr)) {}

TKORVADaysPrinter::~TKORVADaysPrinter() {
  ClearPageInfo();
  // The columns give their schedules back while the collection and the server link are
  // whole (each column's destructor keeps its own errors in).
  FCols->Clear();
  // The pointer is null from here on, which ReleaseSchedule tests before it asks the columns
  // anything.
  FCols.reset();
}

void TKORVADaysPrinter::CreateLayout() {
  SetOwnedLayout(std::make_unique<TKORVADaysPrinterPageLayout>(this));
}

TKORVADaysPrinterPageLayout* TKORVADaysPrinter::DaysPageLayout() const {
  // The cast is unchecked and rests on CreateLayout having installed this type; a subclass that
  // overrides CreateLayout must install the same type or one derived from it.
  return static_cast<TKORVADaysPrinterPageLayout*>(PageLayout());
}

void TKORVADaysPrinter::Ver(std::uint16_t& Major, std::uint16_t& Minor,
                            std::uint16_t& Release) const {
  Major = 1;
  Minor = 0;
  Release = 0;
}

std::string TKORVADaysPrinter::VerStr() const {
  return TKORVAPrinter::VerStr();
}

// ---- Settings ----------------------------------------------------------------------------------

void TKORVADaysPrinter::SetPropertyCheck() {
  // SetMeasure calls the ordinary setters while this flag is up, so they still apply their limits
  // but do not object to an existing document.
  if (FMeasureChanging) return;
  TKORVAPrinter::SetPropertyCheck();
}

void TKORVADaysPrinter::SetApptAttr(const TKORVADaysApptAttr* Value) {
  // The check stands before the copy, here and in the other guarded setters, so a refused change
  // leaves the old setting whole.
  SetPropertyCheck();
  FApptAttr->Assign(Value);
}

void TKORVADaysPrinter::SetApptBar(const TKORVADaysApptBar* Value) {
  SetPropertyCheck();
  FApptBar->Assign(Value);
}

void TKORVADaysPrinter::SetApptBuffer(int Value) {
  SetPropertyCheck();
  FApptBuffer = std::max(Value, 0);
}

void TKORVADaysPrinter::SetColHdrHeight(int Value) {
  SetPropertyCheck();
  FColHdrHeight = std::max(Value, 0);
}

void TKORVADaysPrinter::SetColor(host::TColor Value) {
  SetPropertyCheck();
  FColor = Value;
}

void TKORVADaysPrinter::SetCols(const TKORVADaysCols* Value) {
  FCols->Assign(Value);
}

void TKORVADaysPrinter::SetColTitleStyle(TColTitleStyle Value) {
  SetPropertyCheck();
  FColTitleStyle = Value;
}

void TKORVADaysPrinter::SetFancyRowHdrAttr(const TKORVADaysFancyRowHdrAttr* Value) {
  SetPropertyCheck();
  FFancyRowHdrAttr->Assign(Value);
}

void TKORVADaysPrinter::SetFormattedDesc(bool Value) {
  SetPropertyCheck();
  FFormattedDesc = Value;
}

void TKORVADaysPrinter::SetGranularity(int Value) {
  SetPropertyCheck();
  // The loop below always ends, at 1 at the latest, because 60 divides by 1. For example 45 steps
  // down to 30, 7 to 6, and 0 is first raised to 1. With a true divisor every hour holds a whole
  // number of rows.
  int g = std::clamp(Value, 1, 60);
  while (60 % g != 0) --g;
  // A whole day of rows stays within 32767 pixels.
  const int limit = 32767 / detail::DayRowCount(g);
  // At 15 minutes a day has 96 rows, so the limit is 32767 / 96 = 341. This comes before the test
  // for an unchanged granularity, so setting the same value again still lowers a row height that
  // was raised in between.
  if (FRowHeight > limit) SetRowHeight(limit);
  if (g == FGranularity) return;
  FGranularity = g;
  // While a form file is read the columns are left alone; Loaded connects them once all settings
  // are in.
  if (IsLoading()) return;
  for (int i = 0; i < FCols->Count(); ++i) FCols->Items(i)->RefreshMap();
}

void TKORVADaysPrinter::SetGridLineColor(host::TColor Value) {
  SetPropertyCheck();
  FGridLineColor = Value;
}

void TKORVADaysPrinter::SetGroupHdrAttr(const TKORVADaysHdrAttr* Value) {
  SetPropertyCheck();
  FGroupHdrAttr->Assign(Value);
}

void TKORVADaysPrinter::SetGroupHdrHeight(int Value) {
  SetPropertyCheck();
  FGroupHdrHeight = std::max(Value, 0);
}

void TKORVADaysPrinter::SetGrouping(TKORVADaysGrouping Value) {
  SetPropertyCheck();
  FGrouping = Value;
  FCols->UpdateTitles();
}

void TKORVADaysPrinter::SetHdrAttr(const TKORVADaysHdrAttr* Value) {
  SetPropertyCheck();
  FHdrAttr->Assign(Value);
}

void TKORVADaysPrinter::SetMinColWidth(int Value) {
  SetPropertyCheck();
  FMinColWidth = std::max(Value, 5);
}

void TKORVADaysPrinter::SetMinRowHeight(int Value) {
  SetPropertyCheck();
  FMinRowHeight = std::max(Value, 1);
}

void TKORVADaysPrinter::SetPrimeTime(const TKORVADaysPrimeTime* Value) {
  SetPropertyCheck();
  FPrimeTime->Assign(Value);
}

void TKORVADaysPrinter::SetRowHdrType(TRowHdrType Value) {
  SetPropertyCheck();
  FRowHdrType = Value;
}

void TKORVADaysPrinter::SetRowHdrWidth(int Value) {
  SetPropertyCheck();
  FRowHdrWidth = std::max(Value, 0);
}

void TKORVADaysPrinter::SetRowHeight(int Value) {
  SetPropertyCheck();
  FRowHeight = std::max(Value, 0);
}

void TKORVADaysPrinter::SetShowPics(bool Value) {
  SetPropertyCheck();
  FShowPics = Value;
}

void TKORVADaysPrinter::SetShowText(bool Value) {
  SetPropertyCheck();
  FShowText = Value;
}

void TKORVADaysPrinter::SetThresholds(const TKORVADaysThresholds* Value) {
  SetPropertyCheck();
  FThresholds->Assign(Value);
}

int TKORVADaysPrinter::FromScreen(int Value, bool Horizontal) const {
  // Goes by way of printer pixels: the screen length is first scaled to the printer, then that
  // result is converted from pixels to the current measure.
  return ConvertMeasure(ScreenToPrinter(Value, Horizontal), pmPixels, Measure(), Horizontal);
}

void TKORVADaysPrinter::SetProperties(const TKORVADays* Grid) {
  constexpr bool h = true;
  constexpr bool v = false;
  // The first setter already makes the document check, so with a document present nothing has been
  // taken over when it raises.
  SetApptAttr(Grid->ApptAttr());
  // The assignment above brought the width in screen pixels, so it is converted in place
  // afterwards; in the other order the copy would overwrite the converted value. The bar width and
  // the two threshold sizes follow the same pattern.
  FApptAttr->SetFrameWidth(FromScreen(FApptAttr->FrameWidth(), v));
  SetApptBar(Grid->ApptBar());
  FApptBar->SetWidth(FromScreen(FApptBar->Width(), h));
  SetApptBuffer(FromScreen(Grid->ApptBuffer(), h));
  SetColHdrHeight(FromScreen(Grid->ColHdrHeight(), v));
  SetColor(Grid->Color());
  SetColTitleStyle(Grid->ColTitleStyle());
  SetDateFormat(Grid->DateFormat());
  SetFancyRowHdrAttr(Grid->FancyRowHdrAttr());
  SetFormattedDesc(Grid->Options().Contains(agoFormattedDesc));
  SetGranularity(Grid->Granularity());
  SetGridLineColor(Grid->GridLineColor());
  SetGroupHdrAttr(Grid->GroupHdrAttr());
  SetGroupHdrHeight(FromScreen(Grid->GroupHdrHeight(), v));
  SetGrouping(Grid->Grouping());
  SetHdrAttr(Grid->HdrAttr());
  SetMinColWidth(FromScreen(Grid->MinColWidth(), h));
  SetPrimeTime(Grid->PrimeTime());
  SetRowHdrType(Grid->RowHdrType());
  SetRowHdrWidth(FromScreen(Grid->RowHdrWidth(), h));
  SetRowHeight(FromScreen(Grid->RowHeight(), v));
  SetShowPics(Grid->Options().Contains(agoShowPics));
  SetShowText(Grid->Options().Contains(agoShowText));
  SetThresholds(Grid->Thresholds());
  FThresholds->SetDetailHeight(FromScreen(FThresholds->DetailHeight(), v));
  FThresholds->SetDetailWidth(FromScreen(FThresholds->DetailWidth(), h));
  SetTimeFormat(Grid->TimeFormat());
}

// ---- Measures ----------------------------------------------------------------------------------

void TKORVADaysPrinter::SetMeasure(TPrinterMeasure Value) {
  host::TFlagGuard changing(FMeasureChanging);
  // Converting to the same measure would only add rounding, so nothing is touched.
  if (Value == Measure()) return;
  // Settings read from a form file are in the stored measure already.
  if (!IsLoading()) {
    const TPrinterMeasure from = Measure();
    auto c = [&](int v, bool Horizontal) { return ConvertMeasure(v, from, Value, Horizontal); };
    constexpr bool h = true;
    constexpr bool v = false;
    FApptAttr->SetFrameWidth(c(FApptAttr->FrameWidth(), v));
    FApptBar->SetWidth(c(FApptBar->Width(), h));
    SetApptBuffer(c(FApptBuffer, h));
    SetColHdrHeight(c(FColHdrHeight, v));
    SetGroupHdrHeight(c(FGroupHdrHeight, v));
    for (int i = 0; i < FCols->Count(); ++i) {
      TKORVADaysCol* col = FCols->Items(i);
      col->SetWidth(c(col->Width(), h));
    }
    // The setters' floors apply during a conversion: a MinColWidth of 0 comes out as at least 5,
    // and a MinRowHeight of 0 as at least 1. TPixelScope gets the 0 back because it restores saved
    // values instead of converting again.
    SetMinColWidth(c(FMinColWidth, h));
    SetMinRowHeight(c(FMinRowHeight, v));
    SetRowHdrWidth(c(FRowHdrWidth, h));
    SetRowHeight(c(FRowHeight, v));
    FThresholds->SetDetailHeight(c(FThresholds->DetailHeight(), v));
    FThresholds->SetDetailWidth(c(FThresholds->DetailWidth(), h));
  }
  // Comes last, also while loading: until this call Measure() still names the old unit, the one
  // the stored lengths were in.
  TKORVAPrinter::SetMeasure(Value);
}

// The length settings in a fixed order, the column widths last.
std::vector<int> TKORVADaysPrinter::MeasuredValues() const {
  // The positions are a contract with SetMeasuredValues, which reads them by number: 0 to 10 are
  // the fixed settings and the column widths start at 11, so three columns give 14 values. A new
  // length setting must be added to both methods and to the count of fixed values there.
  std::vector<int> values{FApptAttr->FrameWidth(),
                          FApptBar->Width(),
                          FApptBuffer,
                          FColHdrHeight,
                          FGroupHdrHeight,
                          FMinColWidth,
                          FMinRowHeight,
                          FRowHdrWidth,
                          FRowHeight,
                          FThresholds->DetailHeight(),
                          FThresholds->DetailWidth()};
  for (int i = 0; i < FCols->Count(); ++i) values.push_back(FCols->Items(i)->Width());
  return values;
}

void TKORVADaysPrinter::SetMeasuredValues(const std::vector<int>& Values) {
  // Stored as they are: the setters' limits (a column or `MinColWidth` at least 5) would
  // change a value that was never set through them, such as a new column's 0.
  FApptAttr->SetFrameWidth(Values[0]);
  FApptBar->SetWidth(Values[1]);
  // Writing the fields also goes round SetPropertyCheck, which can raise while a document exists.
  // This method runs from TPixelScope's destructor, where an escaping exception would end the
  // program.
  FApptBuffer = Values[2];
  FColHdrHeight = Values[3];
  FGroupHdrHeight = Values[4];
  FMinColWidth = Values[5];
  FMinRowHeight = Values[6];
  FRowHdrWidth = Values[7];
  FRowHeight = Values[8];
  FThresholds->SetDetailHeight(Values[9]);
  FThresholds->SetDetailWidth(Values[10]);
  // A handler may have replaced the columns meanwhile: those still there get theirs.
  constexpr std::size_t fixed = 11;
  // Stops at the shorter of the two lists: with 14 saved values and five columns now, only columns
  // 0 to 2 are written; with one column left, only that one.
  for (int i = 0; i < FCols->Count() && fixed + static_cast<std::size_t>(i) < Values.size(); ++i)
    FCols->Items(i)->FWidth = Values[fixed + static_cast<std::size_t>(i)];
}

// Members are initialised in the order of their declaration, so the layout and the lengths are
// both saved before the body switches the measure.
TKORVADaysPrinter::TPixelScope::TPixelScope(TKORVADaysPrinter& Printer)
    : FPrinter(Printer), FLayout(Printer.SaveMeasuredLayout()), FValues(Printer.MeasuredValues()) {
  FPrinter.SetMeasure(pmPixels);
}

TKORVADaysPrinter::TPixelScope::~TPixelScope() {
  FPrinter.SetMeasuredValues(FValues);
  FPrinter.RestoreMeasuredLayout(FLayout);
}

// ---- Time axis ---------------------------------------------------------------------------------

int TKORVADaysPrinter::CheckedGranularity(const char* Message) const {
  // SetGranularity stores nothing below 1, so 0 can only mean that it was never set.
  if (FGranularity <= 0) throw EKORVAPrinterError(Message);
  return FGranularity;
}

int TKORVADaysPrinter::RowsPerHour() const {
  // The division is exact because the granularity divides 60: 15 minutes give 4 rows an hour and
  // 96 a day. Without a granularity this answers 0 instead of raising, so that code which only
  // counts rows finds none.
  return FGranularity > 0 ? 60 / FGranularity : 0;
}

int TKORVADaysPrinter::RowCount() const {
  return RowsPerHour() * 24;
}

TTime TKORVADaysPrinter::RowToTime(int Row) const {
  return detail::RowToTime(CheckedGranularity(), Row);
}

int TKORVADaysPrinter::TimeToRow(TDateTime Time) const {
  return detail::TimeToRow(CheckedGranularity(), Time);
}

TTime TKORVADaysPrinter::AdjustEndTime(TDateTime Time) const {
  return detail::AdjustEndTime(Time);
}

TTime TKORVADaysPrinter::RowEndTime(int Row) const {
  return detail::RowEndTime(CheckedGranularity(), Row);
}

std::uint16_t TKORVADaysPrinter::RowToHour(int Row) const {
  return detail::RowToHour(CheckedGranularity(), Row);
}

bool TKORVADaysPrinter::RowStartsHour(int Row) const {
  // Without a granularity RowCount is 0, so row 0 already stops here with the row message, while a
  // negative row passes on to CheckedGranularity.
  EnsureRow(Row);
  return detail::RowStartsHour(CheckedGranularity(), Row);
}

bool TKORVADaysPrinter::RowEndsHour(int Row) const {
  EnsureRow(Row);
  return detail::RowEndsHour(CheckedGranularity(), Row);
}

int TKORVADaysPrinter::HourStartRow(std::uint16_t Hour) const {
  return detail::HourStartRow(CheckedGranularity(), Hour);
}

int TKORVADaysPrinter::HourEndRow(std::uint16_t Hour) const {
  return detail::HourEndRow(CheckedGranularity(), Hour);
}

// Dates are compared by their whole part, which is the day. With 30 minute rows, 9:00 to 10:00
// covers rows 18 and 19: the end is first moved to 9:59:59, or the block would also take row 20. A
// start on any other day gives row 0 and an end on any other day the last row, without asking
// whether that day is earlier or later, so the caller must pass an appointment that touches Date.
void TKORVADaysPrinter::CalcStartEndRows(TKORVAAppt* Appt, TDateTime Date, int& StartRow,
                                         int& EndRow) const {
  const double day = std::trunc(Date);
  StartRow = std::trunc(Appt->StartDate()) == day ? TimeToRow(Appt->StartTime()) : 0;
  EndRow = std::trunc(Appt->EndDate()) == day ? TimeToRow(AdjustEndTime(Appt->EndTime()))
                                              : RowCount() - 1;
}

void TKORVADaysPrinter::EnsureRow(int Row) const {
  if (Row >= RowCount()) throw EKORVAPrinterError("Invalid row (" + std::to_string(Row) + ")");
}

// ---- Page geometry -----------------------------------------------------------------------------

int TKORVADaysPrinter::CalcGroupHdrHeight() const {
  return FGrouping != grNone ? FGroupHdrHeight : 0;
}

int TKORVADaysPrinter::CalcGroupColHdrsHeight() const {
  return CalcGroupHdrHeight() + FColHdrHeight;
}

int TKORVADaysPrinter::GetDataWidth(bool ShowRowHdr) const {
  // Not limited at 0: a row header wider than the body gives a negative width. CalcPageColInfo
  // copes as long as there are columns to share it, giving one column of at least one pixel.
  return GetBodyWidth() - (ShowRowHdr ? Px(FRowHdrWidth, true) : 0);
}

int TKORVADaysPrinter::GetDataHeight(bool ShowColHdr) const {
  return GetBodyHeight() - (ShowColHdr ? Px(CalcGroupColHdrsHeight(), false) : 0);
}

void TKORVADaysPrinter::CalcPageRowInfo(bool ShowColHdr, int& Count, int& Height) const {
  const int perPage = DaysPageLayout()->RowsPerPage();
  const int n = perPage != 0 ? perPage : RowCount();
  const int d = GetDataHeight(ShowColHdr);
  // Only a printer without rows (no granularity) comes here without a count to share by.
  if (n <= 0) {
    Count = 1;
    Height = d;
    return;
  }
  // The minimum height wins over the wished count: 3000 pixels for 96 rows give 31 each, but with
  // a minimum of 40 only 75 rows fit and the rest move to further pages. The final 1 keeps the
  // next division from dividing by zero.
  Height = std::max({d / n, Px(FMinRowHeight, false), 1});
  // The count is worked out again from the rounded height, so it can exceed the wished one: 100
  // pixels for 30 rows give a height of 3 and a count of 33.
  Count = std::max(d / Height, 1);
}

void TKORVADaysPrinter::CalcPageColInfo(bool ShowRowHdr, int& Count, int& Width) const {
  const int perPage = DaysPageLayout()->ColsPerPage();
  const int n = perPage != 0 ? perPage : FCols->Count();
  const int d = GetDataWidth(ShowRowHdr);
  // Reached when the layout sets no count and there are no columns either.
  if (n <= 0) {
    Count = 1;
    Width = d;
    return;
  }
  // Shares the width as CalcPageRowInfo shares the height: 2000 pixels for 7 columns give 285
  // each, all on one page, while a minimum of 300 lets only 6 fit and the seventh goes to the next
  // page.
  Width = std::max({d / n, Px(FMinColWidth, true), 1});
  Count = std::max(d / Width, 1);
}

int TKORVADaysPrinter::PageLeft(const TKORVADaysPageInfo& PageInfo) const {
  return PageInfo.ShowRowHdr ? Px(FRowHdrWidth, true) : 0;
}

int TKORVADaysPrinter::PageTop(const TKORVADaysPageInfo& PageInfo) const {
  return PageInfo.ShowColHdr ? Px(CalcGroupColHdrsHeight(), false) : 0;
}

host::TRect TKORVADaysPrinter::DataArea(const TKORVADaysPageInfo& PageInfo) const {
  // Reaches to the edges of the body, so it includes pixels left over beyond the last row and
  // column when the division does not come out even.
  return host::TRect{PageLeft(PageInfo), PageTop(PageInfo), GetBodyWidth(), GetBodyHeight()};
}

// ---- The page division -------------------------------------------------------------------------

void TKORVADaysPrinter::CalcPageInfo() {
  ClearPageInfo();
  // The division exists from here on, also when a step below raises.
  FPageInfoReady = true;
  // The row bands are worked out once and used again for each column band, so pages side by side
  // show the same rows at the same height.
  struct TRowBand {
    int First, Last, Height;
    bool ShowColHdr;
  };
  const TKORVADaysPrinterPageLayout& layout = *DaysPageLayout();
  std::vector<TRowBand> rowBands;
  const int rows = RowCount();
  for (int r = 0; r < rows;) {
    // Bands with and without the header have different heights to share, so each band asks for its
    // own count and row height.
    const bool show = r == 0 || layout.AlwaysShowColHdr();
    int count = 0, height = 0;
    // The count must be at least 1, also from an override in a subclass: with 0 the loop would not
    // move on and never end.
    CalcPageRowInfo(show, count, height);
    // The last band is cut to the rows that remain: 96 rows at 40 a page give 0 to 39, 40 to 79
    // and 80 to 95.
    const int last = std::min(r + count - 1, rows - 1);
    rowBands.push_back({r, last, height, show});
    r = last + 1;
  }
  const int cols = FCols->Count();
  for (int c = 0; c < cols;) {
    const bool show = c == 0 || layout.AlwaysShowRowHdr();
    int count = 0, width = 0;
    CalcPageColInfo(show, count, width);
    const int last = std::min(c + count - 1, cols - 1);
    for (const TRowBand& band : rowBands) {
      auto info = std::make_unique<TKORVADaysPageInfo>();
      // Taken before the entry is added, so the number is always the index plus 1, as GetPageInfo
      // relies on. With three row bands, pages 1 to 3 show the first column band and pages 4 to 6
      // the second.
      info->PageNum = static_cast<int>(FPageInfos.size()) + 1;
      info->FirstRow = band.First;
      info->LastRow = band.Last;
      info->RowHeight = band.Height;
      info->ShowColHdr = band.ShowColHdr;
      info->FirstCol = c;
      info->LastCol = last;
      info->ColWidth = width;
      info->ShowRowHdr = show;
      FPageInfos.push_back(std::move(info));
    }
    c = last + 1;
  }
}

const TKORVADaysPageInfo& TKORVADaysPrinter::GetPageInfo(int PageNum) const {
  if (!FPageInfoReady) throw EKORVAPrinterError(NoPageInfo);
  // A division can exist and still be empty, when there are no rows or no columns; then every page
  // number is out of bounds.
  if (PageNum < 1 || PageNum > PageInfoCount())
    throw EKORVAPrinterError("Page index out of bounds (" + std::to_string(PageNum) + ")");
  // The reference points into the division and is dead once that is cleared, by ClearPageInfo,
  // FreeDoc or the next CalcPageInfo.
  return *FPageInfos[static_cast<std::size_t>(PageNum - 1)];
}

void TKORVADaysPrinter::ClearPageInfo() {
  FPageInfos.clear();
  FPageInfoReady = false;
}

// ---- The document ------------------------------------------------------------------------------

int TKORVADaysPrinter::ColumnApptCount() const {
  // Counted per column, so a schedule shown by two columns adds its appointments twice.
  int count = 0;
  for (int i = 0; i < FCols->Count(); ++i)
    if (TKORVASched* sched = FCols->Items(i)->Schedule()) count += sched->ApptCount();
  return count;
}

int TKORVADaysPrinter::GetApptCount() const {
  return State() != spsNoDoc ? FApptCount : ColumnApptCount();
}

void TKORVADaysPrinter::CreateDoc() {
  TKORVAPrinter::CreateDoc();
  FApptCount = ColumnApptCount();
}

void TKORVADaysPrinter::FreeDoc() {
  TKORVAPrinter::FreeDoc();
  // While the printer is being destroyed its destructor frees the division itself.
  if (!ComponentState().Contains(host::csDestroying)) ClearPageInfo();
}

void TKORVADaysPrinter::Prepare() {
  // Nothing is discarded for a printer that cannot make a document at all.
  CheckedGranularity(NoGranularityPrepare);
  NewDoc();
  FApptProgress = 0;
  try {
    // FreeDoc clears the division, so the new one is made only after the old document has been
    // discarded.
    CalcPageInfo();
    if (FPageInfos.empty()) throw EKORVAPrinterError(NoData);
    // The size is read anew on each turn, so the loop ends if the division is freed while a page
    // is being made.
    for (std::size_t i = 0; i < FPageInfos.size(); ++i) NewPage();
  } catch (...) {
    // Drops the half-made document together with its division, then the same exception goes on to
    // the caller.
    FreeDoc();
    throw;
  }
  // The progress count is cleared again, so it does not outlast the drawing. FinishDoc stands
  // outside the try block: an exception from it does not make this method discard the pages.
  FApptProgress = 0;
  FinishDoc();
}

// ---- Server link -------------------------------------------------------------------------------

void TKORVADaysPrinter::Loaded() {
  TKORVAPrinter::Loaded();
  for (int i = 0; i < FCols->Count(); ++i) FCols->Items(i)->Connect();
}

void TKORVADaysPrinter::RefreshComponent() {
  for (int i = 0; i < FCols->Count(); ++i) FCols->Items(i)->RefreshMapIfChanged();
}

void TKORVADaysPrinter::RelSchedNotification(TKORVASched* Sched) {
  // The columns let go first, so that none still shows the schedule when the base handles its
  // withdrawal.
  FCols->WithdrawSchedule(Sched);
  TKORVAPrinter::RelSchedNotification(Sched);
}

// When the columns still need the schedule, the base is not called and the schedule stays held.
// The columns are asked by whole day, while the base gets the date as it was passed. Without a
// server the destroying argument is false, and once the destructor has given up the columns each
// release goes straight to the base.
void TKORVADaysPrinter::ReleaseSchedule(const std::string& SchedName, TDateTime SchedDate) {
  if (FCols &&
      FCols->KeepsSchedule(SchedName, std::trunc(SchedDate), Server() && Server()->Destroying()))
    return;
  TKORVAPrinter::ReleaseSchedule(SchedName, SchedDate);
}

} // namespace korva
