// The workings of the installer extension, over any registry store and file access, so
// that they can be run against an in-memory registry. The exported functions in
// InstExtUnit.h run them against the registry file and drives named by the environment.
#pragma once

#include "host/sys/Registry.h"
#include "host/sys/WinFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::installer {

/// Where the extension reads and writes: the registry and the files.
struct TInstallContext {
  host::TRegistry& Registry;
  const host::TWinFileSystem& Files;
};

/// The line written before every line the installer adds to a help file.
inline constexpr std::string_view kMarkerLine =
    "; The following line was inserted by the KORVA installer:";
/// The macro of the library search path that stands for the environment's root folder.
inline constexpr std::string_view kRootMacro = "$(DELPHI)";
/// The longest package folder accepted, in characters.
inline constexpr std::size_t kMaxPathLength = 255;

/// The environment's root folder (the "RootDir" value, "" when the value is missing);
/// nullopt for a version other than 3, 4 or 5 or when its key does not exist.
std::optional<std::string> GetIDERootDir(TInstallContext& ctx, std::int32_t Version);
/// The root folder + "\Help\"; nullopt when the root folder is not found.
std::optional<std::string> GetIDEHelpDir(TInstallContext& ctx, std::int32_t Version);
/// `Text` with every "$(DELPHI)" replaced by the root folder ("" when not found); a
/// root folder that holds the macro is not expanded again.
std::string ExpandIDEMacro(TInstallContext& ctx, std::int32_t Version, std::string_view Text);

/// The operations behind the exports of the same names (see InstExtUnit.h). They may
/// throw only std::bad_alloc; the exports catch everything.
bool InstallPkgs(TInstallContext& ctx, const char* Path, std::int32_t Version);
bool InstallHelp(TInstallContext& ctx, std::int32_t Version);
std::string GetIDEPkgPath(TInstallContext& ctx, std::int32_t Version);
bool CheckPathConflict(TInstallContext& ctx, std::int32_t Version);

/// Whether `Path` may be registered: not empty, at most `kMaxPathLength` characters, and
/// free of characters that are not valid in a folder name, of ";" (it would split the
/// search path item in two) and of a ":" other than a drive's.
bool IsValidPackageFolder(std::string_view Path);

/// Appends the link lines of the components' help files to the lines of a version 3 or 4
/// help configuration (.cfg) file, each after a marker line, unless already present.
void AddConfigEntries(std::vector<std::string>& lines);
/// Adds the components' entries to the lines of a version 3 or 4 help contents (.cnt)
/// file: the index lines right after its first block of ":Index " lines, the include
/// lines at the end, each after a marker line, none that is present already. False, with
/// the lines unchanged, when the file has no index block.
bool AddContentsEntries(std::vector<std::string>& lines);

/// A help configuration file as lines: split at CR LF, LF or a lone CR; a last line
/// without a line end is a line. False for content that is not text (it holds NUL bytes).
bool SplitHelpLines(std::string_view bytes, std::vector<std::string>& lines);
/// The lines joined, each ended by CR LF.
std::string JoinHelpLines(const std::vector<std::string>& lines);

} // namespace korva::installer
