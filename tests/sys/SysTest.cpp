// The registry store, its REGEDIT4 files and the Windows-style file access.
#include "host/sys/Regedit4.h"
#include "host/sys/Registry.h"
#include "host/sys/SafeFile.h"
#include "host/sys/WinFiles.h"
#include "tests/sys/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace korva::host;
using korva::test::TTempFolder;

namespace {

// Mixes LF and CR LF line ends, puts the HKEY_LOCAL_MACHINE section first and splits a hex value
// over two lines. The test that stores changes in a file starts from it too and needs its empty
// Library key.
const char kSample[] = "REGEDIT4\n"
                       "\n"
                       "; exported for the tests\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\Delphi\\4.0]\n"
                       "\"RootDir\"=\"C:\\\\Program Files\\\\Borland\\\\Delphi4\"\n"
                       "\n"
                       "[HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Known Packages]\r\n"
                       "@=\"default \\\"quoted\\\"\"\r\n"
                       "\"C:\\\\Old\\\\KORVASERVER_D40.BPL\"=\"KORVA Server\"\r\n"
                       "\"Flags\"=dword:0000001f\r\n"
                       "\"Blob\"=hex:01,02,\\\r\n"
                       "  03,04\r\n"
                       "\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Library]\n";

} // namespace

TEST(Regedit4, ReadsBothLineEndsAndWritesCrLfWithEscapes) {
  TRegTree tree;
  std::string error;
  ASSERT_TRUE(ParseRegedit4(kSample, tree, error)) << error;
  const TRegKeyNode* pkgs = tree.Hives[rhCurrentUser]
                                .FindSubKey("software")
                                ->FindSubKey("BORLAND")
                                ->FindSubKey("Delphi")
                                ->FindSubKey("4.0")
                                ->FindSubKey("known packages");
  ASSERT_NE(pkgs, nullptr);
  ASSERT_EQ(pkgs->Values.size(), 4u);
  EXPECT_EQ(pkgs->Values[0].Name, "");
  EXPECT_EQ(pkgs->Values[0].Data, "default \"quoted\"");
  EXPECT_EQ(pkgs->Values[1].Name, "C:\\Old\\KORVASERVER_D40.BPL");
  // Flags is a dword. Values that are not strings keep their text, so Blob comes out below with
  // the same line break.
  EXPECT_FALSE(pkgs->Values[2].IsString);

  // The written order is not the order read: the current user's hive comes first here, although
  // the sample starts with the local machine's. Parents such as Software, which the sample never
  // lists alone, get a section of their own, and the comment line is dropped.
  EXPECT_EQ(FormatRegedit4(tree),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Borland]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Borland\\Delphi]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Known Packages]\r\n"
            "@=\"default \\\"quoted\\\"\"\r\n"
            "\"C:\\\\Old\\\\KORVASERVER_D40.BPL\"=\"KORVA Server\"\r\n"
            "\"Flags\"=dword:0000001f\r\n"
            "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\4.0\\Library]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\Delphi]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\Delphi\\4.0]\r\n"
            "\"RootDir\"=\"C:\\\\Program Files\\\\Borland\\\\Delphi4\"\r\n\r\n");

  // What it writes reads back to the same text.
  TRegTree again;
  ASSERT_TRUE(ParseRegedit4(FormatRegedit4(tree), again, error)) << error;
  EXPECT_EQ(FormatRegedit4(again), FormatRegedit4(tree));
}

