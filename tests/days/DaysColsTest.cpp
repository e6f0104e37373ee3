// Columns and templates: widths and auto-sizing, titles, the linear and comparative
// templates, moving columns, and what removing columns leaves behind.
#include "DaysTestUtil.h"

namespace korva::test {
namespace {

using Cols = DaysTest;

std::vector<int> Widths(TKORVADays& Grid) {
  std::vector<int> w;
  for (int i = 0; i < Grid.Cols()->Count(); ++i) w.push_back(Grid.Cols()->Items(i)->Width());
  return w;
}

std::vector<std::string> Names(TKORVADays& Grid) {
  std::vector<std::string> n;
  for (int i = 0; i < Grid.Cols()->Count(); ++i) n.push_back(Grid.Cols()->Items(i)->SchedName());
  return n;
}

TEST_F(Cols, AutoSizingSharesTheDataWidthUnlessASharWouldBeTooNarrow) {
  // The data area is 1200 pixels high because 48 rows of 25 pixels just fit, so no vertical bar
  // takes width away. 500 div 3 is 166 with 2 left over, and the first two columns get one pixel
  // more each: 167, 167, 166.
  SetDataArea(500, 1200);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}});
  EXPECT_EQ(Widths(*Grid), (std::vector<int>{167, 167, 166}));
  EXPECT_EQ(Grid->LeftCol(), 0);
  // Raised before the fourth column arrives: an equal share would then be 125, below 130, so
  // sharing is refused. The three widths stay, the new column gets 130, and the sum of 630
  // overflows the 500 pixels, which brings the horizontal bar.
  Grid->SetMinColWidth(130);
  Grid->Cols()->Add()->SetSchedule("D", Day);
  EXPECT_TRUE(Grid->VisibleScrollBars().Contains(vsbHorz));
  EXPECT_EQ(Widths(*Grid), (std::vector<int>{167, 167, 166, 130})) << "500 div 4 < 130: kept";
  // Wide enough again: the bar goes and the width is shared.
  SetDataArea(520, 1200);
  EXPECT_FALSE(Grid->VisibleScrollBars().Contains(vsbHorz));
  // 520 div 4 is exactly 130, so a share equal to MinColWidth still counts as wide enough.
  EXPECT_EQ(Widths(*Grid), (std::vector<int>{130, 130, 130, 130}));
  // Removing a column shares again.
  Grid->Cols()->Delete(0);
  // 520 div 3 is 173 with 1 left over, which goes to the first column.
  EXPECT_EQ(Widths(*Grid), (std::vector<int>{174, 173, 173}));
}

TEST_F(Cols, AVerticalBarNarrowingTheDataAreaResharesTheColumnsOnce) {
  SetDataArea(300, 1200);
  AddCols({{"A", Day}, {"B", Day}});
  EXPECT_EQ(Widths(*Grid), (std::vector<int>{150, 150}));
  int reshared = 0;
  // 48 rows of 30 pixels need 1440 pixels, more than the 1200 there are.
  Grid->SetRowHeight(30); // the day no longer fits: the vertical bar appears
  for (int w : Widths(*Grid)) reshared += w;
  EXPECT_TRUE(Grid->VisibleScrollBars().Contains(vsbVert));
  // Only the sum is compared, so the test does not depend on how an odd pixel is shared. A sum of
  // 300 would mean that the columns were not shared again after the bar took its width.
  EXPECT_EQ(reshared, 300 - Grid->VertScrollBar()->Width());
}

TEST_F(Cols, WidthLimits) {
  SetDataArea(300, 1200);
  // Sharing is off here so that each written width stays as the limits leave it instead of being
  // replaced by an equal share.
  Grid->SetAutoSizeCols(false);
  Grid->SetMinColWidth(20);
  AddCols({{"A", Day}});
  EXPECT_EQ(Col(0)->Width(), 100) << "DefColWidth without auto-sizing";
  Col(0)->SetWidth(2);
  EXPECT_EQ(Col(0)->Width(), 5) << "the fixed minimum, not MinColWidth";
  Col(0)->SetWidth(1000);
  EXPECT_EQ(Col(0)->Width(), 300) << "at most the data-area width";
  Grid->SetMinColWidth(40);
  Col(0)->SetWidth(2);
  Grid->SetMinColWidth(50);
  EXPECT_EQ(Col(0)->Width(), 50) << "a new MinColWidth widens narrower columns";
}

