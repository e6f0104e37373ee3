// Appointment blocks as the grid draws them: their pictures against references, the rules
// that decide what a block shows, and the owner-draw events.
#include "PaintTestUtil.h"

#include "host/core/Guard.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/GraphicsObjects.h"
#include "host/graphics/ImageList.h"
#include "server/KORVACustomImageMap.h"
#include "server/KORVAStateImageMap.h"
#include "tests/support/Golden.h"

#include <memory>

namespace korva::test {
namespace {

class ApptPaint : public PaintTest {
protected:
  /// A grid W x H on its own form in 8-point DejaVu Sans, half-hour rows 20 pixels high
  /// from 08:00, one column per name on Day.
  void Show(int W, int H, const std::string& Names) {
    host::TForm* f = NewForm(0, 0, W, H);
    Grid->SetParent(f);
    Grid->Font()->SetSize(8);
    Grid->SetBounds(0, 0, W, H);
    Grid->SetRowHdrWidth(50);
    Grid->SetRowHeight(20);
    Grid->SetServer(Server);
    Grid->Template()->CompNames()->SetText(Names);
    Grid->Template()->SetCompDate(Day);
    Grid->Template()->SetActiveTemplate(agtComparative);
    Grid->SetTopRow(16);
    Pump();
  }
  /// Paints again and returns the finished buffer.
  host::TBitmap& Repaint() {
    Grid->Invalidate();
    Pump();
    return Grid->PaintBuffer();
  }
  /// A bitmap W x H with DrawApptDetail of Appt drawn over all of it.
  std::unique_ptr<host::TBitmap> Detail(TKORVAAppt* Appt, int W, int H, int ColIndex = 0) {
    auto b = std::make_unique<host::TBitmap>(W, H);
    int s, e;
    Grid->CalcStartEndRows(Appt, Col(ColIndex)->SchedDate(), s, e);
    Grid->DrawApptDetail(b->Canvas(), host::Rect(0, 0, W, H), Appt, Appt == Grid->SelAppt(),
                         ColIndex, s, e);
    return b;
  }
};

// ---- pictures of whole grids --------------------------------------------------------------------

// Four resources from 08:00: in Ann's column two blocks overlap side by side (the first
// one starts at 08:10 and ends at 09:40, inside its rows, so its I-beam does not reach the
// ends of the bar); Bob's night shift began the day before and its stamp runs from the top
// of its bar; Cy's block runs into the next day and its stamp runs to the bottom; Dee's is
// coloured by the appointment (green with a red bar). One strip per time stamp style, top
// to bottom: none, full I-beam, half I-beam, block.
TEST_F(ApptPaint, TimeStampStylesMarkTheTrueStartAndEnd) {
  Put("a1", "Ann", Day, At(8, 10), Day, At(9, 40), "Stand-up with the whole team");
  Put("a2", "Ann", Day, At(9, 0), Day, At(10, 0), "Review");
  Put("b1", "Bob", Day - 1, At(22, 0), Day, At(9, 15), "Night shift");
  Put("c1", "Cy", Day, At(9, 20), Day + 1, At(2, 0), "On call");
  Put("d1", "Dee", Day, At(8, 30), Day, At(9, 45), "Own colours");
  Show(530, 150, "Ann\nBob\nCy\nDee\n");
  Appt("d1")->SetColor(0x80E080);
  Appt("d1")->SetBarColor(0x0000C0);
  Grid->ApptBar()->SetWidth(8);
  host::TBitmap strip(530, 4 * 150);
  int y = 0;
  for (TTimeStampStyle s : {tssNone, tssFullI, tssHalfI, tssBlock}) {
    Grid->ApptBar()->SetTimeStampStyle(s);
    host::TBitmap& b = Repaint();
    host::BitBlt(strip.Canvas(), 0, y, 530, 150, b.Canvas(), 0, 0, host::SRCCOPY);
    y += 150;
  }
  EXPECT_TRUE(host::test::MatchesGolden(strip, "days/appt-time-stamp-styles", 0));
}

// Ann's blocks show their pictures: custom ones first (green, purple), then alarm on (red)
// or off (grey), shared (blue) and modified (orange); the description wraps below them and
// ends in an ellipsis where it is cut. Bob's selected block has the selection colour and
// both grab handles; the text and pictures keep clear of them. Cy's block lost its
// pictures to a narrow column under WholePicsOnly: only those that fit whole remain.
TEST_F(ApptPaint, PicturesTextAndTheSelectedBlock) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 30),
      "Quarterly planning with finance and the regional leads, agenda attached");
  Put("a2", "Ann", Day, At(10, 0), Day, At(11, 0), "Dentist");
  Put("b1", "Bob", Day, At(8, 30), Day, At(10, 0), "Interview: backend candidate");
  Put("c1", "Cy", Day, At(8, 0), Day, At(9, 0), "Pictures cut");
  GivePictures();
  Show(460, 170, "Ann\nBob\nCy\n");
  TKORVAAppt* a1 = Appt("a1");
  a1->CustomImageMap()->Add("flag", 0);
  a1->CustomImageMap()->Add("star", 1);
  a1->SetAlarmEnabled(true);
  a1->AddSchedule("Bob"); // shared
  a1->SetModified();
  Grid->SetAutoSizeCols(false);
  Col(0)->SetWidth(180);
  Col(1)->SetWidth(180);
  Col(2)->SetWidth(45);
  Appt("c1")->CustomImageMap()->Add("flag", 0);
  Appt("c1")->CustomImageMap()->Add("star", 1);
  Grid->Thresholds()->SetWholePicsOnly(true);
  Grid->SelApptAttr()->SetColor(0x80FFFF);
  Grid->SelApptAttr()->SetFrameWidth(2);
  Grid->SetSelAppt(Appt("b1"));
  EXPECT_TRUE(host::test::MatchesGolden(Repaint(), "days/appt-pictures-text-selected", 0));
}

