// TStateImageMap: which picture of the server's StateImages stands for each state.
#pragma once

#include "host/core/Object.h"
#include "server/KORVAServerFwd.h"

#include <array>

namespace korva {

/// Five picture indexes into the server's `StateImages`, one per `TStatePic`; -1 means no
/// picture. Every change asks the server to refresh all clients, except while the server
/// is read from a form file or designed, and between `BeginUpdate` and `EndUpdate`.
class TStateImageMap : public host::TPersistent {
public:
  explicit TStateImageMap(TKORVAServer* Server);

  int GetImage(TStatePic Pic) const { return FImages[static_cast<int>(Pic)]; }
  /// Values below -1 become -1; an equal value does nothing.
  void SetImage(TStatePic Pic, int Value);
  int AlarmEnabled() const { return GetImage(spAlarmEnabled); }
  void SetAlarmEnabled(int Value) { SetImage(spAlarmEnabled, Value); }
  int AlarmDisabled() const { return GetImage(spAlarmDisabled); }
  void SetAlarmDisabled(int Value) { SetImage(spAlarmDisabled, Value); }
  int Shared() const { return GetImage(spShared); }
  void SetShared(int Value) { SetImage(spShared, Value); }
  int Recurring() const { return GetImage(spRecurring); }
  void SetRecurring(int Value) { SetImage(spRecurring, Value); }
  int Modified() const { return GetImage(spModified); }
  void SetModified(int Value) { SetImage(spModified, Value); }
  TKORVAServer* Server() const { return FServer; }

  /// Refreshes the server's clients unless suppressed (see the class comment).
  void Change();
  /// Holds back `Change` until `EndUpdate` (no nesting count).
  void BeginUpdate() { FUpdating = true; }
  void EndUpdate();
  bool Updating() const { return FUpdating; }
  /// All five -1, then `Change`.
  void Clear();
  /// From another state map: the five values, then `Change`. Other sources go to the base.
  void Assign(const host::TPersistent* Source) override;

private:
  std::array<int, 5> FImages{-1, -1, -1, -1, -1};
  TKORVAServer* FServer;
  bool FUpdating = false;
};

} // namespace korva
