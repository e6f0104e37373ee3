// Form files of the data server, its cache settings and its state image map.
#include "host/graphics/ImageList.h"
#include "host/stream/FormFile.h"
#include "server/KORVAComponent.h"
#include "server/KORVAControl.h"
#include "server/KORVAHint.h"
#include "server/KORVAServerCache.h"
#include "server/KORVAServerComp.h"
#include "server/KORVAStateImageMap.h"

#include <gtest/gtest.h>

using namespace korva;
using namespace korva::host;

namespace {

// A root component with two image lists and a server, all named because references are written by
// name. Members are initialized in the order of declaration, so Root has to stay first: the others
// take it as their owner. The raw pointers do not own anything and are valid only as long as Root
// is.
struct Form {
  std::unique_ptr<TComponent> Root = std::make_unique<TComponent>(nullptr);
  TCustomImageList* States = new TCustomImageList(Root.get());
  TCustomImageList* Customs = new TCustomImageList(Root.get());
  TKORVAServer* Server = New<TKORVAServer>(Root.get());
  Form() {
    Root->SetName("Form1");
    States->SetName("StateList");
    Customs->SetName("CustomList");
    Server->SetName("Server1");
  }
};

// Registers a do-nothing handler and then assigns the registry's own copy to the event, so that
// saving can write the event as Name. The generic lambda fits an event with any list of arguments.
template <typename E> void Bind(TEventRegistry& R, E& Event, const std::string& Name) {
  R.Register<E>(Name, E([](auto&&...) {}));
  Event = R.Handler<E>(Name);
}

} // namespace

TEST(ServerForms, NewServerWritesNothingButItsPictureIndexes) {
  TKORVAServer server(nullptr);
  server.SetName("Server1");
  // The five picture indexes are written even at their starting value of -1; the other settings
  // are still at their defaults and leave no line.
  EXPECT_EQ(SaveComponentToString(server), "object Server1: TKORVAServer\n"
                                           "  StateImageMap.AlarmEnabled = -1\n"
                                           "  StateImageMap.AlarmDisabled = -1\n"
                                           "  StateImageMap.Shared = -1\n"
                                           "  StateImageMap.Recurring = -1\n"
                                           "  StateImageMap.Modified = -1\n"
                                           "end\n");
}