// A description with line breaks: without agoFormattedDesc the lines run together, wrap
// and end in an ellipsis where the block cuts them; with it every line starts on its own
// and nothing is added. Left the plain grid, right the formatted one.
TEST_F(ApptPaint, FormattedDescriptionsKeepTheirLines) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 0), "Agenda:\r\n1. budget\r\n2. hiring\r\n3. travel");
  Show(200, 110, "Ann\n");
  host::TBitmap pair(400, 110);
  host::BitBlt(pair.Canvas(), 0, 0, 200, 110, Repaint().Canvas(), 0, 0, host::SRCCOPY);
  Grid->SetOptions(Grid->Options() + agoFormattedDesc);
  host::BitBlt(pair.Canvas(), 200, 0, 200, 110, Repaint().Canvas(), 0, 0, host::SRCCOPY);
  EXPECT_TRUE(host::test::MatchesGolden(pair, "days/appt-formatted-desc", 0));
}

// A block that began above the rows shown is cut at the bottom of the column headers
// (here with the group band on), never drawn over them.
TEST_F(ApptPaint, BlocksStayInsideTheDataArea) {
  Put("a1", "Ann", Day, At(6, 0), Day, At(9, 0), "Early shift begins before the rows shown");
  Put("b1", "Bob", Day, At(8, 0), Day, At(9, 0), "Bob");
  Grid->SetGrouping(grDate);
  Show(260, 140, "Ann\nBob\n");
  host::TBitmap& b = Repaint();
  const host::TRect data = Grid->GetDataAreaRect();
  const host::TRect r = Grid->GetApptRect(0, Appt("a1"));
  ASSERT_LT(r.Top, data.Top);
  // The block's colour just inside the data area, the header's just above it.
  EXPECT_EQ(b.Pixel(r.Right - 2, data.Top), 0x00FF00u);
  EXPECT_NE(b.Pixel(r.Right - 2, data.Top - 1), 0x00FF00u);
  EXPECT_TRUE(host::test::MatchesGolden(b, "days/appt-cut-at-headers", 0));
}

