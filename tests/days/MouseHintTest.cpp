// The hints the mouse brings up over the grid: a column header's title and the range a
// drag selects.
#include "MouseFixture.h"

namespace korva::test {
namespace {

TEST_F(MouseTest, AColumnHeaderShowsItsTitleOnlyWithItsOption) {
  Build({{"Ann", Day}, {"Bob", Day}});
  Grid->Cols()->GetItem(1)->SetTitle("Bob, room 4");
  Click(ColX(0), RowY(18)); // the grid takes the focus
  TKORVAHint* hint = Grid->HintWindow();

  Move(ColX(1), 15);
  Wait(1500);
  EXPECT_FALSE(hint->IsShowing()) << "column header hints are off by default";

  Grid->SetOptions(Grid->Options() + agoShowColHdrHints);
  Move(ColX(0), 15);
  Move(ColX(1), 14);
  Wait(1500);
  ASSERT_TRUE(hint->IsShowing());
  EXPECT_EQ(hint->HintText(), "Bob, room 4");
  Move(ColX(1), RowY(18)); // a cell without an appointment hides it
  Wait(50);
  EXPECT_FALSE(hint->IsShowing());
}

TEST_F(MouseTest, ADragSelectionShowsItsRangeAtOnceAndHidesOnRelease) {
  Build({{"Ann", Day}});
  TKORVAHint* hint = Grid->HintWindow();
  Click(ColX(0), RowY(18));
  Down(ColX(0), RowY(18));
  Move(ColX(0), RowY(19));
  Move(ColX(0), RowY(20));
  ASSERT_TRUE(hint->IsShowing()) << "the range hint waits for no pause";
  EXPECT_NE(hint->HintText().find("9:00"), std::string::npos) << hint->HintText();
  EXPECT_NE(hint->HintText().find("10:29"), std::string::npos) << hint->HintText();
  Up();
  EXPECT_FALSE(hint->IsShowing());

  Grid->SetOptions(Grid->Options() - agoShowSelHint);
  Down(ColX(0), RowY(18));
  Move(ColX(0), RowY(20));
  EXPECT_FALSE(hint->IsShowing());
  Up();
}

} // namespace
} // namespace korva::test
