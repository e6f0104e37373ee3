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

} // namespace
} // namespace korva::test