// A moved appointment is laid out and drawn at its new time, and so is one whose overlap
// ended with the move; the column of another schedule keeps its layout.
TEST_F(ApptPaint, AMovedBlockIsDrawnAtItsNewPlace) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 0), "First");
  Put("a2", "Ann", Day, At(8, 30), Day, At(9, 30), "Second");
  Put("b1", "Bob", Day, At(8, 0), Day, At(9, 0), "Bob");
  Show(300, 200, "Ann\nBob\n");
  const host::TRect bob = Grid->GetApptRect(1, Appt("b1"));
  const host::TRect a2 = Grid->GetApptRect(0, Appt("a2"));
  Appt("a1")->SetStartEnd(Day, At(10, 0), Day, At(11, 0));
  host::TBitmap& b = Repaint();
  const host::TRect moved = Grid->GetApptRect(0, Appt("a1"));
  EXPECT_EQ(moved.Top, Grid->CellRect(0, Grid->TimeToRow(At(10, 0))).Top);
  EXPECT_EQ(b.Pixel(moved.Right - 2, moved.Top + 10), 0x00FF00u);
  // a2 alone now: the whole column wide.
  EXPECT_EQ(Grid->GetApptRect(0, Appt("a2")).Right - Grid->GetApptRect(0, Appt("a2")).Left,
            Grid->CellRect(0, 16).Width() - Grid->ApptBuffer());
  EXPECT_NE(Grid->GetApptRect(0, Appt("a2")), a2);
  EXPECT_EQ(Grid->GetApptRect(1, Appt("b1")), bob);
  // Where a1 was: the cell's own colour again.
  EXPECT_NE(b.Pixel(Grid->CellRect(0, 16).Left + 3, Grid->CellRect(0, 16).Top + 10), 0x00FF00u);
}

// ---- what a block shows ---------------------------------------------------------------------

// A block no larger than the detail thresholds is only its frame around its colour.
TEST_F(ApptPaint, ASmallBlockIsAFramedColour) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 0), "Tiny");
  GivePictures();
  Show(300, 120, "Ann\n");
  for (auto [w, h] : {std::pair{60, 10}, std::pair{10, 40}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    auto b = Detail(Appt("a1"), w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        ASSERT_EQ(b->Pixel(x, y), edge ? 0u : 0x00FF00u) << x << "," << y;
      }
  }
}

// A block one row high at the usual row heights shows its description: the room for the
// bottom grab handle is kept only on the selected block, the one that has the handle,
// and the text starts at the same place on every block. (The 8-point line is 13 pixels
// high; below 22 pixels, or 23 when pictures come first, it does not fit.)
TEST_F(ApptPaint, AOneRowBlockShowsItsTextUnlessItsHandlesTakeTheRoom) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(8, 30), "Meeting");
  Show(300, 120, "Ann\n");
  TKORVAAppt* a = Appt("a1");
  const int w = 120;
  // Pixels other than the fill between the bar and the right edge, in rows From ... To - 1.
  auto inked = [&](const host::TBitmap& B, int From, int To) {
    const std::uint32_t fill = B.Pixel(w - 3, From);
    int n = 0;
    for (int y = From; y < To; ++y)
      for (int x = 8; x < w - 2; ++x) n += B.Pixel(x, y) != fill;
    return n;
  };
  struct {
    int Height;
    bool DropTextFirst, Selected, Text;
  } cases[] = {
      {21, false, false, false}, {22, false, false, true}, {26, false, false, true},
      {22, true, false, false},  {23, true, false, true},  {25, true, false, true},
      {25, false, true, false},  {32, false, true, true},
  };
  for (const auto& c : cases) {
    Grid->Thresholds()->SetDropTextFirst(c.DropTextFirst);
    Grid->SetSelAppt(c.Selected ? a : nullptr);
    auto b = Detail(a, w, c.Height);
    // The handles of a selected block cover its top and bottom six rows.
    const int top = c.Selected ? 6 : 1, bottom = c.Height - (c.Selected ? 6 : 1);
    EXPECT_EQ(inked(*b, top, bottom) > 0, c.Text)
        << c.Height << (c.DropTextFirst ? " pictures first" : "")
        << (c.Selected ? " selected" : "");
    if (c.Text) {
      EXPECT_EQ(inked(*b, top, 7), 0) << c.Height << ": the text starts below the top handle";
    }
  }
}

