// The day-view grid's columns: TKORVADaysCol (one schedule, a resource name on a date,
// with the overlap layout of its appointments), their collection TKORVADaysCols (widths
// kept consistent with the grid's auto-sizing and scroll bars), the template that
// generates them (TKORVADaysTemplate: one resource over consecutive days, or several
// resources on one day) and its name list TCompNamesList.
//
// Decisions of this implementation where the design leaves the choice:
// - A removal that leaves the grid's stored focused column beyond the last column sets
//   it to the last column, quietly, also while the grid has no input focus (then its
//   read is -1 anyway); and the `FocusedCol` read gives -1 for an index beyond the last
//   column. A stale index so never reaches a missing column (`FocusedSchedule`).
// - When columns remain after a removal but `LeftCol` is at or beyond the new count, the
//   collection sets `LeftCol` to the first column from which the last columns fill the
//   data area (as bringing the last column into view would), before anything is laid out.
// - Columns added inside one begin/end update all get their first width (the design
//   names only the last one), so none keeps the width 0 of a new item.
// - Moving a name in `CompNames` moves its column without moving the name a second time
//   (the column move would otherwise repeat the name move and undo it).
#pragma once

#include "days/ApptMap.h"
#include "host/core/Collection.h"
#include "host/core/StringList.h"
#include "server/KORVAServer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korva {

class TKORVADays;
class TKORVADaysCols;
class TKORVADaysPrinter;

/// One column: the appointments of `SchedName` on the day of `SchedDate`.
class TKORVADaysCol : public host::TCollectionItem, public TApptMapColumn {
public:
  /// Created unset: no date yet, so the column does not connect.
  TKORVADaysCol();
  /// Disconnects (releasing the schedule) before the map is freed.
  ~TKORVADaysCol() override;

  /// The date the column shows (its day counts). A different value disconnects, stores,
  /// connects again and re-derives the titles; a column changed by hand detaches the
  /// template (`CheckTemplate`).
  TDate SchedDate() const { return FSchedDate; }
  void SetSchedDate(TDate Value);
  /// The resource name (compared case-sensitively). As `SetSchedDate`.
  const std::string& SchedName() const { return FSchedName; }
  void SetSchedName(const std::string& Value);
  /// Both at once: one disconnect and one connect.
  void SetSchedule(const std::string& SchedName, TDate SchedDate);
  /// True until a date is first assigned: the column does not connect and its date text
  /// is empty.
  bool DateUnset() const { return FDateUnset; }
  /// The schedule the column is connected to, or null.
  TKORVASched* Schedule() const { return FSchedule; }
  bool Connected() const { return FSchedule != nullptr; }
  /// Header texts; a change repaints the owning grid (a printer draws them when it
  /// prints).
  const std::string& GroupTitle() const { return FGroupTitle; }
  void SetGroupTitle(const std::string& Value);
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);
  /// Pixel width: at least 5, at most the grid's data-area width; in an auto-sized grid a
  /// change re-shares the widths. A printer's column (at least 5, in the printer's
  /// measure) only stores it.
  int Width() const { return FWidth; }
  void SetWidth(int Value);

  /// The collection this column belongs to (null outside one).
  TKORVADaysCols* ColCollection() const;
  /// The grid that owns the collection, or null.
  TKORVADays* Grid() const;
  /// The day printer that owns the collection, or null.
  TKORVADaysPrinter* Printer() const;
  /// Requests the schedule through the owner (grid or printer) when the column has a
  /// name and a date and the owner has a server and is neither loading nor being
  /// designed; rebuilds the map.
  void Connect();
  /// Gives the schedule back (the owner keeps it while another column shows it).
  void Disconnect();
  /// Derives `GroupTitle` and `Title` from name, date and the owner's grouping; the
  /// owner's `OnUpdateColTitles` may change them.
  void UpdateTitles();
  /// A column changed by hand sets the grid's template to agtNone.
  void CheckTemplate();

  /// The overlap layout of the column's appointments.
  TApptMap& Map() const { return *FMap; }
  /// The appointment in 1-based sub-column MapCol at Row, or null.
  TKORVAAppt* MapLocation(int MapCol, int Row) const { return FMap->GetLocation(Row, MapCol); }
  /// The number of sub-columns at Row.
  int MapColCount(int Row) const { return FMap->ColCount(Row); }
  /// The 1-based sub-column of Appt at Row (below 1 when it is not there).
  int LocateMapCol(TKORVAAppt* Appt, int Row) const { return FMap->LocateMapCol(Appt, Row); }
  /// Rebuilds the layout from the schedule (a printer's column whose printer has no
  /// rows yet, its granularity not set, lays out nothing).
  void RefreshMap();
  /// Rebuilds the layout only when the schedule, its `LayoutStamp` (its appointments, in
  /// their order, and their start and end), the column's date or the number of rows
  /// differ from what it was last built from: a change to one schedule then costs a
  /// few comparisons in the other columns.
  void RefreshMapIfChanged();
  /// Rebuilds the layout when it changed (`RefreshMapIfChanged`) or, while the grid's
  /// columns change together (the collection in an update, the template rebuilding
  /// them), once when they are done; meanwhile the layout is empty.
  void RefreshMapOnce();
  /// The layout waits for the end of such a change.
  bool MapStale() const { return FMapStale; }

  /// Appointments of the whole day in layout order (rows, then sub-columns); null at the
  /// ends.
  TKORVAAppt* GetFirstAppt() const;
  TKORVAAppt* GetLastAppt() const;
  TKORVAAppt* GetNextAppt(TKORVAAppt* Appt) const;
  TKORVAAppt* GetPrevAppt(TKORVAAppt* Appt) const;

  // What the overlap map needs.
  TKORVASched* MapSchedule() const override { return FSchedule; }
  void CalcStartEndRows(TKORVAAppt* Appt, int& StartRow, int& EndRow) const override;
  int MapRowCount() const override;

  /// From another column: `Title`, `Width`, `SchedName`, `SchedDate` through their
  /// setters; `GroupTitle` is not copied.
  void Assign(const host::TPersistent* Source) override;
  /// "Name [date]" for designers.
  std::string GetDisplayName() const override;
  /// Ignored while the grid's linear template is active.
  void SetIndex(int Value) override;

