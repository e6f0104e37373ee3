// Bad input: every error names its line and property, and nothing half-built remains.
#include "host/stream/FormFile.h"
#include "tests/stream/StreamTestClasses.h"

#include <gtest/gtest.h>

using namespace korva::host;
using namespace korva::streamtest;

namespace {

// Feeds faulty form texts to the reader and checks both the error and the state left behind. A
// table of faulty bodies serves two tests: one creates a component from each text, the other loads
// it into an existing component that must stay as it was. The remaining tests cover errors that
// depend on the target: a class clash with a component it owns, a root of the wrong class, and a
// setter that refuses only on the real object. The fixture registers the classes and handlers
// first and, after each test, requires that no TThing is left alive.
class BadInput : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterStreamTestClasses();
    Handlers().Register<TNotifyEvent>("Known", [](TObject*) {});
    // Registered under a known name but with another function type, so that using it for OnChange
    // fails on the signature and not on the name.
    Handlers().Register<std::function<int()>>("OtherShape", [] { return 1; });
  }
  void TearDown() override {
    // The registry outlives the test, so the names are taken out again before the next SetUp
    // registers them.
    Handlers().Unregister("Known");
    Handlers().Unregister("OtherShape");
    // The test's own locals are gone by now, so a TThing still counted here was leaked by a read.
    EXPECT_EQ(TThing::Alive(), 0);
  }
};

struct Case {
  const char* Body; // the lines between "object Root: TThing" and "end"
  // Counted in the whole text, where the "object Root" line is 1, so the first line of Body is 2.
  int Line;
  // The full path of the property, with a zero-based index for collection items, or empty when the
  // message names no property.
  const char* Property;
  // A part of the error's detail, not the whole of it.
  const char* Says;
};

const Case Cases[] = {
    {"  Nope = 1\n", 2, "Nope", "unknown property of TThing"},
    {"  Settings.Nope = 1\n", 2, "Settings.Nope", "unknown property of TThingSettings"},
    {"  Count.X = 1\n", 2, "Count", "has no properties of its own"},
    {"  Count = 'x'\n", 2, "Count", "integer expected, found a string"},
    {"  Count = 1.5\n", 2, "Count", "integer expected, found 1.5"},
    {"  Count = 2147483648\n", 2, "Count", "2147483648 is out of range"},
    {"  Count = 99999999999999999999999\n", 2, "Count", "is out of range"},
    {"  Small = -1\n", 2, "Small", "-1 is out of range (0 to 255)"},
    {"  Percent = 101\n", 2, "Percent", "101 is out of range (0 to 100)"},
    {"  Count = 13\n", 2, "Count", "13 is not a count"},
    {"  Enabled = Yes\n", 2, "Enabled", "True or False expected, found 'Yes'"},
    {"  Caption = Hello\n", 2, "Caption", "string expected, found 'Hello'"},
    {"  Ratio = 'x'\n", 2, "Ratio", "number expected"},
    {"  Ratio = 1e999\n", 2, "Ratio", "1e999 is out of range"},
    {"  Color = clNoSuch\n", 2, "Color", "'clNoSuch' is not a colour name"},
    {"  Color = $100000000\n", 2, "Color", "colour expected"},
    {"  Mode = tmWarp\n", 2, "Mode", "one of tmOff, tmSlow, tmFast expected, found 'tmWarp'"},
    {"  Options = toA\n", 2, "Options", "set in brackets expected"},
    {"  Options = [toA, toZ]\n", 2, "Options", "'toZ' is not one of toA, toB, toC, toD"},
    {"  Settings = 1\n", 2, "Settings", "an object"},
    {"  Items = ('a')\n", 2, "Items", "collection in < > expected"},
    {"  Items = <\n    item\n      Width = 1\n    end\n    item\n      Wide = 2\n    end>\n", 7,
     "Items[1].Wide", "unknown property of TThingItem"},
    {"  Lines = 'a'\n", 2, "Lines", "strings in ( ) expected"},
    {"  Buddy = 'x'\n", 2, "Buddy", "component name expected"},
    {"  Buddy = Nobody\n", 2, "Buddy", "there is no component named Nobody"},
    {"  Buddy = Other1\n  object Other1: TOther\n  end\n", 2, "Buddy",
     "Other1 (TOther) is not a TThing"},
    {"  OnChange = Unknown\n", 2, "OnChange", "Unknown event handler 'Unknown'"},
    {"  OnChange = OtherShape\n", 2, "OnChange", "has a different signature"},
    {"  Font.Style = [fsBlinking]\n", 2, "Font.Style", "'fsBlinking' is not one of"},
    {"  object C: TNoSuchClass\n  end\n", 2, "", "unknown class TNoSuchClass"},
    {"  object C: TThingSettings\n  end\n", 2, "", "TThingSettings is not a component class"},
    {"  object C: TThing\n    Count = 13\n  end\n", 3, "Count", "13 is not a count"},
    {"  object C: TOther\n  end\n  object C: TThing\n  end\n", 4, "",
     "C is a TOther, not a TThing"},
    {"  Count = 1\n  Caption = 'a'\n  Count = \n", 5, "", "value expected"},
};

} // namespace

