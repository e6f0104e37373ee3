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

// A list of pictures W x H, each a solid square of its colour with a dark edge, so that
// every picture can be told apart in a reference image.
std::unique_ptr<host::TCustomImageList> Squares(const std::vector<TColor>& Colors, int W, int H) {
  auto list = std::make_unique<host::TCustomImageList>(nullptr);
  list->SetSize(W, H);
  for (TColor c : Colors) {
    host::TBitmap b(W, H);
    b.Canvas().Brush().SetColor(c);
    b.Canvas().Pen().SetColor(0x202020);
    b.Canvas().Rectangle(0, 0, W, H);
    list->Add(b);
  }
  return list;
}

// The whole day in hour rows on two pages: the first with flat column headers whose long
// titles wrap and end in an ellipsis and one time label a row; the second, without the
// column header, starts its rows at the top of the page. Ann's clinic runs across the
// page break; her blocks show their pictures (a custom green one, the red alarm, the
// blue shared picture) before their text; Bob's one-row blocks are not taller than the
// detail height and show only their colour.
TEST_F(PagePaint, PlainRowHeadersWrappedTitlesAndPictures) {
  Put("a1", "Ann", Day, At(6, 0), Day, At(9, 0), "Ward round with students");
  Put("a2", "Ann", Day, At(10, 0), Day, At(14, 0), "Clinic");
  Put("b1", "Bob", Day, At(7, 0), Day, At(8, 0), "Theatre");
  Put("b2", "Bob", Day, At(13, 0), Day, At(13, 20), "Short");
  GiveLook();
  Printer->SetGranularity(60);
  Printer->SetColHdrHeight(30);
  Printer->SetColTitleStyle(ctsMultiEllipsis);
  Printer->HdrAttr()->SetFrame3D(false);
  Printer->Thresholds()->SetDetailHeight(25);
  Printer->DaysPageLayout()->SetRowsPerPage(12);
  Printer->OnUpdateColTitles = [](TObject*, TKORVADaysCol* Col, std::string&, std::string& Title) {
    Title = Col->SchedName() == "Ann" ? "Dr. Ann Archer, cardiology and internal medicine"
                                      : "Bob Baker, surgery";
  };
  auto state = Squares({0x0000E0, 0x909090, 0xE00000, 0x0090FF}, 14, 14);
  auto custom = Squares({0x00A000}, 14, 14);
  Server->StateImageMap()->BeginUpdate();
  Server->StateImageMap()->SetAlarmEnabled(0);
  Server->StateImageMap()->SetAlarmDisabled(1);
  Server->StateImageMap()->SetShared(2);
  Server->StateImageMap()->SetModified(3);
  Server->StateImageMap()->EndUpdate();
  Server->SetStateImages(state.get());
  Server->SetCustomImages(custom.get());
  PrintCols({"Ann", "Bob"});
  Appt("a1")->SetAlarmEnabled(true);
  Appt("a1")->CustomImageMap()->Add("green", 0);
  Appt("a2")->AddSchedule("Cy");
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 2);
  TShots pages;
  for (int i : {0, 1}) pages.push_back(PagePicture(i));
  EXPECT_TRUE(host::test::MatchesGolden(*Stack(pages), "daysprint/plain-rows-titles-pictures", 0));
  Server->SetStateImages(nullptr);
  Server->SetCustomImages(nullptr);
}

} // namespace
} // namespace korva::test
