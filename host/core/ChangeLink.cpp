/*
 * Ties links to the source they listen to by plain pointers in both directions; whichever side is
 * destroyed first clears the other's pointer to it.
 */
#include "host/core/ChangeLink.h"

#include <algorithm>

namespace korva::host {

TChangeLink::~TChangeLink() {
  if (FSender) FSender->UnRegisterChanges(this);
}

TChangeLinkSource::~TChangeLinkSource() {
  for (TChangeLink* link : FLinks) link->FSender = nullptr;
}

void TChangeLinkSource::RegisterChanges(TChangeLink* Value) {
  if (!Value || Value->FSender == this) return;
  // A link has one source at most, so it leaves the old one first.
  if (Value->FSender) Value->FSender->UnRegisterChanges(Value);
  Value->FSender = this;
  FLinks.push_back(Value);
}

void TChangeLinkSource::UnRegisterChanges(TChangeLink* Value) {
  auto it = std::find(FLinks.begin(), FLinks.end(), Value);
  if (it == FLinks.end()) return;
  FLinks.erase(it);
  Value->FSender = nullptr;
}

void TChangeLinkSource::NotifyChangeLinks() {
  // Handlers may change FLinks, so a copy is walked and each link is looked up again before use.
  std::vector<TChangeLink*> snapshot = FLinks;
  for (TChangeLink* link : snapshot)
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) link->Change();
}

} // namespace korva::host