TEST_F(BadInput, ErrorsNameTheLineAndPropertyAndLeaveNothingBehind) {
  for (const Case& c : Cases) {
    std::string text = std::string("object Root: TThing\n") + c.Body + "end\n";
    try {
      CreateComponentFromString(text);
      ADD_FAILURE() << "accepted:\n" << text;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Line(), c.Line) << text << e.Message();
      EXPECT_EQ(e.Property(), c.Property) << text << e.Message();
      EXPECT_NE(e.Detail().find(c.Says), std::string::npos) << text << e.Message();
      std::string prefix = "Line " + std::to_string(c.Line) + ": ";
      // An error without a property has the line number alone in front of its detail.
      if (*c.Property) prefix += std::string("property '") + c.Property + "': ";
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // message begins with the prefix.
      EXPECT_EQ(e.Message().rfind(prefix, 0), 0u) << e.Message();
    }
    // Checked for each case, so that a leak is reported with the text that caused it.
    EXPECT_EQ(TThing::Alive(), 0) << text;
  }
}

TEST_F(BadInput, ReadingIntoAComponentLeavesItUntouched) {
  TThing root(nullptr);
  root.SetName("Root");
  root.SetCaption("before");
  root.Items()->Add()->SetTitle("old item");
  root.Lines()->Add("old line");
  auto* child = new TThing(&root);
  child->SetName("Child");
  const std::string before = SaveComponentToString(root);
  for (const Case& c : Cases) {
    // Valid changes come before the faulty body: a new caption, replaced items, emptied lines, a
    // changed child and an added one. A reader that applied lines as it went would leave some of
    // them in the target.
    std::string text = std::string("object Root: TThing\n  Caption = 'after'\n  Items = <\n"
                                   "    item\n    end>\n  Lines = ()\n  object Child: TThing\n"
                                   "    Count = 4\n  end\n  object New1: TThing\n  end\n") +
                       c.Body + "end\n";
    EXPECT_THROW(LoadComponentFromString(root, text), EReadError) << text;
    // Comparing the saved text covers the properties, items, lines and child in one go.
    EXPECT_EQ(SaveComponentToString(root), before) << text;
    EXPECT_FALSE(root.ComponentState().Contains(csLoading));
    // Loaded is not called on a target whose file was refused, unlike a read that fails halfway,
    // as tested further down.
    EXPECT_EQ(root.LoadedCalls, 0) << "the file was refused before anything was read";
  }
  EXPECT_EQ(root.ComponentCount(), 1);
}

TEST_F(BadInput, OwnedComponentsOfTheTargetAreCheckedBeforeAnythingChanges) {
  TThing root(nullptr);
  root.SetName("Root");
  auto* other = new TOther(&root);
  other->SetName("Part");
  try {
    // The text is sound in itself; it clashes only with the TOther named Part that root already
    // owns.
    LoadComponentFromString(root, "object Root: TThing\n  Count = 3\n  object Part: TThing\n"
                                  "  end\nend\n");
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Line 3: Part is a TOther, not a TThing");
  }
  // Count = 3 stands before the failing line, so the 0 shows that the owned components were
  // compared before any property was set.
  EXPECT_EQ(root.Count(), 0);
}

TEST_F(BadInput, TheFileMustHoldTheComponentsClass) {
  TOther other(nullptr);
  try {
    LoadComponentFromString(other, "object X: TThing\nend");
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Line(), 1);
    EXPECT_EQ(e.Detail(), "the file holds a TThing, not a TOther");
  }
  try {
    CreateComponentFromString("\n\nobject X: TNoSuch\nend");
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Line 3: unknown class TNoSuch");
  }
  // An item class of a collection cannot be the root of a file.
  EXPECT_THROW(CreateComponentFromString("object X: TThingItem\nend"), EReadError);
}

TEST_F(BadInput, AFailureOnlyTheTargetShowsFreesWhatTheReadMadeAndEndsLoading) {
  // A locked thing refuses a new caption, which a scratch copy cannot know.
  TThing root(nullptr);
  root.SetName("Root");
  auto* kept = new TThing(&root);
  kept->SetName("Kept");
  // Set on the target only. The copy used for checking has an unlocked Kept, so the check passes
  // and the error comes up during the real read.
  kept->Locked = true;
  try {
    LoadComponentFromString(root, "object Root: TThing\n"
                                  "  Ratio = 4\n"
                                  "  object Made2: TThing\n"
                                  "    object Made: TThing\n"
                                  "    end\n"
                                  "  end\n"
                                  "  object Kept: TThing\n"
                                  "    Enabled = False\n"
                                  "    Caption = 'x'\n"
                                  "  end\n"
                                  "end\n");
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Line 9: property 'Caption': The thing is locked");
  }
  EXPECT_EQ(root.Ratio(), 4.0) << "what came before the failing line stays applied";
  EXPECT_FALSE(kept->Enabled());
  // Made2 and the Made nested in it were created before the failure and are both gone, which
  // leaves Kept alone.
  EXPECT_EQ(root.ComponentCount(), 1) << "components the read made are freed";
  EXPECT_FALSE(root.ComponentState().Contains(csLoading));
  EXPECT_FALSE(kept->ComponentState().Contains(csLoading));
  // Loading is closed properly even after the failure, with one Loaded call for each component
  // that was there before.
  EXPECT_EQ(root.LoadedCalls, 1);
  EXPECT_EQ(kept->LoadedCalls, 1);
}
