// TCollection update notifications, ownership and Assign.
#include "host/core/Collection.h"
#include "host/core/Exception.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korva::host;

namespace {

// Checks when a collection reports a change and who holds its items, using an item with one
// integer and a collection that logs each Update call. A change to the list logs -1, while an
// item's own change logs that item's value, so one vector shows both the kind and the order of the
// updates. Tests clear the log after their setup where only later steps matter.
class TItem : public TCollectionItem {
public:
  int Value = 0;
  void SetValue(int v) {
    Value = v;
    // False reports this item alone, so Update receives the item and not null.
    Changed(false);
  }
  void Assign(const TPersistent* Source) override {
    if (auto* s = dynamic_cast<const TItem*>(Source)) {
      Value = s->Value;
      return;
    }
    TCollectionItem::Assign(Source);
  }
};

// Records each Update call: -1 for the whole list, else the item's value; and the count
// the handler saw.
class TItems : public TTypedCollection<TItem> {
public:
  std::vector<int> Updates;
  std::vector<int> Counts;

protected:
  void Update(TCollectionItem* Item) override {
    Updates.push_back(Item ? static_cast<TItem*>(Item)->Value : -1);
    Counts.push_back(Count());
  }
};

} // namespace

TEST(Collection, AddDeleteAndMoveEachUpdateTheWholeList) {
  TItems items;
  TItem* a = items.Add();
  // Writing the field directly bypasses Changed, so the log below holds only the two entries from
  // Add.
  a->Value = 1;
  TItem* b = items.Add();
  b->Value = 2;
  EXPECT_EQ(items.Updates, (std::vector<int>{-1, -1}));
  EXPECT_EQ(items.Counts, (std::vector<int>{1, 2})) << "the new item is in the list already";

  items.Updates.clear();
  b->SetIndex(0);
  EXPECT_EQ(items.Items(0), b);
  EXPECT_EQ(a->Index(), 1);
  b->SetIndex(0); // unchanged: no update
  a->SetValue(5);
  items.Delete(0);
  // In order: the move of b to 0, the new value of a, and the deletion of b.
  EXPECT_EQ(items.Updates, (std::vector<int>{-1, 5, -1}));
  EXPECT_EQ(items.Count(), 1);
  EXPECT_EQ(items.Items(0), a);
}

TEST(Collection, BeginEndUpdateGivesOneUpdateAtTheEnd) {
  TItems items;
  items.BeginUpdate();
  items.BeginUpdate();
  items.Add();
  items.Add()->SetValue(3);
  items.Delete(0);
  items.EndUpdate();
  EXPECT_TRUE(items.Updates.empty()) << "still inside the outer update";
  items.EndUpdate();
  // Two additions, a value change and a deletion shrink to a single -1, because only the outermost
  // EndUpdate reports.
  EXPECT_EQ(items.Updates, (std::vector<int>{-1}));

  items.Updates.clear();
  items.Add();
  items.Clear();
  EXPECT_EQ(items.Updates, (std::vector<int>{-1, -1})) << "Clear is one update";
  EXPECT_EQ(items.Count(), 0);
}

TEST(Collection, DeletingAnItemDirectlyRemovesIt) {
  TItems items;
  TItem* a = items.Add();
  TItem* b = items.Add();
  delete a;
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items.Items(0), b);
  EXPECT_EQ(b->Index(), 0);
  EXPECT_THROW(items.Items(1), EListError);
  EXPECT_THROW(items.Delete(-1), EListError);
  EXPECT_THROW(items.Insert(5), EListError);
}

TEST(Collection, IdsAreUniqueAndOwnerPathsReadable) {
  TItems items;
  TItem* a = items.Add();
  TItem* b = items.Add();
  int aId = a->ID();
  items.Delete(0);
  TItem* c = items.Add();
  // Both b and c were added when the list held one item, so an ID taken from the count would
  // repeat here.
  EXPECT_NE(b->ID(), c->ID());
  EXPECT_EQ(items.FindItemID(c->ID()), c);
  EXPECT_EQ(items.FindItemID(aId), nullptr) << "the deleted item's ID is gone";
  EXPECT_EQ(c->GetOwner(), &items);
}

TEST(Collection, AssignCopiesItemsInOneUpdate) {
  TItems src, dest;
  for (int v : {1, 2, 3}) src.Add()->Value = v;
  dest.Add()->Value = 9;
  dest.Updates.clear();
  dest.Assign(&src);
  ASSERT_EQ(dest.Count(), 3);
  EXPECT_EQ(dest.Items(2)->Value, 3);
  // Dropping the old 9 and adding three copies counts as one change of the whole list.
  EXPECT_EQ(dest.Updates, (std::vector<int>{-1}));
}

TEST(Collection, SetCollectionMovesAnItemBetweenCollections) {
  TItems first, second;
  TItem* a = first.Add();
  a->SetCollection(&second);
  EXPECT_EQ(first.Count(), 0);
  EXPECT_EQ(second.Count(), 1);
  EXPECT_EQ(a->Collection(), &second);
  a->SetCollection(nullptr);
  EXPECT_EQ(a->Index(), -1);
  // An item outside any collection has no owner, so the test must delete it itself.
  delete a;
}
