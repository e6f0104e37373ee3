// TCollection and TCollectionItem: an owned list of like items with update counting.
#pragma once

#include "host/core/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace korva::host {

class TCollection;

/// One item of a collection. Deleting an item removes it from its collection (after the
/// derived destructors ran, so they may still reach the collection).
class TCollectionItem : public TPersistent {
public:
  TCollectionItem() = default;
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  /// Moves the item into another collection (null: out of every collection, not freed).
  void SetCollection(TCollection* Value);

  /// Position in the collection, -1 outside one.
  int Index() const;
  /// Moves the item to position Value (clamped into the list) and tells the collection.
  virtual void SetIndex(int Value);
  /// A number unique within the collection, given when the item was inserted.
  int ID() const { return FID; }

  /// Name shown by designers and in messages; the base gives the class name.
  virtual std::string GetDisplayName() const { return ClassName(); }
  TPersistent* GetOwner() const override;
  std::string GetNamePath() const override;

protected:
  /// Tells the collection that this item (AllItems false) or all items changed.
  void Changed(bool AllItems);

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

/// A list of items created by the collection's factory. Adding, deleting or moving an
/// item and the end of every `BeginUpdate`/`EndUpdate` pair call `Update(nullptr)`; an
/// item's `Changed(false)` calls `Update(item)`. Nothing is called while an update is open.
class TCollection : public TPersistent {
public:
  using TItemFactory = std::function<TCollectionItem*()>;

  explicit TCollection(TItemFactory Factory);
  /// Frees every item without calling `Update`.
  ~TCollection() override;

  /// Creates an item with the factory, appends it and returns it.
  TCollectionItem* Add();
  /// Creates an item at position Index (0 ... Count).
  TCollectionItem* Insert(int Index);
  /// Frees the Index-th item.
  void Delete(int Index);
  /// Frees every item inside one update.
  void Clear();

  int Count() const { return static_cast<int>(FItems.size()); }
  /// The Index-th item; raises EListError outside 0 ... Count-1.
  TCollectionItem* Items(int Index) const;
  /// The item with that ID, or null.
  TCollectionItem* FindItemID(int ID) const;

  virtual void BeginUpdate() { ++FUpdateCount; }
  virtual void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  /// From another collection: inside one update, clear, then add and `Assign` an item per
  /// source item. Other sources go to the base.
  void Assign(const TPersistent* Source) override;
  /// The component or object that owns the collection, for form files and designers.
  TPersistent* GetOwner() const override { return nullptr; }

protected:
  /// The collection's change handler. Item is null when the list itself changed.
  virtual void Update(TCollectionItem* Item) { (void)Item; }
  /// Calls Update(nullptr) unless an update is open.
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item, int Index);
  void RemoveItem(TCollectionItem* Item);

  TItemFactory FFactory;
  std::vector<TCollectionItem*> FItems;
  int FUpdateCount = 0;
  int FNextID = 0;
};

/// A collection with a typed face: `Add` and `Items` return T.
template <typename T> class TTypedCollection : public TCollection {
public:
  TTypedCollection() : TCollection([] { return new T(); }) {}
  explicit TTypedCollection(TItemFactory Factory) : TCollection(std::move(Factory)) {}
  T* Add() { return static_cast<T*>(TCollection::Add()); }
  T* Items(int Index) const { return static_cast<T*>(TCollection::Items(Index)); }
};

} // namespace korva::host
