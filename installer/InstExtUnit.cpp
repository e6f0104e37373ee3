/*
 * Registers packages and help files in a Delphi 3, 4 or 5 environment and reports on what is
 * installed there. Version-dependent names are worked out first, then the registry and files are
 * reached through the `TInstallContext` the caller supplies. The `...Problem` functions say in
 * text why an operation cannot go ahead, with "" meaning they found nothing in the way; the
 * operations run such checks themselves and reduce them to false or an empty result. Changes come
 * after the checks: registry edits go into one batch, and help files are planned in memory before
 * they are written.
 */
#include "installer/InstExtUnit_p.h"

#include "host/core/Text.h"

#include <array>
#include <cstdlib>
#include <filesystem>

namespace korva::installer {

using host::rhCurrentUser;
using host::rhLocalMachine;
using host::SameText;

namespace {

bool Supported(std::int32_t v) {
  return v == 3 || v == 4 || v == 5;
}

std::string VersionText(std::int32_t v) {
  return std::to_string(v) + ".0";
}

std::string Unsupported(std::int32_t v) {
  return "Version " + std::to_string(v) + " is not supported: use 3, 4 or 5.";
}

// The environment key of a version under HKEY_LOCAL_MACHINE, and its full name.
std::string RootKeyPath(std::int32_t v) {
  return "SOFTWARE\\Borland\\Delphi\\" + VersionText(v);
}
std::string FullName(host::TRegHive hive, const std::string& path) {
  return std::string(host::RegHiveName(hive)) + "\\" + path;
}
std::string NotAString(const std::string& value, host::TRegHive hive, const std::string& key) {
  return "The value \"" + value + "\" of the key " + FullName(hive, key) + " is not a string.";
}

// Strict UTF-8: no stray continuation bytes, overlong forms, surrogates or code points
// beyond U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80           ? 1
                      : (b >> 5) == 0x6  ? 2
                      : (b >> 4) == 0xE  ? 3
                      : (b >> 3) == 0x1E ? 4
                                         : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      const auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont >> 6) != 0x2) return false;
      c = (c << 6) | (cont & 0x3F);
    }
    // The smallest code point that needs each length, indexed by `len`. The bytes C0 80 decode to
    // 0, below 0x80, and are refused as overlong.
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// The per-version names of the environment's registry and of the package files.
struct TVersionNames {
  std::string ServerFile, DaysFile;
  std::string PackagesKey, LibraryKey, SearchPathValue;
};

// `v` must be a supported version, as it is not checked here. For 5 this gives
// "korvaserver_d50.bpl" and "Search Path"; for 3, "korvaserver_d30.dpl" and "SearchPath".
TVersionNames NamesOf(std::int32_t v) {
  TVersionNames n;
  std::string d = std::to_string(v);
  std::string ext = v == 3 ? ".dpl" : ".bpl";
  n.ServerFile = "korvaserver_d" + d + "0" + ext;
  n.DaysFile = "korvadays_d" + d + "0" + ext;
  std::string base = (v == 3 ? "SOFTWARE\\Borland\\Delphi\\" : "Software\\Borland\\Delphi\\") +
                     VersionText(v) + "\\";
  n.PackagesKey = base + "Known Packages";
  n.LibraryKey = base + "Library";
  n.SearchPathValue = v == 3 ? "SearchPath" : "Search Path";
  return n;
}

