#include "days/SprsMtrx.h"

#include <algorithm>
#include <string>

namespace korva {

namespace {

// Rows below this are found through a direct table (a day has at most 1,440 rows); others,
// negative ones included, by binary search over the row order.
constexpr int DirectRows = 4096;

std::size_t At(TSMHandle Handle) {
  return static_cast<std::size_t>(Handle);
}

// Makes room for Extra more entries, growing geometrically, so that what follows cannot
// run out of memory halfway through linking.
template <typename T> void Room(std::vector<T>& V, std::size_t Extra = 1) {
  if (V.capacity() - V.size() < Extra) V.reserve(std::max(V.size() + Extra, V.size() * 2));
}

} // namespace

TSparseMatrix::TSparseMatrix() {
  FQuanta.push_back(TSMQuantum{0, SMNil, 0});
}

TSparseMatrix::~TSparseMatrix() = default;

std::size_t TSparseMatrix::RowPosition(int Row) const {
  return static_cast<std::size_t>(
      std::lower_bound(FOrder.begin(), FOrder.end(), Row,
                       [](const TRowRef& R, int Value) { return R.Row < Value; }) -
      FOrder.begin());
}

const TSparseMatrix::TRowSlot* TSparseMatrix::FindRow(int Row) const {
  if (Row >= 0 && Row < DirectRows) {
    if (static_cast<std::size_t>(Row) >= FDirect.size()) return nullptr;
    const std::int32_t slot = FDirect[static_cast<std::size_t>(Row)];
    return slot ? &FSlots[static_cast<std::size_t>(slot - 1)] : nullptr;
  }
  const std::size_t pos = RowPosition(Row);
  if (pos == FOrder.size() || FOrder[pos].Row != Row) return nullptr;
  return &FSlots[static_cast<std::size_t>(FOrder[pos].Slot)];
}

void TSparseMatrix::FindQuantum(int Row, int Col, TSMHandle& Prev, TSMHandle& Cur, bool& RowFound,
                                bool& ColFound) const {
  RowFound = false;
  ColFound = false;
  const std::size_t pos = RowPosition(Row);
  if (pos == FOrder.size() || FOrder[pos].Row != Row) {
    Prev = pos == 0 ? SMHeader : FSlots[static_cast<std::size_t>(FOrder[pos - 1].Slot)].Quantum;
    Cur = pos == FOrder.size() ? SMNil : FSlots[static_cast<std::size_t>(FOrder[pos].Slot)].Quantum;
    return;
  }
  RowFound = true;
  const TRowSlot& slot = FSlots[static_cast<std::size_t>(FOrder[pos].Slot)];
  const auto it = std::lower_bound(slot.Cols.begin(), slot.Cols.end(), Col,
                                   [](const TColEntry& E, int Value) { return E.Col < Value; });
  Prev = it == slot.Cols.begin() ? slot.Quantum : std::prev(it)->Quantum;
  Cur = it == slot.Cols.end() ? SMNil : it->Quantum;
  ColFound = it != slot.Cols.end() && it->Col == Col;
}

int TSparseMatrix::Get(int Row, int Col) const {
  const TRowSlot* slot = FindRow(Row);
  if (!slot) return FNullValue;
  const auto& cols = slot->Cols;
  const auto it = std::lower_bound(cols.begin(), cols.end(), Col,
                                   [](const TColEntry& E, int Value) { return E.Col < Value; });
  if (it == cols.end() || it->Col != Col) return FNullValue;
  return FQuanta[At(it->Quantum)].Second;
}

TSMHandle TSparseMatrix::NewQuantum(std::int32_t First, std::int32_t Second, std::int32_t Third) {
  if (!FFreeQuanta.empty()) {
    const TSMHandle h = FFreeQuanta.back();
    FFreeQuanta.pop_back();
    FQuanta[At(h)] = TSMQuantum{First, Second, Third};
    return h;
  }
  FQuanta.push_back(TSMQuantum{First, Second, Third});
  return static_cast<TSMHandle>(FQuanta.size() - 1);
}

void TSparseMatrix::FreeQuantum(TSMHandle Handle) {
  FFreeQuanta.push_back(Handle);
}

std::int32_t TSparseMatrix::AddRow(int Row, std::size_t OrderPos) {
  // Everything that can run out of memory happens before the row is linked.
  Room(FOrder);
  if (FFreeQuanta.empty()) Room(FQuanta);
  if (FFreeSlots.empty()) {
    FSlots.emplace_back();
    FFreeSlots.push_back(static_cast<std::int32_t>(FSlots.size() - 1));
  }
  if (Row >= 0 && Row < DirectRows && static_cast<std::size_t>(Row) >= FDirect.size())
    FDirect.resize(static_cast<std::size_t>(Row) + 1, 0);
  const TSMHandle prev = OrderPos == 0
                             ? SMHeader
                             : FSlots[static_cast<std::size_t>(FOrder[OrderPos - 1].Slot)].Quantum;
  const TSMHandle row = NewQuantum(Row, FQuanta[At(prev)].Second, SMNil);
  FQuanta[At(prev)].Second = row;
  const std::int32_t slot = FFreeSlots.back();
  FFreeSlots.pop_back();
  FSlots[static_cast<std::size_t>(slot)].Quantum = row;
  FOrder.insert(FOrder.begin() + static_cast<std::ptrdiff_t>(OrderPos), TRowRef{Row, slot});
  if (Row >= 0 && Row < DirectRows) FDirect[static_cast<std::size_t>(Row)] = slot + 1;
  return slot;
}

void TSparseMatrix::Put(int Row, int Col, int Value) {
  std::int32_t slotIndex;
  const TRowSlot* found = FindRow(Row);
  if (found) {
    slotIndex = static_cast<std::int32_t>(found - FSlots.data());
  } else {
    if (Value == FNullValue) return;
    slotIndex = AddRow(Row, RowPosition(Row));
  }
  TRowSlot& slot = FSlots[static_cast<std::size_t>(slotIndex)];
  auto& cols = slot.Cols;
  const std::size_t pos = static_cast<std::size_t>(
      std::lower_bound(cols.begin(), cols.end(), Col,
                       [](const TColEntry& E, int V) { return E.Col < V; }) -
      cols.begin());
  if (pos < cols.size() && cols[pos].Col == Col) {
    const TSMHandle cur = cols[pos].Quantum;
    if (Value != FNullValue) {
      FQuanta[At(cur)].Second = Value;
      return;
    }
    Room(FFreeQuanta);
    const TSMHandle prev = pos == 0 ? slot.Quantum : cols[pos - 1].Quantum;
    FQuanta[At(prev)].Third = FQuanta[At(cur)].Third;
    FreeQuantum(cur);
    cols.erase(cols.begin() + static_cast<std::ptrdiff_t>(pos));
    return;
  }
  if (Value == FNullValue) return;
  // Room first: running out of memory leaves the lists and the index as they were.
  Room(cols);
  if (FFreeQuanta.empty()) Room(FQuanta);
  const TSMHandle prev = pos == 0 ? slot.Quantum : cols[pos - 1].Quantum;
  const TSMHandle e = NewQuantum(Col, Value, FQuanta[At(prev)].Third);
  FQuanta[At(prev)].Third = e;
  cols.insert(cols.begin() + static_cast<std::ptrdiff_t>(pos), TColEntry{Col, e});
}

void TSparseMatrix::SetNullValue(int Value) {
  if (!Empty()) throw ESparseMatrixError(ESparseMatrixError::NotEmpty);
  FNullValue = Value;
}

void TSparseMatrix::RemoveRow(std::size_t OrderPos, TSMHandle Prev) {
  const std::int32_t slot = FOrder[OrderPos].Slot;
  const int row = FOrder[OrderPos].Row;
  const TSMHandle q = FSlots[static_cast<std::size_t>(slot)].Quantum;
  FQuanta[At(Prev)].Second = FQuanta[At(q)].Second;
  FreeQuantum(q);
  FSlots[static_cast<std::size_t>(slot)].Quantum = SMNil;
  FFreeSlots.push_back(slot);
  FOrder.erase(FOrder.begin() + static_cast<std::ptrdiff_t>(OrderPos));
  if (row >= 0 && row < DirectRows) FDirect[static_cast<std::size_t>(row)] = 0;
}

void TSparseMatrix::Pack() {
  // The free lists may grow by one entry per row: make room first so nothing fails halfway.
  Room(FFreeQuanta, FOrder.size());
  Room(FFreeSlots, FSlots.size());
  TSMHandle prev = SMHeader;
  std::size_t pos = 0;
  for (TSMHandle r = FQuanta[SMHeader].Second; r != SMNil;) {
    const TSMHandle next = FQuanta[At(r)].Second;
    if (FQuanta[At(r)].Third == SMNil)
      RemoveRow(pos, prev);
    else {
      prev = r;
      ++pos;
    }
    r = next;
  }
}

void TSparseMatrix::Clear() {
  // The records and the row slots are kept for the next fill: a day view clears and refills
  // its layout on every refresh.
  FQuanta.resize(1);
  FQuanta[SMHeader] = TSMQuantum{0, SMNil, 0};
  FFreeQuanta.clear();
  FFreeSlots.clear();
  for (std::size_t s = FSlots.size(); s-- > 0;) {
    FSlots[s].Quantum = SMNil;
    FSlots[s].Cols.clear();
    FFreeSlots.push_back(static_cast<std::int32_t>(s));
  }
  FOrder.clear();
  std::fill(FDirect.begin(), FDirect.end(), 0);
}

void TSparseMatrix::CopyTo(TSparseMatrix& Dest) const {
  if (&Dest == this) return;
  Dest.Clear();
  Dest.SetNullValue(FNullValue);
  for (TSMHandle r = FQuanta[SMHeader].Second; r != SMNil; r = FQuanta[At(r)].Second)
    for (TSMHandle e = FQuanta[At(r)].Third; e != SMNil; e = FQuanta[At(e)].Third)
      Dest.SetData(FQuanta[At(r)].First, FQuanta[At(e)].First, FQuanta[At(e)].Second);
}

void TSparseMatrix::Dump(host::TStringList& List) const {
  List.BeginUpdate();
  List.Clear();
  for (TSMHandle r = FQuanta[SMHeader].Second; r != SMNil; r = FQuanta[At(r)].Second)
    for (TSMHandle e = FQuanta[At(r)].Third; e != SMNil; e = FQuanta[At(e)].Third) {
      std::string line = "(";
      line += std::to_string(FQuanta[At(r)].First);
      line += ", ";
      line += std::to_string(FQuanta[At(e)].First);
      line += ") ";
      line += std::to_string(FQuanta[At(e)].Second);
      List.Add(line);
    }
  List.EndUpdate();
}

} // namespace korva
