// The grid's cell selection read by schedule (time ranges through days, blocks over
// resources, columns that show the same schedule), and moving the selected appointment
// through the layout.
#include "DaysTestUtil.h"

#include <set>

namespace korva::test {
namespace {

using host::TPoint;
using Cells = std::vector<TPoint>;
using Ints = std::vector<int>;

/// The cells of column Col from row Lo to row Hi.
Cells Rows(int Col, int Lo, int Hi) {
  Cells c;
  for (int r = Lo; r <= Hi; ++r) c.push_back({Col, r});
  return c;
}

Cells Join(std::initializer_list<Cells> Parts) {
  Cells all;
  for (const Cells& p : Parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Ints Range(int Lo, int Hi) {
  Ints r;
  for (int i = Lo; i <= Hi; ++i) r.push_back(i);
  return r;
}

class Selection : public DaysTest {
protected:
  /// The selected cells as the cell test sees them, one by one.
  Cells CellsByTest() const {
    Cells c;
    for (int col = 0; col < Grid->Cols()->Count(); ++col)
      for (int row = 0; row < Grid->RowCount(); ++row)
        if (Grid->CellIsSelected({col, row})) c.push_back({col, row});
    return c;
  }
  /// The enumerations and the tests of single cells, columns and rows agree, and the
  /// cells are the expected ones.
  void ExpectCells(const Cells& Expected) const {
    EXPECT_EQ(Grid->EnumSelCells(), Expected);
    EXPECT_EQ(CellsByTest(), Expected);
    std::set<int> cols, rows;
    for (const TPoint& p : Expected) cols.insert(p.X);
    Ints colsByTest, rowsByTest;
    for (int c = 0; c < Grid->Cols()->Count(); ++c)
      if (Grid->ColIsSelected(c)) colsByTest.push_back(c);
    EXPECT_EQ(Grid->EnumSelCols(), colsByTest);
    for (int r = 0; r < Grid->RowCount(); ++r)
      if (Grid->RowIsSelected(r)) rowsByTest.push_back(r);
    EXPECT_EQ(Grid->EnumSelRows(), rowsByTest);
  }
  void Select(TPoint From, TPoint To) {
    Grid->SetSelStart(From);
    Grid->SetSelEnd(To);
  }
};

TEST_F(Selection, ATimeRangeThroughTheDaysOfOneSchedule) {
  AddCols({{"A", Day}, {"A", Day + 1}, {"A", Day + 2}});
  // From the evening of the first day into the early morning of the second.
  Select({0, 20}, {1, 4});
  EXPECT_TRUE(Grid->LinearSelection());
  EXPECT_EQ(Grid->SelStart(), (TPoint{0, 20}));
  EXPECT_EQ(Grid->SelEnd(), (TPoint{1, 4}));
  ExpectCells(Join({Rows(0, 20, 47), Rows(1, 0, 4)}));
  EXPECT_EQ(Grid->EnumSelCols(), (Ints{0, 1}));
  Ints rows = Range(0, 4);
  for (int r : Range(20, 47)) rows.push_back(r);
  EXPECT_EQ(Grid->EnumSelRows(), rows);

  // Backwards over three days: the day between is selected whole; the start is the
  // earlier cell however the selection was made.
  Select({2, 3}, {0, 30});
  EXPECT_TRUE(Grid->LinearSelection());
  EXPECT_EQ(Grid->SelStart(), (TPoint{0, 30}));
  EXPECT_EQ(Grid->SelEnd(), (TPoint{2, 3}));
  ExpectCells(Join({Rows(0, 30, 47), Rows(1, 0, 47), Rows(2, 0, 3)}));
  EXPECT_EQ(Grid->EnumSelCols(), (Ints{0, 1, 2}));

  // Back within one day it stays a time range until it returns to the anchor's column.
  Select({0, 30}, {1, 10});
  Grid->SetSelEnd({1, 2});
  EXPECT_TRUE(Grid->LinearSelection()) << "a move within a column keeps the kind";
  ExpectCells(Join({Rows(0, 30, 47), Rows(1, 0, 2)}));
  Grid->SetSelEnd({0, 10});
  EXPECT_TRUE(Grid->LinearSelection());
  EXPECT_EQ(Grid->SelStart(), (TPoint{0, 10}));
  EXPECT_EQ(Grid->SelEnd(), (TPoint{0, 30}));
  ExpectCells(Rows(0, 10, 30));
}

TEST_F(Selection, ABlockOfRowsOverSeveralResourcesOnOneDay) {
  // A, B and C side by side, A shown a second time, D beside them, B on the next day.
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"A", Day}, {"D", Day}, {"B", Day + 1}});
  Select({0, 3}, {2, 5});
  EXPECT_FALSE(Grid->LinearSelection());
  ExpectCells(Join({Rows(0, 3, 5), Rows(1, 3, 5), Rows(2, 3, 5), Rows(3, 3, 5)}));
  EXPECT_EQ(Grid->EnumSelCols(), (Ints{0, 1, 2, 3}));
  EXPECT_EQ(Grid->EnumSelRows(), Range(3, 5));
  EXPECT_FALSE(Grid->ColIsSelected(4)) << "D is not among the selected resources";
  EXPECT_FALSE(Grid->ColIsSelected(5)) << "B on another day";

