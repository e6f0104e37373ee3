// What scrolling and moving between dates cost, counted in events rather than time: the
// schedules the application is asked to load, and the column layouts rebuilt (each
// rebuild places every appointment of the column once, which a grid overriding
// AdjustEndTime sees).
#include "CountingDays.h"
#include "DaysTestUtil.h"

#include "host/stream/FormFile.h"

#include <map>

namespace korva::test {
namespace {

// A layout file is read into the counting grid as into any grid.
const bool CountingDaysRegistered = [] {
  host::RegisterClass<TCountingDays, TKORVADays>();
  return true;
}();

class ScrollCost : public DaysTest {
protected:
  static constexpr int Resources = 20;
  static constexpr int Days = 7;

  void SetUp() override {
    DaysTest::SetUp();
    delete Grid;
    Counting = new TCountingDays(Form);
    Grid = Counting;
    Grid->SetParent(Form);
    // Hidden: painting places the appointments too, and is not what is counted here.
    Grid->Hide();
    Grid->SetServer(Server);
    // One appointment a resource a day, over three weeks.
    for (int r = 0; r < Resources; ++r)
      for (int d = 0; d < 3 * Days; ++d)
        Put("R" + std::to_string(r) + "d" + std::to_string(d), "R" + std::to_string(r), Day + d,
            At(8 + r % 8, 0), Day + d, At(9 + r % 8, 30));
  }
  /// Placements one rebuild of every column costs (a refresh rebuilds only the columns
  /// whose appointments changed, so each column is rebuilt by hand).
  int FullRebuild() {
    const long long before = Counting->Placed;
    for (int i = 0; i < Grid->Cols()->Count(); ++i) Col(i)->RefreshMap();
    return static_cast<int>(Counting->Placed - before);
  }
  /// Schedule loads and placements of an operation.
  std::pair<int, int> Cost(const std::function<void()>& Operation) {
    const int loads = Loads;
    const long long placed = Counting->Placed;
    Operation();
    return {Loads - loads, static_cast<int>(Counting->Placed - placed)};
  }

