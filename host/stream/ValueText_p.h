// Spelling of ordinal values (integers, booleans, colours, enumerations, sets), shared by
// the form writer and reader.
#pragma once

#include "host/stream/ClassInfo.h"

#include <optional>
#include <string>

namespace korva::host::stream_detail {

/// The text of an ordinal value of P. Raises EFilerError naming Name for a value that has
/// no spelling (an enumeration value or set member without an identifier).
std::string OrdinalText(const TPropInfo& P, long long Value, const std::string& Name);

/// A colour's name, or $00BBGGRR.
std::string ColorText(std::int32_t Color);
/// A colour name (without regard to case); nullopt when Ident is not one.
std::optional<std::int32_t> ColorFromIdent(const std::string& Ident);

} // namespace korva::host::stream_detail
