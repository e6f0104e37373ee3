// The published settings of the server and its sub-objects survive a form file.
#include "ServerTestUtil.h"

#include "host/stream/ClassInfo.h"
#include "host/stream/FormFile.h"

namespace korva::test {
namespace {

using FormFile = ServerTest;

/// A stand-in for a control that publishes hint settings and a server client.
class THintOwner : public host::TComponent {
public:
  explicit THintOwner(host::TComponent* AOwner) : host::TComponent(AOwner) {}
  TKORVAHintProps* HintProps() const { return FProps.get(); }

private:
  // Built without an owner, so the settings stand alone and the form file reaches them only
  // through the HintProps accessor.
  std::unique_ptr<TKORVAHintProps> FProps = std::make_unique<TKORVAHintProps>(nullptr);
};

// The initialiser runs before the first test and registers the class by then, so the reader can
// create a THintOwner from its name in the text. The bool only gives the call a place to run.
const bool OwnerRegistered = [] {
  host::RegisterClass<THintOwner, host::TComponent>().Object("HintProps", &THintOwner::HintProps);
  return true;
}();

TEST_F(FormFile, ServerCacheAndStateMapRoundTrip) {
  auto* form = new host::TComponent(nullptr);
  form->SetName("Form1");
  auto* server = new TKORVAServer(form);
  server->SetName("Server1");
  server->SetAlwaysPost(true);
  server->Cache()->SetCacheType(ctBuffer);
  server->Cache()->SetBufferCount(3);
  server->StateImageMap()->SetShared(2);
  // The client refers to another component of the same form, so reading has to turn the written
  // reference back into a pointer.
  auto* client = new TKORVAComponent(form);
  client->SetName("Printer1");
  client->SetServer(server);
  auto* owner = new THintOwner(form);
  owner->SetName("Days1");
  owner->HintProps()->SetHintPause(250);
  const std::string text = host::SaveComponentToString(*form);
  EXPECT_NE(text.find("Cache.CacheType = ctBuffer"), std::string::npos) << text;
  // TimedDelay was not touched above, so it must be missing from the text.
  EXPECT_EQ(text.find("TimedDelay"), std::string::npos) << "defaults are not written";
  EXPECT_NE(text.find("HintProps.HintPause = 250"), std::string::npos) << text;

  auto copy = host::CreateComponentFromString(text);
  auto* s = dynamic_cast<TKORVAServer*>(copy->FindComponent("Server1"));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->AlwaysPost());
  EXPECT_EQ(s->Cache()->CacheType(), ctBuffer);
  EXPECT_EQ(s->Cache()->BufferCount(), 3);
  EXPECT_EQ(s->StateImageMap()->Shared(), 2);
  // Modified was never set, so the copy has to show the default of -1 beside the 2 that was stored
  // for Shared.
  EXPECT_EQ(s->StateImageMap()->Modified(), -1);
  auto* c = dynamic_cast<TKORVAComponent*>(copy->FindComponent("Printer1"));
  ASSERT_NE(c, nullptr);
  // The link must lead to the copy's own server, not to the original, which is still alive here.
  EXPECT_EQ(c->Server(), s);
  EXPECT_EQ(s->ConComponentCount(), 1);
  auto* o = dynamic_cast<THintOwner*>(copy->FindComponent("Days1"));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->HintProps()->HintPause(), 250);
  // HintColor was left alone as well and must come back as its default next to the changed pause.
  EXPECT_EQ(o->HintProps()->HintColor(), clDefault);
  copy.reset();
  // The server, the client and the hint owner were created with form as their owner, so they go
  // with it.
  delete form;
}

} // namespace
} // namespace korva::test
