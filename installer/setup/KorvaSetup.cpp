// korva-setup: registers the KORVA packages and help files with the development
// environment by loading the installer extension at run time and calling its exports,
// as a setup program does after copying the files.
#include "installer/InstExtUnit.h"

#include "host/sys/Registry.h"
#include "installer/InstExtUnit_p.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The numbers are repeated in the last lines of `kUsage`, so both must change together.
// `ecConflict` is separate from `ecFailed` because a conflict is a finding: after `install` it
// means that packages and help are in place.
enum TExitCode { ecOk = 0, ecFailed = 1, ecUsage = 2, ecNoLibrary = 3, ecConflict = 4 };

const char kUsage[] =
    "usage: korva-setup [--library FILE] COMMAND ARGUMENTS\n"
    "\n"
    "Registers the KORVA component packages with the development environment\n"
    "(versions 3, 4 and 5) through the installer extension KORVAInstallExt.\n"
    "\n"
    "commands:\n"
    "  install FOLDER VERSION           register the packages in FOLDER, install the help\n"
    "                                   files and warn about a search path conflict\n"
    "  install-packages FOLDER VERSION  register the packages in FOLDER and add FOLDER to\n"
    "                                   the library search path\n"
    "  install-help VERSION             add the components' help files to the help\n"
    "                                   configuration\n"
    "  package-path VERSION             print the folder the server package is registered\n"
    "                                   from\n"
    "  check-conflict VERSION           tell whether the package files lie in more than one\n"
    "                                   folder of the library search path\n"
    "\n"
    "settings (environment variables):\n"
    "  KORVA_REGISTRY_FILE   the REGEDIT4 file that stands for the registry (required)\n"
    "  KORVA_DRIVE_C ...     the local folder a drive letter stands for\n"
    "\n"
    "--library FILE loads the extension from FILE; by default it is looked for beside this\n"
    "program, in ../lib, and then by the system's library search.\n"
    "\n"
    "exit codes: 0 done (no conflict), 1 the extension reported a failure, 2 bad usage,\n"
    "3 the extension cannot be loaded, 4 a search path conflict was found\n";

// Entry points filled in by `Load`. When one export is missing its pointer stays null while the
// others are set, so the members may be called only after `Load` has returned `ecOk`.
struct TExtension {
  TInstallPkgsFunc InstallPkgs = nullptr;
  TInstallHelpFunc InstallHelp = nullptr;
  TGetIDEPkgPathFunc GetIDEPkgPath = nullptr;
  TCheckPathConflictFunc CheckPathConflict = nullptr;
};

int Usage(const char* problem) {
  std::fprintf(stderr, "korva-setup: %s\n\n%s", problem, kUsage);
  return ecUsage;
}

// Candidates in the order they are tried: beside the program, then ../lib, then the bare name.
std::vector<std::string> DefaultLibraries() {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, only the bare name is left and the system's library search
  // decides.
  if (!ec) {
    names.push_back((self.parent_path() / "libKORVAInstallExt.so").string());
    names.push_back((self.parent_path() / ".." / "lib" / "libKORVAInstallExt.so").string());
  }
  names.push_back("libKORVAInstallExt.so");
  return names;
}

// `F` is deduced from the member passed in, so the cast takes its signature and calling convention
// from the header's pointer types. dlsym does not check that the export really matches them.
template <class F> bool Lookup(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  if (!fn) std::fprintf(stderr, "korva-setup: the extension does not export %s\n", name);
  return fn != nullptr;
}

// Opens the first candidate that loads and fills `ext`. A file chosen with --library is the only
// candidate, so a failure there does not fall back to the default places.
int Load(const std::string& chosen, TExtension& ext) {
  std::vector<std::string> candidates =
      chosen.empty() ? DefaultLibraries() : std::vector<std::string>{chosen};
  void* lib = nullptr;
  std::string errors;
  for (const auto& name : candidates) {
    // Only names with a slash are paths that can be tested here; a bare name must reach dlopen,
    // which does the searching. A path that does not exist is skipped and adds no line to
    // `errors`.
    if (name.find('/') != std::string::npos && !std::filesystem::exists(name)) continue;
    lib = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib) break;
    // dlerror hands out the message of the latest failure and then clears it, so it is read once,
    // before the next dlopen.
    errors += std::string("  ") + dlerror() + "\n";
  }
  if (!lib) {
    std::fprintf(stderr, "korva-setup: cannot load the installer extension%s\n%s",
                 chosen.empty() ? " (libKORVAInstallExt.so)" : (" " + chosen).c_str(),
                 errors.c_str());
    return ecNoLibrary;
  }
  // The library stays loaded until the program ends.
  // Every lookup runs, so that each missing export is reported.
  bool ok = Lookup(lib, "InstallPkgs", ext.InstallPkgs);
  // The lookup stands left of `&&`: with `ok` first, one missing export would short-circuit the
  // remaining lookups.
  ok = Lookup(lib, "InstallHelp", ext.InstallHelp) && ok;
  ok = Lookup(lib, "GetIDEPkgPath", ext.GetIDEPkgPath) && ok;
  ok = Lookup(lib, "CheckPathConflict", ext.CheckPathConflict) && ok;
  return ok ? ecOk : ecNoLibrary;
}

