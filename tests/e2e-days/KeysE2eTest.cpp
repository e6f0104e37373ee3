// The grid from the keyboard on a real X server, typed with xdotool as a person would:
// typing over selected cells creates an appointment, a click elsewhere stores it; a
// description edited in place is stored, another edit is abandoned with Esc; Ctrl+Insert
// and Ctrl+Delete change the rows. Each is checked through what the server posted and
// the grid reports, and through a screenshot.
#include "DaysE2e.h"

namespace korva::host::test {
namespace {

constexpr int RowHeight = 25; // the grid's defaults
constexpr int RowHdrWidth = 75;
constexpr int ColHdrHeight = 30;

class KeysE2e : public DaysE2e {
protected:
  /// Reads "keys" lines until Key reads Value (true) or none comes for TimeoutMs.
  bool WaitKeys(const std::string& Key, const std::string& Value, int TimeoutMs = 3000) {
    while (Keys[Key] != Value) {
      const std::string line = WaitFor("keys ", TimeoutMs);
      if (line.empty()) return false;
      std::istringstream words(line.substr(5));
      for (std::string w; words >> w;) {
        const std::size_t eq = w.find('=');
        if (eq != std::string::npos) Keys[w.substr(0, eq)] = w.substr(eq + 1);
      }
    }
    return true;
  }
  /// The posts the application reported so far: "ID START END TEXT" each.
  std::vector<std::string> Posts() {
    std::vector<std::string> out;
    for (const std::string& l : Lines)
      if (l.rfind("posted ", 0) == 0) out.push_back(l.substr(7));
    return out;
  }
  /// Selects Ann's appointment I (0 the morning one) by the keyboard: a click into Ann's
  /// column, Home, then Alt+Down I + 1 times.
  void SelectAnnsAppt(int I) {
    ClickAt(RowHdrWidth + Widths[0] / 2, ColHdrHeight + RowHeight / 2);
    Xdo("key Home");
    ASSERT_TRUE(WaitState("focus", "0,0"));
    std::string keys = "key";
    for (int i = 0; i <= I; ++i) keys += " alt+Down";
    Xdo(keys);
    ASSERT_TRUE(WaitState("selappt", "Ann" + std::to_string(I)));
  }
  /// Waits until the application reported N posts (or TimeoutMs passed without one).
  std::vector<std::string> WaitPosts(std::size_t N, int TimeoutMs = 3000) {
    while (Posts().size() < N)
      if (WaitFor("posted ", TimeoutMs).empty()) break;
    return Posts();
  }
  /// Saves the grid's frame (F5) and checks that the screen shows exactly it.
  void ScreenShowsTheFrame(TBitmap& Drawn) {
    MoveTo(GridW - 30, 5);
    Xdo("key F5");
    ASSERT_FALSE(WaitFor("saved", 3000).empty());
    Drawn.LoadFromFile((Dir / "buffer.png").string());
    int differ = 0;
    EXPECT_TRUE(ScreenShows([&](const TBitmap& Shot) {
      differ = 0;
      for (int y = 0; y < GridH; ++y)
        for (int x = 0; x < GridW; ++x)
          if (Shot.Pixel(GridX + x, GridY + y) != Drawn.Pixel(GridX - FormX + x, GridY - FormY + y))
            ++differ;
      return differ == 0;
    })) << differ
        << " pixels of the grid on the screen differ from its frame; see " << Dir;
  }
  /// The frame's pixel at a grid client point.
  std::uint32_t At(const TBitmap& Drawn, int X, int Y) const {
    return Drawn.Pixel(GridX - FormX + X, GridY - FormY + Y);
  }
  std::map<std::string, std::string> Keys;
};

TEST_F(KeysE2e, TypingOverSelectedCellsCreatesAnAppointmentAndAClickElsewhereStoresIt) {
  ASSERT_TRUE(WaitKeys("editing", "0"));
  const std::string appts = Keys["appts"];
  // Ann's column, 01:00 to 02:30: a click on the first cell, Shift+Down twice.
  const int x = RowHdrWidth + Widths[0] / 2;
  ClickAt(x, ColHdrHeight + 2 * RowHeight + RowHeight / 2);
  ASSERT_TRUE(WaitState("selstart", "0,2"));
  Xdo("key shift+Down shift+Down");
  ASSERT_TRUE(WaitState("selend", "0,4"));
  Xdo("type --delay 40 Lunch");
  ASSERT_TRUE(WaitKeys("editing", "1")) << "no editor after the first letter";
  ASSERT_NE(Keys["appts"], appts) << "no appointment created";
  // A click on another resource's empty cell leaves the editor.
  ClickAt(RowHdrWidth + Widths[0] + Widths[1] / 2, ColHdrHeight + 6 * RowHeight + 5);
  ASSERT_TRUE(WaitKeys("editing", "0"));
  const std::vector<std::string> posts = WaitPosts(2);
  ASSERT_EQ(posts.size(), 2u) << "created, then described: one post each";
  EXPECT_NE(posts[0].find(" 60 150 "), std::string::npos) << posts[0];
  EXPECT_NE(posts[1].find(" 60 150 Lunch"), std::string::npos) << posts[1];

  // The block shows where the cells were, the rest of the grid as it drew itself.
  TBitmap drawn;
  ScreenShowsTheFrame(drawn);
  const std::uint32_t empty = At(drawn, x, ColHdrHeight + 1 * RowHeight + RowHeight / 2);
  EXPECT_NE(At(drawn, x, ColHdrHeight + 3 * RowHeight + RowHeight / 2), empty)
      << "no block over 01:00 to 02:30";
}

TEST_F(KeysE2e, ADescriptionEditedInPlaceIsStoredAndAnEditAbandonedWithEscIsNot) {
  ASSERT_NO_FATAL_FAILURE(SelectAnnsAppt(0));
  Xdo("key alt+Return");
  ASSERT_TRUE(WaitKeys("editing", "1"));
  Xdo("key End");
  Xdo("type --delay 40 ' checked'");
  // A click on an empty cell of another resource leaves the editor.
  ClickAt(RowHdrWidth + Widths[0] + Widths[1] / 2, ColHdrHeight + RowHeight / 2);
  ASSERT_TRUE(WaitKeys("editing", "0"));
  ASSERT_EQ(WaitPosts(1).size(), 1u);
  EXPECT_EQ(Posts()[0].substr(Posts()[0].rfind(' ') + 1), "Ann_0_checked");

  // The next appointment: typed over, then abandoned.
  ASSERT_NO_FATAL_FAILURE(SelectAnnsAppt(1));
  Xdo("key alt+Return");
  ASSERT_TRUE(WaitKeys("editing", "1"));
  TRect editor;
  char comma;
  std::istringstream(Keys["editor"]) >> editor.Left >> comma >> editor.Top >> comma >>
      editor.Right >> comma >> editor.Bottom;
  editor.Right += editor.Left;
  editor.Bottom += editor.Top;
  Xdo("type --delay 40 lost");
  auto shot = Screenshot();
  Xdo("key Escape");
  ASSERT_TRUE(WaitKeys("editing", "0"));
  EXPECT_EQ(Keys["seldesc"], "Ann_1");
  EXPECT_EQ(WaitPosts(2, 500).size(), 1u) << "an abandoned edit is not posted";
  // After Esc the screen shows the grid's own frame, without what was typed.
  ASSERT_GT(editor.Width(), 0);
  TBitmap drawn;
  ScreenShowsTheFrame(drawn);
  int gone = 0;
  for (int y = editor.Top; y < editor.Bottom; ++y)
    for (int x = editor.Left; x < editor.Right; ++x)
      if (shot->Pixel(GridX + x, GridY + y) != At(drawn, x, y)) ++gone;
  EXPECT_GT(gone, 0) << "the typed text showed in the editor and is gone after Esc";
}

TEST_F(KeysE2e, AnAppointmentMovedByTheKeyboardIsPostedOnceAtItsNewTime) {
  ASSERT_NO_FATAL_FAILURE(SelectAnnsAppt(0));
  // Esc abandons a move; Ctrl+M, two rows down and Enter moves it an hour on.
  Xdo("key ctrl+m Down Escape");
  Xdo("key ctrl+m Down Down Return");
  const std::vector<std::string> posts = WaitPosts(1);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0], "Ann0 540 630 Ann_0");
  EXPECT_EQ(WaitPosts(2, 300).size(), 1u) << "posted once";
  TBitmap drawn;
  ScreenShowsTheFrame(drawn);
  // Where it was (08:15) Ann's column looks like Cy's, which is empty then, with no
  // outline left over; where it is now (09:45) it does not.
  int top = -1;
  for (auto l = Lines.rbegin(); l != Lines.rend() && top < 0; ++l)
    if (l->rfind("state top=", 0) == 0) top = std::stoi(l->substr(10));
  auto y = [&](int Row) { return ColHdrHeight + (Row - top) * RowHeight + RowHeight / 2; };
  const int ann = RowHdrWidth + 40, cy = RowHdrWidth + Widths[0] + Widths[1] + 40;
  EXPECT_EQ(At(drawn, ann, y(16)), At(drawn, cy, y(16)));
  EXPECT_NE(At(drawn, ann, y(19)), At(drawn, cy, y(19)));
}

