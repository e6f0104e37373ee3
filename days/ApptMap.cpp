#include "days/ApptMap.h"

#include "days/KORVADaysError.h"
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
}

TApptMap::TApptMap(TApptMapColumn* Col) : FCol(Col) {}

TApptMap::~TApptMap() = default;

void TApptMap::Clear() {
  FMatrix.Clear();
  FPlacements.clear();
  // Reset in place: a column's map is refilled on every refresh, and the rows keep the
  // room their wide days needed.
  for (int r = 0; r < FUsedRows; ++r) {
    TRowUse& row = FRows[static_cast<std::size_t>(r)];
    row.Low = 0;
    std::fill(row.High.begin(), row.High.end(), 0);
    row.Placements = 0;
    row.HighestCol = 0;
    row.Reach = -1;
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
  for (std::size_t w = 0;; ++w) {
    std::uint64_t used = 0;
    for (int r = First; r <= Last; ++r) used |= FRows[static_cast<std::size_t>(r)].Word(w);
    if (used != ~std::uint64_t{0}) return static_cast<int>(w * 64) + std::countr_one(used) + 1;
  }
}

void TApptMap::Add(TKORVAAppt* Appt) {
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
  const int entry = static_cast<int>(FPlacements.size());
  for (int r = first; r <= last; ++r) {
    TRowUse& row = FRows[static_cast<std::size_t>(r)];
    row.Take(col);
    ++row.Placements;
    row.Reach = std::max(row.Reach, last);
    FMatrix.Put(r, col, entry);
    FMatrix.Put(r, -1, row.Placements);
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
  for (int i = 0; i < count; ++i) Add(sched->GetAppt(i));
  UpdateMapGroups();
}

TKORVAAppt* TApptMap::GetLocation(int Row, int MapCol) const {
  if (Row < 0 || MapCol <= 0) return nullptr;
  const int entry = FMatrix.Get(Row, MapCol);
  return entry > 0 ? FPlacements[static_cast<std::size_t>(entry - 1)].Appt : nullptr;
}

int TApptMap::LocateMapCol(TKORVAAppt* Appt, int Row) const {
  const int last = ColCount(Row) + 1;
  int found = -2;
  FMatrix.ForEachInRow(Row, [&](int Col, int Entry) {
    if (Col < 1) return true;
    if (Col > last) return false;
    if (FPlacements[static_cast<std::size_t>(Entry - 1)].Appt != Appt) return true;
    found = Col;
    return false;
  });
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
