// Lists of appointments that know where they are listed: the server's list and each
// schedule's list. Private to the server library.
#pragma once

#include "host/core/Exception.h"
#include "server/KORVAKeyedList_p.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace korva::detail {

class TIndexedListBase;

/// Where an object is listed: one record per list that holds it, with its slot there. The
/// object carries it, so asking whether a list holds a (live) object and removing it need
/// neither a search nor a table by object. An object listed nowhere costs no allocation;
/// one listed in more than four lists keeps the rest on the heap.
class TListHooks {
public:
  struct TRecord {
    TIndexedListBase* List;
    std::uint32_t Slot;
  };
  TListHooks() = default;
  TListHooks(const TListHooks&) = delete;
  TListHooks& operator=(const TListHooks&) = delete;
  /// Leaves every list that still holds the object, so none keeps a pointer to it.
  ~TListHooks();
  /// Gives every list holding the object a new version: something their holders derive
  /// from it (its times) changed.
  void TouchLists();

  bool Listed() const { return FSize > 0; }
  TRecord* Find(const TIndexedListBase* List) {
    for (std::uint32_t i = 0; i < FSize; ++i)
      if (At(i).List == List) return &At(i);
    return nullptr;
  }
  const TRecord* Find(const TIndexedListBase* List) const {
    return const_cast<TListHooks*>(this)->Find(List);
  }
  void Add(TIndexedListBase* List, std::uint32_t Slot) {
    if (FSize < FInline.size()) {
      FInline[FSize] = {List, Slot};
    } else {
      if (!FHeap) FHeap = std::make_unique<std::vector<TRecord>>();
      FHeap->push_back({List, Slot});
    }
    ++FSize;
  }
  /// Drops a record found with `Find` (the order of the records does not matter).
  void Erase(TRecord* Record) {
    *Record = At(FSize - 1);
    if (FSize > FInline.size()) FHeap->pop_back();
    --FSize;
  }

private:
  TRecord& At(std::uint32_t I) {
    return I < FInline.size() ? FInline[I] : (*FHeap)[I - FInline.size()];
  }
  std::array<TRecord, 4> FInline{};
  // Behind a pointer: few objects are in more than four lists, and every object carries this.
  std::unique_ptr<std::vector<TRecord>> FHeap;
  std::uint32_t FSize = 0;
};

/// What the hooks need of a list: dropping the entry of an object that is going away, and
/// a version that changes with every change of the entries or of what an object tells its
/// lists about (`TListHooks::TouchLists`).
class TIndexedListBase {
public:
  TIndexedListBase() : FVersion(NextVersion()) {}
  TIndexedListBase(const TIndexedListBase&) = delete;
  TIndexedListBase& operator=(const TIndexedListBase&) = delete;

  /// Never the same for two states of any lists of the process: a list made where a
  /// freed one was starts with a version the freed one never had, so a holder that keeps
  /// (list, version) cannot mistake the new list for the old.
  std::uint64_t Version() const { return FVersion; }
  /// A new version, for a change the entries themselves do not show.
  void Touch() { FVersion = NextVersion(); }

protected:
  ~TIndexedListBase() = default;

private:
  friend class TListHooks;
  virtual void DropSlot(std::uint32_t Slot) = 0;
  static std::uint64_t NextVersion();
  std::uint64_t FVersion;
};

inline TListHooks::~TListHooks() {
  while (FSize > 0) {
    const TRecord r = At(FSize - 1);
    Erase(&At(FSize - 1));
    r.List->DropSlot(r.Slot);
  }
}

inline void TListHooks::TouchLists() {
  for (std::uint32_t i = 0; i < FSize; ++i) At(i).List->Touch();
}

