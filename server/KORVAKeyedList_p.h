// A keyed object list: the ordered (key, object) lists of the server library, with an
// index beside the order so that neither lookups nor removals scan. Private to the library.
#pragma once

#include "host/core/Exception.h"
#include "host/core/Text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korva::detail {

/// Entries keep their insertion order; keys compare without regard to letter case (folded,
/// non-ASCII letters too) and the first entry with a key wins. Membership is by object:
/// one object is listed at most once, whatever its key, so that an entry can never be
/// removed in the name of another object that happens to share its key.
///
/// Removed entries leave a hole in the slot array; a Fenwick tree over the live slots
/// turns a position into a slot and back in O(log n), and the holes are squeezed out once
/// they outnumber the entries. So `Object(i)`, `IndexOf`, `Add` and `Remove` all stay cheap
/// with 100,000 entries, including the walks that free entries as they go.
template <typename T> class TKeyedList {
public:
  int Count() const { return FLive; }
  bool Empty() const { return FLive == 0; }
  T* Object(int Index) const { return FSlots[SlotOf(Index)].Obj; }
  const std::string& Key(int Index) const { return FSlots[SlotOf(Index)].Key; }

  bool Contains(const T* Obj) const { return FEntries.count(Obj) != 0; }

  /// Appends (Key, Obj) unless Obj is listed already; true when appended.
  bool Add(const std::string& Key, T* Obj) {
    auto [it, fresh] = FEntries.try_emplace(Obj);
    if (!fresh) return false;
    it->second.Folded = host::FoldCase(Key);
    it->second.Slot = FSlots.size();
    FByKey[it->second.Folded].push_back(Obj);
    FSlots.push_back({Obj, Key});
    AppendTree(1);
    ++FLive;
    return true;
  }

  /// The first object listed under Key, or null.
  T* Find(std::string_view Key) const {
    auto it = FByKey.find(host::FoldCase(Key));
    return it == FByKey.end() ? nullptr : it->second.front();
  }

  /// The first object under Key (in list order) that also satisfies Pred, or null.
  template <typename P> T* FindIf(std::string_view Key, P Pred) const {
    auto it = FByKey.find(host::FoldCase(Key));
    if (it == FByKey.end()) return nullptr;
    for (T* obj : it->second)
      if (Pred(obj)) return obj;
    return nullptr;
  }

  /// Position of Obj in the list, -1 when absent.
  int IndexOf(const T* Obj) const {
    auto it = FEntries.find(Obj);
    return it == FEntries.end() ? -1 : Prefix(it->second.Slot) - 1;
  }

  /// Removes Obj's entry; true when it was listed.
  bool Remove(const T* Obj) {
    auto it = FEntries.find(Obj);
    if (it == FEntries.end()) return false;
    auto bucket = FByKey.find(it->second.Folded);
    auto& objs = bucket->second;
    objs.erase(std::find(objs.begin(), objs.end(), Obj));
    if (objs.empty()) FByKey.erase(bucket);
    const std::size_t slot = it->second.Slot;
    FEntries.erase(it);
    FSlots[slot].Obj = nullptr;
    FSlots[slot].Key.clear();
    Update(slot, -1);
    --FLive;
    if (FSlots.size() - static_cast<std::size_t>(FLive) > static_cast<std::size_t>(FLive) + 32)
      Compact();
    return true;
  }

  void Clear() {
    FSlots.clear();
    FTree.assign(1, 0);
    FEntries.clear();
    FByKey.clear();
    FLive = 0;
  }

  /// The objects in list order, as a copy that stays valid while entries come and go.
  std::vector<T*> Snapshot() const {
    std::vector<T*> out;
    out.reserve(static_cast<std::size_t>(FLive));
    for (const TSlot& s : FSlots)
      if (s.Obj) out.push_back(s.Obj);
    return out;
  }

  /// Calls F for each object in list order. F must not add or remove entries.
  template <typename F> void ForEach(F Fn) const {
    for (const TSlot& s : FSlots)
      if (s.Obj) Fn(s.Obj);
  }

private:
  struct TSlot {
    T* Obj;
    std::string Key;
  };
  struct TEntry {
    std::string Folded;
    std::size_t Slot = 0;
  };

  // Fenwick tree over the slots, 1-based: FTree[i] counts the live slots in
  // (i - lowbit(i), i].
  static std::size_t LowBit(std::size_t i) { return i & (~i + 1); }
  void AppendTree(int Value) {
    const std::size_t i = FSlots.size(); // the new slot, 1-based
    int sum = Value;
    for (std::size_t j = i - 1; j > i - LowBit(i); j -= LowBit(j)) sum += FTree[j];
    FTree.push_back(sum);
  }
  void Update(std::size_t Slot, int Delta) {
    for (std::size_t i = Slot + 1; i < FTree.size(); i += LowBit(i)) FTree[i] += Delta;
  }
  // Live slots in [0, Slot].
  int Prefix(std::size_t Slot) const {
    int sum = 0;
    for (std::size_t i = Slot + 1; i > 0; i -= LowBit(i)) sum += FTree[i];
    return sum;
  }
  // The slot of the Index-th live entry.
  std::size_t SlotOf(int Index) const {
    if (Index < 0 || Index >= FLive) throw host::EListError::IndexOutOfBounds(Index);
    std::size_t pos = 0;
    int rest = Index + 1;
    std::size_t step = 1;
    while (step * 2 < FTree.size()) step *= 2;
    for (; step > 0; step /= 2)
      if (pos + step < FTree.size() && FTree[pos + step] < rest) {
        pos += step;
        rest -= FTree[pos];
      }
    return pos; // 1-based pos + 1 is the slot, so the 0-based slot is pos
  }
  void Compact() {
    std::vector<TSlot> slots;
    slots.reserve(static_cast<std::size_t>(FLive));
    for (TSlot& s : FSlots)
      if (s.Obj) {
        FEntries[s.Obj].Slot = slots.size();
        slots.push_back(std::move(s));
      }
    FSlots.swap(slots);
    FTree.assign(FSlots.size() + 1, 0);
    for (std::size_t i = 1; i < FTree.size(); ++i) {
      FTree[i] += 1;
      const std::size_t parent = i + LowBit(i);
      if (parent < FTree.size()) FTree[parent] += FTree[i];
    }
  }

  std::vector<TSlot> FSlots;
  std::vector<int> FTree = std::vector<int>(1, 0);
  int FLive = 0;
  std::unordered_map<const T*, TEntry> FEntries;
  std::unordered_map<std::string, std::vector<T*>> FByKey;
};

} // namespace korva::detail
