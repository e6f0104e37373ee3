// Menus, tab orders and an unpublished property in form files.
#include "host/controls/Controls.h"
#include "host/controls/Forms.h"
#include "host/controls/Menus.h"
#include "host/core/Exception.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/FormFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace korva::host;

namespace {

// Saves a form with a popup menu, compares the text, builds a second form from it and then loads
// the same text into that second form once more.
TEST(MenuForms, AMenuWithItsItemsAndTheControlsUsingItComeBack) {
  TForm form(nullptr);
  form.SetName("Form1");
  auto* menu = New<TPopupMenu>(&form);
  menu->SetName("GridMenu");
  menu->SetAutoPopup(false);
  // A registry of its own, so "NewClick" can be found on reading only because the options below
  // pass this registry along.
  TEventRegistry handlers;
  handlers.Register<TNotifyEvent>("NewClick", [](TObject*) {});
  auto* second = New<TMenuItem>(&form); // created first, shown second: menu order wins
  second->SetName("DeleteItem");
  second->SetCaption("&Delete");
  second->SetShortCut(ShortCut(VK_DELETE, {}));
  second->SetEnabled(false);
  auto* first = New<TMenuItem>(&form);
  first->SetName("NewItem");
  first->SetCaption("&New");
  first->SetChecked(true);
  first->SetDefault(true);
  first->OnClick = handlers.Handler<TNotifyEvent>("NewClick");
  menu->Add(second);
  // Inserting at 0 puts NewItem before DeleteItem, although DeleteItem was created and added
  // first. With the line appended next, the menu order is NewItem, DeleteItem, Line1.
  menu->Insert(0, first);
  auto* line = menu->AddItem("-");
  line->SetName("Line1");
  auto* grid = new TCustomControl(&form);
  grid->SetName("Grid");
  grid->SetParent(&form);
  grid->SetPopupMenu(menu);
  grid->SetDragKind(dkDock);

  const std::string text = SaveComponentToString(form);
  // The items stand inside the menu's object, in menu order, although two of them were created
  // with the form as owner. Only settings that differ from the defaults have a line: Enabled
  // appears for DeleteItem alone, Checked for NewItem alone. ShortCut = 46 is the value of
  // VK_DELETE with no modifier keys.
  EXPECT_NE(text.find("  object GridMenu: TPopupMenu\n"
                      "    AutoPopup = False\n"
                      "    object NewItem: TMenuItem\n"
                      "      Caption = '&New'\n"
                      "      Checked = True\n"
                      "      Default = True\n"
                      "      OnClick = NewClick\n"
                      "    end\n"
                      "    object DeleteItem: TMenuItem\n"
                      "      Caption = '&Delete'\n"
                      "      Enabled = False\n"
                      "      ShortCut = 46\n"
                      "    end\n"
                      "    object Line1: TMenuItem\n"
                      "      Caption = '-'\n"
                      "    end\n"
                      "  end\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("    DragKind = dkDock\n"), std::string::npos) << text;
  // A link to another component is written as that component's name.
  EXPECT_NE(text.find("    PopupMenu = GridMenu\n"), std::string::npos) << text;

  TReadOptions options;
  options.Handlers = &handlers;
  std::unique_ptr<TComponent> copy = CreateComponentFromString(text, options);
  // Saving the copy must give the same text again, which also covers the properties not checked
  // one by one below.
  EXPECT_EQ(SaveComponentToString(*copy), text);
  auto* m = dynamic_cast<TPopupMenu*>(copy->FindComponent("GridMenu"));
  auto* g = dynamic_cast<TControl*>(copy->FindComponent("Grid"));
  ASSERT_TRUE(m && g);
  // The link must lead to the menu made for the copy, not to the one in the original form, which
  // is still alive here.
  EXPECT_EQ(g->PopupMenu(), m);
  ASSERT_EQ(m->Count(), 3);
  EXPECT_EQ(m->Items(0)->Caption(), "&New");
  EXPECT_TRUE(static_cast<bool>(m->Items(0)->OnClick));
  EXPECT_EQ(m->Items(1)->ShortCut(), VK_DELETE);
  // The file holds nothing but the caption '-' for this item, and that is enough to make it a line
  // again.
  EXPECT_TRUE(m->Items(2)->IsLine());
  // An item read from inside a menu's object is owned by the menu, not by the form.
  EXPECT_EQ(m->Items(1)->Owner(), m);

  // Reading into a form that has the menu already fills it in place.
  LoadComponentFromString(*copy, text, options);
  // The items are matched with the ones already there; adding them again would make 6.
  EXPECT_EQ(m->Count(), 3);
}

TEST(MenuForms, TabOrdersComeBackWhateverOrderTheFileNamesThemIn) {
  TForm form(nullptr);
  form.SetName("Form1");
  std::vector<TCustomControl*> made;
  for (const char* name : {"A", "B", "C", "D"}) {
    auto* c = new TCustomControl(&form);
    c->SetName(name);
    c->SetParent(&form);
    made.push_back(c);
  }
  // Reversed: the last one read goes first.
  for (int i = 0; i < 4; ++i) made[static_cast<std::size_t>(3 - i)]->SetTabOrder(i);
  // D now has tab order 0, C 1, B 2 and A 3, the reverse of the order in which the controls were
  // created.
  const std::string text = SaveComponentToString(form);
  std::unique_ptr<TComponent> copy = CreateComponentFromString(text);
  for (const char* name : {"A", "B", "C", "D"}) {
    auto* original = dynamic_cast<TWinControl*>(form.FindComponent(name));
    auto* read = dynamic_cast<TWinControl*>(copy->FindComponent(name));
    ASSERT_TRUE(read);
    // Compared with the original control instead of a fixed number, so the check holds for
    // whatever order the loop above set.
    EXPECT_EQ(read->TabOrder(), original->TabOrder()) << name << "\n" << text;
  }
}

/// A control class that does not publish its base's Caption.
class TNoCaption : public TCustomControl {
public:
  explicit TNoCaption(TComponent* AOwner) : TCustomControl(AOwner) {}
};
// The initializer of this constant does the registration, so it happens once and before the test
// below looks the class up. Unpublish affects TNoCaption alone; TCustomControl still publishes its
// Caption.
const bool NoCaptionRegistered = [] {
  RegisterClass<TNoCaption, TCustomControl>().Unpublish("Caption");
  return true;
}();

TEST(MenuForms, AClassLeavesOutAPropertyItsBasePublishes) {
  ASSERT_TRUE(NoCaptionRegistered);
  const TClassInfo* info = FindClass("TNoCaption");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->FindProperty("caption"), nullptr);
  EXPECT_NE(info->FindProperty("Color"), nullptr);
  EXPECT_NE(FindClass("TCustomControl")->FindProperty("Caption"), nullptr);
  // The lookup and the list are separate ways to reach a property, so the list is checked as well.
  for (const TPropInfo* p : info->Properties()) EXPECT_NE(p->Name, "Caption");

  TNoCaption c(nullptr);
  c.SetName("Grid1");
  // The caption can still be set in code. It gets a value here so that its absence from the text
  // comes from Unpublish and not from an empty default.
  c.SetCaption("not written");
  const std::string text = SaveComponentToString(c);
  EXPECT_EQ(text.find("Caption ="), std::string::npos) << text;
  try {
    // Reading is as strict as writing: a line for the property left out is an error that names it,
    // not a line to skip.
    CreateComponentFromString("object Grid1: TNoCaption\n  Caption = 'x'\nend\n");
    ADD_FAILURE() << "a Caption line was read";
  } catch (const EFilerError& e) {
    EXPECT_NE(std::string(e.what()).find("Caption"), std::string::npos) << e.what();
  }
}

} // namespace
