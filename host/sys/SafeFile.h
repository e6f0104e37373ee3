// Whole-file reads and crash-safe whole-file writes: a write goes to a temporary file in the
// same folder, is flushed to disk and then renamed over the old file, so a failure at any
// point leaves either the old content or the new one, never a half-written file.
#pragma once

#include <filesystem>
#include <string>

namespace korva::host {

/// Reads a regular file whole into `bytes`. False (with a reason in `error`) when the file
/// is missing, not a regular file or cannot be read; `bytes` is then unchanged.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::string& error);

/// Replaces (or creates) `file` with `bytes` through a temporary file in the same folder
/// and a rename. An existing file without any write permission bit is read-only (also
/// for an administrator) and refused. The old file's permission bits, and its owner where
/// the caller may set it, are kept; a symbolic link is followed, so the file it names is
/// replaced. False (with a reason in `error`) on any failure; the old content is then
/// untouched.
/// With `lockFd` (a descriptor from `LockFileExclusive` on `file`), the new file is locked
/// before it takes the old one's place and `*lockFd` then refers to it (the old one is
/// closed), so the lock never leaves the name; on failure `*lockFd` is unchanged.
bool WriteFileAtomic(const std::filesystem::path& file, const std::string& bytes,
                     std::string& error, int* lockFd = nullptr);

/// Opens a regular file and takes an exclusive advisory lock on it, waiting while another
/// open of it (in any process) holds one. When the file was replaced while waiting, the
/// new one is locked instead, so the lock is on the file the name stands for when this
/// returns. The descriptor, or -1 (with a reason in `error`) when the file cannot be
/// opened or is not a regular file. Close it with `UnlockFile`.
int LockFileExclusive(const std::filesystem::path& file, std::string& error);
/// Releases the lock and closes the descriptor (-1 is ignored).
void UnlockFile(int fd);

/// Deletes a file; a read-only file is refused. False (with a reason) on failure.
bool DeleteFileChecked(const std::filesystem::path& file, std::string& error);

} // namespace korva::host
