// Popup menus driven as a user would: a right click opens a control's menu, the pointer
// and the keyboard choose an item, a click outside or Escape closes it.
#include "tests/support/Fixture.h"
#include "tests/support/Golden.h"

#include "host/controls/Menus.h"

#include <string>
#include <vector>

namespace korva::host::test {
namespace {

class Menus : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = NewForm(100, 100, 300, 200);
    Grid = new TCustomControl(Form);
    Grid->SetBounds(10, 10, 200, 150);
    Grid->SetParent(Form);
    Grid->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
      Log.push_back("grid down");
    };
    Menu = New<TPopupMenu>(Form);
    auto item = [this](const std::string& Caption) {
      return Menu->AddItem(Caption, [this, Caption](TObject*) {
        Log.push_back("click " + Caption + (Menu->IsOpen() ? " (open)" : ""));
      });
    };
    item("&Open")->SetShortCut(ShortCut('O', {ssCtrl}));
    item("-");
    item("Disabled")->SetEnabled(false);
    item("Hidden")->SetVisible(false);
    item("&Close")->SetChecked(true);
    Menu->OnPopup = [this](TObject*) { Log.push_back("popup"); };
    Grid->SetPopupMenu(Menu);
    Pump();
  }

  /// Right click at a point of the grid (client coordinates).
  void RightClick(int X, int Y) {
    TPoint p = Grid->ClientToScreen(Point(X, Y));
    B->Click(p.X, p.Y, mbRight);
    Pump();
  }
  /// Screen point in the middle of item I of the open menu.
  TPoint ItemPoint(int I) {
    TControl* w = Menu->MenuWindow();
    int open = Menu->HighlightIndex();
    // Find the row by moving the pointer down the window until the item lights.
    for (int y = 0; y < w->Height(); ++y) {
      B->MoveTo(w->Left() + w->Width() / 2, w->Top() + y);
      Pump();
      if (Menu->HighlightIndex() == I) return Point(w->Left() + w->Width() / 2, w->Top() + y + 3);
    }
    ADD_FAILURE() << "no row for item " << I << " (highlight was " << open << ")";
    return {};
  }
  void Key(std::uint16_t K) {
    B->KeyDown(K);
    B->KeyUp(K);
    Pump();
  }

  TForm* Form = nullptr;
  TCustomControl* Grid = nullptr;
  TPopupMenu* Menu = nullptr;
  std::vector<std::string> Log;
};

TEST_F(Menus, ARightClickOpensTheMenuAtThePointerAndAClickChoosesAnItemOnceClosed) {
  RightClick(20, 30);
  ASSERT_TRUE(Menu->IsOpen());
  EXPECT_EQ(Menu->PopupComponent(), Grid);
  TPoint at = Grid->ClientToScreen(Point(20, 30));
  EXPECT_EQ(Menu->MenuWindow()->Left(), at.X);
  EXPECT_EQ(Menu->MenuWindow()->Top(), at.Y);
  EXPECT_EQ(B->GrabWindow(), Menu->MenuWindow()->Handle());
  EXPECT_EQ(Menu->HighlightIndex(), -1);

  TPoint p = ItemPoint(4);
  EXPECT_EQ(Menu->HighlightIndex(), 4);
  B->Click(p.X, p.Y);
  Pump();
  EXPECT_FALSE(Menu->IsOpen());
  EXPECT_EQ(B->GrabWindow(), 0u);
  // The press went to the menu, not to the grid under it; the handler ran after closing.
  EXPECT_EQ(Log, (std::vector<std::string>{"grid down", "popup", "click &Close"}));
}

TEST_F(Menus, DisabledItemsAndSeparatorsChooseNothingAndAClickOutsideCloses) {
  RightClick(20, 30);
  TPoint disabled = ItemPoint(2);
  B->Click(disabled.X, disabled.Y);
  Pump();
  EXPECT_TRUE(Menu->IsOpen());
  // The separator: the rows between the first item and the disabled one light nothing.
  TPoint sep = ItemPoint(0);
  while (Menu->HighlightIndex() == 0) {
    B->MoveTo(sep.X, ++sep.Y);
    Pump();
  }
  EXPECT_EQ(Menu->HighlightIndex(), -1);
  B->Click(sep.X, sep.Y);
  Pump();
  EXPECT_TRUE(Menu->IsOpen());

  // Outside: over the grid, which does not see the press.
  B->Click(Grid->ClientToScreen(Point(190, 140)).X, Grid->ClientToScreen(Point(190, 140)).Y);
  Pump();
  EXPECT_FALSE(Menu->IsOpen());
  EXPECT_EQ(Log, (std::vector<std::string>{"grid down", "popup"}));
  // The next click reaches the grid again.
  B->Click(Grid->ClientToScreen(Point(5, 5)).X, Grid->ClientToScreen(Point(5, 5)).Y);
  Pump();
  EXPECT_EQ(Log.back(), "grid down");
}

