// Ownership, names, state and free notifications of TComponent.
#include "host/core/Component.h"
#include "host/core/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korva::host;

namespace {

// Records every notification and drops its reference to a freed peer, as components do.
class TProbe : public TComponent {
public:
  TProbe(TComponent* AOwner, std::vector<std::string>* Log, const std::string& Name = "")
      : TComponent(AOwner), FLog(Log) {
    if (!Name.empty()) SetName(Name);
  }
  // This body runs before the base destructor, which frees owned components and tells the
  // listeners. A probe's "free" line therefore comes before the lines its removal causes in
  // others.
  ~TProbe() override {
    if (FLog) FLog->push_back("free " + Name());
  }
  TComponent* Peer = nullptr;
  TProbe* FreeOnNotify = nullptr;            // frees this sibling when told about Peer's removal
  std::vector<std::string>* Heard = nullptr; // every notification, as "Name: +Other" / "-Other"
  int LoadedCalls = 0;
  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCalls;
  }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Logged ahead of the Peer handling below, and for each notification, whether or not it
    // concerns Peer.
    if (Heard)
      Heard->push_back(Name() + (Operation == opInsert ? ": +" : ": -") + AComponent->Name());
    if (Operation == opRemove && AComponent == Peer) {
      // Cleared at once, since the component is on its way out and must not be reached through
      // this pointer later.
      Peer = nullptr;
      if (FLog) FLog->push_back(Name() + " lost peer");
      if (FreeOnNotify) {
        TProbe* victim = FreeOnNotify;
        // Cleared before the delete, because deleting the sibling sends notifications of its own
        // and may come back into this method; the pointer must not be left to a freed object.
        FreeOnNotify = nullptr;
        delete victim;
      }
    }
  }

private:
  // Not owned, and null for a probe that should stay silent. The vector has to outlive the probe,
  // whose destructor still writes to it.
  std::vector<std::string>* FLog;
};

} // namespace

TEST(Component, OwnerFreesOwnedComponentsLastFirst) {
  std::vector<std::string> log;
  auto* form = new TProbe(nullptr, &log, "Form");
  new TProbe(form, &log, "A");
  new TProbe(form, &log, "B");
  new TProbe(form, &log, "C");
  EXPECT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(form->Components(1)->Name(), "B");
  EXPECT_EQ(form->Components(2)->ComponentIndex(), 2);
  delete form;
  // The owner's line is first because its own destructor body runs before the base class frees the
  // children, which then go from the last inserted to the first.
  EXPECT_EQ(log, (std::vector<std::string>{"free Form", "free C", "free B", "free A"}));
}

TEST(Component, ComponentFreedFirstLeavesItsOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  // Deleting an owned component takes it out of its owner's list, so the owner will not free it a
  // second time and b moves up to index 0.
  delete a;
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);
  EXPECT_THROW(owner.Components(1), EListError);
  EXPECT_THROW(owner.Components(-1), EListError);
}

// A component learns that a sibling it references is gone either way: by asking for the
// sibling's free notification, or by listening to everything its owner hears.
enum class THearing { FreeNotification, SiblingNotifications };
constexpr THearing BothWays[] = {THearing::FreeNotification, THearing::SiblingNotifications};

// Sets up one of the two routes. The first is asked of the peer and names the listener; the second
// is switched on at the listener and needs both to hang under the same owner.
void Hear(TProbe& Listener, TProbe& Peer, THearing How) {
  Listener.Peer = &Peer;
  if (How == THearing::FreeNotification)
    Peer.FreeNotification(&Listener);
  else
    Listener.SetSiblingNotifications(true);
}

TEST(Component, SiblingsAreToldWhenOneIsFreed) {
  for (THearing how : BothWays) {
    SCOPED_TRACE(static_cast<int>(how));
    std::vector<std::string> log;
    TProbe form(nullptr, nullptr);
    auto* server = new TProbe(&form, &log, "Server");
    auto* grid = new TProbe(&form, &log, "Grid");
    Hear(*grid, *server, how);
    delete server;
    EXPECT_EQ(grid->Peer, nullptr);
    // Both routes must give the same log, with the peer told once.
    EXPECT_EQ(log, (std::vector<std::string>{"free Server", "Grid lost peer"}));
  }
}