// The fill colour: the selection colour only while it is not clDefault, then the
// appointment's own colour, then the grid's.
TEST_F(ApptPaint, DisplayColourPrefersSelectionThenOwnThenGrid) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 0));
  Show(300, 120, "Ann\n");
  TKORVAAppt* a = Appt("a1");
  struct {
    TColor Sel, Own;
    bool Selected;
    TColor Expected;
  } cases[] = {
      {0x0000FF, host::clDefault, true, 0x0000FF},
      {0x0000FF, 0x123456, true, 0x0000FF},
      {host::clDefault, 0x123456, true, 0x123456},
      {host::clDefault, host::clDefault, true, host::clLime},
      {0x0000FF, 0x123456, false, 0x123456},
      {0x0000FF, host::clDefault, false, host::clLime},
  };
  for (const auto& c : cases) {
    Grid->SelApptAttr()->SetColor(c.Sel);
    a->SetColor(c.Own);
    EXPECT_EQ(Grid->GetApptDispColor(a, c.Selected), c.Expected)
        << std::hex << c.Sel << " " << c.Own << " " << c.Selected;
  }
}

// The time stamp takes the appointment's true start and end inside the rows its bar spans:
// half-hour rows, the bar 100 pixels for the rows from 08:00 to 09:59:59 (less one second).
TEST_F(ApptPaint, TimeStampRectFollowsTheTrueTimes) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 0));
  Show(300, 120, "Ann\n");
  TKORVAAppt* a = Appt("a1");
  struct {
    int D1;
    double T1;
    int D2;
    double T2;
    int Top, Bottom;
  } cases[] = {
      {Day, At(8, 0), Day, At(10, 0), 10, 110},    // whole rows: the whole bar
      {Day, At(8, 30), Day, At(9, 0), 35, 60},     // a quarter of the span from a quarter
      {Day - 1, At(20, 0), Day, At(9, 0), 10, 60}, // began the day before: from the top
      {Day, At(9, 0), Day + 1, At(1, 0), 60, 110}, // ends the next day: to the bottom
      {Day, At(8, 6), Day, At(8, 54), 15, 55},     // 360 / 7199 s of 100 pixels: 5.0007
  };
  for (const auto& c : cases) {
    a->SetStartEnd(c.D1, c.T1, c.D2, c.T2);
    const host::TRect r = Grid->CalcTimeStampRect(
        a, host::Rect(1, 10, 6, 110), 0, Grid->TimeToRow(At(8, 0)), Grid->TimeToRow(At(9, 59)));
    EXPECT_EQ(r, host::Rect(1, c.Top, 6, c.Bottom)) << c.T1 << " " << c.T2;
  }
}

