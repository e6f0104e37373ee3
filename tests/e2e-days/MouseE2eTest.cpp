// Sizing and moving with the mouse on a real X server, as a person does it with xdotool:
// a column and the row height resized, an appointment moved a row down, onto another
// resource, shared with Ctrl, onto the grid of another window, and stretched into the
// next day. Each is checked through what the server posted and through a screenshot that
// must show the grid exactly as it drew itself (no outline left behind).
#include "DaysE2e.h"

#include <cstdlib>

namespace korva::host::test {
namespace {

// Both grids show rows of 25 pixels from 07:00 (row 14) below a header 30 high, beside a
// row header 75 wide. Ann0 runs from 08:00 to 09:30 (rows 16 ... 18) in Ann's column.
constexpr int RowHdr = 75, ColHdr = 30, RowHeight = 25, TopRow = 14;

constexpr int RowY(int Row, int Offset = 12) {
  return ColHdr + (Row - TopRow) * RowHeight + Offset;
}

class MouseE2e : public DaysE2e {
protected:
  void SetUp() override {
    setenv("KORVA_E2E_DAYS_MOUSE", "1", 1);
    DaysE2e::SetUp();
    unsetenv("KORVA_E2E_DAYS_MOUSE");
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string second = WaitFor("second ", 5000);
    ASSERT_FALSE(second.empty()) << "no second window";
    std::istringstream(second.substr(7)) >> Grid2X >> Grid2Y >> Grid2W >> Grid2H >> Form2X >>
        Form2Y;
    ASSERT_TRUE(NextSizes(3000));
  }

