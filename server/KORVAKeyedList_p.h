// A keyed object list: the ordered (key, object) lists of the server library, with
// indexes beside the order so that neither lookups nor removals scan. Private to the
// library.
#pragma once

#include "host/core/Exception.h"
#include "host/core/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace korva::detail {

/// A key in folded form with its hash, built without allocating for short ASCII keys
/// (the usual IDs and schedule IDs); other keys go through the host's full folding. Folding
/// works code point by code point, so a key may be built from parts.
class TFoldedKey {
public:
  TFoldedKey() = default;
  explicit TFoldedKey(std::string_view Key) { Append(Key); }
  TFoldedKey(const TFoldedKey&) = delete;
  TFoldedKey& operator=(const TFoldedKey&) = delete;

  /// Appends Key in folded form.
  void Append(std::string_view Key) {
    const std::size_t at = FSize;
    char* out = Reserve(Key.size());
    // ASCII eight (or four) bytes at a time, the last step overlapping the one before it:
    // folding a byte twice gives the same byte.
    const char* in = Key.data();
    const std::size_t n = Key.size();
    std::uint64_t seen = 0; // every byte read, or-ed: its top bits tell non-ASCII text
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8) seen |= FoldWord<std::uint64_t>(in + i, out + i);
      seen |= FoldWord<std::uint64_t>(in + n - 8, out + n - 8);
    } else if (n >= 4) {
      seen = FoldWord<std::uint32_t>(in, out) | FoldWord<std::uint32_t>(in + n - 4, out + n - 4);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const auto ch = static_cast<unsigned char>(in[i]);
        seen |= ch;
        out[i] = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      }
    }
    if (seen & 0x8080808080808080ull) AppendFull(at, Key); // not ASCII
  }
  /// Appends text that is folded already (digits, a stored folded key).
  void AppendFolded(std::string_view Folded) {
    if (!Folded.empty()) std::memcpy(Reserve(Folded.size()), Folded.data(), Folded.size());
  }
  std::string_view View() const { return {FLong.empty() ? FShort : FLong.data(), FSize}; }
  std::uint64_t Hash() const { return HashOf(View()); }

  /// A quick hash, eight bytes at a time: keys are short, and the tables mix the result
  /// again and compare the keys themselves, so speed matters more than spread here.
  static std::uint64_t HashOf(std::string_view Folded) {
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ Folded.size();
    std::size_t i = 0;
    for (; i + 8 <= Folded.size(); i += 8) h = Mix(h, Word(Folded.data() + i, 8));
    if (i < Folded.size()) h = Mix(h, Word(Folded.data() + i, Folded.size() - i));
    return h;
  }

private:
  // Up to eight bytes as one number, read with fixed-size loads (two that may overlap, or
  // three single bytes): a copy of variable length would stall the load that follows it.
  static std::uint64_t Word(const char* At, std::size_t Count) {
    if (Count == 8) return Load<std::uint64_t>(At);
    if (Count >= 4)
      return Load<std::uint32_t>(At) | std::uint64_t{Load<std::uint32_t>(At + Count - 4)} << 32;
    const auto byte = [&](std::size_t K) {
      return std::uint64_t{static_cast<unsigned char>(At[K])};
    };
    return byte(0) | byte(Count / 2) << 8 | byte(Count - 1) << 16;
  }
  template <typename U> static U Load(const char* At) {
    U value;
    std::memcpy(&value, At, sizeof value);
    return value;
  }
  // Folds the ASCII letters of sizeof(U) bytes from In to Out and gives the bytes read (the
  // result is of no use when one of them is not ASCII).
  template <typename U> static U FoldWord(const char* In, char* Out) {
    constexpr U ones = static_cast<U>(0x0101010101010101ull);
    const U w = Load<U>(In);
    // With every byte below 0x80 no sum carries into the next byte: a byte's top bit says
    // it is at least 'A', and at least one past 'Z', in the two sums.
    const U upper = (w + ones * (0x80 - 'A')) & ~(w + ones * (0x80 - 'Z' - 1)) & ones * 0x80;
    const U folded = w | upper >> 2; // 0x80 >> 2 is the case bit 0x20
    std::memcpy(Out, &folded, sizeof folded);
    return w;
  }
  static std::uint64_t Mix(std::uint64_t H, std::uint64_t W) {
    H = (H ^ W) * 0xbf58476d1ce4e5b9ull;
    return H ^ (H >> 29);
  }
  char* Reserve(std::size_t Count) {
    const std::size_t at = FSize;
    FSize += Count;
    if (FLong.empty() && FSize <= sizeof FShort) return FShort + at;
    return ReserveLong(at);
  }
  // The rare paths, out of line so that the usual short ASCII key needs little set-up.
  [[gnu::noinline]] char* ReserveLong(std::size_t At) {
    if (FLong.empty()) FLong.assign(FShort, At);
    FLong.resize(FSize);
    return FLong.data() + At;
  }
  // Takes back what was appended from At on and appends Key folded fully.
  [[gnu::noinline]] void AppendFull(std::size_t At, std::string_view Key) {
    FSize = At;
    AppendFolded(host::FoldCase(Key));
  }
  char FShort[48];
  std::string FLong;
  std::size_t FSize = 0;
};

