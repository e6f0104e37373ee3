// Printed pages against reference pictures: what a person sees on paper.
#include "PagePaintUtil.h"

#include "host/graphics/ImageList.h"
#include "server/KORVAStateImageMap.h"
#include "tests/support/Golden.h"

namespace korva::test {
namespace {

using host::TRect;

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
  GivePictures(14);
  PrintCols({"Ann", "Bob"});
  Appt("a1")->SetAlarmEnabled(true);
  Appt("a1")->CustomImageMap()->Add("green", 0);
  Appt("a2")->AddSchedule("Cy");
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 2);
  TShots pages;
  for (int i : {0, 1}) pages.push_back(PagePicture(i));
  EXPECT_TRUE(host::test::MatchesGolden(*Stack(pages), "daysprint/plain-rows-titles-pictures", 0));
}

// Printed to a PDF, a page keeps its text as text: the headers' and the blocks' words are
// found in the file.
TEST_F(PagePaint, APdfPageKeepsItsText) {
  Put("a1", "Ann", Day, At(9, 0), Day, At(11, 0), "Quarterly review");
  GiveLook();
  Printer->DaysPageLayout()->SetRowsPerPage(12);
  PrintCols({"Ann"});
  host::Printer().SetPrinterIndex(
      host::Printer().AddPdfPrinter("File", OutDir + "/day.pdf", PageSetup()));
  Printer->Prepare();
  Printer->Print();
  std::string text;
  ASSERT_EQ(RunProgram({"pdftotext", OutDir + "/day.pdf", "-"}, text), 0) << text;
  for (const char* words : {"Quarterly review", "Ann", "09:30"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " in:\n" << text;
}

// The page the README shows, as the printer's PNG destination prints it: a clinic's
// working day from 10:00 to 20:00 on A4 at 100 dpi with 1 cm margins, a header line and a
// page footer; two doctors and two rooms under their team headers, blocks with their
// pictures (alarm set or not, shared between a doctor and a room), descriptions and
// category colours.
class ReadmePage : public PagePaint {
protected:
  host::TPageSetup PageSetup() const override {
    return host::TPageSetup::Make(host::PaperA4(), 100, {500, 500, 500, 500});
  }
};

TEST_F(ReadmePage, AWorkingDayOnPaper) {
  struct TEntry {
    const char* ID;
    const char* Resource;
    double Start, End;
    const char* Text;
    TColor Color;
    bool Alarm;
  } entries[] = {
      {"1", "Dr. Adams", At(10, 0), At(11, 0), "Follow-up: Mrs. Hill, blood pressure", 0xC0E0FF,
       true},
      {"2", "Dr. Adams", At(10, 30), At(12, 0), "Ward round with students", host::clDefault, false},
      {"3", "Dr. Adams", At(13, 0), At(14, 30), "Minor surgery: mole removal", 0xC0C0FF, true},
      {"4", "Dr. Adams", At(15, 0), At(15, 30), "Phone consultations", host::clDefault, false},
      {"5", "Dr. Adams", At(16, 0), At(18, 0), "Team meeting and case review", 0xFFE0C0, false},
      {"6", "Dr. Baker", At(10, 0), At(12, 30), "Vaccination clinic (walk-in)", 0xD0FFD0, false},
      {"7", "Dr. Baker", At(11, 30), At(12, 0), "Call pharmacy", host::clDefault, true},
      {"8", "Dr. Baker", At(14, 0), At(17, 30), "Home visits: Oak Street, Mill Lane", 0xE0E0E0,
       false},
      {"9", "Room 2", At(10, 0), At(13, 0), "Physiotherapy group", 0xFFD0FF, false},
      {"10", "Room 2", At(14, 0), At(16, 0), "Cleaning and restocking", host::clDefault, false},
      {"11", "Room 2", At(15, 30), At(19, 0), "Evening clinic set-up", 0xC0FFFF, true},
  };
  for (const TEntry& e : entries) Put(e.ID, e.Resource, Day, e.Start, Day, e.End, e.Text);
  GivePictures();
  GiveLook();
  Printer->SetRowHdrType(rhFancy);
  Printer->SetRowHdrWidth(80);
  Printer->SetColHdrHeight(22);
  Printer->SetGroupHdrHeight(22);
  Printer->SetColTitleStyle(ctsSingleEllipsis);
  Printer->SetGrouping(grCustom);
  Printer->PrimeTime()->SetColor(0xE8FFFF);
  Printer->ApptAttr()->SetColor(0xB0F0B0);
  Printer->ApptBar()->SetColor(0x804000);
  Printer->DaysPageLayout()->SetRowsPerPage(20);
  Printer->DaysPageLayout()->SetAlwaysShowColHdr(true);
  PrintCols({"Dr. Adams", "Dr. Baker", "Room 1", "Room 2"});
  for (int i = 0; i < 4; ++i) Printer->Cols()->Items(i)->SetGroupTitle(i < 2 ? "Doctors" : "Rooms");
  for (const TEntry& e : entries) {
    Appt(e.ID)->SetColor(e.Color);
    Appt(e.ID)->SetAlarmEnabled(e.Alarm);
  }
  Appt("3")->AddSchedule("Room 1");
  Appt("8")->SetBarColor(0x0000C0);
  TKORVAPrinterPageLayout& layout = *Printer->PageLayout();
  for (int side = 1; side <= 4; ++side) layout.SetMargin(side, 39);
  layout.SetHeaderHeight(28);
  layout.SetFooterHeight(22);
  Printer->OnDrawHeader = [](TObject*, host::TCanvas& C, TRect R, int) {
    C.Font().SetName(FontFile);
    C.Font().SetSize(11);
    C.Font().SetStyle({host::fsBold});
    host::DrawText(C, "Clinic day list, 10 March 2024", R,
                   host::DT_LEFT | host::DT_TOP | host::DT_SINGLELINE);
  };
  Printer->OnDrawFooter = [this](TObject*, host::TCanvas& C, TRect R, int PageNum) {
    C.Font().SetName(FontFile);
    host::DrawText(
        C, "Page " + std::to_string(PageNum) + " of " + std::to_string(Printer->GetPageCount()), R,
        host::DT_RIGHT | host::DT_BOTTOM | host::DT_SINGLELINE);
  };
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 3);
  Printer->Print();
  host::TBitmap printed;
  printed.LoadFromFile(OutDir + "/page_2.png");
  EXPECT_TRUE(host::test::MatchesGolden(printed, "daysprint/readme-page", 0));
}

} // namespace
} // namespace korva::test
