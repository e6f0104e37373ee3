// Published-property tables: what a form file stores of each class, declared once beside
// the class with a small builder, and the registries of classes and enumerations that the
// form reader and writer consult.
//
//   RegisterEnum<TCacheType>({"ctNone", "ctTimed", "ctBuffer"});
//   RegisterClass<TMyServer, TComponent>()
//       .Bool("AlwaysPost", &TMyServer::AlwaysPost, &TMyServer::SetAlwaysPost, false)
//       .Enum("CacheType", &TMyServer::CacheType, &TMyServer::SetCacheType, ctTimed)
//       .Object("Cache", &TMyServer::Cache)
//       .Event("OnNeedAppts", &TMyServer::OnNeedAppts);
//
// Getters and setters are member functions or lambdas taking the object
// (`[](const T& t) { return t.GetMargin(1); }`, `[](T& t, int v) { t.SetMargin(1, v); }`),
// which is how indexed properties are published. Events are std::function data members.
#pragma once

#include "host/core/Component.h"
#include "host/core/Exception.h"
#include "host/core/Set.h"
#include "host/stream/Filer.h"

#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace korva::host {

class TCollection;
class TStringList;
class TClassInfo;
class TEventRegistry;

/// What kind of value a published property holds; it decides how the value is written.
enum class TPropKind {
  pkInteger,    ///< a signed or unsigned integer, range-checked against its C++ type
  pkBoolean,    ///< True or False
  pkString,     ///< a UTF-8 string, quoted
  pkFloat,      ///< a double, written so that it reads back exactly
  pkDateTime,   ///< a TDateTime (days since 1899-12-30), written as its number
  pkColor,      ///< a TColor, by name where it has one, else $00BBGGRR
  pkEnum,       ///< an enumeration value, by its identifier
  pkSet,        ///< a TSet of an enumeration, as [ident, ident]
  pkObject,     ///< an owned persistent sub-object, written as Sub.Prop lines
  pkCollection, ///< an owned TCollection, written as < item ... end >
  pkStrings,    ///< an owned TStringList, written as ( 'a' 'b' )
  pkReference,  ///< a reference to a component, written by name, resolved after reading
  pkEvent,      ///< an event, written by its handler's name, bound through a TEventRegistry
};

/// Identifiers of an enumeration whose values are 0 ... N-1, in value order.
class TEnumInfo {
public:
  TEnumInfo(std::string TypeName, std::vector<std::string> Names);
  /// The C++ type name without namespaces ("TKORVAServerCacheType").
  const std::string& TypeName() const { return FTypeName; }
  int Count() const { return static_cast<int>(FNames.size()); }
  /// The identifier of Value, or null outside 0 ... Count-1.
  const std::string* Name(long long Value) const;
  /// The value of an identifier (compared without regard to case), or -1.
  int Value(std::string_view Name) const;

private:
  std::string FTypeName;
  std::vector<std::string> FNames;
};

/// The identifier table of E, or null when none was registered.
const TEnumInfo* FindEnumInfo(std::type_index Type);
/// Registers the identifiers of E's values 0, 1, 2, ... (replacing an earlier table).
const TEnumInfo& RegisterEnumInfo(std::type_index Type, std::string TypeName,
                                  std::vector<std::string> Names);
/// The demangled name of a type without its namespaces.
std::string TypeNameOf(const std::type_info& Type);

template <typename E> const TEnumInfo& RegisterEnum(std::initializer_list<const char*> Names) {
  static_assert(std::is_enum_v<E>);
  return RegisterEnumInfo(typeid(E), TypeNameOf(typeid(E)),
                          std::vector<std::string>(Names.begin(), Names.end()));
}