/// An open-addressing table from 64-bit keys to slot numbers. Several entries may share a
/// key; `ForEach` visits every one of them.
class TSlotTable {
public:
  void Insert(std::uint64_t Key, std::uint32_t Slot) {
    if ((FUsed + 1) * 10 > FEntries.size() * 7) Grow();
    std::size_t i = Home(Key);
    while (FEntries[i].State == Full) i = (i + 1) & FMask;
    if (FEntries[i].State == Empty) ++FUsed;
    FEntries[i] = {Key, Slot, Full};
  }
  /// Calls F(Slot) for each entry under Key until F returns true; true when one did.
  template <typename F> bool Find(std::uint64_t Key, F Fn) const {
    if (FEntries.empty()) return false;
    for (std::size_t i = Home(Key); FEntries[i].State != Empty; i = (i + 1) & FMask)
      if (FEntries[i].State == Full && FEntries[i].Key == Key && Fn(FEntries[i].Slot)) return true;
    return false;
  }
  /// Removes the entry (Key, Slot).
  void Erase(std::uint64_t Key, std::uint32_t Slot) {
    for (std::size_t i = Home(Key); FEntries[i].State != Empty; i = (i + 1) & FMask)
      if (FEntries[i].State == Full && FEntries[i].Key == Key && FEntries[i].Slot == Slot) {
        FEntries[i].State = Deleted;
        return;
      }
  }
  void Clear() {
    FEntries.clear();
    FMask = 0;
    FUsed = 0;
  }
  /// Room for Count entries without growing (drops every entry).
  void Reset(std::size_t Count) {
    std::size_t size = 8;
    while (size * 7 < (Count + 1) * 10) size *= 2;
    FEntries.assign(size, TEntry{});
    FMask = size - 1;
    FUsed = 0;
  }

private:
  enum : std::uint8_t { Empty, Full, Deleted };
  struct TEntry {
    std::uint64_t Key = 0;
    std::uint32_t Slot = 0;
    std::uint8_t State = Empty;
  };
  std::size_t Home(std::uint64_t Key) const {
    // splitmix64's finaliser: pointers and string hashes spread over the whole table.
    Key ^= Key >> 30;
    Key *= 0xbf58476d1ce4e5b9ull;
    Key ^= Key >> 27;
    Key *= 0x94d049bb133111ebull;
    Key ^= Key >> 31;
    return static_cast<std::size_t>(Key) & FMask;
  }
  void Grow() {
    std::vector<TEntry> old;
    old.swap(FEntries);
    std::size_t live = 0;
    for (const TEntry& e : old) live += e.State == Full;
    Reset(live * 2 + 8);
    for (const TEntry& e : old)
      if (e.State == Full) Insert(e.Key, e.Slot);
  }
  std::vector<TEntry> FEntries;
  std::size_t FMask = 0;
  std::size_t FUsed = 0; // entries not empty (full or deleted)
};

