// TStringList, TList and TChangeLink.
#include "host/core/ChangeLink.h"
#include "host/core/Exception.h"
#include "host/core/List.h"
#include "host/core/StringList.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korva::host;

namespace {

// A list that extends Move with its own event, as lists of column names do.
class TMovingList : public TStringList {
public:
  std::function<void(int, int)> OnMove;
  void Move(int CurIndex, int NewIndex) override {
    // The inherited move comes first, so OnMove sees the list in its new order and after OnChange.
    TStringList::Move(CurIndex, NewIndex);
    // Calling an empty std::function throws, so a list without a handler has to skip the call.
    if (OnMove) OnMove(CurIndex, NewIndex);
  }
};

} // namespace

TEST(StringList, IndexOfIgnoresCaseIncludingNonAsciiLetters) {
  TStringList list;
  list.Add("Room A");
  list.Add("Room Ä");
  list.Add("room ä"); // a later duplicate: the first match wins
  EXPECT_EQ(list.IndexOf("ROOM Ä"), 1);
  EXPECT_EQ(list.IndexOf("room a"), 0);
  EXPECT_EQ(list.IndexOf("Room B"), -1);
  list.SetCaseSensitive(true);
  // Now only the exact spelling counts, which passes over "Room Ä" at 1 and finds the later entry.
  EXPECT_EQ(list.IndexOf("room ä"), 2);
  EXPECT_EQ(list.IndexOf("ROOM Ä"), -1);
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
  TStringList list;
  // These live on the stack, so the list may only point to them and must not free them.
  TObject a, b;
  list.AddObject("a", &a);
  list.AddObject("b", &b);
  list.Insert(0, "none");
  EXPECT_EQ(list.Objects(0), nullptr);
  EXPECT_EQ(list.IndexOfObject(&b), 2);
  // The order goes from none, a, b to b, none, a; the exchange below then gives a, none, b.
  list.Move(2, 0);
  EXPECT_EQ(list.Strings(0), "b");
  EXPECT_EQ(list.Objects(0), &b);
  list.Exchange(0, 2);
  EXPECT_EQ(list.Objects(2), &b);
  list.Delete(2);
  EXPECT_EQ(list.IndexOfObject(&b), -1);
}

TEST(StringList, ChangeEventsWrapEveryChangeOrOneUpdate) {
  TStringList list;
  int changing = 0, changed = 0;
  list.OnChanging = [&](TObject*) { ++changing; };
  list.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &list);
    ++changed;
  };
  list.Add("x");
  list.Add("y");
  EXPECT_EQ(changed, 2);
  list.Move(0, 1); // one change, not a delete and an insert
  EXPECT_EQ(changed, 3);
  list.BeginUpdate();
  list.Add("z");
  list.SetStrings(0, "w");
  list.EndUpdate();
  EXPECT_EQ(changed, 4);
  // Two additions, one move and one update block make four of each event; the two changes inside
  // the block do not count singly.
  EXPECT_EQ(changing, 4);
  list.Clear();
  list.Clear(); // empty already: nothing happens
  EXPECT_EQ(changed, 5);
}

TEST(StringList, SubclassMoveRunsAfterTheInheritedMove) {
  TMovingList list;
  for (const char* s : {"a", "b", "c"}) list.Add(s);
  std::string seen;
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  list.OnMove = [&](int from, int to) {
    // Reads the target index to prove the item has already arrived: "a", then 0 and 2.
    seen = list.Strings(to) + std::to_string(from) + std::to_string(to);
    EXPECT_EQ(changes, 1) << "the change event came first";
  };
  list.Move(0, 2);
  EXPECT_EQ(seen, "a02");
}

TEST(StringList, IndexErrorsAndText) {
  TStringList list;
  EXPECT_THROW(list.Strings(0), EStringListError);
  try {
    list.Delete(3);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (3)");
  }
  // In an empty list only index 0 is a valid place to insert.
  EXPECT_THROW(list.Insert(1, "x"), EStringListError);
  EXPECT_THROW(list.Move(0, 1), EStringListError);
  list.SetText("one\r\ntwo\nthree");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(2), "three");
  // Both kinds of line end are accepted on the way in, but each line comes out with a plain line
  // feed, the last one included, so the text is not returned unchanged.
  EXPECT_EQ(list.Text(), "one\ntwo\nthree\n");

  TStringList copy;
  copy.Assign(&list);
  EXPECT_TRUE(copy.Equals(list));
}

TEST(List, IndexChecksAndOrder) {
  TList<int> list;
  int a = 1, b = 2, c = 3;
  list.Add(&a);
  list.Add(&b);
  list.Insert(0, &c);
  EXPECT_EQ(list.First(), &c);
  // Remove returns the index at which the item stood: the order was c, a, b. A second try finds
  // nothing and gives -1.
  EXPECT_EQ(list.Remove(&a), 1);
  EXPECT_EQ(list.Remove(&a), -1);
  list.Move(0, 1);
  EXPECT_EQ(list[1], &c);
  EXPECT_THROW(list.Items(2), EListError);
  // Two items are left, so 2 is the highest index an insertion could use.
  EXPECT_THROW(list.Insert(4, &a), EListError);
  list.Clear();
  EXPECT_THROW(list.Last(), EListError);
}

namespace {
class TSource : public TObject, public TChangeLinkSource {
public:
  // Lets a test set off the notification from outside.
  void Change() { NotifyChangeLinks(); }
};
} // namespace

TEST(ChangeLink, EitherSideMayBeFreedFirst) {
  auto source = std::make_unique<TSource>();
  auto link = std::make_unique<TChangeLink>();
  int calls = 0;
  link->OnChange = [&](TObject*) { ++calls; };
  source->RegisterChanges(link.get());
  source->Change();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(link->Sender(), source.get());
  source.reset();
  // The dying source clears the link's pointer to it, which is why the link can go later without
  // touching freed memory.
  EXPECT_EQ(link->Sender(), nullptr);
  link.reset(); // no access to the freed source

  auto src2 = std::make_unique<TSource>();
  auto l2 = std::make_unique<TChangeLink>();
  src2->RegisterChanges(l2.get());
  l2.reset();
  // The other way round, the dying link signs itself off, so the Change below has nothing left to
  // call.
  EXPECT_EQ(src2->ChangeLinkCount(), 0);
  src2->Change();
}

TEST(ChangeLink, HandlerUnregisteringAnotherLinkSkipsIt) {
  TSource source;
  TChangeLink first, second;
  int secondCalls = 0;
  // Removes the second link while the source is still going through its links; the removed one
  // must not be called in that same pass.
  first.OnChange = [&](TObject*) { source.UnRegisterChanges(&second); };
  second.OnChange = [&](TObject*) { ++secondCalls; };
  source.RegisterChanges(&first);
  source.RegisterChanges(&second);
  source.Change();
  EXPECT_EQ(secondCalls, 0);
}
