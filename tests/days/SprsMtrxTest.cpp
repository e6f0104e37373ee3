// The sparse matrix: cells, the null value, packing, copying, dumping, and its index kept
// in step with its lists under random use.
#include "days/SprsMtrx.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace korva::test {
namespace {

std::vector<std::string> DumpLines(const TSparseMatrix& M) {
  host::TStringList list;
  list.Add("stale");
  M.Dump(list);
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

std::string NullError(TSparseMatrix& M, int Value) {
  try {
    M.SetNullValue(Value);
  } catch (const ESparseMatrixError& e) {
    return e.Message();
  }
  return "";
}

TEST(SparseMatrix, CellsOfANewMatrixAreZeroAtAnyIndex) {
  TSparseMatrix m;
  for (auto [r, c] : std::vector<std::pair<int, int>>{
           {0, 0}, {5, 2}, {-1, -1}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {100000, 3}})
    EXPECT_EQ(m.Get(r, c), 0) << r << ", " << c;
  EXPECT_TRUE(m.Empty());
}

TEST(SparseMatrix, StoringTheNullValueRemovesTheCellButKeepsItsRowUntilPacked) {
  TSparseMatrix m;
  m.Put(5, 2, 7);
  m.Put(5, 2, 9);
  EXPECT_EQ(m.GetData(5, 2), 9);
  m.SetData(5, 2, 0);
  EXPECT_EQ(m.Get(5, 2), 0);
  EXPECT_TRUE(DumpLines(m).empty());
  EXPECT_FALSE(m.Empty()) << "the row quantum stays";
  EXPECT_EQ(NullError(m, 1), "Matrix must be empty before setting null value");
  EXPECT_EQ(m.NullValue(), 0);
  m.Pack();
  EXPECT_TRUE(m.Empty());
  EXPECT_EQ(NullError(m, 1), "");
  EXPECT_EQ(m.NullValue(), 1);
  EXPECT_EQ(m.Get(5, 2), 1);
}

TEST(SparseMatrix, TheNullValueIntoAnAbsentCellAllocatesNothing) {
  TSparseMatrix m;
  m.Put(3, 3, 0);
  EXPECT_TRUE(m.Empty());
  m.SetNullValue(-4);
  m.Put(3, 3, -4);
  EXPECT_TRUE(m.Empty());
  m.Put(3, 3, 0); // no longer the null value: stored
  EXPECT_EQ(DumpLines(m), std::vector<std::string>{"(3, 3) 0"});
  EXPECT_EQ(m.Get(3, 4), -4);
}

TEST(SparseMatrix, DumpListsRowsThenColumnsAscendingNegativesFirst) {
  TSparseMatrix m;
  // Stored in a scrambled order; the dump is sorted, signed.
  m.Put(3, 1, 100);
  m.Put(-2, 7, 1);
  m.Put(3, -1, 2);
  m.Put(INT_MAX, INT_MIN, -5);
  m.Put(0, 0, 8);
  m.Put(-2, -7, 3);
  m.Put(INT_MIN, 0, 4);
  EXPECT_EQ(DumpLines(m),
            (std::vector<std::string>{"(-2147483648, 0) 4", "(-2, -7) 3", "(-2, 7) 1", "(0, 0) 8",
                                      "(3, -1) 2", "(3, 1) 100", "(2147483647, -2147483648) -5"}));
}

TEST(SparseMatrix, FindQuantumReportsWhereAWalkStops) {
  TSparseMatrix m;
  m.Put(2, 1, 10);
  m.Put(2, 5, 50);
  m.Put(6, 0, 60);
  TSMHandle prev, cur;
  bool rowFound, colFound;
  struct TCase {
    int Row, Col;
    bool RowFound, ColFound;
    int PrevFirst; // row or column index of Prev, INT_MIN for the header
    int CurFirst;  // row or column index of Cur, INT_MIN for none
  };
  for (const TCase& c : std::vector<TCase>{
           {1, 0, false, false, INT_MIN, 2}, // before the first row
           {4, 0, false, false, 2, 6},       // between rows
           {9, 0, false, false, 6, INT_MIN}, // after the last row
           {2, 0, true, false, 2, 1},        // before the first element: Prev is the row
           {2, 1, true, true, 2, 1},
           {2, 3, true, false, 1, 5},
           {2, 5, true, true, 1, 5},
           {2, 8, true, false, 5, INT_MIN},
       }) {
    m.FindQuantum(c.Row, c.Col, prev, cur, rowFound, colFound);
    SCOPED_TRACE(std::to_string(c.Row) + ", " + std::to_string(c.Col));
    EXPECT_EQ(rowFound, c.RowFound);
    EXPECT_EQ(colFound, c.ColFound);
    if (c.PrevFirst == INT_MIN)
      EXPECT_EQ(prev, SMHeader);
    else
      EXPECT_EQ(m.Quantum(prev).First, c.PrevFirst);
    if (c.CurFirst == INT_MIN)
      EXPECT_EQ(cur, SMNil);
    else
      EXPECT_EQ(m.Quantum(cur).First, c.CurFirst);
  }
  m.FindQuantum(2, 5, prev, cur, rowFound, colFound);
  EXPECT_EQ(m.Quantum(cur).Second, 50) << "an element's value";
  EXPECT_EQ(m.Quantum(prev).Third, cur) << "linked from its predecessor";
  EXPECT_EQ(m.Quantum(m.Quantum(SMHeader).Second).First, 2) << "the header heads the rows";
}

TEST(SparseMatrix, CopyToTakesOverTheNullValueAndEveryCell) {
  TSparseMatrix src;
  src.SetNullValue(7);
  src.Put(1, 1, 0);
  src.Put(-3, 2, 9);
  src.Put(1, 1, 0);
  TSparseMatrix dest;
  dest.Put(4, 4, 4);
  src.CopyTo(dest);
  EXPECT_EQ(dest.NullValue(), 7);
  EXPECT_EQ(DumpLines(dest), DumpLines(src));
  EXPECT_EQ(dest.Get(4, 4), 7);
  src.CopyTo(src);
  EXPECT_EQ(DumpLines(src), (std::vector<std::string>{"(-3, 2) 9", "(1, 1) 0"}))
      << "a copy onto itself keeps the cells";
}

TEST(SparseMatrix, ClearKeepsTheNullValue) {
  TSparseMatrix m;
  m.SetNullValue(3);
  m.Put(1, 2, 5);
  m.Clear();
  EXPECT_TRUE(m.Empty());
  EXPECT_EQ(m.NullValue(), 3);
  EXPECT_EQ(m.Get(1, 2), 3);
  m.Put(1, 2, 6);
  EXPECT_EQ(DumpLines(m), std::vector<std::string>{"(1, 2) 6"});
}

// Random puts (a third of them the null value), packs and clears against a plain ordered
// map: the lookups go through the index, the dump walks the lists, so both must agree
// with the model after every step. Rows mix the directly indexed range with large and
// negative ones.
TEST(SparseMatrix, IndexAndListsAgreeWithAModelUnderRandomUse) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
    TSparseMatrix m;
    std::map<std::pair<int, int>, int> model;
    std::map<int, bool> rows; // rows that have a quantum
    auto index = [&] {
      switch (pick(4)) {
      case 0:
        return pick(8) - 4;
      case 1:
        return pick(60);
      case 2:
        return 4090 + pick(12); // across the end of the directly indexed rows
      default:
        return pick(2) ? INT_MIN + pick(3) : INT_MAX - pick(3);
      }
    };
    for (int step = 0; step < 3000; ++step) {
      const int r = index(), c = index();
      const int op = pick(100);
      if (op < 2) {
        m.Pack();
        for (auto it = rows.begin(); it != rows.end();) {
          const auto cell = model.lower_bound({it->first, INT_MIN});
          it = cell == model.end() || cell->first.first != it->first ? rows.erase(it) : ++it;
        }
      } else if (op < 3) {
        m.Clear();
        model.clear();
        rows.clear();
      } else {
        const int v = pick(3) == 0 ? 0 : pick(1000) - 500;
        m.Put(r, c, v);
        if (v == 0)
          model.erase({r, c});
        else {
          model[{r, c}] = v;
          rows[r] = true;
        }
      }
      const auto cell = model.find({r, c});
      ASSERT_EQ(m.Get(r, c), cell == model.end() ? 0 : cell->second);
      ASSERT_EQ(m.Empty(), rows.empty());
      if (step % 97 == 0) {
        std::vector<std::string> expected;
        for (const auto& [cell, v] : model)
          expected.push_back("(" + std::to_string(cell.first) + ", " + std::to_string(cell.second) +
                             ") " + std::to_string(v));
        ASSERT_EQ(DumpLines(m), expected);
        for (const auto& [cell, v] : model) ASSERT_EQ(m.Get(cell.first, cell.second), v);
        // Every row of the list is there, in order, even the empty ones.
        std::vector<int> listed;
        for (TSMHandle q = m.Quantum(SMHeader).Second; q != SMNil; q = m.Quantum(q).Second)
          listed.push_back(m.Quantum(q).First);
        std::vector<int> want;
        for (const auto& [row, _] : rows) want.push_back(row);
        ASSERT_EQ(listed, want);
      }
    }
  }
}

} // namespace
} // namespace korva::test
