// The columns rebuild their layout only when their schedule changed: after any mix of
// changes each column's layout must equal one built afresh from the same column.
#include "DaysTestUtil.h"
#include "server/KORVAComponent.h"

#include <cstdlib>
#include <random>

namespace korva::test {
namespace {

/// Keeps schedules loaded while columns come and go, as another view would.
class THolder : public TKORVAComponent {
public:
  THolder() : TKORVAComponent(nullptr) {}
};

class ColumnLayout : public DaysTest {
protected:
  void TearDown() override {
    if (Holder) host::Free(Holder);
    DaysTest::TearDown();
  }

  /// Where Col's layout differs from a fresh one, or "" when it does not.
  static std::string LayoutDifference(TKORVADaysCol* Col) {
    TApptMap fresh(Col);
    fresh.Refresh();
    const TApptMap& kept = Col->Map();
    for (int row = 0; row < Col->MapRowCount(); ++row) {
      if (kept.ColCount(row) != fresh.ColCount(row))
        return "row " + std::to_string(row) + ": " + std::to_string(kept.ColCount(row)) +
               " sub-columns, fresh " + std::to_string(fresh.ColCount(row));
      for (int c = 1; c <= fresh.ColCount(row); ++c)
        if (kept.GetLocation(row, c) != fresh.GetLocation(row, c))
          return "row " + std::to_string(row) + ", sub-column " + std::to_string(c);
    }
    return "";
  }

  THolder* Holder = nullptr;
};

// A column that gives its schedule back empties its layout; taking the same schedule
// again, unchanged meanwhile (another client held it), must lay it out anew.
TEST_F(ColumnLayout, AColumnTakingBackAnUnchangedScheduleLaysItOutAgain) {
  Put("a", "R0", Day, At(9, 0), Day, At(10, 0));
  SetDataArea(600, 800);
  AddCols({{"R0", Day}});
  Holder = new THolder();
  Holder->SetServer(Server);
  Holder->RetrieveSchedule("R0", Day);
  const int row = 9 * 60 / Grid->Granularity();
  ASSERT_EQ(Col(0)->MapLocation(1, row), Appt("a"));
  Col(0)->Disconnect();
  EXPECT_EQ(Col(0)->MapColCount(row), 0);
  Col(0)->Connect();
  EXPECT_EQ(Col(0)->MapLocation(1, row), Appt("a"));
  EXPECT_EQ(LayoutDifference(Col(0)), "");
}

TEST_F(ColumnLayout, EveryColumnMatchesAFreshLayoutAfterRandomChanges) {
  const char* given = std::getenv("KORVA_TEST_SEED");
  const unsigned seed =
      given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (KORVA_TEST_SEED repeats it)");
  std::mt19937 rng(seed);
  auto pick = [&](int N) { return std::uniform_int_distribution<int>(0, N - 1)(rng); };

  const std::vector<std::string> names = {"R0", "R1", "R2"};
  const int days = 3;
  int next = 0;
  for (int i = 0; i < 24; ++i) {
    const int d = Day + pick(days), len = 1 + pick(8);
    const double start = pick(40) * At(0, 30);
    Put("s" + std::to_string(next++), names[pick(3)], d, start, d, start + len * At(0, 30));
  }
  SetDataArea(600, 800);
  // Two columns share a schedule; R2 on the middle day is held by another client only.
  AddCols({{"R0", Day}, {"R0", Day + 1}, {"R1", Day + 1}, {"R0", Day + 1}, {"R2", Day + 2}});
  Holder = new THolder();
  Holder->SetServer(Server);
  for (const std::string& n : names)
    for (int d = Day; d < Day + days; ++d) Holder->RetrieveSchedule(n, d);

  auto anyAppt = [&]() -> TKORVAAppt* {
    const int n = Server->ApptCount();
    return n ? Server->GetAppt(pick(n)) : nullptr;
  };
  // A range on the days shown, sometimes over midnight into the next one.
  auto setRange = [&](TKORVAAppt* A) {
    const int d = Day + pick(days);
    const double start = pick(46) * At(0, 30);
    const double end = start + (1 + pick(12)) * At(0, 15);
    if (end < 1)
      A->SetStartEnd(d, start, d, end);
    else
      A->SetStartEnd(d, start, d + 1, end - 1);
  };
  for (int step = 0; step < 400; ++step) {
    TKORVAAppt* a = anyAppt();
    std::string what;
    switch (pick(9)) {
    case 0: // move by whole quarters, the length kept
      if (!a) break;
      what = "move " + a->ID();
      if (a->StartDate() == a->EndDate()) {
        const double by = (pick(9) - 4) * At(0, 15);
        const double s = a->StartTime() + by, e = a->EndTime() + by;
        if (s >= 0 && e < 1 && e > s) a->SetStartEnd(a->StartDate(), s, a->EndDate(), e);
      } else {
        a->SetStartEnd(a->StartDate() + 1, a->StartTime(), a->EndDate() + 1, a->EndTime());
      }
      break;
    case 1: // resize or move anywhere
      if (!a) break;
      what = "range of " + a->ID();
      setRange(a);
      break;
    case 2: { // add
      TKORVAAppt* n = Server->dbNewAppt("n" + std::to_string(next++));
      what = "add " + n->ID();
      setRange(n);
      n->AddSchedule(names[pick(3)]);
      break;
    }
    case 3: // delete from storage: it leaves every schedule
      if (!a) break;
      what = "delete " + a->ID();
      a->Delete();
      break;
    case 4: // free while listed
      if (!a) break;
      what = "free " + a->ID();
      host::Free(a);
      break;
    case 5: // a second schedule, or one less
      if (!a) break;
      what = "schedules of " + a->ID();
      if (pick(2))
        a->AddSchedule(names[pick(3)]);
      else if (a->ScheduleCount() > 0)
        a->RemoveSchedule(a->GetSchedule(pick(a->ScheduleCount())));
      break;
    case 6: // all schedules at once
      if (!a) break;
      what = "assign schedules of " + a->ID();
      a->AssignSchedules({names[pick(3)], names[pick(3)]});
      break;
    case 7: { // a column shows another day or gives its schedule back and takes it again
      TKORVADaysCol* c = Col(pick(Grid->Cols()->Count()));
      what = "column " + c->SchedName();
      if (pick(2)) {
        c->SetSchedDate(Day + pick(days));
      } else {
        c->Disconnect();
        c->Connect();
      }
      break;
    }
    case 8: // a description changes nothing of the layout
      if (!a) break;
      what = "describe " + a->ID();
      a->SetDescription("d" + std::to_string(step));
      break;
    }
    Pump();
    for (int i = 0; i < Grid->Cols()->Count(); ++i)
      ASSERT_EQ(LayoutDifference(Col(i)), "")
          << "column " << i << " after step " << step << ": " << what;
  }
}

} // namespace
} // namespace korva::test