TEST_F(Cols, TitlesFollowNameDateGroupingAndTheApplication) {
  host::TFormatSettings& fs = host::FormatSettings();
  // The format settings are global and fs is a reference to them, so a copy is kept and put back
  // at the end. The checks in between are EXPECTs, which let the test run on to that line after a
  // failure.
  const host::TFormatSettings saved = fs;
  fs.ShortDateFormat = "yyyy-mm-dd";
  fs.DateSeparator = "/";
  AddCols({});
  TKORVADaysCol* c = Grid->Cols()->Add();
  c->SetSchedName("Room");
  EXPECT_EQ(c->Title(), "Room - ") << "no date yet";
  EXPECT_EQ(c->GetDisplayName(), "Room []");
  c->SetSchedDate(Day);
  EXPECT_EQ(c->Title(), "Room - 2024-03-10");
  EXPECT_EQ(c->GetDisplayName(), "Room [2024-03-10]");
  // The title leaves out what the group title already shows: the date under grDate, the name under
  // grResource. With grCustom or grNone it keeps both parts.
  struct Case {
    TKORVADaysGrouping G;
    const char* Group;
    const char* Title;
  } cases[] = {{grDate, "2024-03-10", "Room"},
               {grResource, "Room", "2024-03-10"},
               {grCustom, "Room", "Room - 2024-03-10"},
               {grNone, "", "Room - 2024-03-10"}};
  for (const Case& k : cases) {
    Grid->SetGrouping(k.G);
    EXPECT_EQ(c->GroupTitle(), k.Group) << k.G;
    EXPECT_EQ(c->Title(), k.Title) << k.G;
  }
  // The column's own date is unchanged, so the new title shows that writing the format alone
  // recomputes it: day 10, month 3.
  Grid->SetDateFormat("d/m");
  EXPECT_EQ(c->Title(), "Room - 10/3");
  // The handler gets both titles by reference and what it leaves there is used. The change of name
  // below is what runs it and replaces the texts the grid had made.
  Grid->OnUpdateColTitles = [](TObject*, TKORVADaysCol* Col, std::string& G, std::string& T) {
    G = "g";
    T = "[" + Col->SchedName() + "]";
  };
  c->SetSchedName("Hall");
  EXPECT_EQ(c->Title(), "[Hall]");
  EXPECT_EQ(c->GroupTitle(), "g");
  fs = saved;
}

