/*
 * Ties each column of a day grid or day printer to one schedule, found by name and date, and keeps
 * the set of columns in step with a template. Changing a column's name or date gives the old
 * schedule back, fetches the new one through the owner and lays its appointments out in the
 * column's map, at once or, while the grid defers layout, later. The collection watches its own
 * count to hand out widths and to correct scrolling and focus. The template builds columns for one
 * name over consecutive days or for several names on one date. Flags shared between column,
 * collection and template tell a change made from within from one made outside, so that neither
 * side answers its own echo.
 */
#include "days/KORVADaysCols.h"

#include "days/KORVADays.h"
#include "daysprint/KORVADaysPrinter.h"
#include "host/core/Guard.h"
#include "host/core/Text.h"
#include "host/datetime/DateTime.h"

#include <cmath>
#include <vector>

namespace korva {

namespace {

// Dates count whole days before the point and the time of day after it: 45000.25 and 45000.75 both
// truncate to 45000 and are the same day.
bool SameDay(TDateTime A, TDateTime B) {
  return std::trunc(A) == std::trunc(B);
}

} // namespace

// ---- TKORVADaysCol ----------------------------------------------------------------------------

TKORVADaysCol::TKORVADaysCol() : FMap(std::make_unique<TApptMap>(this)) {}

TKORVADaysCol::~TKORVADaysCol() {
  // The schedule goes back before the map that lays it out is freed. A destructor lets
  // nothing out: a release the server refuses leaves the schedule to the server.
  try {
    Disconnect();
  } catch (const std::exception& e) {
    // Anything not derived from std::exception is dropped in the handler below, because an
    // exception that leaves a destructor ends the program.
    host::Application().HandleException(e);
  } catch (...) {
  }
}

// The cast is unchecked, so a column may only live in a TKORVADaysCols. A column without a
// collection gives null, which the callers test for.
TKORVADaysCols* TKORVADaysCol::ColCollection() const {
  return static_cast<TKORVADaysCols*>(Collection());
}

TKORVADays* TKORVADaysCol::Grid() const {
  TKORVADaysCols* cols = ColCollection();
  return cols ? cols->Grid() : nullptr;
}

TKORVADaysPrinter* TKORVADaysCol::Printer() const {
  TKORVADaysCols* cols = ColCollection();
  return cols ? cols->Printer() : nullptr;
}

void TKORVADaysCol::Repaint() const {
  if (TKORVADays* grid = Grid()) grid->Invalidate();
}

// Disconnect has to run first, since Connect does nothing while a schedule is still held. Clearing
// FDateUnset is what allows Connect to fetch.
void TKORVADaysCol::SetSchedDate(TDate Value) {
  if (Value == FSchedDate) return;
  Disconnect();
  FSchedDate = Value;
  FDateUnset = false;
  Connect();
  UpdateTitles();
  CheckTemplate();
}

void TKORVADaysCol::SetSchedName(const std::string& Value) {
  if (Value == FSchedName) return;
  Disconnect();
  FSchedName = Value;
  Connect();
  UpdateTitles();
  CheckTemplate();
}

// Changes name and date with a single release and a single fetch; the two setters in turn could
// fetch the new name on the old date in between. There is no test for equal values, so the same
// pair is released and fetched again.
void TKORVADaysCol::SetSchedule(const std::string& SchedName, TDate SchedDate) {
  Disconnect();
  FSchedName = SchedName;
  FSchedDate = SchedDate;
  FDateUnset = false;
  Connect();
  UpdateTitles();
  CheckTemplate();
}

void TKORVADaysCol::SetGroupTitle(const std::string& Value) {
  if (Value == FGroupTitle) return;
  FGroupTitle = Value;
  Repaint();
}

void TKORVADaysCol::SetTitle(const std::string& Value) {
  if (Value == FTitle) return;
  FTitle = Value;
  Repaint();
}

// The limits apply in order, and the last one wins. With a data width of 300, 400 becomes 300 and
// 2 becomes 5; with a data width of 0, 2 becomes 5, then 0, then 1, so the result is at least 1.
void TKORVADaysCol::SetWidth(int Value) {
  TKORVADays* grid = Grid();
  if (Value < 5) Value = 5;
  if (grid && Value > grid->GetDataWidth()) Value = grid->GetDataWidth();
  if (Value < 1) Value = 1;
  // A printer's (or a free) column only stores its width: pages give columns theirs.
  if (!grid) {
    FWidth = Value;
    return;
  }
  if (Value == FWidth) return;
  FWidth = Value;
  if (grid->IsLoading()) return;
  TKORVADaysCols* cols = ColCollection();
  if (grid->AutoSizeCols()) {
    // While new columns get their first width, AddingCol holds this back: TKORVADaysCols::Update
    // decides about sharing the width once all of them have one.
    if (!cols->AddingCol() && !grid->VisibleScrollBars().Contains(vsbHorz)) cols->ResizeCols();
  } else {
    grid->CheckSBVis();
  }
  grid->CheckSBParams();
  grid->Invalidate();
}

// Returns quietly while anything needed is still lacking (a date, a name, a server, a finished
// load), so it can be called after any change. A printer's column is laid out directly, a grid's
// goes through RefreshMapOnce and may be put off.
void TKORVADaysCol::Connect() {
  if (TKORVADaysPrinter* printer = Printer()) {
    if (Connected() || printer->IsDesigning() || FDateUnset || FSchedName.empty() ||
        !printer->Server() || printer->IsLoading())
      return;
    FSchedule = printer->RetrieveSchedule(FSchedName, FSchedDate);
    RefreshMapIfChanged();
    UpdateTitles();
    return;
  }
  TKORVADays* grid = Grid();
  if (!grid || Connected() || grid->IsDesigning() || FDateUnset || FSchedName.empty() ||
      !grid->Server() || grid->IsLoading())
    return;
  TKORVASched* sched = grid->RetrieveSchedule(FSchedName, FSchedDate);
  // Handing a new schedule to the grid connects every column showing it, this one too:
  // then everything below has been done already.
  if (FSchedule == sched) return;
  FSchedule = sched;
  RefreshMapOnce();
  if (!grid->FConnectingCols) grid->Invalidate(); // a batch repaints once, at its end
  UpdateTitles();
}

// Besides laying out, this records what the layout was made from: schedule, stamp, date and row
// count. MapSourceChanged compares with exactly these, so a further input of the layout has to be
// added in both places.
void TKORVADaysCol::RefreshMap() {
  // A printer without a granularity has no rows to lay anything out on.
  if (Printer() && MapRowCount() == 0)
    FMap->Clear();
  else
    FMap->Refresh();
  FMapSched = FSchedule;
  FMapStamp = FSchedule ? FSchedule->LayoutStamp() : 0;
  FMapDate = FSchedDate;
  FMapRows = MapRowCount();
  FMapStale = false;
}

// The stamp is read only when there is a schedule; for a null schedule the pointer comparison
// decides. The row count is included because the same appointments fall on other rows when the
// owner's rows change.
bool TKORVADaysCol::MapSourceChanged() const {
  // The stamp follows exactly what the layout reads of the schedule (its list and the
  // times of what is listed), so nothing needs comparing appointment by appointment.
  return FSchedule != FMapSched || (FSchedule && FSchedule->LayoutStamp() != FMapStamp) ||
         FSchedDate != FMapDate || MapRowCount() != FMapRows;
}

// FMapStale is asked as well because a map emptied by RefreshMapOnce needs its layout even when
// the schedule, date and rows are what they were.
void TKORVADaysCol::RefreshMapIfChanged() {
  if (FMapStale || MapSourceChanged()) RefreshMap();
}

// While the grid defers layout, the map is only emptied and marked: three refreshes in one long
// change cost one Clear. The layout stays owed until RefreshMap drops FMapStale.
void TKORVADaysCol::RefreshMapOnce() {
  TKORVADays* grid = Grid();
  if (!grid || !grid->DefersLayout()) {
    RefreshMapIfChanged();
    return;
  }
  // Nothing may read a layout of appointments that changed meanwhile.
  if (FMapStale) return; // cleared already: every refresh of a long change comes here
  FMap->Clear();
  FMapStale = true;
  grid->FLayoutsWaiting = true;
}

// FDisconnecting stops a second entry while the release is under way. Without a server there is
// nobody to release to, and the column is left as it is.
void TKORVADaysCol::Disconnect() {
  if (FDisconnecting) return;
  host::TFlagGuard guard(FDisconnecting);
  TKORVADays* grid = Grid();
  TKORVADaysPrinter* printer = Printer();
  const TKORVAServer* server = grid ? grid->Server() : printer ? printer->Server() : nullptr;
  if (!Connected() || !server) return;
  // Name and date are copied out of the schedule because the release below needs them after the
  // column has let go of it.
  const std::string name = FSchedule->SchedName();
  const TDateTime date = FSchedule->SchedDate();
  // Let go before the release, so that whatever the release calls back finds this column no longer
  // holding the schedule.
  FSchedule = nullptr;
  FMap->Clear();
  // The empty map lays out no schedule: the same schedule connected again is laid out
  // anew even when it did not change meanwhile.
  FMapSched = nullptr;
  if (printer) {
    printer->ReleaseSchedule(name, date);
    return;
  }
  grid->ReleaseSchedule(name, date);
  grid->Invalidate();
}

// For the name Room1 and a date shown as 5/1, grNone gives the title "Room1 - 5/1", grDate the
// group "5/1" over the title "Room1", and grResource the reverse. grCustom keeps the group title
// the column has. The event handlers run before the texts are stored.
void TKORVADaysCol::UpdateTitles() {
  TKORVADays* grid = Grid();
  TKORVADaysPrinter* printer = Printer();
  if (!grid && !printer) return;
  const std::string& format = grid ? grid->DateFormat() : printer->DateFormat();
  const std::string d = FDateUnset ? std::string() : host::FormatDateTime(format, FSchedDate);
  std::string group;
  std::string title;
  switch (grid ? grid->Grouping() : printer->Grouping()) {
  case grNone:
    title = FSchedName + " - " + d;
    break;
  case grDate:
    group = d;
    title = FSchedName;
    break;
  case grResource:
    group = FSchedName;
    title = d;
    break;
  case grCustom:
    group = FGroupTitle;
    title = FSchedName + " - " + d;
    break;
  }
  if (grid && grid->OnUpdateColTitles) grid->OnUpdateColTitles(grid, this, group, title);
  if (printer && printer->OnUpdateColTitles)
    printer->OnUpdateColTitles(printer, this, group, title);
  SetGroupTitle(group);
  SetTitle(title);
}

// A name or date set from outside no longer fits the template, so the template is switched to
// agtNone, which leaves the columns standing. While the template itself fills the columns,
// UpdatingGrid keeps it active.
void TKORVADaysCol::CheckTemplate() {
  TKORVADays* grid = Grid();
  if (!grid || grid->Template()->UpdatingGrid()) return;
  grid->Template()->SetActiveTemplate(agtNone);
}

// The column's own date goes along with the appointment. For a column with neither grid nor
// printer, both results keep the values the caller gave them.
void TKORVADaysCol::CalcStartEndRows(TKORVAAppt* Appt, int& StartRow, int& EndRow) const {
  if (TKORVADays* grid = Grid())
    grid->CalcStartEndRows(Appt, FSchedDate, StartRow, EndRow);
  else if (TKORVADaysPrinter* printer = Printer())
    printer->CalcStartEndRows(Appt, FSchedDate, StartRow, EndRow);
}

int TKORVADaysCol::MapRowCount() const {
  if (TKORVADays* grid = Grid()) return grid->RowCount();
  if (TKORVADaysPrinter* printer = Printer()) return printer->RowCount();
  return 0;
}

namespace {

/// The distinct appointments of the whole day in layout order.
std::vector<TKORVAAppt*> DayAppts(const TKORVADaysCol& Col) {
  // The list is gathered from the map anew on each call, so the functions below hold no position
  // between calls. A column without a grid yields an empty list.
  std::vector<TKORVAAppt*> result;
  TKORVADays* grid = Col.Grid();
  if (!grid) return result;
  host::TStringList list;
  Col.Map().GetAppts(0, grid->RowCount() - 1, list);
  result.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i)
    result.push_back(static_cast<TKORVAAppt*>(list.Objects(i)));
  return result;
}

} // namespace

