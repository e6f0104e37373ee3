// The server's table by schedule name and day: for each (folded name, day) the listed
// schedules and the appointments carrying that name on that day, so that finding a
// schedule and connecting schedules and appointments take one probe. Private to the
// server library.
#pragma once

#include "server/KORVAServerFwd.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korva::detail {

/// What one name (folded) holds on one day.
struct TNameDay {
  std::string Folded;
  std::uint64_t Hash = 0; // of the key (name hash and day), as the table keeps it
  int Day = 0;
  std::vector<TKORVASched*> Scheds; // the listed schedules, in list order
  std::vector<TKORVAAppt*> Appts;   // the appointments indexed here, in no set order
};

/// An open-addressing table (linear probing, removal by shifting back, so no tombstones)
/// of `TNameDay` entries. Each entry has its own allocation and keeps its address while
/// others come and go.
class TNameDayTable {
public:
  /// The table's key for a name given by its `TFoldedKey::HashOf` (well mixed already) and a
  /// day: one multiply and fold, so that the low bits (the slot) depend on every bit.
  static std::uint64_t KeyOf(std::uint64_t NameHash, int Day) {
    const std::uint64_t k =
        (NameHash ^
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(Day)) * 0x9e3779b97f4a7c15ull) *
        0xbf58476d1ce4e5b9ull;
    return k ^ (k >> 32);
  }

  /// The entry of (Folded, Day), or null.
  TNameDay* Find(std::string_view Folded, std::uint64_t NameHash, int Day) const {
    if (FLive == 0) return nullptr;
    const std::uint64_t key = KeyOf(NameHash, Day);
    for (std::size_t i = key & FMask;; i = (i + 1) & FMask) {
      const TSlot& s = FSlots[i];
      if (!s.Entry) return nullptr;
      if (Matches(s, key, Folded, Day)) return s.Entry.get();
    }
  }

  /// The entry of (Folded, Day), made empty when there is none.
  TNameDay& Get(std::string_view Folded, std::uint64_t NameHash, int Day) {
    const std::uint64_t key = KeyOf(NameHash, Day);
    if (FLive > 0)
      for (std::size_t i = key & FMask;; i = (i + 1) & FMask) {
        const TSlot& s = FSlots[i];
        if (!s.Entry) break;
        if (Matches(s, key, Folded, Day)) return *s.Entry;
      }
    return Insert(Folded, key, Day);
  }

  /// Removes E (an entry of this table) when it holds nothing any more.
  void DropIfEmpty(TNameDay& E) {
    if (!E.Scheds.empty() || !E.Appts.empty()) return;
    std::size_t i = E.Hash & FMask;
    while (FSlots[i].Entry.get() != &E) i = (i + 1) & FMask;
    FSlots[i].Entry.reset();
    // Shift back the entries after the hole that probed past it.
    for (std::size_t j = (i + 1) & FMask; FSlots[j].Entry; j = (j + 1) & FMask) {
      const std::size_t home = FSlots[j].Hash & FMask;
      // j's entry may move into the hole i unless its home lies cyclically in (i, j].
      if (((j - home) & FMask) >= ((j - i) & FMask)) {
        FSlots[i] = std::move(FSlots[j]);
        i = j;
      }
    }
    --FLive;
  }

private:
  struct TSlot {
    std::uint64_t Hash = 0;
    std::unique_ptr<TNameDay> Entry;
  };
  static bool Matches(const TSlot& S, std::uint64_t Key, std::string_view Folded, int Day) {
    return S.Hash == Key && S.Entry->Day == Day && SameBytes(S.Entry->Folded, Folded);
  }
  // Names are short: fixed-size loads (that may overlap) instead of a call to memcmp.
  static bool SameBytes(std::string_view A, std::string_view B) {
    const std::size_t n = A.size();
    if (n != B.size()) return false;
    const char *a = A.data(), *b = B.data();
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8)
        if (Load<std::uint64_t>(a + i) != Load<std::uint64_t>(b + i)) return false;
      return Load<std::uint64_t>(a + n - 8) == Load<std::uint64_t>(b + n - 8);
    }
    if (n >= 4)
      return Load<std::uint32_t>(a) == Load<std::uint32_t>(b) &&
             Load<std::uint32_t>(a + n - 4) == Load<std::uint32_t>(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  template <typename U> static U Load(const char* At) {
    U value;
    std::memcpy(&value, At, sizeof value);
    return value;
  }
  // Out of line: it runs once per entry, and kept inline it would weigh on every probe.
  [[gnu::noinline]] TNameDay& Insert(std::string_view Folded, std::uint64_t Key, int Day) {
    if ((FLive + 1) * 2 > FSlots.size()) Grow();
    std::size_t i = Key & FMask;
    while (FSlots[i].Entry) i = (i + 1) & FMask;
    FSlots[i].Hash = Key;
    FSlots[i].Entry = std::make_unique<TNameDay>();
    TNameDay& e = *FSlots[i].Entry;
    e.Folded.assign(Folded);
    e.Hash = Key;
    e.Day = Day;
    ++FLive;
    return e;
  }
  void Grow() {
    std::vector<TSlot> old;
    old.swap(FSlots);
    FSlots.resize(old.empty() ? 64 : old.size() * 2);
    FMask = FSlots.size() - 1;
    for (TSlot& s : old)
      if (s.Entry) {
        std::size_t i = s.Hash & FMask;
        while (FSlots[i].Entry) i = (i + 1) & FMask;
        FSlots[i] = std::move(s);
      }
  }

  std::vector<TSlot> FSlots;
  std::size_t FMask = 0;
  std::size_t FLive = 0;
};

} // namespace korva::detail