  // Dragged up and to the left: the same block.
  Select({2, 5}, {0, 3});
  EXPECT_EQ(Grid->SelStart(), (TPoint{0, 3}));
  EXPECT_EQ(Grid->SelEnd(), (TPoint{2, 5}));
  EXPECT_EQ(Grid->EnumSelCols(), (Ints{0, 1, 2, 3}));

  // A time range that moves on to another resource on the same day becomes a block.
  Grid->Cols()->Clear();
  AddCols({{"A", Day}, {"A", Day + 1}, {"B", Day + 1}});
  Select({0, 40}, {1, 2});
  ASSERT_TRUE(Grid->LinearSelection());
  Grid->SetSelEnd({2, 6});
  EXPECT_FALSE(Grid->LinearSelection());
  EXPECT_EQ(Grid->SelEndCell(), (TPoint{2, 6}));
}

TEST_F(Selection, ColumnsShowingTheSameScheduleAreSelectedAlike) {
  AddCols({{"A", Day}, {"B", Day}, {"A", Day}});
  Grid->SetSelStart({2, 7});
  ExpectCells({{0, 7}, {2, 7}});
  EXPECT_TRUE(Grid->CellIsSelected({0, 7}));
  EXPECT_EQ(Grid->EnumSelCols(), (Ints{0, 2}));
  EXPECT_EQ(Grid->EnumSelRows(), (Ints{7}));
}

TEST_F(Selection, AFarMoveExtendsOnlyOverColumnsThatFollowDayByDay) {
  struct TCase {
    const char* What;
    std::vector<std::pair<std::string, int>> Cols;
    TPoint Anchor, First, Far;
    bool Extended, Linear;
  };
  const TCase cases[] = {
      {"consecutive days",
       {{"A", Day}, {"A", Day + 1}, {"A", Day + 2}, {"A", Day + 3}},
       {0, 10},
       {0, 12},
       {3, 4},
       true,
       true},
      // Two days after both the end and the anchor, over a column of another day.
      {"a gap in the days",
       {{"A", Day}, {"A", Day + 1}, {"B", Day + 1}, {"A", Day + 3}},
       {0, 5},
       {1, 2},
       {3, 4},
       false,
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Grid->Cols()->Clear();
    AddCols(c.Cols);
    Select(c.Anchor, c.First);
    Grid->SetSelEnd(c.Far);
    EXPECT_EQ(Grid->SelEndCell(), c.Extended ? c.Far : c.First);
    EXPECT_EQ(Grid->LinearSelection(), c.Linear);
  }
  // The refused move left a block over the two columns of A.
  EXPECT_EQ(Grid->SelStart(), (TPoint{0, 2}));
  EXPECT_EQ(Grid->SelEnd(), (TPoint{1, 5}));
  EXPECT_EQ(Grid->EnumSelCols(), (Ints{0, 1}));
}

TEST_F(Selection, AClearedSelectionIsNotExtendedAndListsNothing) {
  AddCols({{"A", Day}, {"B", Day}});
  Grid->SetSelStart({0, 4});
  Grid->ClearSelection();
  Grid->SetSelEnd({1, 6});
  EXPECT_EQ(Grid->SelEndCell(), (TPoint{-1, -1}));
  EXPECT_FALSE(Grid->ValidSelection());
  EXPECT_TRUE(Grid->EnumSelCells().empty());
  EXPECT_TRUE(Grid->EnumSelCols().empty());
  EXPECT_TRUE(Grid->EnumSelRows().empty());
  EXPECT_FALSE(Grid->CellIsSelected({-1, -1}));
  EXPECT_FALSE(Grid->RowIsSelected(-1));

  // An end outside the grid is refused with the index error, the selection unchanged.
  Grid->SetSelStart({0, 4});
  EXPECT_THROW(Grid->SetSelEnd({2, 4}), EKORVADaysError);
  EXPECT_THROW(Grid->SetSelEnd({1, 48}), EKORVADaysError);
  EXPECT_EQ(Grid->SelEndCell(), (TPoint{0, 4}));

  // The selection goes when the columns change and when the granularity does.
  Grid->SetSelEnd({1, 6});
  Grid->Cols()->Add()->SetSchedule("C", Day);
  EXPECT_FALSE(Grid->ValidSelection());
  Select({0, 4}, {1, 6});
  Grid->SetGranularity(15);
  EXPECT_FALSE(Grid->ValidSelection());
}

// ---- the selected appointment -------------------------------------------------------------

class ApptNavigation : public DaysTest {
protected:
  void SetUp() override {
    DaysTest::SetUp();
    // Column 0: a2 before a1 in the layout (it starts earlier); column 1 empty; column 2:
    // c1 and c2 overlapping side by side from the same row; column 3: d1 late at night.
    Put("a1", "A", Day, At(11, 0), Day, At(12, 0));
    Put("a2", "A", Day, At(9, 0), Day, At(10, 0));
    Put("c1", "C", Day, At(8, 0), Day, At(10, 0));
    Put("c2", "C", Day, At(8, 0), Day, At(9, 0));
    Put("d1", "D", Day, At(20, 0), Day, At(21, 0));
    SetDataArea(300, 200); // eight rows, three columns of 100
    Grid->SetMinColWidth(100);
    AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}});
    Grid->OnSelectAppt = [this](TObject*, TKORVAAppt* Old, TKORVAAppt* New) {
      Events.push_back((Old ? Old->ID() : "-") + ">" + (New ? New->ID() : "-"));
    };
  }
  std::string Sel() const { return Grid->SelAppt() ? Grid->SelAppt()->ID() : "-"; }
  /// Selected appointment, focused column and row, the collapsed cell selection.
  void ExpectAt(const std::string& ID, int Col, int Row) {
    EXPECT_EQ(Sel(), ID);
    EXPECT_EQ(Grid->FocusedCol(), Col);
    EXPECT_EQ(Grid->FocusedRow(), Row);
    EXPECT_EQ(Grid->SelStart(), (TPoint{Col, Row}));
    EXPECT_EQ(Grid->SelEnd(), (TPoint{Col, Row}));
  }
  std::vector<std::string> Events;
};

