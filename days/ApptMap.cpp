#include "days/ApptMap.h"

#include "days/KORVADaysError.h"
#include "host/core/Guard.h"
#include "server/KORVAAppt.h"
#include "server/KORVASched.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <unordered_set>

namespace korva {

namespace {

// The rows of a day at the finest granularity (one minute a row): the bound of a column
// without an owner.
constexpr int DayMinutes = 1440;

// Rows with at most this many placements are searched cell by cell: cheaper than an index.
constexpr int WalkedRow = 32;

} // namespace

void TApptMap::TRowUse::Take(int MapCol) {
  const std::size_t bit = static_cast<std::size_t>(MapCol - 1);
  const std::size_t word = bit / 64;
  const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
  if (word == 0)
    Low |= mask;
  else {
    if (High.size() < word) High.resize(word, 0);
    High[word - 1] |= mask;
  }
  HighestCol = std::max(HighestCol, MapCol);
  if (MapCol != FirstFree) return;
  std::size_t w = static_cast<std::size_t>(MapCol - 1) / 64;
  while (Word(w) == ~std::uint64_t{0}) ++w;
  FirstFree = static_cast<int>(w * 64) + std::countr_one(Word(w)) + 1;
}

TApptMap::TApptMap(TApptMapColumn* Col) : FCol(Col) {}

TApptMap::~TApptMap() = default;

void TApptMap::Clear() {
  FMatrix.Clear();
  FPlacements.clear();
  FByApptValid = false;
  // Reset in place: a column's map is refilled on every refresh, and the rows keep the
  // room their wide days needed.
  for (int r = 0; r < FUsedRows; ++r) {
    TRowUse& row = FRows[static_cast<std::size_t>(r)];
    row.Low = 0;
    std::fill(row.High.begin(), row.High.end(), 0);
    row.Placements = 0;
    row.HighestCol = 0;
    row.Reach = -1;
    row.FirstFree = 1;
  }
  FUsedRows = 0;
}

int TApptMap::RowLimit() const {
  const int rows = FCol ? FCol->MapRowCount() : 0;
  return rows > 0 ? rows : DayMinutes;
}

int TApptMap::Placements(int Row) const {
  return Row >= 0 && Row < FUsedRows ? FRows[static_cast<std::size_t>(Row)].Placements : 0;
}

int TApptMap::FreeColumn(int First, int Last) const {
  // Every column left of a row's first free one is taken on that row: the search starts
  // at the largest of them, which in start order is free on every row and the answer.
  int from = 1;
  for (int r = First; r <= Last; ++r)
    from = std::max(from, FRows[static_cast<std::size_t>(r)].FirstFree);
  for (std::size_t w = static_cast<std::size_t>(from - 1) / 64;; ++w) {
    std::uint64_t used = 0;
    for (int r = First; r <= Last; ++r) used |= FRows[static_cast<std::size_t>(r)].Word(w);
    if (used != ~std::uint64_t{0}) return static_cast<int>(w * 64) + std::countr_one(used) + 1;
  }
}

void TApptMap::Add(TKORVAAppt* Appt) {
  Place(Appt, true);
}

void TApptMap::Place(TKORVAAppt* Appt, bool CountNow) {
  if (!Appt || !FCol) return;
  int first = 0, last = 0;
  FCol->CalcStartEndRows(Appt, first, last);
  if (last < first) last = first;
  if (first < 0 || last >= RowLimit()) throw EKORVADaysError(EKORVADaysError::RowOutOfBounds);
  if (last >= FUsedRows) {
    if (static_cast<std::size_t>(last) >= FRows.size())
      FRows.resize(static_cast<std::size_t>(last) + 1);
    FUsedRows = last + 1;
  }
  const int col = FreeColumn(first, last);
  FPlacements.push_back(TPlacement{Appt, first, last, col});
  FByApptValid = false;
  const int entry = static_cast<int>(FPlacements.size());
  for (int r = first; r <= last; ++r) {
    TRowUse& row = FRows[static_cast<std::size_t>(r)];
    row.Take(col);
    ++row.Placements;
    row.Reach = std::max(row.Reach, last);
    // A row's first placement enters its count cell, ahead of the cells right of it.
    if (CountNow || row.Placements == 1) FMatrix.Put(r, -1, row.Placements);
    FMatrix.Put(r, col, entry);
  }
}

void TApptMap::ProcessMapGroup(int FirstRow, int LastRow) {
  int count = 0;
  for (int r = std::max(FirstRow, 0); r <= LastRow && r < FUsedRows; ++r) {
    const TRowUse& row = FRows[static_cast<std::size_t>(r)];
    count = std::max({count, row.Placements, row.HighestCol});
  }
  for (int r = FirstRow; r <= LastRow; ++r) FMatrix.Put(r, 0, count);
}

void TApptMap::UpdateMapGroups() {
  const int rows = FCol ? FCol->MapRowCount() : 0;
  int groupStart = 0;
  for (int r = 0; r <= rows - 1;) {
    if (Placements(r) == 0) {
      ++r;
      continue;
    }
    // How far the appointments on this row reach: the group runs on from there until a
    // row is reached from which nothing reaches further.
    const int groupEnd = std::max(r, FRows[static_cast<std::size_t>(r)].Reach);
    if (groupEnd == r) {
      ProcessMapGroup(groupStart, r);
      ++r;
      groupStart = r;
    } else
      r = groupEnd;
  }
}

void TApptMap::Refresh() {
  Clear();
  TKORVASched* sched = FCol ? FCol->MapSchedule() : nullptr;
  if (!sched) return;
  const int count = sched->ApptCount();
  FPlacements.reserve(static_cast<std::size_t>(count));
  {
    // The counts of crowded rows are written once, when all are placed, instead of once
    // for every placement (also when one fails: updating a cell allocates nothing).
    host::TScopeExit counts([this] {
      for (int r = 0; r < FUsedRows; ++r)
        if (const int n = FRows[static_cast<std::size_t>(r)].Placements; n > 1)
          FMatrix.Put(r, -1, n);
    });
    for (int i = 0; i < count; ++i) Place(sched->GetAppt(i), false);
  }
  UpdateMapGroups();
}

TKORVAAppt* TApptMap::GetLocation(int Row, int MapCol) const {
  if (Row < 0 || MapCol <= 0) return nullptr;
  const int entry = FMatrix.Get(Row, MapCol);
  return entry > 0 ? FPlacements[static_cast<std::size_t>(entry - 1)].Appt : nullptr;
}

const std::vector<std::pair<const TKORVAAppt*, int>>& TApptMap::ByAppt() const {
  if (!FByApptValid) {
    FByAppt.clear();
    FByAppt.reserve(FPlacements.size());
    for (std::size_t i = 0; i < FPlacements.size(); ++i)
      FByAppt.emplace_back(FPlacements[i].Appt, static_cast<int>(i));
    std::sort(FByAppt.begin(), FByAppt.end());
    FByApptValid = true;
  }
  return FByAppt;
}

int TApptMap::LocateMapCol(TKORVAAppt* Appt, int Row) const {
  // The first of the columns 1 .. count + 1 holding Appt on Row.
  const int last = ColCount(Row) + 1;
  int found = -2;
  if (Placements(Row) <= WalkedRow) {
    FMatrix.ForEachInRow(Row, [&](int Col, int Entry) {
      if (Col < 1) return true;
      if (Col > last) return false;
      if (FPlacements[static_cast<std::size_t>(Entry - 1)].Appt != Appt) return true;
      found = Col;
      return false;
    });
    return found;
  }
  // Each placement holds its appointment's cells on its rows in its column and nowhere
  // else, so the placements of Appt covering Row name exactly the cells holding it there.
  const auto& byAppt = ByAppt();
  for (auto it = std::lower_bound(byAppt.begin(), byAppt.end(),
                                  std::make_pair(static_cast<const TKORVAAppt*>(Appt), 0));
       it != byAppt.end() && it->first == Appt; ++it) {
    const TPlacement& p = FPlacements[static_cast<std::size_t>(it->second)];
    if (p.StartRow <= Row && Row <= p.EndRow && p.MapCol <= last && (found < 0 || p.MapCol < found))
      found = p.MapCol;
  }
  return found;
}

void TApptMap::GetAppts(int FirstRow, int LastRow, host::TStringList& List) const {
  List.BeginUpdate();
  List.Clear();
  std::unordered_set<const TKORVAAppt*> listed;
  // Only rows 0 .. FUsedRows - 1 can hold placements.
  for (int r = std::max(FirstRow, 0); r <= LastRow && r < FUsedRows; ++r) {
    const int cols = ColCount(r);
    int left = Placements(r);
    FMatrix.ForEachInRow(r, [&](int Col, int Entry) {
      if (Col < 1) return true;
      if (Col > cols || left == 0) return false;
      --left;
      TKORVAAppt* appt = FPlacements[static_cast<std::size_t>(Entry - 1)].Appt;
      if (listed.insert(appt).second) List.AddObject(appt->ID(), appt);
      return true;
    });
  }
  List.EndUpdate();
}

void TApptMap::Dump(const std::string& FileName) const {
  host::TStringList lines;
  FMatrix.Dump(lines);
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (!out) throw host::Exception("Cannot create \"" + FileName + "\"");
  out << lines.Text();
  out.close();
  if (!out) throw host::Exception("Cannot write \"" + FileName + "\"");
}

} // namespace korva
