// The keyed list under the server's lists: order, first match, removal while walking.
#include "server/KORVAKeyedList_p.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace korva::test
