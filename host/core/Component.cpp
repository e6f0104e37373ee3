/*
 * Keeps a tree of owned components, each owner holding an ordered list, an index by folded name
 * and a list of listening branches. InsertComponent and RemoveComponent keep these in step and
 * announce the change through Notification, after linking on insertion and before unlinking on
 * removal. Listening is registered upwards through the owners, while news travels down.
 * Destruction marks the subtree, tells the free-notification peers, frees what is owned and leaves
 * the owner last.
 */
#include "host/core/Component.h"

#include "host/core/Exception.h"
#include "host/core/Text.h"

#include <algorithm>

namespace korva::host {

bool IsValidIdent(const std::string& Ident) {
  // Has to come first: Ident[0] and begin() + 1 below need at least one character.
  if (Ident.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(Ident[0])) return false;
  return std::all_of(Ident.begin() + 1, Ident.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Tell everyone who holds a reference. A peer's handler may remove further entries, so
  // walk from the end and re-check the size every step.
  while (!FFreeNotifies.empty()) {
    TComponent* peer = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Drops the peer's link back first, so that no pointer to this component stays there even if
    // the peer's override does not call the base.
    peer->RemoveNotification(this);
    peer->Notification(this, opRemove);
  }
  DestroyComponentsQuietly();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw EListError::IndexOutOfBounds(Index);
  return FComponents[static_cast<std::size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  auto it = FByName.find(FoldCase(AName));
  return it == FByName.end() ? nullptr : it->second;
}

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  // Both checks raise before anything changes, so a refused name leaves the old one in force.
  // Without an owner the null component passes the base check, but an override still sees the
  // rename.
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  // The index key comes from FName, so the old entry has to go before FName is overwritten.
  if (FOwner && !FName.empty()) FOwner->FByName.erase(FoldCase(FName));
  FName = NewName;
  if (FOwner && !FName.empty()) FOwner->FByName.emplace(FoldCase(FName), this);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) const {
  // A change of case only, "Edit1" to "EDIT1", cannot create a new clash and needs no lookup.
  if (!AComponent || NewName.empty() || SameText(CurName, NewName)) return;
  TComponent* other = FindComponent(NewName);
  if (other && other != AComponent)
    throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Checked before the old owner lets go, so a name clash raises with the component still where it
  // was. The empty current name keeps ValidateRename from taking this for an unchanged name and
  // skipping the lookup.
  ValidateRename(AComponent, "", AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  // A designing owner marks the newcomer and all it owns; any other owner leaves their state
  // alone.
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  if (!AComponent->FName.empty()) FByName.emplace(FoldCase(AComponent->FName), AComponent);
  AComponent->FOwner = this;
  // Must be set before AddListener, which sorts by it. Numbers are not reused: after 0, 1, 2 and
  // the removal of 1, the next is 3, still matching the list order.
  AComponent->FOrder = FNextOrder++;
  if (AComponent->Listens()) AddListener(AComponent);
}

void TComponent::Remove(TComponent* AComponent) {
  // Looked for from the end: an owner frees its components last first.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  // A reverse iterator's base lies one past its element, hence the step: for the last of three,
  // base is 3 and next(it).base() is 2.
  if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
  if (!AComponent->FName.empty()) {
    auto named = FByName.find(FoldCase(AComponent->FName));
    if (named != FByName.end() && named->second == AComponent) FByName.erase(named);
  }
  if (AComponent->Listens()) RemoveListener(AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::SetSiblingNotifications(bool Value) {
  if (Value == FSiblingNotifications) return;
  const bool listened = Listens();
  FSiblingNotifications = Value;
  // If it owns a listener, the owner already lists it and must go on doing so, whatever the flag
  // says.
  if (!FOwner || listened == Listens()) return;
  if (Value)
    FOwner->AddListener(this);
  else
    FOwner->RemoveListener(this);
}

std::vector<TComponent*>::iterator TComponent::FindListener(const TComponent* AComponent) {
  return std::lower_bound(
      FListeners.begin(), FListeners.end(), AComponent->FOrder,
      [](const TComponent* c, std::uint64_t order) { return c->FOrder < order; });
}

// Registration climbs until it meets a component that already listened. If C in B in A starts
// listening, B lists C, and A lists B only if B did not listen before.
void TComponent::AddListener(TComponent* AComponent) {
  const bool listened = Listens();
  auto at = FindListener(AComponent);
  FListeners.insert(at, AComponent);
  // The news reaches AComponent through this one, so this one's owner must pass it on.
  if (!listened && FOwner) FOwner->AddListener(this);
}

void TComponent::RemoveListener(TComponent* AComponent) {
  auto at = FindListener(AComponent);
  if (at == FListeners.end() || *at != AComponent) return;
  FListeners.erase(at);
  if (!Listens() && FOwner) FOwner->RemoveListener(this);
}

void TComponent::DestroyComponents() {
  // Each owned component leaves the list in its own destructor, through
  // RemoveComponent, so that those who listen are told it is gone. Handlers run from there
  // may free others, so always take the current last one.
  while (!FComponents.empty()) {
    // Free nulls the pointer it is given, so it gets a copy; given the list slot itself, it would
    // wipe the entry that the destructor looks for.
    TComponent* c = FComponents.back();
    Free(c);
  }
}

void TComponent::DestroyComponentsQuietly() noexcept {
  while (!FComponents.empty()) FreeOwned(FComponents.back());
}

void TComponent::Destroying() {
  // Ends the walk early when BeforeDestruction has already marked this subtree and the destructor
  // calls again.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState += csDestroying;
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value)
    FComponentState += csDesigning;
  else
    FComponentState -= csDesigning;
  if (SetChildren)
    for (TComponent* c : FComponents) c->SetDesigning(Value, true);
}

void TComponent::Loaded() {
  FComponentState -= TComponentState{csLoading, csReading};
}

// The link is kept on both sides, so whichever is freed first can tell the other and take itself
// off its list.
void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  auto& theirs = AComponent->FFreeNotifies;
  if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Removal dissolves the free-notification link in both directions, also when the component only
  // changes owner and lives on.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // A handler may free owned components; index afresh every step.
  for (std::size_t i = 0; i < FListeners.size(); ++i)
    FListeners[i]->Notification(AComponent, Operation);
}

} // namespace korva::host
