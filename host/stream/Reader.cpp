#include "host/stream/Reader.h"

#include "host/core/Collection.h"
#include "host/core/Guard.h"
#include "host/core/StringList.h"
#include "host/core/Text.h"
#include "host/stream/Filer.h"
#include "host/stream/ValueText_p.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace korva::host {

struct TReader::Context {
  /// One step from a component down to the object a property belongs to: a sub-object or
  /// collection property and, for a collection, the item's index. References are set
  /// after the whole file is read, so they find their object again by these steps.
  struct Step {
    const TPropInfo* Prop;
    int Item; // -1 for a sub-object
  };
  int Comp = 0;           // the component's index in the session
  std::vector<Step> Path; // from that component to the object
  std::string Prefix;     // the object's dotted name in messages ("Cols[2].")
};

struct TReader::Session {
  struct Entry {
    TComponent* C;
    bool Created; // made by this read: freed again when the read fails
    int Line;     // of its `object` line; 0 when the file does not mention it
    bool Loaded = false;
  };
  struct Fixup {
    int Comp;
    std::vector<Context::Step> Path;
    const TPropInfo* Prop;
    std::string Target; // empty for nil
    int Line;
    std::string Name;
  };
  TComponent* Root = nullptr;
  /// The name the file gives its root, which may differ from the name of the component
  /// it is read into.
  std::string FileRootName;
  /// Set while a scratch copy is read to check a file: the component it is meant for.
  /// References are then checked, not set.
  const TComponent* Real = nullptr;
  const TEventRegistry* Registry = nullptr;
  /// For a scratch read: the component of the real tree each scratch component stands
  /// for (null where the real tree has none), so that the real tree's own components are
  /// checked too.
  std::unordered_map<const TComponent*, const TComponent*> Counterparts;
  std::vector<Entry> Components;
  std::unordered_map<const TComponent*, int> Index;
  std::vector<Fixup> Fixups;
};