TEST(ServerForms, EverySettingChangedReadsBackEqual) {
  // Declared before the form, so it is destroyed after the server whose events come from it.
  TEventRegistry handlers;
  Form f;
  TKORVAServer& s = *f.Server;
  s.SetAlwaysPost(true);
  Bind(handlers, s.OnNeedAppts, "NeedAppts");
  Bind(handlers, s.OnRefreshAppt, "RefreshAppt");
  Bind(handlers, s.OnRefreshSched, "RefreshSched");
  Bind(handlers, s.OnRefreshAll, "RefreshAll");
  Bind(handlers, s.OnPostAppt, "PostAppt");
  Bind(handlers, s.OnDeleteAppt, "DeleteAppt");
  s.SetStateImages(f.States);
  s.SetCustomImages(f.Customs);
  // Five different numbers, so that two indexes swapped in the table or in the reader would show
  // up.
  s.StateImageMap()->SetAlarmEnabled(0);
  s.StateImageMap()->SetAlarmDisabled(1);
  s.StateImageMap()->SetShared(2);
  s.StateImageMap()->SetRecurring(3);
  s.StateImageMap()->SetModified(4);
  s.Cache()->SetCacheType(ctBuffer);
  // Differs from the 30000 a new server starts with, so the line has to appear in the text.
  s.Cache()->SetTimedDelay(5000);
  s.Cache()->SetBufferCount(3);
  Bind(handlers, s.OnFlush, "Flush");
  Bind(handlers, s.OnCreateAppt, "CreateAppt");
  Bind(handlers, s.OnDestroyAppt, "DestroyAppt");
  Bind(handlers, s.OnCreateSchedule, "CreateSchedule");
  Bind(handlers, s.OnDestroySchedule, "DestroySchedule");
  // A change on a sibling of the server, to show that the whole tree is read back and not the
  // server alone.
  f.States->SetWidth(20);

  // Saves from the root, so the image lists the server refers to are in the same text and their
  // names can be resolved on reading. Only the server's block is compared word for word; its two
  // extra spaces of indent come from being nested in the root.
  std::string text = SaveComponentToString(*f.Root);
  EXPECT_NE(text.find("  object Server1: TKORVAServer\n"
                      "    AlwaysPost = True\n"
                      "    OnNeedAppts = NeedAppts\n"
                      "    OnRefreshAppt = RefreshAppt\n"
                      "    OnRefreshSched = RefreshSched\n"
                      "    OnRefreshAll = RefreshAll\n"
                      "    OnPostAppt = PostAppt\n"
                      "    OnDeleteAppt = DeleteAppt\n"
                      "    StateImages = StateList\n"
                      "    CustomImages = CustomList\n"
                      "    StateImageMap.AlarmEnabled = 0\n"
                      "    StateImageMap.AlarmDisabled = 1\n"
                      "    StateImageMap.Shared = 2\n"
                      "    StateImageMap.Recurring = 3\n"
                      "    StateImageMap.Modified = 4\n"
                      "    Cache.CacheType = ctBuffer\n"
                      "    Cache.TimedDelay = 5000\n"
                      "    Cache.BufferCount = 3\n"
                      "    OnFlush = Flush\n"
                      "    OnCreateAppt = CreateAppt\n"
                      "    OnDestroyAppt = DestroyAppt\n"
                      "    OnCreateSchedule = CreateSchedule\n"
                      "    OnDestroySchedule = DestroySchedule\n"
                      "  end\n"),
            std::string::npos)
      << text;

  TReadOptions options;
  // The text holds handler names only, so the reader needs the registry to bind the events again.
  options.Handlers = &handlers;
  std::unique_ptr<TComponent> copy = CreateComponentFromString(text, options);
  EXPECT_EQ(SaveComponentToString(*copy), text);
  auto* server = dynamic_cast<TKORVAServer*>(copy->FindComponent("Server1"));
  ASSERT_NE(server, nullptr);
  // Compared with the list inside the copy: a reference still pointing at the original form's list
  // would fail here.
  EXPECT_EQ(server->StateImages(), copy->FindComponent("StateList"));
  EXPECT_EQ(server->Cache()->CacheType(), ctBuffer);
  EXPECT_EQ(server->Cache()->BufferCount(), 3);
  EXPECT_EQ(server->StateImageMap()->Modified(), 4);
  // Once reading has finished, setters must work normally again.
  EXPECT_FALSE(server->ComponentState().Contains(csLoading));
  EXPECT_EQ(dynamic_cast<TCustomImageList*>(copy->FindComponent("StateList"))->Width(), 20);
}

TEST(ServerForms, ValuesTheSettersWouldChangeAreReadErrors) {
  // Line is placed as the second line of the form text; Property is the full dotted name the error
  // has to report for it.
  struct Case {
    const char* Line;
    const char* Property;
  } cases[] = {
      {"Cache.TimedDelay = -5", "Cache.TimedDelay"},
      {"Cache.BufferCount = -1", "Cache.BufferCount"},
      {"StateImageMap.Shared = -2", "StateImageMap.Shared"},
      {"Cache.CacheType = ctSometimes", "Cache.CacheType"},
  };
  for (const Case& c : cases) {
    // A new server for each case, so one refused value cannot affect the checks of the next.
    TKORVAServer server(nullptr);
    try {
      LoadComponentFromString(server,
                              std::string("object Server1: TKORVAServer\n  ") + c.Line + "\nend\n");
      ADD_FAILURE() << c.Line;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Line(), 2);
      EXPECT_EQ(e.Property(), c.Property) << e.Message();
    }
    // These are the values a new server starts with. They show that -5 and -2 were neither stored
    // nor replaced by a nearby legal value.
    EXPECT_EQ(server.Cache()->TimedDelay(), 30000);
    EXPECT_EQ(server.StateImageMap()->Shared(), -1);
  }
}