/// One published property. Only the accessors of its kind are set.
struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::pkInteger;
  /// pkEnum/pkSet: the enumeration; pkObject/pkCollection: the static class of the object;
  /// pkReference: the component class the reference must have; pkEvent: the std::function.
  std::type_index Type = typeid(void);

  // Ordinal kinds (integer, boolean, colour, enumeration, set bits): value and limits.
  std::function<long long(const TPersistent&)> GetOrd;
  std::function<void(TPersistent&, long long)> SetOrd;
  long long Min = 0, Max = 0;
  std::optional<long long> OrdDefault;

  // Float and date-time.
  std::function<double(const TPersistent&)> GetFloat;
  std::function<void(TPersistent&, double)> SetFloat;
  std::optional<double> FloatDefault;

  // String.
  std::function<std::string(const TPersistent&)> GetString;
  std::function<void(TPersistent&, const std::string&)> SetString;
  std::optional<std::string> StringDefault;

  /// Object, collection and string list: the owned object (null: nothing to stream).
  std::function<TPersistent*(TPersistent&)> GetObject;

  // Reference. SetRef returns false when the component is not of the property's class;
  // AcceptsRef tells without setting; RefClassName names that class for messages.
  std::function<TComponent*(const TPersistent&)> GetRef;
  std::function<bool(TPersistent&, TComponent*)> SetRef;
  std::function<bool(const TComponent*)> AcceptsRef;
  std::string RefClassName;

  // Event: the bound handler's name ("" for none or for a handler bound in code without a
  // name), binding by name from a registry (raises EFilerError for an unknown name or a
  // handler of another signature; "" clears the event), and adding a do-nothing handler
  // of the right signature to a registry (for tools and tests).
  std::function<std::string(const TPersistent&)> GetHandlerName;
  std::function<void(TPersistent&, const TEventRegistry&, const std::string&)> BindHandler;
  std::function<void(TEventRegistry&, const std::string&)> AddNoOpHandler;

  /// Whether the property is written at all (null: yes). A declared default further
  /// leaves out a value equal to it.
  std::function<bool(const TPersistent&)> Stored;

  /// The identifier table of an enumeration or set property (null when not registered).
  const TEnumInfo* EnumInfo() const { return FindEnumInfo(Type); }
};

/// A class known to form files: its name, its base, its published properties (the base's
/// first), and for components a factory used by `object Name: TClass`.
class TClassInfo {
public:
  using TFactory = std::function<TComponent*(TComponent* Owner)>;

  TClassInfo(std::string Name, std::type_index Type, std::optional<std::type_index> Base,
             TFactory Factory, std::function<bool(const TPersistent*)> IsInstance,
             bool IsComponent);

  const std::string& Name() const { return FName; }
  std::type_index Type() const { return FType; }
  /// The base class's table, or null for a root (found when first asked, so classes may
  /// register in any order).
  const TClassInfo* Parent() const;
  /// True when this class is Other or derives from it.
  bool InheritsFrom(const TClassInfo* Other) const;
  /// True when Obj is an instance of this class (or of a class derived from it).
  bool IsInstance(const TPersistent* Obj) const { return FIsInstance(Obj); }
  bool IsComponent() const { return FIsComponent; }

  /// True for a component class with a factory (constructible from its owner).
  bool CanCreate() const { return static_cast<bool>(FFactory); }
  /// Creates an instance owned by Owner (may be null); raises EFilerError without a factory.
  TComponent* Create(TComponent* Owner) const;

  /// Tells a component of this class, nested in Parent's `object` in a file, that Parent
  /// holds it (a control takes a windowed parent as its parent), before its properties
  /// are read. The nearest class of the chain that has such a step decides; by default
  /// nesting means ownership only.
  void SetParentComponent(TComponent& Child, TComponent& Parent) const;
  void SetParentComponentStep(std::function<void(TComponent&, TComponent&)> Step) {
    FSetParent = std::move(Step);
  }

  /// The components a form file nests in this component's `object`, in order: those
  /// the nearest class of the chain with a children step gives, by default every named
  /// component it owns in ownership order.
  std::vector<const TComponent*> Children(const TComponent& C) const;
  void SetChildrenStep(std::function<std::vector<const TComponent*>(const TComponent&)> Step) {
    FChildren = std::move(Step);
  }

  /// Every published property in published order: the base class's first; a property
  /// the class declares again under a base property's name takes that property's place,
  /// and one the class unpublished is left out.
  std::vector<const TPropInfo*> Properties() const;
  /// The property of that name (without regard to case), own properties first, or null
  /// (also for a base property that this class or one between unpublished).
  const TPropInfo* FindProperty(std::string_view Name) const;
  /// Leaves a base class's property out of this class's table (a subclass may publish
  /// it again).
  void Unpublish(std::string Name) { FUnpublished.push_back(std::move(Name)); }