TEST(Component, WhileTheOwnerIsFreedTheRemainingSiblingsHearOfEachFreedOne) {
  for (THearing how : BothWays) {
    SCOPED_TRACE(static_cast<int>(how));
    std::vector<std::string> log;
    auto* form = new TProbe(nullptr, nullptr);
    auto* grid = new TProbe(form, &log, "Grid");
    auto* other = new TProbe(form, &log, "Other");
    Hear(*grid, *other, how); // Other was inserted last, so it is freed first
    delete form;
    // Grid is still alive when Other goes, so it hears of it and drops the pointer before its own
    // turn comes.
    EXPECT_EQ(log, (std::vector<std::string>{"free Other", "Grid lost peer", "free Grid"}));
  }
}

TEST(Component, ListenersHearWhatTheirOwnerHearsInOwnershipOrder) {
  std::vector<std::string> heard; // outlives the probes, which go on logging as they are freed
  TProbe form(nullptr, nullptr, "Form"), other(nullptr, nullptr, "Other");
  auto* a = new TProbe(&form, nullptr, "A");
  auto* panel = new TProbe(&form, nullptr, "Panel");
  auto* nested = new TProbe(panel, nullptr, "Nested"); // reached through the quiet Panel
  auto* quiet = new TProbe(&form, nullptr, "Quiet");
  for (TProbe* p : {a, panel, nested, quiet}) p->Heard = &heard;
  // Switched on in reverse on purpose: the expected order follows the owner's list, with A before
  // Nested, and not the order of these calls.
  for (TProbe* p : {nested, a}) p->SetSiblingNotifications(true);

  auto* d = new TProbe(nullptr, nullptr, "D");
  form.InsertComponent(d); // Panel passes the news on before it looks at it itself
  // Quiet is missing because it does not listen and has no listener below it. Panel does not
  // listen either, but the news passes through it to reach Nested.
  EXPECT_EQ(heard, (std::vector<std::string>{"A: +D", "Nested: +D", "Panel: +D"}));

  heard.clear();
  // With Nested off, nothing below Panel listens any more, so Panel drops out of the next log as
  // well.
  nested->SetSiblingNotifications(false);
  quiet->SetSiblingNotifications(true); // joins after A, as it comes after A in the list
  a->SetSiblingNotifications(false);
  a->SetSiblingNotifications(true);
  delete d;
  // A switched off and on again after Quiet joined, yet it is still told first, as its place in
  // the owner's list has not changed.
  EXPECT_EQ(heard, (std::vector<std::string>{"A: -D", "Quiet: -D"}));

  heard.clear();
  other.InsertComponent(a); // A hears itself leave Form and arrive in Other
  form.InsertComponent(new TProbe(nullptr, nullptr, "E"));
  other.InsertComponent(new TProbe(nullptr, nullptr, "F"));
  // The move gives three entries: A and Quiet hear A leave Form, then A hears itself arrive in
  // Other. After that E reaches only Quiet and F only A, so A's listening moved with it to the new
  // owner.
  EXPECT_EQ(heard, (std::vector<std::string>{"A: -A", "Quiet: -A", "A: +A", "Quiet: +E", "A: +F"}));
}

TEST(Component, FreeNotificationWorksAcrossOwnersInBothDirections) {
  std::vector<std::string> log;
  auto* formA = new TComponent(nullptr);
  auto* formB = new TComponent(nullptr);
  auto* server = new TProbe(formA, &log, "Server");
  auto* grid = new TProbe(formB, &log, "Grid");
  grid->Peer = server;
  server->Peer = grid;
  // One registration serves both directions. The call is made on Grid, yet below it is the server
  // that goes first and Grid that is told.
  grid->FreeNotification(server);
  grid->FreeNotification(server); // twice is harmless
  delete formA;
  EXPECT_EQ(grid->Peer, nullptr);
  delete formB; // the server is gone: nothing may reach it
  // "Grid lost peer" appears once although the registration was made twice.
  EXPECT_EQ(log, (std::vector<std::string>{"free Server", "Grid lost peer", "free Grid"}));
}