namespace {

// Runs a setter, factory or list operation and turns what it raises into a read error
// naming the line and the property. Errors that already name them pass unchanged.
template <typename F> decltype(auto) Guarded(int Line, const std::string& Name, F&& Fn) {
  try {
    return Fn();
  } catch (const EReadError&) {
    throw;
  } catch (const Exception& e) {
    throw EReadError(Line, Name, e.Message());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw EReadError(Line, Name, e.what());
  }
}

// Runs Body between BeginUpdate and EndUpdate of a list. When Body fails the update is
// still closed; a failure of EndUpdate on that way out would only hide the first one.
template <typename L, typename F>
void InUpdate(L& List, int Line, const std::string& Name, F&& Body) {
  List.BeginUpdate();
  try {
    Guarded(Line, Name, Body);
  } catch (...) {
    try {
      List.EndUpdate();
    } catch (...) {
    }
    throw;
  }
  Guarded(Line, Name, [&] { List.EndUpdate(); });
}

std::string Found(const TFormValue& V) {
  switch (V.Kind) {
  case TFormValue::vkNumber:
    return V.Text;
  case TFormValue::vkString:
    return "a string";
  case TFormValue::vkIdent:
    return "'" + V.Text + "'";
  case TFormValue::vkSet:
    return "a set";
  case TFormValue::vkStrings:
    return "a list of strings";
  case TFormValue::vkCollection:
    return "a collection";
  }
  return "a value";
}

enum class TNumber { Ok, NotInteger, TooBig };

// A decimal or $hexadecimal integer with an optional minus sign.
TNumber ParseInteger(std::string_view T, long long& Out) {
  bool negative = !T.empty() && T[0] == '-';
  if (negative) T.remove_prefix(1);
  int base = 10;
  if (!T.empty() && T[0] == '$') {
    base = 16;
    T.remove_prefix(1);
  }
  if (T.empty()) return TNumber::NotInteger;
  unsigned long long u = 0;
  auto [end, ec] = std::from_chars(T.data(), T.data() + T.size(), u, base);
  if (ec == std::errc::result_out_of_range) return TNumber::TooBig;
  if (ec != std::errc() || end != T.data() + T.size()) return TNumber::NotInteger;
  constexpr auto limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  if (negative) {
    if (u > limit + 1) return TNumber::TooBig;
    Out = u == limit + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(u);
  } else {
    if (u > limit) return TNumber::TooBig;
    Out = static_cast<long long>(u);
  }
  return TNumber::Ok;
}

std::string EnumValues(const TEnumInfo& E) {
  std::string s;
  for (int i = 0; i < E.Count(); ++i) s += (i ? ", " : "") + *E.Name(i);
  return s;
}

long long ReadOrdinal(const TPropInfo& P, const TFormValue& V, int Line, const std::string& Name) {
  auto fail = [&](const std::string& Detail) { return EReadError(Line, Name, Detail); };
  switch (P.Kind) {
  case TPropKind::pkBoolean:
    if (V.Kind == TFormValue::vkIdent) {
      if (SameText(V.Text, "True")) return 1;
      if (SameText(V.Text, "False")) return 0;
    }
    throw fail("True or False expected, found " + Found(V));
  case TPropKind::pkColor: {
    if (V.Kind == TFormValue::vkIdent) {
      if (auto c = stream_detail::ColorFromIdent(V.Text)) return *c;
      throw fail("'" + V.Text + "' is not a colour name");
    }
    long long v = 0;
    if (V.Kind == TFormValue::vkNumber && ParseInteger(V.Text, v) == TNumber::Ok &&
        v >= std::numeric_limits<std::int32_t>::min() &&
        v <= static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
      // $80000005 is a system colour: the 32 bits as written.
      return v < 0 ? v : static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    throw fail("colour expected, found " + Found(V));
  }
  case TPropKind::pkEnum: {
    const TEnumInfo* e = P.EnumInfo();
    if (!e) throw fail("its enumeration has no registered identifiers");
    if (V.Kind == TFormValue::vkIdent) {
      int v = e->Value(V.Text);
      if (v >= 0) return v;
    }
    throw fail("one of " + EnumValues(*e) + " expected, found " + Found(V));
  }
  case TPropKind::pkSet: {
    const TEnumInfo* e = P.EnumInfo();
    if (!e) throw fail("its enumeration has no registered identifiers");
    if (V.Kind != TFormValue::vkSet) throw fail("set in brackets expected, found " + Found(V));
    std::uint64_t bits = 0;
    for (const std::string& member : V.Names) {
      int v = e->Value(member);
      if (v < 0 || v >= 64) throw fail("'" + member + "' is not one of " + EnumValues(*e));
      bits |= std::uint64_t{1} << v;
    }
    return static_cast<long long>(bits);
  }
  default: {
    if (V.Kind != TFormValue::vkNumber) throw fail("integer expected, found " + Found(V));
    long long v = 0;
    TNumber r = ParseInteger(V.Text, v);
    if (r == TNumber::NotInteger) throw fail("integer expected, found " + V.Text);
    if (r == TNumber::TooBig || v < P.Min || v > P.Max)
      throw fail(V.Text + " is out of range (" + std::to_string(P.Min) + " to " +
                 std::to_string(P.Max) + ")");
    return v;
  }
  }
}

double ReadFloat(const TFormValue& V, int Line, const std::string& Name) {
  if (V.Kind == TFormValue::vkIdent) {
    if (SameText(V.Text, "INF")) return std::numeric_limits<double>::infinity();
    if (SameText(V.Text, "-INF")) return -std::numeric_limits<double>::infinity();
    if (SameText(V.Text, "NAN")) return std::numeric_limits<double>::quiet_NaN();
  }
  if (V.Kind != TFormValue::vkNumber)
    throw EReadError(Line, Name, "number expected, found " + Found(V));
  if (V.Text.find('$') != std::string::npos) {
    long long v = 0;
    if (ParseInteger(V.Text, v) != TNumber::Ok)
      throw EReadError(Line, Name, V.Text + " is out of range");
    return static_cast<double>(v);
  }
  double v = 0;
  const char* end = V.Text.data() + V.Text.size();
  auto [stop, ec] = std::from_chars(V.Text.data(), end, v);
  if (ec == std::errc::result_out_of_range)
    throw EReadError(Line, Name, V.Text + " is out of range");
  if (ec != std::errc() || stop != end)
    throw EReadError(Line, Name, "number expected, found " + V.Text);
  return v;
}

std::string ComponentText(const TComponent& C) {
  return C.Name().empty() ? C.ClassName() : C.Name() + " (" + C.ClassName() + ")";
}

void CollectTree(TComponent& C, std::unordered_set<const TComponent*>& Out) {
  Out.insert(&C);
  for (int i = 0; i < C.ComponentCount(); ++i) CollectTree(*C.Components(i), Out);
}

} // namespace

TReader::TReader(TReadOptions Options) : FOptions(std::move(Options)) {}

const TReader::Session* TReader::CheckSession = nullptr;

bool TReader::IsCheckCopy(const TComponent& C) {
  return CheckSession && CheckSession->Index.count(&C) != 0;
}

std::unique_ptr<TComponent> TReader::ReadNew(std::string_view Text) {
  TFormObject tree = ParseForm(Text);
  const TClassInfo* info = FindClass(tree.ClassName);
  if (!info) throw EReadError(tree.Line, "", "unknown class " + tree.ClassName);
  if (!info->IsComponent() || !info->CanCreate())
    throw EReadError(tree.Line, "",
                     "class " + info->Name() + " cannot be created from a form file");
  Session s;
  s.Registry = FOptions.Handlers ? FOptions.Handlers : &Handlers();
  s.FileRootName = tree.Name;
  // Everything read is owned by the root, so freeing it on any failure frees it all.
  std::unique_ptr<TComponent> root(Guarded(tree.Line, "", [&] { return info->Create(nullptr); }));
  s.Root = root.get();
  MarkLoading(s, *root, true, tree.Line);
  if (!tree.Name.empty()) Guarded(tree.Line, "", [&] { root->SetName(tree.Name); });
  ReadObject(s, *root, *info, tree);
  ResolveReferences(s);
  CallLoaded(s);
  return root;
}

void TReader::ReadInto(TComponent& Root, std::string_view Text) {
  TFormObject tree = ParseForm(Text);
  const TClassInfo* fileClass = FindClass(tree.ClassName);
  if (!fileClass) throw EReadError(tree.Line, "", "unknown class " + tree.ClassName);
  const TClassInfo* info = ClassInfoOf(&Root);
  if (!info) throw EFilerError("Class " + Root.ClassName() + " is not registered for form files");
  if (!info->InheritsFrom(fileClass))
    throw EReadError(tree.Line, "",
                     "the file holds a " + fileClass->Name() + ", not a " + info->Name());
  const TEventRegistry* registry = FOptions.Handlers ? FOptions.Handlers : &Handlers();

  if (info->CanCreate()) {
    Session check;
    const Session* outer = CheckSession;
    CheckSession = &check;
    TScopeExit restore([&] { CheckSession = outer; });
    check.Registry = registry;
    check.FileRootName = tree.Name;
    check.Real = &Root;
    std::unique_ptr<TComponent> copy(Guarded(tree.Line, "", [&] { return info->Create(nullptr); }));
    check.Root = copy.get();
    check.Counterparts[copy.get()] = &Root;
    MarkLoading(check, *copy, true, tree.Line);
    ReadObject(check, *copy, *info, tree);
    ResolveReferences(check);
    // Loaded may refuse what the properties add up to (a page layout that leaves no body).
    CallLoaded(check);
  }

  Session s;
  s.Registry = registry;
  s.FileRootName = tree.Name;
  s.Root = &Root;
  MarkLoading(s, Root, false, tree.Line);
  try {
    if (Root.Name().empty() && !tree.Name.empty())
      Guarded(tree.Line, "", [&] { Root.SetName(tree.Name); });
    ReadObject(s, Root, *info, tree);
    ResolveReferences(s);
    CallLoaded(s);
  } catch (...) {
    Abandon(s);
    throw;
  }
}

TComponent* TReader::FindComponentPath(const TComponent& Root, std::string_view Path,
                                       const std::vector<TComponent*>& Roots) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    std::size_t dot = Path.find('.', start);
    parts.emplace_back(Path.substr(start, dot - start));
    if (parts.back().empty()) return nullptr;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  TComponent* c = Root.FindComponent(parts[0]);
  if (!c && SameText(Root.Name(), parts[0])) c = const_cast<TComponent*>(&Root);
  for (TComponent* r : Roots)
    if (!c && r && SameText(r->Name(), parts[0])) c = r;
  for (std::size_t i = 1; c && i < parts.size(); ++i) c = c->FindComponent(parts[i]);
  return c;
}

