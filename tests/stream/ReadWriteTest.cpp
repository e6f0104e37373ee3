// Writing components and reading them back: defaults, every kind of property, the loading
// state, references and events.
#include "host/stream/FormFile.h"
#include "host/stream/Writer.h"
#include "tests/stream/StreamTestClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

using namespace korva::host;
using namespace korva::streamtest;

namespace {

// Shared setup for the tests below. TThing keeps its trace, its load order and its count of live
// objects in static state, so each test starts by resetting the records and ends by checking that
// no TThing is left.
class FormFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // Called before each test of the fixture, so it has to stand being called repeatedly.
    RegisterStreamTestClasses();
    TThing::Trace().clear();
    TThing::LoadedOrder().clear();
    // Starts as true, so a test that checks it after reading fails only if something cleared it in
    // between.
    TThing::TreeLoadingInSetters() = true;
    // The handler captures this fixture object, which lasts for one test only, while the registry
    // outlives it. TearDown therefore has to unregister the name.
    Handlers().Register<TNotifyEvent>("FormChange", [this](TObject*) { ++Calls; });
  }
  void TearDown() override {
    Handlers().Unregister("FormChange");
    // The locals of a test body are gone by now, so a count above 0 means that a component was
    // never freed.
    EXPECT_EQ(TThing::Alive(), 0) << "a test left components behind";
  }

  // Creates a component from the text and hands it over as a T. The text must name a class that is
  // T or derives from it. Ownership moves from the base pointer to the returned one, so exactly
  // one of them frees the component.
  template <typename T = TThing> std::unique_ptr<T> Read(const std::string& Text) {
    std::unique_ptr<TComponent> c = CreateComponentFromString(Text);
    T* t = dynamic_cast<T*>(c.get());
    EXPECT_NE(t, nullptr);
    c.release();
    return std::unique_ptr<T>(t);
  }

  // Counts calls of the "FormChange" handler from the registry. The handler that FullThing assigns
  // under the same name does not touch it.
  int Calls = 0;
};

// A thing with every setting changed, two nested things and references among them.
std::unique_ptr<TThing> FullThing() {
  auto root = std::make_unique<TThing>(nullptr);
  root->SetName("Thing1");
  root->SetTag(-7);
  // The smallest int, written as a subtraction because 2147483648 does not fit an int and so
  // cannot simply be negated as an int literal.
  root->SetCount(-2147483647 - 1);
  root->SetEnabled(false);
  root->SetCaption("It's\r\n\"two\" lines \xC3\x84\xC3\xB6");
  root->SetRatio(1.0 / 3.0);
  root->SetWhen(45291.5625);
  root->SetColor(clRed);
  root->SetMode(tmFast);
  root->SetOptions({toB, toD});
  root->SetBig(std::numeric_limits<long long>::min());
  root->SetSmall(255);
  root->SetPercent(100);
  // Set before the delay on purpose of order: changing the units converts a delay already there,
  // so the 42 set next stays 42.
  root->SetUnits(tuCentiseconds);
  root->Settings()->SetDelay(42);
  root->Settings()->SetCaption("settings");
  root->Settings()->SetLimit(1, 99);
  TThingItem* a = root->Items()->Add();
  a->SetTitle("Room \xC3\x84");
  a->SetWidth(120);
  a->SetDay(45000);
  a->Settings()->SetDelay(7);
  // A second item that differs from a new one only in its width, so it is written with that single
  // line.
  root->Items()->Add()->SetWidth(0);
  root->Lines()->Add("first");
  // An empty entry in the middle must survive as '' and not be dropped from the list.
  root->Lines()->Add("");
  root->Lines()->Add("it's");
  root->Font()->SetName("DejaVu Serif");
  root->Font()->SetSize(12);
  root->Font()->SetColor(static_cast<TColor>(0x00123456));
  root->Font()->SetStyle({fsBold, fsStrikeOut});
  // Only the name goes into the file. The body is empty, so a call that gets counted after reading
  // must have come from the registered handler.
  root->OnChange = NamedHandler<void(TObject*)>("FormChange", [](TObject*) {});
  auto* child = new TThing(root.get());
  child->SetName("Child");
  child->SetColor(clBtnFace);
  // The empty set is not the default, which is {toA}, so it has to be written as [] to come back
  // empty.
  child->SetOptions({});
  auto* grandchild = new TThing(child);
  grandchild->SetName("Grand");
  grandchild->SetRatio(-0.0);
  // The three links form a ring: the root points to the grandchild, the grandchild to the child
  // and the child to the root. Reading has to resolve names both further down and further up in
  // the file.
  root->SetBuddy(grandchild);
  child->SetBuddy(root.get());
  grandchild->SetBuddy(child);
  return root;
}

} // namespace

