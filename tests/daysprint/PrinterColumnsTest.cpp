// The printer's own columns: connected through the printer as a server client, titled by
// the printer's grouping and formats, laid out on its time axis, and never left holding
// a schedule that is gone.
#include "DaysPrinterFixture.h"

namespace korva::test {
namespace {

using PrinterColumns = DaysPrinterTest;

// With hourly rows a fills rows 10 and 11 and b rows 11 and 12, so they share only row 11. Places
// count from 1, and b keeps the second place in row 12 although it is alone there.
TEST_F(PrinterColumns, ConnectThroughThePrinterAndLayOutOnItsRows) {
  P->SetGranularity(60);
  Put("a", "A", Day, At(10, 0), Day, At(12, 0));
  Put("b", "A", Day, At(11, 0), Day, At(13, 0));
  AddPrinterCols({{"A", Day}});
  TKORVADaysCol* col = P->Cols()->Items(0);
  ASSERT_TRUE(col->Connected());
  EXPECT_EQ(col->Printer(), P);
  EXPECT_EQ(col->Grid(), nullptr);
  EXPECT_EQ(P->ScheduleCount(), 1);
  EXPECT_EQ(col->Schedule()->ConComponentCount(), 1);
  EXPECT_EQ(col->MapRowCount(), 24);
  EXPECT_EQ(col->MapColCount(11), 2);
  EXPECT_EQ(col->LocateMapCol(Appt("b"), 12), 2);
  EXPECT_EQ(P->GetApptCount(), 2);
}

TEST_F(PrinterColumns, ADesigningOrServerlessPrinterDoesNotConnect) {
  P->SetGranularity(60);
  // Taken away before the column is added, so the name and day given to it have no server to
  // connect to.
  P->SetServer(nullptr);
  AddPrinterCols({{"A", Day}});
  EXPECT_FALSE(P->Cols()->Items(0)->Connected());
  EXPECT_EQ(P->GetApptCount(), 0) << "an unconnected column counts 0";
}

// The part the printer groups by goes into the group title and the other into the column title.
// Without grouping the group title is empty and both parts are joined by a dash.
TEST_F(PrinterColumns, TitlesFollowThePrintersGroupingAndFormat) {
  P->SetDateFormat("yyyy-mm-dd");
  AddPrinterCols({{"Room 1", Day}});
  TKORVADaysCol* col = P->Cols()->Items(0);
  struct TCase {
    TKORVADaysGrouping Grouping;
    const char *Group, *Title;
  } cases[] = {{grDate, "2024-03-10", "Room 1"},
               {grResource, "Room 1", "2024-03-10"},
               {grNone, "", "Room 1 - 2024-03-10"}};
  for (const TCase& c : cases) {
    P->SetGrouping(c.Grouping);
    EXPECT_EQ(col->GroupTitle(), c.Group) << c.Grouping;
    EXPECT_EQ(col->Title(), c.Title) << c.Grouping;
  }
  // The handler receives the default texts by reference and may change them. The loop ended on
  // grNone, so the title it extends is the joined one.
  P->OnUpdateColTitles = [&](TObject* Sender, TKORVADaysCol* Col, std::string& Group,
                             std::string& Title) {
    EXPECT_EQ(Sender, P);
    EXPECT_EQ(Col, col);
    Group = "G";
    Title = "T " + Title;
  };
  P->Cols()->UpdateTitles();
  EXPECT_EQ(col->GroupTitle(), "G");
  EXPECT_EQ(col->Title(), "T Room 1 - 2024-03-10");
}

// A width below 5 is raised to 5. MinColWidth is a separate limit, which EnsureMinColWidth
// applies: 7 becomes 40.
TEST_F(PrinterColumns, WidthsAreOnlyStored) {
  TKORVADaysCol* col = P->Cols()->Add();
  col->SetWidth(2);
  EXPECT_EQ(col->Width(), 5);
  col->SetWidth(100000);
  EXPECT_EQ(col->Width(), 100000) << "no data area limits a printer's column";
  col->SetWidth(7);
  P->SetMinColWidth(40);
  P->Cols()->EnsureMinColWidth();
  EXPECT_EQ(col->Width(), 40);
}

TEST_F(PrinterColumns, TwoColumnsOfOneScheduleHoldItUntilTheLastGoes) {
  P->SetGranularity(60);
  Put("a", "A", Day, At(10, 0), Day, At(12, 0));
  AddPrinterCols({{"A", Day}, {"A", Day}});
  TKORVASched* sched = P->Cols()->Items(0)->Schedule();
  ASSERT_EQ(sched, P->Cols()->Items(1)->Schedule());
  // The second column moves up to index 0. Its schedule and layout must survive, since the two
  // columns share one schedule object.
  P->Cols()->Delete(0);
  ASSERT_EQ(P->ScheduleCount(), 1) << "the other column still shows it";
  EXPECT_EQ(P->Cols()->Items(0)->Schedule(), sched);
  EXPECT_EQ(P->Cols()->Items(0)->MapColCount(10), 1);
  // No column shows the old day any more, so the count stays at 1 instead of growing to 2.
  P->Cols()->Items(0)->SetSchedDate(Day + 1);
  EXPECT_EQ(P->ScheduleCount(), 1) << "the old day was given back, the new one held";
  EXPECT_EQ(P->GetSchedule(0)->SchedDate(), Day + 1);
}

TEST_F(PrinterColumns, AScheduleTheServerTakesBackLeavesTheColumns) {
  P->SetGranularity(60);
  Put("a", "A", Day, At(10, 0), Day, At(12, 0));
  AddPrinterCols({{"A", Day}, {"A", Day}});
  P->SetServer(nullptr);
  EXPECT_FALSE(P->Cols()->Items(0)->Connected());
  EXPECT_FALSE(P->Cols()->Items(1)->Connected());
  EXPECT_EQ(P->GetApptCount(), 0);
  P->SetServer(Server);
  // The two columns for A remain in the collection when the server goes, so this one gets index 2.
  AddPrinterCols({{"B", Day}});
  host::Free(Server); // the columns must not keep the freed schedule
  // The pointer no longer refers to a live object.
  Server = nullptr;
  EXPECT_FALSE(P->Cols()->Items(2)->Connected());
  EXPECT_EQ(P->GetApptCount(), 0);
}

// Nothing is called on the printer between the move and the checks, so the new layout must come
// from the server's notice. The appointment moves from row 10 to row 15, and -2 is the answer for
// a row it does not occupy.
TEST_F(PrinterColumns, AChangeTheServerReportsIsLaidOutAgain) {
  P->SetGranularity(60);
  Put("a", "A", Day, At(10, 0), Day, At(11, 0));
  AddPrinterCols({{"A", Day}});
  TKORVADaysCol* col = P->Cols()->Items(0);
  ASSERT_EQ(col->LocateMapCol(Appt("a"), 10), 1);
  Appt("a")->SetStartEnd(Day, Day + At(15, 0), Day, Day + At(16, 0));
  EXPECT_EQ(col->LocateMapCol(Appt("a"), 15), 1);
  EXPECT_EQ(col->LocateMapCol(Appt("a"), 10), -2);
  EXPECT_EQ(P->GetApptCount(), 1);
}

TEST_F(PrinterColumns, TheApptCountIsFixedWhileADocumentExists) {
  P->SetGranularity(60);
  Put("a", "A", Day, At(10, 0), Day, At(11, 0));
  Put("b", "B", Day, At(10, 0), Day, At(11, 0));
  AddPrinterCols({{"A", Day}, {"B", Day}});
  P->Prepare();
  EXPECT_EQ(P->GetApptCount(), 2);
  // A third appointment is added to a schedule the first column already shows, so a live count
  // would be 3 at once. The printer keeps reporting 2 until FreeDoc drops the document, and only
  // then counts again.
  TKORVAAppt* more = nullptr;
  bool isNew = false;
  Server->RequestAppt("c", more, isNew);
  more->SetStartEnd(Day, Day + At(8, 0), Day, Day + At(9, 0));
  more->AddSchedule("A");
  EXPECT_EQ(P->GetApptCount(), 2) << "fixed when the document was created";
  P->FreeDoc();
  EXPECT_EQ(P->GetApptCount(), 3);
}

} // namespace
} // namespace korva::test
