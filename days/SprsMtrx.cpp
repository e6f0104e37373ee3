#include "days/SprsMtrx.h"

#include <algorithm>
#include <bit>
#include <string>

namespace korva {

namespace {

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

std::size_t TSparseMatrix::ColPosition(const std::vector<TColEntry>& Cols, int Col) {
  // A layout writes mostly at the ends of a row (its bookkeeping columns first, each new
  // map column last), and its rows are nearly dense: so the ends are answered at once, and
  // otherwise the search runs only over the positions the row's gaps leave open. Entry i
  // lies between front + i and back - (n - 1 - i), so the position of Col is at least
  // Col - back + n - 1 and at most Col - front (and below n, as back is not left of Col):
  // in a dense row they meet.
  const std::size_t n = Cols.size();
  if (n == 0 || Col <= Cols.front().Col) return 0;
  if (Col > Cols.back().Col) return n;
  const long long front = Cols.front().Col, back = Cols.back().Col;
  const long long nn = static_cast<long long>(n);
  const std::size_t lo = static_cast<std::size_t>(std::max(0LL, Col - back + nn - 1));
  const std::size_t hi = static_cast<std::size_t>(std::min(nn - 1, Col - front));
  // Binary search over [lo, hi] without branches on the comparisons, which a crowded row
  // would mispredict at nearly every step.
  const TColEntry* base = Cols.data() + lo;
  for (std::size_t len = hi - lo + 1; len > 1;) {
    const std::size_t half = len / 2;
    base = base[half].Col < Col ? base + half : base;
    len -= half;
  }
  return static_cast<std::size_t>(base - Cols.data()) + (base->Col < Col);
}

// ---- The index of one row

namespace {

// A window may hold this many more columns than twice the row's elements before the row
// is kept as a sorted list instead.
constexpr long long WindowSlack = 64;

// The highest set bit below position End in Bits, or -1.
long long HighestBitBelow(const std::vector<std::uint64_t>& Bits, long long End) {
  if (End <= 0) return -1;
  long long w = (End - 1) / 64;
  std::uint64_t word = Bits[static_cast<std::size_t>(w)];
  const int top = static_cast<int>((End - 1) % 64);
  if (top < 63) word &= (std::uint64_t{1} << (top + 1)) - 1;
  for (;;) {
    if (word) return w * 64 + 63 - std::countl_zero(word);
    if (--w < 0) return -1;
    word = Bits[static_cast<std::size_t>(w)];
  }
}

} // namespace

// Find, Pred, Insert and NewQuantum are inline within this file: Put runs them for every
// cell a layout writes, and a call costs about as much as each of them.
inline TSMHandle TSparseMatrix::TRowSlot::Find(int Col) const {
  if (Sorted) {
    const std::size_t at = ColPosition(Cols, Col);
    return at < Cols.size() && Cols[at].Col == Col ? Cols[at].Quantum : SMNil;
  }
  const long long i = static_cast<long long>(Col) - Lo;
  return i >= 0 && i < static_cast<long long>(Window.size()) ? Window[static_cast<std::size_t>(i)]
                                                             : SMNil;
}

inline TSMHandle TSparseMatrix::TRowSlot::Pred(int Col) const {
  if (Sorted) {
    const std::size_t at = ColPosition(Cols, Col);
    return at == 0 ? Quantum : Cols[at - 1].Quantum;
  }
  const long long i =
      std::min(static_cast<long long>(Col) - Lo, static_cast<long long>(Window.size()));
  const long long bit = HighestBitBelow(Bits, i);
  return bit < 0 ? Quantum : Window[static_cast<std::size_t>(bit)];
}

void TSparseMatrix::TRowSlot::Reserve(int Col) {
  if (Sorted && Count > 0) {
    // Back to a window once the row has filled in (a layout row often starts with its
    // bookkeeping columns and one far to the right). Stricter than the way out, so that a
    // row near the bound does not change form back and forth.
    const long long lo = std::min<long long>(Cols.front().Col, Col);
    const long long hi = std::max<long long>(Cols.back().Col, Col);
    const long long width = hi - lo + 1;
    if (width > static_cast<long long>(Count) + 1 + WindowSlack) {
      Room(Cols);
      return;
    }
    std::vector<TSMHandle> window(static_cast<std::size_t>(width), SMNil);
    std::vector<std::uint64_t> bits(static_cast<std::size_t>((width + 63) / 64), 0);
    for (const TColEntry& e : Cols) {
      const std::size_t i = static_cast<std::size_t>(e.Col - lo);
      window[i] = e.Quantum;
      bits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    Window.swap(window);
    Bits.swap(bits);
    Lo = static_cast<std::int32_t>(lo);
    Sorted = false;
    Cols.clear();
    return;
  }
  if (Count == 0) {
    Sorted = false;
    Cols.clear();
    Window.assign(1, SMNil);
    Bits.assign(1, 0);
    Lo = Col;
    return;
  }
  const long long hi = static_cast<long long>(Lo) + static_cast<long long>(Window.size()) - 1;
  if (Col >= Lo && Col <= hi) return;
  const long long newLo = std::min<long long>(Lo, Col), newHi = std::max<long long>(hi, Col);
  const long long width = newHi - newLo + 1;
  const long long widest = 2 * (static_cast<long long>(Count) + 1) + WindowSlack;
  if (width <= widest) {
    if (newLo == Lo) {
      // Growing to the right, the common way: in place, by whole words of columns, so
      // that a row filled column by column grows once in 64 (the bits first, so that a
      // failure leaves them covering the window).
      const long long grown = std::min(std::max(width, (width + 63) / 64 * 64), widest);
      Bits.resize(static_cast<std::size_t>((grown + 63) / 64), 0);
      Window.resize(static_cast<std::size_t>(grown), SMNil);
      return;
    }
    const std::size_t words = static_cast<std::size_t>((width + 63) / 64);
    std::vector<TSMHandle> window(static_cast<std::size_t>(width), SMNil);
    std::vector<std::uint64_t> bits(words, 0);
    const std::size_t shift = static_cast<std::size_t>(Lo - newLo);
    for (std::size_t i = 0; i < Window.size(); ++i)
      if (Window[i] != SMNil) {
        window[i + shift] = Window[i];
        bits[(i + shift) / 64] |= std::uint64_t{1} << ((i + shift) % 64);
      }
    Window.swap(window);
    Bits.swap(bits);
    Lo = static_cast<std::int32_t>(newLo);
    return;
  }
  std::vector<TColEntry> cols;
  cols.reserve(static_cast<std::size_t>(Count) + 1);
  for (std::size_t i = 0; i < Window.size(); ++i)
    if (Window[i] != SMNil)
      cols.push_back(
          TColEntry{static_cast<std::int32_t>(Lo + static_cast<long long>(i)), Window[i]});
  Cols.swap(cols);
  Sorted = true;
  Window.clear();
  Bits.clear();
}

inline void TSparseMatrix::TRowSlot::Insert(int Col, TSMHandle Element) {
  ++Count;
  if (Sorted) {
    Cols.insert(Cols.begin() + static_cast<std::ptrdiff_t>(ColPosition(Cols, Col)),
                TColEntry{Col, Element});
    return;
  }
  const std::size_t i = static_cast<std::size_t>(static_cast<long long>(Col) - Lo);
  Window[i] = Element;
  Bits[i / 64] |= std::uint64_t{1} << (i % 64);
}

void TSparseMatrix::TRowSlot::Erase(int Col) {
  --Count;
  if (Sorted) {
    Cols.erase(Cols.begin() + static_cast<std::ptrdiff_t>(ColPosition(Cols, Col)));
    return;
  }
  const std::size_t i = static_cast<std::size_t>(static_cast<long long>(Col) - Lo);
  Window[i] = SMNil;
  Bits[i / 64] &= ~(std::uint64_t{1} << (i % 64));
}

void TSparseMatrix::TRowSlot::Reset() {
  Quantum = SMNil;
  Count = 0;
  Sorted = false;
  Lo = 0;
  Window.clear();
  Bits.clear();
  Cols.clear();
}

// ---- The matrix

std::size_t TSparseMatrix::RowPosition(int Row) const {
  return static_cast<std::size_t>(
      std::lower_bound(FOrder.begin(), FOrder.end(), Row,
                       [](const TRowRef& R, int Value) { return R.Row < Value; }) -
      FOrder.begin());
}

const TSparseMatrix::TRowSlot* TSparseMatrix::FindSearchedRow(int Row) const {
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
  Prev = slot.Pred(Col);
  Cur = FQuanta[At(Prev)].Third;
  ColFound = Cur != SMNil && FQuanta[At(Cur)].First == Col;
}

int TSparseMatrix::Get(int Row, int Col) const {
  const TRowSlot* slot = FindRow(Row);
  if (!slot) return FNullValue;
  const TSMHandle e = slot->Find(Col);
  return e == SMNil ? FNullValue : FQuanta[At(e)].Second;
}

inline TSMHandle TSparseMatrix::NewQuantum(std::int32_t First, std::int32_t Second,
                                           std::int32_t Third) {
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
  const TSMHandle cur = slot.Find(Col);
  if (cur != SMNil) {
    if (Value != FNullValue) {
      FQuanta[At(cur)].Second = Value;
      return;
    }
    Room(FFreeQuanta);
    FQuanta[At(slot.Pred(Col))].Third = FQuanta[At(cur)].Third;
    FreeQuantum(cur);
    slot.Erase(Col);
    return;
  }
  if (Value == FNullValue) return;
  // Room first: running out of memory leaves the lists and the index as they were.
  if (!slot.HasRoomFor(Col)) slot.Reserve(Col);
  if (FFreeQuanta.empty()) Room(FQuanta);
  const TSMHandle prev = slot.Pred(Col);
  const TSMHandle e = NewQuantum(Col, Value, FQuanta[At(prev)].Third);
  FQuanta[At(prev)].Third = e;
  slot.Insert(Col, e);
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
  FSlots[static_cast<std::size_t>(slot)].Reset();
  FFreeSlots.push_back(slot);
  FOrder.erase(FOrder.begin() + static_cast<std::ptrdiff_t>(OrderPos));
  if (row >= 0 && row < DirectRows) FDirect[static_cast<std::size_t>(row)] = 0;
}

void TSparseMatrix::Pack() {
  // The free lists may grow by one entry per row: make room first so nothing fails halfway.
  Room(FFreeQuanta, FOrder.size());
  Room(FFreeSlots, FOrder.size());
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
    FSlots[s].Reset();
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
