// A grid in a form file: what it writes, what comes back, what happens while it loads,
// and what a damaged file leaves.
#include "DaysTestUtil.h"

#include "host/controls/Menus.h"
#include "host/core/Guard.h"
#include "host/stream/FormFile.h"

namespace korva::test {
namespace {

// Fixture for saving a form to text, reading it back and comparing the copy with the original. The
// server of the original and the server of the copy both end up in NeedAppts on this object, so
// Needed and ConnectedWhileLoading collect from both. A test that counts the requests of the copy
// has to clear Needed between saving and Reload.
class FormFiles : public DaysTest {
protected:
  /// A form F1 with a server Server1 and a grid Days1 on it, owned by the application.
  void MakeForm() {
    F = Application().CreateForm<host::TForm>();
    F->SetName("F1");
    FServer = host::New<TKORVAServer>(F);
    FServer->SetName("Server1");
    // The handler carries a name because a file can hold only a name, not a lambda. The same name
    // is registered in Handlers below, which is how the server of the copy gets its event back;
    // the two strings must stay equal.
    FServer->OnNeedAppts = host::NamedHandler<void(TObject*, TKORVASched*)>(
        "F1NeedAppts", [this](TObject* S, TKORVASched* Sched) { NeedAppts(S, Sched); });
    G = new TKORVADays(F);
    G->SetName("Days1");
    G->SetParent(F);
    G->SetServer(FServer);
    Handlers.Register<TSchedEvent>("F1NeedAppts",
                                   [this](TObject* S, TKORVASched* Sched) { NeedAppts(S, Sched); });
  }
  /// Loads the schedule and notes whether any grid holding it was still loading.
  void NeedAppts(TObject* Sender, TKORVASched* Sched) {
    // The cast passes over connected controls that are not grids. The flag is set here and not
    // reset, so a single early connection anywhere in a test is enough to be noticed.
    for (int i = 0; i < Sched->ConControlCount(); ++i)
      if (auto* g = dynamic_cast<TKORVADays*>(Sched->GetConControl(i)); g && g->IsLoading())
        ConnectedWhileLoading = true;
    // The date is cut to its whole day number, so an entry is the schedule name followed directly
    // by that number, in the order of the requests.
    Needed.push_back(Sched->SchedName() + std::to_string(static_cast<int>(Sched->SchedDate())));
    Load(*static_cast<TKORVAServer*>(Sender), Sched);
  }
  // The caller owns the returned tree, which is separate from F, so the original and the copy can
  // be compared side by side.
  std::unique_ptr<host::TComponent> Reload(const std::string& Text) {
    host::TReadOptions options;
    options.Handlers = &Handlers;
    return host::CreateComponentFromString(Text, options);
  }
  // Null when the form has no Days1 or it is of another type, so callers assert the result before
  // using it.
  static TKORVADays* GridOf(host::TComponent& Form) {
    return dynamic_cast<TKORVADays*>(Form.FindComponent("Days1"));
  }