TEST_F(FormFiles, NewComponentWritesOnlyItsHeader) {
  TThing t(nullptr);
  t.SetName("Thing1");
  // The name belongs to the header line, and everything else still has its default, so no property
  // line follows.
  EXPECT_EQ(SaveComponentToString(t), "object Thing1: TThing\nend\n");
  t.SetPercent(51);
  t.Font()->SetStyle({fsItalic});
  // A property of a nested object is written under a dotted name, and of the font only the changed
  // style appears. Percent = 51 is just one off its default of 50.
  EXPECT_EQ(SaveComponentToString(t),
            "object Thing1: TThing\n  Percent = 51\n  Font.Style = [fsItalic]\nend\n");
}

TEST_F(FormFiles, EverySettingChangedWritesReadableTextThatReadsBackEqual) {
  auto original = FullThing();
  std::string text = SaveComponentToString(*original);
  // Buddy is spelled as a path: Child.Grand from the root downwards, Thing1 for the root itself.
  // Units comes after Settings.Delay, which matters on reading. The font size of 12 is stored as
  // Height = -16, and Ratio gets as many digits as it needs to read back exactly.
  EXPECT_EQ(text, "object Thing1: TThing\n"
                  "  Tag = -7\n"
                  "  Count = -2147483648\n"
                  "  Enabled = False\n"
                  "  Caption = 'It''s'#13#10'\"two\" lines \xC3\x84\xC3\xB6'\n"
                  "  Ratio = 0.3333333333333333\n"
                  "  When = 45291.5625\n"
                  "  Color = clRed\n"
                  "  Mode = tmFast\n"
                  "  Options = [toB, toD]\n"
                  "  Big = -9223372036854775808\n"
                  "  Small = 255\n"
                  "  Percent = 100\n"
                  "  Settings.Delay = 42\n"
                  "  Settings.Caption = 'settings'\n"
                  "  Settings.LimitHigh = 99\n"
                  "  Units = tuCentiseconds\n"
                  "  Items = <\n"
                  "    item\n"
                  "      Title = 'Room \xC3\x84'\n"
                  "      Width = 120\n"
                  "      Day = 45000\n"
                  "      Settings.Delay = 7\n"
                  "    end\n"
                  "    item\n"
                  "      Width = 0\n"
                  "    end\n"
                  "  >\n"
                  "  Lines = (\n"
                  "    'first'\n"
                  "    ''\n"
                  "    'it''s'\n"
                  "  )\n"
                  "  Font.Color = $00123456\n"
                  "  Font.Height = -16\n"
                  "  Font.Name = 'DejaVu Serif'\n"
                  "  Font.Style = [fsBold, fsStrikeOut]\n"
                  "  Buddy = Child.Grand\n"
                  "  OnChange = FormChange\n"
                  "  object Child: TThing\n"
                  "    Color = clBtnFace\n"
                  "    Options = []\n"
                  "    Buddy = Thing1\n"
                  "    object Grand: TThing\n"
                  "      Ratio = -0\n"
                  "      Buddy = Child\n"
                  "    end\n"
                  "  end\n"
                  "end\n");

  auto copy = Read(text);
  // Equal text alone would not show a value that is lost in the same way on each save, so the
  // checks below look at the values themselves.
  EXPECT_EQ(SaveComponentToString(*copy), text);
  EXPECT_EQ(copy->Name(), "Thing1");
  EXPECT_EQ(copy->Tag(), -7);
  EXPECT_EQ(copy->Caption(), original->Caption());
  EXPECT_EQ(copy->Ratio(), 1.0 / 3.0);
  EXPECT_EQ(copy->Big(), std::numeric_limits<long long>::min());
  EXPECT_EQ(copy->Options(), (TThingOptions{toB, toD}));
  EXPECT_EQ(copy->Settings()->Delay(), 42) << "the stored units must not convert it again";
  EXPECT_EQ(copy->Settings()->GetLimit(1), 99);
  ASSERT_EQ(copy->Items()->Count(), 2);
  EXPECT_EQ(copy->Items()->Items(0)->Title(), "Room \xC3\x84");
  EXPECT_EQ(copy->Items()->Items(0)->Settings()->Delay(), 7);
  EXPECT_EQ(copy->Items()->Items(1)->Width(), 0);
  EXPECT_TRUE(copy->Lines()->Equals(*original->Lines()));
  EXPECT_EQ(copy->Font()->Size(), 12);
  EXPECT_EQ(copy->Font()->Style(), (TFontStyles{fsBold, fsStrikeOut}));
  auto* child = dynamic_cast<TThing*>(copy->FindComponent("Child"));
  ASSERT_NE(child, nullptr);
  auto* grand = dynamic_cast<TThing*>(child->FindComponent("Grand"));
  ASSERT_NE(grand, nullptr);
  // The links must lead to the components of the copy; the original tree is still alive and uses
  // the same names.
  EXPECT_EQ(copy->Buddy(), grand);
  EXPECT_EQ(child->Buddy(), copy.get());
  EXPECT_EQ(grand->Buddy(), child);
  // A comparison with 0.0 would accept either sign, so the sign bit is tested.
  EXPECT_TRUE(std::signbit(grand->Ratio()));
  ASSERT_TRUE(copy->OnChange);
  // Called directly to see which handler was bound: the empty one from FullThing would leave Calls
  // at 0.
  copy->OnChange(copy.get());
  EXPECT_EQ(Calls, 1) << "the handler comes from the registry";
}