TEST(Regedit4, RejectsWhatIsNotAValidFileWithItsLine) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "line 1:"},
      {"Windows Registry Editor Version 5.00\r\n", "line 1:"},
      {"REGEDIT4\n\n\"a\"=\"b\"\n", "line 3: a value comes before"},
      {"REGEDIT4\n\n[HKEY_USERS\\x]\n", "line 3: unknown hive"},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\a\\\\b]\n", "line 3: a key name is empty"},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\a\n", "line 3: a key line must end"},
      {"REGEDIT4\n\n[-HKEY_CURRENT_USER\\a]\n", "line 3: key deletions"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=\"open\n", "line 3: a string is not closed"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=\"a\\nb\"\n", "line 3: a \\ in a string"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=\"a\" junk\n", "line 3: text after"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=-\n", "line 3: value deletions"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=dword:12\n", "line 3: not a string"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"x\"=hex:01,\\\n", "line 3: a continued value"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\nx=\"y\"\n", "line 3: expected"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"\"=\"y\"\n", "line 3: an empty value name"},
  };
  for (const auto& c : cases) {
    TRegTree tree;
    // A value put in beforehand shows whether a failed parse touched the tree. Several texts have
    // a valid key line before the bad one, so applying lines as they are read would not do.
    tree.Hives[rhCurrentUser].Values.push_back({"keep", true, "me"});
    std::string error;
    EXPECT_FALSE(ParseRegedit4(c.text, tree, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave: " << error;
    EXPECT_EQ(tree.Hives[rhCurrentUser].Values.size(), 1u) << "the tree was changed";
  }
  TRegTree tree;
  std::string error;
  // The length is given because a plain literal would end at the zero byte, and the parser would
  // never see it.
  EXPECT_FALSE(ParseRegedit4(std::string("REGEDIT4\n\0", 10), tree, error));
}

TEST(Registry, KeysOpenWithoutCreateAndCompareIgnoringCase) {
  TMemoryRegistry reg;
  EXPECT_FALSE(reg.OpenKey(rhCurrentUser, "Software\\Borland"));
  EXPECT_FALSE(reg.OpenKey(rhCurrentUser, "Software\\Borland")) << "opening created the key";
  ASSERT_TRUE(reg.CreateKey(rhCurrentUser, "Software\\Borland\\Delphi"));
  EXPECT_FALSE(reg.OpenKey(rhLocalMachine, "Software\\Borland")) << "hives are separate";
  // The doubled backslash leaves an empty name in the middle of the path, and the trailing one
  // below leaves one at the end; neither is quietly dropped.
  EXPECT_FALSE(reg.OpenKey(rhCurrentUser, "Software\\\\Borland"));
  EXPECT_FALSE(reg.CreateKey(rhCurrentUser, "Bad\\"));
  EXPECT_FALSE(reg.CreateKey(rhCurrentUser, "Bad\nKey"));

  auto key = reg.OpenKey(rhCurrentUser, "SOFTWARE\\borland\\DELPHI");
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->WriteString("Search Path", "a"));
  EXPECT_TRUE(key->WriteString("SEARCH PATH", "b")) << "replaces, keeping the first spelling";
  EXPECT_TRUE(key->WriteString("", "default"));
  // Two writes to one name leave one entry, spelled as first written, and the default value is
  // listed under an empty name.
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"Search Path", ""}));
  std::string data;
  EXPECT_TRUE(key->ReadString("search path", data));
  EXPECT_EQ(data, "b");
  EXPECT_FALSE(key->WriteString("x", "two\r\nlines")) << "a line break would break the file";
  EXPECT_FALSE(key->ReadString("missing", data));
  EXPECT_TRUE(key->DeleteValue("Search path"));
  EXPECT_FALSE(key->DeleteValue("Search path"));
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{""}));

  // Non-ASCII key names fold too.
  ASSERT_TRUE(reg.CreateKey(rhCurrentUser, "Räume\\ÄRGER"));
  EXPECT_TRUE(reg.OpenKey(rhCurrentUser, "RÄUME\\ärger"));

  // Removes Borland together with the Delphi key below it, to which key still refers. Software
  // stays, as the open further down shows.
  EXPECT_TRUE(reg.DeleteKey(rhCurrentUser, "software\\borland"));
  EXPECT_FALSE(key->WriteString("a", "b")) << "a handle of a deleted key must fail";
  EXPECT_TRUE(key->ValueNames().empty());
  EXPECT_TRUE(reg.OpenKey(rhCurrentUser, "Software"));
  // An empty path means the hive itself, which cannot be deleted.
  EXPECT_FALSE(reg.DeleteKey(rhCurrentUser, ""));
}

