// The overlap map on real server schedules: placement, groups and their counts, the
// lookups the grid makes, and a randomised check that the layout holds in any order of
// addition and is the plain one in start order.
#include "days/ApptMap.h"

#include "DayColumnFixture.h"
#include "days/KORVADaysError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace korva::test {
namespace {

constexpr int Day = 45306; // 2024-01-15

double At(int H, int M, double S = 0) {
  return (H * 3600 + M * 60 + S) / 86400.0;
}

class TViewer : public TKORVAComponent {
public:
  TViewer() : TKORVAComponent(nullptr) {}
};

class ApptMapTest : public ::testing::Test {
protected:
  ApptMapTest() : Server(host::New<TKORVAServer>(nullptr)) { Viewer.SetServer(Server); }
  ~ApptMapTest() override {
    Viewer.SetServer(nullptr);
    host::Free(Server);
  }

  TKORVASched* Sched(const std::string& Name = "Room 1", int D = Day) {
    return Viewer.RetrieveSchedule(Name, D);
  }
  /// A stored appointment from (D1, T1) to (D2, T2) of the resource Name.
  TKORVAAppt* Make(const std::string& ID, int D1, double T1, int D2, double T2,
                   const std::string& Name = "Room 1") {
    TKORVAAppt* a = nullptr;
    bool isNew = false;
    Server->RequestAppt(ID, a, isNew);
    a->SetStartEnd(D1, T1, D2, T2);
    a->AddSchedule(Name);
    return a;
  }
  TKORVAAppt* Make(const std::string& ID, double T1, double T2) {
    return Make(ID, Day, T1, Day, T2);
  }

