// TApptMap: the overlap layout of one day-view column.
#pragma once

#include "days/SprsMtrx.h"
#include "server/KORVAServerFwd.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korva {

/// What a layout needs of the column it lays out.
class TApptMapColumn {
public:
  /// The schedule the column is connected to, nullptr when it is not.
  virtual TKORVASched* MapSchedule() const = 0;
  /// The rows Appt covers in this column: StartRow 0 when it began on an earlier day,
  /// EndRow the last row when it ends on a later one.
  virtual void CalcStartEndRows(TKORVAAppt* Appt, int& StartRow, int& EndRow) const = 0;
  /// Rows of a whole day in the owning grid or printer; 0 without an owner.
  virtual int MapRowCount() const = 0;

protected:
  ~TApptMapColumn() = default;
};

/// Lays the appointments of a column out side by side: each appointment takes one map
/// column (numbered from 1) on every row it covers, and rows linked by overlapping
/// appointments form a group whose rows are all divided into the same number of map
/// columns. Painting, hit-testing, navigation and the day printer read the layout here.
///
/// The layout lives in a sparse matrix, per row r:
/// - (r, -1): the number of appointments placed on row r;
/// - (r, 0): the map-column count of the group holding row r (0 outside any group);
/// - (r, k), k >= 1: the appointment in map column k, as its entry number in this map's
///   table of placements (1 for the first `Add`, 2 for the second ...; 0 is empty), since
///   an appointment's address does not fit a 32-bit cell.
///
/// Placement and counts, so that the layout holds whatever order appointments come in:
/// - An appointment takes the lowest map column that is free on every row it covers. When
///   appointments come in order of their start rows (a schedule listed by start time) this
///   is exactly the largest of its rows' first free columns; in any other order that
///   column can be taken on one of the rows, and the next column free on all of them is
///   used instead, so no appointment ever shares a cell and each sits in one map column
///   from its first row to its last.
/// - A group's count is the largest number of placements on one of its rows, raised to
///   the highest map column used in the group where an out-of-order placement went
///   further (in start order the two are the same).
/// - Grouping follows every placement on a row, however many there are.
/// - An appointment whose last row comes before its first (a span shorter than one second
///   starting on a row's first second) takes its first row, so that it can be found there.
///
/// The map holds plain references to the appointments it placed: after one of them is
/// freed, rebuild (`Refresh`) or `Clear` the map before reading it again.
///
/// Layout is rebuilt from scratch (`Refresh`); the map keeps, beside the matrix, per row
/// the map columns in use and how far its appointments reach, so that placing one
/// appointment costs a few word operations per row instead of a walk of the row's cells,
/// and finds an appointment in a crowded row through its placements instead of a walk.
class TApptMap : public host::TObject {
public:
  /// An empty map of Col (which may be null: the map then stays empty).
  explicit TApptMap(TApptMapColumn* Col);
  ~TApptMap() override;

  /// The column laid out.
  TApptMapColumn* Column() const { return FCol; }
  /// The matrix holding the layout (cells as described above), for reading.
  const TSparseMatrix& Matrix() const { return FMatrix; }

  /// Empties the layout.
  void Clear();
  /// Places one appointment on the rows the column gives it (`CalcStartEndRows`) and
  /// counts it on each of them. Map-column counts are written by `UpdateMapGroups`. Does
  /// nothing for a null appointment or without a column. Raises EKORVADaysError "Row index
  /// out of bounds" when the column gives a row below 0 or at or past the day's rows
  /// (`MapRowCount`, or 1,440 without an owner); nothing is placed then.
  void Add(TKORVAAppt* Appt);
  /// Writes the count of the group of rows FirstRow .. LastRow into (r, 0) of each row: the
  /// largest placement count of those rows, or the highest map column used on them when
  /// that is larger.
  void ProcessMapGroup(int FirstRow, int LastRow);
  /// Finds the groups over the rows 0 .. `MapRowCount` - 1 and writes their counts. The
  /// empty rows before a group belong to it and receive its count; those after the last
  /// group keep 0.
  void UpdateMapGroups();
  /// Rebuilds the layout: `Clear`; when the column has a schedule, `Add` of each of its
  /// appointments in the schedule's list order, then `UpdateMapGroups`.
  void Refresh();

  /// The map-column count of Row's group, cell (Row, 0).
  int ColCount(int Row) const { return FMatrix.Get(Row, 0); }
  /// The appointment in map column MapCol of Row; null when Row < 0, MapCol <= 0 or the
  /// cell is empty.
  TKORVAAppt* GetLocation(int Row, int MapCol) const;
  /// The map column of Appt on Row: the first k in 1 .. `ColCount`(Row) holding it, or
  /// `ColCount`(Row) + 1 when that holds it; -2 when none does.
  int LocateMapCol(TKORVAAppt* Appt, int Row) const;
  /// Clears List, then adds (ID, appointment) for the distinct appointments on rows
  /// FirstRow .. LastRow: row by row from the top, left to right within a row. Appointments
  /// of one server have distinct IDs, so distinct appointments are distinct entries.
  void GetAppts(int FirstRow, int LastRow, host::TStringList& List) const;
  /// Writes the matrix's `Dump` lines to the text file FileName, one a line. Raises
  /// host::Exception "Cannot create \"<file>\"" or "Cannot write \"<file>\"" on failure.
  void Dump(const std::string& FileName) const;

private:
  /// One `Add`: the appointment, the rows it took and its map column.
  struct TPlacement {
    TKORVAAppt* Appt;
    int StartRow, EndRow, MapCol;
  };
  /// What the map keeps per row beside the matrix.
  struct TRowUse {
    std::uint64_t Low = 0;           // map columns 1 .. 64 in use, one bit each
    std::vector<std::uint64_t> High; // map columns 65 .. in use, 64 a word
    int Placements = 0;              // = cell (r, -1)
    int HighestCol = 0;              // the highest map column in use
    int Reach = -1;                  // the last row of the appointments placed here
    int FirstFree = 1;               // the lowest map column not in use
    std::uint64_t Word(std::size_t W) const {
      return W == 0 ? Low : W <= High.size() ? High[W - 1] : 0;
    }
    void Take(int MapCol);
  };

  /// `Add`; with CountNow false a row's count cell is entered with its first placement
  /// and left for the caller to bring up to date (`Refresh`, once all are placed).
  void Place(TKORVAAppt* Appt, bool CountNow);
  int RowLimit() const;
  /// The lowest map column free on every row First .. Last.
  int FreeColumn(int First, int Last) const;
  int Placements(int Row) const;

  /// The placements sorted by appointment, for finding one in a crowded row; made on the
  /// first such lookup after a change.
  const std::vector<std::pair<const TKORVAAppt*, int>>& ByAppt() const;

  TSparseMatrix FMatrix;
  TApptMapColumn* FCol;
  std::vector<TPlacement> FPlacements;
  mutable std::vector<std::pair<const TKORVAAppt*, int>> FByAppt; // (appointment, placement)
  mutable bool FByApptValid = false;
  std::vector<TRowUse> FRows; // rows 0 .. FUsedRows - 1 are in use; the others are clear
  int FUsedRows = 0;
};

} // namespace korva
