// TCustomImageMap: the named pictures of the server's CustomImages on one appointment.
#pragma once

#include "host/core/Object.h"
#include "server/KORVAServerFwd.h"

#include <string>
#include <vector>

namespace korva {

/// Entries (name, picture index in `CustomImages`) in the order added; no two names equal
/// without regard to letter case. Adding, deleting and clearing ask the server to refresh
/// the clients that show the appointment.
class TCustomImageMap : public TObject {
public:
  /// Raises "Could not create CustomImageMap.  Appointment not assigned" for null.
  explicit TCustomImageMap(TKORVAAppt* Appt);

  TKORVAAppt* Appt() const { return FAppt; }
  int Count() const { return static_cast<int>(FEntries.size()); }
  /// Picture index / name of entry Index; raises EListError outside the list.
  int GetImage(int Index) const;
  /// Replaces the picture index of entry Index, without a refresh.
  void SetImage(int Index, int Value);
  const std::string& GetImageName(int Index) const;
  /// Appends (Name, ImageIndex) unless the name is present; then `Change`.
  void Add(const std::string& Name, int ImageIndex);
  /// Removes entry Index, then `Change`.
  void Delete(int Index);
  /// Moves an entry, without a refresh.
  void Move(int CurIndex, int NewIndex);
  /// Position of the entry with Name, -1 when absent.
  int FindMapIndex(const std::string& Name) const;
  /// Picture index of the entry with Name, -1 when absent.
  int FindImageIndex(const std::string& Name) const;
  /// Removes every entry, then one `Change`.
  void Clear();
  /// Replaces the entries by Source's (one `Change` per entry, then one more).
  virtual void Assign(const TCustomImageMap* Source);
  /// `Server->RefreshConnections(Appt)` when the appointment has a server.
  void Change();

private:
  void Check(int Index) const;
  struct TEntry {
    std::string Name;
    int Image;
  };
  std::vector<TEntry> FEntries;
  TKORVAAppt* FAppt;
};

} // namespace korva
