// TList: an ordered list of object references (not owned) with the host's index checks.
#pragma once

#include "host/core/Exception.h"

#include <algorithm>
#include <vector>

namespace korva::host {

// Entries are compared by pointer, and null or repeated ones are accepted. Positions run from 0 to
// Count - 1, and a failed check raises before the list changes.
template <typename T> class TList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  T* Items(int Index) const {
    Check(Index);
    return FItems[static_cast<std::size_t>(Index)];
  }
  void SetItems(int Index, T* Item) {
    Check(Index);
    FItems[static_cast<std::size_t>(Index)] = Item;
  }
  T* operator[](int Index) const { return Items(Index); }

  int Add(T* Item) {
    FItems.push_back(Item);
    return Count() - 1;
  }
  // Index may equal Count, which appends; otherwise the entries from Index on shift up by one.
  void Insert(int Index, T* Item) {
    if (Index < 0 || Index > Count()) throw EListError::IndexOutOfBounds(Index);
    FItems.insert(FItems.begin() + Index, Item);
  }
  void Delete(int Index) {
    Check(Index);
    FItems.erase(FItems.begin() + Index);
  }
  /// Removes the first occurrence of Item; returns its former index or -1.
  int Remove(const T* Item) {
    int i = IndexOf(Item);
    if (i >= 0) FItems.erase(FItems.begin() + i);
    return i;
  }
  int IndexOf(const T* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
  }
  // NewIndex is the position the item ends up at, counted after its removal. With A B C D, Move(0,
  // 2) erases A, leaving B C D, and inserts it at 2, giving B C A D. Since NewIndex was below the
  // old count, it is at most the shortened size, so the insertion stays in range.
  void Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    Check(CurIndex);
    Check(NewIndex);
    T* item = FItems[static_cast<std::size_t>(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, item);
  }
  void Exchange(int Index1, int Index2) {
    Check(Index1);
    Check(Index2);
    std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
  }
  void Clear() { FItems.clear(); }
  T* First() const { return Items(0); }
  // On an empty list this asks for index -1, so it raises EListError just as First does.
  T* Last() const { return Items(Count() - 1); }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  void Check(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError::IndexOutOfBounds(Index);
  }
  std::vector<T*> FItems;
};

} // namespace korva::host