  TKORVAServer* Server;
  TViewer Viewer;
};

/// Row r of a map as "count|a,-,b": the group's count, then the IDs in map columns 1 ..
/// the highest one taken ("-" for an empty cell).
std::string Row(const TApptMap& M, int R) {
  std::string out = std::to_string(M.ColCount(R)) + "|";
  int last = 0;
  M.Matrix().ForEachInRow(R, [&](int Col, int) {
    last = std::max(last, Col);
    return true;
  });
  for (int k = 1; k <= last; ++k) {
    if (k > 1) out += ",";
    TKORVAAppt* a = M.GetLocation(R, k);
    out += a ? a->ID() : "-";
  }
  return out;
}

/// Rows First .. Last of a map, one string each.
std::vector<std::string> Rows(const TApptMap& M, int First, int Last) {
  std::vector<std::string> out;
  for (int r = First; r <= Last; ++r) out.push_back(Row(M, r));
  return out;
}

std::vector<std::string> Ids(const host::TStringList& L) {
  std::vector<std::string> out;
  for (int i = 0; i < L.Count(); ++i) {
    out.push_back(L.Strings(i));
    EXPECT_EQ(static_cast<TKORVAAppt*>(L.Objects(i))->ID(), L.Strings(i));
  }
  return out;
}

using TRows = std::vector<std::string>;

TEST_F(ApptMapTest, SeparateAppointmentsFormTwoGroupsTheEmptyRowsBeforeEachJoiningIt) {
  TKORVASched* s = Sched();
  Make("a", At(9, 0), At(10, 0));
  Make("b", At(11, 0), At(12, 0));
  TDayColumn col(s, 30);
  TApptMap map(&col);
  map.Refresh();
  EXPECT_EQ(Rows(map, 17, 24), (TRows{"1|", "1|a", "1|a", "1|", "1|", "1|b", "1|b", "0|"}));
  EXPECT_EQ(map.ColCount(0), 1) << "the empty rows at the top belong to the first group";
  EXPECT_EQ(map.ColCount(47), 0) << "those after the last group belong to none";
  EXPECT_EQ(map.Matrix().Get(18, -1), 1);
  EXPECT_EQ(map.Matrix().Get(20, -1), 0);
}

TEST_F(ApptMapTest, OverlappingAppointmentsShareAGroupSideBySide) {
  TKORVASched* s = Sched();
  TKORVAAppt* a = Make("a", At(9, 0), At(11, 0));
  TKORVAAppt* b = Make("b", At(10, 0), At(12, 0));
  TDayColumn col(s, 30);
  TApptMap map(&col);
  map.Refresh();
  EXPECT_EQ(Rows(map, 17, 24),
            (TRows{"2|", "2|a", "2|a", "2|a,b", "2|a,b", "2|-,b", "2|-,b", "0|"}));
  EXPECT_EQ(map.LocateMapCol(a, 18), 1);
  EXPECT_EQ(map.LocateMapCol(b, 20), 2);
  EXPECT_EQ(map.LocateMapCol(b, 18), -2);
  EXPECT_EQ(map.Matrix().Get(20, -1), 2);
}

TEST_F(ApptMapTest, AChainOfOverlapsIsOneGroupCountedByItsFullestRow) {
  TKORVASched* s = Sched();
  Make("a", At(9, 0), At(10, 0));
  Make("b", At(9, 30), At(11, 0)); // overlaps a and c; a and c do not overlap
  Make("c", At(10, 30), At(12, 0));
  Make("d", At(10, 0), At(10, 30));
  TDayColumn col(s, 30);
  TApptMap map(&col);
  map.Refresh();
  EXPECT_EQ(Rows(map, 18, 24), (TRows{"2|a", "2|a,b", "2|d,b", "2|c,b", "2|c", "2|c", "0|"}));
}

TEST_F(ApptMapTest, AppointmentsFromAnEarlierDayOrIntoALaterOneRunToTheDaysEdge) {
  TKORVASched* s = Sched();
  Make("early", Day - 1, At(20, 0), Day, At(1, 0));
  Make("late", Day, At(23, 0), Day + 1, At(2, 0));
  Make("whole", Day - 2, At(8, 0), Day + 3, At(8, 0));
  TDayColumn col(s, 60);
  TApptMap map(&col);
  map.Refresh();
  EXPECT_EQ(Rows(map, 0, 1), (TRows{"2|early,whole", "2|-,whole"}));
  EXPECT_EQ(Rows(map, 22, 23), (TRows{"2|-,whole", "2|late,whole"}));
  EXPECT_EQ(map.LocateMapCol(s->ApptByID("whole"), 0), 2);
}

TEST_F(ApptMapTest, EveryGranularityDividesTheDayIntoItsRows) {
  // 09:10 to 09:50 and 09:40 to 10:00 (ends exclusive), at each divisor of 60.
  struct TCase {
    int G, RowCount, AFirst, ALast, BFirst, BLast;
  };
  TKORVASched* s = Sched();
  TKORVAAppt* a = Make("a", At(9, 10), At(9, 50));
  TKORVAAppt* b = Make("b", At(9, 40), At(10, 0));
  for (const TCase& c : std::vector<TCase>{{1, 1440, 550, 589, 580, 599},
                                           {2, 720, 275, 294, 290, 299},
                                           {3, 480, 183, 196, 193, 199},
                                           {4, 360, 137, 147, 145, 149},
                                           {5, 288, 110, 117, 116, 119},
                                           {6, 240, 91, 98, 96, 99},
                                           {10, 144, 55, 58, 58, 59},
                                           {12, 120, 45, 49, 48, 49},
                                           {15, 96, 36, 39, 38, 39},
                                           {20, 72, 27, 29, 29, 29},
                                           {30, 48, 18, 19, 19, 19},
                                           {60, 24, 9, 9, 9, 9}}) {
    SCOPED_TRACE("granularity " + std::to_string(c.G));
    TDayColumn col(s, c.G);
    TApptMap map(&col);
    map.Refresh();
    EXPECT_EQ(col.MapRowCount(), c.RowCount);
    EXPECT_EQ(map.GetLocation(c.AFirst, 1), a);
    EXPECT_EQ(map.GetLocation(c.ALast, 1), a);
    EXPECT_EQ(map.GetLocation(c.ALast + 1, 1), nullptr);
    EXPECT_EQ(map.GetLocation(c.AFirst - 1, 1), nullptr);
    EXPECT_EQ(map.LocateMapCol(b, c.BFirst), 2);
    EXPECT_EQ(map.GetLocation(c.BLast, 2), b);
    EXPECT_EQ(map.GetLocation(c.BLast + 1, 2), nullptr);
    EXPECT_EQ(map.ColCount(c.BLast), 2);
    EXPECT_EQ(map.ColCount(c.BLast + 1), 0);
  }
}

TEST_F(ApptMapTest, LookupsOutsideTheLayoutFindNothing) {
  TKORVASched* s = Sched();
  TKORVAAppt* a = Make("a", At(0, 0), At(1, 0));
  TDayColumn col(s, 60);
  TApptMap map(&col);
  map.Refresh();
  EXPECT_EQ(map.GetLocation(0, 1), a);
  EXPECT_EQ(map.GetLocation(-1, 1), nullptr);
  EXPECT_EQ(map.GetLocation(0, 0), nullptr);
  EXPECT_EQ(map.GetLocation(0, -1), nullptr);
  EXPECT_EQ(map.GetLocation(0, 2), nullptr);
  EXPECT_EQ(map.LocateMapCol(a, -1), -2);
  EXPECT_EQ(map.LocateMapCol(a, 5), -2);
  EXPECT_EQ(map.LocateMapCol(nullptr, 0), -2);
}

TEST_F(ApptMapTest, AColumnWithoutAScheduleHasAnEmptyMap) {
  TKORVASched* s = Sched();
  Make("a", At(9, 0), At(10, 0));
  TDayColumn col(s, 30);
  TApptMap map(&col);
  map.Refresh();
  ASSERT_EQ(map.ColCount(18), 1);
  col.Sched = nullptr;
  map.Refresh();
  host::TStringList list;
  map.GetAppts(0, 47, list);
  EXPECT_EQ(list.Count(), 0);
  for (int r = 0; r < 48; ++r) EXPECT_EQ(map.ColCount(r), 0);
  EXPECT_TRUE(map.Matrix().Empty());
  TApptMap none(nullptr);
  none.Refresh();
  none.Add(s->GetAppt(0));
  none.UpdateMapGroups();
  EXPECT_TRUE(none.Matrix().Empty());
}

TEST_F(ApptMapTest, GetApptsListsEachAppointmentOnceRowByRowLeftToRight) {
  TKORVASched* s = Sched();
  Make("c", At(10, 0), At(12, 0));
  Make("a", At(9, 0), At(11, 0));
  Make("b", At(9, 30), At(10, 30));
  TDayColumn col(s, 30);
  TApptMap map(&col);
  map.Refresh();
  // Listed c, a, b, but a starts first: c takes column 1 only from row 20 on.
  EXPECT_EQ(Rows(map, 18, 21), (TRows{"3|-,a", "3|-,a,b", "3|c,a,b", "3|c,a"}));
  host::TStringList list;
  list.Add("stale");
  map.GetAppts(0, 47, list);
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"a", "b", "c"}));
  map.GetAppts(20, 23, list);
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"c", "a", "b"}));
  map.GetAppts(21, 100, list);
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"c", "a"}));
  map.GetAppts(-5, 17, list);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ApptMapTest, AnOccupiedColumnOnAnyRowMovesTheAppointmentOnAndTheCountFollows) {
  // Rows of an hour. In list order d would take column 2 (the first free one of its second
  // row), where c sits on its first row: it goes to column 3, and the group counts 3
  // although no row holds more than two.
  TKORVASched* s = Sched();
  Make("a", At(0, 0), At(1, 0));
  Make("b", At(2, 0), At(3, 0));
  Make("c", At(0, 0), At(2, 0));
  TKORVAAppt* d = Make("d", At(1, 0), At(3, 0));
  TDayColumn col(s, 60);
  TApptMap map(&col);
  map.Refresh();
  EXPECT_EQ(Rows(map, 0, 3), (TRows{"3|a,c", "3|-,c,d", "3|b,-,d", "0|"}));
  EXPECT_EQ(map.LocateMapCol(d, 1), 3);
}

