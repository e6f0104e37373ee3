/*
 * Keeps strings and their object pointers side by side in one vector, so both travel together. A
 * single edit by index checks the index, calls Changing, alters the vector and calls Changed, so a
 * bad index raises before a handler runs. Move, SetText and Assign build on those edits inside
 * BeginUpdate and EndUpdate, whose counter mutes the inner notifications. If a step throws, they
 * still call EndUpdate to restore the counter, then rethrow.
 */
#include "host/core/StringList.h"

#include "host/core/Exception.h"
#include "host/core/Text.h"

namespace korva::host {

// An empty list has limit -1, so every index fails. AllowEnd raises the limit by one, which lets
// InsertObject append at Count().
void TStringList::CheckIndex(int Index, bool AllowEnd) const {
  int limit = AllowEnd ? Count() : Count() - 1;
  if (Index < 0 || Index > limit)
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

const std::string& TStringList::Strings(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].S;
}

void TStringList::SetStrings(int Index, const std::string& S) {
  CheckIndex(Index);
  Changing();
  FItems[static_cast<std::size_t>(Index)].S = S;
  Changed();
}

TObject* TStringList::Objects(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].Obj;
}

void TStringList::SetObjects(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FItems[static_cast<std::size_t>(Index)].Obj = AObject;
  Changed();
}

int TStringList::AddObject(const std::string& S, TObject* AObject) {
  int index = Count();
  InsertObject(index, S, AObject);
  return index;
}

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
  CheckIndex(Index, true);
  Changing();
  FItems.insert(FItems.begin() + Index, Item{S, AObject});
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  Changing();
  FItems.clear();
  Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  BeginUpdate();
  try {
    // Copied first because Delete destroys the element. NewIndex counts after the removal: Move(0,
    // 2) on A, B, C, D leaves B, C, A, D.
    Item item = FItems[static_cast<std::size_t>(CurIndex)];
    Delete(CurIndex);
    InsertObject(NewIndex, item.S, item.Obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
  Changed();
}

int TStringList::IndexOf(const std::string& S) const {
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const std::string& item = FItems[i].S;
    if (FCaseSensitive ? item == S : SameText(item, S)) return static_cast<int>(i);
  }
  return -1;
}

// Compares pointers only; null finds the first string stored without an object.
int TStringList::IndexOfObject(const TObject* AObject) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Obj == AObject) return static_cast<int>(i);
  return -1;
}

std::string TStringList::Text() const {
  std::string out;
  for (const Item& item : FItems) {
    out += item.S;
    out += '\n';
  }
  return out;
}

void TStringList::SetText(const std::string& Value) {
  BeginUpdate();
  try {
    Clear();
    std::size_t start = 0;
    // "a\r\nb\n\nc" gives "a", "b", "" and "c". A lone "\r" also ends a line, and a final line
    // break adds no empty string.
    while (start < Value.size()) {
      std::size_t end = Value.find_first_of("\r\n", start);
      if (end == std::string::npos) end = Value.size();
      Add(Value.substr(start, end - start));
      if (end < Value.size() && Value[end] == '\r') ++end;
      if (end < Value.size() && Value[end] == '\n') ++end;
      start = end;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStringList::BeginUpdate() {
  // Runs before the counter rises, since Changing is mute above 0; if the handler throws, the
  // counter is still unchanged.
  if (FUpdateCount == 0) Changing();
  ++FUpdateCount;
}

void TStringList::EndUpdate() {
  if (FUpdateCount == 0) return;
  // The counter must reach 0 before Changed runs, or the notification would be muted. Nested pairs
  // notify once, at the outermost end.
  if (--FUpdateCount == 0) Changed();
}

void TStringList::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (FUpdateCount == 0 && OnChanging) OnChanging(this);
}

void TStringList::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TStringList*>(Source);
  if (!src) {
    // A null Source also lands here, because the cast yields null for it.
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  BeginUpdate();
  try {
    std::vector<Item> copy = src->FItems;
    Clear();
    for (const Item& item : copy) AddObject(item.S, item.Obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Compares exact bytes whatever FCaseSensitive says. The count test comes first so that the loop
// can index Other.
bool TStringList::Equals(const TStringList& Other) const {
  if (Count() != Other.Count()) return false;
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].S != Other.FItems[i].S) return false;
  return true;
}

} // namespace korva::host
