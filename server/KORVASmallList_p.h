// A short list of pointers kept inside its owner: the first few entries need no
// allocation. Private to the server library.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korva::detail {

/// Holds up to N pointers in place and moves to the heap beyond that (an appointment's
/// connections: most appointments span a few days of one resource).
template <typename T, std::size_t N> class TSmallList {
public:
  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  T* operator[](std::size_t Index) const { return Data()[Index]; }
  T* const* begin() const { return Data(); }
  T* const* end() const { return Data() + FSize; }

  void push_back(T* Item) {
    if (!FHeap && FSize < N) {
      FInline[FSize++] = Item;
      return;
    }
    if (!FHeap) FHeap = std::make_unique<std::vector<T*>>(FInline.begin(), FInline.begin() + FSize);
    FHeap->push_back(Item);
    ++FSize;
  }
  /// Removes the entry at At (an iterator of this list), keeping the order of the rest.
  void erase(T* const* At) {
    T** data = Data();
    const auto index = static_cast<std::size_t>(At - data);
    std::copy(data + index + 1, data + FSize, data + index);
    --FSize;
    if (FHeap) {
      FHeap->pop_back();
      if (FHeap->empty()) FHeap.reset(); // back in place only once empty
    }
  }
  std::vector<T*> ToVector() const { return {begin(), end()}; }

private:
  T* const* Data() const { return FHeap ? FHeap->data() : FInline.data(); }
  T** Data() { return FHeap ? FHeap->data() : FInline.data(); }

  std::array<T*, N> FInline{};
  // Kept behind a pointer: it is rarely needed, and the owner stays small.
  std::unique_ptr<std::vector<T*>> FHeap;
  std::uint32_t FSize = 0;
};

} // namespace korva::detail