TEST_F(ApptMapTest, CountsAreWrittenOnlyByTheGroupScan) {
  TKORVASched* s = Sched();
  TKORVAAppt* a = Make("a", At(9, 0), At(11, 0));
  TKORVAAppt* b = Make("b", At(10, 0), At(12, 0));
  TDayColumn col(s, 60);
  TApptMap map(&col);
  map.Add(a);
  map.Add(b);
  EXPECT_EQ(map.ColCount(10), 0);
  // With no count yet, the lookup still looks one column past it.
  EXPECT_EQ(map.LocateMapCol(a, 10), 1);
  EXPECT_EQ(map.LocateMapCol(b, 10), -2);
  map.ProcessMapGroup(5, 10);
  EXPECT_EQ(Rows(map, 4, 11), (TRows{"0|", "2|", "2|", "2|", "2|", "2|a", "2|a,b", "0|-,b"}));
  EXPECT_EQ(map.LocateMapCol(b, 10), 2);
  map.UpdateMapGroups();
  EXPECT_EQ(map.ColCount(0), 2);
  EXPECT_EQ(map.ColCount(11), 2);
  map.Clear();
  EXPECT_TRUE(map.Matrix().Empty());
  EXPECT_EQ(map.GetLocation(10, 1), nullptr);
}