private:
  friend class TKORVADaysCols; // shares the widths out without a reaction per column
  // The printer puts its columns' widths back exactly after drawing a page in pixels.
  friend class TKORVADaysPrinter;
  void Repaint() const;
  /// The schedule, its layout stamp, the date or the rows differ from what the layout was
  /// built from.
  bool MapSourceChanged() const;
  std::unique_ptr<TApptMap> FMap;
  TKORVASched* FMapSched = nullptr;
  std::uint64_t FMapStamp = 0; // the schedule's LayoutStamp then
  TDate FMapDate = 0;
  int FMapRows = 0;
  bool FDateUnset = true;
  bool FMapStale = false;
  TDate FSchedDate = 0;
  std::string FSchedName;
  TKORVASched* FSchedule = nullptr;
  std::string FGroupTitle;
  std::string FTitle;
  int FWidth = 0;
  bool FDisconnecting = false;
};

/// The columns of a grid or of a day printer (exactly one of the two owns them). Only a
/// grid's columns react to additions and removals, share widths and follow a template.
class TKORVADaysCols : public host::TCollection {
public:
  explicit TKORVADaysCols(TKORVADays* Grid);
  explicit TKORVADaysCols(TKORVADaysPrinter* Printer);
  /// Frees the columns (each releasing its schedule) while the collection is whole.
  ~TKORVADaysCols() override;

  TKORVADays* Grid() const { return FGrid; }
  TKORVADaysPrinter* Printer() const { return FPrinter; }
  TKORVADaysCol* Items(int Index) const {
    return static_cast<TKORVADaysCol*>(host::TCollection::Items(Index));
  }
  TKORVADaysCol* GetItem(int Index) const { return Items(Index); }
  /// Copies Value's column into column Index.
  void SetItem(int Index, const TKORVADaysCol* Value) { Items(Index)->Assign(Value); }
  /// A new column at the end (the collection has reacted to it when this returns).
  TKORVADaysCol* Add() { return static_cast<TKORVADaysCol*>(host::TCollection::Add()); }

  /// Raises "Column index out of bounds" unless 0 <= Index < Count.
  void EnsureCol(int Index) const;
  /// Shares the data-area width evenly (the first columns one pixel wider), unless a
  /// share would be below the grid's `MinColWidth`.
  virtual void SizeCols();
  void ResizeCols() { SizeCols(); }
  /// Widens every column narrower than the owner's `MinColWidth`.
  void EnsureMinColWidth();
  /// With agoEnforceMaxColWidth: narrows every column wider than the data area.
  void EnsureMaxColWidth();
  /// Moves a column, keeping the focused column and the comparative name order.
  void MoveCol(int From, int To);
  /// Re-derives the titles of every column in index order.
  void UpdateTitles();
  /// A connected column shows the schedule of SchedName on Day (a whole day number).
  bool ShowsSchedule(const std::string& SchedName, double Day) const;
  /// The server takes Sched back: every column showing it disconnects, and none of them
  /// releases it again (`KeepsSchedule`).
  void WithdrawSchedule(TKORVASched* Sched);
  /// A column letting go of the schedule of SchedName on Day (a whole day number) must not
  /// release it through the owner: the server is taking it back already, or another
  /// connected column still shows it (unless the server is being destroyed).
  bool KeepsSchedule(const std::string& SchedName, double Day, bool ServerDestroying) const;
  /// From another column collection: one column per source column, assigned.
  void Assign(const host::TPersistent* Source) override;
  /// The grid, else the printer.
  host::TPersistent* GetOwner() const override;