TEST(FileRegistry, EveryChangeIsStoredAndAFailedOneChangesNothing) {
  TTempFolder tmp;
  auto file = tmp.Put("reg/store.reg", kSample);
  std::string error;
  auto reg = TFileRegistry::Open(file, error);
  ASSERT_TRUE(reg) << error;
  auto key = reg->OpenKey(rhCurrentUser, "Software\\Borland\\Delphi\\4.0\\Library");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->WriteString("Search Path", "C:\\A;C:\\B"));
  EXPECT_NE(tmp.Get("reg/store.reg").find("\"Search Path\"=\"C:\\\\A;C:\\\\B\"\r\n"),
            std::string::npos);
  EXPECT_EQ(tmp.List("reg"), "store.reg") << "a temporary file was left behind";

  // Parsing the file afresh and formatting both trees shows that memory and disk hold the same
  // data.
  TRegTree stored;
  ASSERT_TRUE(ParseRegedit4(tmp.Get("reg/store.reg"), stored, error)) << error;
  EXPECT_EQ(FormatRegedit4(stored), FormatRegedit4(reg->Tree()));

  // A read-only file refuses the change; the store keeps its old data.
  std::string before = tmp.Get("reg/store.reg");
  tmp.MakeReadOnly("reg/store.reg");
  // The change must be undone in memory when storing it fails, or the read below would return
  // "changed". The refused delete further down has to put its value back likewise.
  EXPECT_FALSE(key->WriteString("Search Path", "changed"));
  EXPECT_NE(reg->LastError().find("read-only"), std::string::npos) << reg->LastError();
  std::string data;
  ASSERT_TRUE(key->ReadString("Search Path", data));
  EXPECT_EQ(data, "C:\\A;C:\\B");
  EXPECT_FALSE(key->DeleteValue("Search Path"));
  EXPECT_TRUE(key->ReadString("Search Path", data));
  EXPECT_EQ(tmp.Get("reg/store.reg"), before);
  EXPECT_EQ(tmp.List("reg"), "store.reg");
}

TEST(FileRegistry, MissingOrCorruptFilesDoNotOpen) {
  TTempFolder tmp;
  std::string error;
  EXPECT_FALSE(TFileRegistry::Open(tmp.Root / "none.reg", error));
  EXPECT_NE(error.find("none.reg"), std::string::npos) << error;
  auto bad = tmp.Put("bad.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\a]\n\"x\"=\"unclosed\n");
  EXPECT_FALSE(TFileRegistry::Open(bad, error));
  EXPECT_NE(error.find("line 4"), std::string::npos) << error;
  EXPECT_FALSE(TFileRegistry::Open(tmp.Root, error)) << "a folder is not a registry file";
}

