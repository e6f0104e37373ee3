// TSparseMatrix: a table of 32-bit integers over any pair of 32-bit signed indexes, in which
// only the cells that differ from a null value take memory.
#pragma once

#include "host/core/Exception.h"
#include "host/core/Object.h"
#include "host/core/StringList.h"

#include <cstdint>
#include <vector>

namespace korva {

/// Raised by TSparseMatrix.
class ESparseMatrixError : public host::Exception {
public:
  using host::Exception::Exception;

  static constexpr const char* NotEmpty = "Matrix must be empty before setting null value";
};

/// Names one quantum of a matrix: an index into the matrix's own store of quanta. As a
/// predecessor, `SMHeader` is the matrix's header; as a link, `SMNil` is "none" (no link
/// ever points at the header, so the two share the value 0).
using TSMHandle = std::int32_t;
inline constexpr TSMHandle SMNil = 0;
inline constexpr TSMHandle SMHeader = 0;

/// One 12-byte record of the matrix, used for both levels of the structure.
///
/// | Field  | Row quantum              | Element quantum                 |
/// |--------|--------------------------|---------------------------------|
/// | First  | row index                | column index                    |
/// | Second | next row quantum         | the stored value                |
/// | Third  | first element of the row | next element of the same row    |
///
/// Because Third is the first element in a row quantum and the next element in an element
/// quantum, a row quantum stands as the predecessor of its first element. Links are
/// handles (`TSMHandle`), not addresses, so that a record keeps its 12 bytes on a 64-bit
/// machine.
struct TSMQuantum {
  std::int32_t First;
  std::int32_t Second;
  std::int32_t Third;
};
static_assert(sizeof(TSMQuantum) == 12);

/// A sparse table of 32-bit integers indexed by (row, column), both signed. Rows form a
/// singly linked list in ascending row index, the elements of a row one in ascending
/// column index; no element holds the null value (storing it removes the element), while
/// a row left without elements stays until `Pack` or `Clear`.
///
/// The layout of a day view reads and writes its cells at random, many thousands of times
/// per rebuild, with rows a few hundred columns wide in a crowded day. Walking the lists
/// from the head for every access would make that quadratic in a column's depth, so the
/// matrix keeps an index beside them: a slot per row, found directly for small
/// non-negative rows and by binary search otherwise, that finds a row's element of a
/// column and the element left of it (see TRowSlot). The lists stay the order of record
/// (`Dump`, `CopyTo`, `Pack` and `ForEachInRow` walk them; `FindQuantum` reports what a
/// walk would find), every operation keeps the lists and the index in step, and quanta
/// live in one store, used again after they are freed.
class TSparseMatrix : public host::TObject {
public:
  TSparseMatrix();
  ~TSparseMatrix() override;

  /// Locates cell (Row, Col). When the row exists, RowFound is set, Prev is the element
  /// after which column Col stands or would be inserted (the row quantum itself before the
  /// first element) and Cur the element at or after Col (`SMNil` at the end); ColFound
  /// tells whether Cur is the cell. When the row does not exist, Prev is the row quantum
  /// (or `SMHeader`) after which a row Row would be inserted and Cur the row after it.
  void FindQuantum(int Row, int Col, TSMHandle& Prev, TSMHandle& Cur, bool& RowFound,
                   bool& ColFound) const;
  /// The quantum a handle names (`SMHeader` gives the header, whose Second is the first
  /// row). Only valid until the next change of the matrix.
  const TSMQuantum& Quantum(TSMHandle Handle) const {
    return FQuanta[static_cast<std::size_t>(Handle)];
  }

  /// The stored value of (Row, Col), or the null value.
  int Get(int Row, int Col) const;
  int GetData(int Row, int Col) const { return Get(Row, Col); }
  /// Stores, changes or removes a cell: the null value removes it (its row stays, even when
  /// left empty); the null value into an absent cell allocates nothing. On running out of
  /// memory the host's out-of-memory exception passes, and a row quantum already linked
  /// stays, empty.
  void Put(int Row, int Col, int Value);
  void SetData(int Row, int Col, int Value) { Put(Row, Col, Value); }

  /// The value of every cell that is not stored; 0 at creation.
  int NullValue() const { return FNullValue; }
  /// Only on an empty matrix: while any row quantum exists (even one without elements)
  /// raises ESparseMatrixError "Matrix must be empty before setting null value" and
  /// changes nothing.
  void SetNullValue(int Value);