  /// Reads the next sizes line into Sizes.
  bool NextSizes(int TimeoutMs) {
    const std::string line = WaitFrom(SizesSeen, "sizes ", TimeoutMs);
    if (line.empty()) return false;
    for (std::size_t i = SizesSeen; i < Lines.size(); ++i)
      if (Lines[i] == line) SizesSeen = i + 1;
    std::istringstream words(line.substr(6));
    for (std::string w; words >> w;) {
      const std::size_t eq = w.find('=');
      if (eq != std::string::npos) Sizes[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return true;
  }
  bool WaitSizes(const std::string& Key, const std::string& Value) {
    while (Sizes[Key] != Value)
      if (!NextSizes(3000)) return false;
    return true;
  }

  /// The posts after line From: waits for the first, then a moment for any more.
  std::vector<std::string> PostsFrom(std::size_t From) {
    std::vector<std::string> posts;
    if (WaitFrom(From, "posted ", 3000).empty()) return posts;
    Sleep(500);
    WaitFrom(Lines.size(), "posted ", 1); // reads what came meanwhile
    for (std::size_t i = From; i < Lines.size(); ++i)
      if (Lines[i].rfind("posted ", 0) == 0) posts.push_back(Lines[i].substr(7));
    return posts;
  }

  /// Selects Ann0 with a click on its body in the grid at screen offset (GX, GY).
  void SelectAnn0(int GX, int GY) {
    MoveToScreen(GX + RowHdr + 50, GY + RowY(17));
    Xdo("click 1");
    Sleep(700); // the next press is no second click of a double click
  }

  /// A drag with Keys held (xdotool key names), from and to screen points.
  void DragWith(const std::string& Keys, int X1, int Y1, int X2, int Y2) {
    if (!Keys.empty()) Xdo("keydown " + Keys);
    DragScreen(X1, Y1, X2, Y2);
    if (!Keys.empty()) Xdo("keyup " + Keys);
  }

  /// The grid at screen (GX, GY), GW x GH, shows exactly what its form's buffer holds
  /// (saved with the key Key, reported by Saved, in the file Name).
  void ExpectDrawnAsShown(int GX, int GY, int GW, int GH, int FX, int FY, const std::string& Key,
                          const std::string& Saved, const std::string& Name) {
    // The pointer off the grids: over an appointment a hint would come up in the picture.
    MoveToScreen(FX + 3, FY + 3);
    Xdo("key " + Key);
    ASSERT_FALSE(WaitFor(Saved, 3000).empty()) << "no " << Saved;
    TBitmap drawn;
    drawn.LoadFromFile((Dir / Name).string());
    int differ = 0;
    EXPECT_TRUE(ScreenShows([&](const TBitmap& Shot) {
      differ = 0;
      for (int y = 0; y < GH; ++y)
        for (int x = 0; x < GW; ++x)
          if (Shot.Pixel(GX + x, GY + y) != drawn.Pixel(GX - FX + x, GY - FY + y)) ++differ;
      return differ == 0;
    })) << differ
        << " pixels differ from the grid's own picture; see " << Dir;
  }
  void ExpectGridAsDrawn() {
    ExpectDrawnAsShown(GridX, GridY, GridW, GridH, FormX, FormY, "F5", "saved", "buffer.png");
  }

  int Grid2X = 0, Grid2Y = 0, Grid2W = 0, Grid2H = 0, Form2X = 0, Form2Y = 0;
  std::map<std::string, std::string> Sizes;
  std::size_t SizesSeen = 0;
};

TEST_F(MouseE2e, AColumnAndTheRowHeightAreResizedByTheirEdges) {
  // The last pixels of the first column's header, pulled 30 pixels right.
  const int edge = RowHdr + Widths.at(0) - 2;
  std::string widths = std::to_string(Widths[0] + 30);
  for (std::size_t i = 1; i < Widths.size(); ++i) widths += "," + std::to_string(Widths[i]);
  Drag(edge, 15, edge + 30, 15);
  ASSERT_TRUE(WaitSizes("widths", widths)) << Sizes["widths"];
  // The bottom of the first row's header, pulled 10 pixels down.
  Drag(30, RowY(TopRow, 22), 30, RowY(TopRow, 32));
  ASSERT_TRUE(WaitSizes("rowheight", "35")) << Sizes["rowheight"];
  EXPECT_TRUE(WaitFrom(0, "posted ", 1).empty()) << "sizing posts nothing";
  ExpectGridAsDrawn();
}

struct MoveCase {
  const char* Name;
  const char* Keys;
  int Col, Row;      // the drop cell of the first grid
  const char* Post;  // what the server posted, once
};

class MoveE2e : public MouseE2e, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveE2e, TheTopHandleMovesAndSharesAppointments) {
  const MoveCase& c = GetParam();
  SelectAnn0(GridX, GridY);
  ASSERT_TRUE(WaitState("selappt", "Ann0")) << State["selappt"];
  const std::size_t from = Lines.size();
  const int x = RowHdr + 60;
  int to = RowHdr + 60;
  for (int i = 0; i < c.Col; ++i) to += Widths.at(static_cast<std::size_t>(i));
  DragWith(c.Keys, GridX + x, GridY + RowY(16, 2), GridX + to, GridY + RowY(c.Row, 2));
  EXPECT_EQ(PostsFrom(from), std::vector<std::string>{c.Post});
  ExpectGridAsDrawn();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveE2e,
    ::testing::Values(
        MoveCase{"OneRowDown", "", 0, 17, "Ann0 2024-03-10T08:30 2024-03-10T10:00 Ann"},
        MoveCase{"OntoAnotherResource", "", 1, 16, "Ann0 2024-03-10T08:00 2024-03-10T09:30 Bob"},
        MoveCase{"SharedWithCtrl", "ctrl", 1, 16,
                 "Ann0 2024-03-10T08:00 2024-03-10T09:30 Ann,Bob"}),
    [](const ::testing::TestParamInfo<MoveCase>& I) { return std::string(I.param.Name); });

TEST_F(MouseE2e, AnAppointmentDroppedOnTheGridOfAnotherWindowMovesThere) {
  SelectAnn0(GridX, GridY);
  ASSERT_TRUE(WaitState("selappt", "Ann0"));
  const std::size_t from = Lines.size();
  // The second grid's second column is Ann's next day.
  const int col1 = RowHdr + (Grid2W - RowHdr) / 2 + 20;
  DragScreen(GridX + RowHdr + 60, GridY + RowY(16, 2), Grid2X + col1, Grid2Y + RowY(16, 2));
  EXPECT_EQ(PostsFrom(from),
            std::vector<std::string>{"Ann0 2024-03-11T08:00 2024-03-11T09:30 Ann"});
  ExpectGridAsDrawn();
  ExpectDrawnAsShown(Grid2X, Grid2Y, Grid2W, Grid2H, Form2X, Form2Y, "F6", "saved2",
                     "buffer.png.second.png");
}

TEST_F(MouseE2e, TheBottomHandlePulledIntoTheNextDayExtendsTheAppointment) {
  SelectAnn0(Grid2X, Grid2Y);
  const std::size_t from = Lines.size();
  const int col1 = RowHdr + (Grid2W - RowHdr) / 2 + 20;
  // From the bottom handle (09:00 row) to the 08:30 row of the next day: the end keeps its
  // half hour into the row.
  DragScreen(Grid2X + RowHdr + 50, Grid2Y + RowY(18, 22), Grid2X + col1, Grid2Y + RowY(17));
  EXPECT_EQ(PostsFrom(from),
            std::vector<std::string>{"Ann0 2024-03-10T08:00 2024-03-11T09:00 Ann"});
  ExpectDrawnAsShown(Grid2X, Grid2Y, Grid2W, Grid2H, Form2X, Form2Y, "F6", "saved2",
                     "buffer.png.second.png");
}

} // namespace
} // namespace korva::host::test
