// File access by Windows-style names on this machine. "\" and "/" both separate folders;
// a drive prefix ("C:") maps to a local folder set per letter; "." and ".." are applied
// to the name itself as Windows does (".." never climbs above the drive's root); and each
// part matches an existing entry ignoring letter case (non-ASCII letters too, as
// host/core Text.h folds them) when the exact name does not exist.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korva::host {

/// Whether a name holds a character that is never valid in a Windows file or folder name
/// part: < > " | ? * or a control character (below U+0020). Separators and ':' are not
/// checked here.
bool HasInvalidNameChar(std::string_view s);

/// Resolves Windows-style names to local paths and reads, writes and deletes files by them.
class TWinFileSystem {
public:
  /// Maps drive `letter` (A to Z, either case) to a local folder; an empty folder removes
  /// the mapping. Names on an unmapped drive do not resolve.
  void SetDrive(char letter, std::filesystem::path folder);
  /// The folder drive `letter` maps to, empty when none.
  std::filesystem::path DriveFolder(char letter) const;

  /// The local path a name stands for. False (with a reason in `LastError`) for an empty
  /// name, a character not valid in a Windows name (< > " | ? *, control characters, a ":"
  /// other than the drive's), a network name (\\server\share) or an unmapped drive. A
  /// name without a drive is a local path: absolute when it starts with a separator, else
  /// relative to the working folder.
  bool Resolve(std::string_view name, std::filesystem::path& local) const;

  /// Whether the name resolves to an existing regular file.
  bool FileExists(std::string_view name) const;
  /// Reads a file whole; false when it cannot be resolved or read.
  bool ReadFile(std::string_view name, std::string& bytes) const;
  /// Replaces a file whole and safely (see `WriteFileAtomic`); a read-only file is refused.
  bool WriteFile(std::string_view name, const std::string& bytes) const;
  /// Deletes a file; a read-only file is refused.
  bool DeleteFile(std::string_view name) const;

  /// The reason the last failed operation gave.
  const std::string& LastError() const { return Error; }

private:
  std::filesystem::path Drives[26];
  mutable std::string Error;
};

} // namespace korva::host