// The text after the last "\" or ":".
std::string_view FileNamePart(std::string_view name) {
  std::size_t cut = name.find_last_of("\\:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool MatchesPackage(std::string_view valueName, std::string_view file) {
  return SameText(FileNamePart(valueName), file);
}

// Empty items are kept: "C:\A;" gives "C:\A" and "", and an empty list gives one empty item.
std::vector<std::string> SplitItems(std::string_view list) {
  std::vector<std::string> items;
  for (std::size_t start = 0;;) {
    std::size_t end = list.find(';', start);
    items.emplace_back(list.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return items;
    start = end + 1;
  }
}

// Whole items are compared as text, with no macro expansion or trimming: "C:\KORVA\" does not
// match "C:\KORVA".
bool InSearchPath(std::string_view searchPath, std::string_view folder) {
  for (const auto& item : SplitItems(searchPath))
    if (SameText(item, folder)) return true;
  return false;
}

bool HasLine(const std::vector<std::string>& lines, std::string_view line) {
  for (const auto& l : lines)
    if (SameText(l, line)) return true;
  return false;
}

// The test for the line itself makes a second run add nothing; the marker goes in just ahead of
// the line, never alone.
void AppendIfMissing(std::vector<std::string>& lines, std::string_view line) {
  if (HasLine(lines, line)) return;
  lines.emplace_back(kMarkerLine);
  lines.emplace_back(line);
}

// One help configuration file: its name, what it held and what it is to hold.
struct THelpFile {
  std::string Name;
  std::string Original;
  std::vector<std::string> Lines;
};

// Reads a help file into its lines; "" or why it cannot be read.
std::string ReadHelpFile(TInstallContext& ctx, THelpFile& file) {
  std::filesystem::path local;
  if (!ctx.Files.Resolve(file.Name, local))
    return "The help file " + file.Name + " cannot be found: " + ctx.Files.LastError() + ".";
  if (!ctx.Files.FileExists(file.Name))
    return "The help file " + file.Name + " does not exist (looked for as " + local.string() + ").";
  if (!ctx.Files.ReadFile(file.Name, file.Original))
    return "The help file " + file.Name + " cannot be read: " + ctx.Files.LastError() + ".";
  if (!SplitHelpLines(file.Original, file.Lines))
    return "The help file " + file.Name + " is not a text file (it holds NUL bytes).";
  return "";
}

bool IsReadOnly(TInstallContext& ctx, const std::string& name) {
  std::filesystem::path local;
  std::error_code ec;
  if (!ctx.Files.Resolve(name, local)) return false;
  auto perms = std::filesystem::status(local, ec).permissions();
  using std::filesystem::perms;
  // One write bit of the three is enough to count as writable, the same test `WriteFileAtomic` and
  // `DeleteFileChecked` apply.
  return !ec &&
         (perms & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

// Writes the files in order; when one fails, the ones already written get their old
// content back, so a failed installation leaves the help configuration as it was.
bool WriteHelpFiles(TInstallContext& ctx, const std::vector<THelpFile>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!ctx.Files.WriteFile(files[i].Name, JoinHelpLines(files[i].Lines))) {
      // File `i` needs no restoring, because a failed `WriteFile` leaves its old content. If the
      // third write fails, files 0 and 1 are put back.
      for (std::size_t k = 0; k < i; ++k) ctx.Files.WriteFile(files[k].Name, files[k].Original);
      return false;
    }
  }
  return true;
}

// Deletes the help index cache so that the environment rebuilds it; true without one.
bool DeleteGidFile(TInstallContext& ctx, const std::string& name) {
  if (!ctx.Files.FileExists(name)) return true;
  return ctx.Files.DeleteFile(name);
}

// The help files of a version with the lines they are to hold, in the order they are
// written, and the index cache to delete.
struct THelpPlan {
  std::vector<THelpFile> Files;
  std::string Gid;
};

// Reads every help file of the version (all before any is written, so a missing or
// unreadable one changes none) and works out their new lines; "" or why it cannot.
std::string PlanHelp(TInstallContext& ctx, std::int32_t Version, THelpPlan& plan) {
  if (!Supported(Version)) return Unsupported(Version);
  // Runs before the folder is looked up: `GetIDEHelpDir` gives nothing both for a missing key and
  // for a `RootDir` of another type, and with the latter ruled out the message below can name the
  // key.
  if (std::string problem = RootDirProblem(ctx, Version); !problem.empty()) return problem;
  std::optional<std::string> help = GetIDEHelpDir(ctx, Version);
  if (!help)
    return "The key " + FullName(rhLocalMachine, RootKeyPath(Version)) +
           " does not exist: version " + std::to_string(Version) +
           " of the environment is not registered.";
  // With `RootDir` "C:\D4" and version 4 the stem is "C:\D4\Help\delphi4".
  const std::string stem = *help + "delphi" + std::to_string(Version);
  plan.Gid = stem + ".gid";
  if (Version != 5) {
    THelpFile cfg{stem + ".cfg", {}, {}};
    THelpFile cnt{stem + ".cnt", {}, {}};
    for (THelpFile* file : {&cfg, &cnt})
      if (std::string problem = ReadHelpFile(ctx, *file); !problem.empty()) return problem;
    if (!AddContentsEntries(cnt.Lines))
      return "The help contents file " + cnt.Name +
             " has no index block (no line begins with \":Index \").";
    AddConfigEntries(cfg.Lines);
    plan.Files = {std::move(cnt), std::move(cfg)};
    return "";
  }
  struct TList {
    const char* Ext;
    std::array<std::string_view, 2> Lines;
  };
  static const TList lists[] = {
      {".ohc", {":INCLUDE KORVAServer.cnt", ":INCLUDE KORVADays.cnt"}},
      {".ohi",
       {":INDEX KORVAServer Unit Help=KORVAServer.hlp",
        ":INDEX KORVA Days unit Reference=KORVADays.hlp"}},
      {".ohl", {":LINK KORVAServer.hlp", ":LINK KORVADays.hlp"}},
  };
  for (const auto& list : lists) {
    plan.Files.push_back({stem + list.Ext, {}, {}});
    if (std::string problem = ReadHelpFile(ctx, plan.Files.back()); !problem.empty())
      return problem;
    for (auto line : list.Lines) AppendIfMissing(plan.Files.back().Lines, line);
  }
  return "";
}

} // namespace

std::unique_ptr<host::TFileRegistry> OpenRegistryFromEnvironment(std::string& error) {
  const char* file = std::getenv("KORVA_REGISTRY_FILE");
  if (!file || !*file) {
    error = "KORVA_REGISTRY_FILE is not set: it must name the registry file.";
    return nullptr;
  }
  return host::TFileRegistry::Open(file, error);
}

void MapDrivesFromEnvironment(host::TWinFileSystem& files) {
  // The "?" is a placeholder that each turn overwrites with the letter, giving KORVA_DRIVE_A to
  // KORVA_DRIVE_Z. Letters without a folder are left as they are.
  std::string name = "KORVA_DRIVE_?";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    name.back() = letter;
    if (const char* folder = std::getenv(name.c_str()); folder && *folder)
      files.SetDrive(letter, folder);
  }
}