TKORVAAppt* TKORVADaysCol::GetFirstAppt() const {
  auto appts = DayAppts(*this);
  return appts.empty() ? nullptr : appts.front();
}

TKORVAAppt* TKORVADaysCol::GetLastAppt() const {
  auto appts = DayAppts(*this);
  return appts.empty() ? nullptr : appts.back();
}

// With appointments A, B, C: B gives C, C gives null, and null or an appointment not in this
// column gives A. Starting with null therefore walks the whole day.
TKORVAAppt* TKORVADaysCol::GetNextAppt(TKORVAAppt* Appt) const {
  auto appts = DayAppts(*this);
  if (appts.empty()) return nullptr;
  for (std::size_t i = 0; Appt && i < appts.size(); ++i)
    if (appts[i] == Appt) return i + 1 < appts.size() ? appts[i + 1] : nullptr;
  return appts.front();
}

// The mirror image of GetNextAppt: with A, B, C, B gives A, A gives null, and null or an unknown
// appointment gives C.
TKORVAAppt* TKORVADaysCol::GetPrevAppt(TKORVAAppt* Appt) const {
  auto appts = DayAppts(*this);
  if (appts.empty()) return nullptr;
  for (std::size_t i = 0; Appt && i < appts.size(); ++i)
    if (appts[i] == Appt) return i > 0 ? appts[i - 1] : nullptr;
  return appts.back();
}