TEST_F(FormFiles, OmittedPropertiesKeepTheirInitialValues) {
  auto t = Read("object T: TThing\n  Caption = 'only this'\nend");
  EXPECT_EQ(t->Caption(), "only this");
  EXPECT_EQ(t->Count(), 0);
  EXPECT_TRUE(t->Enabled());
  EXPECT_EQ(t->Ratio(), 1.5);
  EXPECT_EQ(t->Color(), clWindow);
  EXPECT_EQ(t->Mode(), tmSlow);
  EXPECT_EQ(t->Options(), TThingOptions{toA});
  EXPECT_EQ(t->Percent(), 50);
  EXPECT_EQ(t->Settings()->Delay(), 100);
  EXPECT_EQ(t->Font()->Name(), "DejaVu Sans");

  // Into an existing component: what the file does not mention stays as it was.
  TThing existing(nullptr);
  // Count and the item are set beforehand because the file mentions neither. Loading must leave
  // the 5 alone and must not clear the collection.
  existing.SetCount(5);
  existing.Items()->Add()->SetTitle("kept");
  LoadComponentFromString(existing, "object T: TThing\n  Ratio = 2\nend");
  EXPECT_EQ(existing.Count(), 5);
  EXPECT_EQ(existing.Ratio(), 2.0);
  EXPECT_EQ(existing.Items()->Count(), 1);
  EXPECT_EQ(existing.Name(), "T") << "a component without a name takes the file's";
}

