// The keyed list under the server's lists: order, first match, removal while walking.
#include "server/KORVAIndexedList_p.h"
#include "server/KORVAKeyedList_p.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace korva::test {
namespace {

struct TItem {
  std::string Key;
};

TEST(KeyedList, MatchesAPlainOrderedListThroughRandomAddsAndRemoves) {
  std::vector<TItem> items(600);
  for (std::size_t i = 0; i < items.size(); ++i) items[i].Key = "Kä" + std::to_string(i % 97);
  detail::TKeyedList<TItem> list;
  std::vector<TItem*> model;
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    TItem* item = &items[rng() % items.size()];
    auto pos = std::find(model.begin(), model.end(), item);
    if (rng() % 2) {
      EXPECT_EQ(list.Add(item->Key, item), pos == model.end());
      if (pos == model.end()) model.push_back(item);
    } else {
      EXPECT_EQ(list.Remove(item), pos != model.end());
      if (pos != model.end()) model.erase(pos);
    }
    if (step % 97 == 0) {
      ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
      for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(list.Object(static_cast<int>(i)), model[i]);
        ASSERT_EQ(list.IndexOf(model[i]), static_cast<int>(i));
      }
      // First match by key, letter case folded (Ä and ä alike).
      const std::string key = "KÄ" + std::to_string(step % 97);
      TItem* first = nullptr;
      for (TItem* m : model)
        if (host::SameText(m->Key, key)) {
          first = m;
          break;
        }
      ASSERT_EQ(list.Find(key), first);
    }
  }
  EXPECT_THROW(list.Object(list.Count()), host::EListError);
  EXPECT_EQ(list.Snapshot(), model);
}

// Keys of every length up to 20 that differ in a single letter, anywhere in the key: each is
// found as itself (in any letter case) and never as one of its neighbours, whatever path
// the hash takes for its length.
TEST(KeyedList, KeysDifferingInOneLetterAreTold) {
  std::vector<TItem> items;
  for (std::size_t len = 1; len <= 20; ++len)
    for (std::size_t at = 0; at < len; ++at) {
      std::string key(len, 'a');
      key[at] = 'b';
      items.push_back({key});
    }
  detail::TKeyedList<TItem> list;
  for (TItem& item : items) ASSERT_TRUE(list.Add(item.Key, &item));
  for (TItem& item : items) {
    std::string upper = item.Key;
    for (char& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
    EXPECT_EQ(list.Find(item.Key), &item) << item.Key;
    EXPECT_EQ(list.Find(upper), &item) << upper;
  }
  for (std::size_t len = 1; len <= 20; ++len)
    EXPECT_EQ(list.Find(std::string(len, 'a')), nullptr) << len;
}

// The appointment lists: objects that carry where they are listed, in several lists at once.
struct THooked {
  explicit THooked(const std::string& Key)
      : FFoldedID(detail::TFoldedKey(Key).View()), FIDHash(detail::TFoldedKey(Key).Hash()) {}
  std::string FFoldedID;
  std::uint64_t FIDHash;
  detail::TListHooks FListHooks;
};

TEST(IndexedList, MatchesPlainOrderedListsThroughRandomAddsRemovesAndFrees) {
  constexpr int Lists = 6; // more than an object keeps in place
  // Keys repeat (first match by list order), and some are too long to be kept in a table
  // entry.
  const auto keyOf = [](std::size_t I, bool Upper) {
    const char* stem =
        I % 3 ? (Upper ? "KÄ" : "Kä")
              : (Upper ? "A KEY LONGER THAN AN ENTRY KÄ" : "a key longer than an entry kä");
    return stem + std::to_string(I % 41);
  };
  std::vector<std::unique_ptr<THooked>> items;
  for (std::size_t i = 0; i < 300; ++i) items.push_back(std::make_unique<THooked>(keyOf(i, false)));
  std::vector<detail::TIndexedList<THooked>> lists(Lists);
  std::vector<std::vector<THooked*>> model(Lists);
  std::vector<std::vector<detail::TIndexedList<THooked>::TEntry>> snapshots(Lists);
  std::mt19937 rng(11);
  for (int step = 0; step < 30000; ++step) {
    const std::size_t l = rng() % Lists;
    auto& list = lists[l];
    auto& m = model[l];
    const std::size_t k = rng() % items.size();
    THooked* item = items[k].get();
    auto pos = std::find(m.begin(), m.end(), item);
    switch (rng() % 5) {
    case 0:
    case 1:
      EXPECT_EQ(list.Add(item) != 0, pos == m.end());
      if (pos == m.end()) m.push_back(item);
      break;
    case 2:
    case 3:
      EXPECT_EQ(list.Remove(item), pos != m.end());
      if (pos != m.end()) m.erase(pos);
      break;
    default: // freed while listed: it leaves every list, and a new one takes its place
      if (rng() % 8) break;
      for (auto& mm : model) mm.erase(std::remove(mm.begin(), mm.end(), item), mm.end());
      items[k] = std::make_unique<THooked>(keyOf(k, false));
      break;
    }
    if (step % 89 == 0) {
      // Entries of an older snapshot are still held exactly when the model still has them
      // (a freed object is never touched).
      for (const auto& e : snapshots[l]) {
        const bool live = std::any_of(items.begin(), items.end(),
                                      [&](const auto& it) { return it.get() == e.Obj; });
        const bool held = live && std::find(m.begin(), m.end(), e.Obj) != m.end() &&
                          list.EntryOf(e.Obj).Stamp == e.Stamp;
        ASSERT_EQ(list.StillHolds(e), held);
      }
      snapshots[l] = list.Snapshot();
      ASSERT_EQ(list.Count(), static_cast<int>(m.size()));
      for (std::size_t i = 0; i < m.size(); ++i) {
        ASSERT_EQ(list.Object(static_cast<int>(i)), m[i]);
        ASSERT_EQ(list.IndexOf(m[i]), static_cast<int>(i));
        ASSERT_TRUE(list.Holds(m[i]));
      }
      ASSERT_EQ(list.Objects(), m);
      const std::string key = keyOf(static_cast<std::size_t>(step) % 123, true);
      THooked* first = nullptr;
      for (THooked* x : m)
        if (x->FFoldedID == detail::TFoldedKey(key).View()) {
          first = x;
          break;
        }
      ASSERT_EQ(list.Find(key), first);
    }
  }
  EXPECT_THROW(lists[0].Object(lists[0].Count()), host::EListError);
  // A list that goes first lets its objects go: they outlive it without a dangling record.
  lists.clear();
  for (auto& item : items) EXPECT_FALSE(item->FListHooks.Listed());
}

} // namespace
} // namespace korva::test
