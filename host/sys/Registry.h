// A registry store: two hives of case-insensitive keys, each key holding named values and
// sub-keys. Keys are opened without being created (a missing key does not open); string
// values are read, written and deleted through an open key. Two backends: in memory (for
// tests) and a `REGEDIT4` text file that is rewritten safely after every change.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

/// The deepest a key may lie below its hive root. Deeper paths are refused when a file is
/// read and when a key is created, as the registry itself refuses them.
inline constexpr std::size_t kMaxRegKeyDepth = 512;

/// One key with its values and sub-keys, each in insertion order. Names are looked up
/// through an index (built on first use, kept up to date by the members below), so
/// reading or building a key with many siblings takes time in proportion to their count.
/// Copying and destroying walk the tree without recursion, however deep it is.
struct TRegKeyNode {
  std::string Name;
  std::vector<TRegValue> Values;
  std::vector<TRegKeyNode> SubKeys;

  TRegKeyNode() = default;
  explicit TRegKeyNode(std::string name) : Name(std::move(name)) {}
  TRegKeyNode(const TRegKeyNode& other);
  TRegKeyNode(TRegKeyNode&& other) noexcept = default;
  TRegKeyNode& operator=(const TRegKeyNode& other);
  TRegKeyNode& operator=(TRegKeyNode&& other) noexcept;
  ~TRegKeyNode();

  /// The sub-key or value of that name ignoring letter case, or null. Changes made to
  /// `Values` or `SubKeys` directly are seen too (the index is checked and rebuilt).
  TRegKeyNode* FindSubKey(std::string_view name);
  const TRegKeyNode* FindSubKey(std::string_view name) const;
  TRegValue* FindValue(std::string_view name);
  const TRegValue* FindValue(std::string_view name) const;

  /// Appends a sub-key (the caller has made sure none of that name exists).
  TRegKeyNode& AddSubKey(std::string name);
  /// Sets a value: replaces the data of the value of that name, else appends one.
  TRegValue& SetValue(TRegValue value);
  /// Removes the sub-key or value `FindSubKey` or `FindValue` returned.
  void EraseSubKey(const TRegKeyNode* sub);
  void EraseValue(const TRegValue* value);

private:
  // Folded name -> position, for the first item of each name.
  using TIndex = std::unordered_map<std::string, std::size_t>;
  template <class List> static auto* Lookup(List& list, TIndex& index, std::string_view name);
  mutable TIndex SubKeyIndex, ValueIndex;
};

/// All data of a store: the root key of each hive, indexed by `TRegHive`.
struct TRegTree {
  TRegKeyNode Hives[2];
  TRegTree();
};

/// Splits a key path ("Software\Borland\Delphi") at "\" into names. False when a name is
/// empty (leading, trailing or doubled "\") or holds a line break or NUL, or when there
/// are more than `kMaxRegKeyDepth` names; "" is the hive root (no names).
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

  /// Makes the changes `changes` performs one change: they are stored together once it
  /// returns true. When it returns false, or storing fails, every one of them is undone
  /// and the result is false, so the store and its backing are as before. Calls nest
  /// (an inner one is part of the outer).
  bool Batch(const std::function<bool()>& changes);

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
  bool Batching = false;
};

/// A store that lives only in memory.
class TMemoryRegistry : public TRegistry {
protected:
  bool Persist(std::string&) override { return true; }
};

/// A store backed by a `REGEDIT4` file, read when it is opened and rewritten whole
/// (through a temporary file and a rename) after every change. The store holds an
/// exclusive lock on the file from before it is read until the store is destroyed, so
/// that stores of the same file in other processes (or threads) wait for it: their
/// read-change-write runs one after the other and no change is lost.
class TFileRegistry : public TRegistry {
public:
  /// Locks and reads the file, waiting while another store holds it. Null (with a reason
  /// naming the file and, for bad content, the line) when it is missing, unreadable or
  /// not a valid `REGEDIT4` file.
  static std::unique_ptr<TFileRegistry> Open(const std::filesystem::path& file, std::string& error);
  /// The file the store reads and writes.
  const std::filesystem::path& FileName() const { return File; }
  ~TFileRegistry() override;

protected:
  bool Persist(std::string& error) override;

private:
  TFileRegistry(std::filesystem::path file, int lock) : File(std::move(file)), LockFd(lock) {}
  std::filesystem::path File;
  // The open file that carries the lock: always the file the name currently stands for.
  int LockFd;
};

} // namespace korva::host