TEST(WinFiles, DrivesSeparatorsAndLetterCase) {
  TTempFolder tmp;
  tmp.Put("c/Program Files/Borland/Help/Delphi4.CFG", "x");
  TWinFileSystem files;
  files.SetDrive('c', tmp.Root / "c");
  std::filesystem::path p;
  ASSERT_TRUE(files.Resolve("C:\\PROGRAM FILES/borland\\HELP\\delphi4.cfg", p))
      << files.LastError();
  // The result has the spelling found on disk, since the file system underneath may tell letter
  // case apart.
  EXPECT_EQ(p, tmp.Root / "c/Program Files/Borland/Help/Delphi4.CFG");
  EXPECT_TRUE(files.FileExists("c:\\program files\\borland\\help\\DELPHI4.cfg"));
  EXPECT_FALSE(files.FileExists("C:\\Program Files\\Borland\\Help")) << "a folder is not a file";
  // A new file keeps the spelling it is given; the existing folders keep theirs.
  ASSERT_TRUE(files.Resolve("C:\\program files\\New.txt", p));
  EXPECT_EQ(p, tmp.Root / "c/Program Files/New.txt");
  // ".." stops at the drive's root, as on Windows.
  ASSERT_TRUE(files.Resolve("C:\\..\\..\\Program Files\\.\\x", p));
  // Both ".." steps are used up at the root and the "." is dropped, which leaves Program Files and
  // the new name x.
  EXPECT_EQ(p, tmp.Root / "c/Program Files/x");
  // Letter case folds beyond ASCII, as everywhere in korva.
  tmp.Put("c/Hilfe/ÄRGER Ωmega.CFG", "y");
  ASSERT_TRUE(files.Resolve("C:\\hilfe\\ärger ωMEGA.cfg", p));
  EXPECT_EQ(p, tmp.Root / "c/Hilfe/ÄRGER Ωmega.CFG");
  // A name without a drive is a local path.
  ASSERT_TRUE(files.Resolve((tmp.Root / "c/program files").string(), p));
  EXPECT_EQ(p, tmp.Root / "c/Program Files");

  // In turn: an empty name, a drive that was not set, characters Windows forbids in names,
  // wildcards, a control character, a second colon and a network path. A refusal must also leave a
  // reason in LastError.
  for (const char* bad : {"", "D:\\x", "C:\\a<b", "C:\\a>b", "C:\\a\"b", "C:\\a|b", "C:\\a?",
                          "C:\\*.hlp", "C:\\a\tb", "C:\\a:b", "\\\\server\\share\\x"}) {
    EXPECT_FALSE(files.Resolve(bad, p)) << bad;
    EXPECT_FALSE(files.LastError().empty());
  }
}

TEST(WinFiles, WritesAreWholeAndRespectReadOnly) {
  TTempFolder tmp;
  tmp.Put("c/a.txt", "old");
  TWinFileSystem files;
  files.SetDrive('C', tmp.Root / "c");
  // This must land in the existing a.txt. Where the file system tells case apart, writing the name
  // as given would leave two files, which the listing below would show.
  ASSERT_TRUE(files.WriteFile("C:\\A.TXT", "new")) << files.LastError();
  EXPECT_EQ(tmp.Get("c/a.txt"), "new");
  EXPECT_EQ(tmp.List("c"), "a.txt");
  std::string bytes;
  ASSERT_TRUE(files.ReadFile("c:/a.txt", bytes));
  EXPECT_EQ(bytes, "new");
  tmp.MakeReadOnly("c/a.txt");
  EXPECT_FALSE(files.WriteFile("C:\\a.txt", "again"));
  // Unix lets whoever may write to a folder unlink the files in it, and this folder stays
  // writable, so refusing the delete takes a check of its own.
  EXPECT_FALSE(files.DeleteFile("C:\\a.txt"));
  EXPECT_EQ(tmp.Get("c/a.txt"), "new");
  tmp.Put("c/b.txt", "b");
  EXPECT_TRUE(files.DeleteFile("C:\\B.txt"));
  EXPECT_FALSE(tmp.Exists("c/b.txt"));
  EXPECT_FALSE(files.DeleteFile("C:\\b.txt"));
  EXPECT_FALSE(files.ReadFile("C:\\b.txt", bytes));
}