/// A Fenwick tree over a list's slots, each live or a hole: a position among the live
/// slots turns into a slot and back in O(log n). A default-made tree is not built; lists
/// that rarely have holes build it at the first one.
class TLiveSlots {
public:
  /// A built tree over no slots yet.
  static TLiveSlots OverNone() {
    TLiveSlots tree;
    tree.FTree.assign(1, 0);
    return tree;
  }
  bool Built() const { return !FTree.empty(); }
  /// Back to not built.
  void Forget() { FTree.clear(); }
  void Reserve(std::size_t Slots) { FTree.reserve(Slots + 1); }
  /// Built over Count slots, of which those with Live(slot) true are live.
  template <typename F> void Build(std::size_t Count, F Live) {
    FTree.assign(Count + 1, 0);
    for (std::size_t t = 1; t < FTree.size(); ++t) {
      FTree[t] += Live(t - 1) ? 1 : 0;
      const std::size_t parent = t + LowBit(t);
      if (parent < FTree.size()) FTree[parent] += FTree[t];
    }
  }
  /// One more slot at the end, live.
  void Append() {
    const std::size_t i = FTree.size(); // the new slot, 1-based
    int sum = 1;
    for (std::size_t j = i - 1; j > i - LowBit(i); j -= LowBit(j)) sum += FTree[j];
    FTree.push_back(sum);
  }
  /// Slot, live until now, becomes a hole.
  void Kill(std::size_t Slot) {
    for (std::size_t i = Slot + 1; i < FTree.size(); i += LowBit(i)) --FTree[i];
  }
  /// Live slots in [0, Slot].
  int Prefix(std::size_t Slot) const {
    int sum = 0;
    for (std::size_t i = Slot + 1; i > 0; i -= LowBit(i)) sum += FTree[i];
    return sum;
  }
  /// The slot of the Index-th live slot (0 <= Index < the live count).
  std::size_t SlotOf(int Index) const {
    std::size_t pos = 0;
    int rest = Index + 1;
    std::size_t step = 1;
    while (step * 2 < FTree.size()) step *= 2;
    for (; step > 0; step /= 2)
      if (pos + step < FTree.size() && FTree[pos + step] < rest) {
        pos += step;
        rest -= FTree[pos];
      }
    return pos; // the 1-based tree index pos + 1 is the 0-based slot pos
  }

private:
  // 1-based: FTree[i] counts the live slots in (i - lowbit(i), i].
  static std::size_t LowBit(std::size_t i) { return i & (~i + 1); }
  std::vector<int> FTree;
};