/// An open-addressing table from folded keys to slot numbers. A byte per entry, kept
/// apart, marks it empty, deleted or in use with seven bits of the key's hash: a key that is
/// not there (every new appointment's) is told from those bytes alone, a quarter of a
/// megabyte for 100,000 keys, without touching the entries. An entry keeps 32 bits of the
/// hash and, for keys of up to seven bytes (the usual numeric IDs), the key itself, so
/// that a key found needs nothing else; longer keys are compared through the object.
/// Several entries may share a key. T carries `FFoldedID` and its hash in `FIDHash`.
template <typename T> class TKeyTable {
public:
  void Insert(const T* Obj, std::uint32_t Slot) {
    if ((FUsed + 1) * 10 > FSize * 7) Grow();
    TEntry e;
    e.Tag = Tag(Obj->FIDHash);
    e.Slot = Slot;
    e.Len = Long;
    const std::string_view key = Obj->FFoldedID;
    if (key.size() <= sizeof e.Key) {
      e.Len = static_cast<std::uint8_t>(key.size());
      std::memcpy(e.Key, key.data(), key.size());
    }
    Put(e);
  }
  /// Calls F(Slot, Same) for each entry that may hold Key: Same is true when the entry's
  /// own copy of the key matched, false when the caller must compare the key.
  template <typename F> void Find(const TFoldedKey& Key, F Fn) const {
    if (FSize == 0) return;
    const std::string_view key = Key.View();
    const std::uint32_t tag = Tag(Key.Hash());
    const std::uint8_t mark = Mark(tag);
    const bool inPlace = key.size() <= sizeof(TEntry::Key);
    for (std::size_t i = Home(tag); FMarks[i] != Empty; i = (i + 1) & FMask) {
      if (FMarks[i] != mark) continue;
      const TEntry& e = FEntries[i];
      if (e.Tag != tag) continue;
      if (e.Len == Long)
        Fn(e.Slot, false);
      else if (inPlace && e.Len == key.size() && std::memcmp(e.Key, key.data(), key.size()) == 0)
        Fn(e.Slot, true);
    }
  }
  void Erase(std::uint64_t Hash, std::uint32_t Slot) {
    if (FSize == 0) return;
    const std::uint32_t tag = Tag(Hash);
    const std::uint8_t mark = Mark(tag);
    for (std::size_t i = Home(tag); FMarks[i] != Empty; i = (i + 1) & FMask)
      if (FMarks[i] == mark && FEntries[i].Slot == Slot) {
        FMarks[i] = Deleted;
        return;
      }
  }
  /// An empty table with room for Count entries.
  void Reset(std::size_t Count) {
    std::size_t size = 8;
    FShift = 61;
    while (size * 7 < (Count + 1) * 10) {
      size *= 2;
      --FShift;
    }
    FMarks.assign(size, Empty);
    FEntries.reset(new TEntry[size]); // read only where a mark says it is in use
    FSize = size;
    FMask = size - 1;
    FUsed = 0;
  }

private:
  static constexpr std::uint8_t Empty = 0, Deleted = 1; // in use: 0x80 and 7 bits of the hash
  static constexpr std::uint8_t Long = 0xff;            // the key is longer than an entry holds
  struct TEntry {
    std::uint32_t Tag;
    std::uint32_t Slot;
    std::uint8_t Len;
    char Key[7];
  };
  static_assert(sizeof(TEntry) == 16);
  static std::uint32_t Tag(std::uint64_t Hash) { return static_cast<std::uint32_t>(Hash >> 32); }
  // The low bits of the tag: the home below comes from its high bits.
  static std::uint8_t Mark(std::uint32_t Tag) {
    return static_cast<std::uint8_t>(0x80 | (Tag & 0x7f));
  }
  // Multiplicative hashing: the top bits of the product depend on every bit of the tag.
  std::size_t Home(std::uint32_t Tag) const {
    return static_cast<std::size_t>((Tag * 0x9e3779b97f4a7c15ull) >> FShift);
  }
  void Put(const TEntry& E) {
    std::size_t i = Home(E.Tag);
    while (FMarks[i] >= 0x80) i = (i + 1) & FMask;
    if (FMarks[i] == Empty) ++FUsed;
    FMarks[i] = Mark(E.Tag);
    FEntries[i] = E;
  }
  void Grow() {
    std::vector<std::uint8_t> marks;
    marks.swap(FMarks);
    std::unique_ptr<TEntry[]> entries = std::move(FEntries);
    std::size_t live = 0;
    for (std::uint8_t m : marks) live += m >= 0x80;
    Reset(live + live / 2 + 8); // twice the size when full of live entries
    for (std::size_t i = 0; i < marks.size(); ++i)
      if (marks[i] >= 0x80) Put(entries[i]);
  }
  std::vector<std::uint8_t> FMarks;
  std::unique_ptr<TEntry[]> FEntries;
  std::size_t FSize = 0;
  std::size_t FMask = 0;
  std::size_t FUsed = 0; // entries not empty (live or deleted)
  int FShift = 61;
};