void TReader::MarkLoading(Session& S, TComponent& C, bool Created, int Line) {
  C.Loading();
  S.Index[&C] = static_cast<int>(S.Components.size());
  S.Components.push_back({&C, Created, Line});
  for (int i = 0; i < C.ComponentCount(); ++i) MarkLoading(S, *C.Components(i), false, 0);
}

void TReader::ReadObject(Session& S, TComponent& C, const TClassInfo& Info,
                         const TFormObject& Node) {
  Context ctx;
  ctx.Comp = S.Index.at(&C);
  for (const TFormProperty& p : Node.Properties) ApplyProperty(S, C, Info, p, ctx);
  for (const TFormObject& child : Node.Children) ReadChild(S, C, child);
}

void TReader::ReadChild(Session& S, TComponent& Parent, const TFormObject& Node) {
  const TClassInfo* info = FindClass(Node.ClassName);
  if (!info) throw EReadError(Node.Line, "", "unknown class " + Node.ClassName);
  if (!info->IsComponent())
    throw EReadError(Node.Line, "", Node.ClassName + " is not a component class");
  auto checkClass = [&](const TComponent& Existing) -> const TClassInfo* {
    const TClassInfo* have = ClassInfoOf(&Existing);
    if (!have || !have->InheritsFrom(info))
      throw EReadError(Node.Line, "",
                       Node.Name + " is a " + Existing.ClassName() + ", not a " + info->Name());
    return have;
  };
  const TComponent* real = nullptr;
  if (S.Real) {
    auto parent = S.Counterparts.find(&Parent);
    real = parent != S.Counterparts.end() && parent->second
               ? parent->second->FindComponent(Node.Name)
               : nullptr;
    if (real) checkClass(*real);
  }
  if (TComponent* existing = Parent.FindComponent(Node.Name)) {
    const TClassInfo* have = checkClass(*existing);
    if (S.Real) S.Counterparts[existing] = real;
    auto known = S.Index.find(existing);
    if (known == S.Index.end())
      MarkLoading(S, *existing, false, Node.Line);
    else
      S.Components[static_cast<std::size_t>(known->second)].Line = Node.Line;
    Guarded(Node.Line, "", [&] { have->SetParentComponent(*existing, Parent); });
    ReadObject(S, *existing, *have, Node);
    return;
  }
  if (!info->CanCreate()) {
    // The real tree has this component although a fresh copy does not: the real read
    // reads into it, and only there can its lines be checked.
    if (real) return;
    throw EReadError(Node.Line, "",
                     "class " + info->Name() + " cannot be created from a form file");
  }
  TComponent* c = Guarded(Node.Line, "", [&] { return info->Create(&Parent); });
  if (S.Real) S.Counterparts[c] = real;
  MarkLoading(S, *c, true, Node.Line);
  Guarded(Node.Line, "", [&] {
    if (!Node.Name.empty()) c->SetName(Node.Name);
    info->SetParentComponent(*c, Parent);
  });
  ReadObject(S, *c, *info, Node);
}

