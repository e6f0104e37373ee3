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
bool WriteFileAtomic(const std::filesystem::path& file, const std::string& bytes,
                     std::string& error);

/// Deletes a file; a read-only file is refused. False (with a reason) on failure.
bool DeleteFileChecked(const std::filesystem::path& file, std::string& error);

} // namespace korva::host
