// The installer's operations against an in-memory registry and real help files.
#include "host/sys/Regedit4.h"
#include "installer/InstExtUnit_p.h"
#include "tests/sys/TestFiles.h"

#include <gtest/gtest.h>

#include <optional>

using namespace korva::host;
using namespace korva::installer;
using korva::test::TTempFolder;

namespace {

const std::string kMarker = "; The following line was inserted by the KORVA installer:";

// The registry lives in memory while the help and package files are real ones below a temporary
// folder. The context is built from both, so it has to be declared after them.
class Installer : public ::testing::Test {
protected:
  TTempFolder tmp;
  TMemoryRegistry reg;
  TWinFileSystem files;
  TInstallContext ctx{reg, files};

  void SetUp() override { files.SetDrive('C', tmp.Root / "c"); }

  static std::string Base(int v) {
    // Relative to a root key. For version 4 it gives Software\Borland\Delphi\4.0.
    return "Software\\Borland\\Delphi\\" + std::to_string(v) + ".0";
  }
  static std::string Packages(int v) { return Base(v) + "\\Known Packages"; }
  static std::string Library(int v) { return Base(v) + "\\Library"; }
  // Version 3 writes the value name without a blank.
  static std::string SearchPathName(int v) { return v == 3 ? "SearchPath" : "Search Path"; }

  // Version v of the environment, installed at C:\Delphi; no search path value when
  // `searchPath` is empty.
  void Environment(int v, std::optional<std::string> searchPath = std::string()) {
    // An empty string, the default, still writes a search path value; only std::nullopt leaves it
    // out. The root folder goes to the local machine's part of the registry and the other keys to
    // the current user's.
    ASSERT_TRUE(
        reg.CreateKey(rhLocalMachine, "SOFTWARE\\Borland\\Delphi\\" + std::to_string(v) + ".0"));
    reg.OpenKey(rhLocalMachine, "SOFTWARE\\Borland\\Delphi\\" + std::to_string(v) + ".0")
        ->WriteString("RootDir", "C:\\Delphi");
    ASSERT_TRUE(reg.CreateKey(rhCurrentUser, Packages(v)));
    ASSERT_TRUE(reg.CreateKey(rhCurrentUser, Library(v)));
    if (searchPath)
      reg.OpenKey(rhCurrentUser, Library(v))->WriteString(SearchPathName(v), *searchPath);
  }

  std::string SearchPath(int v) {
    // The placeholder tells a missing key from a search path that is present but empty.
    std::string data = "<none>";
    if (auto key = reg.OpenKey(rhCurrentUser, Library(v))) key->ReadString(SearchPathName(v), data);
    return data;
  }

  // The Known Packages values as "name=data" lines.
  std::string KnownPackages(int v) {
    // The lines come in the order in which the registry lists the values. The tests compare that
    // order too, so new entries have to follow the ones that stay.
    std::string out;
    auto key = reg.OpenKey(rhCurrentUser, Packages(v));
    if (!key) return "<no key>";
    for (const auto& name : key->ValueNames()) {
      std::string data;
      key->ReadString(name, data);
      out += name + "=" + data + "\n";
    }
    return out;
  }