// The thresholds decide between text and pictures in a block of a given content height;
// the font's "Ay" line is measured on the canvas, pictures are 10 pixels (12 with their gap).
TEST_F(ApptPaint, TextAndPicturesGiveWayByTheThresholds) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 0));
  Show(300, 120, "Ann\n");
  host::TBitmap b(10, 10);
  b.Canvas().Font().Assign(Grid->ApptAttr()->Font());
  const int lineH = b.Canvas().TextHeight("Ay");
  const int minW = (b.Canvas().TextWidth("Bi") / 2) * 10;
  struct {
    bool DropTextFirst, WholePics;
    int Width, Height, PicHeight;
    bool Text, Pics;
  } cases[] = {
      {true, false, minW, 12 + lineH + 1, 12, true, true},      // room for both
      {true, false, minW - 1, 12 + lineH + 1, 12, false, true}, // too narrow for text
      {true, false, minW, 12 + lineH, 12, false, true},         // not both: the text goes
      {true, true, minW, 11, 12, false, false},                 // whole pictures only: too low
      {true, true, minW, 12, 12, false, true},                  // ... exactly high enough
      {false, false, minW, 12 + lineH, 12, true, false},        // the pictures go
      {false, false, minW, lineH - 1, 12, false, false},        // ... and the text does not fit
      {true, false, minW, lineH + 1, 0, true, true},            // no pictures: text
  };
  for (const auto& c : cases) {
    Grid->Thresholds()->SetDropTextFirst(c.DropTextFirst);
    Grid->Thresholds()->SetWholePicsOnly(c.WholePics);
    bool text = !c.Text, pics = !c.Pics;
    Grid->CanDrawWhat(b.Canvas(), host::Rect(0, 0, c.Width, c.Height), c.PicHeight, text, pics);
    EXPECT_EQ(std::pair(text, pics), std::pair(c.Text, c.Pics))
        << c.DropTextFirst << c.WholePics << " " << c.Width << " x " << c.Height;
  }
  // The options switch either off whatever room there is.
  bool text, pics;
  Grid->SetOptions(Grid->Options() - agoShowText - agoShowPics);
  Grid->CanDrawWhat(b.Canvas(), host::Rect(0, 0, 500, 500), 12, text, pics);
  EXPECT_FALSE(text || pics);
}

// Which pictures a block lists and where, after the thresholds: the custom pictures in map
// order, then the state pictures; WholePicsOnly drops a cut one and closes up the rest;
// PicsAllOrNone drops all when the last does not fit.
TEST_F(ApptPaint, PictureListIsLaidOutAndFiltered) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 0));
  GivePictures();
  Show(300, 120, "Ann\n");
  TKORVAAppt* a = Appt("a1");
  a->CustomImageMap()->Add("flag", 1);
  a->SetModified();
  // (index, left) with custom pictures numbered from 10.
  using TPic = std::pair<int, int>;
  auto listed = [&](host::TRect R, bool All, bool Whole, int& H) {
    Grid->Thresholds()->SetPicsAllOrNone(All);
    Grid->Thresholds()->SetWholePicsOnly(Whole);
    TDrawPicList l;
    Grid->CreatePicDrawList(R, a, l);
    Grid->FilterPicDrawList(R, l, H);
    std::vector<TPic> out;
    for (const auto& p : l) {
      EXPECT_EQ(p.Top, R.Top);
      out.push_back({p.Images == CustomImages.get() ? 10 + p.Index : p.Index, p.Left});
    }
    return out;
  };
  int h = -1;
  // flag (custom 1), alarm off (1), modified (3): at 5, 17, 29.
  EXPECT_EQ(listed(host::Rect(5, 3, 100, 40), false, false, h),
            (std::vector<TPic>{{11, 5}, {1, 17}, {3, 29}}));
  EXPECT_EQ(h, 12);
  // Right edge 38: the last picture (29 + 10 = 39) is cut.
  EXPECT_EQ(listed(host::Rect(5, 3, 38, 40), false, true, h),
            (std::vector<TPic>{{11, 5}, {1, 17}}));
  EXPECT_EQ(listed(host::Rect(5, 3, 38, 40), true, false, h), std::vector<TPic>{});
  EXPECT_EQ(h, 0);
  EXPECT_EQ(listed(host::Rect(5, 3, 39, 40), true, false, h).size(), 0u); // reaching counts
  EXPECT_EQ(listed(host::Rect(5, 3, 40, 40), true, false, h).size(), 3u);
  // Too low for whole pictures: all go.
  EXPECT_EQ(listed(host::Rect(5, 3, 100, 13), false, true, h), std::vector<TPic>{});
  // A state picture without a mapped index is left out; the alarm-on picture is used when
  // the alarm is on; the followers close up.
  Server->StateImageMap()->SetModified(-1);
  a->SetAlarmEnabled(true);
  EXPECT_EQ(listed(host::Rect(5, 3, 100, 40), false, false, h),
            (std::vector<TPic>{{11, 5}, {0, 17}}));
  Grid->SetOptions(Grid->Options() - agoShowPics);
  EXPECT_EQ(listed(host::Rect(5, 3, 100, 40), false, false, h), std::vector<TPic>{});
}