TEST(Component, RemovedFreeNotificationIsNotSent) {
  std::vector<std::string> log;
  auto* a = new TProbe(nullptr, &log, "A");
  auto* b = new TProbe(nullptr, &log, "B");
  b->Peer = a;
  b->FreeNotification(a);
  b->RemoveFreeNotification(a);
  delete a;
  // No opRemove arrived to clear Peer, so it still holds the old address. It is only compared here
  // and must not be followed.
  EXPECT_NE(b->Peer, nullptr) << "no notification after RemoveFreeNotification";
  EXPECT_EQ(log, (std::vector<std::string>{"free A"}));
  delete b;
}

TEST(Component, HandlerFreeingAnotherSiblingDuringNotificationIsSafe) {
  for (THearing how : BothWays) {
    SCOPED_TRACE(static_cast<int>(how));
    std::vector<std::string> log;
    auto* form = new TProbe(nullptr, nullptr);
    auto* a = new TProbe(form, &log, "A");
    auto* b = new TProbe(form, &log, "B");
    auto* c = new TProbe(form, &log, "C");
    // C listens in both rounds, so the owner's set of listeners shrinks while the news about A is
    // still being passed round.
    c->SetSiblingNotifications(true); // freed while listening
    Hear(*b, *a, how);
    b->FreeOnNotify = c;
    delete a; // B hears of it and frees C from inside the notification
    // A and C are both gone from the owner's list, although C was deleted in the middle of A's
    // removal.
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->Components(0), b);
    delete form;
    EXPECT_EQ(log.back(), "free B");
  }
}

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
  TComponent form(nullptr);
  auto* a = new TComponent(&form);
  a->SetName("Days1");
  auto* b = new TComponent(&form);
  // Refused are a name that differs from Days1 only in case, a leading digit, a space and a
  // non-ASCII letter. An underscore may lead, and an empty name is accepted. The cases run on the
  // same component, so each accepted name is the starting point of the next case.
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"days1", false}, {"1Days", false}, {"Days 2", false}, {"Days2", true},
               {"_x9", true},    {"", true},       {"Ä", false}};
  for (const Case& c : cases) {
    std::string before = b->Name();
    if (c.ok) {
      EXPECT_NO_THROW(b->SetName(c.name)) << c.name;
    } else {
      EXPECT_THROW(b->SetName(c.name), EComponentError) << c.name;
      EXPECT_EQ(b->Name(), before) << "a failed rename changes nothing";
    }
  }
  a->SetName("DAYS1"); // renaming to itself in another case is allowed
  EXPECT_EQ(form.FindComponent("days1"), a);
  EXPECT_EQ(form.FindComponent("nothing"), nullptr);
  try {
    b->SetName("Days1");
  } catch (const EComponentError& e) {
    // The message quotes the name that was asked for: the existing component is spelled DAYS1 by
    // now.
    EXPECT_EQ(e.Message(), "A component named Days1 already exists");
  }
}