  // The whole registry as text. Equal snapshots before and after a call show that it changed
  // nothing under either root key.
  std::string Snapshot() { return FormatRegedit4(reg.Tree()); }
};

// ---- InstallPkgs ----

TEST_F(Installer, RegistersBothPackagesAndAppendsTheFolder) {
  // The root folder is C:\Delphi, so $(DELPHI)\Lib is written back as C:\Delphi\Lib before
  // ";C:\KORVA" is appended.
  Environment(4, "$(DELPHI)\\Lib");
  EXPECT_TRUE(InstallPkgs(ctx, "C:\\KORVA", 4));
  EXPECT_EQ(KnownPackages(4), "C:\\KORVA\\korvaserver_d40.bpl=KORVA Server\n"
                              "C:\\KORVA\\korvadays_d40.bpl=KORVA Days\n");
  EXPECT_EQ(SearchPath(4), "C:\\Delphi\\Lib;C:\\KORVA");
}

TEST_F(Installer, SearchPathEdgeCases) {
  // Both the result and the value written are compared, because a call can write the search path
  // and still report false.
  struct Case {
    int version;
    std::optional<std::string> before;
    const char* folder;
    std::string after;
    bool result;
  } cases[] = {
      // Already listed in another letter case: unchanged.
      {4, "C:\\Lib;c:\\korva;C:\\Other", "C:\\KORVA", "C:\\Lib;c:\\korva;C:\\Other", true},
      // Items are compared whole and untrimmed.
      {4, "C:\\KORVA\\;C:\\KORVA ", "C:\\KORVA", "C:\\KORVA\\;C:\\KORVA ;C:\\KORVA", true},
      // An empty search path gets just the folder, one ending in ";" no second ";".
      {4, "", "C:\\KORVA", "C:\\KORVA", true},
      {4, "C:\\Lib;", "C:\\KORVA", "C:\\Lib;C:\\KORVA", true},
      // Both macros are expanded in what is written back.
      {4, "$(DELPHI)\\Lib;$(DELPHI)\\Bin", "C:\\KORVA", "C:\\Delphi\\Lib;C:\\Delphi\\Bin;C:\\KORVA",
       true},
      {5, "$(DELPHI)\\Lib", "C:\\KORVA", "C:\\Delphi\\Lib;C:\\KORVA", true},
      // Version 3 knows no macro.
      {3, "$(DELPHI)\\Lib", "C:\\KORVA", "$(DELPHI)\\Lib;C:\\KORVA", true},
      // Without a search path value version 4 writes one but reports false; version 3 true.
      {4, std::nullopt, "C:\\KORVA", "C:\\KORVA", false},
      {3, std::nullopt, "C:\\KORVA", "C:\\KORVA", true},
  };
  // Both trees are deleted first, so that no value of an earlier case, perhaps for another
  // version, is left for the next.
  for (const auto& c : cases) {
    reg.DeleteKey(rhCurrentUser, "Software");
    reg.DeleteKey(rhLocalMachine, "SOFTWARE");
    Environment(c.version, c.before);
    EXPECT_EQ(InstallPkgs(ctx, c.folder, c.version), c.result) << c.before.value_or("<none>");
    EXPECT_EQ(SearchPath(c.version), c.after) << c.before.value_or("<none>");
  }
}

TEST_F(Installer, ReplacesEarlierEntriesOfTheSameFiles) {
  // An old entry is recognised by its file name, the part after the last "\" or ":", in any letter
  // case. The folder in front of it plays no role.
  Environment(4, "C:\\Old");
  auto key = reg.OpenKey(rhCurrentUser, Packages(4));
  key->WriteString("C:\\Old\\KORVASERVER_D40.BPL", "KORVA Server");
  key->WriteString("D:KorvaDays_D40.bpl", "KORVA Days");        // after ":" counts too
  key->WriteString("C:\\Old\\korvaserver_d40.bpl.bak", "kept"); // not the same file name
  key->WriteString("C:\\Other\\vcl40.bpl", "kept");
  EXPECT_TRUE(InstallPkgs(ctx, "C:\\New", 4));
  // The entries that stay keep their places, and the new ones are added at the end, server before
  // days.
  EXPECT_EQ(KnownPackages(4), "C:\\Old\\korvaserver_d40.bpl.bak=kept\n"
                              "C:\\Other\\vcl40.bpl=kept\n"
                              "C:\\New\\korvaserver_d40.bpl=KORVA Server\n"
                              "C:\\New\\korvadays_d40.bpl=KORVA Days\n");
  EXPECT_EQ(SearchPath(4), "C:\\Old;C:\\New") << "the old folder stays in the search path";
}

TEST_F(Installer, VersionThreeUsesItsOwnNames) {
  Environment(3, "C:\\Lib");
  EXPECT_TRUE(InstallPkgs(ctx, "C:\\KORVA", 3));
  // Version 3 has another number in the file names and the extension .dpl in place of .bpl.
  EXPECT_EQ(KnownPackages(3), "C:\\KORVA\\korvaserver_d30.dpl=KORVA Server\n"
                              "C:\\KORVA\\korvadays_d30.dpl=KORVA Days\n");
  EXPECT_EQ(SearchPath(3), "C:\\Lib;C:\\KORVA");
}

TEST_F(Installer, MissingKeysStopTheInstallation) {
  // Environment is not used here because it creates both keys. The first half has only the Library
  // key, the second only Known Packages.
  ASSERT_TRUE(reg.CreateKey(rhCurrentUser, Library(4)));
  std::string before = Snapshot();
  EXPECT_FALSE(InstallPkgs(ctx, "C:\\KORVA", 4)) << "no Known Packages key";
  // Comparing the whole registry also shows that the missing key was not created along the way.
  EXPECT_EQ(Snapshot(), before);

  // The Library key is looked for before anything is written.
  ASSERT_TRUE(reg.DeleteKey(rhCurrentUser, Library(4)));
  ASSERT_TRUE(reg.CreateKey(rhCurrentUser, Packages(4)));
  before = Snapshot();
  EXPECT_FALSE(InstallPkgs(ctx, "C:\\KORVA", 4)) << "no Library key";
  EXPECT_EQ(Snapshot(), before);
}

// A store whose next changes cannot be stored, as with a full disk.
class TFailingRegistry : public TMemoryRegistry {
public:
  // How many of the coming calls of Persist are refused. At 0 they succeed, so a test can prepare
  // its keys before it sets the counter.
  int FailNext = 0;

protected:
  // Each refusal uses up one count, so the store works again without being reset.
  bool Persist(std::string& error) override {
    if (FailNext == 0) return true;
    --FailNext;
    error = "no space left";
    return false;
  }
};

TEST_F(Installer, AChangeThatCannotBeStoredChangesNothing) {
  // The deletions, the new entries and the search path are stored together or not at all.
  for (std::vector<std::string> before :
       {std::vector<std::string>{"C:\\Old\\korvaserver_d40.bpl", "C:\\Old\\korvadays_d40.bpl"},
        std::vector<std::string>{"C:\\Old\\korvadays_d40.bpl"}, std::vector<std::string>{}}) {
    // A fresh store for each case, with two, one or no old entries to delete. before.size() in the
    // messages names the case.
    TFailingRegistry failing;
    TInstallContext local{failing, files};
    ASSERT_TRUE(failing.CreateKey(rhCurrentUser, Packages(4)));
    ASSERT_TRUE(failing.CreateKey(rhCurrentUser, Library(4)));
    // Needed so that the call gets past its checks: a missing search path would make it report
    // false for another reason.
    ASSERT_TRUE(failing.OpenKey(rhCurrentUser, Library(4))->WriteString("Search Path", "C:\\Lib"));
    auto key = failing.OpenKey(rhCurrentUser, Packages(4));
    for (const auto& name : before) ASSERT_TRUE(key->WriteString(name, "old"));
    const std::string snapshot = FormatRegedit4(failing.Tree());
    // One refusal is enough. If the installation stored its changes in several steps, only the
    // first would fail and the later ones would show in the snapshot.
    failing.FailNext = 1;
    EXPECT_FALSE(InstallPkgs(local, "C:\\New", 4)) << before.size();
    EXPECT_EQ(FormatRegedit4(failing.Tree()), snapshot) << before.size();
    // The counter is back at 0, so the same call now goes through, which shows that nothing but
    // the store stood in its way.
    EXPECT_TRUE(InstallPkgs(local, "C:\\New", 4)) << "once the store works again";
  }
}

TEST_F(Installer, BadFoldersChangeNothing) {
  Environment(4, "C:\\Lib");
  std::string before = Snapshot();
  // 3 characters for "C:\" and 252 more make 255, the longest name accepted.
  const std::string longest = "C:\\" + std::string(252, 'k');
  struct Case {
    const char* folder;
    const char* reason;
  } bad[] = {
      {"", "is empty"},
      {"C:\\a<b", "not valid in a folder name"},
      {"C:\\a>b", "not valid"},
      {"C:\\a|b", "not valid"},
      {"C:\\a?b", "not valid"},
      {"C:\\a*", "not valid"},
      {"C:\\a\"b", "not valid"},
      {"C:\\a\tb", "not valid"},
      {"C:\\a\nb", "not valid"},
      {"C:\\a;D:\\b", "separates the folders"},
      {"C:\\a:b", "other than a drive's"},
      {"C::\\a", "other than a drive's"},
      // Not UTF-8: Latin-1, a cut sequence, an overlong "/", a surrogate, beyond U+10FFFF.
      {"C:\\K\xf6rva", "not valid UTF-8"},
      {"C:\\K\xc3", "not valid UTF-8"},
      {"C:\\\xc0\xafK", "not valid UTF-8"},
      {"C:\\\xed\xa0\x80", "not valid UTF-8"},
      {"C:\\\xf4\x90\x80\x80", "not valid UTF-8"},
      // The package names follow a "\" of their own.
      {"C:\\KORVA\\", "ends with \"\\\""},
      {"C:\\KORVA/", "ends with \"/\""},
      {"C:\\", "ends with"},
  };
  // Each folder is checked twice: InstallPkgs has to refuse it without a change, and FolderProblem
  // has to give the reason expected for it. The root "C:\" is refused too, as it ends in a
  // separator.
  for (const auto& c : bad) {
    EXPECT_FALSE(InstallPkgs(ctx, c.folder, 4)) << c.folder;
    EXPECT_EQ(Snapshot(), before) << c.folder;
    EXPECT_NE(FolderProblem(c.folder).find(c.reason), std::string::npos)
        << c.folder << ": " << FolderProblem(c.folder);
  }
  // A null pointer is refused like a bad name, so a caller of the exported function gets a result
  // and not a crash.
  EXPECT_FALSE(InstallPkgs(ctx, nullptr, 4));
  EXPECT_FALSE(InstallPkgs(ctx, (longest + "x").c_str(), 4)) << "256 characters";
  EXPECT_EQ(Snapshot(), before);
  // 255 characters are accepted, also when some are not ASCII.
  EXPECT_TRUE(InstallPkgs(ctx, longest.c_str(), 4));
  EXPECT_EQ(SearchPath(4), "C:\\Lib;" + longest);
  // Again 255 characters (3 + 250 + 2), but 257 bytes, since each umlaut takes two in UTF-8. The
  // limit therefore counts characters and not bytes.
  const std::string umlauts = "C:\\" + std::string(250, 'k') + "äö";
  EXPECT_TRUE(InstallPkgs(ctx, umlauts.c_str(), 4));
}

TEST_F(Installer, UnsupportedVersionsChangeNothing) {
  // The supported versions are all set up, so a wrong number that was mapped to one of them would
  // change the snapshot.
  for (int v : {3, 4, 5}) Environment(v, "C:\\Lib");
  // With files for version 6 in place, the refusal has to come from the version number and not
  // from a missing file.
  tmp.Put("c/Delphi/Help/delphi6.cfg", "");
  tmp.Put("c/Lib/korvaserver_d60.bpl", "");
  std::string before = Snapshot();
  for (int v : {-1, 0, 2, 6, 30, 40}) {
    EXPECT_FALSE(InstallPkgs(ctx, "C:\\KORVA", v)) << v;
    EXPECT_FALSE(InstallHelp(ctx, v)) << v;
    EXPECT_EQ(GetIDEPkgPath(ctx, v), "") << v;
    EXPECT_FALSE(CheckPathConflict(ctx, v)) << v;
    // The result is an optional, so no root folder is told apart from an empty one.
    EXPECT_FALSE(GetIDERootDir(ctx, v)) << v;
  }
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(tmp.Get("c/Delphi/Help/delphi6.cfg"), "");
}

TEST_F(Installer, ASearchPathOfAnotherTypeIsNotOverwritten) {
  const std::string library = "[HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Library]\r\n"
                              "\"Search Path\"=hex:43,3a,5c,4c\r\n";
  // The value is written as registry text and parsed, which is how it gets a type that WriteString
  // does not give it.
  auto file = tmp.Put("store.reg", "REGEDIT4\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Known "
                                   "Packages]\r\n\r\n" +
                                       library);
  std::string error;
  auto stored = TFileRegistry::Open(file, error);
  ASSERT_TRUE(stored) << error;
  TInstallContext local{*stored, files};
  // Read after opening, so the comparison below covers just what InstallPkgs does.
  const std::string before = tmp.Get("store.reg");
  EXPECT_FALSE(InstallPkgs(local, "C:\\KORVA", 4));
  EXPECT_EQ(tmp.Get("store.reg"), before) << "no package entry was written either";
  EXPECT_FALSE(CheckPathConflict(local, 4));
  // InstallPkgs only returns false; this function gives the reason, naming the value and its key.
  EXPECT_EQ(PackagesProblem(local, "C:\\KORVA", 4),
            "The value \"Search Path\" of the key "
            "HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Library is not a string.");
  // Both operations read the same value and have to explain the failure in the same words.
  EXPECT_EQ(ConflictProblem(local, 4), PackagesProblem(local, "C:\\KORVA", 4));
}

TEST_F(Installer, ARootFolderThatIsNotAStringIsAFailure) {
  Environment(4, "$(DELPHI)\\Lib");
  tmp.Put("c/Delphi/Help/delphi4.cfg", "");
  tmp.Put("c/Delphi/Help/delphi4.cnt", ":Index A=a.hlp\n");
  reg.OpenKey(rhCurrentUser, Packages(4))
      ->WriteString("C:\\K\\korvaserver_d40.bpl", "KORVA Server");
  // Everything works while the root folder is a string. The failures below therefore come from its
  // type alone.
  ASSERT_EQ(GetIDEPkgPath(ctx, 4), "C:\\K\\");
  // Stored as another type, as a hand-edited file can hold it.
  std::string text = Snapshot();
  const std::string root = "\"RootDir\"=\"C:\\\\Delphi\"";
  // The rest of the registry text stays the same; only this value changes from a string to a
  // number.
  text.replace(text.find(root), root.size(), "\"RootDir\"=dword:00000001");
  std::string error;
  auto typed = TFileRegistry::Open(tmp.Put("typed.reg", text), error);
  ASSERT_TRUE(typed) << error;
  TInstallContext local{*typed, files};
  const std::string expected =
      "The value \"RootDir\" of the key "
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\Delphi\\4.0 is not a string.";
  EXPECT_FALSE(GetIDERootDir(local, 4));
  EXPECT_FALSE(InstallPkgs(local, "C:\\KORVA", 4));
  EXPECT_EQ(tmp.Get("typed.reg"), text);
  EXPECT_FALSE(InstallHelp(local, 4));
  EXPECT_EQ(tmp.Get("c/Delphi/Help/delphi4.cfg"), "");
  // The package entry itself holds no macro, yet the path is still empty: an unusable root folder
  // fails the call rather than being ignored.
  EXPECT_EQ(GetIDEPkgPath(local, 4), "");
  EXPECT_FALSE(CheckPathConflict(local, 4));
  // The four checks have to agree on the cause, so that a setup program shows the same message
  // whichever operation it tried.
  EXPECT_EQ(RootDirProblem(local, 4), expected);
  EXPECT_EQ(PackagesProblem(local, "C:\\KORVA", 4), expected);
  EXPECT_EQ(HelpProblem(local, 4), expected);
  EXPECT_EQ(ConflictProblem(local, 4), expected);
}

// ---- Macro, package path and conflicts ----

TEST_F(Installer, MacroExpansion) {
  Environment(4);
  // The macro is replaced wherever it occurs, but only in capitals: $(delphi) stays as it is.
  EXPECT_EQ(ExpandIDEMacro(ctx, 4, "$(DELPHI)\\Lib;$(delphi);$(DELPHI)"),
            "C:\\Delphi\\Lib;$(delphi);C:\\Delphi");
  reg.OpenKey(rhLocalMachine, "SOFTWARE\\Borland\\Delphi\\4.0")
      ->WriteString("RootDir", "X$(DELPHI)");
  // The inserted text is not searched again. Otherwise a root folder that contains the macro would
  // be expanded without end.
  EXPECT_EQ(ExpandIDEMacro(ctx, 4, "$(DELPHI);$(DELPHI)"), "X$(DELPHI);X$(DELPHI)");
  // With no root folder the macro becomes an empty string, which leaves "\Lib".
  EXPECT_EQ(ExpandIDEMacro(ctx, 5, "$(DELPHI)\\Lib"), "\\Lib") << "no environment 5";
  // The help folder is the root folder with "\Help\" added, again without expanding a macro inside
  // it.
  EXPECT_EQ(GetIDEHelpDir(ctx, 4).value_or("<none>"), "X$(DELPHI)\\Help\\");
}

TEST_F(Installer, PackagePathIsTheFolderOfTheLastServerEntry) {
  Environment(4);
  // The key exists but has no server entry, which gives an empty path and not an error.
  EXPECT_EQ(GetIDEPkgPath(ctx, 4), "");
  auto key = reg.OpenKey(rhCurrentUser, Packages(4));
  key->WriteString("C:\\First\\KORVASERVER_D40.BPL", "KORVA Server");
  key->WriteString("C:\\Days\\korvadays_d40.bpl", "KORVA Days");
  // The days entry comes later in the key but does not count; only the server package decides the
  // folder.
  EXPECT_EQ(GetIDEPkgPath(ctx, 4), "C:\\First\\");
  key->WriteString("$(DELPHI)\\Bin\\korvaserver_d40.bpl", "KORVA Server");
  // The later entry wins over C:\First, and its macro is expanded in the result.
  EXPECT_EQ(GetIDEPkgPath(ctx, 4), "C:\\Delphi\\Bin\\");
  key->WriteString("D:korvaserver_d40.bpl", "KORVA Server");
  // The folder ends after the last "\" or ":", and that character stays in the result.
  EXPECT_EQ(GetIDEPkgPath(ctx, 4), "D:");
  EXPECT_EQ(GetIDEPkgPath(ctx, 5), "") << "no key for version 5";

  // Version 3 looks for the .dpl name in its own key, so the entries of version 4 have no
  // influence.
  Environment(3);
  reg.OpenKey(rhCurrentUser, Packages(3))
      ->WriteString("C:\\K\\korvaserver_d30.dpl", "KORVA Server");
  EXPECT_EQ(GetIDEPkgPath(ctx, 3), "C:\\K\\");
}

TEST_F(Installer, PathConflicts) {
  // There is a conflict when two items of the search path lead to the same package file. The
  // folders below hold both packages, one of them, or files of version 3 only. C:\Bad?,
  // C:\Unmapped and Q:\x do not exist.
  tmp.Put("c/Delphi/Lib/korvaserver_d40.bpl", "");
  tmp.Put("c/Delphi/Lib/KORVADAYS_D40.BPL", "");
  tmp.Put("c/Server/korvaserver_d40.bpl", "");
  tmp.Put("c/Days/korvadays_d40.bpl", "");
  tmp.Put("c/Old3/korvaserver_d30.dpl", "");
  tmp.Put("c/Old3b/korvaserver_d30.dpl", "");
  struct Case {
    int version;
    const char* searchPath;
    bool conflict;
  } cases[] = {
      {4, "$(DELPHI)\\Lib;C:\\Delphi\\Lib", true},  // one folder, through the macro and expanded
      {4, "C:\\Server;C:\\Days", false},            // each folder holds one package
      {4, "C:\\Server\\;;C:\\delphi\\lib\\", true}, // trailing "\" and letter case
      {4, "C:\\Delphi\\Lib;;", false},
      {4, "C:\\Server;C:\\Old3;C:\\Old3b", false}, // .dpl files do not count for 4
      {3, "C:\\Old3;C:\\Old3b", true},
      {3, "C:\\Delphi\\Lib;C:\\Server", false}, // .bpl files do not count for 3
      {4, "C:\\Server;C:\\Bad?;C:\\Unmapped;Q:\\x", false},
  };
  // The files stay the same for all cases; only the registry is built again, with the version and
  // search path of the case.
  for (const auto& c : cases) {
    reg.DeleteKey(rhCurrentUser, "Software");
    reg.DeleteKey(rhLocalMachine, "SOFTWARE");
    Environment(c.version, c.searchPath);
    EXPECT_EQ(CheckPathConflict(ctx, c.version), c.conflict) << c.searchPath;
  }
  reg.DeleteKey(rhCurrentUser, "Software");
  EXPECT_FALSE(CheckPathConflict(ctx, 4)) << "no Library key: an empty search path";
}

// ---- Help files ----

class Help : public Installer {
protected:
  // Paths below the temporary folder. To the installer these are files in C:\Delphi\Help.
  const std::string cfg = "c/Delphi/Help/delphi4.cfg";
  const std::string cnt = "c/Delphi/Help/delphi4.cnt";
  const std::string gid = "c/Delphi/Help/delphi4.gid";

