// TWriter: writes a component, its published properties and the named components it owns
// as a text form file.
#pragma once

#include "host/core/Component.h"
#include "host/stream/ClassInfo.h"

#include <optional>
#include <string>

namespace korva::host {

/// Writes components in the text form format. Properties appear in published order, each
/// once, two spaces of indentation per level; a property equal to its declared default,
/// or whose stored predicate says no, is left out; events bound by name are written by
/// that name (handlers assigned in code without a name are not written). An owned
/// component is written as a nested object when it has a name and its class is
/// registered; unnamed owned components are the owner's internal parts. A reference to a
/// component that has no name, or is owned by one without a name, is left out like such
/// a component (reading the file leaves that property as it is).
class TWriter {
public:
  /// The form text of Root. Raises EFilerError for an unregistered class, a value the
  /// format cannot hold (an enumeration value without an identifier, a string that is
  /// not UTF-8) or a reference whose name would find another component as well.
  std::string Write(const TComponent& Root);

private:
  void WriteComponent(const TComponent& C, int Indent);
  void WriteProperties(const TPersistent& Obj, const TClassInfo& Info, const std::string& Prefix,
                       int Indent);
  void WriteProperty(const TPersistent& Obj, const TPropInfo& P, const std::string& Name,
                     int Indent);
  /// The name path that finds C again, or nothing when C or an owner on the way has no name.
  std::optional<std::string> ReferencePath(const TComponent* C) const;
  void Line(int Indent, const std::string& Text);

  const TComponent* FRoot = nullptr;
  std::string FOut;
};

} // namespace korva::host