  TCountingDays* Counting = nullptr;
};

TEST_F(ScrollCost, AWeekOnLoadsEachNewScheduleOnceAndLaysEachColumnOutOnce) {
  // Twenty resources over seven days: a column for each.
  Grid->Cols()->BeginUpdate();
  for (int d = 0; d < Days; ++d)
    for (int r = 0; r < Resources; ++r)
      Grid->Cols()->Add()->SetSchedule("R" + std::to_string(r), Day + d);
  Grid->Cols()->EndUpdate();
  ASSERT_EQ(Grid->Cols()->Count(), Resources * Days);
  ASSERT_EQ(Loads, Resources * Days);
  const int perRebuild = FullRebuild();
  ASSERT_GT(perRebuild, 0);

  auto [loads, placed] = Cost([&] {
    Grid->Cols()->BeginUpdate();
    for (int i = 0; i < Grid->Cols()->Count(); ++i)
      Col(i)->SetSchedDate(Col(i)->SchedDate() + Days);
    Grid->Cols()->EndUpdate();
  });
  EXPECT_EQ(loads, Resources * Days) << "one request per new column";
  EXPECT_EQ(placed, perRebuild) << "one layout per column";
  for (int i = 0; i < Grid->Cols()->Count(); ++i)
    ASSERT_EQ(Col(i)->GetFirstAppt(), Appt("R" + std::to_string(i % Resources) + "d" +
                                           std::to_string(Days + i / Resources)));

  // Scrolling rebuilds nothing: a row, a page, a column.
  auto [scrollLoads, scrollPlaced] = Cost([&] {
    Grid->SetTopRow(Grid->TopRow() + 1);
    Grid->VertScrollBar()->Scroll(host::scPageDown);
    Grid->HorzScrollBar()->Scroll(host::scLineDown);
    Grid->RowInView(47);
    Grid->ColInView(Grid->Cols()->Count() - 1);
  });
  EXPECT_EQ(scrollLoads, 0);
  EXPECT_EQ(scrollPlaced, 0);
}

TEST_F(ScrollCost, TheLinearTemplateMovesADayWithOneNewSchedule) {
  TKORVADaysTemplate* t = Grid->Template();
  t->SetLinearName("R3");
  t->SetLinearStartDate(Day);
  t->SetLinearDayCount(Days);
  t->SetActiveTemplate(agtLinear);
  ASSERT_EQ(Loads, Days);
  const int perRebuild = FullRebuild();
  auto [loads, placed] = Cost([&] { Grid->NextDate(); });
  EXPECT_EQ(loads, 1) << "the other days' schedules move to the neighbouring column";
  EXPECT_EQ(placed, perRebuild);
  std::tie(loads, placed) = Cost([&] { Grid->ScrollDays(Days); });
  EXPECT_EQ(loads, Days);
  EXPECT_EQ(placed, perRebuild);
  EXPECT_EQ(Col(0)->GetFirstAppt(), Appt("R3d" + std::to_string(Days + 1)));
}

// A program that builds its view column by column, outside a begin/end update: each new
// column re-shares the width among all of them, but asks for the same repaints and
// layouts as the tenth did.
TEST_F(ScrollCost, AColumnAddedByItselfCostsTheSameHoweverManyThereAre) {
  SetDataArea(1200, 300);
  constexpr int Count = 140;
  // (repaint requests, appointments placed) of adding each column.
  std::vector<std::pair<long long, long long>> costs;
  for (int i = 0; i < Count; ++i) {
    const long long repaints = Counting->Repaints, placed = Counting->Placed;
    Grid->Cols()->Add()->SetSchedule("R" + std::to_string(i % Resources), Day + i / Resources);
    costs.push_back({Counting->Repaints - repaints, Counting->Placed - placed});
  }
  ASSERT_FALSE(Grid->VisibleScrollBars().Contains(vsbHorz)) << "every column shares the width";
  EXPECT_EQ(Col(0)->Width(), Grid->GetDataWidth() / Count + (Grid->GetDataWidth() % Count > 0));
  EXPECT_EQ(Loads, Count);
  for (int i = 10; i < Count; ++i)
    ASSERT_EQ(costs[static_cast<std::size_t>(i)], costs[10]) << "column " << i;
}

// Columns read from a layout file connect in one go once the file is read, and so do the
// columns of a grid given a server: each column is laid out once, and the grid asks for
// the same few repaints however many columns there are.
TEST_F(ScrollCost, ColumnsReadFromAFileOrGivenAServerConnectInOneGo) {
  SetDataArea(1200, 300);
  std::map<int, long long> loadedRepaints, joinedRepaints;
  for (int n : {10, 40}) {
    SCOPED_TRACE(testing::Message() << n << " columns");
    TKORVADays source(nullptr);
    for (int i = 0; i < n; ++i)
      source.Cols()->Add()->SetSchedule("R" + std::to_string(i % Resources), Day + i / Resources);
    const std::string text = host::SaveComponentToString(source);
    Grid->Cols()->Clear();
    host::LoadComponentFromString(*Grid, text);
    ASSERT_EQ(Grid->Cols()->Count(), n);
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Col(i)->Connected()) << i;
    const int perRebuild = FullRebuild();
    EXPECT_EQ(Counting->LoadedPlaced, perRebuild) << "one layout per column";
    loadedRepaints[n] = Counting->LoadedRepaints;

    Grid->SetServer(nullptr);
    auto [loads, placed] = Cost([&] {
      const long long repaints = Counting->Repaints;
      Grid->SetServer(Server);
      joinedRepaints[n] = Counting->Repaints - repaints;
    });
    EXPECT_EQ(placed, perRebuild) << "one layout per column";
  }
  EXPECT_EQ(loadedRepaints[40], loadedRepaints[10]);
  EXPECT_EQ(joinedRepaints[40], joinedRepaints[10]);
}

} // namespace
} // namespace korva::test