  // These three stay null until MakeForm runs; tests that work on a lone grid do without them.
  host::TForm* F = nullptr;
  TKORVAServer* FServer = nullptr;
  TKORVADays* G = nullptr;
  host::TEventRegistry Handlers;
  std::vector<std::string> Needed;
  bool ConnectedWhileLoading = false;
};

TEST_F(FormFiles, DefaultsAreLeftOutAndEveryChangeComesBack) {
  MakeForm();
  const std::string fresh = host::SaveComponentToString(*F);
  // The two spaces in front match a property at any depth, since deeper lines only have more of
  // them, and keep a longer name that merely contains the word from matching. The search covers
  // the whole form, not just the grid.
  for (const char* absent : {"ColHdrHeight", "RowHdrWidth", "Granularity", "Caption", "Options",
                             "Template.ActiveTemplate", "Cols"})
    EXPECT_EQ(fresh.find(std::string("  ") + absent), std::string::npos) << absent << fresh;
  EXPECT_NE(fresh.find("  LeftCol = -1"), std::string::npos) << "always written";

  Put("a", "A", Day, At(10, 0), Day, At(11, 0));
  G->SetBounds(0, 0, 500, 400);
  G->SetColHdrHeight(41);
  G->SetRowHdrWidth(90);
  G->SetGranularity(15);
  G->SetOptions(G->Options() + agoQuickEntry - agoShowPics);
  G->SetGrouping(grResource);
  // Automatic sizing goes off before column 1 gets its width of 70, so that the width written is
  // the one set here.
  G->SetAutoSizeCols(false);
  G->Cols()->Add()->SetSchedule("A", Day);
  G->Cols()->Add()->SetSchedule("B", Day + 1);
  G->Cols()->Add()->SetSchedule("A", Day + 2);
  G->Cols()->Items(1)->SetWidth(70);
  G->SetTopRow(20);
  // This has to follow the columns: a grid without columns accepts no LeftCol but -1.
  G->SetLeftCol(1);
  G->SetDateFormat("yyyy-mm-dd");
  G->PrimeTime()->SetEndTime(At(19, 0));
  const std::string text = host::SaveComponentToString(*F);
  // Connecting the original's columns has filled the list as well; what follows must count the
  // copy's requests alone.
  Needed.clear();

  auto copy = Reload(text);
  TKORVADays* g = GridOf(*copy);
  ASSERT_NE(g, nullptr);
  // Equal text also covers properties that have no check of their own below.
  EXPECT_EQ(host::SaveComponentToString(*copy), text);
  EXPECT_EQ(g->ColHdrHeight(), 41);
  EXPECT_EQ(g->RowHdrWidth(), 90);
  EXPECT_EQ(g->Granularity(), 15);
  EXPECT_EQ(g->TopRow(), 20);
  EXPECT_EQ(g->LeftCol(), 1);
  EXPECT_EQ(g->VertScrollBar()->Position(), 20);
  EXPECT_EQ(g->HorzScrollBar()->Position(), 1);
  EXPECT_EQ(g->Options(), G->Options());
  ASSERT_EQ(g->Cols()->Count(), 3);
  EXPECT_EQ(g->Cols()->Items(1)->Width(), 70);
  EXPECT_EQ(g->Cols()->Items(2)->Title(), "2024-03-12");
  EXPECT_EQ(g->Cols()->Items(1)->GroupTitle(), "B");
  EXPECT_EQ(g->PrimeTime()->EndTime(), At(19, 0));
  // The columns connected once the file was read, one request per schedule.
  EXPECT_FALSE(ConnectedWhileLoading);
  EXPECT_EQ(Needed,
            (std::vector<std::string>{"A" + std::to_string(Day), "B" + std::to_string(Day + 1),
                                      "A" + std::to_string(Day + 2)}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(g->Cols()->Items(i)->Connected());
  // 10:00 is row 40 at 15 minutes a row (600 / 15), so this also shows that the map was built with
  // the granularity read.
  EXPECT_EQ(g->Cols()->Items(0)->LocateMapCol(g->Server()->FindAppt("a"), 40), 1);
  EXPECT_EQ(g->Cols()->LastCount(), 3) << "the columns read are not new ones";
}

// A server or menu made in code without a name is no reason not to save the layout: the
// file names what has a name and leaves the rest to the code that made it.
TEST_F(FormFiles, AGridWithAServerOrMenuWithoutANameSavesTheRest) {
  MakeForm();
  G->SetRowHeight(33);
  auto* menu = new host::TPopupMenu(F);
  G->SetPopupMenu(menu);
  auto* loose = host::New<TKORVAServer>(nullptr);
  // The loose server has no owner to free it, and the guard also runs when an ASSERT leaves the
  // test early.
  host::TScopeExit freeLoose([&] { host::Free(loose); });
  struct {
    bool NamedServer, NamedMenu;
  } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.NamedServer << c.NamedMenu);
    // The server case swaps between two objects, while the menu case renames one object that stays
    // attached.
    G->SetServer(c.NamedServer ? FServer : loose);
    menu->SetName(c.NamedMenu ? "Menu1" : "");
    std::string text;
    ASSERT_NO_THROW(text = host::SaveComponentToString(*F));
    // The search includes the indent and the line end, so a reference with an empty or different
    // name does not count as found.
    EXPECT_EQ(text.find("    Server = Server1\n") != std::string::npos, c.NamedServer) << text;
    EXPECT_EQ(text.find("    PopupMenu = Menu1\n") != std::string::npos, c.NamedMenu) << text;
    EXPECT_NE(text.find("    RowHeight = 33\n"), std::string::npos);
    auto copy = Reload(text);
    TKORVADays* g = GridOf(*copy);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->RowHeight(), 33);
    EXPECT_EQ(g->Server() != nullptr, c.NamedServer);
    EXPECT_EQ(g->PopupMenu() != nullptr, c.NamedMenu);
  }
}

TEST_F(FormFiles, AnActiveTemplateComesBackWithItsDaysAndRebuildsOnce) {
  MakeForm();
  TKORVADaysTemplate* t = G->Template();
  t->SetLinearName("A");
  t->SetLinearStartDate(Day);
  t->SetLinearDayCount(4);
  // The template creates the four columns here, which is what makes the LeftCol of 2 below a valid
  // position.
  t->SetActiveTemplate(agtLinear);
  G->SetLeftCol(2);
  const std::string text = host::SaveComponentToString(*F);
  Needed.clear();
  auto copy = Reload(text);
  TKORVADays* g = GridOf(*copy);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Template()->ActiveTemplate(), agtLinear);
  EXPECT_EQ(g->Template()->LinearDayCount(), 4) << "the end date read did not change it";
  EXPECT_EQ(g->Template()->LinearStartDate(), Day);
  // The end date is inclusive: four days from Day end on Day + 3.
  EXPECT_EQ(g->Template()->LinearEndDate(), Day + 3);
  ASSERT_EQ(g->Cols()->Count(), 4);
  EXPECT_EQ(static_cast<int>(g->Cols()->Items(3)->SchedDate()), Day + 3);
  EXPECT_EQ(g->LeftCol(), 2) << "the scroll position survives the rebuild";
  // One request for each of the four days. A second rebuild that loaded the schedules again would
  // push the number past four.
  EXPECT_EQ(Needed.size(), 4u);
  EXPECT_FALSE(ConnectedWhileLoading);
  EXPECT_EQ(host::SaveComponentToString(*copy), text);
}

