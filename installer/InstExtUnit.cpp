#include "installer/InstExtUnit_p.h"

#include "host/core/Text.h"

#include <array>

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

// The per-version names of the environment's registry and of the package files.
struct TVersionNames {
  std::string ServerFile, DaysFile;
  std::string PackagesKey, LibraryKey, SearchPathValue;
};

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

std::vector<std::string> SplitItems(std::string_view list) {
  std::vector<std::string> items;
  for (std::size_t start = 0;;) {
    std::size_t end = list.find(';', start);
    items.emplace_back(list.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return items;
    start = end + 1;
  }
}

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

bool ReadHelpFile(TInstallContext& ctx, THelpFile& file) {
  return ctx.Files.ReadFile(file.Name, file.Original) && SplitHelpLines(file.Original, file.Lines);
}

// Writes the files in order; when one fails, the ones already written get their old
// content back, so a failed installation leaves the help configuration as it was.
bool WriteHelpFiles(TInstallContext& ctx, const std::vector<THelpFile*>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!ctx.Files.WriteFile(files[i]->Name, JoinHelpLines(files[i]->Lines))) {
      for (std::size_t k = 0; k < i; ++k) ctx.Files.WriteFile(files[k]->Name, files[k]->Original);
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

bool InstallIndexFiles(TInstallContext& ctx, std::int32_t Version) {
  std::optional<std::string> help = GetIDEHelpDir(ctx, Version);
  if (!help) return false;
  std::string stem = *help + "delphi" + std::to_string(Version);
  THelpFile cfg{stem + ".cfg", {}, {}};
  THelpFile cnt{stem + ".cnt", {}, {}};
  if (!ReadHelpFile(ctx, cfg) || !ReadHelpFile(ctx, cnt)) return false;
  if (!AddContentsEntries(cnt.Lines)) return false;
  AddConfigEntries(cfg.Lines);
  if (!WriteHelpFiles(ctx, {&cnt, &cfg})) return false;
  return DeleteGidFile(ctx, stem + ".gid");
}

bool InstallHelpLists(TInstallContext& ctx) {
  std::optional<std::string> help = GetIDEHelpDir(ctx, 5);
  if (!help) return false;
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
  // All three are read before any is written, so a missing or unreadable one changes none.
  std::vector<THelpFile> files;
  for (const auto& list : lists) {
    files.push_back({*help + "delphi5" + list.Ext, {}, {}});
    if (!ReadHelpFile(ctx, files.back())) return false;
    for (auto line : list.Lines) AppendIfMissing(files.back().Lines, line);
  }
  if (!WriteHelpFiles(ctx, {&files[0], &files[1], &files[2]})) return false;
  return DeleteGidFile(ctx, *help + "delphi5.gid");
}

} // namespace

std::optional<std::string> GetIDERootDir(TInstallContext& ctx, std::int32_t Version) {
  if (!Supported(Version)) return std::nullopt;
  auto key =
      ctx.Registry.OpenKey(rhLocalMachine, "SOFTWARE\\Borland\\Delphi\\" + VersionText(Version));
  if (!key) return std::nullopt;
  std::string root;
  key->ReadString("RootDir", root);
  return root;
}

std::optional<std::string> GetIDEHelpDir(TInstallContext& ctx, std::int32_t Version) {
  std::optional<std::string> root = GetIDERootDir(ctx, Version);
  if (!root) return std::nullopt;
  return *root + "\\Help\\";
}

std::string ExpandIDEMacro(TInstallContext& ctx, std::int32_t Version, std::string_view Text) {
  std::string root = GetIDERootDir(ctx, Version).value_or("");
  std::string out(Text);
  for (std::size_t pos = out.find(kRootMacro); pos != std::string::npos;
       pos = out.find(kRootMacro, pos + root.size())) {
    out.replace(pos, kRootMacro.size(), root);
  }
  return out;
}

bool IsValidPackageFolder(std::string_view Path) {
  if (Path.empty() || host::Utf8Length(Path) > kMaxPathLength) return false;
  if (host::HasInvalidNameChar(Path) || Path.find(';') != std::string_view::npos) return false;
  std::size_t colon = Path.find(':');
  if (colon == std::string_view::npos) return true;
  bool drive =
      colon == 1 && ((Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z'));
  return drive && Path.find(':', 2) == std::string_view::npos;
}

bool InstallPkgs(TInstallContext& ctx, const char* Path, std::int32_t Version) {
  if (!Supported(Version) || !Path || !IsValidPackageFolder(Path)) return false;
  const std::string folder = Path;
  const TVersionNames names = NamesOf(Version);

  auto packages = ctx.Registry.OpenKey(rhCurrentUser, names.PackagesKey);
  if (!packages) return false;
  bool deletedAll = true;
  auto deleteMatches = [&](const std::string& file) {
    for (const auto& name : packages->ValueNames())
      if (MatchesPackage(name, file) && !packages->DeleteValue(name)) deletedAll = false;
  };
  deleteMatches(names.ServerFile);
  if (deletedAll) deleteMatches(names.DaysFile);

  auto registered = [&](const std::string& file) {
    for (const auto& name : packages->ValueNames())
      if (MatchesPackage(name, file)) return true;
    return false;
  };
  // A package entry that cannot be written is a failed installation, not a success.
  if (!registered(names.ServerFile) &&
      !packages->WriteString(folder + "\\" + names.ServerFile, "KORVA Server"))
    return false;
  if (!registered(names.DaysFile) &&
      !packages->WriteString(folder + "\\" + names.DaysFile, "KORVA Days"))
    return false;
  if (!deletedAll) return false;

  auto library = ctx.Registry.OpenKey(rhCurrentUser, names.LibraryKey);
  if (!library) return false;
  std::string searchPath;
  const bool hadSearchPath = library->ValueExists(names.SearchPathValue);
  // A search path stored as another type is not ours to overwrite.
  if (hadSearchPath && !library->ReadString(names.SearchPathValue, searchPath)) return false;
  if (Version != 3) searchPath = ExpandIDEMacro(ctx, Version, searchPath);
  if (!InSearchPath(searchPath, folder)) {
    if (!searchPath.empty() && searchPath.back() != ';') searchPath += ';';
    searchPath += folder;
    if (!library->WriteString(names.SearchPathValue, searchPath)) return false;
  }
  return Version == 3 ? true : hadSearchPath;
}

bool InstallHelp(TInstallContext& ctx, std::int32_t Version) {
  if (Version == 3 || Version == 4) return InstallIndexFiles(ctx, Version);
  if (Version == 5) return InstallHelpLists(ctx);
  return false;
}

std::string GetIDEPkgPath(TInstallContext& ctx, std::int32_t Version) {
  std::string result;
  if (!Supported(Version)) return result;
  auto key = ctx.Registry.OpenKey(rhCurrentUser, "Software\\Borland\\Delphi\\" +
                                                     VersionText(Version) + "\\Known Packages");
  if (!key) return result;
  const std::string wanted = "korvaserver_d" + std::to_string(Version) + "0";
  for (const auto& name : key->ValueNames()) {
    if (host::FoldCase(name).find(wanted) == std::string::npos) continue;
    std::size_t cut = name.find_last_of("\\:");
    std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    result = ExpandIDEMacro(ctx, Version, folder);
  }
  return result;
}

bool CheckPathConflict(TInstallContext& ctx, std::int32_t Version) {
  if (!Supported(Version)) return false;
  const TVersionNames names = NamesOf(Version);
  std::string searchPath;
  if (auto key = ctx.Registry.OpenKey(rhCurrentUser, "Software\\Borland\\Delphi\\" +
                                                         VersionText(Version) + "\\Library"))
    key->ReadString(names.SearchPathValue, searchPath);
  searchPath = ExpandIDEMacro(ctx, Version, searchPath);
  int servers = 0, days = 0;
  for (std::string item : SplitItems(searchPath)) {
    if (item.empty()) continue;
    if (item.back() != '\\') item += '\\';
    if (ctx.Files.FileExists(item + names.ServerFile)) ++servers;
    if (ctx.Files.FileExists(item + names.DaysFile)) ++days;
  }
  return servers > 1 || days > 1;
}

void AddConfigEntries(std::vector<std::string>& lines) {
  AppendIfMissing(lines, ":Link KORVAServer.hlp");
  AppendIfMissing(lines, ":Link KORVADays.hlp");
}

bool AddContentsEntries(std::vector<std::string>& lines) {
  auto isIndex = [](const std::string& l) { return l.compare(0, 7, ":Index ") == 0; };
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

std::string JoinHelpLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

} // namespace korva::installer
