// The workings of the installer extension, over any registry store and file access, so
// that they can be run against an in-memory registry. The exported functions in
// InstExtUnit.h run them against the registry file and drives named by the environment.
#pragma once

#include "host/sys/Registry.h"
#include "host/sys/WinFiles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::installer {

/// The registry file named by KORVA_REGISTRY_FILE, opened (and so locked until it is
/// freed); null with a reason when the variable is unset or the file cannot be used.
std::unique_ptr<host::TFileRegistry> OpenRegistryFromEnvironment(std::string& error);
/// Maps the drives named by KORVA_DRIVE_A ... KORVA_DRIVE_Z.
void MapDrivesFromEnvironment(host::TWinFileSystem& files);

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
/// nullopt for a version other than 3, 4 or 5, when its key does not exist or when
/// "RootDir" is not a string (see `RootDirProblem`).
std::optional<std::string> GetIDERootDir(TInstallContext& ctx, std::int32_t Version);
/// The root folder + "\Help\"; nullopt when the root folder is not found.
std::optional<std::string> GetIDEHelpDir(TInstallContext& ctx, std::int32_t Version);
/// `Text` with every "$(DELPHI)" replaced by the root folder ("" when not found); a
/// root folder that holds the macro is not expanded again.
std::string ExpandIDEMacro(TInstallContext& ctx, std::int32_t Version, std::string_view Text);

/// The operations behind the exports of the same names (see InstExtUnit.h). They may
/// throw only std::bad_alloc; the exports catch everything. A "RootDir" value that is
/// not a string is a failure of each of them (false or "").
bool InstallPkgs(TInstallContext& ctx, const char* Path, std::int32_t Version);
bool InstallHelp(TInstallContext& ctx, std::int32_t Version);
std::string GetIDEPkgPath(TInstallContext& ctx, std::int32_t Version);
bool CheckPathConflict(TInstallContext& ctx, std::int32_t Version);

/// Why an operation fails, found without changing anything, so that a setup program can
/// name the missing key, value or file: a sentence, "" when nothing is wrong.
/// `PackagesProblem`: everything `InstallPkgs` checks before its one change (the version,
/// the folder, the Known Packages and Library keys, the type of the search path value,
/// the root folder value). `HelpProblem`: everything `InstallHelp` reads, plus whether the
/// files it writes and deletes are read-only. `ConflictProblem`: the version, the root
/// folder value and the type of the search path value.
std::string PackagesProblem(TInstallContext& ctx, const char* Path, std::int32_t Version);
std::string HelpProblem(TInstallContext& ctx, std::int32_t Version);
std::string ConflictProblem(TInstallContext& ctx, std::int32_t Version);
/// Why "RootDir" of the version's environment key cannot be used (it is there but not a
/// string); "" otherwise, also when the key or the value is missing.
std::string RootDirProblem(TInstallContext& ctx, std::int32_t Version);

/// Why `Path` may not be registered, "" when it may: it must not be empty, must be valid
/// UTF-8 of at most `kMaxPathLength` characters, must hold no character that is not valid
/// in a folder name, no ";" (it would split the search path item in two), no ":" other
/// than a drive's, and must not end with "\" or "/" (the package names are appended
/// after a "\").
std::string FolderProblem(std::string_view Path);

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