TEST_F(FormFiles, PrimeTimeIsCheckedOnlyOnceLoaded) {
  const std::string text = "object Days1: TKORVADays\n"
                           "  PrimeTime.StartTime = 0.75\n" // 18:00, after the default end
                           "  PrimeTime.EndTime = 0.875\n"
                           "end\n";
  auto c = host::CreateComponentFromString(text);
  auto* g = dynamic_cast<TKORVADays*>(c.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->PrimeTime()->StartTime(), 0.75);
  EXPECT_EQ(g->PrimeTime()->EndTime(), 0.875);
  // After loading the order is enforced at once: 0.9 is 21:36, later than the end of 0.875, which
  // is 21:00.
  EXPECT_THROW(g->PrimeTime()->SetStartTime(0.9), EKORVADaysError);
}

TEST_F(FormFiles, ADamagedValueIsAReadErrorNamingItAndTheGridStaysAsItWas) {
  Grid->SetColHdrHeight(44);
  AddCols({{"A", Day}, {"B", Day}});
  const std::string before = host::SaveComponentToString(*Grid);
  // Line is the damaged property as it stands in the file, and Names is the word the error message
  // must contain. LeftCol = 5 is a well-formed number that fails because the grid has just two
  // columns.
  struct Case {
    const char* Line;
    const char* Names;
  } cases[] = {
      {"  Granularity = 90\n", "Granularity"},
      {"  ColHdrHeight = 'high'\n", "ColHdrHeight"},
      {"  Options = [agoSizeCols, agoFly]\n", "Options"},
      {"  Grouping = grSideways\n", "Grouping"},
      {"  LeftCol = 5\n", "LeftCol"},
      {"  Cols = <\n    item\n      SchedName = 'A'\n      Width = 0\n    end\n  >\n", "Width"},
      {"  Template.LinearDayCount = 0\n", "LinearDayCount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // The valid RowHdrWidth comes before the damaged line, so the comparison with the earlier text
    // shows that values already read are undone too.
    const std::string text =
        std::string("object Days1: TKORVADays\n  RowHdrWidth = 60\n") + c.Line + "end\n";
    try {
      host::LoadComponentFromString(*Grid, text);
      ADD_FAILURE() << "read without an error";
    } catch (const host::EReadError& e) {
      EXPECT_NE(e.Message().find(c.Names), std::string::npos) << e.Message();
    }
    EXPECT_EQ(host::SaveComponentToString(*Grid), before);
    EXPECT_FALSE(Grid->IsLoading());
    EXPECT_TRUE(Col(1)->Connected());
  }
}

} // namespace
} // namespace korva::test
