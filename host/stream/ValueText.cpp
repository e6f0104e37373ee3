/*
 * Turns the numeric value of a property into the word or number a form file shows, choosing the
 * spelling by the property's kind. Enumeration and set names come from the identifiers registered
 * for the property's type, and a value without one raises an error. Colour names can also be
 * looked up the other way.
 */
#include "host/stream/ValueText_p.h"

#include "host/graphics/Color.h"

namespace korva::host::stream_detail {

std::string ColorText(std::int32_t Color) {
  return ColorToString(Color);
}

std::optional<std::int32_t> ColorFromIdent(const std::string& Ident) {
  TColor c = 0;
  if (IdentToColor(Ident, c)) return c;
  return std::nullopt;
}

std::string OrdinalText(const TPropInfo& P, long long Value, const std::string& Name) {
  switch (P.Kind) {
  case TPropKind::pkBoolean:
    return Value ? "True" : "False";
  case TPropKind::pkColor:
    return ColorText(static_cast<std::int32_t>(Value));
  case TPropKind::pkEnum: {
    const TEnumInfo* e = P.EnumInfo();
    if (!e)
      throw EFilerError("Property " + Name + ": its enumeration has no registered identifiers");
    const std::string* ident = e->Name(Value);
    if (!ident)
      throw EFilerError("Property " + Name + ": value " + std::to_string(Value) + " of " +
                        e->TypeName() + " has no identifier");
    return *ident;
  }
  case TPropKind::pkSet: {
    const TEnumInfo* e = P.EnumInfo();
    if (!e)
      throw EFilerError("Property " + Name + ": its enumeration has no registered identifiers");
    std::string s = "[";
    auto bits = static_cast<unsigned long long>(Value);
    // Members come out in bit order: 5 has bits 0 and 2 set, so it gives the identifiers of
    // members 0 and 2, while 0 gives [].
    for (int i = 0; i < 64; ++i) {
      if (!(bits & (1ull << i))) continue;
      const std::string* ident = e->Name(i);
      if (!ident)
        throw EFilerError("Property " + Name + ": member " + std::to_string(i) + " of " +
                          e->TypeName() + " has no identifier");
      if (s.size() > 1) s += ", ";
      s += *ident;
    }
    return s + "]";
  }
  default:
    return std::to_string(Value);
  }
}

} // namespace korva::host::stream_detail
