// TComponent: named objects with an owner that frees them, a state, and free
// notifications between components that reference each other.
#pragma once

#include "host/core/Object.h"
#include "host/core/Set.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace korva::host {

enum class TComponentStateItem {
  csLoading,    ///< between the start of reading a form file and `Loaded`
  csReading,    ///< while its properties are read
  csWriting,    ///< while its properties are written
  csDestroying, ///< from the start of its destruction
  csDesigning,  ///< placed in a form designer
  csUpdating,   ///< between `Updating` and `Updated`
};
using enum TComponentStateItem;
using TComponentState = TSet<TComponentStateItem>;

enum class TOperation { opInsert, opRemove };
using enum TOperation;

class TReader;

/// A component. The owner frees every component it owns, last inserted first, as `Free`
/// does: each one's `BeforeDestruction` (and so its own overrides) runs before its
/// destructor; a component freed first leaves its owner's list. `Notification(AComponent,
/// opRemove)` reaches, before AComponent is gone: its owner, every component that asked for
/// it with `FreeNotification`, and the owner's components that set `SetSiblingNotifications`.
///
/// Only components that ask are told of their siblings. Telling every owned component of
/// each insertion and removal made reading and freeing a form of N components cost N
/// squared, while what components need is to drop a reference to one that goes, and
/// `FreeNotification` delivers that to exactly those that hold one. So a component that
/// keeps a reference to another (a sibling or not) asks for its free notification; only one
/// that must hear of every sibling coming and going (a designer, say) sets
/// `SetSiblingNotifications`, and such listeners are reached through their owners' lists of
/// them, so the others cost nothing. None of the library's classes needs it: TControl and
/// TKORVAServer override `Notification` only to drop what they asked free notifications
/// of, and the server detaches its clients itself. (Making every class that overrides
/// `Notification` listen would bring the square back for a form of many controls.)
class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  TPersistent* GetOwner() const override { return FOwner; }
  std::string GetNamePath() const override { return FName; }

  /// The component's name: empty or an identifier (letter or underscore, then letters,
  /// digits, underscores), unique among the components of its owner (case-insensitive).
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& NewName);

  long long Tag() const { return FTag; }
  void SetTag(long long v) { FTag = v; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  /// The Index-th owned component; raises EListError outside 0 ... ComponentCount-1.
  TComponent* Components(int Index) const;
  /// This component's index in its owner's list, -1 without an owner.
  int ComponentIndex() const;
  /// The owned component with that name (case-insensitive), or null.
  TComponent* FindComponent(const std::string& AName) const;

  /// Makes AComponent owned by this one; it leaves its previous owner first.
  void InsertComponent(TComponent* AComponent);
  /// Ends the ownership without freeing AComponent.
  void RemoveComponent(TComponent* AComponent);
  /// Frees every owned component, last first, each with `Free`. An exception raised by
  /// one's `BeforeDestruction` passes to the caller and leaves that one (unless it is
  /// `Released`) and those before it owned.
  void DestroyComponents();

  /// Sets csDestroying here and on everything owned before any destructor runs, so that
  /// the destructors of a component freed with `Free` see the state (after a plain delete
  /// it is set only once ~TComponent runs).
  void BeforeDestruction() override { Destroying(); }

  /// AComponent will get `Notification(this, opRemove)` when this one is freed (and this
  /// one when AComponent is freed). Harmless to call twice.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  /// Whether this component is told whatever its owner is told: the insertion and removal
  /// of every component of the owner (itself included) and of the components those own,
  /// and the free notifications the owner receives, in the owner's list order. Off by
  /// default; a component that only needs to learn that a component it references is gone
  /// uses `FreeNotification` instead.
  bool SiblingNotifications() const { return FSiblingNotifications; }
  void SetSiblingNotifications(bool Value);

  const TComponentState& ComponentState() const { return FComponentState; }
  /// Marks this component and everything it owns as placed in a designer (or not).
  void SetDesigning(bool Value, bool SetChildren = true);
  /// Starts destruction: sets csDestroying here and on everything owned.
  void Destroying();
  void Updating() { FComponentState += csUpdating; }
  void Updated() { FComponentState -= csUpdating; }

  /// Marks the component as being read from a form file (csLoading and csReading);
  /// the form reader calls `Loaded` afterwards.
  void Loading() { FComponentState += TComponentState{csLoading, csReading}; }
  /// Called once every property of a form file is read and every reference resolved.
  /// The base clears csLoading and csReading; components finish their setup in overrides
  /// and call the base first.
  virtual void Loaded();

protected:
  /// Told when a component is inserted into or removed from this one, when a component is
  /// freed that this one asked a free notification of, and, with `SetSiblingNotifications`,
  /// whatever its owner is told. Overrides drop their references to AComponent on opRemove
  /// and call the base, which passes the news on to the owned components that listen.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

  /// Checks that NewName may become AComponent's name in this owner; raises
  /// EComponentError otherwise.
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                              const std::string& NewName) const;

  /// DestroyComponents for a destructor: each with `FreeOwned`, so nothing raises.
  void DestroyComponentsQuietly() noexcept;

  TComponentState FComponentState;

private:
  friend class TReader;
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  /// True when Notification has to reach this component: it listens itself or owns one
  /// that does.
  bool Listens() const { return FSiblingNotifications || !FListeners.empty(); }
  void AddListener(TComponent* AComponent);
  /// Where AComponent is or would go in FListeners.
  std::vector<TComponent*>::iterator FindListener(const TComponent* AComponent);
  void RemoveListener(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  long long FTag = 0;
  std::vector<TComponent*> FComponents;
  // The named ones among FComponents by folded name: a file of many siblings is read in
  // time that grows with their count, not with its square.
  std::unordered_map<std::string, TComponent*> FByName;
  std::vector<TComponent*> FFreeNotifies;
  bool FSiblingNotifications = false;
  // The owned components that Listen, ordered as in FComponents (by FOrder).
  std::vector<TComponent*> FListeners;
  // This one's place in its owner's list (later insertions get higher numbers), and the
  // number the next component inserted here gets.
  std::uint64_t FOrder = 0;
  std::uint64_t FNextOrder = 0;
};

/// True for a valid component name (letter or '_' first, then letters, digits, '_').
bool IsValidIdent(const std::string& Ident);

} // namespace korva::host
