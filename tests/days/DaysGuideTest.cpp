// The day-view grid guide's example (docs/days-grid.md), run as the guide shows it.
#include "DaysTestUtil.h"

namespace korva::test {
namespace {

class DaysGuide : public DaysTest {};

TEST_F(DaysGuide, ATemplateBuildsTheColumnsAndNextDateMovesThemADay) {
  host::TForm* Form1 = Form;
  TKORVAServer* Server1 = Server;
  const int today = static_cast<int>(host::Date());
  Put("b", "Bob", today + 1, At(11, 0), today + 1, At(12, 0));

  auto* days = new korva::TKORVADays(Form1);
  days->SetParent(Form1);
  days->SetServer(Server1);
  // One resource over a week ...
  days->Template()->SetLinearName("Room 1");
  days->Template()->SetLinearStartDate(korva::host::Date());
  days->Template()->SetLinearDayCount(7);
  days->Template()->SetActiveTemplate(korva::agtLinear);
  // ... or several resources on one day.
  days->Template()->CompNames()->SetText("Ann\nBob\nCy\n");
  days->Template()->SetActiveTemplate(korva::agtComparative);
  days->NextDate(); // every column one day on; OnDateChanging may change the date
  ASSERT_EQ(days->Cols()->Count(), 3);
  EXPECT_EQ(days->Cols()->GetItem(1)->SchedName(), "Bob");
  EXPECT_EQ(days->Cols()->GetItem(1)->SchedDate(), today + 1);
  EXPECT_EQ(days->Cols()->GetItem(1)->Schedule()->ApptCount(), 1);
}

} // namespace
} // namespace korva::test