TEST_F(KeysE2e, CtrlInsertAndCtrlDeleteChangeTheRows) {
  ClickAt(RowHdrWidth + Widths[0] / 2, ColHdrHeight + RowHeight / 2);
  ASSERT_TRUE(WaitState("focus", "0,0"));
  TBitmap before;
  ScreenShowsTheFrame(before);
  Xdo("key ctrl+Insert");
  ASSERT_TRUE(WaitState("rows", "72")) << "20-minute rows";
  ASSERT_TRUE(WaitKeys("gran", "20"));
  TBitmap finer;
  ScreenShowsTheFrame(finer);
  // The row header shows 20-minute rows now: its labels and ticks stand elsewhere.
  int changed = 0;
  for (int y = ColHdrHeight; y < GridH - 20; ++y)
    if (At(before, RowHdrWidth / 2, y) != At(finer, RowHdrWidth / 2, y)) ++changed;
  EXPECT_GT(changed, 0) << "the row header did not change";
  Xdo("key ctrl+Delete ctrl+Delete");
  ASSERT_TRUE(WaitState("rows", "24")) << "hour rows";
  ASSERT_TRUE(WaitKeys("gran", "60"));
  Xdo("key ctrl+shift+Insert");
  Xdo("key ctrl+Delete");
  Sleep(200);
  EXPECT_FALSE(NextState(300)) << "nothing changes: " << State["rows"];
  EXPECT_EQ(Keys["gran"], "60");
}

} // namespace
} // namespace korva::host::test