TEST(Component, FindComponentFollowsRenamesMovesAndFrees) {
  TComponent form(nullptr), other(nullptr);
  auto* a = new TComponent(&form);
  a->SetName("Server1");
  auto* b = new TComponent(&form);
  EXPECT_EQ(form.FindComponent("SERVER1"), a);
  a->SetName("Server2");
  EXPECT_EQ(form.FindComponent("server1"), nullptr);
  EXPECT_EQ(form.FindComponent("server2"), a);
  b->SetName("Server1"); // the old name is free again
  EXPECT_EQ(form.FindComponent("Server1"), b);
  // The move has to carry the name along: the lookup in the former owner fails from here on and
  // the one in the new owner succeeds.
  other.InsertComponent(a);
  EXPECT_EQ(form.FindComponent("Server2"), nullptr);
  EXPECT_EQ(other.FindComponent("Server2"), a);
  // An empty name takes the component out of the lookup while it stays owned.
  a->SetName("");
  EXPECT_EQ(other.FindComponent("Server2"), nullptr);
  delete b;
  EXPECT_EQ(form.FindComponent("Server1"), nullptr);
  auto* c = new TComponent(&form);
  // Freeing b released its name, so a new component may take it without a clash.
  EXPECT_NO_THROW(c->SetName("Server1"));
  EXPECT_EQ(form.FindComponent("Server1"), c);
}

TEST(Component, InsertComponentMovesOwnership) {
  TComponent first(nullptr), second(nullptr);
  auto* c = new TComponent(&first);
  // Inserting takes the component away from its former owner, so no RemoveComponent call is needed
  // first and it never sits in two lists.
  second.InsertComponent(c);
  EXPECT_EQ(c->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.ComponentCount(), 1);
  second.RemoveComponent(c);
  EXPECT_EQ(c->Owner(), nullptr);
  // After RemoveComponent nobody owns it, so it must be deleted by hand.
  delete c;
}

TEST(Component, StatesPropagateToOwnedComponents) {
  TProbe form(nullptr, nullptr);
  auto* child = new TProbe(&form, nullptr);
  form.SetDesigning(true);
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
  auto* late = new TProbe(&form, nullptr);
  EXPECT_TRUE(late->ComponentState().Contains(csDesigning)) << "inserted into a designed owner";
  form.SetDesigning(false);
  // Switching the state off reaches the children too, including the one that only picked it up on
  // insertion.
  EXPECT_FALSE(late->ComponentState().Contains(csDesigning));

  child->Loading();
  EXPECT_TRUE(child->ComponentState().Contains(csLoading));
  EXPECT_TRUE(child->ComponentState().Contains(csReading));
  // Ends what Loading began; the probe's counter shows that the override ran once.
  child->Loaded();
  EXPECT_FALSE(child->ComponentState().Contains(csLoading));
  EXPECT_EQ(child->LoadedCalls, 1);

  // Marks the tree without freeing anything, so the child can still be read on the next line.
  form.Destroying();
  EXPECT_TRUE(child->ComponentState().Contains(csDestroying));
}

namespace {

// Logs its destruction with whether it was already marked as being destroyed.
class TLastSteps : public TComponent {
public:
  // The log is held by reference and must outlive the component. The tag is a copy, so the
  // destructor does not depend on the component's name.
  TLastSteps(TComponent* AOwner, std::vector<std::string>& Log, std::string Tag)
      : TComponent(AOwner), FLog(Log), FTag(std::move(Tag)) {}
  ~TLastSteps() override {
    // The state is read while the base part is still intact, so it shows what was set before this
    // destructor started.
    FLog.push_back(FTag + (ComponentState().Contains(csDestroying) ? " destroying" : ""));
  }

private:
  std::vector<std::string>& FLog;
  std::string FTag;
};

} // namespace

TEST(Component, FreeMarksTheTreeAsDestroyingBeforeAnyDestructor) {
  std::vector<std::string> log;
  TComponent* form = new TLastSteps(nullptr, log, "Form");
  new TLastSteps(form, log, "A");
  new TLastSteps(form, log, "B");
  Free(form);
  // Free also sets the caller's variable to null, so it is given the pointer variable itself.
  EXPECT_EQ(form, nullptr);
  // Each line says "destroying", Form's too, although its destructor is the first to run: the
  // marking was finished before that.
  EXPECT_EQ(log, (std::vector<std::string>{"Form destroying", "B destroying", "A destroying"}));
}