// Goes through the setters, so the width is held to this column's own grid and the schedule is
// fetched through this column's own owner; the source's schedule pointer is not taken over.
void TKORVADaysCol::Assign(const host::TPersistent* Source) {
  auto* src = dynamic_cast<const TKORVADaysCol*>(Source);
  if (!src) {
    host::TCollectionItem::Assign(Source);
    return;
  }
  SetTitle(src->FTitle);
  SetWidth(src->FWidth);
  SetSchedName(src->FSchedName);
  SetSchedDate(src->FSchedDate);
}

// An unset date leaves the brackets empty, as in "Room1 []".
std::string TKORVADaysCol::GetDisplayName() const {
  return FSchedName + " [" +
         (FDateUnset ? std::string() : host::FormatDateTime("ddddd", FSchedDate)) + "]";
}

// In the linear template the position determines the date (start date plus index), so a move is
// ignored there.
void TKORVADaysCol::SetIndex(int Value) {
  TKORVADays* grid = Grid();
  if (grid && grid->Template()->ActiveTemplate() == agtLinear) return;
  host::TCollectionItem::SetIndex(Value);
}

// ---- TKORVADaysCols ---------------------------------------------------------------------------

TKORVADaysCols::TKORVADaysCols(TKORVADays* Grid)
    : host::TCollection([] { return new TKORVADaysCol(); }), FGrid(Grid) {}

