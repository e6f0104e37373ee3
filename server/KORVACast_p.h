// Down-casts of notification senders. Private to the server library.
#pragma once

#include "host/core/Object.h"

#include <typeinfo>

namespace korva::detail {

/// Obj as a T, or null. Senders are nearly always of the exact class, which a type
/// comparison settles far more cheaply than a full dynamic_cast; subclasses still get one.
template <typename T> T* SenderAs(host::TObject* Obj) {
  if (!Obj) return nullptr;
  if (typeid(*Obj) == typeid(T)) return static_cast<T*>(Obj);
  return dynamic_cast<T*>(Obj);
}

} // namespace korva::detail
