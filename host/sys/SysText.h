// Case-insensitive names for the registry store and the file access: registry keys, value
// names and file names compare without regard to letter case, also for non-ASCII letters.
// This layer uses the standard library only, so it carries its own small folding table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korva::host {

/// The case-folded form of a UTF-8 name: ASCII, Latin-1, Latin Extended-A, Greek and
/// Cyrillic letters fold to lower case; other bytes (also malformed UTF-8) are kept.
std::string SysFoldCase(std::string_view s);

/// Whether two names are equal ignoring letter case (by `SysFoldCase`).
bool SysSameText(std::string_view a, std::string_view b);

/// Whether a name holds a character that is never valid in a Windows file or folder name
/// part: < > " | ? * or a control character (below U+0020). Separators and ':' are not
/// checked here.
bool SysHasInvalidNameChar(std::string_view s);

/// Number of code points in a UTF-8 string (a malformed byte counts as one).
std::size_t SysUtf8Length(std::string_view s);

} // namespace korva::host
