/*
 * Turns a Windows-style name into a local path and runs whole-file operations on it. Each
 * operation resolves its name anew: the drive prefix or leading separator picks a base folder, the
 * rest is split into parts with "." and ".." applied, and the parts are then matched one after
 * another against what is on disk. Failures leave their reason in the shared `Error`, which is
 * mutable because the operations are const. Drives must be mapped before names that use them are
 * resolved.
 */
#include "host/sys/WinFiles.h"

#include "host/core/Text.h"
#include "host/sys/SafeFile.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace korva::host {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// An index into `Drives`, 0 to 25; callers must rule out -1 before using it.
int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

// The entry of `folder` called `part`: the exact name when it exists, else the first (in
// name order) whose name equals it ignoring letter case, else `part` itself.
std::string MatchEntry(const fs::path& folder, const std::string& part) {
  std::error_code ec;
  fs::path dir = folder.empty() ? fs::path(".") : folder;
  // The status of the entry itself is taken, so a symbolic link counts as existing even when its
  // target is gone.
  if (fs::exists(fs::symlink_status(dir / part, ec))) return part;
  std::vector<std::string> matches;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (SameText(name, part)) matches.push_back(name);
  }
  if (matches.empty()) return part;
  // Directory order is unspecified, and taking the smallest name makes the choice repeatable: of
  // "README" and "Readme", "README" wins.
  return *std::min_element(matches.begin(), matches.end());
}

} // namespace

bool HasInvalidNameChar(std::string_view s) {
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || ch == '<' || ch == '>' || ch == '"' || ch == '|' || ch == '?' || ch == '*')
      return true;
  }
  return false;
}

void TWinFileSystem::SetDrive(char letter, fs::path folder) {
  int i = DriveIndex(letter);
  if (i >= 0) Drives[i] = std::move(folder);
}

fs::path TWinFileSystem::DriveFolder(char letter) const {
  int i = DriveIndex(letter);
  return i >= 0 ? Drives[i] : fs::path();
}

bool TWinFileSystem::Resolve(std::string_view name, fs::path& local) const {
  std::string shown(name);
  if (name.empty()) {
    Error = "an empty file name";
    return false;
  }
  if (HasInvalidNameChar(name)) {
    Error = "\"" + shown + "\": a character that is not valid in a file name";
    return false;
  }
  fs::path base;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':' && DriveIndex(name[0]) >= 0) {
    base = Drives[DriveIndex(name[0])];
    if (base.empty()) {
      Error = "\"" + shown + "\": drive " + std::string(1, name[0]) + ": is not mapped to a folder";
      return false;
    }
    // What follows the drive is placed under its folder with or without a separator: "C:a" and
    // "C:\a" resolve alike.
    rest.remove_prefix(2);
  } else if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
    Error = "\"" + shown + "\": network names are not supported";
    return false;
  } else if (IsSeparator(name[0])) {
    base = "/";
  }
  if (rest.find(':') != std::string_view::npos) {
    Error = "\"" + shown + "\": a ':' that is not a drive's";
    return false;
  }
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string part(rest.substr(start, end - start));
    if (part == "..") {
      // A relative name may climb above the working folder; a rooted one stops at its root.
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (base.empty())
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  fs::path path = base;
  // Each part is looked up in the folder matched so far. Once a folder does not exist, the parts
  // below it are kept as spelled.
  for (const auto& part : parts) path /= MatchEntry(path, part);
  local = path.empty() ? fs::path(".") : path;
  return true;
}

bool TWinFileSystem::FileExists(std::string_view name) const {
  fs::path p;
  std::error_code ec;
  // A name that resolves but is no regular file gives false without setting `Error`.
  return Resolve(name, p) && fs::is_regular_file(p, ec);
}

bool TWinFileSystem::ReadFile(std::string_view name, std::string& bytes) const {
  fs::path p;
  return Resolve(name, p) && ReadWholeFile(p, bytes, Error);
}

bool TWinFileSystem::WriteFile(std::string_view name, const std::string& bytes) const {
  fs::path p;
  return Resolve(name, p) && WriteFileAtomic(p, bytes, Error);
}

bool TWinFileSystem::DeleteFile(std::string_view name) const {
  fs::path p;
  return Resolve(name, p) && DeleteFileChecked(p, Error);
}

} // namespace korva::host
