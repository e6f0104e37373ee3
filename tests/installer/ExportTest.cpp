// The built extension as a setup program sees it: loaded with the dynamic loader, run
// against a REGEDIT4 registry file and mapped drives named by the environment, and driven
// through korva-setup as a separate process.
#include "host/sys/Regedit4.h"
#include "installer/InstExtUnit.h"
#include "tests/sys/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using korva::test::TTempFolder;

namespace {

const std::string kMarker = "; The following line was inserted by the KORVA installer:";

// The sample registry of the installer guide (version 4 installed at
// C:\Program Files\Borland\Delphi4), with an old server package entry added.
std::string SampleRegistry() {
  // Binary mode keeps the "\r\n" line ends that the search below depends on.
  std::ifstream in(KORVA_SAMPLE_REGISTRY, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string entry = "\"Borland Standard Components\"\r\n";
  std::size_t at = text.find(entry);
  // The empty result is reported by SetUp. This function runs during static initialisation, before
  // a test could report a failure itself.
  if (at == std::string::npos) return "";
  return text.insert(at + entry.size(),
                     "\"C:\\\\Old\\\\KORVASERVER_D40.BPL\"=\"KORVA Server\"\r\n");
}
const std::string kRegistry = SampleRegistry();

// Relative to the temporary folder, whose "c" folder is mapped as drive C:. It ends in "/" so that
// a file name can be appended directly.
const std::string kHelp = "c/Program Files/Borland/Delphi4/Help/";

// The result of a process: exit code (-1 when it did not exit normally) and its output.
struct TRun {
  int Code = -1;
  std::string Output;
};

// Runs args[0], which has to be a path because execv does not search PATH, with standard output
// and standard error joined in one pipe. The child inherits the environment, so variables set by a
// test reach it. The output is read to its end before waitpid: waiting first could hang once the
// child had filled the pipe.
TRun RunProgram(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // execv needs an array that ends with a null pointer. The strings stay owned by args. It
    // returns only on failure, and the child then ends with code 127.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The parent has closed its own write end by now. While that was open, the loop below would
  // never see the end of the output.
  TRun run;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
    run.Output.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  // A process ended by a signal has no exit code, so Code keeps its -1.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.Code = WEXITSTATUS(status);
  return run;
}

// The output of a tool run through the shell on the built library.
std::string ToolOutput(const std::string& command) {
  std::string out;
  // Only standard output is captured, and a failed popen gives an empty string. A caller that
  // checks for the absence of a name should first check that there is output at all.
  if (FILE* p = ::popen((command + " '" KORVA_INSTALLEXT_FILE "'").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Each test gets its own registry file, drive C: and freshly loaded library handle. The
// environment variables carry the first two to the library in this process and to the programs
// started through Setup.
class Exports : public ::testing::Test {
protected:
  TTempFolder tmp;
  std::filesystem::path regFile;
  void* lib = nullptr;
  TInstallPkgsFunc InstallPkgs = nullptr;
  TInstallHelpFunc InstallHelp = nullptr;
  TGetIDEPkgPathFunc GetIDEPkgPath = nullptr;
  TCheckPathConflictFunc CheckPathConflict = nullptr;

  void SetUp() override {
    // A failed ASSERT here keeps the test body from running, so the tests can use the function
    // pointers without checking them.
    ASSERT_NE(kRegistry, "") << "docs/sample-registry.reg is missing or changed";
    regFile = tmp.Put("registry.reg", kRegistry);
    tmp.Put(kHelp + "delphi4.cfg", ":Link vcl4.hlp\r\n");
    tmp.Put(kHelp + "delphi4.cnt", ":Base delphi4.hlp\r\n:Index Delphi=delphi4.hlp\r\n");
    // The content does not matter; the tests only look at whether this file still exists.
    tmp.Put(kHelp + "delphi4.gid", "cache");
    tmp.Put("c/KORVA/korvaserver_d40.bpl", "package");
    tmp.Put("c/KORVA/korvadays_d40.bpl", "package");
    ::setenv("KORVA_REGISTRY_FILE", regFile.c_str(), 1);
    ::setenv("KORVA_DRIVE_C", (tmp.Root / "c").c_str(), 1);
    // RTLD_NOW resolves the functions the library needs at once, so a missing one fails here and
    // not in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookup for other
    // libraries.
    lib = ::dlopen(KORVA_INSTALLEXT_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    // The names are looked up unmangled, so the library has to export them with C linkage.
    InstallPkgs = reinterpret_cast<TInstallPkgsFunc>(::dlsym(lib, "InstallPkgs"));
    InstallHelp = reinterpret_cast<TInstallHelpFunc>(::dlsym(lib, "InstallHelp"));
    GetIDEPkgPath = reinterpret_cast<TGetIDEPkgPathFunc>(::dlsym(lib, "GetIDEPkgPath"));
    CheckPathConflict = reinterpret_cast<TCheckPathConflictFunc>(::dlsym(lib, "CheckPathConflict"));
    ASSERT_TRUE(InstallPkgs && InstallHelp && GetIDEPkgPath && CheckPathConflict);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there may be no library to close.
    if (lib) ::dlclose(lib);
    ::unsetenv("KORVA_REGISTRY_FILE");
    ::unsetenv("KORVA_DRIVE_C");
  }

  // Puts the program's path in front, as args[0] for RunProgram. An empty list therefore runs the
  // program without arguments.
  TRun Setup(std::vector<std::string> args) {
    args.insert(args.begin(), KORVA_SETUP_FILE);
    return RunProgram(args);
  }
};

TEST(ExtensionLibrary, ExportsExactlyTheFourFunctionsAndLinksNoComponentLibrary) {
  std::set<std::string> names;
  std::istringstream symbols(ToolOutput("nm -D --defined-only"));
  for (std::string line; std::getline(symbols, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    // A line of nm holds an address, a type letter and a name. Lines with fewer than three fields
    // are skipped.
    if (fields >> address >> type >> name) names.insert(name);
  }
  // Comparing whole sets makes an additional export fail as well as a missing one.
  EXPECT_EQ(names, (std::set<std::string>{"CheckPathConflict", "GetIDEPkgPath", "InstallHelp",
                                          "InstallPkgs"}));
  const std::string needed = ToolOutput("objdump -p");
  // Proves that objdump printed the dependencies. Without it the three checks below would also
  // pass on empty output.
  ASSERT_NE(needed.find("NEEDED"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("KORVAServer"), std::string::npos);
  EXPECT_EQ(needed.find("KORVADays"), std::string::npos);
  EXPECT_EQ(needed.find("korva_host"), std::string::npos);
}

TEST_F(Exports, AnInstallationWritesARegistryFileThatReadsBack) {
  EXPECT_EQ(InstallPkgs("C:\\KORVA", 4), 1);
  const std::string text = tmp.Get("registry.reg");
  // rfind with position 0 matches only at the start of the text, so the header has to come first.
  EXPECT_EQ(text.rfind("REGEDIT4\r\n\r\n", 0), 0u);
  // The entry added by SampleRegistry names the same package file in another folder and letter
  // case, so the installation has to remove it.
  EXPECT_EQ(text.find("Old"), std::string::npos) << text;
  // Backslashes are doubled in the file format. The entry that was there stays first and the two
  // new ones follow it.
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Known Packages]\r\n"
                      "\"$(DELPHI)\\\\Bin\\\\dclstd40.bpl\"=\"Borland Standard Components\"\r\n"
                      "\"C:\\\\KORVA\\\\korvaserver_d40.bpl\"=\"KORVA Server\"\r\n"
                      "\"C:\\\\KORVA\\\\korvadays_d40.bpl\"=\"KORVA Days\"\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"Search Path\"=\"C:\\\\Program Files\\\\Borland\\\\Delphi4\\\\Lib;"
                      "C:\\\\Program Files\\\\Borland\\\\Delphi4\\\\Bin;C:\\\\KORVA\"\r\n"),
            std::string::npos)
      << text;
  // The text is also given to the host's own parser, since the next run has to be able to read
  // what this one wrote.
  korva::host::TRegTree tree;
  std::string error;
  EXPECT_TRUE(korva::host::ParseRegedit4(text, tree, error)) << error;

  EXPECT_EQ(InstallHelp(4), 1);
  // The index entries follow the existing index line and the include entries go to the end. Each
  // inserted line has a marker line of its own.
  EXPECT_EQ(tmp.Get(kHelp + "delphi4.cnt"),
            ":Base delphi4.hlp\r\n:Index Delphi=delphi4.hlp\r\n" + kMarker +
                "\r\n:Index KORVA Server=korvaserver.hlp\r\n" + kMarker +
                "\r\n:Index KORVA Days=korvadays.hlp\r\n" + kMarker +
                "\r\n:Include korvaserver.cnt\r\n" + kMarker + "\r\n:Include korvadays.cnt\r\n");
  EXPECT_EQ(tmp.Get(kHelp + "delphi4.cfg"), ":Link vcl4.hlp\r\n" + kMarker +
                                                "\r\n:Link KORVAServer.hlp\r\n" + kMarker +
                                                "\r\n:Link KORVADays.hlp\r\n");
  EXPECT_FALSE(tmp.Exists(kHelp + "delphi4.gid"));

  EXPECT_STREQ(GetIDEPkgPath(4), "C:\\KORVA\\");
  // So far only C:\KORVA holds the packages. The copy put into the Lib folder below is the second
  // one on the search path, and its different letter case does not hide it.
  EXPECT_EQ(CheckPathConflict(4), 0);
  tmp.Put("c/Program Files/Borland/Delphi4/Lib/KorvaDays_D40.bpl", "older copy");
  EXPECT_EQ(CheckPathConflict(4), 1);
}

TEST_F(Exports, TheResultBufferHoldsUntilTheNextCall) {
  const char* first = GetIDEPkgPath(4);
  EXPECT_STREQ(first, "C:\\Old\\");
  EXPECT_STREQ(first, "C:\\Old\\") << "still valid";
  // Version 4 is the one installed in the sample. For the others the result is an empty string and
  // not null, so a caller can read it without a check.
  for (int v : {0, 3, 5, 6, -4}) {
    const char* none = GetIDEPkgPath(v);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none, "") << v;
  }
}

TEST_F(Exports, UnusableSettingsFailWithoutChangingAnything) {
  const std::string cfg = tmp.Get(kHelp + "delphi4.cfg");
  // Runs all four functions and checks their failure results, then that the help files are as
  // before. For CheckPathConflict a failure and "no conflict" are both 0.
  auto expectAllFail = [&](const char* why) {
    EXPECT_EQ(InstallPkgs("C:\\KORVA", 4), 0) << why;
    EXPECT_EQ(InstallHelp(4), 0) << why;
    EXPECT_STREQ(GetIDEPkgPath(4), "") << why;
    EXPECT_EQ(CheckPathConflict(4), 0) << why;
    EXPECT_EQ(tmp.Get(kHelp + "delphi4.cfg"), cfg) << why;
    EXPECT_TRUE(tmp.Exists(kHelp + "delphi4.gid")) << why;
  };
  ::unsetenv("KORVA_REGISTRY_FILE");
  expectAllFail("no registry file set");
  ::setenv("KORVA_REGISTRY_FILE", (tmp.Root / "missing.reg").c_str(), 1);
  expectAllFail("a missing registry file");
  EXPECT_FALSE(tmp.Exists("missing.reg")) << "a missing file must not be created";
  ::setenv("KORVA_REGISTRY_FILE", tmp.Root.c_str(), 1);
  expectAllFail("a folder as registry file");

  // The sample stays intact in front of the bad line, so this shows that one unreadable line
  // rejects the whole file.
  const std::string corrupt = kRegistry + "\"Search Path\"=\"unterminated\r\n";
  tmp.Put("registry.reg", corrupt);
  ::setenv("KORVA_REGISTRY_FILE", regFile.c_str(), 1);
  expectAllFail("a corrupt registry file");
  EXPECT_EQ(tmp.Get("registry.reg"), corrupt);
  // The explicit length of 13 (8 for the header, 2 for the line end, 3 binary bytes) keeps the
  // zero byte, which would otherwise end the string.
  tmp.Put("registry.reg", std::string("REGEDIT4\r\n\0\x01\x02", 13));
  expectAllFail("a binary registry file");

  // A read-only registry file is read but refuses every change.
  tmp.Put("registry.reg", kRegistry);
  // Has to follow the Put above, which writes the same file.
  tmp.MakeReadOnly("registry.reg");
  EXPECT_EQ(InstallPkgs("C:\\KORVA", 4), 0);
  EXPECT_EQ(tmp.Get("registry.reg"), kRegistry);
  EXPECT_STREQ(GetIDEPkgPath(4), "C:\\Old\\");
  EXPECT_EQ(tmp.List(""), "c registry.reg") << "no temporary file left behind";

  // The help folder lies on drive C:, which has to be mapped.
  ::unsetenv("KORVA_DRIVE_C");
  // The registry file is readable again at this point, so it is the unmapped drive that makes this
  // call fail.
  EXPECT_EQ(InstallHelp(4), 0);
  EXPECT_EQ(tmp.Get(kHelp + "delphi4.cfg"), cfg);
}

// The table fixes the exit codes: 0 for success, 1 for a failed operation, 2 for wrong usage and 3
// for a library that cannot be loaded. A conflict, tested after it, gives 4.
TEST_F(Exports, TheSetupProgramCallsTheExtension) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* output;
  } cases[] = {
      {{"--help"}, 0, "usage: korva-setup"},
      {{}, 2, "no command given"},
      {{"frobnicate", "4"}, 2, "unknown command \"frobnicate\""},
      {{"install-help", "four"}, 2, "\"four\" is not a version number"},
      {{"install-packages", "C:\\KORVA"}, 2, "wrong number of arguments"},
      {{"--library", "/nonexistent/libKORVAInstallExt.so", "package-path", "4"},
       3,
       "cannot load the installer extension"},
      {{"package-path", "4"}, 0, "C:\\Old\\\n"},
      {{"install-packages", "C:\\KORVA", "6"}, 1, "Version 6 is not supported"},
      {{"install-packages", std::string("C:\\") + std::string(300, 'k'), "4"},
       1,
       "The folder name is longer than 255 characters."},
      {{"install-packages", "C:\\K\xf6rva", "4"}, 1, "The folder name is not valid UTF-8 text."},
      {{"install-packages", "C:\\KORVA\\", "4"}, 1, "ends with \"\\\""},
      {{"check-conflict", "6"}, 1, "cannot check the search path.\n  Version 6 is not supported"},
      {{"install", "C:\\KORVA", "4"},
       0,
       "Registered the packages in C:\\KORVA for version 4.\n"
       "Installed the help files for version 4.\n"
       "No search path conflict for version 4.\n"},
      {{"--library", KORVA_INSTALLEXT_FILE, "package-path", "4"}, 0, "C:\\KORVA\\\n"},
      {{"install-help", "4"}, 0, "Installed the help files"},
      {{"check-conflict", "3"}, 0, "No search path conflict for version 3"},
  };
  for (const auto& c : cases) {
    TRun run = Setup(c.args);
    std::string shown = c.args.empty() ? "<none>" : c.args[0];
    EXPECT_EQ(run.Code, c.code) << shown << ": " << run.Output;
    EXPECT_NE(run.Output.find(c.output), std::string::npos) << shown << ": " << run.Output;
  }
  EXPECT_NE(tmp.Get("registry.reg").find("\"C:\\\\KORVA\\\\korvadays_d40.bpl\"=\"KORVA Days\""),
            std::string::npos);

  // The Bin folder and C:\KORVA are both on the search path after the "install" case, so this copy
  // makes a conflict.
  tmp.Put("c/Program Files/Borland/Delphi4/Bin/korvaserver_d40.bpl", "older copy");
  TRun conflict = Setup({"check-conflict", "4"});
  EXPECT_EQ(conflict.Code, 4) << conflict.Output;
  EXPECT_NE(conflict.Output.find("more than one folder"), std::string::npos);

  // Without a "Search Path" value the first run writes one but reports a failure.
  std::string noSearchPath = kRegistry;
  // Cuts everything from the value to the end of the file, not just its line.
  noSearchPath.erase(noSearchPath.find("\"Search Path\""));
  tmp.Put("registry.reg", noSearchPath);
  TRun first = Setup({"install-packages", "C:\\KORVA", "4"});
  EXPECT_EQ(first.Code, 1) << first.Output;
  EXPECT_NE(first.Output.find("running the command again succeeds"), std::string::npos);
  TRun second = Setup({"install-packages", "C:\\KORVA", "4"});
  EXPECT_EQ(second.Code, 0) << second.Output;
  // The second run finds the folder that the first one wrote and does not append it again.
  EXPECT_NE(tmp.Get("registry.reg").find("\"Search Path\"=\"C:\\\\KORVA\"\r\n"), std::string::npos);

  tmp.Put("registry.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\x]\r\nbroken\r\n");
  TRun corrupt = Setup({"install-help", "4"});
  EXPECT_EQ(corrupt.Code, 1) << corrupt.Output;
  EXPECT_NE(corrupt.Output.find("registry.reg: line 3"), std::string::npos) << corrupt.Output;

  ::unsetenv("KORVA_REGISTRY_FILE");
  TRun unset = Setup({"package-path", "4"});
  EXPECT_EQ(unset.Code, 1) << unset.Output;
}

TEST_F(Exports, TheSetupProgramNamesWhatIsMissing) {
  const std::string packages =
      "[HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Known Packages]";
  std::string deep = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER";
  // Gives 100000 levels in a single key line, far beyond the limit of 512. The program has to
  // report this and exit normally.
  for (int i = 0; i < 100000; ++i) deep += "\\k";
  deep += "]\r\n";
  std::string noPackages = kRegistry;
  // Only the header is renamed, so the package values are still in the file but under another key.
  noPackages.replace(noPackages.find(packages), packages.size(), "[HKEY_CURRENT_USER\\Other]");
  std::string typedRoot = kRegistry;
  const std::string root = "\"RootDir\"=\"C:\\\\Program Files\\\\Borland\\\\Delphi4\"";
  // The value keeps its name but becomes binary data, which tells a value of the wrong type from a
  // missing one.
  typedRoot.replace(typedRoot.find(root), root.size(), "\"RootDir\"=hex:43,3a");
  struct Case {
    std::string registry;
    std::function<void()> spoil;
    std::vector<std::string> args;
    const char* output;
  } cases[] = {
      {deep,
       nullptr,
       {"install-packages", "C:\\KORVA", "4"},
       "registry.reg: line 3: the key lies more than 512 levels deep"},
      {noPackages,
       nullptr,
       {"install-packages", "C:\\KORVA", "4"},
       "The key HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Known Packages does not exist."},
      {kRegistry,
       [&] { std::filesystem::remove(tmp.Root / (kHelp + "delphi4.cnt")); },
       {"install-help", "4"},
       "The help file C:\\Program Files\\Borland\\Delphi4\\Help\\delphi4.cnt does not exist"},
      {kRegistry,
       [&] { ::unsetenv("KORVA_DRIVE_C"); },
       {"install-help", "4"},
       "delphi4.cfg cannot be found"},
      {kRegistry,
       [&] { tmp.MakeReadOnly("registry.reg"); },
       {"install-packages", "C:\\KORVA", "4"},
       "could not be stored in the registry file"},
      {typedRoot,
       nullptr,
       {"check-conflict", "4"},
       "cannot check the search path.\n  The value \"RootDir\" of the key "
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\Delphi\\4.0 is not a string."},
      {typedRoot, nullptr, {"package-path", "4"}, "\"RootDir\""},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\x]\r\nbroken\r\n",
       nullptr,
       {"check-conflict", "4"},
       "The registry file cannot be used: "},
  };
  // Undoes what the case before may have spoiled: the file mode, the registry text, the .cnt file
  // and the drive. The mode comes first because a read-only file could not be rewritten.
  for (const auto& c : cases) {
    ::chmod(regFile.c_str(), 0644);
    tmp.Put("registry.reg", c.registry);
    tmp.Put(kHelp + "delphi4.cnt", ":Index Delphi=delphi4.hlp\r\n");
    ::setenv("KORVA_DRIVE_C", (tmp.Root / "c").c_str(), 1);
    // Runs after the files are in place, since it removes or locks one of them.
    if (c.spoil) c.spoil();
    TRun run = Setup(c.args);
    EXPECT_EQ(run.Code, 1) << c.args[0] << ": " << run.Output;
    EXPECT_NE(run.Output.find(c.output), std::string::npos) << c.args[0] << ": " << run.Output;
    EXPECT_EQ(run.Output.find("Check that"), std::string::npos) << "no checklist of guesses";
  }
}

TEST_F(Exports, InstallationsAtTheSameMomentAllSurvive) {
  // Each adds its own folder to the search path; none may read the file while another is
  // between reading and writing it.
  constexpr int kRuns = 8;
  // The pipe is a starting gate. Nothing is written to it; the children block in read until the
  // last write end is closed, which the parent does after the final fork. Each child closes its
  // own copy first, or it would wait for itself.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kRuns; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) > 0) {
      }
      // The child leaves through _exit, so it neither continues the test run nor destroys the
      // fixture it shares with the parent by copy.
      const std::string folder = "C:\\K" + std::to_string(i);
      ::_exit(InstallPkgs(folder.c_str(), 4) == 1 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]); // all start at once
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // A run that read the file before another had written it would lose that other folder here.
  const std::string text = tmp.Get("registry.reg");
  for (int i = 0; i < kRuns; ++i) {
    const std::string item = "\\\\K" + std::to_string(i);
    // The folder has to be followed by ";" or by the closing quote, as in a search path. A package
    // entry does not match, because there a backslash follows the folder.
    EXPECT_TRUE(text.find(item + ";") != std::string::npos ||
                text.find(item + "\"\r\n") != std::string::npos)
        << i << ": " << text;
  }
}

} // namespace