TEST_F(ApptMapTest, ASpanShorterThanASecondOnARowBoundaryKeepsItsFirstRow) {
  TKORVASched* s = Sched();
  // At one minute a row its end less one second falls in the minute before its start.
  TKORVAAppt* a = Make("a", At(10, 1), At(10, 1, 0.5));
  TDayColumn col(s, 1);
  int first, last;
  col.CalcStartEndRows(a, first, last);
  ASSERT_EQ(first, 601);
  ASSERT_EQ(last, 600);
  TApptMap map(&col);
  map.Refresh();
  EXPECT_EQ(map.LocateMapCol(a, 601), 1);
  EXPECT_EQ(map.ColCount(601), 1);
  EXPECT_EQ(map.GetLocation(600, 1), nullptr);
}

TEST_F(ApptMapTest, AnAppointmentAddedTwiceSitsTwiceAndIsFoundInTheLeftColumn) {
  // Alone, and in a row crowded enough to be searched through the placements.
  for (int crowd : {0, 40}) {
    SCOPED_TRACE(std::to_string(crowd) + " others");
    TKORVASched* s = Sched("Room " + std::to_string(crowd));
    for (int i = 0; i < crowd; ++i)
      Make(std::to_string(crowd) + "-" + std::to_string(i), Day, At(9, 0), Day, At(10, 0),
           s->SchedName());
    TKORVAAppt* a =
        Make(std::to_string(crowd) + "-twice", Day, At(9, 0), Day, At(11, 0), s->SchedName());
    TDayColumn col(s, 60);
    TApptMap map(&col);
    map.Refresh();
    map.Add(a);
    map.UpdateMapGroups();
    EXPECT_EQ(map.GetLocation(9, crowd + 1), a);
    EXPECT_EQ(map.GetLocation(9, crowd + 2), a);
    EXPECT_EQ(map.GetLocation(10, crowd + 1), a);
    EXPECT_EQ(map.GetLocation(10, crowd + 2), a);
    EXPECT_EQ(map.LocateMapCol(a, 9), crowd + 1);
    EXPECT_EQ(map.LocateMapCol(a, 10), crowd + 1);
    EXPECT_EQ(map.Matrix().Get(10, -1), 2);
    EXPECT_EQ(map.ColCount(10), crowd + 2);
    host::TStringList list;
    map.GetAppts(10, 10, list);
    EXPECT_EQ(Ids(list), std::vector<std::string>{a->ID()});
  }
}

/// A column giving each appointment the rows it is told, however wrong.
class TFixedRowsColumn : public TApptMapColumn {
public:
  TKORVASched* MapSchedule() const override { return Sched; }
  void CalcStartEndRows(TKORVAAppt* Appt, int& StartRow, int& EndRow) const override {
    StartRow = Spans.at(Appt).first;
    EndRow = Spans.at(Appt).second;
  }
  int MapRowCount() const override { return Rows; }
  std::map<TKORVAAppt*, std::pair<int, int>> Spans;
  int Rows = 48;
  TKORVASched* Sched = nullptr;
};

TEST_F(ApptMapTest, RowsOutsideTheDayAreRefused) {
  TKORVAAppt* a = Make("a", At(9, 0), At(10, 0));
  TFixedRowsColumn col;
  TApptMap map(&col);
  for (auto span : std::vector<std::pair<int, int>>{{-1, 3}, {40, 48}, {-5, -2}}) {
    col.Spans[a] = span;
    try {
      map.Add(a);
      ADD_FAILURE() << span.first << ".." << span.second << " accepted";
    } catch (const EKORVADaysError& e) {
      EXPECT_EQ(e.Message(), "Row index out of bounds");
    }
    EXPECT_TRUE(map.Matrix().Empty());
  }
  col.Spans[a] = {0, 47};
  map.Add(a);
  EXPECT_EQ(map.GetLocation(47, 1), a);
  // Without an owner the bound is a day at one minute a row.
  col.Rows = 0;
  col.Spans[a] = {1400, 1439};
  map.Add(a);
  EXPECT_EQ(map.LocateMapCol(a, 1439), 1);
  col.Spans[a] = {1400, 1440};
  EXPECT_THROW(map.Add(a), EKORVADaysError);
  // A rebuild that meets such an appointment leaves what it placed before it counted.
  col.Rows = 48;
  col.Sched = Sched();
  TKORVAAppt* b = Make("b", At(9, 30), At(10, 30));
  TKORVAAppt* c = Make("c", At(10, 0), At(11, 0));
  col.Spans = {{a, {2, 4}}, {b, {3, 5}}, {c, {40, 48}}};
  EXPECT_THROW(map.Refresh(), EKORVADaysError);
  EXPECT_EQ(Rows(map, 2, 5), (TRows{"0|a", "0|a,b", "0|a,b", "0|-,b"}));
  for (int r : {2, 5}) EXPECT_EQ(map.Matrix().Get(r, -1), 1) << r;
  for (int r : {3, 4}) EXPECT_EQ(map.Matrix().Get(r, -1), 2) << r;
}