// Tells two cases apart: nullopt for an unsupported version, a missing key or a `RootDir` that is
// not a string, but an empty string when the key exists without a `RootDir`.
std::optional<std::string> GetIDERootDir(TInstallContext& ctx, std::int32_t Version) {
  if (!Supported(Version)) return std::nullopt;
  auto key = ctx.Registry.OpenKey(rhLocalMachine, RootKeyPath(Version));
  if (!key) return std::nullopt;
  std::string root;
  if (key->ValueExists("RootDir") && !key->ReadString("RootDir", root)) return std::nullopt;
  return root;
}

// Reports just the wrong type of `RootDir`. An unsupported version or a missing key gives "" here,
// so callers that care about those must test for them themselves.
std::string RootDirProblem(TInstallContext& ctx, std::int32_t Version) {
  if (!Supported(Version)) return "";
  auto key = ctx.Registry.OpenKey(rhLocalMachine, RootKeyPath(Version));
  std::string root;
  if (key && key->ValueExists("RootDir") && !key->ReadString("RootDir", root))
    return NotAString("RootDir", rhLocalMachine, RootKeyPath(Version));
  return "";
}

std::optional<std::string> GetIDEHelpDir(TInstallContext& ctx, std::int32_t Version) {
  std::optional<std::string> root = GetIDERootDir(ctx, Version);
  if (!root) return std::nullopt;
  return *root + "\\Help\\";
}