void TReader::ApplyProperty(Session& S, TPersistent& Obj, const TClassInfo& Info,
                            const TFormProperty& Prop, const Context& Ctx) {
  TPersistent* obj = &Obj;
  const TClassInfo* info = &Info;
  Context ctx = Ctx;
  std::string name = Ctx.Prefix;
  std::string_view rest = Prop.Name;
  for (;;) {
    std::size_t dot = rest.find('.');
    std::string_view segment = rest.substr(0, dot);
    name += segment;
    const TPropInfo* p = info->FindProperty(segment);
    if (!p) throw EReadError(Prop.Line, name, "unknown property of " + info->Name());
    if (dot == std::string_view::npos)
      return ApplyValue(S, *obj, *p, Prop.Value, Prop.Line, name, ctx);
    if (p->Kind != TPropKind::pkObject)
      throw EReadError(Prop.Line, name, "has no properties of its own");
    TPersistent* sub = p->GetObject(*obj);
    if (!sub) throw EReadError(Prop.Line, name, "the object is not there to read into");
    const TClassInfo* subInfo = ClassInfoOf(sub, FindClassInfo(p->Type));
    if (!subInfo)
      throw EReadError(Prop.Line, name, "class " + sub->ClassName() + " is not registered");
    ctx.Path.push_back({p, -1});
    obj = sub;
    info = subInfo;
    name += '.';
    rest = rest.substr(dot + 1);
  }
}

