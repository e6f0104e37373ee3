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
/// from the head for every access would make that quadratic, so the matrix keeps an index
/// beside them: a slot per row (found directly for small non-negative rows, by binary
/// search otherwise) holding its elements sorted by column. The lists stay the order of
/// record (`Dump`, `CopyTo` and `Pack` walk them; `FindQuantum` reports what a walk would
/// find) and every operation keeps the lists and the index in step.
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
  /// The index of one row: its quantum and its elements sorted by column.
  struct TRowSlot {
    TSMHandle Quantum = SMNil;
    std::vector<TColEntry> Cols;
  };
  /// A row's place in the row order.
  struct TRowRef {
    std::int32_t Row;
    std::int32_t Slot;
  };

  const TRowSlot* FindRow(int Row) const;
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