TEST_F(ApptMapTest, DumpWritesTheCellsToAFile) {
  TKORVASched* s = Sched();
  Make("a", At(9, 0), At(10, 0));
  TDayColumn col(s, 60);
  TApptMap map(&col);
  map.Refresh();
  const std::string path =
      ::testing::TempDir() + "korva-apptmap-" + std::to_string(::getpid()) + ".txt";
  map.Dump(path);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  // Rows 0 .. 8 before the group take its count; the appointment is entry 1.
  std::string expected;
  for (int r = 0; r <= 8; ++r) expected += "(" + std::to_string(r) + ", 0) 1\n";
  expected += "(9, -1) 1\n(9, 0) 1\n(9, 1) 1\n";
  EXPECT_EQ(text, expected);
  try {
    map.Dump("/nonexistent-dir/map.txt");
    ADD_FAILURE() << "no error";
  } catch (const host::Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot create \"/nonexistent-dir/map.txt\"");
  }
}

// ---- Randomised layouts

/// The layout as first described, cell by cell on a plain table: an appointment takes the
/// largest of its rows' first free columns, groups are found by scanning at most 60 map
/// columns a row, and a group counts its fullest row. It is right whenever appointments
/// come in order of their start rows; the map must then give exactly this.
struct TPlainLayout {
  std::map<std::pair<int, int>, int> Cells; // (row, col) -> appointment number + 1, or count
  std::vector<std::pair<int, int>> Spans;
  int Get(int R, int C) const {
    const auto it = Cells.find({R, C});
    return it == Cells.end() ? 0 : it->second;
  }
  void Add(int First, int Last) {
    Spans.emplace_back(First, Last);
    int k = 1;
    for (int r = First; r <= Last; ++r) {
      int f = 1;
      while (Get(r, f)) ++f;
      k = std::max(k, f);
    }
    for (int r = First; r <= Last; ++r) {
      Cells[{r, k}] = static_cast<int>(Spans.size());
      Cells[{r, -1}] = Get(r, -1) + 1;
    }
  }
  void Groups(int RowCount) {
    int start = 0;
    for (int r = 0; r <= RowCount - 1;) {
      const int n = Get(r, -1);
      if (!n) {
        ++r;
        continue;
      }
      int end = r;
      for (int k = 1, seen = 0; k <= 60 && seen < n; ++k)
        if (const int a = Get(r, k)) {
          ++seen;
          end = std::max(end, Spans[static_cast<std::size_t>(a - 1)].second);
        }
      if (end != r) {
        r = end;
        continue;
      }
      int m = 0;
      for (int g = start; g <= r; ++g) m = std::max(m, Get(g, -1));
      for (int g = start; g <= r; ++g) Cells[{g, 0}] = m;
      start = ++r;
    }
  }
};

/// The number of random schedules: KORVA_MAP_SEEDS, 150 by default; KORVA_MAP_SEED runs
/// that one seed alone.
std::vector<unsigned> Seeds() {
  if (const char* one = std::getenv("KORVA_MAP_SEED"))
    return {static_cast<unsigned>(std::atoi(one))};
  const char* n = std::getenv("KORVA_MAP_SEEDS");
  std::vector<unsigned> out;
  for (unsigned s = 1; s <= (n ? static_cast<unsigned>(std::atoi(n)) : 150u); ++s) out.push_back(s);
  return out;
}

