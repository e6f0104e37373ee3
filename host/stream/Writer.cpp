/*
 * Produces form text by walking a component tree depth first and appending finished lines to one
 * buffer. Each component opens a block, writes its own properties, then its children, then closes
 * the block; sub-objects, collections and string lists are expanded on the way. The root is
 * remembered for the whole walk because the spelling of a reference depends on whether its target
 * lies inside that tree. Any error ends the walk with an exception.
 */
#include "host/stream/Writer.h"

#include "host/core/Collection.h"
#include "host/core/StringList.h"
#include "host/stream/FormText.h"
#include "host/stream/Reader.h"
#include "host/stream/ValueText_p.h"

#include <cmath>

namespace korva::host {

std::string TWriter::Write(const TComponent& Root) {
  FRoot = &Root;
  // An earlier call that ended in an exception may have left part of its text here.
  FOut.clear();
  WriteComponent(Root, 0);
  return std::move(FOut);
}

void TWriter::Line(int Indent, const std::string& Text) {
  FOut.append(static_cast<std::size_t>(Indent) * 2, ' ');
  FOut += Text;
  FOut += '\n';
}

void TWriter::WriteComponent(const TComponent& C, int Indent) {
  const TClassInfo* info = ClassInfoOf(&C);
  if (!info) throw EFilerError("Class " + C.ClassName() + " is not registered for form files");
  // A TPanel named Panel1 opens with "object Panel1: TPanel", one without a name with "object
  // TPanel".
  Line(Indent, "object " + (C.Name().empty() ? info->Name() : C.Name() + ": " + info->Name()));
  WriteProperties(C, *info, "", Indent + 1);
  // A child of an unregistered class is skipped along with everything it owns, whereas the same
  // condition on the root raises the error above.
  for (const TComponent* child : info->Children(C))
    if (ClassInfoOf(child)) WriteComponent(*child, Indent + 1);
  Line(Indent, "end");
}

void TWriter::WriteProperties(const TPersistent& Obj, const TClassInfo& Info,
                              const std::string& Prefix, int Indent) {
  for (const TPropInfo* p : Info.Properties()) {
    // A property without a predicate goes on to WriteProperty, which may still drop it for being
    // at its default.
    if (p->Stored && !p->Stored(Obj)) continue;
    WriteProperty(Obj, *p, Prefix + p->Name, Indent);
  }
}

void TWriter::WriteProperty(const TPersistent& Obj, const TPropInfo& P, const std::string& Name,
                            int Indent) {
  TPersistent& obj = const_cast<TPersistent&>(Obj); // object getters are not const
  switch (P.Kind) {
  case TPropKind::pkInteger:
  case TPropKind::pkBoolean:
  case TPropKind::pkColor:
  case TPropKind::pkEnum:
  case TPropKind::pkSet: {
    long long v = P.GetOrd(Obj);
    if (P.OrdDefault && *P.OrdDefault == v) return;
    Line(Indent, Name + " = " + stream_detail::OrdinalText(P, v, Name));
    return;
  }
  case TPropKind::pkFloat:
  case TPropKind::pkDateTime: {
    double v = P.GetFloat(Obj);
    // Compared bit for bit in effect: -0 differs from a default of 0, and NAN from itself.
    if (P.FloatDefault && *P.FloatDefault == v && std::signbit(*P.FloatDefault) == std::signbit(v))
      return;
    Line(Indent, Name + " = " + FormatFloat(v));
    return;
  }
  case TPropKind::pkString: {
    std::string v = P.GetString(Obj);
    if (P.StringDefault && *P.StringDefault == v) return;
    try {
      // The quoting error does not say which property it concerns, so the name is put in front
      // before it is passed on.
      Line(Indent, Name + " = " + QuoteString(v));
    } catch (const EFilerError& e) {
      throw EFilerError("Property " + Name + ": " + e.Message());
    }
    return;
  }
  case TPropKind::pkObject: {
    TPersistent* sub = P.GetObject(obj);
    if (!sub) return;
    const TClassInfo* info = ClassInfoOf(sub, FindClassInfo(P.Type));
    if (!info)
      throw EFilerError("Property " + Name + ": class " + sub->ClassName() + " is not registered");
    // A sub-object gets no block of its own: its properties follow at the same indentation under
    // dotted names such as Font.Height. If all of them are left out, no line shows that the object
    // exists.
    WriteProperties(*sub, *info, Name + ".", Indent);
    return;
  }
  case TPropKind::pkCollection: {
    auto* coll = dynamic_cast<TCollection*>(P.GetObject(obj));
    // Without a predicate an empty collection counts as the default. With one, WriteProperties has
    // already had its yes, so the emptiness is written out as <>.
    if (!coll || (!P.Stored && coll->Count() == 0)) return;
    if (coll->Count() == 0) {
      Line(Indent, Name + " = <>");
      return;
    }
    Line(Indent, Name + " = <");
    for (int i = 0; i < coll->Count(); ++i) {
      TCollectionItem* item = coll->Items(i);
      const TClassInfo* info = ClassInfoOf(item);
      if (!info)
        throw EFilerError("Property " + Name + ": item class " + item->ClassName() +
                          " is not registered");
      Line(Indent + 1, "item");
      // The prefix starts afresh, since names inside an item are relative to the item.
      WriteProperties(*item, *info, "", Indent + 2);
      Line(Indent + 1, "end");
    }
    Line(Indent, ">");
    return;
  }
  case TPropKind::pkStrings: {
    auto* list = dynamic_cast<TStringList*>(P.GetObject(obj));
    if (!list || (!P.Stored && list->Count() == 0)) return;
    if (list->Count() == 0) {
      Line(Indent, Name + " = ()");
      return;
    }
    Line(Indent, Name + " = (");
    for (int i = 0; i < list->Count(); ++i) {
      try {
        Line(Indent + 1, QuoteString(list->Strings(i)));
      } catch (const EFilerError& e) {
        throw EFilerError("Property " + Name + ": " + e.Message());
      }
    }
    Line(Indent, ")");
    return;
  }
  case TPropKind::pkReference: {
    TComponent* c = P.GetRef(Obj);
    if (!c) {
      // Nil is spelled out only for a property whose predicate asked for it; otherwise it is the
      // silent default.
      if (P.Stored) Line(Indent, Name + " = nil");
      return;
    }
    // A component without a name is not in any file either: the link to it was made in
    // code and is left to the code, as the property's value is when the file is read.
    if (const std::optional<std::string> path = ReferencePath(c))
      Line(Indent, Name + " = " + *path);
    return;
  }
  case TPropKind::pkEvent: {
    std::string handler = P.GetHandlerName(Obj);
    if (!handler.empty()) Line(Indent, Name + " = " + handler);
    return;
  }
  }
}

std::optional<std::string> TWriter::ReferencePath(const TComponent* C) const {
  // A component inside the tree being written is named relative to its root (the root by
  // its own name); any other by its full path from its top-level owner.
  std::vector<const TComponent*> chain;
  bool inTree = false;
  for (const TComponent* c = C; c; c = c->Owner()) {
    if (c == FRoot && c != C) {
      inTree = true;
      break;
    }
    chain.push_back(c);
    if (c == FRoot) {
      inTree = true;
      break;
    }
  }
  std::string path;
  // The chain runs from C outwards, so it is read backwards. If the root Form1 owns Panel1, which
  // owns Edit1, then Edit1 gives "Panel1.Edit1" and the root itself gives "Form1".
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->Name().empty()) return std::nullopt;
    if (!path.empty()) path += '.';
    path += (*it)->Name();
  }
  // Resolves the path from the root and insists on getting C back, so a duplicate name cannot
  // silently redirect the link.
  if (inTree && TReader::FindComponentPath(*FRoot, path, {}) != C)
    throw EFilerError("The reference " + path + " does not name one component unambiguously");
  return path;
}

} // namespace korva::host