TKORVADaysCols::TKORVADaysCols(TKORVADaysPrinter* Printer)
    : host::TCollection([] { return new TKORVADaysCol(); }), FPrinter(Printer) {}

TKORVADaysCols::~TKORVADaysCols() {
  FreeColumns();
}

// The loop ends because a deleted column leaves the collection. Nothing may be thrown out of here;
// the column's destructor keeps its own exceptions in.
void TKORVADaysCols::FreeColumns() noexcept {
  // The columns release their schedules while the collection is whole; the update opened
  // here stays open, so nothing reacts to the removals of a collection going away.
  BeginUpdate();
  while (Count() > 0) delete Items(Count() - 1);
}

void TKORVADaysCols::EnsureCol(int Index) const {
  if (Index < 0 || Index >= Count()) throw EKORVADaysError(EKORVADaysError::ColOutOfBounds);
}

// A data width of 100 over 3 columns gives each 33 with a rest of 1, so the widths are 34, 33 and
// 33 and fill the area exactly. The test for no columns also guards the division.
void TKORVADaysCols::SizeCols() {
  if (FSizing || Count() == 0 || !FGrid) return;
  host::TFlagGuard guard(FSizing);
  const int w = FGrid->GetDataWidth();
  const int each = w / Count();
  // When an equal share would fall below the minimum, the widths stay as they are.
  if (each < FGrid->MinColWidth()) return;
  const int rest = w - each * Count();
  // The shares are stored as they are (each is within what the Width setter allows) and
  // the grid reacts once: through the setter every column would redo the scroll-bar
  // parameters and repaint, and adding columns one by one would cost the square of
  // their number.
  bool changed = false;
  for (int i = 0; i < Count(); ++i) {
    TKORVADaysCol* col = Items(i);
    const int share = i < rest ? each + 1 : each;
    if (col->FWidth == share) continue;
    col->FWidth = share;
    changed = true;
  }
  if (!changed || FGrid->IsLoading()) return;
  FGrid->CheckSBParams();
  FGrid->Invalidate();
}

// SetWidth still applies its own limit: in a grid with a minimum of 120 but a data width of 100, a
// column of 80 ends at 100. For a printer the minimum is simply stored.
void TKORVADaysCols::EnsureMinColWidth() {
  if (!FGrid && !FPrinter) return;
  const int least = FGrid ? FGrid->MinColWidth() : FPrinter->MinColWidth();
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Width() < least) Items(i)->SetWidth(least);
}

