// Printed pages against reference pictures: what a person sees on paper.
#include "PagePaintUtil.h"

#include "host/graphics/ImageList.h"
#include "server/KORVAStateImageMap.h"
#include "tests/support/Golden.h"

namespace korva::test {
namespace {

// A morning of three resources under one date header, printed 8 half-hour rows to a page
// and two columns across: the page of 08:00 to 12:00 with the ruler, the group header
// running on past the page's right edge and Ann's lunch talk running on below it; the
// next page down, where the talk goes on from the top of the rows without a label for
// the hour before; and the page of the third column, without the row header, its group
// header's title centred over the whole group far off to the left, so not on this page.
// Bob's call is drawn in its own colour; Cy's night shift began the day before.
TEST_F(PagePaint, ARulerAGroupRunningOnAndBlocksSplitAcrossPages) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 30), "Stand-up with the whole team");
  Put("a2", "Ann", Day, At(8, 30), Day, At(10, 0), "Review");
  Put("a3", "Ann", Day, At(11, 0), Day, At(13, 0), "Lunch talk");
  Put("b1", "Bob", Day, At(9, 15), Day, At(10, 45), "Call with supplier");
  Put("c1", "Cy", Day - 1, At(22, 0), Day, At(9, 0), "Night shift");
  GiveLook();
  Printer->SetRowHdrType(rhFancy);
  Printer->SetGrouping(grDate);
  Printer->PrimeTime()->SetColor(0xD0FFFF);
  Printer->DaysPageLayout()->SetRowsPerPage(8);
  Printer->DaysPageLayout()->SetColsPerPage(2);
  Printer->DaysPageLayout()->SetAlwaysShowColHdr(true);
  PrintCols({"Ann", "Bob", "Cy"});
  Appt("b1")->SetColor(0xE0C0A0);
  Appt("b1")->SetBarColor(0x0000C0);
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 12);
  TShots pages;
  for (int i : {3, 4, 9}) pages.push_back(PagePicture(i - 1));
  EXPECT_TRUE(host::test::MatchesGolden(*Stack(pages), "daysprint/ruler-group-split-blocks", 0));
}

} // namespace
} // namespace korva::test