TEST_F(Menus, TheKeyboardMovesOverTheItemsAndChooses) {
  struct Case {
    std::vector<std::uint16_t> Keys;
    char32_t Char;      // typed after the keys (0: none)
    bool Open;          // the menu is still open afterwards
    int Highlight;      // the lit item then
    std::string Chosen; // the item whose OnClick ran, "" for none
  };
  const Case cases[] = {
      {{VK_DOWN, VK_RETURN}, 0, false, -1, "&Open"},
      {{VK_DOWN, VK_DOWN}, 0, true, 2, ""},                  // over the separator
      {{VK_DOWN, VK_DOWN, VK_RETURN}, 0, true, 2, ""},       // a disabled item stays
      {{VK_DOWN, VK_DOWN, VK_DOWN}, 0, true, 4, ""},         // over the hidden item
      {{VK_UP}, 0, true, 4, ""},                             // round from the top
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 0, true, 0, ""}, // and from the end
      {{VK_END, VK_SPACE}, 0, false, -1, "&Close"},
      {{VK_RETURN}, 0, true, -1, ""}, // nothing lit yet
      {{VK_DOWN, VK_ESCAPE}, 0, false, -1, ""},
      {{}, U'c', false, -1, "&Close"}, // the letter after "&"
      {{}, U'x', true, -1, ""},        // no item has x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Menu->CloseMenu();
    Log.clear();
    Menu->Popup(300, 300);
    Pump();
    for (std::uint16_t k : c.Keys) Key(k);
    if (c.Char) {
      B->Char(c.Char);
      Pump();
    }
    EXPECT_EQ(Menu->IsOpen(), c.Open);
    EXPECT_EQ(Menu->HighlightIndex(), c.Highlight);
    std::vector<std::string> want{"popup"};
    if (!c.Chosen.empty()) want.push_back("click " + c.Chosen);
    EXPECT_EQ(Log, want);
  }
}

TEST_F(Menus, AShortcutChoosesItsItemWhileTheFocusIsOnTheControlOrAChild) {
  Menu->Items(2)->SetShortCut(ShortCut(VK_F2, {})); // the disabled item
  auto* child = new TCustomControl(Grid);
  child->SetBounds(5, 5, 40, 40);
  child->SetParent(Grid);
  child->OnKeyDown = [this](TObject*, std::uint16_t& K, TShiftState) {
    Log.push_back("key " + std::to_string(K));
  };
  child->SetFocus();
  Pump();
  B->KeyDown(VK_CONTROL);
  Key('O');
  B->KeyUp(VK_CONTROL);
  Key('O');   // without Ctrl: the control's
  Key(VK_F2); // the item is disabled: the control's
  EXPECT_FALSE(Menu->IsOpen());
  EXPECT_EQ(Log, (std::vector<std::string>{"key 17", "click &Open", "key 79", "key 113"}));
}

TEST_F(Menus, ARightClickOnAChildWithoutAMenuShowsItsParentsMenu) {
  auto* child = new TCustomControl(Form);
  child->SetBounds(5, 5, 40, 40);
  child->SetParent(Form);
  Grid->SetPopupMenu(nullptr);
  Form->SetPopupMenu(Menu);
  TPoint p = child->ClientToScreen(Point(3, 3));
  B->Click(p.X, p.Y, mbRight);
  Pump();
  EXPECT_TRUE(Menu->IsOpen());
  EXPECT_EQ(Menu->PopupComponent(), Form);

  Menu->CloseMenu();
  Menu->SetAutoPopup(false);
  B->Click(p.X, p.Y, mbRight);
  Pump();
  EXPECT_FALSE(Menu->IsOpen());
}

TEST_F(Menus, AMenuNearTheScreenEdgeOpensTowardsTheInsideAndAFreedMenuLeavesNoReference) {
  Menu->Popup(790, 590);
  Pump();
  TControl* w = Menu->MenuWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Left(), 790 - w->Width());
  EXPECT_EQ(w->Top(), 590 - w->Height());

  // An item handler that frees the menu (and its window) it was chosen from.
  Menu->Items(0)->OnClick = [this](TObject*) {
    Free(Menu);
    Log.push_back("freed");
  };
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(Log, (std::vector<std::string>{"popup", "freed"}));
  EXPECT_EQ(Grid->PopupMenu(), nullptr);
  EXPECT_EQ(B->GrabWindow(), 0u);
  RightClick(20, 30); // nothing to show
}

TEST_F(Menus, ItemsLeaveTheirMenuWhenFreedOrMovedAndShortcutsReadAsText) {
  TMenuItem* open = Menu->Items(0);
  TMenuItem* disabled = Menu->Items(2);
  Free(disabled);
  EXPECT_EQ(Menu->Count(), 4);
  auto* other = New<TPopupMenu>(Form);
  other->Insert(0, open);
  EXPECT_EQ(open->Menu(), other);
  EXPECT_EQ(open->Owner(), other);
  EXPECT_EQ(Menu->IndexOf(open), -1);
  EXPECT_EQ(Menu->Count(), 3);
  other->Remove(open);
  EXPECT_EQ(open->Owner(), nullptr);
  Free(open);

  const std::pair<TShortCut, const char*> keys[] = {
      {ShortCut('O', {ssCtrl}), "Ctrl+O"},
      {ShortCut(VK_DELETE, {}), "Del"},
      {ShortCut(VK_F2, {ssShift, ssAlt}), "Shift+Alt+F2"},
      {ShortCut('1', {ssCtrl, ssShift}), "Ctrl+Shift+1"},
      {0, ""},
  };
  for (auto [key, text] : keys) EXPECT_EQ(ShortCutToText(key), text);
}

// An open menu: a checked item, a separator, a greyed item, the highlighted item with its
// shortcut right-aligned, and a default item in bold.
TEST_F(Menus, AnOpenMenuLooksLikeAMenu) {
  Menu->Items(0)->SetDefault(true);
  Menu->AddItem("Delete appointment", {}, ShortCut(VK_DELETE, {}));
  Menu->Popup(50, 50);
  Pump();
  Key(VK_END); // lights the new last item
  ASSERT_NE(Menu->MenuWindow(), nullptr);
  EXPECT_TRUE(MatchesGolden(*Menu->MenuWindow()->OwnSurface()->Buffer, "controls/popup-menu", 8));
}

} // namespace
} // namespace korva::host::test