// SetWidth already limits new values; this catches columns that became too wide because the data
// area shrank. The data width is read again for each column since SetWidth can make the grid check
// its scroll bars.
void TKORVADaysCols::EnsureMaxColWidth() {
  if (!FGrid || !FGrid->Options().Contains(agoEnforceMaxColWidth)) return;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Width() > FGrid->GetDataWidth()) Items(i)->SetWidth(FGrid->GetDataWidth());
}

// Equal positions return before the range check, so they do nothing even when out of range.
void TKORVADaysCols::MoveCol(int From, int To) {
  if (From == To) return;
  EnsureCol(From);
  EnsureCol(To);
  // The focus belongs to the column, not to the position. It is remembered by pointer and its
  // index is read after the move: with the focus on column 2, moving 2 to 0 leaves the focus on 0.
  TKORVADaysCol* focused = nullptr;
  if (FGrid && FGrid->FocusedCol() >= 0) focused = Items(FGrid->FocusedCol());
  Items(From)->SetIndex(To);
  if (focused) FGrid->SetFocusedCol(focused->Index());
  // A move that came from the names has moved them already.
  if (FGrid && FGrid->Template()->ActiveTemplate() == agtComparative &&
      !FGrid->Template()->NamesMoving()) {
    // Moving the name calls CompNamesMoved, which would move the column a second time; it sees
    // FUpdating and returns.
    host::TFlagGuard guard(FUpdating);
    FGrid->Template()->CompNames()->Move(From, To);
  }
}

void TKORVADaysCols::UpdateTitles() {
  for (int i = 0; i < Count(); ++i) Items(i)->UpdateTitles();
}

void TKORVADaysCols::Assign(const host::TPersistent* Source) {
  if (!dynamic_cast<const TKORVADaysCols*>(Source)) {
    host::TPersistent::Assign(Source);
    return;
  }
  host::TCollection::Assign(Source);
}

// Day has to be a whole number: a column dated 45000.5 matches 45000, but no column matches a Day
// of 45000.5. Names are compared exactly, letter case included.
bool TKORVADaysCols::ShowsSchedule(const std::string& SchedName, double Day) const {
  for (int i = 0; i < Count(); ++i) {
    const TKORVADaysCol* col = Items(i);
    if (col->SchedName() == SchedName && std::trunc(col->SchedDate()) == Day && col->Connected())
      return true;
  }
  return false;
}

// While the columns drop the schedule one by one, KeepsSchedule goes on answering true for it. It
// reads through the pointer, so the schedule must live until the loop is over. The previous value
// is put back even after an exception, so calls can nest.
void TKORVADaysCols::WithdrawSchedule(TKORVASched* Sched) {
  TKORVASched* outer = FWithdrawing;
  FWithdrawing = Sched;
  host::TScopeExit restore([&] { FWithdrawing = outer; });
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Schedule() == Sched) Items(i)->Disconnect();
}

// A schedule being withdrawn counts as kept even when the server is being destroyed; one that is
// merely shown does not.
bool TKORVADaysCols::KeepsSchedule(const std::string& SchedName, double Day,
                                   bool ServerDestroying) const {
  if (FWithdrawing && FWithdrawing->SchedName() == SchedName &&
      std::trunc(FWithdrawing->SchedDate()) == Day)
    return true;
  return ShowsSchedule(SchedName, Day) && !ServerDestroying;
}

host::TPersistent* TKORVADaysCols::GetOwner() const {
  if (FGrid) return FGrid;
  return FPrinter;
}