// Accepts a whole decimal number that fits 32 bits; whether the version is supported is decided
// later. "7" passes here, while "4x" fails because `end` stops at the x, and "" fails because
// `end` never moves.
bool ParseVersion(const char* text, int32_t& version) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // The range is tested before the cast, since `long` may be wider than 32 bits and a large number
  // could otherwise wrap into a valid version.
  if (errno != 0 || end == text || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  version = static_cast<int32_t>(v);
  return true;
}

// The registry file and drives the extension uses, opened here only to be looked at, to
// explain a failure (the extension has let go of the file and its lock by then).
struct TView {
  // Null when the file cannot be used, with the reason in `Error`. While it is held the registry
  // file stays locked, so a view must be gone before the extension is called again.
  std::unique_ptr<korva::host::TFileRegistry> Registry;
  korva::host::TWinFileSystem Files;
  std::string Error;

  TView() {
    Registry = korva::installer::OpenRegistryFromEnvironment(Error);
    if (Registry) korva::installer::MapDrivesFromEnvironment(Files);
  }
  // Needs a non-null `Registry`. The context holds references into this view and must not outlive
  // it.
  korva::installer::TInstallContext Context() { return {*Registry, Files}; }
};

bool Supported(int32_t version) {
  return version >= 3 && version <= 5;
}

std::string UnsupportedText(int32_t version) {
  return "Version " + std::to_string(version) + " is not supported: use 3, 4 or 5.";
}

// Whether the version's Library key holds the search path value now.
bool HasSearchPath(int32_t version) {
  // The view is local, so its lock on the file ends on return, before `main` calls `InstallPkgs`.
  TView view;
  if (!view.Registry || !Supported(version)) return false;
  auto key = view.Registry->OpenKey(korva::host::rhCurrentUser, "Software\\Borland\\Delphi\\" +
                                                                    std::to_string(version) +
                                                                    ".0\\Library");
  // Version 3 spells the value name without a space; versions 4 and 5 use one.
  return key && key->ValueExists(version == 3 ? "SearchPath" : "Search Path");
}

enum TStep { stPackages, stHelp, stConflict };

// Why a step failed, as far as a read-only look at the registry and the files shows;
// "" when nothing is wrong there.
std::string ProblemOf(TStep step, int32_t version, const std::string& folder) {
  // Tested before the registry is opened, so a wrong version is named even when the registry file
  // is unusable as well.
  if (!Supported(version)) return UnsupportedText(version);
  TView view;
  if (!view.Registry) return "The registry file cannot be used: " + view.Error;
  auto ctx = view.Context();
  switch (step) {
  case stPackages:
    return korva::installer::PackagesProblem(ctx, folder.c_str(), version);
  case stHelp:
    return korva::installer::HelpProblem(ctx, version);
  case stConflict:
    return korva::installer::ConflictProblem(ctx, version);
  }
  return "";
}

// Explains a failed step: the missing key, value or file when one is to blame.
void Explain(TStep step, int32_t version, const std::string& folder, bool hadSearchPath) {
  std::fprintf(stderr, "korva-setup: %s failed.\n",
               step == stPackages ? "Registering the packages" : "Installing the help files");
  if (std::string problem = ProblemOf(step, version, folder); !problem.empty()) {
    std::fprintf(stderr, "  %s\n", problem.c_str());
    return;
  }
  // For versions 4 and 5 `InstallPkgs` returns 0 when the value was absent, although it writes it.
  // Looking now would find the value present, which is why the caller passes in what it saw before
  // the call.
  if (step == stPackages && version != 3 && !hadSearchPath) {
    std::fprintf(stderr, "  The Library key had no \"Search Path\" value. It has been written\n"
                         "  now, and running the command again succeeds.\n");
    return;
  }
  // Not null here: an empty answer from `ProblemOf` means that the registry named by this variable
  // could be opened.
  const char* file = std::getenv("KORVA_REGISTRY_FILE");
  if (step == stPackages)
    std::fprintf(stderr, "  The change could not be stored in the registry file %s.\n", file);
  else
    std::fprintf(stderr, "  The help files could not be written.\n");
}