// Margins: two pixels all round, and the grab handles' room when moving or sizing is on.
TEST_F(ApptPaint, MarginsLeaveRoomForTheGrabHandles) {
  Show(300, 120, "Ann\n");
  struct {
    TKORVADaysOptions Add, Remove;
    host::TRect Expected;
  } cases[] = {
      {{}, {}, host::Rect(2, 7, 98, 43)},
      {{}, {agoMoveAppt}, host::Rect(2, 2, 98, 43)},
      {{}, {agoSizeAppt}, host::Rect(2, 7, 98, 48)},
      {{}, {agoMoveAppt, agoSizeAppt}, host::Rect(2, 2, 98, 48)},
  };
  for (const auto& c : cases) {
    Grid->SetOptions(DefaultDaysOptions + c.Add - c.Remove);
    host::TRect r = host::Rect(0, 0, 100, 50);
    Grid->AdjustForMargins(r);
    EXPECT_EQ(r, c.Expected);
  }
}

// The unfiltered picture line draws every picture and moves the rectangle below the taller
// kind; the grip of two raised ridges has its three colours on six rows.
TEST_F(ApptPaint, PictureLineAndGrip) {
  Put("a1", "Ann", Day, At(8, 0), Day, At(9, 0));
  GivePictures();
  CustomImages->SetSize(14, 14); // empties the list; two new 14 x 14 pictures
  CustomImages->Add(*std::make_unique<host::TBitmap>(28, 14));
  Show(300, 120, "Ann\n");
  TKORVAAppt* a = Appt("a1");
  host::TBitmap b(100, 40);
  host::TRect r = host::Rect(0, 0, 100, 40);
  Grid->DrawPics(b.Canvas(), r, a); // alarm off only
  EXPECT_EQ(r.Top, 12);
  EXPECT_EQ(b.Pixel(5, 5), 0x909090u);
  a->CustomImageMap()->Add("flag", 0);
  r = host::Rect(0, 0, 100, 40);
  Grid->DrawPics(b.Canvas(), r, a);
  EXPECT_EQ(r.Top, 16);
  EXPECT_EQ(b.Pixel(16 + 5, 5), 0x909090u); // after the 14-pixel custom picture

  host::TBitmap g(12, 8);
  g.Canvas().Brush().SetColor(0x0000FF);
  g.Canvas().FillRect(host::Rect(0, 0, 12, 8));
  TKORVADays::DrawGrabLines(g.Canvas(), 1, 2, 10);
  const char* rows[] = {"............", "..WWWWWWWW..", "..WSSSSSSG..", "..GGGGGGGG..",
                        "..WWWWWWWW..", "..WSSSSSSG..", "..GGGGGGGG..", "............"};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      const char ch = rows[y][x];
      const std::uint32_t want = ch == 'W'   ? 0xFFFFFF
                                 : ch == 'S' ? 0xC0C0C0
                                 : ch == 'G' ? 0x808080
                                             : 0xFF0000;
      EXPECT_EQ(g.Pixel(x, y), want) << x << "," << y;
    }
}

// ---- owner-draw events ------------------------------------------------------------------------