TEST_F(Cols, TheLinearTemplate) {
  Grid->SetServer(Server);
  TKORVADaysTemplate* t = Grid->Template();
  t->SetLinearName("A");
  t->SetLinearStartDate(Day);
  t->SetLinearDayCount(3);
  t->SetActiveTemplate(agtLinear);
  // Reads the columns afresh at each call, since the template adds and removes them, and cuts the
  // dates to whole day numbers for comparing.
  auto dates = [&] {
    std::vector<int> d;
    for (int i = 0; i < Grid->Cols()->Count(); ++i)
      d.push_back(static_cast<int>(Col(i)->SchedDate()));
    return d;
  };
  EXPECT_EQ(dates(), (std::vector<int>{Day, Day + 1, Day + 2}));
  EXPECT_TRUE(Col(2)->Connected());
  t->SetLinearDayCount(5);
  EXPECT_EQ(dates(), (std::vector<int>{Day, Day + 1, Day + 2, Day + 3, Day + 4}));
  // The end date is inclusive: start + count - 1, so 5 days from Day end on Day + 4. Written the
  // other way, an end of Day + 2 gives 3 days.
  EXPECT_EQ(t->LinearEndDate(), Day + 4);
  t->SetLinearDayCount(2);
  EXPECT_EQ(dates(), (std::vector<int>{Day, Day + 1}));
  t->SetLinearEndDate(Day - 3);
  EXPECT_EQ(t->LinearDayCount(), 1) << "an end before the start gives one day";
  t->SetLinearEndDate(Day + 2);
  EXPECT_EQ(dates(), (std::vector<int>{Day, Day + 1, Day + 2}));
  t->SetLinearEndDate(Day + 2 + At(15, 0));
  EXPECT_EQ(t->LinearEndDate(), Day + 2) << "the same day changes nothing";
  // Dates: the same day does nothing; another raises both events and moves every column.
  std::vector<double> changing;
  int changed = 0;
  Grid->OnDateChanging = [&](TObject*, TDate& D) { changing.push_back(D); };
  Grid->OnDateChanged = [&](TObject*) { ++changed; };
  t->SetLinearStartDate(Day + At(12, 0));
  EXPECT_TRUE(changing.empty());
  EXPECT_EQ(t->LinearStartDate(), Day);
  // Column 1 shows Day + 1, the date column 0 takes after NextDate. Finding the same pointer there
  // shows that the schedule was not given up while the dates moved along the columns.
  TKORVASched* second = Col(1)->Schedule();
  Grid->NextDate();
  EXPECT_EQ(changing, std::vector<double>{Day + 1});
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(dates(), (std::vector<int>{Day + 1, Day + 2, Day + 3}));
  EXPECT_EQ(Col(0)->Schedule(), second) << "the schedule moved to its neighbour, still held";
  EXPECT_EQ(Grid->ScheduleCount(), 3);
  EXPECT_EQ(t->ActiveTemplate(), agtLinear);
  // The handler may replace the date.
  Grid->OnDateChanging = [](TObject*, TDate& D) { D = Day + 10; };
  Grid->NextDate();
  // NextDate would have gone from Day + 1 to Day + 2. The date the handler wrote wins, and the
  // following columns count on from it.
  EXPECT_EQ(dates(), (std::vector<int>{Day + 10, Day + 11, Day + 12}));
  // Moving a column is ignored; a column changed by hand detaches the template.
  Grid->Cols()->MoveCol(0, 2);
  EXPECT_EQ(static_cast<int>(Col(0)->SchedDate()), Day + 10);
  Col(1)->SetSchedName("B");
  EXPECT_EQ(t->ActiveTemplate(), agtNone);
  // Detaching leaves the three columns as they are; only the edited one has another name.
  EXPECT_EQ(Names(*Grid), (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(Cols, DateNavigationByMonthsAndYears) {
  TKORVADaysTemplate* t = Grid->Template();
  t->SetActiveTemplate(agtLinear);
  // N is the number of months, or of years where Years is set; EY, EM and ED are the expected
  // date. A day the target month lacks becomes its last day: January 31 plus one month gives
  // February 28 in 2023 and 29 in 2024.
  struct Case {
    int Y, M, D, N;
    bool Years;
    int EY, EM, ED;
  } cases[] = {
      {2023, 1, 31, 1, false, 2023, 2, 28},   {2024, 1, 31, 1, false, 2024, 2, 29},
      {2024, 1, 15, -1, false, 2023, 12, 15}, {2000, 1, 15, -13, false, 1998, 12, 15},
      {2024, 5, 15, 12, false, 2025, 5, 15},  {2000, 2, 29, 1, true, 2001, 2, 28},
      {2024, 11, 30, 3, false, 2025, 2, 28},
  };
  for (const Case& c : cases) {
    // Each case starts from its own date, so a shortened day such as 28 does not carry over into
    // the next one.
    t->SetLinearStartDate(host::EncodeDate(c.Y, c.M, c.D));
    if (c.Years)
      Grid->ScrollYears(c.N);
    else
      Grid->ScrollMonths(c.N);
    EXPECT_EQ(t->LinearStartDate(), host::EncodeDate(c.EY, c.EM, c.ED))
        << c.Y << "-" << c.M << "-" << c.D << " by " << c.N;
  }
  // Without a template nothing moves and no event is raised.
  t->SetActiveTemplate(agtNone);
  int events = 0;
  Grid->OnDateChanging = [&](TObject*, TDate&) { ++events; };
  const TDate before = t->LinearStartDate();
  Grid->NextDate();
  Grid->ScrollMonths(2);
  EXPECT_EQ(t->LinearStartDate(), before);
  EXPECT_EQ(events, 0);
}

TEST_F(Cols, TheComparativeTemplateFollowsItsNames) {
  Grid->SetServer(Server);
  TKORVADaysTemplate* t = Grid->Template();
  t->SetCompDate(Day);
  t->CompNames()->SetText("A\nB\nC\n");
  t->SetActiveTemplate(agtComparative);
  EXPECT_EQ(Names(*Grid), (std::vector<std::string>{"A", "B", "C"}));
  t->CompNames()->Delete(1);
  EXPECT_EQ(Names(*Grid), (std::vector<std::string>{"A", "C"}));
  t->CompNames()->Add("b");
  EXPECT_EQ(Names(*Grid), (std::vector<std::string>{"A", "C", "b"})) << "appended, any case";
  t->CompNames()->Move(1, 0);
  EXPECT_EQ(Names(*Grid), (std::vector<std::string>{"C", "A", "b"}));
  // Unlike the linear template, this one accepts a moved column and writes the new order back to
  // its names. Otherwise the next edit of the names would undo the move.
  Grid->Cols()->MoveCol(2, 0);
  EXPECT_EQ(Names(*Grid), (std::vector<std::string>{"b", "C", "A"}));
  EXPECT_EQ(t->CompNames()->Text(), "b\nC\nA\n") << "the names keep the column order";
  // Several edits, one reaction.
  t->BeginCompNamesUpdate();
  t->CompNames()->Clear();
  t->CompNames()->Add("X");
  // Inside the update the grid still has its three old columns although the names were already
  // cleared and refilled.
  EXPECT_EQ(Grid->Cols()->Count(), 3);
  t->EndCompNamesUpdate();
  EXPECT_EQ(Names(*Grid), (std::vector<std::string>{"X"}));
  EXPECT_TRUE(Col(0)->Connected());
  // Assigning a template copies it and rebuilds.
  TKORVADaysTemplate other(nullptr);
  other.CompNames()->SetText("P\nQ\n");
  other.SetCompDate(Day + 1);
  other.SetActiveTemplate(agtComparative);
  t->Assign(&other);
  EXPECT_EQ(Names(*Grid), (std::vector<std::string>{"P", "Q"}));
  EXPECT_EQ(static_cast<int>(Col(1)->SchedDate()), Day + 1);
}

TEST_F(Cols, AStaleFocusedOrLeftColumnNeverIndexesAMissingColumn) {
  SetDataArea(250, 1200 + 17);
  // Columns keep the default width of 100, so two fit whole into the 250 pixels. Focusing column 4
  // therefore scrolls until column 3 is the leftmost.
  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}, {"E", Day}});
  Grid->SetFocusedCol(4);
  ASSERT_EQ(Grid->LeftCol(), 3);
  // The grid loses the focus; then the last three columns go.
  auto* other = new host::TCustomControl(Form);
  other->SetParent(Form);
  other->SetBounds(500, 0, 50, 50);
  other->SetFocus();
  // The focused column stays stored as 4 while only columns 0 and 1 remain. Without the input
  // focus it is not corrected yet, so FocusedSchedule has to give null rather than look up column
  // 4.
  for (int i = 0; i < 3; ++i) Grid->Cols()->Delete(Grid->Cols()->Count() - 1);
  EXPECT_EQ(Grid->LeftCol(), 1) << "brought back so that the last columns fill the data area";
  EXPECT_EQ(Grid->FocusedSchedule(), nullptr);
  Grid->SetFocus();
  EXPECT_EQ(Grid->FocusedCol(), 1) << "corrected to the last column";
  EXPECT_EQ(Grid->FocusedSchedule(), Col(1)->Schedule());
  EXPECT_EQ(Grid->VisibleCols(), 1);
  // Hit testing and painting both work from the column numbers the grid keeps, so they would show
  // one that is out of range.
  EXPECT_NO_THROW(Grid->PtToCell(100, 100));
  EXPECT_NO_THROW(Grid->Repaint());
  // With the focus, a removal moves the focused column at once.
  Grid->Cols()->Delete(1);
  EXPECT_EQ(Grid->FocusedCol(), 0);
  // All gone: a stale LeftCol is harmless and the next column resets it.
  Grid->Cols()->Clear();
  EXPECT_EQ(Grid->FocusedCol(), -1);
  Grid->Cols()->Add()->SetSchedule("Z", Day);
  EXPECT_EQ(Grid->LeftCol(), 0);
}

} // namespace
} // namespace korva::test