TEST(ServerForms, ClientsFindTheirServerByName) {
  Form f;
  // Owned by the root, so it is saved with the form and freed together with it.
  auto* client = new TKORVAComponent(f.Root.get());
  client->SetName("Client1");
  client->SetServer(f.Server);
  std::string text = SaveComponentToString(*f.Root);
  // The reference is written as the server's name, which is why the form names its components.
  EXPECT_NE(text.find("  object Client1: TKORVAComponent\n    Server = Server1\n  end\n"),
            std::string::npos)
      << text;
  std::unique_ptr<TComponent> copy = CreateComponentFromString(text);
  auto* c = dynamic_cast<TKORVAComponent*>(copy->FindComponent("Client1"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Server(), copy->FindComponent("Server1"));
  // The link has to work in both directions: the copied server counts the copied client, and only
  // that one.
  EXPECT_EQ(c->Server()->ConComponentCount(), 1);
}

namespace {

// A client control that publishes hint settings, as the grid does.
class THintedControl : public TKORVAControl {
public:
  explicit THintedControl(TComponent* AOwner) : TKORVAControl(AOwner) {}
  TKORVAHintProps* HintProps() const { return FHintProps.get(); }

private:
  // The settings object is given this control and is owned by it, so both go together.
  std::unique_ptr<TKORVAHintProps> FHintProps = std::make_unique<TKORVAHintProps>(this);
};

// Runs during static initialization, before the tests start, so the class can be created by name
// when its form text is read. Naming TKORVAControl as the parent brings in its published
// properties, such as the Server line expected below.
const bool HintedRegistered = [] {
  RegisterClass<THintedControl, TKORVAControl>().Object("HintProps", &THintedControl::HintProps);
  return true;
}();

} // namespace

TEST(ServerForms, HintSettingsAndTheControlsServer) {
  Form f;
  auto* c = New<THintedControl>(f.Root.get());
  c->SetName("Days1");
  c->SetServer(f.Server);
  std::string fresh = SaveComponentToString(*c);
  // Untouched hint settings are all at their defaults and write nothing, unlike the picture
  // indexes of the server.
  EXPECT_EQ(fresh.find("HintProps"), std::string::npos) << fresh;
  c->HintProps()->SetHintColor(clInfoBk);
  c->HintProps()->SetHintHidePause(5000);
  // Zero is a legal pause and not the default, so it has to be written rather than taken for an
  // unset value.
  c->HintProps()->SetHintPause(0);
  std::string text = SaveComponentToString(*f.Root);
  // The inherited Server line comes before the control's own HintProps lines, so the parent's
  // properties are written first.
  EXPECT_NE(text.find("    Server = Server1\n"
                      "    HintProps.HintColor = clInfoBk\n"
                      "    HintProps.HintHidePause = 5000\n"
                      "    HintProps.HintPause = 0\n"),
            std::string::npos)
      << text;
  std::unique_ptr<TComponent> copy = CreateComponentFromString(text);
  auto* d = dynamic_cast<THintedControl*>(copy->FindComponent("Days1"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Server(), copy->FindComponent("Server1"));
  EXPECT_EQ(d->HintProps()->HintHidePause(), 5000);
  EXPECT_EQ(SaveComponentToString(*copy), text);
  // Zero was accepted above, but -2 is refused as a read error instead of being adjusted.
  EXPECT_THROW(LoadComponentFromString(*d, "object Days1: THintedControl\n"
                                           "  HintProps.HintPause = -2\nend\n"),
               EReadError);
}