std::string ExpandIDEMacro(TInstallContext& ctx, std::int32_t Version, std::string_view Text) {
  std::string root = GetIDERootDir(ctx, Version).value_or("");
  std::string out(Text);
  // The search resumes behind the inserted root, so a root that itself holds the macro is not
  // expanded again and the loop ends. With the macro at 0 and the root "C:\D5", it goes on at 5.
  for (std::size_t pos = out.find(kRootMacro); pos != std::string::npos;
       pos = out.find(kRootMacro, pos + root.size())) {
    out.replace(pos, kRootMacro.size(), root);
  }
  return out;
}

// The order counts: tests further down index the text and call `back()`, which needs it non-empty,
// and characters are counted once the text is known to be valid UTF-8.
std::string FolderProblem(std::string_view Path) {
  if (Path.empty()) return "The folder name is empty.";
  if (!IsValidUtf8(Path)) return "The folder name is not valid UTF-8 text.";
  if (host::Utf8Length(Path) > kMaxPathLength)
    return "The folder name is longer than " + std::to_string(kMaxPathLength) + " characters.";
  if (host::HasInvalidNameChar(Path))
    return "The folder name holds a character that is not valid in a folder name "
           "(< > \" | ? * or a control character).";
  if (Path.find(';') != std::string_view::npos)
    return "The folder name holds a \";\", which separates the folders of the search path.";
  std::size_t colon = Path.find(':');
  if (colon != std::string_view::npos) {
    // The first colon must follow a single letter, and the search from 2 finds a second one:
    // "C:\a:b" passes the first test and is refused for the colon at 4.
    bool drive =
        colon == 1 && ((Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z'));
    if (!drive || Path.find(':', 2) != std::string_view::npos)
      return "The folder name holds a \":\" other than a drive's.";
  }
  // `InstallPkgs` adds its own "\" before the file name and compares search path items as text, so
  // the folder must come in one spelling.
  if (Path.back() == '\\' || Path.back() == '/')
    return "The folder name ends with \"" + std::string(1, Path.back()) +
           "\": give the folder without it (C:\\KORVA, not C:\\KORVA\\).";
  return "";
}

std::string PackagesProblem(TInstallContext& ctx, const char* Path, std::int32_t Version) {
  if (!Supported(Version)) return Unsupported(Version);
  // Must precede `FolderProblem`, whose string view cannot be made from a null pointer.
  if (!Path) return "No folder was given.";
  if (std::string problem = FolderProblem(Path); !problem.empty()) return problem;
  const TVersionNames names = NamesOf(Version);
  if (!ctx.Registry.OpenKey(rhCurrentUser, names.PackagesKey))
    return "The key " + FullName(rhCurrentUser, names.PackagesKey) + " does not exist.";
  auto library = ctx.Registry.OpenKey(rhCurrentUser, names.LibraryKey);
  if (!library) return "The key " + FullName(rhCurrentUser, names.LibraryKey) + " does not exist.";
  // A search path stored as another type is not ours to overwrite.
  std::string searchPath;
  // A missing search path is accepted; `InstallPkgs` then starts from an empty one.
  if (library->ValueExists(names.SearchPathValue) &&
      !library->ReadString(names.SearchPathValue, searchPath))
    return NotAString(names.SearchPathValue, rhCurrentUser, names.LibraryKey);
  // Version 3 installs without expanding macros in the search path, so its `RootDir` does not
  // matter here.
  if (Version != 3) return RootDirProblem(ctx, Version);
  return "";
}

bool InstallPkgs(TInstallContext& ctx, const char* Path, std::int32_t Version) {
  // Everything that can stop the installation is checked first, and the changes are then
  // stored as one: a failed installation changes nothing.
  if (!PackagesProblem(ctx, Path, Version).empty()) return false;
  const std::string folder = Path;
  const TVersionNames names = NamesOf(Version);
  // Both keys are used below without a test, relying on `PackagesProblem` having opened them just
  // before.
  auto packages = ctx.Registry.OpenKey(rhCurrentUser, names.PackagesKey);
  auto library = ctx.Registry.OpenKey(rhCurrentUser, names.LibraryKey);
  const bool hadSearchPath = library->ValueExists(names.SearchPathValue);
  const bool stored = ctx.Registry.Batch([&] {
    bool deletedAll = true;
    auto deleteMatches = [&](const std::string& file) {
      // `ValueNames` returns a separate list of names, so deleting values does not disturb the
      // loop.
      for (const auto& name : packages->ValueNames())
        if (MatchesPackage(name, file) && !packages->DeleteValue(name)) deletedAll = false;
    };
    // Old registrations go first, whatever folder they name; otherwise an entry for an earlier
    // folder would count as registered below and the new folder would not be written.
    deleteMatches(names.ServerFile);
    if (deletedAll) deleteMatches(names.DaysFile);
    if (!deletedAll) return false;
    auto registered = [&](const std::string& file) {
      for (const auto& name : packages->ValueNames())
        if (MatchesPackage(name, file)) return true;
      return false;
    };
    // The value name carries the path and the data the description: "C:\KORVA\korvaserver_d50.bpl"
    // holds "KORVA Server".
    if (!registered(names.ServerFile) &&
        !packages->WriteString(folder + "\\" + names.ServerFile, "KORVA Server"))
      return false;
    if (!registered(names.DaysFile) &&
        !packages->WriteString(folder + "\\" + names.DaysFile, "KORVA Days"))
      return false;

    std::string searchPath;
    library->ReadString(names.SearchPathValue, searchPath);
    // The expanded text is also what gets stored when the folder is added, so macros in the old
    // path are then replaced by the root folder.
    if (Version != 3) searchPath = ExpandIDEMacro(ctx, Version, searchPath);
    // Already listed: true keeps the package changes and leaves the stored path, macros included,
    // as it was.
    if (InSearchPath(searchPath, folder)) return true;
    // With the folder "C:\KORVA", both "C:\A" and "C:\A;" become "C:\A;C:\KORVA", without a
    // doubled separator.
    if (!searchPath.empty() && searchPath.back() != ';') searchPath += ';';
    searchPath += folder;
    return library->WriteString(names.SearchPathValue, searchPath);
  });
  return stored && (Version == 3 || hadSearchPath);
}

// Planning writes no file, so a problem found there ends the call with the help unchanged. The
// cache goes last, when the help files already have their new lines.
bool InstallHelp(TInstallContext& ctx, std::int32_t Version) {
  THelpPlan plan;
  if (!PlanHelp(ctx, Version, plan).empty()) return false;
  if (!WriteHelpFiles(ctx, plan.Files)) return false;
  return DeleteGidFile(ctx, plan.Gid);
}

// Makes the same plan as `InstallHelp` and throws it away, then adds the read-only tests, which
// the installation itself would meet when writing or deleting.
std::string HelpProblem(TInstallContext& ctx, std::int32_t Version) {
  THelpPlan plan;
  if (std::string problem = PlanHelp(ctx, Version, plan); !problem.empty()) return problem;
  for (const THelpFile& file : plan.Files)
    if (IsReadOnly(ctx, file.Name)) return "The help file " + file.Name + " is read-only.";
  if (ctx.Files.FileExists(plan.Gid) && IsReadOnly(ctx, plan.Gid))
    return "The help index cache " + plan.Gid + " is read-only, so it cannot be deleted.";
  return "";
}

std::string GetIDEPkgPath(TInstallContext& ctx, std::int32_t Version) {
  std::string result;
  if (!Supported(Version) || !RootDirProblem(ctx, Version).empty()) return result;
  auto key = ctx.Registry.OpenKey(rhCurrentUser, "Software\\Borland\\Delphi\\" +
                                                     VersionText(Version) + "\\Known Packages");
  if (!key) return result;
  // In lower case because it is sought in the folded name, and without an extension so that .dpl
  // and .bpl both match.
  const std::string wanted = "korvaserver_d" + std::to_string(Version) + "0";
  for (const auto& name : key->ValueNames()) {
    if (host::FoldCase(name).find(wanted) == std::string::npos) continue;
    std::size_t cut = name.find_last_of("\\:");
    // The separator is kept: in "C:\KORVA\korvaserver_d50.bpl" the cut is at 8 and the folder is
    // the first 9 characters, "C:\KORVA\". A bare file name gives an empty folder.
    std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    // Assigned without leaving the loop, so the last matching value decides.
    result = ExpandIDEMacro(ctx, Version, folder);
  }
  return result;
}

std::string ConflictProblem(TInstallContext& ctx, std::int32_t Version) {
  if (!Supported(Version)) return Unsupported(Version);
  if (std::string problem = RootDirProblem(ctx, Version); !problem.empty()) return problem;
  const TVersionNames names = NamesOf(Version);
  std::string searchPath;
  auto key = ctx.Registry.OpenKey(rhCurrentUser, names.LibraryKey);
  if (key && key->ValueExists(names.SearchPathValue) &&
      !key->ReadString(names.SearchPathValue, searchPath))
    return NotAString(names.SearchPathValue, rhCurrentUser, names.LibraryKey);
  return "";
}

bool CheckPathConflict(TInstallContext& ctx, std::int32_t Version) {
  if (!ConflictProblem(ctx, Version).empty()) return false;
  const TVersionNames names = NamesOf(Version);
  std::string searchPath;
  if (auto key = ctx.Registry.OpenKey(rhCurrentUser, "Software\\Borland\\Delphi\\" +
                                                         VersionText(Version) + "\\Library"))
    key->ReadString(names.SearchPathValue, searchPath);
  searchPath = ExpandIDEMacro(ctx, Version, searchPath);
  int servers = 0, days = 0;
  for (std::string item : SplitItems(searchPath)) {
    // An empty item would become "\" below and look for the package in the root folder.
    if (item.empty()) continue;
    if (item.back() != '\\') item += '\\';
    if (ctx.Files.FileExists(item + names.ServerFile)) ++servers;
    if (ctx.Files.FileExists(item + names.DaysFile)) ++days;
  }
  // The two packages are counted apart: the server package in two listed folders is a conflict,
  // the server in one and the days package in another is not.
  return servers > 1 || days > 1;
}

void AddConfigEntries(std::vector<std::string>& lines) {
  AppendIfMissing(lines, ":Link KORVAServer.hlp");
  AppendIfMissing(lines, ":Link KORVADays.hlp");
}

bool AddContentsEntries(std::vector<std::string>& lines) {
  auto isIndex = [](const std::string& l) { return l.compare(0, 7, ":Index ") == 0; };
  // After both loops `p` stands just behind the first run of index lines: with a run at 2 to 4 it
  // is 5.
  std::size_t p = 0;
  while (p < lines.size() && !isIndex(lines[p])) ++p;
  if (p == lines.size()) return false;
  while (p < lines.size() && isIndex(lines[p])) ++p;
  // Each line goes in at p, then its marker at p before it: the last inserted pair leads.
  for (std::string_view line :
       {":Index KORVA Days=korvadays.hlp", ":Index KORVA Server=korvaserver.hlp"}) {
    if (HasLine(lines, line)) continue;
    lines.emplace(lines.begin() + static_cast<std::ptrdiff_t>(p), line);
    lines.emplace(lines.begin() + static_cast<std::ptrdiff_t>(p), kMarkerLine);
  }
  AppendIfMissing(lines, ":Include korvaserver.cnt");
  AppendIfMissing(lines, ":Include korvadays.cnt");
  return true;
}

// CR, LF and CRLF each end a line, and a break at the end adds no empty line: "a\r\nb\n" gives "a"
// and "b", while "a\n\nb" keeps its blank line.
bool SplitHelpLines(std::string_view bytes, std::vector<std::string>& lines) {
  if (bytes.find('\0') != std::string_view::npos) return false;
  lines.clear();
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return true;
}

// Line breaks come out uniform: each line, also the last, ends in CRLF whatever the file used
// before, so the written bytes can differ from the original even where no entry was added.
std::string JoinHelpLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

} // namespace korva::installer