void TReader::ApplyValue(Session& S, TPersistent& Obj, const TPropInfo& P, const TFormValue& V,
                         int Line, const std::string& Name, const Context& Ctx) {
  switch (P.Kind) {
  case TPropKind::pkInteger:
  case TPropKind::pkBoolean:
  case TPropKind::pkColor:
  case TPropKind::pkEnum:
  case TPropKind::pkSet: {
    long long v = ReadOrdinal(P, V, Line, Name);
    Guarded(Line, Name, [&] { P.SetOrd(Obj, v); });
    return;
  }
  case TPropKind::pkFloat:
  case TPropKind::pkDateTime: {
    double v = ReadFloat(V, Line, Name);
    Guarded(Line, Name, [&] { P.SetFloat(Obj, v); });
    return;
  }
  case TPropKind::pkString:
    if (V.Kind != TFormValue::vkString)
      throw EReadError(Line, Name, "string expected, found " + Found(V));
    Guarded(Line, Name, [&] { P.SetString(Obj, V.Text); });
    return;
  case TPropKind::pkObject:
    throw EReadError(Line, Name,
                     "an object: its properties are set one by one, as " + Name +
                         ".<property> = value");
  case TPropKind::pkCollection: {
    if (V.Kind != TFormValue::vkCollection)
      throw EReadError(Line, Name, "collection in < > expected, found " + Found(V));
    auto* coll = dynamic_cast<TCollection*>(P.GetObject(Obj));
    if (!coll) throw EReadError(Line, Name, "the collection is not there to read into");
    InUpdate(*coll, Line, Name, [&] {
      coll->Clear();
      for (std::size_t i = 0; i < V.Items.size(); ++i) {
        const TFormItem& item = V.Items[i];
        TCollectionItem* it = coll->Add();
        const TClassInfo* info = ClassInfoOf(it);
        if (!info)
          throw EReadError(item.Line, Name, "item class " + it->ClassName() + " is not registered");
        Context ctx = Ctx;
        ctx.Path.push_back({&P, static_cast<int>(i)});
        ctx.Prefix = Name + "[" + std::to_string(i) + "].";
        for (const TFormProperty& prop : item.Properties) ApplyProperty(S, *it, *info, prop, ctx);
      }
    });
    return;
  }
  case TPropKind::pkStrings: {
    if (V.Kind != TFormValue::vkStrings)
      throw EReadError(Line, Name, "strings in ( ) expected, found " + Found(V));
    auto* list = dynamic_cast<TStringList*>(P.GetObject(Obj));
    if (!list) throw EReadError(Line, Name, "the list is not there to read into");
    InUpdate(*list, Line, Name, [&] {
      list->Clear();
      for (const std::string& s : V.Names) list->Add(s);
    });
    return;
  }
  case TPropKind::pkReference:
    if (V.Kind != TFormValue::vkIdent)
      throw EReadError(Line, Name, "component name expected, found " + Found(V));
    S.Fixups.push_back(
        {Ctx.Comp, Ctx.Path, &P, SameText(V.Text, "nil") ? std::string() : V.Text, Line, Name});
    return;
  case TPropKind::pkEvent: {
    if (V.Kind != TFormValue::vkIdent || V.Text.find('.') != std::string::npos)
      throw EReadError(Line, Name, "event handler name expected, found " + Found(V));
    std::string handler = SameText(V.Text, "nil") ? std::string() : V.Text;
    Guarded(Line, Name, [&] {
      P.BindHandler(Obj, *S.Registry, handler);
      // A scratch copy only checks the name: the application's handlers must not run
      // for it when it is Loaded.
      if (S.Real) P.BindHandler(Obj, *S.Registry, "");
    });
    return;
  }
  }
}

