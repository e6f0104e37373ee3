/*
 * Keeps one appointment's named pictures in a vector searched from the front, so positions shift
 * as entries are deleted or moved. Methods taking an index pass it through Check first; Add relies
 * on FindMapIndex to keep names unique. SetImage and Move leave any refresh to the caller.
 */
#include "server/KORVACustomImageMap.h"

#include "host/core/Exception.h"
#include "host/core/Text.h"
#include "server/KORVAAppt.h"
#include "server/KORVAServerComp.h"
#include "server/KORVAServerError.h"

namespace korva {

TCustomImageMap::TCustomImageMap(TKORVAAppt* Appt) : FAppt(Appt) {
  if (!Appt) throw EKORVAServerError(EKORVAServerError::ImageMapNoAppt);
}

void TCustomImageMap::Check(int Index) const {
  if (Index < 0 || Index >= Count()) throw host::EListError::IndexOutOfBounds(Index);
}

int TCustomImageMap::GetImage(int Index) const {
  Check(Index);
  return FEntries[static_cast<std::size_t>(Index)].Image;
}

void TCustomImageMap::SetImage(int Index, int Value) {
  Check(Index);
  FEntries[static_cast<std::size_t>(Index)].Image = Value;
}

const std::string& TCustomImageMap::GetImageName(int Index) const {
  Check(Index);
  return FEntries[static_cast<std::size_t>(Index)].Name;
}

void TCustomImageMap::Add(const std::string& Name, int ImageIndex) {
  // A name already present keeps its old picture: adding "a" with 5 after "A" with 2 leaves 2.
  if (FindMapIndex(Name) >= 0) return;
  FEntries.push_back({Name, ImageIndex});
  Change();
}

void TCustomImageMap::Delete(int Index) {
  Check(Index);
  FEntries.erase(FEntries.begin() + Index);
  Change();
}

void TCustomImageMap::Move(int CurIndex, int NewIndex) {
  Check(CurIndex);
  Check(NewIndex);
  if (CurIndex == NewIndex) return;
  TEntry e = FEntries[static_cast<std::size_t>(CurIndex)];
  FEntries.erase(FEntries.begin() + CurIndex);
  // NewIndex is the final position, counted after the removal: moving 0 to 2 in A, B, C gives B,
  // C, A.
  FEntries.insert(FEntries.begin() + NewIndex, e);
}

int TCustomImageMap::FindMapIndex(const std::string& Name) const {
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (host::SameText(FEntries[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

int TCustomImageMap::FindImageIndex(const std::string& Name) const {
  int i = FindMapIndex(Name);
  return i < 0 ? -1 : FEntries[static_cast<std::size_t>(i)].Image;
}

void TCustomImageMap::Clear() {
  FEntries.clear();
  Change();
}

void TCustomImageMap::Assign(const TCustomImageMap* Source) {
  // Assigning to itself must stop here, since the clear below would empty the source before the
  // copy.
  if (!Source || Source == this) return;
  FEntries.clear();
  for (const TEntry& e : Source->FEntries) Add(e.Name, e.Image);
  // With an empty Source no Add runs, so only this call reports the clearing.
  Change();
}

void TCustomImageMap::Change() {
  if (FAppt->Server()) FAppt->Server()->RefreshConnections(FAppt);
}

} // namespace korva