/// Objects in insertion order, each at most once; keys compare without regard to letter
/// case (folded, non-ASCII letters too) and the first object under a key wins. T carries
/// `FListHooks` (a TListHooks, declared after its key so that it goes first), its folded
/// key `FFoldedID` and that key's `TFoldedKey::HashOf` in `FIDHash`.
///
/// Removed objects leave a hole; the holes are squeezed out once they outnumber the
/// entries. While there are holes a Fenwick tree over the slots turns positions into slots
/// and back in O(log n); a list without holes (the usual case) needs none. The table by key
/// is made at the first lookup by key. Every entry has a stamp that grows with each `Add`,
/// so that a walk over a snapshot can ask whether an object is still listed without
/// touching it (it may have been freed meanwhile).
template <typename T> class TIndexedList final : public TIndexedListBase {
public:
  struct TEntry {
    T* Obj;
    std::uint64_t Stamp;
  };

  TIndexedList() = default;
  ~TIndexedList() {
    for (TSlot& s : FSlots)
      if (s.Obj) Hooks(s.Obj).Erase(Hooks(s.Obj).Find(this));
  }

  int Count() const { return FLive; }
  bool Empty() const { return FLive == 0; }
  T* Object(int Index) const {
    if (Index < 0 || Index >= FLive) throw host::EListError::IndexOutOfBounds(Index);
    return FSlots[Holes() ? FTree.SlotOf(Index) : static_cast<std::size_t>(Index)].Obj;
  }
  /// Position of a live Obj, -1 when not listed.
  int IndexOf(const T* Obj) const {
    const TListHooks::TRecord* r = Obj ? Hooks(Obj).Find(this) : nullptr;
    if (!r) return -1;
    return Holes() ? FTree.Prefix(r->Slot) - 1 : static_cast<int>(r->Slot);
  }
  /// True when this list holds Obj, which must be alive (see `StillHolds` otherwise).
  bool Holds(const T* Obj) const { return Obj && Hooks(Obj).Find(this); }

  /// Appends Obj unless listed already; its stamp, or 0 when it was listed.
  std::uint64_t Add(T* Obj) {
    TListHooks& hooks = Hooks(Obj);
    if (hooks.Find(this)) return 0;
    if (FSlots.capacity() == 0) FSlots.reserve(8); // lists rarely stay tiny
    const auto slot = static_cast<std::uint32_t>(FSlots.size());
    FSlots.push_back({Obj, ++FStamp});
    hooks.Add(this, slot);
    if (FKeyed) FByKey.Insert(Obj, slot);
    if (FTree.Built()) FTree.Append();
    ++FLive;
    Touch();
    return FStamp;
  }

  /// Removes a live Obj; true when it was listed.
  bool Remove(T* Obj) {
    TListHooks& hooks = Hooks(Obj);
    TListHooks::TRecord* r = hooks.Find(this);
    if (!r) return false;
    const std::uint32_t slot = r->Slot;
    hooks.Erase(r);
    Drop(slot);
    return true;
  }

  /// The first object listed under Key (folded already), or null.
  T* Find(const TFoldedKey& Key) const {
    if (!FKeyed) IndexKeys();
    const std::string_view folded = Key.View();
    std::uint32_t best = UINT32_MAX;
    FByKey.Find(Key, [&](std::uint32_t Slot, bool Same) { // every match: the earliest wins
      if (Slot < best && (Same || FSlots[Slot].Obj->FFoldedID == folded)) best = Slot;
    });
    return best == UINT32_MAX ? nullptr : FSlots[best].Obj;
  }
  T* Find(std::string_view Key) const { return Find(TFoldedKey(Key)); }

  /// The objects with their stamps in list order, a copy that stays valid while entries
  /// come and go.
  std::vector<TEntry> Snapshot() const {
    std::vector<TEntry> out;
    out.reserve(static_cast<std::size_t>(FLive));
    for (const TSlot& s : FSlots)
      if (s.Obj) out.push_back({s.Obj, s.Stamp});
    return out;
  }
  /// The entry of a live Obj, for a later `StillHolds` (stamp 0 when not listed).
  TEntry EntryOf(T* Obj) const {
    const TListHooks::TRecord* r = Hooks(Obj).Find(this);
    return {Obj, r ? FSlots[r->Slot].Stamp : 0};
  }
  /// True when the entry of a snapshot is still listed; never touches the object.
  bool StillHolds(const TEntry& Entry) const {
    auto it = std::lower_bound(FSlots.begin(), FSlots.end(), Entry.Stamp,
                               [](const TSlot& s, std::uint64_t stamp) { return s.Stamp < stamp; });
    return it != FSlots.end() && it->Stamp == Entry.Stamp && it->Obj == Entry.Obj;
  }
  /// The objects in list order, for walks that run no code of others.
  std::vector<T*> Objects() const {
    std::vector<T*> out;
    out.reserve(static_cast<std::size_t>(FLive));
    ForEach([&](T* Obj) { out.push_back(Obj); });
    return out;
  }
  /// Calls F for each object in list order. F must not add or remove entries.
  template <typename F> void ForEach(F Fn) const {
    for (const TSlot& s : FSlots)
      if (s.Obj) Fn(s.Obj);
  }

private:
  struct TSlot {
    T* Obj; // null: a hole
    std::uint64_t Stamp;
  };
  static TListHooks& Hooks(const T* Obj) { return const_cast<T*>(Obj)->FListHooks; }
  bool Holes() const { return FSlots.size() != static_cast<std::size_t>(FLive); }

  void DropSlot(std::uint32_t Slot) override { Drop(Slot); }
  void Drop(std::uint32_t Slot) {
    if (!FTree.Built()) // the first hole
      FTree.Build(FSlots.size(), [this](std::size_t I) { return FSlots[I].Obj != nullptr; });
    if (FKeyed) FByKey.Erase(FSlots[Slot].Obj->FIDHash, Slot);
    FSlots[Slot].Obj = nullptr;
    FTree.Kill(Slot);
    --FLive;
    Touch();
    if (FSlots.size() - static_cast<std::size_t>(FLive) > static_cast<std::size_t>(FLive) + 32)
      Compact();
  }

  void Compact() {
    std::vector<TSlot> live;
    live.reserve(static_cast<std::size_t>(FLive));
    for (const TSlot& s : FSlots)
      if (s.Obj) {
        Hooks(s.Obj).Find(this)->Slot = static_cast<std::uint32_t>(live.size());
        live.push_back(s);
      }
    FSlots.swap(live);
    FTree.Forget();
    if (FKeyed) IndexKeys(); // the slots moved
  }
  void IndexKeys() const {
    FByKey.Reset(static_cast<std::size_t>(FLive));
    for (std::size_t i = 0; i < FSlots.size(); ++i)
      if (FSlots[i].Obj) FByKey.Insert(FSlots[i].Obj, static_cast<std::uint32_t>(i));
    FKeyed = true;
  }

  std::vector<TSlot> FSlots;
  TLiveSlots FTree; // built while there are holes
  int FLive = 0;
  std::uint64_t FStamp = 0;
  // Made at the first lookup by key and kept from then on: a schedule's list is mostly
  // walked, the server's is searched from the start.
  mutable TKeyTable<T> FByKey;
  mutable bool FKeyed = false;
};

} // namespace korva::detail