TEST_F(ApptNavigation, ForwardAndBackThroughTheLayoutAndAcrossColumns) {
  struct TStep {
    void (*Move)(TKORVADays&);
    const char* ID;
    int Col, Row;
  };
  const auto next = [](TKORVADays& G) { G.SelNextAppt(); };
  const auto prev = [](TKORVADays& G) { G.SelPrevAppt(); };
  const auto nextCol = [](TKORVADays& G) { G.SelFirstApptNextCol(); };
  const auto prevCol = [](TKORVADays& G) { G.SelFirstApptPrevCol(); };
  const auto first = [](TKORVADays& G) { G.SelFirstAppt(); };
  const auto last = [](TKORVADays& G) { G.SelLastAppt(); };
  const TStep steps[] = {
      {next, "a2", 0, 18},                         // no selection yet: the first of column 0
      {next, "a1", 0, 22},    {next, "c1", 2, 16}, // the empty column is passed over
      {next, "c2", 2, 16},                         // side by side: the next sub-column
      {next, "d1", 3, 40},    {next, "d1", 3, 40}, // nothing after the last: unchanged
      {prev, "c2", 2, 16},                         // the last of the nearest column before
      {prev, "c1", 2, 16},    {prev, "a1", 0, 22},
      {nextCol, "c1", 2, 16}, {nextCol, "d1", 3, 40},
      {nextCol, "d1", 3, 40}, // no column after the last
      {prevCol, "c1", 2, 16}, {prevCol, "a2", 0, 18},
      {prevCol, "a2", 0, 18}, // column 0: its own first
      {last, "d1", 3, 40},    {first, "a2", 0, 18},
  };
  int i = 0;
  for (const TStep& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << i++);
    s.Move(*Grid);
    ExpectAt(s.ID, s.Col, s.Row);
    // The appointment's first row and its column are in view.
    EXPECT_GE(s.Row, Grid->TopRow());
    EXPECT_LE(s.Row, Grid->TopRow() + Grid->FullVisibleRows() - 1);
    EXPECT_GE(s.Col, Grid->LeftCol());
    EXPECT_LE(s.Col, Grid->RightCol());
  }
  EXPECT_EQ(Events.front(), "->a2");
  EXPECT_EQ(Events.size(), 14u) << "a move that finds nothing raises no event";
}