// Works from the difference between Count and FLastCount, so one call covers a whole batch: going
// from 2 to 5 gives columns 2, 3 and 4 their width. With equal counts, as after a move, only the
// layout, the selection and the picture are renewed. During loading FLastCount stays put, so the
// columns read count as new at the first call afterwards.
void TKORVADaysCols::Update(host::TCollectionItem* Item) {
  (void)Item;
  if (!FGrid || FGrid->IsLoading() || FGrid->ComponentState().Contains(host::csDestroying)) return;
  host::TFlagGuard updating(FUpdating);
  FGrid->FlushLayout();
  FGrid->ClearSelection();
  const int count = Count();
  // Taken before the widths change, because the steps below can make the grid check its bars.
  const bool horzShown = FGrid->VisibleScrollBars().Contains(vsbHorz);
  if (count > FLastCount) {
    host::TFlagGuard adding(FAddingCol);
    if (FLastCount == 0) FGrid->SetLeftCol(0);
    // Every new column gets its first width (several arrive at once at the end of an
    // update); otherwise it would keep the width 0 of an unset column.
    const int width = FGrid->AutoSizeCols() ? FGrid->MinColWidth() : FGrid->DefColWidth();
    for (int i = FLastCount; i < count; ++i) Items(i)->SetWidth(width);
    // Columns share the width only while there is no horizontal bar. CheckSBVis comes first
    // because the new columns, at minimum width, may already need one.
    if (FGrid->AutoSizeCols() && !horzShown) {
      if (!FGrid->CheckSBVis() && !FGrid->VisibleScrollBars().Contains(vsbHorz)) SizeCols();
    }
  } else if (count < FLastCount) {
    // The last columns fill the data area, as when the last one is brought into view.
    if (count > 0 && FGrid->LeftCol() >= count)
      FGrid->SetLeftCol(FGrid->FirstColFitting(count - 1));
    // With no columns left this sets -1, which MoveCol reads as no focus.
    if (FGrid->FocusedCol() >= count) FGrid->SetFocusedCol(count - 1);
    if (FGrid->StoredFocusedCol() >= count) FGrid->SetStoredFocusedCol(count - 1);
    if (FGrid->AutoSizeCols()) {
      // Without a bar the remaining columns can take up the freed width directly. With one, they
      // share it only after the check has found the bar no longer there.
      if (!horzShown) {
        SizeCols();
      } else if (!FGrid->CheckSBVis() && !FGrid->VisibleScrollBars().Contains(vsbHorz)) {
        SizeCols();
      }
    } else {
      FGrid->CheckSBVis();
    }
  }
  FLastCount = count;
  FGrid->Invalidate();
}

// ---- TCompNamesList ---------------------------------------------------------------------------

void TCompNamesList::Move(int CurIndex, int NewIndex) {
  // The names are in their new order before OnMove runs. Should the base class also report a
  // change, CompNamesChanged finds the same names and neither adds nor deletes a column.
  host::TStringList::Move(CurIndex, NewIndex);
  if (OnMove) OnMove(this, CurIndex, NewIndex);
}

// ---- TKORVADaysTemplate -----------------------------------------------------------------------

TKORVADaysTemplate::TKORVADaysTemplate(TKORVADays* Grid)
    : FGrid(Grid), FCompDate(host::Date()), FCompNames(std::make_unique<TCompNamesList>()),
      FLinearEndDate(host::Date()), FLinearStartDate(host::Date()) {
  AttachNameEvents();
}

// Both handlers hold a bare pointer to this template, so they are taken off before its members go.
TKORVADaysTemplate::~TKORVADaysTemplate() {
  FCompNames->OnChange = nullptr;
  FCompNames->OnMove = nullptr;
}

void TKORVADaysTemplate::AttachNameEvents() {
  FCompNames->OnChange = [this](TObject* Sender) { CompNamesChanged(Sender); };
  FCompNames->OnMove = [this](TObject* Sender, int Cur, int New) {
    CompNamesMoved(Sender, Cur, New);
  };
}

// Needs a grid: callers test FGrid before they come here.
TKORVADaysCols& TKORVADaysTemplate::Cols() const {
  return *FGrid->Cols();
}

void TKORVADaysTemplate::SetActiveTemplate(TKORVADaysTemplates Value) {
  if (Value == FActiveTemplate) return;
  FActiveTemplate = Value;
  UpdateGrid();
}

// The layouts put off while the columns were rebuilt are asked for before the titles. With agtNone
// the columns stay and only their titles are worked out anew.
void TKORVADaysTemplate::UpdateGrid() {
  if (!FGrid) return;
  RebuildCols();
  FGrid->FlushLayout();
  Cols().UpdateTitles();
}