TComponent* TReader::Resolve(const Session& S, const std::string& Path) const {
  auto find = [&](const TComponent& root) -> TComponent* {
    if (TComponent* c = FindComponentPath(root, Path, FOptions.Roots)) return c;
    // The file may call its root by a name other than the component's own.
    std::size_t dot = Path.find('.');
    if (!S.FileRootName.empty() && SameText(Path.substr(0, dot), S.FileRootName)) {
      if (dot == std::string::npos) return const_cast<TComponent*>(&root);
      return FindComponentPath(root, std::string_view(Path).substr(dot + 1), {});
    }
    // A component read on its own names its neighbours by their path from the top-level
    // owner it lives in, as the writer does.
    const TComponent* top = &root;
    while (top->Owner()) top = top->Owner();
    return top != &root ? FindComponentPath(*top, Path, {}) : nullptr;
  };
  if (TComponent* c = find(*S.Root)) return c;
  // A scratch copy lacks what the real component owns beyond its class's own parts.
  return S.Real ? find(*S.Real) : nullptr;
}

void TReader::ResolveReferences(Session& S) {
  for (const Session::Fixup& f : S.Fixups) {
    TComponent* target = nullptr;
    if (!f.Target.empty()) {
      target = Resolve(S, f.Target);
      if (!target) throw EReadError(f.Line, f.Name, "there is no component named " + f.Target);
    }
    TPersistent* obj = S.Components[static_cast<std::size_t>(f.Comp)].C;
    for (const Context::Step& step : f.Path) {
      obj = step.Prop->GetObject(*obj);
      if (obj && step.Item >= 0) {
        auto* coll = dynamic_cast<TCollection*>(obj);
        obj = coll && step.Item < coll->Count() ? coll->Items(step.Item) : nullptr;
      }
      if (!obj) throw EReadError(f.Line, f.Name, "the object of this property is gone");
    }
    if (!f.Prop->AcceptsRef(target))
      throw EReadError(f.Line, f.Name,
                       ComponentText(*target) + " is not a " + f.Prop->RefClassName);
    if (S.Real) continue;
    Guarded(f.Line, f.Name, [&] { f.Prop->SetRef(*obj, target); });
  }
}

void TReader::CallLoaded(Session& S) {
  for (Session::Entry& e : S.Components) {
    e.Loaded = true;
    try {
      e.C->Loaded();
    } catch (const Exception& x) {
      throw EReadError(e.Line, "",
                       ComponentText(*e.C) + " could not finish loading: " + x.Message());
    }
  }
}

void TReader::Abandon(Session& S) {
  // Newest first, so a nested component goes before the component that owns it.
  for (auto it = S.Components.rbegin(); it != S.Components.rend(); ++it)
    if (it->Created) delete it->C;
  std::unordered_set<const TComponent*> alive;
  CollectTree(*S.Root, alive);
  for (Session::Entry& e : S.Components) {
    if (e.Loaded || !alive.count(e.C)) continue;
    e.Loaded = true;
    // The failure that ended the read is the one to report; nothing may stay loading.
    try {
      e.C->Loaded();
    } catch (...) {
    }
  }
}

} // namespace korva::host
