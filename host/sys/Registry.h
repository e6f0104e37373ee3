// A registry store: two hives of case-insensitive keys, each key holding named values and
// sub-keys. Keys are opened without being created (a missing key does not open); string
// values are read, written and deleted through an open key. Two backends: in memory (for
// tests) and a `REGEDIT4` text file that is rewritten safely after every change.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::host {

/// The two hives of the store.
enum TRegHive { rhCurrentUser, rhLocalMachine };

/// The name of a hive as written in a registry file ("HKEY_CURRENT_USER",
/// "HKEY_LOCAL_MACHINE").
const char* RegHiveName(TRegHive hive);

/// One value of a key. The default value has the empty name (written "@" in a file).
struct TRegValue {
  std::string Name;
  /// False for a value of another type (dword, binary ...) read from a file: such values
  /// are kept and written back as they were, but `ReadString` does not read them.
  bool IsString = true;
  /// The string data, or for another type its text after "=" as the file wrote it.
  std::string Data;
};

/// One key with its values and sub-keys, each in insertion order.
struct TRegKeyNode {
  std::string Name;
  std::vector<TRegValue> Values;
  std::vector<TRegKeyNode> SubKeys;

  /// The sub-key or value of that name ignoring letter case, or null.
  TRegKeyNode* FindSubKey(std::string_view name);
  const TRegKeyNode* FindSubKey(std::string_view name) const;
  TRegValue* FindValue(std::string_view name);
  const TRegValue* FindValue(std::string_view name) const;
};

/// All data of a store: the root key of each hive, indexed by `TRegHive`.
struct TRegTree {
  TRegKeyNode Hives[2];
  TRegTree();
};

/// Splits a key path ("Software\Borland\Delphi") at "\" into names. False when a name is
/// empty (leading, trailing or doubled "\") or holds a line break or NUL; "" is the hive
/// root (no names).
bool SplitRegKeyPath(std::string_view path, std::vector<std::string>& names);

class TRegistry;

/// An open key. It names the key by hive and path, so it never dangles: once the key has
/// been deleted every operation fails.
class TRegKey {
public:
  TRegHive Hive() const { return KeyHive; }
  /// The path the key was opened with.
  const std::string& Path() const { return KeyPath; }

  /// The names of all values (of every type), in order; empty when the key is gone.
  std::vector<std::string> ValueNames() const;
  /// Whether a value of that name (any type) exists.
  bool ValueExists(std::string_view name) const;
  /// Reads a string value; false (and `data` unchanged) when there is none of that name.
  bool ReadString(std::string_view name, std::string& data) const;
  /// Writes a string value, replacing a value of the same name (whose spelling is kept).
  /// Names and data that hold a line break or NUL are refused: no file could keep them.
  bool WriteString(std::string_view name, std::string_view data);
  /// Deletes a value; false when there is none or the change cannot be stored.
  bool DeleteValue(std::string_view name);

private:
  friend class TRegistry;
  TRegKey(TRegistry& reg, TRegHive hive, std::string path)
      : Reg(&reg), KeyHive(hive), KeyPath(std::move(path)) {}
  TRegistry* Reg;
  TRegHive KeyHive;
  std::string KeyPath;
};

/// The store. Every change is applied and then persisted; when persisting fails the
/// change is undone and the operation returns false, so the store and its backing never
/// disagree.
class TRegistry {
public:
  TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;
  virtual ~TRegistry();

  /// Opens an existing key; nullopt when it does not exist (nothing is created).
  std::optional<TRegKey> OpenKey(TRegHive hive, std::string_view path);
  /// Creates a key and any missing parents; true also when it existed.
  bool CreateKey(TRegHive hive, std::string_view path);
  /// Deletes a key with all its sub-keys; a hive root cannot be deleted.
  bool DeleteKey(TRegHive hive, std::string_view path);

  /// The reason the last failed operation gave.
  const std::string& LastError() const { return Error; }
  /// The data, for inspection.
  const TRegTree& Tree() const { return Data; }

protected:
  /// Stores the current data in the backing; false with a reason on failure.
  virtual bool Persist(std::string& error) = 0;
  /// Replaces the data (a backend loading its file).
  void SetTree(TRegTree tree) { Data = std::move(tree); }

private:
  friend class TRegKey;
  TRegKeyNode* Find(TRegHive hive, std::string_view path);
  bool Fail(std::string reason);
  template <class F> bool Change(F&& apply);

  TRegTree Data;
  std::string Error;
};

/// A store that lives only in memory.
class TMemoryRegistry : public TRegistry {
protected:
  bool Persist(std::string&) override { return true; }
};

/// A store backed by a `REGEDIT4` file, read when it is opened and rewritten whole
/// (through a temporary file and a rename) after every change.
class TFileRegistry : public TRegistry {
public:
  /// Reads the file. Null (with a reason naming the file and, for bad content, the line)
  /// when it is missing, unreadable or not a valid `REGEDIT4` file.
  static std::unique_ptr<TFileRegistry> Open(const std::filesystem::path& file, std::string& error);
  /// The file the store reads and writes.
  const std::filesystem::path& FileName() const { return File; }

protected:
  bool Persist(std::string& error) override;

private:
  explicit TFileRegistry(std::filesystem::path file) : File(std::move(file)) {}
  std::filesystem::path File;
};

} // namespace korva::host
