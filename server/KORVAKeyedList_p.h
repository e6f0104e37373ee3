// A keyed object list: the ordered (key, object) lists of the server library, with an
// index beside the order so that lookups do not scan. Private to the library.
#pragma once

#include "host/core/Exception.h"
#include "host/core/Text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korva::detail {

/// Entries keep their insertion order; keys compare without regard to letter case (folded,
/// non-ASCII letters too) and the first entry with a key wins. Membership is by object:
/// one object is listed at most once, whatever its key, so that an entry can never be
/// removed in the name of another object that happens to share its key.
template <typename T> class TKeyedList {
public:
  int Count() const { return static_cast<int>(FObjs.size()); }
  bool Empty() const { return FObjs.empty(); }
  T* Object(int Index) const {
    Check(Index);
    return FObjs[static_cast<std::size_t>(Index)];
  }
  const std::string& Key(int Index) const {
    Check(Index);
    return FKeys[static_cast<std::size_t>(Index)];
  }
  const std::vector<T*>& Objects() const { return FObjs; }

  bool Contains(const T* Obj) const { return FFolded.count(Obj) != 0; }

  /// Appends (Key, Obj) unless Obj is listed already; true when appended.
  bool Add(const std::string& Key, T* Obj) {
    std::string folded = host::FoldCase(Key);
    if (!FFolded.emplace(Obj, folded).second) return false;
    FByKey[folded].push_back(Obj);
    FObjs.push_back(Obj);
    FKeys.push_back(Key);
    return true;
  }

  /// The first object listed under Key, or null.
  T* Find(std::string_view Key) const {
    auto it = FByKey.find(host::FoldCase(Key));
    return it == FByKey.end() || it->second.empty() ? nullptr : it->second.front();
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
    if (!Contains(Obj)) return -1;
    auto it = std::find(FObjs.begin(), FObjs.end(), Obj);
    return static_cast<int>(it - FObjs.begin());
  }

  /// Removes Obj's entry; true when it was listed.
  bool Remove(const T* Obj) {
    auto f = FFolded.find(Obj);
    if (f == FFolded.end()) return false;
    auto bucket = FByKey.find(f->second);
    auto& objs = bucket->second;
    objs.erase(std::find(objs.begin(), objs.end(), Obj));
    if (objs.empty()) FByKey.erase(bucket);
    FFolded.erase(f);
    auto it = std::find(FObjs.begin(), FObjs.end(), Obj);
    auto pos = it - FObjs.begin();
    FObjs.erase(it);
    FKeys.erase(FKeys.begin() + pos);
    return true;
  }

  void Clear() {
    FObjs.clear();
    FKeys.clear();
    FByKey.clear();
    FFolded.clear();
  }

private:
  void Check(int Index) const {
    if (Index < 0 || Index >= Count()) throw host::EListError::IndexOutOfBounds(Index);
  }
  std::vector<T*> FObjs;
  std::vector<std::string> FKeys;
  std::unordered_map<std::string, std::vector<T*>> FByKey;
  std::unordered_map<const T*, std::string> FFolded;
};

} // namespace korva::detail