  /// Properties declared by this class itself, in order (used by the builder).
  TPropInfo& AddProperty(TPropInfo Prop);
  TPropInfo* LastProperty() { return FProps.empty() ? nullptr : FProps.back().get(); }

private:
  std::string FName;
  std::type_index FType;
  std::optional<std::type_index> FBase;
  TFactory FFactory;
  std::function<bool(const TPersistent*)> FIsInstance;
  bool FIsComponent;
  std::function<void(TComponent&, TComponent&)> FSetParent;
  std::function<std::vector<const TComponent*>(const TComponent&)> FChildren;
  std::vector<std::unique_ptr<TPropInfo>> FProps;
  std::vector<std::string> FUnpublished;
};

/// Adds a class to the registry; raises EFilerError when a class of that name or type is
/// already registered.
TClassInfo& RegisterClassInfo(std::unique_ptr<TClassInfo> Info);
/// The class registered under Name (without regard to case), or null.
const TClassInfo* FindClass(std::string_view Name);
/// The class registered for exactly this C++ type, or null.
const TClassInfo* FindClassInfo(std::type_index Type);
/// The table that describes Obj: its own class's, else (for an unregistered subclass)
/// Fallback when Obj is an instance of it, else null.
const TClassInfo* ClassInfoOf(const TPersistent* Obj, const TClassInfo* Fallback = nullptr);
/// Every registered class, in registration order.
std::vector<const TClassInfo*> RegisteredClasses();

// ---------------------------------------------------------------------------------------
// Events bound by name.

/// The callable stored in an event that was bound by name: it carries the name, so the
/// form writer can write it back.
template <typename Sig> struct TNamedHandler;
template <typename R, typename... A> struct TNamedHandler<R(A...)> {
  std::string Name;
  std::function<R(A...)> Fn;
  R operator()(A... Args) const { return Fn(std::forward<A>(Args)...); }
};

namespace detail {
template <typename F> struct FunctionSig;
template <typename Sig> struct FunctionSig<std::function<Sig>> { using Type = Sig; };
/// A handler that does nothing and returns a value-initialised result.
template <typename Sig> struct NoOpHandler;
template <typename R, typename... A> struct NoOpHandler<R(A...)> {
  R operator()(A...) const {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};
} // namespace detail

/// Handlers by name, filled by the application before it loads forms: a form file names
/// the handler of each assigned event (`OnNeedAppts = Form1NeedAppts`).
class TEventRegistry {
public:
  /// Adds (or replaces) a handler. Event is the event's std::function type:
  /// `Register<TNotifyEvent>("Form1Click", [](TObject*) {...})`.
  template <typename Event> void Register(const std::string& Name, Event Handler) {
    Add(Name, typeid(Event), std::any(std::move(Handler)));
  }
  /// Removes a handler; unknown names are ignored.
  void Unregister(const std::string& Name);
  bool Contains(const std::string& Name) const;