namespace {

// Logs its last steps through an overridable operation, and may refuse to go.
class TWithLastWord : public TComponent {
public:
  TWithLastWord(TComponent* AOwner, std::vector<std::string>& Log, std::string Tag)
      : TComponent(AOwner), FLog(Log), FTag(std::move(Tag)) {}
  ~TWithLastWord() override { FLog.push_back("delete " + FTag); }
  // Runs while the object is still whole, so the virtual call reaches the override of the most
  // derived class. Called from ~TWithLastWord, LastWord would stop at this class's version,
  // because the derived part is gone by then.
  void BeforeDestruction() override {
    TComponent::BeforeDestruction();
    LastWord();
  }
  bool Refuse = false;

protected:
  virtual void LastWord() {
    FLog.push_back("base " + FTag);
    // Thrown after the log entry, so a refused attempt still leaves its "base" line.
    if (Refuse) throw EInvalidOperation(FTag + " refuses");
  }
  std::vector<std::string>& FLog;
  std::string FTag;
};

class TOverriding : public TWithLastWord {
public:
  using TWithLastWord::TWithLastWord;

protected:
  // Logs before calling the inherited step, which gives "own A" and then "base A".
  void LastWord() override {
    FLog.push_back("own " + FTag);
    TWithLastWord::LastWord();
  }
};

// Where the exception reporter in the refusal test writes. It sits at namespace scope because the
// lambda installed there captures nothing.
std::vector<std::string>* Reported = nullptr;

} // namespace

TEST(Component, AnOwnerFreesWhatItOwnsAsFreeDoesOverridesFirst) {
  // Three ways to free the same two children, which must produce the same log.
  enum THow { DeleteOwner, FreeOwner, DestroyComponents };
  for (THow how : {DeleteOwner, FreeOwner, DestroyComponents}) {
    SCOPED_TRACE(how);
    std::vector<std::string> log;
    TComponent* form = new TComponent(nullptr);
    new TOverriding(form, log, "A");
    new TWithLastWord(form, log, "B");
    if (how == DeleteOwner) delete form;
    if (how == FreeOwner) Free(form);
    if (how == DestroyComponents) {
      form->DestroyComponents();
      delete form;
    }
    // B, inserted last, goes first and has no override. For A the override runs before the base
    // step, and both come before its destructor.
    EXPECT_EQ(log, (std::vector<std::string>{"base B", "delete B", "own A", "base A", "delete A"}));
  }
}

TEST(Component, ARefusalWhileTheOwnerIsFreedIsReportedAndFreesTheRestAllTheSame) {
  std::vector<std::string> log, reported;
  Reported = &reported;
  TExceptionReporter old =
      SetExceptionReporter([](const std::exception& E) { Reported->push_back(E.what()); });
  TComponent* form = new TComponent(nullptr);
  new TWithLastWord(form, log, "A");
  (new TWithLastWord(form, log, "B"))->Refuse = true;
  // B's exception must not leave the owner's destructor, as that would end the program. It goes to
  // the reporter instead, B is deleted regardless, and A follows.
  delete form;
  // The previous reporter is put back before the local vector behind Reported goes out of scope.
  SetExceptionReporter(old);
  EXPECT_EQ(reported, std::vector<std::string>{"B refuses"});
  EXPECT_EQ(log, (std::vector<std::string>{"base B", "delete B", "base A", "delete A"}));
}

TEST(Component, ARefusalInDestroyComponentsPassesOnAndKeepsWhatIsLeft) {
  std::vector<std::string> log;
  TComponent* form = new TComponent(nullptr);
  new TWithLastWord(form, log, "A");
  auto* b = new TWithLastWord(form, log, "B");
  b->Refuse = true;
  EXPECT_THROW(form->DestroyComponents(), EInvalidOperation);
  // Here the exception reaches the caller. B comes first and refuses, so it stays, and A has not
  // been touched yet.
  EXPECT_EQ(form->ComponentCount(), 2);
  b->Refuse = false;
  // The interrupted call left the list in order, so a second one can finish the job once B gives
  // in.
  form->DestroyComponents();
  EXPECT_EQ(form->ComponentCount(), 0);
  delete form;
}
