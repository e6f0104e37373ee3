/*
 * Keeps a registry as a tree in memory and stores it after every successful change. Key handles
 * hold a hive and a path rather than a node, and look the node up on each call, because a rollback
 * or an insertion can move nodes. Changes outside a batch copy the tree, apply, persist, and put
 * the copy back on failure; a batch does this once around many changes. The file-backed store
 * locks its file before reading and holds the lock for its lifetime. Names are matched without
 * regard to case through position indexes that are rebuilt when they no longer fit their lists.
 */
#include "host/sys/Registry.h"

#include "host/core/Text.h"
#include "host/sys/Regedit4.h"
#include "host/sys/SafeFile.h"

#include <algorithm>

namespace korva::host {

namespace {

bool HasLineBreakOrNul(std::string_view s) {
  // The length is given explicitly because a plain literal would end at its NUL. None of these
  // characters could be held in a line of the text format.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

const char* RegHiveName(TRegHive hive) {
  return hive == rhLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// ---- TRegKeyNode ----

TRegKeyNode::TRegKeyNode(const TRegKeyNode& other) : Name(other.Name), Values(other.Values) {
  // Level by level through an explicit list: a deep tree must not exhaust the stack.
  std::vector<std::pair<TRegKeyNode*, const TRegKeyNode*>> pending{{this, &other}};
  while (!pending.empty()) {
    // Taken by value, since the entry is removed before new ones are pushed. The indexes are not
    // copied; Lookup builds them for the new node when first needed.
    auto [to, from] = pending.back();
    pending.pop_back();
    // Reserved first, so the addresses taken below stay valid.
    to->SubKeys.reserve(from->SubKeys.size());
    for (const TRegKeyNode& sub : from->SubKeys) {
      TRegKeyNode& copy = to->SubKeys.emplace_back(sub.Name);
      copy.Values = sub.Values;
      pending.emplace_back(&copy, &sub);
    }
  }
}

TRegKeyNode& TRegKeyNode::operator=(const TRegKeyNode& other) {
  // The copy is completed before anything here changes, so a failed allocation leaves this node as
  // it was.
  if (this != &other) *this = TRegKeyNode(other);
  return *this;
}

TRegKeyNode& TRegKeyNode::operator=(TRegKeyNode&& other) noexcept {
  if (this == &other) return *this;
  TRegKeyNode old(std::move(*this)); // freed without recursion when it goes
  Name = std::move(other.Name);
  Values = std::move(other.Values);
  SubKeys = std::move(other.SubKeys);
  // The indexes hold positions, not pointers, so they remain right for lists that have moved to
  // another node.
  SubKeyIndex = std::move(other.SubKeyIndex);
  ValueIndex = std::move(other.ValueIndex);
  return *this;
}

TRegKeyNode::~TRegKeyNode() {
  // Every node below is emptied of its sub-keys before it is destroyed, so no destructor
  // runs more than one level deep.
  std::vector<TRegKeyNode> pending = std::move(SubKeys);
  while (!pending.empty()) {
    TRegKeyNode node = std::move(pending.back());
    pending.pop_back();
    // In a chain A, B, C, B is moved out before A goes, and C before B, so memory use grows
    // instead of the stack.
    for (TRegKeyNode& sub : node.SubKeys) pending.push_back(std::move(sub));
    node.SubKeys.clear();
  }
}

template <class List> auto* TRegKeyNode::Lookup(List& list, TIndex& index, std::string_view name) {
  using Item = std::remove_reference_t<decltype(list[0])>;
  // Both sides are folded, so names match without regard to case. The pointer returned leads into
  // the list and lasts until the list grows, shrinks or is replaced.
  std::string key = FoldCase(name);
  // An index that does not match the list (changed directly) is built again.
  auto holds = [&](std::size_t at, const std::string& folded) {
    return at < list.size() && FoldCase(list[at].Name) == folded;
  };
  auto valid = [&](std::size_t at) { return holds(at, key); };
  // A cheap test: equal sizes and one sample entry that still names its item.
  if (index.size() != list.size() ||
      (!index.empty() && !holds(index.begin()->second, index.begin()->first))) {
    index.clear();
    // Where two names fold alike, emplace keeps the first, so the earlier item is the one found.
    for (std::size_t i = 0; i < list.size(); ++i) index.emplace(FoldCase(list[i].Name), i);
  }
  auto it = index.find(key);
  if (it == index.end()) return static_cast<Item*>(nullptr);
  if (!valid(it->second)) { // a name changed in place: look again, and index afresh next time
    index.clear();
    for (auto& item : list)
      if (FoldCase(item.Name) == key) return &item;
    return static_cast<Item*>(nullptr);
  }
  return &list[it->second];
}

TRegKeyNode* TRegKeyNode::FindSubKey(std::string_view name) {
  return Lookup(SubKeys, SubKeyIndex, name);
}
const TRegKeyNode* TRegKeyNode::FindSubKey(std::string_view name) const {
  // Even this const lookup may rebuild the index.
  return Lookup(SubKeys, SubKeyIndex, name);
}
TRegValue* TRegKeyNode::FindValue(std::string_view name) {
  return Lookup(Values, ValueIndex, name);
}
const TRegValue* TRegKeyNode::FindValue(std::string_view name) const {
  return Lookup(Values, ValueIndex, name);
}

// Does not look for an existing key of that name; callers try FindSubKey first. The new element
// can move its siblings, so earlier pointers to them are no longer valid.
TRegKeyNode& TRegKeyNode::AddSubKey(std::string name) {
  const bool inStep = SubKeyIndex.size() == SubKeys.size();
  std::string key = FoldCase(name);
  SubKeys.emplace_back(std::move(name));
  // An index that was already out of step is left alone, for Lookup to rebuild.
  if (inStep) SubKeyIndex.emplace(std::move(key), SubKeys.size() - 1);
  return SubKeys.back();
}

TRegValue& TRegKeyNode::SetValue(TRegValue value) {
  if (TRegValue* old = FindValue(value.Name)) {
    // The stored name keeps its spelling: setting "path" where "Path" exists changes the data and
    // type alone.
    old->IsString = value.IsString;
    old->Data = std::move(value.Data);
    return *old;
  }
  // FindValue left the index matching the list.
  ValueIndex.emplace(FoldCase(value.Name), Values.size());
  Values.push_back(std::move(value));
  return Values.back();
}

void TRegKeyNode::EraseSubKey(const TRegKeyNode* sub) {
  // The position comes from pointer arithmetic, so the pointer must lead into this very list.
  SubKeys.erase(SubKeys.begin() + (sub - SubKeys.data()));
  // Everything after the erased item moved down by one, so the stored positions are dropped as a
  // whole.
  SubKeyIndex.clear();
}

void TRegKeyNode::EraseValue(const TRegValue* value) {
  Values.erase(Values.begin() + (value - Values.data()));
  ValueIndex.clear();
}

TRegTree::TRegTree() {
  // The hive names double as the first part of each section path, so they must equal the names
  // ParseRegedit4 recognises.
  Hives[rhCurrentUser].Name = RegHiveName(rhCurrentUser);
  Hives[rhLocalMachine].Name = RegHiveName(rhLocalMachine);
}

bool SplitRegKeyPath(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  // An empty path is valid and means the hive itself.
  if (path.empty()) return true;
  if (HasLineBreakOrNul(path)) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find('\\', start);
    std::string_view part =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty part comes from a leading, trailing or doubled backslash. The depth is tested
    // before adding, so a path of exactly kMaxRegKeyDepth names passes.
    if (part.empty() || names.size() == kMaxRegKeyDepth) return false;
    names.emplace_back(part);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// ---- TRegKey ----

std::vector<std::string> TRegKey::ValueNames() const {
  std::vector<std::string> names;
  if (const TRegKeyNode* node = Reg->Find(KeyHive, KeyPath))
    for (const auto& v : node->Values) names.push_back(v.Name);
  return names;
}

bool TRegKey::ValueExists(std::string_view name) const {
  const TRegKeyNode* node = Reg->Find(KeyHive, KeyPath);
  return node && node->FindValue(name);
}

bool TRegKey::ReadString(std::string_view name, std::string& data) const {
  const TRegKeyNode* node = Reg->Find(KeyHive, KeyPath);
  if (!node) return Reg->Fail("the key " + KeyPath + " no longer exists");
  const TRegValue* v = node->FindValue(name);
  // A value of another type counts as missing here, although ValueExists reports it; data is left
  // untouched on failure.
  if (!v || !v->IsString) return Reg->Fail("no string value \"" + std::string(name) + "\"");
  data = v->Data;
  return true;
}

bool TRegKey::WriteString(std::string_view name, std::string_view data) {
  // Refused before anything changes, as such text could not be read back from the file.
  if (HasLineBreakOrNul(name) || HasLineBreakOrNul(data))
    return Reg->Fail("a value name or data holds a line break or NUL");
  return Reg->Change([&] {
    TRegKeyNode* node = Reg->Find(KeyHive, KeyPath);
    if (!node) return Reg->Fail("the key " + KeyPath + " no longer exists");
    node->SetValue({std::string(name), true, std::string(data)});
    return true;
  });
}

bool TRegKey::DeleteValue(std::string_view name) {
  return Reg->Change([&] {
    TRegKeyNode* node = Reg->Find(KeyHive, KeyPath);
    if (!node) return Reg->Fail("the key " + KeyPath + " no longer exists");
    TRegValue* v = node->FindValue(name);
    if (!v) return Reg->Fail("no value \"" + std::string(name) + "\"");
    node->EraseValue(v);
    return true;
  });
}

// ---- TRegistry ----

TRegistry::~TRegistry() = default;

bool TRegistry::Fail(std::string reason) {
  Error = std::move(reason);
  // The fixed result lets callers record a reason and return failure in one statement.
  return false;
}

// The callback does its checks before it modifies the tree and sets the error itself when it
// returns false.
template <class F> bool TRegistry::Change(F&& apply) {
  // Inside a batch the batch keeps the state to go back to and stores once at its end.
  if (Batching) return apply();
  TRegTree before = Data;
  if (!apply()) {
    // The reason recorded by the callback stands; only the data goes back.
    Data = std::move(before);
    return false;
  }
  std::string reason;
  if (!Persist(reason)) {
    // Memory must not run ahead of what is stored, so a failed store undoes the change too.
    Data = std::move(before);
    return Fail(std::move(reason));
  }
  return true;
}

bool TRegistry::Batch(const std::function<bool()>& changes) {
  // A nested batch joins the outer one: its result is just returned, and the outer call decides
  // whether everything is kept.
  if (Batching) return changes();
  TRegTree before = Data;
  Batching = true;
  bool ok = false;
  try {
    ok = changes();
  } catch (...) {
    // Cleared on this path too, or later changes would take themselves for part of a batch and not
    // be stored.
    Batching = false;
    Data = std::move(before);
    throw;
  }
  Batching = false;
  std::string reason;
  if (ok && Persist(reason)) return true;
  Data = std::move(before);
  // If the callback said no, its own error is kept; if storing failed, that reason is recorded.
  return ok ? Fail(std::move(reason)) : false;
}

// Gives null both for a malformed path and for a missing key. The pointer is good only until the
// tree is next changed or restored.
TRegKeyNode* TRegistry::Find(TRegHive hive, std::string_view path) {
  std::vector<std::string> names;
  if ((hive != rhCurrentUser && hive != rhLocalMachine) || !SplitRegKeyPath(path, names))
    return nullptr;
  TRegKeyNode* node = &Data.Hives[hive];
  for (const auto& n : names) {
    node = node->FindSubKey(n);
    if (!node) return nullptr;
  }
  return node;
}

std::optional<TRegKey> TRegistry::OpenKey(TRegHive hive, std::string_view path) {
  if (!Find(hive, path)) {
    Fail(std::string("the key ") + RegHiveName(hive) + "\\" + std::string(path) +
         " does not exist");
    return std::nullopt;
  }
  // The key was checked just now but may be deleted later, which is why the handle's methods test
  // for it again.
  return TRegKey(*this, hive, std::string(path));
}

bool TRegistry::CreateKey(TRegHive hive, std::string_view path) {
  std::vector<std::string> names;
  if ((hive != rhCurrentUser && hive != rhLocalMachine) || !SplitRegKeyPath(path, names))
    return Fail("not a valid key path: " + std::string(path));
  // An existing key succeeds without copying the tree or writing the store.
  if (Find(hive, path)) return true;
  return Change([&] {
    TRegKeyNode* node = &Data.Hives[hive];
    for (const auto& n : names) {
      TRegKeyNode* sub = node->FindSubKey(n);
      node = sub ? sub : &node->AddSubKey(n);
    }
    return true;
  });
}

bool TRegistry::DeleteKey(TRegHive hive, std::string_view path) {
  std::vector<std::string> names;
  // An empty path would mean the hive root, which cannot be removed.
  if ((hive != rhCurrentUser && hive != rhLocalMachine) || !SplitRegKeyPath(path, names) ||
      names.empty())
    return Fail("not a deletable key path: " + std::string(path));
  return Change([&] {
    TRegKeyNode* parent = &Data.Hives[hive];
    // Stops one name early: for A\B\C it walks to B, which then erases C with everything below it.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      parent = parent->FindSubKey(names[i]);
      if (!parent) return Fail("the key " + std::string(path) + " does not exist");
    }
    TRegKeyNode* node = parent->FindSubKey(names.back());
    if (!node) return Fail("the key " + std::string(path) + " does not exist");
    parent->EraseSubKey(node);
    return true;
  });
}

// ---- TFileRegistry ----

std::unique_ptr<TFileRegistry> TFileRegistry::Open(const std::filesystem::path& file,
                                                   std::string& error) {
  // Locked before it is read: what is read stays current until this store lets go.
  int lock = LockFileExclusive(file, error);
  if (lock < 0) return nullptr;
  // From here the object owns the lock, so the failure returns below release it through the
  // destructor.
  std::unique_ptr<TFileRegistry> reg(new TFileRegistry(file, lock));
  std::string text;
  if (!ReadWholeFile(file, text, error)) return nullptr;
  TRegTree tree;
  std::string reason;
  if (!ParseRegedit4(text, tree, reason)) {
    error = file.string() + ": " + reason;
    return nullptr;
  }
  reg->SetTree(std::move(tree));
  return reg;
}

TFileRegistry::~TFileRegistry() {
  UnlockFile(LockFd);
}

bool TFileRegistry::Persist(std::string& error) {
  // The whole tree is written each time; a failure makes Change or Batch restore the previous
  // state.
  return WriteFileAtomic(File, FormatRegedit4(Tree()), error, &LockFd);
}

} // namespace korva::host
