/*
 * Stores picture indexes and turns changes into server refreshes. Values are written before Change
 * runs, and Change alone decides whether a refresh goes out. Clear and Assign call it even when no
 * value differs.
 */
#include "server/KORVAStateImageMap.h"

#include "server/KORVAServerComp.h"

namespace korva {

TStateImageMap::TStateImageMap(TKORVAServer* Server) : FServer(Server) {}

void TStateImageMap::SetImage(TStatePic Pic, int Value) {
  // Clamped before the comparison, so -7 on a slot holding -1 refreshes nothing.
  if (Value < -1) Value = -1;
  int& slot = FImages[static_cast<int>(Pic)];
  if (slot == Value) return;
  slot = Value;
  Change();
}

void TStateImageMap::Change() {
  if (!FServer || FUpdating) return;
  const auto& state = FServer->ComponentState();
  if (state.Contains(host::csLoading) || state.Contains(host::csDesigning)) return;
  FServer->RefreshConnections(nullptr);
}

void TStateImageMap::EndUpdate() {
  if (!FUpdating) return;
  // Lowered first, or Change would return early.
  FUpdating = false;
  Change();
}

void TStateImageMap::Clear() {
  FImages.fill(-1);
  Change();
}

void TStateImageMap::Assign(const host::TPersistent* Source) {
  if (auto* src = dynamic_cast<const TStateImageMap*>(Source)) {
    FImages = src->FImages;
    Change();
    return;
  }
  host::TPersistent::Assign(Source);
}

} // namespace korva
