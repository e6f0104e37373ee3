/*
 * Derives class names from run-time type information, frees objects on behalf of destructors and
 * lets one object copy itself into another. Assign on the target calls AssignTo on the source;
 * where no override takes over, the base AssignTo turns back to the target, whose AssignError
 * raises.
 */
#include "host/core/Object.h"

#include "host/core/Exception.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace korva::host {

std::string TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Strip namespaces but keep template arguments intact.
  std::size_t lt = name.find('<');
  // Searching back from the first '<' turns "a::TBox<b::TItem>" into "TBox<b::TItem>"; without a
  // '<', lt is npos and the whole name is searched.
  std::size_t colon = name.rfind("::", lt);
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

void FreeOwned(TObject* Obj) noexcept {
  if (!Obj) return;
  try {
    Obj->BeforeDestruction();
  } catch (const std::exception& e) {
    ReportException(e);
  } catch (...) {
    ReportException(Exception("Unknown exception while freeing a " + Obj->ClassName()));
  }
  delete Obj;
}

void TPersistent::Assign(const TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const {
  Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const {
  std::string source = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + source + " to a " + ClassName());
}

std::string TPersistent::GetNamePath() const {
  if (TPersistent* owner = GetOwner()) {
    std::string path = owner->GetNamePath();
    // An owner with an empty path, such as an unnamed component, is left out, so no path starts
    // with a dot.
    if (!path.empty()) return path + "." + ClassName();
  }
  return ClassName();
}

} // namespace korva::host