// A new file put in place of the old one would normally belong to the running user, so owner,
// group and mode have to be carried over.
TEST(SafeFile, AReplacedFileKeepsItsOwnerAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "only an administrator can hand a file to another owner";
  TTempFolder tmp;
  auto file = tmp.Put("user.reg", "old");
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(file, "new", error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  // The mask removes the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(tmp.Get("user.reg"), "new");
}

// Tries the depth limit at its edge in the parser and in the registry, then goes far beyond it
// with a tree built directly from nodes, which the limit does not stop.
TEST(Regedit4, KeysTooDeepAreRefusedAndDeepTreesNeedNoDeepStack) {
  std::string path = "HKEY_CURRENT_USER";
  for (std::size_t i = 0; i < kMaxRegKeyDepth; ++i) path += "\\k";
  TRegTree tree;
  std::string error;
  EXPECT_TRUE(ParseRegedit4("REGEDIT4\n\n[" + path + "]\n", tree, error)) << error;
  // This goes 100000 levels past the limit, so a parser that recursed before checking the depth
  // could run out of stack.
  std::string deep = path;
  for (int i = 0; i < 100000; ++i) deep += "\\k";
  EXPECT_FALSE(ParseRegedit4("REGEDIT4\n\n[" + deep + "]\n", tree, error));
  EXPECT_NE(error.find("line 3: the key lies more than 512 levels deep"), std::string::npos)
      << error;
  TMemoryRegistry reg;
  // HKEY_CURRENT_USER has 17 characters; cutting 18 also takes the backslash after it and leaves
  // the bare key path, as the hive is passed separately.
  EXPECT_TRUE(reg.CreateKey(rhCurrentUser, path.substr(18)));
  EXPECT_FALSE(reg.CreateKey(rhCurrentUser, path.substr(18) + "\\k"));
  EXPECT_FALSE(reg.OpenKey(rhCurrentUser, deep.substr(18)));

  // A tree built deeper by hand is still copied and freed without recursion.
  TRegTree built;
  TRegKeyNode* node = &built.Hives[rhCurrentUser];
  for (int i = 0; i < 200000; ++i) node = &node->AddSubKey("k");
  node->SetValue({"v", true, "x"});
  // With a stack frame for each of the 200000 levels, this copy could overflow, and so could
  // freeing both trees at the end of the test.
  TRegTree copy = built;
  const TRegKeyNode* last = &copy.Hives[rhCurrentUser];
  while (!last->SubKeys.empty()) last = &last->SubKeys[0];
  ASSERT_TRUE(last->FindValue("v"));
  EXPECT_EQ(last->FindValue("v")->Data, "x");
}

TEST(Registry, ManySiblingsAreFoundAfterChanges) {
  // The name index must follow every kind of change, also ones made to the lists directly.
  TRegKeyNode node;
  for (int i = 0; i < 100; ++i) node.AddSubKey("Key" + std::to_string(i));
  EXPECT_EQ(node.FindSubKey("KEY42"), &node.SubKeys[42]);
  // Removing Key10 moves the later keys down one place: Key42 goes from position 42 to 41, so a
  // stale index would now lead to Key43.
  node.EraseSubKey(node.FindSubKey("key10"));
  EXPECT_FALSE(node.FindSubKey("Key10"));
  EXPECT_EQ(node.FindSubKey("Key42")->Name, "Key42");
  // The list keeps its length and storage here, so a lookup that watches just those would still
  // find Key0.
  node.SubKeys[0].Name = "Renamed";
  EXPECT_FALSE(node.FindSubKey("Key0"));
  EXPECT_EQ(node.FindSubKey("renamed"), &node.SubKeys[0]);
  // Appending directly may move the list's storage, so pointers got earlier from FindSubKey must
  // not be used after this.
  node.SubKeys.emplace_back("Pushed");
  EXPECT_EQ(node.FindSubKey("PUSHED"), &node.SubKeys.back());
  node.SetValue({"A", true, "1"});
  node.SetValue({"a", true, "2"});
  node.Values.push_back({"B", false, "dword:00000001"});
  ASSERT_EQ(node.Values.size(), 2u);
  EXPECT_EQ(node.FindValue("A")->Data, "2");
  EXPECT_FALSE(node.FindValue("b")->IsString);
  // The copy needs lookups that lead into its own lists; otherwise the erase in node would affect
  // it.
  TRegKeyNode copy = node;
  node.EraseValue(node.FindValue("a"));
  EXPECT_FALSE(node.FindValue("A"));
  EXPECT_EQ(copy.FindValue("a")->Data, "2") << "the copy keeps its own values";
  EXPECT_EQ(copy.FindSubKey("key99")->Name, "Key99");
}

// A store whose changes can be made to fail at the next store.
class TFailingStore : public TMemoryRegistry {
public:
  // Makes one attempt to store fail; Persist then clears it.
  bool FailNext = false;
  int Stored = 0;

protected:
  // Takes the place of writing to disk. When it returns false the registry undoes the changes, and
  // the text put in error is what LastError then gives.
  bool Persist(std::string& error) override {
    if (FailNext) {
      FailNext = false;
      error = "no space left";
      return false;
    }
    ++Stored;
    return true;
  }
};

// Runs the same three changes three times: given up by the caller, failed while storing, and
// successful. The first two must leave the formatted tree as it was.
TEST(Registry, ABatchIsStoredOnceOrNotAtAll) {
  TFailingStore reg;
  ASSERT_TRUE(reg.CreateKey(rhCurrentUser, "K"));
  const std::string before = FormatRegedit4(reg.Tree());
  auto key = reg.OpenKey(rhCurrentUser, "K");
  // The inner lambda copies result because the parameter is gone once the outer one returns. As
  // result comes last in the chain, all three changes are already made when the batch is told to
  // give up, so there is something to undo.
  auto changes = [&](bool result) {
    return [&, result] {
      return key->WriteString("a", "1") && reg.CreateKey(rhCurrentUser, "K\\Sub") &&
             key->WriteString("b", "2") && result;
    };
  };
  const int stored = reg.Stored;
  EXPECT_FALSE(reg.Batch(changes(false))) << "the changes gave up";
  EXPECT_EQ(FormatRegedit4(reg.Tree()), before);
  // A change that stored itself inside the batch would use up this failure too early.
  reg.FailNext = true;
  EXPECT_FALSE(reg.Batch(changes(true))) << "storing failed";
  EXPECT_EQ(reg.LastError(), "no space left");
  EXPECT_EQ(FormatRegedit4(reg.Tree()), before);
  EXPECT_EQ(reg.Stored, stored);
  // The handle in key was opened before the two undone batches and must still work, so undoing may
  // not invalidate open handles.
  EXPECT_TRUE(reg.Batch(changes(true)));
  EXPECT_EQ(reg.Stored, stored + 1) << "stored once";
  EXPECT_TRUE(reg.OpenKey(rhCurrentUser, "K\\Sub"));
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"a", "b"}));
}