/// Entries keep their insertion order; keys compare without regard to letter case (folded,
/// non-ASCII letters too) and the first entry with a key wins. Membership is by object:
/// one object is listed at most once, whatever its key, so that an entry can never be
/// removed in the name of another object that happens to share its key.
///
/// Removed entries leave a hole in the slot array; a Fenwick tree over the live slots
/// turns a position into a slot and back in O(log n), and the holes are squeezed out once
/// they outnumber the entries. Two flat tables find a slot by object and by folded key
/// (the second made at the first lookup by key).
/// So `Object(i)`, `IndexOf`, `Find`, `Add` and `Remove` all stay cheap with 100,000
/// entries, including the walks that free entries as they go.
template <typename T> class TKeyedList {
public:
  int Count() const { return FLive; }
  bool Empty() const { return FLive == 0; }
  T* Object(int Index) const {
    if (Index < 0 || Index >= FLive) throw host::EListError::IndexOutOfBounds(Index);
    return FSlots[FTree.SlotOf(Index)].Obj;
  }

  bool Contains(const T* Obj) const { return SlotOfObject(Obj) >= 0; }

  /// Appends (Key, Obj) unless Obj is listed already; true when appended.
  bool Add(std::string_view Key, T* Obj) {
    const TFoldedKey folded(Key);
    return AddFolded(folded.View(), folded.Hash(), Obj);
  }
  /// `Add` with the key folded already and its `TFoldedKey::HashOf`, for callers that keep
  /// the folded form of a key they list often.
  bool AddFolded(std::string_view Folded, std::uint64_t Hash, T* Obj) {
    if (Contains(Obj)) return false;
    if (FSlots.capacity() == 0) { // skip the first steps of growth: lists rarely stay tiny
      FSlots.reserve(8);
      FTree.Reserve(8);
    }
    const auto slot = static_cast<std::uint32_t>(FSlots.size());
    const std::uint64_t hash = Hash;
    FSlots.push_back(TSlot{Obj, std::string(Folded), hash});
    FByObject.Insert(PtrKey(Obj), slot);
    if (FKeyed) FByKey.Insert(hash, slot);
    FTree.Append();
    ++FLive;
    return true;
  }

  /// The first object listed under Key, or null.
  T* Find(std::string_view Key) const {
    return FindIf(Key, [](const T*) { return true; });
  }

  /// The first object under Key (in list order) that also satisfies Pred, or null.
  template <typename P> T* FindIf(std::string_view Key, P Pred) const {
    return FindIf(TFoldedKey(Key), Pred);
  }
  template <typename P> T* FindIf(const TFoldedKey& Key, P Pred) const {
    const std::string_view folded = Key.View();
    if (!FKeyed) IndexKeys();
    std::uint32_t best = UINT32_MAX;
    FByKey.Find(Key.Hash(), [&](std::uint32_t slot) {
      if (slot < best && FSlots[slot].Folded == folded && Pred(FSlots[slot].Obj)) best = slot;
      return false; // every match: the earliest wins
    });
    return best == UINT32_MAX ? nullptr : FSlots[best].Obj;
  }

  /// Position of Obj in the list, -1 when absent.
  int IndexOf(const T* Obj) const {
    const long long slot = SlotOfObject(Obj);
    return slot < 0 ? -1 : FTree.Prefix(static_cast<std::size_t>(slot)) - 1;
  }

  /// Removes Obj's entry; true when it was listed.
  bool Remove(const T* Obj) {
    const long long found = SlotOfObject(Obj);
    if (found < 0) return false;
    const auto slot = static_cast<std::uint32_t>(found);
    TSlot& s = FSlots[slot];
    FByObject.Erase(PtrKey(Obj), slot);
    if (FKeyed) FByKey.Erase(s.Hash, slot);
    s.Obj = nullptr;
    s.Folded.clear();
    FTree.Kill(slot);
    --FLive;
    if (FSlots.size() - static_cast<std::size_t>(FLive) > static_cast<std::size_t>(FLive) + 32)
      Compact();
    return true;
  }

  void Clear() {
    FSlots.clear();
    FTree = TLiveSlots::OverNone();
    FByObject.Clear();
    FByKey.Clear();
    FKeyed = false;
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
    std::string Folded;
    std::uint64_t Hash;
  };

  static std::uint64_t PtrKey(const T* Obj) { return reinterpret_cast<std::uintptr_t>(Obj); }
  long long SlotOfObject(const T* Obj) const {
    long long found = -1;
    FByObject.Find(PtrKey(Obj), [&](std::uint32_t slot) {
      if (FSlots[slot].Obj != Obj) return false;
      found = slot;
      return true;
    });
    return found;
  }

  void Compact() {
    std::vector<TSlot> live;
    live.reserve(static_cast<std::size_t>(FLive));
    for (TSlot& s : FSlots)
      if (s.Obj) live.push_back(std::move(s));
    FSlots.swap(live);
    FByObject.Reset(FSlots.size());
    if (FKeyed) FByKey.Reset(FSlots.size());
    FTree.Build(FSlots.size(), [](std::size_t) { return true; });
    for (std::size_t i = 0; i < FSlots.size(); ++i) {
      FByObject.Insert(PtrKey(FSlots[i].Obj), static_cast<std::uint32_t>(i));
      if (FKeyed) FByKey.Insert(FSlots[i].Hash, static_cast<std::uint32_t>(i));
    }
  }

  std::vector<TSlot> FSlots;
  TLiveSlots FTree = TLiveSlots::OverNone();
  int FLive = 0;
  // The table by key is made at the first lookup by key and kept from then on: many lists
  // (a schedule's appointments) are only ever walked and searched by object.
  void IndexKeys() const {
    FByKey.Reset(FSlots.size());
    for (std::size_t i = 0; i < FSlots.size(); ++i)
      if (FSlots[i].Obj) FByKey.Insert(FSlots[i].Hash, static_cast<std::uint32_t>(i));
    FKeyed = true;
  }

  TSlotTable FByObject;
  mutable TSlotTable FByKey;
  mutable bool FKeyed = false;
};

} // namespace korva::detail