// Reports a search path conflict; a check that could not look is a failure, not "none".
int Conflict(const TExtension& ext, int32_t version) {
  // A 0 from the extension means either no conflict or a check that could not be made; `ProblemOf`
  // tells the two apart.
  if (!ext.CheckPathConflict(version)) {
    if (std::string problem = ProblemOf(stConflict, version, ""); !problem.empty()) {
      std::fprintf(stderr, "korva-setup: cannot check the search path.\n  %s\n", problem.c_str());
      return ecFailed;
    }
    std::printf("No search path conflict for version %d.\n", version);
    return ecOk;
  }
  std::printf("Warning: the KORVA package files of version %d lie in more than one folder of\n"
              "the library search path; the environment may load the wrong ones.\n",
              version);
  return ecConflict;
}

} // namespace

// Runs one command in stages: arguments are checked first, so usage errors need no library, then
// the extension is loaded, then the steps run. `install` passes through the package, help and
// conflict steps in turn and stops at the first failure, leaving earlier steps in place.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string library;
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return ecOk;
  }
  if (!args.empty() && args[0] == "--library") {
    if (args.size() < 2) return Usage("--library needs a file name");
    library = args[1];
    // Leaves the command at index 0. For example, `--library x.so install C:\K 4` becomes `install
    // C:\K 4`, three arguments, as the count check below expects.
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage("no command given");
  const std::string command = args[0];
  const bool withFolder = command == "install" || command == "install-packages";
  const bool known = withFolder || command == "install-help" || command == "package-path" ||
                     command == "check-conflict";
  if (!known) return Usage(("unknown command \"" + command + "\"").c_str());
  if (args.size() != (withFolder ? 3u : 2u))
    return Usage(("wrong number of arguments for " + command).c_str());
  int32_t version = 0;
  // The version is the last argument of every command, with or without a folder.
  if (!ParseVersion(args.back().c_str(), version))
    return Usage(("\"" + args.back() + "\" is not a version number").c_str());

  TExtension ext;
  if (int rc = Load(library, ext); rc != ecOk) return rc;

  if (withFolder) {
    const std::string& folder = args[1];
    // Must be read before `InstallPkgs`, which writes the missing value itself.
    const bool hadSearchPath = HasSearchPath(version);
    if (!ext.InstallPkgs(folder.c_str(), version)) {
      Explain(stPackages, version, folder, hadSearchPath);
      return ecFailed;
    }
    std::printf("Registered the packages in %s for version %d.\n", folder.c_str(), version);
    if (command == "install-packages") return ecOk;
  }
  if (withFolder || command == "install-help") {
    if (!ext.InstallHelp(version)) {
      Explain(stHelp, version, "", true);
      return ecFailed;
    }
    std::printf("Installed the help files for version %d.\n", version);
    return command == "install" ? Conflict(ext, version) : ecOk;
  }
  if (command == "package-path") {
    // Copied at once, because the library's string is valid only until the next call of this
    // function.
    std::string path = ext.GetIDEPkgPath(version);
    if (path.empty()) {
      // An empty path has several causes, so the version, the registry file and the root folder
      // value are examined in turn. If none is at fault, no server package is registered.
      std::string problem;
      if (!Supported(version)) {
        problem = UnsupportedText(version);
      } else if (TView view; !view.Registry) {
        problem = "The registry file cannot be used: " + view.Error;
      } else {
        // `view`, declared in the condition above, is still in scope in this branch, and its
        // registry is known to be non-null.
        auto ctx = view.Context();
        problem = korva::installer::RootDirProblem(ctx, version);
      }
      if (problem.empty())
        std::fprintf(stderr, "korva-setup: no server package of version %d is registered.\n",
                     version);
      else
        std::fprintf(stderr, "korva-setup: cannot look up the package path.\n  %s\n",
                     problem.c_str());
      return ecFailed;
    }
    std::printf("%s\n", path.c_str());
    return ecOk;
  }
  // Only `check-conflict` gets this far; the other commands have returned above.
  return Conflict(ext, version);
}
