// TStringList: an ordered list of strings, each with an object slot.
#pragma once

#include "host/core/Object.h"

#include <string>
#include <vector>

namespace korva::host {

/// Strings with an object reference each (not owned), searched front to back. `IndexOf`
/// ignores letter case by default, non-ASCII letters included. `OnChanging` runs before
/// and `OnChange` after every change, or once around a `BeginUpdate`/`EndUpdate` pair.
class TStringList : public TPersistent {
public:
  TStringList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  /// The Index-th string; raises EStringListError "List index out of bounds (N)".
  const std::string& Strings(int Index) const;
  void SetStrings(int Index, const std::string& S);
  TObject* Objects(int Index) const;
  void SetObjects(int Index, TObject* AObject);

  int Add(const std::string& S) { return AddObject(S, nullptr); }
  int AddObject(const std::string& S, TObject* AObject);
  void Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }
  virtual void InsertObject(int Index, const std::string& S, TObject* AObject);
  virtual void Delete(int Index);
  virtual void Clear();
  /// Moves the string and its object from CurIndex to NewIndex (one change).
  virtual void Move(int CurIndex, int NewIndex);
  void Exchange(int Index1, int Index2);

  /// First index of S (compared as `CaseSensitive` says), or -1.
  virtual int IndexOf(const std::string& S) const;
  int IndexOfObject(const TObject* AObject) const;

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }

  /// The strings one a line, each ended by a line break ("\r\n" or "\n" are read).
  std::string Text() const;
  void SetText(const std::string& Value);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  /// From another string list: strings and objects. Other sources go to the base.
  void Assign(const TPersistent* Source) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  /// Equality of the strings (not the objects), in order.
  bool Equals(const TStringList& Other) const;

protected:
  virtual void Changed();
  virtual void Changing();
  void CheckIndex(int Index, bool AllowEnd = false) const;

private:
  struct Item {
    std::string S;
    TObject* Obj;
  };
  std::vector<Item> FItems;
  bool FCaseSensitive = false;
  int FUpdateCount = 0;
};

} // namespace korva::host