// Each event gets the documented arguments in the block's own coordinates, runs after the
// grid drew that part, and what it draws shows in the finished picture at the block's place.
TEST_F(ApptPaint, OwnerDrawEventsDrawOverTheBlock) {
  Put("a1", "Ann", Day, At(8, 30), Day, At(9, 30), "Owner drawn");
  Show(300, 150, "Ann\nBob\n");
  TKORVAAppt* a = Appt("a1");
  Grid->SetSelAppt(a);
  const host::TRect block = Grid->GetApptRect(0, a);
  const int w = block.Width(), h = block.Height();
  std::vector<std::string> calls;

  host::TRect apptRect, barRect, stampRect;
  Grid->OnDrawAppt = [&](TObject* Sender, host::TCanvas* C, host::TRect R, TKORVAAppt* A,
                         bool Selected) {
    EXPECT_EQ(Sender, Grid);
    EXPECT_EQ(A, a);
    EXPECT_TRUE(Selected);
    apptRect = R;
    // The grid's frame and fill are already there.
    EXPECT_EQ(C->Pixels(w / 2, h - 1), host::clBlack);
    EXPECT_EQ(C->Pixels(w - 2, h / 2), host::clLime);
    calls.push_back("appt");
    C->Brush().SetColor(0xFF00FF);
    C->FillRect(host::Rect(w - 12, 20, w - 4, 28));
  };
  Grid->OnDrawApptBar = [&](TObject* Sender, host::TCanvas* C, TKORVAAppt* A, int Col,
                            host::TRect Bar, host::TRect Stamp) {
    EXPECT_EQ(Sender, Grid);
    EXPECT_EQ(A, a);
    EXPECT_EQ(Col, 0);
    barRect = Bar;
    stampRect = Stamp;
    EXPECT_EQ(C->Pixels(Bar.Left, Bar.Top + 2), host::clNavy);
    calls.push_back("bar");
    C->Brush().SetColor(0x00FFFF);
    C->FillRect(host::Rect(Bar.Left, h / 2 - 2, Bar.Right, h / 2 + 2));
  };
  std::vector<host::TRect> handles;
  Grid->OnDrawGrabHandle = [&](TObject* Sender, host::TCanvas* C, host::TRect R, TKORVAAppt* A,
                               bool Top) {
    EXPECT_EQ(Sender, Grid);
    EXPECT_EQ(A, a);
    EXPECT_EQ(C->Pixels(R.Left, R.Top), host::clBlack); // the handle's frame
    handles.push_back(R);
    calls.push_back(Top ? "top" : "bottom");
    C->Brush().SetColor(0xFFFF00);
    C->FillRect(host::Rect(R.Left + 1, R.Top + 1, R.Left + 5, R.Bottom - 1));
  };
  host::TBitmap& b = Repaint();
  EXPECT_EQ(calls, (std::vector<std::string>{"bar", "appt", "top", "bottom"}));
  EXPECT_EQ(apptRect, host::Rect(0, 0, w, h));
  // The bar: the left five pixels inside a frame of width 1 (which has no inset), one
  // short at the bottom.
  EXPECT_EQ(barRect, host::Rect(0, 0, 5, h - 1));
  // 08:30 to 09:30 in the rows 08:30 ... 09:29:59: the whole bar.
  EXPECT_EQ(stampRect, barRect);
  EXPECT_EQ(handles,
            (std::vector<host::TRect>{host::Rect(2, 0, w - 3, 6), host::Rect(2, h - 6, w - 3, h)}));
  auto at = [&](int X, int Y) { return b.Pixel(block.Left + X, block.Top + Y); };
  EXPECT_EQ(at(w - 8, 24), 0xFF00FFu);
  // (Pixels of the buffer read 0x00RRGGBB.)
  EXPECT_EQ(at(3, h - 4), 0x00FFFFu); // the handle's drawing over the bar
  EXPECT_EQ(at(3, h / 2), 0xFFFF00u);
  EXPECT_EQ(at(4, 2), 0x00FFFFu);
}

} // namespace
} // namespace korva::test