  /// The handler as an event value that remembers its name. Raises EFilerError
  /// "Unknown event handler 'X'" or "Event handler 'X' has a different signature".
  template <typename Event> Event Handler(const std::string& Name) const {
    using Sig = typename detail::FunctionSig<Event>::Type;
    const std::any& fn = Find(Name, typeid(Event));
    return Event(TNamedHandler<Sig>{Name, std::any_cast<const Event&>(fn)});
  }

private:
  void Add(const std::string& Name, std::type_index Type, std::any Handler);
  const std::any& Find(const std::string& Name, std::type_index Type) const;
  struct Entry {
    std::string Name;
    std::type_index Type;
    std::any Handler;
  };
  std::map<std::string, Entry> FHandlers; // by case-folded name
};

/// The registry the form reader uses when its options name none.
TEventRegistry& Handlers();

/// The name an event was bound under, or "" (unassigned, or bound in code without a name).
template <typename Sig> std::string HandlerName(const std::function<Sig>& Event) {
  if (auto* h = Event.template target<TNamedHandler<Sig>>()) return h->Name;
  return {};
}

/// An event value that carries a name without going through a registry (for handlers
/// assigned in code that should still be written to form files).
template <typename Sig> std::function<Sig> NamedHandler(std::string Name, std::function<Sig> Fn) {
  return std::function<Sig>(TNamedHandler<Sig>{std::move(Name), std::move(Fn)});
}

// ---------------------------------------------------------------------------------------
// The builder.

namespace detail {
template <typename T> struct IsTSet : std::false_type {};
template <typename E> struct IsTSet<TSet<E>> : std::true_type { using Enum = E; };
} // namespace detail

/// Declares the published properties of T, in published order. Each call adds one
/// property; `Stored` changes the one added last.
template <typename T> class TClassBuilder {
public:
  explicit TClassBuilder(TClassInfo& Info) : FInfo(Info) {}

  /// An integer property (any integral type but bool). Values outside the type's range
  /// are read errors. Without a default the value is always written.
  template <typename G, typename S> TClassBuilder& Int(std::string Name, G Get, S Set) {
    return AddInt(std::move(Name), Get, Set, std::nullopt);
  }
  template <typename G, typename S, typename D>
  TClassBuilder& Int(std::string Name, G Get, S Set, D Default) {
    return AddInt(std::move(Name), Get, Set,
                  std::optional<long long>(static_cast<long long>(Default)));
  }

  template <typename G, typename S> TClassBuilder& Bool(std::string Name, G Get, S Set) {
    return AddBool(std::move(Name), Get, Set, std::nullopt);
  }
  template <typename G, typename S>
  TClassBuilder& Bool(std::string Name, G Get, S Set, bool Default) {
    return AddBool(std::move(Name), Get, Set, std::optional<long long>(Default ? 1 : 0));
  }

  /// A colour (TColor, a 32-bit integer): written by name where the colour has one.
  template <typename G, typename S> TClassBuilder& Color(std::string Name, G Get, S Set) {
    return AddColor(std::move(Name), Get, Set, std::nullopt);
  }
  template <typename G, typename S, typename D>
  TClassBuilder& Color(std::string Name, G Get, S Set, D Default) {
    return AddColor(std::move(Name), Get, Set,
                    std::optional<long long>(static_cast<std::int32_t>(Default)));
  }

  template <typename G, typename S> TClassBuilder& String(std::string Name, G Get, S Set) {
    return AddString(std::move(Name), Get, Set, std::nullopt);
  }
  template <typename G, typename S>
  TClassBuilder& String(std::string Name, G Get, S Set, std::string Default) {
    return AddString(std::move(Name), Get, Set, std::optional<std::string>(std::move(Default)));
  }

  template <typename G, typename S> TClassBuilder& Float(std::string Name, G Get, S Set) {
    return AddFloat(TPropKind::pkFloat, std::move(Name), Get, Set, std::nullopt);
  }
  template <typename G, typename S>
  TClassBuilder& Float(std::string Name, G Get, S Set, double Default) {
    return AddFloat(TPropKind::pkFloat, std::move(Name), Get, Set, std::optional<double>(Default));
  }
  /// A TDateTime, TDate or TTime value.
  template <typename G, typename S> TClassBuilder& DateTime(std::string Name, G Get, S Set) {
    return AddFloat(TPropKind::pkDateTime, std::move(Name), Get, Set, std::nullopt);
  }
  template <typename G, typename S>
  TClassBuilder& DateTime(std::string Name, G Get, S Set, double Default) {
    return AddFloat(TPropKind::pkDateTime, std::move(Name), Get, Set,
                    std::optional<double>(Default));
  }

  /// An enumeration value, written by its identifier (see RegisterEnum).
  template <typename G, typename S> TClassBuilder& Enum(std::string Name, G Get, S Set) {
    return AddEnum(std::move(Name), Get, Set, std::nullopt);
  }
  template <typename G, typename S, typename D>
  TClassBuilder& Enum(std::string Name, G Get, S Set, D Default) {
    return AddEnum(std::move(Name), Get, Set,
                   std::optional<long long>(static_cast<long long>(Default)));
  }

  /// A TSet of a registered enumeration, written as [ident, ident].
  template <typename G, typename S> TClassBuilder& Set(std::string Name, G Get, S Set) {
    return AddSet(std::move(Name), Get, Set, std::nullopt);
  }
  template <typename G, typename S, typename D>
  TClassBuilder& Set(std::string Name, G Get, S Set, D Default) {
    using V = Value<G>;
    return AddSet(std::move(Name), Get, Set,
                  std::optional<long long>(static_cast<long long>(V(Default).Bits())));
  }

  /// An owned persistent sub-object (settings object, font): its own published properties
  /// are written as Name.Prop lines and read into the object in place. Get returns a
  /// pointer to it.
  template <typename G> TClassBuilder& Object(std::string Name, G Get) {
    return AddObject(TPropKind::pkObject, std::move(Name), Get);
  }
  /// An owned TCollection: written when it has items; reading replaces the items.
  template <typename G> TClassBuilder& Collection(std::string Name, G Get) {
    return AddObject(TPropKind::pkCollection, std::move(Name), Get);
  }
  /// An owned TStringList: written when it has strings; reading replaces the strings.
  template <typename G> TClassBuilder& Strings(std::string Name, G Get) {
    return AddObject(TPropKind::pkStrings, std::move(Name), Get);
  }

  /// A reference to another component (Get returns C*, Set takes C*). Written by name;
  /// resolved once the whole file is read. Without a default, a null reference is not
  /// written.
  template <typename G, typename S> TClassBuilder& Ref(std::string Name, G Get, S Set) {
    using P = Value<G>;
    static_assert(std::is_pointer_v<P>, "a reference getter returns a pointer");
    using C = std::remove_cv_t<std::remove_pointer_t<P>>;
    static_assert(std::is_base_of_v<TComponent, C>, "references point to components");
    TPropInfo p = Base(std::move(Name), TPropKind::pkReference, typeid(C));
    p.GetRef = [Get](const TPersistent& o) -> TComponent* {
      return const_cast<C*>(static_cast<const C*>(std::invoke(Get, Self(o))));
    };
    p.SetRef = [Set](TPersistent& o, TComponent* v) {
      C* c = v ? dynamic_cast<C*>(v) : nullptr;
      if (v && !c) return false;
      std::invoke(Set, Self(o), c);
      return true;
    };
    p.AcceptsRef = [](const TComponent* v) { return !v || dynamic_cast<const C*>(v) != nullptr; };
    p.RefClassName = TypeNameOf(typeid(C));
    return Add(std::move(p));
  }

  /// An event held in a std::function data member (`&T::OnNeedAppts`).
  template <typename Sig> TClassBuilder& Event(std::string Name, std::function<Sig> T::*Member) {
    return Event(
        std::move(Name), [Member](const T& t) -> const std::function<Sig>& { return t.*Member; },
        [Member](T& t, std::function<Sig> v) { t.*Member = std::move(v); });
  }
  /// An event read and written through accessors.
  template <typename G, typename S> TClassBuilder& Event(std::string Name, G Get, S Set) {
    using E = Value<G>;
    using Sig = typename detail::FunctionSig<E>::Type;
    TPropInfo p = Base(std::move(Name), TPropKind::pkEvent, typeid(E));
    p.GetHandlerName = [Get](const TPersistent& o) {
      return HandlerName<Sig>(std::invoke(Get, Self(o)));
    };
    p.BindHandler = [Set](TPersistent& o, const TEventRegistry& r, const std::string& n) {
      std::invoke(Set, Self(o), n.empty() ? E() : r.template Handler<E>(n));
    };
    p.AddNoOpHandler = [](TEventRegistry& r, const std::string& n) {
      r.Register<E>(n, E(detail::NoOpHandler<Sig>{}));
    };
    return Add(std::move(p));
  }

  /// The property added last is written only when Pred(object) is true.
  template <typename P> TClassBuilder& Stored(P Pred) {
    if (TPropInfo* p = FInfo.LastProperty())
      p->Stored = [Pred](const TPersistent& o) {
        return static_cast<bool>(std::invoke(Pred, Self(o)));
      };
    return *this;
  }
  /// The property added last is always (true) or never (false) written.
  TClassBuilder& Stored(bool Value) {
    if (TPropInfo* p = FInfo.LastProperty())
      p->Stored = [Value](const TPersistent&) { return Value; };
    return *this;
  }

  /// What a component of T does when a file nests it in another component's `object`
  /// (see TClassInfo::SetParentComponent): Step(Child, Parent).
  template <typename F> TClassBuilder& ParentComponent(F Step) {
    static_assert(std::is_base_of_v<TComponent, T>, "only components nest");
    FInfo.SetParentComponentStep(
        [Step](TComponent& Child, TComponent& Parent) { Step(static_cast<T&>(Child), Parent); });
    return *this;
  }

  /// Leaves the base class's property Name out of T's table: T does not publish it, so
  /// T's form files neither write nor read it.
  TClassBuilder& Unpublish(std::string Name) {
    FInfo.Unpublish(std::move(Name));
    return *this;
  }

  /// Which components a file nests in a T's `object`, in order (see
  /// TClassInfo::Children): Step(const T&) returns them.
  template <typename F> TClassBuilder& Children(F Step) {
    static_assert(std::is_base_of_v<TComponent, T>, "only components nest");
    FInfo.SetChildrenStep([Step](const TComponent& C) -> std::vector<const TComponent*> {
      return Step(static_cast<const T&>(C));
    });
    return *this;
  }

  /// Narrows the integer property added last to Min ... Max (within its type's range):
  /// other values in a file are read errors instead of reaching the setter.
  TClassBuilder& Range(long long Min, long long Max) {
    if (TPropInfo* p = FInfo.LastProperty(); p && p->Kind == TPropKind::pkInteger) {
      p->Min = std::max(p->Min, Min);
      p->Max = std::min(p->Max, Max);
    }
    return *this;
  }

private:
  template <typename G> using Value = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;

  static const T& Self(const TPersistent& o) { return static_cast<const T&>(o); }
  static T& Self(TPersistent& o) { return static_cast<T&>(o); }

  TPropInfo Base(std::string Name, TPropKind Kind, std::type_index Type) {
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = Kind;
    p.Type = Type;
    return p;
  }
  TClassBuilder& Add(TPropInfo p) {
    FInfo.AddProperty(std::move(p));
    return *this;
  }

  template <typename G, typename S>
  TClassBuilder& AddInt(std::string Name, G Get, S Set, std::optional<long long> Default) {
    using V = Value<G>;
    static_assert(std::is_integral_v<V> && !std::is_same_v<V, bool>, "Int takes integers");
    TPropInfo p = Base(std::move(Name), TPropKind::pkInteger, typeid(V));
    p.GetOrd = [Get](const TPersistent& o) {
      return static_cast<long long>(std::invoke(Get, Self(o)));
    };
    p.SetOrd = [Set](TPersistent& o, long long v) { std::invoke(Set, Self(o), static_cast<V>(v)); };
    p.Min = static_cast<long long>(std::numeric_limits<V>::min());
    p.Max = static_cast<unsigned long long>(std::numeric_limits<V>::max()) >
                    static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                ? std::numeric_limits<long long>::max()
                : static_cast<long long>(std::numeric_limits<V>::max());
    p.OrdDefault = Default;
    return Add(std::move(p));
  }

  template <typename G, typename S>
  TClassBuilder& AddBool(std::string Name, G Get, S Set, std::optional<long long> Default) {
    TPropInfo p = Base(std::move(Name), TPropKind::pkBoolean, typeid(bool));
    p.GetOrd = [Get](const TPersistent& o) -> long long {
      return std::invoke(Get, Self(o)) ? 1 : 0;
    };
    p.SetOrd = [Set](TPersistent& o, long long v) { std::invoke(Set, Self(o), v != 0); };
    p.Min = 0;
    p.Max = 1;
    p.OrdDefault = Default;
    return Add(std::move(p));
  }

  template <typename G, typename S>
  TClassBuilder& AddColor(std::string Name, G Get, S Set, std::optional<long long> Default) {
    TPropInfo p = Base(std::move(Name), TPropKind::pkColor, typeid(std::int32_t));
    p.GetOrd = [Get](const TPersistent& o) {
      return static_cast<long long>(static_cast<std::int32_t>(std::invoke(Get, Self(o))));
    };
    p.SetOrd = [Set](TPersistent& o, long long v) {
      std::invoke(Set, Self(o), static_cast<std::int32_t>(v));
    };
    p.Min = std::numeric_limits<std::int32_t>::min();
    p.Max = std::numeric_limits<std::int32_t>::max();
    p.OrdDefault = Default;
    return Add(std::move(p));
  }

  template <typename G, typename S>
  TClassBuilder& AddString(std::string Name, G Get, S Set, std::optional<std::string> Default) {
    TPropInfo p = Base(std::move(Name), TPropKind::pkString, typeid(std::string));
    p.GetString = [Get](const TPersistent& o) { return std::string(std::invoke(Get, Self(o))); };
    p.SetString = [Set](TPersistent& o, const std::string& v) { std::invoke(Set, Self(o), v); };
    p.StringDefault = std::move(Default);
    return Add(std::move(p));
  }

  template <typename G, typename S>
  TClassBuilder& AddFloat(TPropKind Kind, std::string Name, G Get, S Set,
                          std::optional<double> Default) {
    using V = Value<G>;
    static_assert(std::is_floating_point_v<V>, "Float and DateTime take floating-point values");
    TPropInfo p = Base(std::move(Name), Kind, typeid(V));
    p.GetFloat = [Get](const TPersistent& o) {
      return static_cast<double>(std::invoke(Get, Self(o)));
    };
    p.SetFloat = [Set](TPersistent& o, double v) { std::invoke(Set, Self(o), static_cast<V>(v)); };
    p.FloatDefault = Default;
    return Add(std::move(p));
  }

  template <typename G, typename S>
  TClassBuilder& AddEnum(std::string Name, G Get, S Set, std::optional<long long> Default) {
    using V = Value<G>;
    static_assert(std::is_enum_v<V>, "Enum takes enumeration values");
    TPropInfo p = Base(std::move(Name), TPropKind::pkEnum, typeid(V));
    p.GetOrd = [Get](const TPersistent& o) {
      return static_cast<long long>(std::invoke(Get, Self(o)));
    };
    p.SetOrd = [Set](TPersistent& o, long long v) { std::invoke(Set, Self(o), static_cast<V>(v)); };
    p.Min = 0;
    p.Max = std::numeric_limits<long long>::max();
    p.OrdDefault = Default;
    return Add(std::move(p));
  }

  template <typename G, typename S>
  TClassBuilder& AddSet(std::string Name, G Get, S Set, std::optional<long long> Default) {
    using V = Value<G>;
    static_assert(detail::IsTSet<V>::value, "Set takes TSet values");
    using E = typename detail::IsTSet<V>::Enum;
    TPropInfo p = Base(std::move(Name), TPropKind::pkSet, typeid(E));
    p.GetOrd = [Get](const TPersistent& o) {
      return static_cast<long long>(std::invoke(Get, Self(o)).Bits());
    };
    p.SetOrd = [Set](TPersistent& o, long long v) {
      std::invoke(Set, Self(o), V::FromBits(static_cast<std::uint64_t>(v)));
    };
    p.OrdDefault = Default;
    return Add(std::move(p));
  }

  template <typename G> TClassBuilder& AddObject(TPropKind Kind, std::string Name, G Get) {
    using P = std::remove_cvref_t<std::invoke_result_t<G, T&>>;
    static_assert(std::is_pointer_v<P>, "an object getter returns a pointer");
    using C = std::remove_cv_t<std::remove_pointer_t<P>>;
    static_assert(std::is_base_of_v<TPersistent, C>, "sub-objects are persistent");
    if constexpr (std::is_base_of_v<TStringList, C> || std::is_base_of_v<TCollection, C>)
      if (Kind == TPropKind::pkObject)
        Kind = std::is_base_of_v<TStringList, C> ? TPropKind::pkStrings : TPropKind::pkCollection;
    TPropInfo p = Base(std::move(Name), Kind, typeid(C));
    p.GetObject = [Get](TPersistent& o) -> TPersistent* {
      return const_cast<C*>(static_cast<const C*>(std::invoke(Get, Self(o))));
    };
    return Add(std::move(p));
  }

  TClassInfo& FInfo;
};

/// Registers T (derived from Base; Base = void for a root class) under its class name
/// (or Name) and returns the builder for its published properties. A component class
/// constructible from its owner gets a factory. Call it once per class, at start-up (a
/// namespace-scope initializer beside the class) or from a registration function.
template <typename T, typename Base = void> TClassBuilder<T> RegisterClass(std::string Name = {}) {
  static_assert(std::is_base_of_v<TPersistent, T>, "form files hold persistent objects");
  static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>, "Base must be a base of T");
  TClassInfo::TFactory factory;
  if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T> &&
                CanNew<T, TComponent*>)
    factory = [](TComponent* Owner) -> TComponent* { return New<T>(Owner); };
  std::optional<std::type_index> base;
  if constexpr (!std::is_void_v<Base>) base = std::type_index(typeid(Base));
  auto info = std::make_unique<TClassInfo>(
      Name.empty() ? TypeNameOf(typeid(T)) : std::move(Name), typeid(T), base, std::move(factory),
      [](const TPersistent* o) { return dynamic_cast<const T*>(o) != nullptr; },
      std::is_base_of_v<TComponent, T>);
  return TClassBuilder<T>(RegisterClassInfo(std::move(info)));
}

} // namespace korva::host