  /// The count the collection last reacted to.
  int LastCount() const { return FLastCount; }
  /// Records the current count as seen (the grid's `Loaded`).
  void SetLastCount(int Value) { FLastCount = Value; }
  /// True while a column is being added, the widths are being shared, or the
  /// collection reacts to a change.
  bool AddingCol() const { return FAddingCol; }
  bool Sizing() const { return FSizing; }
  bool Updating() const { return FUpdating; }

protected:
  void Update(host::TCollectionItem* Item) override;

private:
  friend class TKORVADays;
  void FreeColumns() noexcept;
  TKORVADays* FGrid = nullptr;
  /// The schedule the server is taking back (`WithdrawSchedule`).
  TKORVASched* FWithdrawing = nullptr;
  TKORVADaysPrinter* FPrinter = nullptr;
  int FLastCount = 0;
  bool FAddingCol = false;
  bool FSizing = false;
  bool FUpdating = false;
};

/// Raised by TCompNamesList after a string moved.
using TListMoveEvent = std::function<void(TObject* Sender, int CurIndex, int NewIndex)>;

/// The comparative template's names: a string list that also reports moves.
class TCompNamesList : public host::TStringList {
public:
  /// The inherited move (which raises OnChange), then OnMove.
  void Move(int CurIndex, int NewIndex) override;
  TListMoveEvent OnMove;
};

/// Which template generates the columns.
enum TKORVADaysTemplates { agtNone, agtLinear, agtComparative };

/// Generates the grid's columns: agtLinear shows `LinearName` on `LinearDayCount` days
/// from `LinearStartDate`; agtComparative shows each name of `CompNames` on `CompDate`.
class TKORVADaysTemplate : public host::TPersistent {
public:
  /// Dates start at today.
  explicit TKORVADaysTemplate(TKORVADays* Grid);
  ~TKORVADaysTemplate() override;

  TKORVADaysTemplates ActiveTemplate() const { return FActiveTemplate; }
  /// A different value is stored and the columns rebuilt (`UpdateGrid`).
  void SetActiveTemplate(TKORVADaysTemplates Value);
  TDate CompDate() const { return FCompDate; }
  /// A different day raises OnDateChanging and OnDateChanged and moves the columns.
  void SetCompDate(TDate Value);
  TCompNamesList* CompNames() const { return FCompNames.get(); }
  /// Copies Value; the columns follow.
  void SetCompNames(const host::TStringList* Value);
  int LinearDayCount() const { return FLinearDayCount; }
  /// At least 1; the columns follow.
  void SetLinearDayCount(int Value);
  TDate LinearEndDate() const { return FLinearEndDate; }
  /// Sets the day count from `LinearStartDate` to Value (not before it). While the grid
  /// loads only the value is stored: the day count read from the file stands.
  void SetLinearEndDate(TDate Value);
  const std::string& LinearName() const { return FLinearName; }
  void SetLinearName(const std::string& Value);
  TDate LinearStartDate() const { return FLinearStartDate; }
  void SetLinearStartDate(TDate Value);
  bool ShortTitles() const { return FShortTitles; }
  void SetShortTitles(bool Value);

  /// Rebuilds the columns of the active template, then re-derives every title.
  void UpdateGrid();
  /// Bracket several edits of `CompNames`; the columns follow once, at the end.
  void BeginCompNamesUpdate() { FNamesUpdating = true; }
  void EndCompNamesUpdate();
  /// True while the template itself changes the columns.
  bool UpdatingGrid() const { return FUpdatingGrid; }
  /// True while a move of a name moves its column (which must not move the name again).
  bool NamesMoving() const { return FNamesMoving; }
  TKORVADays* Grid() const { return FGrid; }

  /// The change and move events of `CompNames`, and the reaction to a new day count.
  virtual void CompNamesChanged(TObject* Sender);
  virtual void CompNamesMoved(TObject* Sender, int CurIndex, int NewIndex);
  virtual void LinearDaysChanged();
  /// Raise the grid's OnDateChanging / OnDateChanged.
  void DoDateChangingEvent(TDate& NewDate);
  void DoDateChangedEvent();

  /// From another template: every value plainly, then `UpdateGrid`.
  void Assign(const host::TPersistent* Source) override;
  host::TPersistent* GetOwner() const override;

private:
  void AttachNameEvents();
  /// The columns collection of the grid (the template always has a grid).
  TKORVADaysCols& Cols() const;
  /// Builds the columns of the active template (inside `UpdatingGrid`).
  void RebuildCols();
  TKORVADays* FGrid;
  TKORVADaysTemplates FActiveTemplate = agtNone;
  TDate FCompDate;
  std::unique_ptr<TCompNamesList> FCompNames;
  int FLinearDayCount = 1;
  TDate FLinearEndDate;
  std::string FLinearName;
  TDate FLinearStartDate;
  bool FShortTitles = true;
  bool FUpdatingGrid = false;
  bool FNamesUpdating = false;
  bool FNamesChangedPending = false;
  bool FNamesMoving = false;
};

} // namespace korva
