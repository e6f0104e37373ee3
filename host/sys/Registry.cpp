#include "host/sys/Registry.h"

#include "host/core/Text.h"
#include "host/sys/Regedit4.h"
#include "host/sys/SafeFile.h"

#include <algorithm>

namespace korva::host {

namespace {

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

template <class Node> auto FindIn(Node& list, std::string_view name) -> decltype(&list[0]) {
  std::string key = FoldCase(name);
  for (auto& item : list)
    if (FoldCase(item.Name) == key) return &item;
  return nullptr;
}

} // namespace

const char* RegHiveName(TRegHive hive) {
  return hive == rhLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

TRegKeyNode* TRegKeyNode::FindSubKey(std::string_view name) {
  return FindIn(SubKeys, name);
}
const TRegKeyNode* TRegKeyNode::FindSubKey(std::string_view name) const {
  return FindIn(SubKeys, name);
}
TRegValue* TRegKeyNode::FindValue(std::string_view name) {
  return FindIn(Values, name);
}
const TRegValue* TRegKeyNode::FindValue(std::string_view name) const {
  return FindIn(Values, name);
}

TRegTree::TRegTree() {
  Hives[rhCurrentUser].Name = RegHiveName(rhCurrentUser);
  Hives[rhLocalMachine].Name = RegHiveName(rhLocalMachine);
}

bool SplitRegKeyPath(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  if (path.empty()) return true;
  if (HasLineBreakOrNul(path)) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find('\\', start);
    std::string_view part =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty()) return false;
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
  if (!v || !v->IsString) return Reg->Fail("no string value \"" + std::string(name) + "\"");
  data = v->Data;
  return true;
}

bool TRegKey::WriteString(std::string_view name, std::string_view data) {
  if (HasLineBreakOrNul(name) || HasLineBreakOrNul(data))
    return Reg->Fail("a value name or data holds a line break or NUL");
  return Reg->Change([&] {
    TRegKeyNode* node = Reg->Find(KeyHive, KeyPath);
    if (!node) return Reg->Fail("the key " + KeyPath + " no longer exists");
    if (TRegValue* v = node->FindValue(name)) {
      v->IsString = true;
      v->Data = std::string(data);
    } else {
      node->Values.push_back({std::string(name), true, std::string(data)});
    }
    return true;
  });
}

bool TRegKey::DeleteValue(std::string_view name) {
  return Reg->Change([&] {
    TRegKeyNode* node = Reg->Find(KeyHive, KeyPath);
    if (!node) return Reg->Fail("the key " + KeyPath + " no longer exists");
    TRegValue* v = node->FindValue(name);
    if (!v) return Reg->Fail("no value \"" + std::string(name) + "\"");
    node->Values.erase(node->Values.begin() + (v - node->Values.data()));
    return true;
  });
}

// ---- TRegistry ----

TRegistry::~TRegistry() = default;

bool TRegistry::Fail(std::string reason) {
  Error = std::move(reason);
  return false;
}

template <class F> bool TRegistry::Change(F&& apply) {
  TRegTree before = Data;
  if (!apply()) return false;
  std::string reason;
  if (!Persist(reason)) {
    Data = std::move(before);
    return Fail(std::move(reason));
  }
  return true;
}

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
  return TRegKey(*this, hive, std::string(path));
}

bool TRegistry::CreateKey(TRegHive hive, std::string_view path) {
  std::vector<std::string> names;
  if ((hive != rhCurrentUser && hive != rhLocalMachine) || !SplitRegKeyPath(path, names))
    return Fail("not a valid key path: " + std::string(path));
  if (Find(hive, path)) return true;
  return Change([&] {
    TRegKeyNode* node = &Data.Hives[hive];
    for (const auto& n : names) {
      TRegKeyNode* sub = node->FindSubKey(n);
      if (!sub) {
        node->SubKeys.push_back({n, {}, {}});
        sub = &node->SubKeys.back();
      }
      node = sub;
    }
    return true;
  });
}

bool TRegistry::DeleteKey(TRegHive hive, std::string_view path) {
  std::vector<std::string> names;
  if ((hive != rhCurrentUser && hive != rhLocalMachine) || !SplitRegKeyPath(path, names) ||
      names.empty())
    return Fail("not a deletable key path: " + std::string(path));
  return Change([&] {
    TRegKeyNode* parent = &Data.Hives[hive];
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      parent = parent->FindSubKey(names[i]);
      if (!parent) return Fail("the key " + std::string(path) + " does not exist");
    }
    TRegKeyNode* node = parent->FindSubKey(names.back());
    if (!node) return Fail("the key " + std::string(path) + " does not exist");
    parent->SubKeys.erase(parent->SubKeys.begin() + (node - parent->SubKeys.data()));
    return true;
  });
}

// ---- TFileRegistry ----

std::unique_ptr<TFileRegistry> TFileRegistry::Open(const std::filesystem::path& file,
                                                   std::string& error) {
  std::string text;
  if (!ReadWholeFile(file, text, error)) return nullptr;
  TRegTree tree;
  std::string reason;
  if (!ParseRegedit4(text, tree, reason)) {
    error = file.string() + ": " + reason;
    return nullptr;
  }
  std::unique_ptr<TFileRegistry> reg(new TFileRegistry(file));
  reg->SetTree(std::move(tree));
  return reg;
}

bool TFileRegistry::Persist(std::string& error) {
  return WriteFileAtomic(File, FormatRegedit4(Tree()), error);
}

} // namespace korva::host