TEST_F(ApptMapTest, RandomSchedulesInAnyOrderKeepTheLayoutsPromises) {
  static constexpr int Divisors[] = {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60};
  for (unsigned seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay: KORVA_MAP_SEED=" +
                 std::to_string(seed) + " build/bin/days_tests --gtest_filter=*RandomSchedules*)");
    std::mt19937 rng(seed);
    auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
    const int g = Divisors[pick(12)];
    // Every 25th schedule is a crowded day of a few thousand appointments.
    const int count = seed % 25 == 0 ? 2000 + pick(1500) : 1 + pick(60);
    const bool startOrder = pick(2) == 0;
    const std::string name = "Room " + std::to_string(seed);
    TKORVASched* s = Sched(name);
    TDayColumn col(s, g);

    struct TPlan {
      int D1;
      double T1;
      int D2;
      double T2;
      int First, Last; // the rows the column will give it
    };
    std::vector<TPlan> plans;
    for (int i = 0; i < count; ++i) {
      TPlan p{};
      const int kind = pick(20);
      const int start = pick(24 * 60) * 60 + (pick(4) == 0 ? pick(60) : 0); // seconds
      const int length = kind < 2 ? pick(3 * 86400) + 1 : 60 + pick(4 * 3600);
      const long long from = (kind == 0 ? -86400LL * (1 + pick(2)) : 0) + start;
      const long long to = from + length;
      auto split = [](long long Sec, int& D, double& T) {
        const long long d = Sec >= 0 ? Sec / 86400 : -((-Sec + 86399) / 86400);
        D = Day + static_cast<int>(d);
        T = static_cast<double>(Sec - d * 86400) / 86400.0;
      };
      split(from, p.D1, p.T1);
      split(to, p.D2, p.T2);
      if (p.D2 < Day) split(from + 86400LL * 2, p.D2, p.T2); // it must reach the day
      plans.push_back(p);
    }
    // The rows each plan will get, through a throwaway appointment of another resource.
    for (TPlan& p : plans) {
      TKORVAAppt* probe = Make("probe", p.D1, p.T1, p.D2, p.T2, "");
      col.CalcStartEndRows(probe, p.First, p.Last);
      host::Free(probe);
    }
    if (startOrder)
      std::stable_sort(plans.begin(), plans.end(),
                       [](const TPlan& A, const TPlan& B) { return A.First < B.First; });
    for (std::size_t i = 0; i < plans.size(); ++i) {
      const TPlan& p = plans[i];
      Make(name + "-" + std::to_string(i), p.D1, p.T1, p.D2, p.T2, name);
    }
    ASSERT_EQ(s->ApptCount(), static_cast<int>(plans.size()));

    TApptMap map(&col);
    map.Refresh();
    const int rows = col.RowCount();
    std::vector<int> placed(static_cast<std::size_t>(rows), 0);
    for (int i = 0; i < s->ApptCount(); ++i) {
      TKORVAAppt* a = s->GetAppt(i);
      ASSERT_EQ(a->ID(), name + "-" + std::to_string(i)) << "listed in the order made";
      int first, last;
      col.CalcStartEndRows(a, first, last);
      last = std::max(first, last);
      const int k = map.LocateMapCol(a, first);
      ASSERT_GT(k, 0) << a->ID() << " not found at its first row " << first;
      const int groupCount = map.ColCount(first);
      for (int r = first; r <= last; ++r) {
        ASSERT_EQ(map.GetLocation(r, k), a) << a->ID() << " left its column on row " << r;
        ASSERT_EQ(map.ColCount(r), groupCount) << a->ID() << " spans two groups at row " << r;
        ++placed[static_cast<std::size_t>(r)];
      }
      ASSERT_GE(groupCount, k) << a->ID() << " lies beyond its group's count";
    }
    for (int r = 0; r < rows; ++r) {
      // As many cells taken as placements: no appointment overwrote another.
      int taken = 0;
      map.Matrix().ForEachInRow(r, [&](int Col, int) {
        taken += Col >= 1;
        return true;
      });
      ASSERT_EQ(taken, placed[static_cast<std::size_t>(r)]) << "row " << r;
      ASSERT_EQ(map.Matrix().Get(r, -1), taken) << "row " << r;
      ASSERT_GE(map.ColCount(r), taken) << "row " << r;
    }
    host::TStringList list;
    map.GetAppts(0, rows - 1, list);
    ASSERT_EQ(list.Count(), s->ApptCount());

    if (startOrder && count <= 60) {
      TPlainLayout plain;
      for (const TPlan& p : plans) plain.Add(p.First, std::max(p.First, p.Last));
      plain.Groups(rows);
      for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(map.ColCount(r), plain.Get(r, 0)) << "count of row " << r;
        for (int k = 1; k <= 61; ++k) {
          const int want = plain.Get(r, k);
          ASSERT_EQ(map.GetLocation(r, k), want ? s->GetAppt(want - 1) : nullptr)
              << "row " << r << ", map column " << k;
        }
      }
    }
    Viewer.ReleaseSchedule(name, Day);
    Server->Flush(true);
  }
}

} // namespace
} // namespace korva::test