void TKORVADaysTemplate::RebuildCols() {
  if (FActiveTemplate == agtLinear) {
    // Without this flag the first SetSchedName would reach CheckTemplate and switch the template
    // off in the middle of the loop. The name goes in first: while the date is unset, Connect
    // waits, and the fetch comes with the date.
    host::TFlagGuard guard(FUpdatingGrid);
    Cols().Clear();
    for (int p = 0; p < FLinearDayCount; ++p) {
      TKORVADaysCol* col = Cols().Add();
      col->SetSchedName(FLinearName);
      col->SetSchedDate(FLinearStartDate + p);
    }
  } else if (FActiveTemplate == agtComparative) {
    host::TFlagGuard guard(FUpdatingGrid);
    Cols().Clear();
    // A copy: the names may change while the columns connect.
    const std::vector<std::string> names = [&] {
      std::vector<std::string> v;
      for (int i = 0; i < FCompNames->Count(); ++i) v.push_back(FCompNames->Strings(i));
      return v;
    }();
    for (const std::string& name : names) {
      TKORVADaysCol* col = Cols().Add();
      col->SetSchedName(name);
      col->SetSchedDate(FCompDate);
    }
  }
}

// The end date is the last day shown, so end = start + count - 1: a start of 45000 with 7 days
// ends on 45006.
void TKORVADaysTemplate::SetLinearDayCount(int Value) {
  if (Value < 1) Value = 1;
  if (Value == FLinearDayCount) return;
  FLinearDayCount = Value;
  FLinearEndDate = FLinearStartDate + Value - 1;
  LinearDaysChanged();
}

void TKORVADaysTemplate::SetLinearEndDate(TDate Value) {
  // A form file lists the end date after the day count and before the start date: the
  // count read stands, and the start date read last puts the end date right.
  if (FGrid && FGrid->IsLoading()) {
    FLinearEndDate = Value;
    return;
  }
  // An end before the start is pulled up to the start, which makes a single day.
  if (std::trunc(Value) < std::trunc(FLinearStartDate)) Value = FLinearStartDate;
  if (SameDay(Value, FLinearEndDate)) return;
  FLinearEndDate = Value;
  // Both ends count: from 45000 to 45004 gives 5 days.
  FLinearDayCount = static_cast<int>(std::trunc(Value - FLinearStartDate + 1));
  LinearDaysChanged();
}

// Only the difference is added or removed, at the end, so the columns that stay keep their
// schedules. With 5 columns and 7 days wanted, d is 2 and the new columns have the indexes 5 and
// 6, which are also their offsets from the start date.
void TKORVADaysTemplate::LinearDaysChanged() {
  if (FActiveTemplate != agtLinear || !FGrid) return;
  {
    host::TFlagGuard guard(FUpdatingGrid);
    int d = FLinearDayCount - Cols().Count();
    for (; d > 0; --d) {
      TKORVADaysCol* col = Cols().Add();
      col->SetSchedName(FLinearName);
      col->SetSchedDate(FLinearStartDate + col->Index());
    }
    for (; d < 0 && Cols().Count() > 0; ++d) Cols().Delete(Cols().Count() - 1);
  }
  FGrid->FlushLayout();
}

void TKORVADaysTemplate::SetLinearName(const std::string& Value) {
  if (Value == FLinearName) return;
  FLinearName = Value;
  if (FActiveTemplate != agtLinear || !FGrid) return;
  {
    host::TFlagGuard guard(FUpdatingGrid);
    for (int i = 0; i < Cols().Count(); ++i) Cols().Items(i)->SetSchedName(Value);
  }
  FGrid->FlushLayout();
}

// The day count stands and the end date moves along: 7 days from 45010 end on 45016.
// OnDateChanging runs before anything is stored and may replace the date, as it gets a reference;
// OnDateChanged runs once the columns show the new days.
void TKORVADaysTemplate::SetLinearStartDate(TDate Value) {
  if (SameDay(Value, FLinearStartDate)) return;
  DoDateChangingEvent(Value);
  FLinearStartDate = Value;
  FLinearEndDate = Value + FLinearDayCount - 1;
  if (FActiveTemplate == agtLinear && FGrid) {
    {
      host::TFlagGuard guard(FUpdatingGrid);
      for (int i = 0; i < Cols().Count(); ++i) Cols().Items(i)->SetSchedDate(Value + i);
    }
    FGrid->FlushLayout();
  }
  DoDateChangedEvent();
}

// All columns share this one date, so each gets the same value, unlike the linear template's day
// per column.
void TKORVADaysTemplate::SetCompDate(TDate Value) {
  if (SameDay(Value, FCompDate)) return;
  DoDateChangingEvent(Value);
  FCompDate = Value;
  if (FActiveTemplate == agtComparative && FGrid) {
    {
      host::TFlagGuard guard(FUpdatingGrid);
      for (int i = 0; i < Cols().Count(); ++i) Cols().Items(i)->SetSchedDate(Value);
    }
    FGrid->FlushLayout();
  }
  DoDateChangedEvent();
}