TEST_F(FormFiles, ValuesInEverySpelling) {
  // Names of properties, booleans, enum values and handlers match in any case. $7FFFFFFF is
  // 2147483647; [toC, toa, toC] gives {toA, toC}, as a repeated member counts once; 'a' + 'b'#65
  // gives "abA", since 65 is the code of A. Font.Size can be read although saving writes
  // Font.Height.
  auto t = Read("object T: TThing\n"
                "  count = $7FFFFFFF\n"
                "  ENABLED = false\n"
                "  Color = $80000005\n"
                "  Mode = TMFAST\n"
                "  Options = [toC, toa, toC]\n"
                "  Ratio = -INF\n"
                "  When = 1e2\n"
                "  Caption = 'a' + 'b'#65\n"
                "  Font.Size = 20\n"
                "  Small = 0\n"
                "  OnChange = formchange\n"
                "end");
  EXPECT_EQ(t->Count(), 2147483647);
  EXPECT_FALSE(t->Enabled());
  EXPECT_EQ(t->Color(), clWindow);
  EXPECT_EQ(t->Mode(), tmFast);
  EXPECT_EQ(t->Options(), (TThingOptions{toA, toC}));
  EXPECT_EQ(t->Ratio(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(t->When(), 100.0);
  EXPECT_EQ(t->Caption(), "abA");
  EXPECT_EQ(t->Font()->Size(), 20);
  EXPECT_TRUE(t->OnChange);
  EXPECT_EQ(SaveComponentToString(*t).find("Color"), std::string::npos)
      << "$80000005 is clWindow, the default";

  // NaN differs from every number, the default included, so it must be written, and isnan is the
  // way to test it.
  auto n = Read("object T: TThing\n  Ratio = NAN\n  Color = clNone\nend");
  EXPECT_TRUE(std::isnan(n->Ratio()));
  EXPECT_NE(SaveComponentToString(*n).find("  Ratio = NAN\n  Color = clNone\n"), std::string::npos);
}

TEST_F(FormFiles, ReadingLoadsTheWholeTreeAppliesInFileOrderThenCallsLoaded) {
  // Buddy stands before Count and names A.B, which appears only further down, so the link cannot
  // be set at the moment its line is read.
  auto t = Read("object Root: TThing\n"
                "  Caption = 'c'\n"
                "  Buddy = A.B\n"
                "  Count = 3\n"
                "  object A: TThing\n"
                "    Count = 1\n"
                "    object B: TThing\n"
                "      Buddy = Root\n"
                "      Enabled = False\n"
                "    end\n"
                "  end\n"
                "end");
  EXPECT_TRUE(TThing::TreeLoadingInSetters());
  // The trace lists the setters as they ran. The plain properties follow the file through the
  // whole tree, and both Buddy links come last, when each component they could name exists.
  EXPECT_EQ(TThing::Trace(), (std::vector<std::string>{"Root.Caption", "Root.Count", "A.Count",
                                                       "B.Enabled", "Root.Buddy", "B.Buddy"}));
  // An owner gets its Loaded call before the components it owns.
  EXPECT_EQ(TThing::LoadedOrder(), (std::vector<std::string>{"Root", "A", "B"}));
  auto* a = dynamic_cast<TThing*>(t->FindComponent("A"));
  auto* b = dynamic_cast<TThing*>(a->FindComponent("B"));
  EXPECT_EQ(t->BuddyAtLoaded, b) << "references are resolved before Loaded";
  EXPECT_EQ(b->BuddyAtLoaded, t.get());
  for (TThing* c : {t.get(), a, b}) {
    EXPECT_FALSE(c->ComponentState().Contains(csLoading));
    EXPECT_FALSE(c->ComponentState().Contains(csReading));
    EXPECT_EQ(c->LoadedCalls, 1);
    // Root had several properties set, yet it recalculates once. A setter that did its work during
    // loading would raise this count.
    EXPECT_EQ(c->Recalcs, 1) << "setters defer their work to Loaded";
  }

  // Reading into an existing tree loads every component of it, mentioned or not, and
  // reads into an owned component of the named one rather than making another.
  TThing root(nullptr);
  root.SetName("Root");
  auto* kept = new TThing(&root);
  kept->SetName("Kept");
  auto* a2 = new TThing(&root);
  a2->SetName("A");
  TThing::LoadedOrder().clear();
  // The file mentions A but not Kept. A must be found by name and reused, so the root still has 2
  // components afterwards, and Kept must be loaded along with the rest.
  LoadComponentFromString(root,
                          "object Root: TThing\n  object A: TThing\n    Count = 9\n  end\nend");
  EXPECT_EQ(root.ComponentCount(), 2);
  EXPECT_EQ(a2->Count(), 9);
  // The file is checked on a scratch copy first (loaded too); the real tree comes last.
  ASSERT_GE(TThing::LoadedOrder().size(), 3u);
  // Only the last three entries belong to the real tree. Kept comes before A because it was
  // created first.
  EXPECT_EQ(std::vector<std::string>(TThing::LoadedOrder().end() - 3, TThing::LoadedOrder().end()),
            (std::vector<std::string>{"Root", "Kept", "A"}));
  // LoadedCalls belongs to each object, so the load of the scratch copy does not show up here.
  for (TThing* c : {&root, kept, a2}) EXPECT_EQ(c->LoadedCalls, 1);
}

TEST_F(FormFiles, UnitsReadAfterTheirValuesDoNotConvertThemAgain) {
  TThing t(nullptr);
  t.Settings()->SetDelay(500);
  // Changing the units converts the stored delay, here from 500 to 50. The file then holds
  // Settings.Delay = 50 followed by the units, and a second conversion on reading would turn the
  // 50 into 5.
  t.SetUnits(tuCentiseconds);
  ASSERT_EQ(t.Settings()->Delay(), 50);
  auto copy = Read(SaveComponentToString(t));
  EXPECT_EQ(copy->Units(), tuCentiseconds);
  EXPECT_EQ(copy->Settings()->Delay(), 50);
}

TEST_F(FormFiles, ReferencesToOtherRootsAndEventsInOtherRegistries) {
  TThing module(nullptr);
  module.SetName("Module1");
  auto* shared = new TThing(&module);
  shared->SetName("Shared");

  TThing form(nullptr);
  form.SetName("Form1");
  // Shared belongs to another root, so its path has to start with that root's name, Module1.
  form.SetBuddy(shared);
  bool called = false;
  form.OnChange = NamedHandler<void(TObject*)>("Form1Change", [&](TObject*) { called = true; });
  std::string text = SaveComponentToString(form);
  EXPECT_NE(text.find("  Buddy = Module1.Shared\n  OnChange = Form1Change\n"), std::string::npos)
      << text;

  TEventRegistry mine;
  int mineCalls = 0;
  // The same name as the form's own handler but another function, so the two counters tell which
  // registry the reader used.
  mine.Register<TNotifyEvent>("Form1Change", [&](TObject*) { ++mineCalls; });
  TReadOptions options;
  options.Handlers = &mine;
  // Module1 is not part of the text being read, so the reader is told about it here to resolve
  // Module1.Shared.
  options.Roots = {&module};
  auto copy = CreateComponentFromString(text, options);
  auto* thing = dynamic_cast<TThing*>(copy.get());
  EXPECT_EQ(thing->Buddy(), shared);
  thing->OnChange(thing);
  EXPECT_EQ(mineCalls, 1);
  EXPECT_FALSE(called);

  // A handler assigned in code without a name has nothing to be written as.
  form.OnChange = [](TObject*) {};
  EXPECT_EQ(SaveComponentToString(form).find("OnChange"), std::string::npos);
  // nil clears an event and a reference.
  LoadComponentFromString(*thing, "object Form1: TThing\n  Buddy = nil\n  OnChange = nil\nend",
                          options);
  // nil is different from a missing line: a missing line would have kept the link and the handler.
  EXPECT_EQ(thing->Buddy(), nullptr);
  EXPECT_FALSE(thing->OnChange);
}

TEST_F(FormFiles, AComponentSavedOnItsOwnFindsItsNeighboursAgain) {
  TThing form(nullptr);
  form.SetName("Form1");
  auto* a = new TThing(&form);
  a->SetName("A");
  auto* b = new TThing(&form);
  b->SetName("B");
  a->SetBuddy(b);
  // Only A is saved, so B lies outside the text, and the link is written from their common owner,
  // as Form1.B.
  std::string text = SaveComponentToString(*a);
  EXPECT_NE(text.find("  Buddy = Form1.B\n"), std::string::npos) << text;
  // Cleared first, so that the link found after loading must come from the file.
  a->SetBuddy(nullptr);
  // No roots are passed; the name is found because A still sits in Form1.
  LoadComponentFromString(*a, text);
  EXPECT_EQ(a->Buddy(), b);
}

TEST_F(FormFiles, WriterRefusesWhatItCannotSpell) {
  TThing t(nullptr);
  // No mode is registered for the value 7, so there is no name to write.
  t.SetMode(static_cast<TThingMode>(7));
  EXPECT_THROW(SaveComponentToString(t), EFilerError);
  // Back to a valid mode, so that the next exception can only be due to the caption.
  t.SetMode(tmOff);
  // C3 opens a two-byte UTF-8 sequence that is never completed.
  t.SetCaption("\xC3");
  EXPECT_THROW(SaveComponentToString(t), EFilerError);
  t.SetCaption("");
  TComponent plain(nullptr);
  EXPECT_NO_THROW(SaveComponentToString(plain)) << "TComponent itself is registered";
}

// A path can be written only if each component on it has a name. The three cases are a full path,
// a target without a name, and a named target whose owner has none.
TEST_F(FormFiles, AReferenceToAComponentWithoutANameIsLeftOut) {
  TThing module(nullptr);
  module.SetName("Module1");
  auto* named = new TThing(&module);
  named->SetName("Shared");
  auto* unnamed = new TThing(&module);
  TThing nameless(nullptr);
  auto* inNameless = new TThing(&nameless);
  inNameless->SetName("Inner");
  TThing form(nullptr);
  form.SetName("Form1");
  const struct {
    TThing* Buddy;
    const char* Written; // null: no Buddy line
  } cases[] = {
      {named, "  Buddy = Module1.Shared\n"},
      {unnamed, nullptr},
      {inNameless, nullptr}, // named, but its owner is not
  };
  for (const auto& c : cases) {
    form.SetBuddy(c.Buddy);
    const std::string text = SaveComponentToString(form);
    if (c.Written) {
      EXPECT_NE(text.find(c.Written), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("Buddy"), std::string::npos) << text;
    }
    // Read back, the link the file does not hold stays as it was.
    TReadOptions options;
    options.Roots = {&module};
    TThing into(nullptr);
    // Starts with a link to another component, so both outcomes can be told apart: a Buddy line
    // replaces it with named, and no line leaves it as it is rather than clearing it.
    into.SetBuddy(unnamed);
    LoadComponentFromString(into, text, options);
    EXPECT_EQ(into.Buddy(), c.Written ? named : unnamed);
  }
}

TEST_F(FormFiles, SavesAndLoadsFiles) {
  std::string dir = std::getenv("KORVA_TEST_OUT") ? std::getenv("KORVA_TEST_OUT") : "/tmp";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/stream-thing.kfm";
  auto original = FullThing();
  SaveComponentToFile(*original, path);
  // No temporary file may be left beside the target once the save has finished.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  auto copy = CreateComponentFromFile(path);
  EXPECT_EQ(SaveComponentToString(*copy), SaveComponentToString(*original));
  TThing into(nullptr);
  LoadComponentFromFile(into, path);
  EXPECT_EQ(into.Caption(), original->Caption());
  EXPECT_THROW(CreateComponentFromFile(dir + "/no-such-file.kfm"), EFilerError);
  // A missing folder is reported as an error and is not created on the way.
  EXPECT_THROW(SaveComponentToFile(*original, dir + "/no-such-dir/x.kfm"), EFilerError);
  // A folder opens but cannot be read: that is a read error, not an empty form file.
  const std::string folder = dir + "/stream-folder.kfm";
  std::filesystem::create_directories(folder);
  // Both ways of reading a file are tried, into an existing component and into a new one, and both
  // must give the same message.
  for (bool into : {false, true}) {
    try {
      if (into)
        LoadComponentFromFile(*original, folder);
      else
        CreateComponentFromFile(folder);
      ADD_FAILURE() << "a folder read as a form file";
    } catch (const EFilerError& e) {
      // The message carries the path and the system's own reason.
      EXPECT_EQ(e.Message(), "Cannot read form file " + folder + ": Is a directory");
    }
  }
  // The failed load went into original, which must still hold all its former values.
  EXPECT_EQ(SaveComponentToString(*original), SaveComponentToString(*copy));
}
