// TObject and TPersistent: the roots of the host's class tree.
#pragma once

#include <functional>
#include <string>
#include <type_traits>

namespace korva::host {

class TObject;

/// The plain event: a handler bound to an object, called with the sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

/// Root of the class tree. Gives every object its class name (for messages and form
/// files) and the two steps that C++ constructors and destructors cannot take:
///
/// * `AfterConstruction` runs once the most derived constructor has finished, so an
///   overridable operation called there dispatches to the subclass (in C++ a virtual call
///   inside a constructor would reach only the class being constructed). Objects that
///   need it are made with `New<T>(...)`.
/// * `BeforeDestruction` runs while the whole object is still alive, before any
///   destructor; `Free(obj)` calls it, then deletes. Use it for work that must see
///   overrides or may raise.
///
/// The rule of creation: a class whose setup happens in `AfterConstruction` (so that an
/// object made with plain `new`, `std::make_unique` or on the stack would be half made)
/// takes a `TNewKey` as the first parameter of every constructor. Only `New` can make a
/// key, so `New<T>(args...)` is the one way to create such an object (it passes the key
/// itself: callers write only the other arguments), and any other way is a compile
/// error. A subclass takes the key and hands it to its base, or inherits the base's
/// constructors (`using Base::Base;`). Such objects are released with `Free`.
class TObject {
public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  /// The class name without namespaces ("TFont").
  std::string ClassName() const;

  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  /// True once `BeforeDestruction` has let go of every reference to this object, so that
  /// `Free` deletes it even when a step after that raised (keeping it would only leak it).
  virtual bool Released() const { return false; }
};

/// The proof that `New` is creating the object: the first constructor parameter of the
/// classes that only `New` may create (see TObject). Nothing else can make one.
class TNewKey {
  TNewKey() = default;
  template <typename T, typename... A> friend T* New(A&&... args);
};

/// True when `New<T>(A...)` compiles: T is constructible from A, with or without a key.
template <typename T, typename... A>
inline constexpr bool CanNew =
    std::is_constructible_v<T, TNewKey, A...> || std::is_constructible_v<T, A...>;

/// Creates a T (passing it a `TNewKey` first when its constructors take one) and runs its
/// `AfterConstruction` step.
template <typename T, typename... A> T* New(A&&... args) {
  T* obj;
  if constexpr (std::is_constructible_v<T, TNewKey, A...>)
    obj = new T(TNewKey(), std::forward<A>(args)...);
  else
    obj = new T(std::forward<A>(args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    delete obj;
    throw;
  }
  return obj;
}

/// Runs `BeforeDestruction`, then deletes. Does nothing for a null pointer. An exception
/// raised by `BeforeDestruction` passes to the caller; the object is deleted first when it
/// is `Released`, and kept (still whole and listed) otherwise.
template <typename T> void Free(T*& obj) {
  if (!obj) return;
  T* p = obj;
  try {
    p->BeforeDestruction();
  } catch (...) {
    if (p->Released()) {
      obj = nullptr;
      delete p;
    }
    throw;
  }
  obj = nullptr;
  delete p;
}

/// Frees an object that a destructor frees as its owner (an owner its components, a
/// parent its child controls) the way `Free` does: `BeforeDestruction` first, so that the
/// object's own overrides run while it is whole, then delete. An exception raised by
/// `BeforeDestruction` cannot pass through a destructor: it goes to `ReportException`
/// and the object is deleted all the same (its destructor lets go quietly of what is left).
void FreeOwned(TObject* Obj) noexcept;

/// An object whose settings can be copied from another with `Assign` and saved in form
/// files.
class TPersistent : public TObject {
public:
  /// Copies Source into this object. The base asks Source to `AssignTo` this object and,
  /// when neither side knows the other, raises EConvertError
  /// "Cannot assign a <source class> to a <this class>" ("nil" for no source).
  virtual void Assign(const TPersistent* Source);

  /// The object that owns this one in the form file (a component for its sub-objects, a
  /// collection for its items), or null.
  virtual TPersistent* GetOwner() const { return nullptr; }

  /// Dotted path of the object for messages and designers ("Form1.Days1.Font").
  virtual std::string GetNamePath() const;

protected:
  /// Copies this object into Dest; the base raises the conversion error.
  virtual void AssignTo(TPersistent* Dest) const;

private:
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

} // namespace korva::host
