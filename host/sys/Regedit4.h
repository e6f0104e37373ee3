// The `REGEDIT4` text format of registry files: a "REGEDIT4" line, a blank line, then one
// "[HIVE\Key\Sub]" section per key followed by its values, `"name"="data"` (with `\\` and
// `\"` escapes) or `@="data"` for the default value, and a blank line; lines end with
// CR LF. Values of other types (`dword:`, `hex:` with continuation lines) are kept as
// written. ";" starts a comment line (comments are not kept).
#pragma once

#include "host/sys/Registry.h"

#include <string>
#include <string_view>

namespace korva::host {

/// Parses a file's text (LF or CR LF line ends, an optional UTF-8 byte order mark) into
/// `tree`. False with a reason ("line N: ...") for anything that is not valid; `tree` is
/// then unchanged.
bool ParseRegedit4(std::string_view text, TRegTree& tree, std::string& error);

/// Writes a tree as `REGEDIT4` text with CR LF line ends: every key below a hive root gets
/// a section (also an empty one, so empty keys survive), a hive root only when it holds
/// values.
std::string FormatRegedit4(const TRegTree& tree);

} // namespace korva::host