TEST_F(ApptNavigation, WithoutAFocusedColumnTheSearchStartsAtAnEnd) {
  // Without the input focus the focused column reads -1.
  Grid->SetSelAppt(Appt("c1"));
  Application().SetFocusedControl(nullptr);
  ASSERT_EQ(Grid->FocusedCol(), -1);
  Grid->SelPrevAppt();
  EXPECT_EQ(Sel(), "d1") << "from the last column down; d1 is not c1's column";
  Application().SetFocusedControl(nullptr);
  Grid->SelFirstApptPrevCol();
  EXPECT_EQ(Sel(), "a2") << "from column 0";
}

TEST_F(ApptNavigation, WhatOnSelectingApptPutsInPlaceIsBroughtToTheCursor) {
  Grid->OnSelectingAppt = [this](TObject*, TKORVAAppt*& A) {
    if (A && A->ID() == "c1") A = Appt("d1");
  };
  Grid->SetFocusedCol(1);
  Grid->SelFirstApptNextCol(); // finds c1 in column 2
  EXPECT_EQ(Sel(), "d1");
  EXPECT_EQ(Grid->FocusedCol(), 1) << "column 2 does not hold d1: the cursor stays";
  EXPECT_EQ(Grid->TopRow(), 40 - Grid->FullVisibleRows() + 1) << "d1's row is brought to view";

  // A refused selection moves nothing.
  Grid->OnSelectingAppt = [](TObject*, TKORVAAppt*& A) { A = nullptr; };
  Grid->SetSelAppt(nullptr);
  Grid->SelFirstAppt();
  EXPECT_EQ(Sel(), "-");
  EXPECT_EQ(Grid->FocusedCol(), 1);
}

TEST_F(ApptNavigation, BringingIntoViewAndOntoTheCursorNeedAConnectedColumn) {
  // Column B shows no appointment of A's; an unconnected column nothing at all.
  Grid->SelApptCell(Appt("a1"), 1);
  EXPECT_EQ(Sel(), "-");
  EXPECT_FALSE(Grid->ValidSelection());
  Grid->Cols()->Add()->SetSchedName("E"); // no date: not connected
  Grid->ApptInView(Appt("d1"), 4);
  EXPECT_EQ(Grid->TopRow(), 0);
  Grid->ApptInView(Appt("d1"), 3);
  EXPECT_EQ(Grid->TopRow(), 40 - Grid->FullVisibleRows() + 1);
  EXPECT_THROW(Grid->ApptInView(Appt("d1"), 5), EKORVADaysError);
}

} // namespace
} // namespace korva::test