// Without the wait, the second store could load the file before the first one's changes and later
// overwrite them with its own copy.
TEST(FileRegistry, AnOpenStoreMakesOthersWaitSoNoChangeIsLost) {
  TTempFolder tmp;
  auto file = tmp.Put("store.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\r\n");
  std::string error;
  auto first = TFileRegistry::Open(file, error);
  ASSERT_TRUE(first) << error;
  std::atomic<bool> secondOpened{false};
  // Both stores live in one process, so the wait has to work between two opened stores and not
  // merely between processes.
  std::thread other([&] {
    std::string why;
    auto second = TFileRegistry::Open(file, why);
    secondOpened = true;
    ASSERT_TRUE(second) << why;
    // It reads what the first store left, so both values survive.
    ASSERT_TRUE(second->OpenKey(rhCurrentUser, "K")->WriteString("second", "2"));
  });
  // The first store changes the file twice (two replacements) while the other waits.
  ASSERT_TRUE(first->OpenKey(rhCurrentUser, "K")->WriteString("first", "1"));
  // A replacement puts a new file under the same name, and the other store must go on waiting
  // after it.
  ASSERT_TRUE(first->OpenKey(rhCurrentUser, "K")->WriteString("again", "1"));
  EXPECT_FALSE(secondOpened) << "the second store did not wait";
  // The first store has to be closed before the join: the other thread waits for it, so joining
  // first would never return.
  first.reset();
  other.join();
  auto last = TFileRegistry::Open(file, error);
  ASSERT_TRUE(last) << error;
  // The second store added to what it had read, so its value comes after the two from the first.
  EXPECT_EQ(last->OpenKey(rhCurrentUser, "K")->ValueNames(),
            (std::vector<std::string>{"first", "again", "second"}));
}
