// TReader: reads text form files into components.
#pragma once

#include "host/core/Component.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/FormText.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korva::host {

/// What a read may use besides the file.
struct TReadOptions {
  /// Where event handler names are looked up (null: the global `Handlers()`).
  const TEventRegistry* Handlers = nullptr;
  /// Other top-level components that references may name (`DataModule1.Server1`):
  /// a reference is looked for in the tree being read first, then here by the root's name.
  std::vector<TComponent*> Roots;
};

/// Reads the text form format. Every component of the tree is in the loading state
/// (csLoading, csReading) before its first property is applied; properties are applied
/// in file order, nested objects create owned components (or read into an owned component
/// of that name that already exists); after the whole file, references are resolved by
/// name, in file order (in the tree, then in the options' roots, then from the top-level
/// owner of the component read into), then `Loaded` is called on every component of the
/// tree, in creation order (the root first). Errors are EReadError naming the line and the
/// property.
class TReader {
public:
  explicit TReader(TReadOptions Options = {});

  /// Creates the file's root component (of the class the file names, owned by nobody) and
  /// everything in it. On any error nothing of it remains and the exception passes on.
  std::unique_ptr<TComponent> ReadNew(std::string_view Text);

  /// Reads a file into an existing component of the file's class (or a class derived
  /// from it). Root keeps its name unless it has none. Before Root is touched the file is
  /// parsed and, when Root's class can be created, read once into a scratch instance and
  /// Loaded there (with no handlers bound and no references set), so that malformed
  /// files, unknown classes and properties, wrong or out-of-range values, unresolvable
  /// references and failed setter or Loaded checks leave Root as it was. A failure
  /// that only Root itself shows (a setter that refuses a value given Root's state) ends
  /// the read with the properties before the failing line applied, the components this
  /// read created freed, and `Loaded` called on the rest so that nothing stays loading.
  void ReadInto(TComponent& Root, std::string_view Text);

  /// The component that a dotted reference path names: relative to Root (its owned
  /// components, then Root itself by its name), then the roots given. Null when none.
  static TComponent* FindComponentPath(const TComponent& Root, std::string_view Path,
                                       const std::vector<TComponent*>& Roots);

  /// True while C belongs to the scratch copy that ReadInto checks a file on. A setter
  /// whose effect reaches beyond the component (showing a window) leaves it out there.
  static bool IsCheckCopy(const TComponent& C);

private:
  struct Session;
  struct Context;
  void MarkLoading(Session& S, TComponent& C, bool Created, int Line);
  void ReadObject(Session& S, TComponent& C, const TClassInfo& Info, const TFormObject& Node);
  void ReadChild(Session& S, TComponent& Parent, const TFormObject& Node);
  void ApplyProperty(Session& S, TPersistent& Obj, const TClassInfo& Info,
                     const TFormProperty& Prop, const Context& Ctx);
  void ApplyValue(Session& S, TPersistent& Obj, const TPropInfo& P, const TFormValue& V, int Line,
                  const std::string& Name, const Context& Ctx);
  TComponent* Resolve(const Session& S, const std::string& Path) const;
  void ResolveReferences(Session& S);
  void CallLoaded(Session& S);
  void Abandon(Session& S);

  TReadOptions FOptions;
  /// The scratch read in progress, if any (everything runs on one thread).
  static const Session* CheckSession;
};

} // namespace korva::host