  /// Frees the row quanta that have no elements.
  void Pack();
  /// Frees every quantum; the null value stays.
  void Clear();
  /// Makes Dest an equal copy: clears it, gives it this null value, then stores every cell
  /// rows ascending and columns ascending. Copying a matrix to itself leaves it as it is.
  void CopyTo(TSparseMatrix& Dest) const;
  /// Clears List, then one line per stored cell, rows and columns ascending:
  /// "(row, column) value", for example "(3, -1) 2".
  void Dump(host::TStringList& List) const;

  /// True when no row quantum exists.
  bool Empty() const { return FQuanta[SMHeader].Second == SMNil; }
  /// Calls Fn(Col, Value) for the stored cells of Row, columns ascending, until Fn returns
  /// false: one walk along the row instead of a lookup per cell. Fn must not change the
  /// matrix.
  template <typename F> void ForEachInRow(int Row, F&& Fn) const {
    const TRowSlot* slot = FindRow(Row);
    if (!slot) return;
    for (TSMHandle e = FQuanta[static_cast<std::size_t>(slot->Quantum)].Third; e != SMNil;) {
      const TSMQuantum& q = FQuanta[static_cast<std::size_t>(e)];
      if (!Fn(q.First, q.Second)) return;
      e = q.Third;
    }
  }

private:
  /// The index entry of one element of a row.
  struct TColEntry {
    std::int32_t Col;
    TSMHandle Quantum;
  };
  /// The index of one row: its quantum and its elements by column. A row whose columns lie
  /// close together (a layout's rows: -1, 0, 1, 2 ...) is a window of handles, one per
  /// column, with a bit per column for finding the element left of a column; a row spread
  /// wider is a list of its elements sorted by column, searched.
  struct TRowSlot {
    TSMHandle Quantum = SMNil;
    int Count = 0;       // elements in the row
    bool Sorted = false; // which of the two forms
    std::int32_t Lo = 0; // window: the column of Window[0]
    std::vector<TSMHandle> Window;
    std::vector<std::uint64_t> Bits;
    std::vector<TColEntry> Cols; // sorted form

    /// The element of column Col, or SMNil.
    TSMHandle Find(int Col) const;
    /// The element with the largest column left of Col, or the row quantum.
    TSMHandle Pred(int Col) const;
    /// Makes room to enter column Col (which is not there), changing form when the window
    /// would grow too wide: the only step of an insertion that can run out of memory.
    void Reserve(int Col);
    /// Col falls inside the window, which has its room already: most insertions of a
    /// layout, which then skip `Reserve`.
    bool HasRoomFor(int Col) const {
      return !Sorted && Count > 0 && Col >= Lo &&
             static_cast<long long>(Col) - Lo < static_cast<long long>(Window.size());
    }
    void Insert(int Col, TSMHandle Element);
    void Erase(int Col);
    void Reset();
  };
  /// A row's place in the row order.
  struct TRowRef {
    std::int32_t Row;
    std::int32_t Slot;
  };

  /// Rows below this are found through a direct table (a day has at most 1,440 rows);
  /// others, negative ones included, by binary search over the row order.
  static constexpr int DirectRows = 4096;
  /// Inline: a layout looks a row up for every cell it reads or writes.
  const TRowSlot* FindRow(int Row) const {
    if (Row < 0 || Row >= DirectRows) return FindSearchedRow(Row);
    if (static_cast<std::size_t>(Row) >= FDirect.size()) return nullptr;
    const std::int32_t slot = FDirect[static_cast<std::size_t>(Row)];
    return slot ? &FSlots[static_cast<std::size_t>(slot - 1)] : nullptr;
  }
  const TRowSlot* FindSearchedRow(int Row) const;
  /// Position in Cols of the first element not left of Col.
  static std::size_t ColPosition(const std::vector<TColEntry>& Cols, int Col);
  /// Position in FOrder of the first row not below Row.
  std::size_t RowPosition(int Row) const;
  TSMHandle NewQuantum(std::int32_t First, std::int32_t Second, std::int32_t Third);
  void FreeQuantum(TSMHandle Handle);
  /// Creates row Row after the row quantum (or header) Prev; returns its slot.
  std::int32_t AddRow(int Row, std::size_t OrderPos);
  void RemoveRow(std::size_t OrderPos, TSMHandle Prev);

  std::vector<TSMQuantum> FQuanta;    // [0] is the header
  std::vector<TSMHandle> FFreeQuanta; // freed records, used again before the store grows
  std::vector<TRowSlot> FSlots;       // one per row quantum; freed slots keep capacity
  std::vector<std::int32_t> FFreeSlots;
  std::vector<TRowRef> FOrder;       // the rows in ascending index
  std::vector<std::int32_t> FDirect; // slot + 1 of rows 0 .. size - 1, 0 for none
  int FNullValue = 0;
};

} // namespace korva