  // Sets up version 4 with the given contents text. The files end their lines with "\n" alone, so
  // the "\r\n" in the results also shows that existing lines are rewritten.
  void Files4(const std::string& cntText) {
    Environment(4);
    tmp.Put(cfg, ":Link vcl.hlp\n");
    tmp.Put(cnt, cntText);
    tmp.Put(gid, "cache");
  }
};

TEST_F(Help, IndexBlockOfTwoLinesGetsBothEntriesRightAfterIt) {
  Files4(":Base delphi4.hlp\n:Title Help\n:Index A=a.hlp\n:Index B=b.hlp\n:Include vcl.cnt\n");
  EXPECT_TRUE(InstallHelp(ctx, 4));
  EXPECT_EQ(tmp.Get(cnt),
            ":Base delphi4.hlp\r\n:Title Help\r\n:Index A=a.hlp\r\n:Index B=b.hlp\r\n" + kMarker +
                "\r\n:Index KORVA Server=korvaserver.hlp\r\n" + kMarker +
                "\r\n:Index KORVA Days=korvadays.hlp\r\n:Include vcl.cnt\r\n" + kMarker +
                "\r\n:Include korvaserver.cnt\r\n" + kMarker + "\r\n:Include korvadays.cnt\r\n");
  EXPECT_EQ(tmp.Get(cfg), ":Link vcl.hlp\r\n" + kMarker + "\r\n:Link KORVAServer.hlp\r\n" +
                              kMarker + "\r\n:Link KORVADays.hlp\r\n");
  EXPECT_FALSE(tmp.Exists(gid));
  // The whole folder is listed, so a leftover temporary or backup file would show as well.
  EXPECT_EQ(tmp.List("c/Delphi/Help"), "delphi4.cfg delphi4.cnt");
}

TEST_F(Help, RunningTwiceAddsNothingButRewritesAndDeletesTheCacheAgain) {
  // The single line has no line end; the result has to add one before the first marker.
  Files4(":Index A=a.hlp");
  ASSERT_TRUE(InstallHelp(ctx, 4));
  const std::string cfgOnce = tmp.Get(cfg), cntOnce = tmp.Get(cnt);
  // The run reaches the end of the file: the entries follow the last index line.
  EXPECT_EQ(cntOnce,
            ":Index A=a.hlp\r\n" + kMarker + "\r\n:Index KORVA Server=korvaserver.hlp\r\n" +
                kMarker + "\r\n:Index KORVA Days=korvadays.hlp\r\n" + kMarker +
                "\r\n:Include korvaserver.cnt\r\n" + kMarker + "\r\n:Include korvadays.cnt\r\n");
  // Line ends written by another editor are rewritten; present lines in any case are kept.
  std::string lf = cntOnce;
  // Removes each "\r", which leaves the same lines with "\n" ends as another editor might save
  // them.
  for (std::size_t p; (p = lf.find('\r')) != std::string::npos;) lf.erase(p, 1);
  tmp.Put(cnt, lf);
  tmp.Put(gid, "rebuilt");
  EXPECT_TRUE(InstallHelp(ctx, 4));
  // No entry is added a second time, yet the file is written, since its line ends are back to
  // "\r\n".
  EXPECT_EQ(tmp.Get(cnt), cntOnce);
  EXPECT_EQ(tmp.Get(cfg), cfgOnce);
  EXPECT_FALSE(tmp.Exists(gid));

  // Here a lone "\r" separates the lines. Both links are found although their letter case differs,
  // so neither an entry nor a marker is added.
  tmp.Put(cfg, ":LINK korvaserver.HLP\r:link korvadays.hlp");
  EXPECT_TRUE(InstallHelp(ctx, 4));
  EXPECT_EQ(tmp.Get(cfg), ":LINK korvaserver.HLP\r\n:link korvadays.hlp\r\n");
}

TEST_F(Help, WithoutAnIndexBlockNothingIsWritten) {
  // ":index " in another case and ":Index" without its blank do not start a block.
  const std::string text = ":Base delphi4.hlp\n:index A=a.hlp\n:IndexB=b.hlp\n";
  Files4(text);
  EXPECT_FALSE(InstallHelp(ctx, 4));
  // The index block is looked for before the first file is written, so the .cfg file and the cache
  // are untouched too.
  EXPECT_EQ(tmp.Get(cnt), text);
  EXPECT_EQ(tmp.Get(cfg), ":Link vcl.hlp\n");
  EXPECT_TRUE(tmp.Exists(gid));
}

TEST_F(Help, VersionThreeAndFolderNamesInAnyCase) {
  Environment(3);
  // The registry says C:\Delphi, but the folder on disk is "DELPHI". The lookup ignores letter
  // case, as it would on Windows.
  tmp.Put("c/DELPHI/help/Delphi3.CFG", "");
  tmp.Put("c/DELPHI/help/DELPHI3.cnt", ":Index X=x.hlp\r\n");
  EXPECT_TRUE(InstallHelp(ctx, 3)) << "no cache file is fine";
  // The names on disk are kept. A file created under the expected spelling would appear here as an
  // additional one.
  EXPECT_EQ(tmp.List("c/DELPHI/help"), "DELPHI3.cnt Delphi3.CFG") << "written in place";
  EXPECT_EQ(tmp.Get("c/DELPHI/help/Delphi3.CFG"),
            kMarker + "\r\n:Link KORVAServer.hlp\r\n" + kMarker + "\r\n:Link KORVADays.hlp\r\n");
}

TEST_F(Help, HelpListsOfVersionFive) {
  // Version 5 has three lists in place of .cfg and .cnt, for contents, index and links. They need
  // no index block: the empty .ohi file is filled from its start.
  Environment(5);
  tmp.Put("c/Delphi/Help/delphi5.ohc", ":include korvaserver.CNT\r\n");
  tmp.Put("c/Delphi/Help/delphi5.ohi", "");
  tmp.Put("c/Delphi/Help/delphi5.ohl", ":LINK vcl.hlp\r\n");
  tmp.Put("c/Delphi/Help/delphi5.gid", "");
  EXPECT_TRUE(InstallHelp(ctx, 5));
  // The server line is present in another letter case, so only the days line is added, with its
  // marker.
  EXPECT_EQ(tmp.Get("c/Delphi/Help/delphi5.ohc"),
            ":include korvaserver.CNT\r\n" + kMarker + "\r\n:INCLUDE KORVADays.cnt\r\n");
  EXPECT_EQ(tmp.Get("c/Delphi/Help/delphi5.ohi"),
            kMarker + "\r\n:INDEX KORVAServer Unit Help=KORVAServer.hlp\r\n" + kMarker +
                "\r\n:INDEX KORVA Days unit Reference=KORVADays.hlp\r\n");
  EXPECT_EQ(tmp.Get("c/Delphi/Help/delphi5.ohl"), ":LINK vcl.hlp\r\n" + kMarker +
                                                      "\r\n:LINK KORVAServer.hlp\r\n" + kMarker +
                                                      "\r\n:LINK KORVADays.hlp\r\n");
  EXPECT_FALSE(tmp.Exists("c/Delphi/Help/delphi5.gid"));
  // The entries are recognised on a second run as in version 4, and the list stays the same.
  const std::string once = tmp.Get("c/Delphi/Help/delphi5.ohi");
  EXPECT_TRUE(InstallHelp(ctx, 5));
  EXPECT_EQ(tmp.Get("c/Delphi/Help/delphi5.ohi"), once);
}

TEST_F(Help, BadHelpFilesChangeNothing) {
  const std::string cntText = ":Index A=a.hlp\n";
  // What went wrong is named, with the file, by the check a setup program runs.
  struct Case {
    const char* what;
    // Receives the folder of its own case. It must not use the fixture's tmp, which the loop below
    // leaves empty.
    std::function<void(TTempFolder&)> spoil;
    const char* problem;
  } cases[] = {
      {"missing .cfg", [&](TTempFolder& t) { std::filesystem::remove(t.Root / cfg); },
       "The help file C:\\Delphi\\Help\\delphi4.cfg does not exist"},
      {"missing .cnt", [&](TTempFolder& t) { std::filesystem::remove(t.Root / cnt); },
       "The help file C:\\Delphi\\Help\\delphi4.cnt does not exist"},
      {"read-only .cfg", [&](TTempFolder& t) { t.MakeReadOnly(cfg); },
       "The help file C:\\Delphi\\Help\\delphi4.cfg is read-only."},
      {"read-only .cnt", [&](TTempFolder& t) { t.MakeReadOnly(cnt); },
       "The help file C:\\Delphi\\Help\\delphi4.cnt is read-only."},
      {"binary .cnt",
       [&](TTempFolder& t) { t.Put(cnt, std::string(":Index A=a.hlp\n\0\x01", 17)); },
       "delphi4.cnt is not a text file"},
      {"binary .cfg", [&](TTempFolder& t) { t.Put(cfg, std::string("\0\0\0", 3)); },
       "delphi4.cfg is not a text file"},
      {"no index block", [&](TTempFolder& t) { t.Put(cnt, ":Base x.hlp\n"); },
       "delphi4.cnt has no index block"},
      {"read-only .gid", [&](TTempFolder& t) { t.MakeReadOnly(gid); },
       "delphi4.gid is read-only, so it cannot be deleted"},
  };
  for (const auto& c : cases) {
    // Each case gets a new folder and drive, so a removed or read-only file does not reach the
    // next one.
    TTempFolder fresh;
    TWinFileSystem localFiles;
    localFiles.SetDrive('C', fresh.Root / "c");
    TInstallContext local{reg, localFiles};
    // The registry is shared by the cases, because installing help does not change it. It is
    // filled in the first round only.
    if (!reg.OpenKey(rhLocalMachine, "SOFTWARE\\Borland\\Delphi\\4.0")) Environment(4);
    fresh.Put(cfg, ":Link vcl.hlp\n");
    fresh.Put(cnt, cntText);
    fresh.Put(gid, "cache");
    c.spoil(fresh);
    // Read after the damage was done, so the comparison shows what InstallHelp changed and not
    // what the case spoiled.
    const std::string cfgBefore = fresh.Get(cfg), cntBefore = fresh.Get(cnt);
    EXPECT_NE(HelpProblem(local, 4).find(c.problem), std::string::npos)
        << c.what << ": " << HelpProblem(local, 4);
    EXPECT_FALSE(InstallHelp(local, 4)) << c.what;
    // In this case the new lines are already in both files when the cache turns out to be
    // undeletable, so the checks for unchanged files do not apply.
    if (std::string(c.what) == "read-only .gid") continue; // the files are written first
    EXPECT_EQ(fresh.Get(cfg), cfgBefore) << c.what;
    EXPECT_EQ(fresh.Get(cnt), cntBefore) << c.what;
    EXPECT_TRUE(fresh.Exists(gid)) << c.what;
    // A refused installation must not leave a temporary file next to the help files.
    EXPECT_EQ(fresh.List("c/Delphi/Help").find(".tmp"), std::string::npos) << c.what;
  }
}

TEST_F(Help, BadHelpListChangesNoneOfTheThree) {
  // Only the .ohl file is at fault, first missing and then read-only. The other two could be
  // written, so a line in one of them would reveal a partly done installation.
  Environment(5);
  tmp.Put("c/Delphi/Help/delphi5.ohc", "");
  tmp.Put("c/Delphi/Help/delphi5.ohi", "");
  EXPECT_FALSE(InstallHelp(ctx, 5)) << "delphi5.ohl is missing";
  EXPECT_EQ(tmp.Get("c/Delphi/Help/delphi5.ohc"), "");
  tmp.Put("c/Delphi/Help/delphi5.ohl", "");
  tmp.MakeReadOnly("c/Delphi/Help/delphi5.ohl");
  EXPECT_FALSE(InstallHelp(ctx, 5)) << "delphi5.ohl is read-only";
  EXPECT_EQ(tmp.Get("c/Delphi/Help/delphi5.ohc"), "") << "the first file was not restored";
  EXPECT_EQ(tmp.Get("c/Delphi/Help/delphi5.ohi"), "");
}

TEST_F(Help, ACacheFileThatCannotBeDeletedIsAFailure) {
  // The .cfg and .cnt files are in order, which leaves the read-only cache as the one cause of the
  // failure.
  Files4(":Index A=a.hlp\n");
  tmp.MakeReadOnly(gid);
  EXPECT_FALSE(InstallHelp(ctx, 4));
  EXPECT_TRUE(tmp.Exists(gid));
}

TEST_F(Help, NoEnvironmentTouchesNoFile) {
  // The files are all there and usable. What is missing is the registry key with the root folder,
  // without which they are not looked for.
  tmp.Put(cfg, "");
  tmp.Put(cnt, ":Index A=a.hlp\n");
  for (int v : {3, 4, 5}) EXPECT_FALSE(InstallHelp(ctx, v)) << v;
  EXPECT_EQ(HelpProblem(ctx, 4),
            "The key HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\Delphi\\4.0 does not "
            "exist: version 4 of the environment is not registered.");
  // The version number is checked before the registry, so the message speaks of the version and
  // not of a missing key.
  EXPECT_EQ(HelpProblem(ctx, 7), "Version 7 is not supported: use 3, 4 or 5.");
  EXPECT_EQ(tmp.Get(cfg), "");
  EXPECT_EQ(tmp.Get(cnt), ":Index A=a.hlp\n");
}

TEST(HelpLines, SplitAtEveryLineEndAndJoinWithCrLf) {
  std::vector<std::string> lines;
  // "\r\n" counts as one line end, so the blank line comes from the second pair and not from the
  // first. The last line needs no end of its own.
  ASSERT_TRUE(SplitHelpLines("a\r\nb\nc\rd\r\n\r\ne", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  // Each line gets an end when joined, also the last, which had none before.
  EXPECT_EQ(JoinHelpLines(lines), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  ASSERT_TRUE(SplitHelpLines("", lines));
  // The vector still held six lines, so the function has to clear it first.
  EXPECT_TRUE(lines.empty());
  ASSERT_TRUE(SplitHelpLines("x\n", lines));
  // A line end closes its line and does not start an empty one after it.
  EXPECT_EQ(lines, (std::vector<std::string>{"x"}));
  // A zero byte marks the text as binary, and this is how such help files are refused.
  EXPECT_FALSE(SplitHelpLines(std::string("a\0b", 3), lines));
}

} // namespace