// The direct call brings the columns into line whatever the list itself reports; if the list's own
// event came first, this run finds nothing left to do.
void TKORVADaysTemplate::SetCompNames(const host::TStringList* Value) {
  FCompNames->Assign(Value);
  CompNamesChanged(FCompNames.get());
}

// The flag must be down before the call, or CompNamesChanged would only note the change again. Any
// number of edits made meanwhile ends in one run.
void TKORVADaysTemplate::EndCompNamesUpdate() {
  FNamesUpdating = false;
  if (FNamesChangedPending) CompNamesChanged(FCompNames.get());
}

// Compares instead of rebuilding, so columns whose names remain keep their schedules. With columns
// Room1 and Room2 and the names Room2 and Room3, Room1 is deleted, Room2 is untouched and Room3 is
// added at the end.
void TKORVADaysTemplate::CompNamesChanged(TObject* Sender) {
  (void)Sender;
  if (FNamesUpdating) {
    FNamesChangedPending = true;
    return;
  }
  FNamesChangedPending = false;
  if (FActiveTemplate != agtComparative || !FGrid) return;
  {
    host::TFlagGuard guard(FUpdatingGrid);
    host::TStringList noted; // ignores letter case, as the names do
    int i = 0;
    // The index advances only past a column that stays, since a deletion moves the next column
    // into the same place.
    while (i < Cols().Count()) {
      const std::string name = Cols().Items(i)->SchedName();
      if (FCompNames->IndexOf(name) < 0) {
        Cols().Delete(i);
      } else {
        noted.Add(name);
        ++i;
      }
    }
    for (int n = 0; n < FCompNames->Count(); ++n) {
      const std::string name = FCompNames->Strings(n);
      if (noted.IndexOf(name) >= 0) continue;
      TKORVADaysCol* col = Cols().Add();
      col->SetSchedName(name);
      col->SetSchedDate(FCompDate);
    }
  }
  FGrid->FlushLayout();
}

// Updating is set when the move began with MoveCol, whose column has moved already. Otherwise
// FNamesMoving tells MoveCol not to move the names back in turn.
void TKORVADaysTemplate::CompNamesMoved(TObject* Sender, int CurIndex, int NewIndex) {
  (void)Sender;
  if (!FGrid || FActiveTemplate != agtComparative || Cols().Updating()) return;
  host::TFlagGuard guard(FNamesMoving);
  Cols().MoveCol(CurIndex, NewIndex);
}

void TKORVADaysTemplate::SetShortTitles(bool Value) {
  if (Value == FShortTitles) return;
  FShortTitles = Value;
  if (FGrid && FActiveTemplate != agtNone) Cols().UpdateTitles();
}

void TKORVADaysTemplate::DoDateChangingEvent(TDate& NewDate) {
  if (FGrid && FGrid->OnDateChanging) FGrid->OnDateChanging(FGrid, NewDate);
}

void TKORVADaysTemplate::DoDateChangedEvent() {
  if (FGrid && FGrid->OnDateChanged) FGrid->OnDateChanged(FGrid);
}

// Copies the fields directly rather than through the setters, so no date events fire and the
// columns are rebuilt once, by UpdateGrid at the end, when all values are in place.
void TKORVADaysTemplate::Assign(const host::TPersistent* Source) {
  auto* src = dynamic_cast<const TKORVADaysTemplate*>(Source);
  if (!src) {
    host::TPersistent::Assign(Source);
    return;
  }
  FLinearName = src->FLinearName;
  FLinearStartDate = src->FLinearStartDate;
  FLinearEndDate = src->FLinearEndDate;
  FLinearDayCount = src->FLinearDayCount;
  {
    // With the handler off, the new names cannot change columns while the date and template are
    // still the old ones. It is put back on leaving the block, even after an exception.
    host::TNotifyEvent changed = std::move(FCompNames->OnChange);
    FCompNames->OnChange = nullptr;
    host::TScopeExit reattach([&] { FCompNames->OnChange = std::move(changed); });
    FCompNames->Assign(src->FCompNames.get());
  }
  FCompDate = src->FCompDate;
  FActiveTemplate = src->FActiveTemplate;
  FShortTitles = src->FShortTitles;
  UpdateGrid();
}

host::TPersistent* TKORVADaysTemplate::GetOwner() const {
  return FGrid;
}

} // namespace korva
