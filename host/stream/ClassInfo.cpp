/*
 * Keeps the process-wide tables that tell form streaming what each class publishes, how
 * enumeration values are spelled and which callables events may be bound to. Classes and
 * enumerations are entered by C++ type, and lookups hand out pointers into storage the registries
 * own. A class stores its base only as a type, so inherited behaviour is found by walking Parent()
 * from the most derived class until a step, a property or a root ends the walk. Names of classes,
 * properties, enumeration values and handlers are matched without regard to case. Registration
 * must come before the lookups that depend on it.
 */
#include "host/stream/ClassInfo.h"

#include "host/core/Text.h"

#include <cstdlib>
#include <cxxabi.h>
#include <unordered_map>

namespace korva::host {

EReadError::EReadError(int Line, std::string Property, const std::string& Detail)
    : EFilerError((Line > 0 ? "Line " + std::to_string(Line) + ": " : std::string()) +
                  (Property.empty() ? std::string() : "property '" + Property + "': ") + Detail),
      FLine(Line), FProperty(std::move(Property)), FDetail(Detail) {}

std::string TypeNameOf(const std::type_info& Type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : Type.name();
  std::size_t lt = name.find('<');
  // Searching backwards from the first '<' ignores qualifiers inside template arguments:
  // a::B<c::D> becomes B<c::D>. Without a '<', lt is npos and the whole name is searched.
  std::size_t colon = name.rfind("::", lt);
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// ---------------------------------------------------------------------------------------
// Enumerations

TEnumInfo::TEnumInfo(std::string TypeName, std::vector<std::string> Names)
    : FTypeName(std::move(TypeName)), FNames(std::move(Names)) {}

const std::string* TEnumInfo::Name(long long Value) const {
  // The range is tested on the long long, before the narrowing to an index.
  if (Value < 0 || Value >= Count()) return nullptr;
  return &FNames[static_cast<std::size_t>(Value)];
}

int TEnumInfo::Value(std::string_view Name) const {
  for (std::size_t i = 0; i < FNames.size(); ++i)
    if (SameText(FNames[i], Name)) return static_cast<int>(i);
  return -1;
}

namespace {

// Function-local statics: registrations run from initializers of other libraries, in an
// order nobody controls.
std::unordered_map<std::type_index, std::unique_ptr<TEnumInfo>>& Enums() {
  static std::unordered_map<std::type_index, std::unique_ptr<TEnumInfo>> enums;
  return enums;
}

// The vector owns the classes and the maps only point at them. Each class has its own allocation,
// so those pointers survive growth of the vector.
struct ClassRegistry {
  std::vector<std::unique_ptr<TClassInfo>> ordered;
  std::unordered_map<std::string, TClassInfo*> byName; // case-folded
  std::unordered_map<std::type_index, TClassInfo*> byType;
};

ClassRegistry& Classes() {
  static ClassRegistry registry;
  return registry;
}

} // namespace

const TEnumInfo* FindEnumInfo(std::type_index Type) {
  auto it = Enums().find(Type);
  return it == Enums().end() ? nullptr : it->second.get();
}

const TEnumInfo& RegisterEnumInfo(std::type_index Type, std::string TypeName,
                                  std::vector<std::string> Names) {
  auto& slot = Enums()[Type];
  // Registering a type again destroys its earlier table, so pointers and references obtained
  // before then must not be used afterwards.
  slot = std::make_unique<TEnumInfo>(std::move(TypeName), std::move(Names));
  return *slot;
}

// ---------------------------------------------------------------------------------------
// Classes

TClassInfo::TClassInfo(std::string Name, std::type_index Type, std::optional<std::type_index> Base,
                       TFactory Factory, std::function<bool(const TPersistent*)> IsInstance,
                       bool IsComponent)
    : FName(std::move(Name)), FType(Type), FBase(Base), FFactory(std::move(Factory)),
      FIsInstance(std::move(IsInstance)), FIsComponent(IsComponent) {}

// Looked up afresh on each call. A base that is not registered also gives null, which ends every
// chain walk at this class.
const TClassInfo* TClassInfo::Parent() const {
  return FBase ? FindClassInfo(*FBase) : nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo* Other) const {
  for (const TClassInfo* c = this; c; c = c->Parent())
    if (c == Other) return true;
  return false;
}

TComponent* TClassInfo::Create(TComponent* Owner) const {
  if (!FFactory) throw EFilerError("Class " + FName + " cannot be created from a form file");
  return FFactory(Owner);
}

void TClassInfo::SetParentComponent(TComponent& Child, TComponent& Parent) const {
  for (const TClassInfo* c = this; c; c = c->Parent())
    if (c->FSetParent) return c->FSetParent(Child, Parent);
}

std::vector<const TComponent*> TClassInfo::Children(const TComponent& C) const {
  for (const TClassInfo* c = this; c; c = c->Parent())
    if (c->FChildren) return c->FChildren(C);
  // With no children step in the chain, unnamed owned components are left out.
  std::vector<const TComponent*> owned;
  for (int i = 0; i < C.ComponentCount(); ++i)
    if (!C.Components(i)->Name().empty()) owned.push_back(C.Components(i));
  return owned;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const {
  std::vector<const TPropInfo*> props;
  if (const TClassInfo* parent = Parent()) props = parent->Properties();
  // Unpublished names go before the class's own properties are merged, so a class can unpublish a
  // name and declare it again; it then lands at the end. With A, B, C inherited, unpublishing B
  // and declaring C and D yields A, the new C, D.
  std::erase_if(props, [&](const TPropInfo* p) {
    return std::any_of(FUnpublished.begin(), FUnpublished.end(),
                       [&](const std::string& n) { return SameText(n, p->Name); });
  });
  for (const auto& own : FProps) {
    bool replaced = false;
    for (auto& p : props)
      if (SameText(p->Name, own->Name)) {
        p = own.get();
        replaced = true;
        break;
      }
    if (!replaced) props.push_back(own.get());
  }
  return props;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view Name) const {
  for (const TClassInfo* c = this; c; c = c->Parent()) {
    // Own properties are tested before the unpublished names of the same class, which agrees with
    // the merge order in Properties().
    for (const auto& p : c->FProps)
      if (SameText(p->Name, Name)) return p.get();
    for (const std::string& n : c->FUnpublished)
      if (SameText(n, Name)) return nullptr;
  }
  return nullptr;
}

TPropInfo& TClassInfo::AddProperty(TPropInfo Prop) {
  if (!IsValidIdent(Prop.Name))
    throw EFilerError("'" + Prop.Name + "' is not a valid property name for " + FName);
  // Only this class's own list is checked, because repeating a base property's name is how it is
  // overridden.
  for (const auto& p : FProps)
    if (SameText(p->Name, Prop.Name))
      throw EFilerError("Property " + Prop.Name + " of " + FName + " is declared twice");
  FProps.push_back(std::make_unique<TPropInfo>(std::move(Prop)));
  return *FProps.back();
}

TClassInfo& RegisterClassInfo(std::unique_ptr<TClassInfo> Info) {
  ClassRegistry& r = Classes();
  std::string key = FoldCase(Info->Name());
  // Both keys are checked before anything is inserted, so a rejected class leaves the registry
  // unchanged.
  if (r.byName.count(key) || r.byType.count(Info->Type()))
    throw EFilerError("Class " + Info->Name() + " is registered twice");
  // Taken before the move, which leaves Info null.
  TClassInfo* info = Info.get();
  r.ordered.push_back(std::move(Info));
  r.byName.emplace(std::move(key), info);
  r.byType.emplace(info->Type(), info);
  return *info;
}

const TClassInfo* FindClass(std::string_view Name) {
  ClassRegistry& r = Classes();
  auto it = r.byName.find(FoldCase(Name));
  return it == r.byName.end() ? nullptr : it->second;
}

const TClassInfo* FindClassInfo(std::type_index Type) {
  ClassRegistry& r = Classes();
  auto it = r.byType.find(Type);
  return it == r.byType.end() ? nullptr : it->second;
}

const TClassInfo* ClassInfoOf(const TPersistent* Obj, const TClassInfo* Fallback) {
  if (!Obj) return nullptr;
  // typeid on the dereferenced object gives its dynamic type, and the lookup is exact, so an
  // unregistered subclass falls through to Fallback.
  if (const TClassInfo* own = FindClassInfo(typeid(*Obj))) return own;
  return Fallback && Fallback->IsInstance(Obj) ? Fallback : nullptr;
}

std::vector<const TClassInfo*> RegisteredClasses() {
  std::vector<const TClassInfo*> all;
  for (const auto& c : Classes().ordered) all.push_back(c.get());
  return all;
}

// ---------------------------------------------------------------------------------------
// Event handlers

void TEventRegistry::Add(const std::string& Name, std::type_index Type, std::any Handler) {
  if (!IsValidIdent(Name)) throw EFilerError("'" + Name + "' is not a valid event handler name");
  // The key is folded while the entry keeps the given spelling. An existing handler is replaced
  // even if its signature differs.
  FHandlers.insert_or_assign(FoldCase(Name), Entry{Name, Type, std::move(Handler)});
}

void TEventRegistry::Unregister(const std::string& Name) {
  FHandlers.erase(FoldCase(Name));
}

bool TEventRegistry::Contains(const std::string& Name) const {
  return FHandlers.count(FoldCase(Name)) != 0;
}

const std::any& TEventRegistry::Find(const std::string& Name, std::type_index Type) const {
  auto it = FHandlers.find(FoldCase(Name));
  if (it == FHandlers.end()) throw EFilerError("Unknown event handler '" + Name + "'");
  // This check is what lets Handler() any_cast the result to the event type without failing, since
  // Register stores the type and the value together.
  if (it->second.Type != Type)
    throw EFilerError("Event handler '" + Name + "' has a different signature");
  return it->second.Handler;
}

TEventRegistry& Handlers() {
  static TEventRegistry registry;
  return registry;
}

} // namespace korva::host
