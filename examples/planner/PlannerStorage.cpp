#include "PlannerStorage.h"

#include "PgStore.h"
#include "PlannerStore.h"

#include <korva/host/core/Text.h>
#include <korva/server/KORVAServer.h>

#include <poll.h>

#include <algorithm>
#include <utility>

namespace planner {

namespace h = korva::host;

TPlannerStorage::~TPlannerStorage() = default;

int TPlannerStorage::KnownVersion(const std::string& ID) const {
  auto it = FVersions.find(h::FoldCase(ID));
  return it == FVersions.end() ? 0 : it->second;
}

void TPlannerStorage::SetKnownVersion(const std::string& ID, int Version) {
  if (Version == 0)
    FVersions.erase(h::FoldCase(ID));
  else
    FVersions[h::FoldCase(ID)] = Version;
}

void TPlannerStorage::HoldVersion(const std::string& ID) {
  FHeld.try_emplace(h::FoldCase(ID), KnownVersion(ID));
}

bool TPlannerStorage::Holds(const std::string& ID) const {
  return FHeld.count(h::FoldCase(ID)) != 0;
}

int TPlannerStorage::WriteVersion(const std::string& ID) const {
  auto it = FHeld.find(h::FoldCase(ID));
  return it == FHeld.end() ? KnownVersion(ID) : it->second;
}

EPlannerConflict TPlannerStorage::Conflict(const std::string& ID, const TApptRow* Current) {
  if (!Current)
    return EPlannerConflict("The appointment was deleted by someone else meanwhile; your change "
                            "to it was not written.",
                            ID);
  return EPlannerConflict("The appointment \"" + Current->Description +
                              "\" was changed by someone else meanwhile; your change was not "
                              "written. The planner now shows it as it is stored.",
                          ID);
}

TPlannerStorage::TUndo TPlannerStorage::Snapshot(const std::string& ID) {
  TUndo undo;
  undo.ID = ID;
  try {
    undo.Existed = Find(ID, undo.Before);
    undo.Valid = true;
  } catch (const EPlannerOffline&) {
    // Unreachable now: the change waits for the database, without an undo.
  }
  return undo;
}

int TPlannerStorage::Put(const TApptRow& Row) {
  TUndo undo = Snapshot(Row.ID);
  const int version = Write(Row);
  SetKnownVersion(Row.ID, version);
  undo.After = version;
  FUndo = std::move(undo); // only once the change is written
  return version;
}

void TPlannerStorage::PutAll(const std::vector<TApptRow>& Rows) {
  WriteAll(Rows);
  FUndo = TUndo(); // the last change is no longer the one the undo would put back
}

void TPlannerStorage::Remove(const std::string& ID, int Version) {
  TUndo undo = Snapshot(ID);
  Erase(ID, Version);
  SetKnownVersion(ID, 0);
  FUndo = std::move(undo);
}

std::string TPlannerStorage::UndoLastChange() {
  if (!FUndo.Valid) return {};
  try {
    if (FUndo.Existed) {
      TApptRow row = FUndo.Before;
      row.Version = FUndo.After; // over what the change stored, not over someone else's
      SetKnownVersion(row.ID, Write(row));
    } else {
      Erase(FUndo.ID, FUndo.After);
      SetKnownVersion(FUndo.ID, 0);
    }
  } catch (const EPlannerConflict&) {
    FUndo.Valid = false; // it would be refused again
    throw;
  }
  FUndo.Valid = false;
  return FUndo.ID;
}

TApptRow TPlannerStorage::RowOf(const korva::TKORVAAppt& Appt) {
  TApptRow row;
  row.ID = Appt.ID();
  row.Start = Appt.StartDateTime();
  row.End = Appt.EndDateTime();
  row.Description = Appt.Description();
  row.Color = Appt.Color();
  row.AlarmEnabled = Appt.AlarmEnabled();
  row.AlarmAdvance = Appt.AlarmAdvance();
  for (int i = 0; i < Appt.ScheduleCount(); ++i) row.Resources.push_back(Appt.GetSchedule(i));
  return row;
}

void TPlannerStorage::Apply(const TApptRow& Row, korva::TKORVAAppt& Appt) {
  Appt.SetStartEnd(Row.Start, Row.Start, Row.End, Row.End);
  Appt.SetDescription(Row.Description);
  Appt.SetColor(Row.Color);
  Appt.SetAlarmEnabled(Row.AlarmEnabled);
  Appt.SetAlarmAdvance(Row.AlarmAdvance);
  Appt.AssignSchedules(Row.Resources);
  SetKnownVersion(Row.ID, Row.Version);
}

namespace {

/// Reads Appt again after the database refused a write of it, so that the user sees what
/// is stored; the refusal is what the user is told, not a failure of this reading.
void ShowStored(korva::TKORVAAppt& Appt) {
  try {
    Appt.Refresh();
  } catch (const EPlannerStore&) {
  }
}

} // namespace

void TPlannerStorage::Connect(korva::TKORVAServer& Server) {
  korva::TKORVAServer* server = &Server;
  FServer = server;
  Server.OnNeedAppts = [this, server](h::TObject*, korva::TKORVASched* Sched) {
    for (const TApptRow& row : Load(Sched->SchedName(), Sched->SchedDate())) {
      korva::TKORVAAppt* appt = nullptr;
      bool isNew = false;
      server->RequestAppt(row.ID, appt, isNew); // met again on each day of a long one
      if (isNew) Apply(row, *appt);
    }
  };
  // A schedule read again: its rows as stored now, for appointments in memory too. While
  // the database cannot be reached, what is shown stays.
  Server.OnRefreshSched = [this, server](h::TObject*, korva::TKORVASched* Sched) {
    if (!Online()) return;
    std::vector<std::string> shown;
    for (int i = 0; i < Sched->ApptCount(); ++i) shown.push_back(Sched->GetAppt(i)->ID());
    const std::vector<TApptRow> rows = Load(Sched->SchedName(), Sched->SchedDate());
    for (const TApptRow& row : rows) {
      korva::TKORVAAppt* appt = nullptr;
      bool isNew = false;
      server->RequestAppt(row.ID, appt, isNew);
      Apply(row, *appt);
    }
    // Those it showed that are stored elsewhere now, or no longer at all.
    for (const std::string& id : shown) {
      bool kept = false;
      for (const TApptRow& row : rows) kept = kept || h::SameText(row.ID, id);
      korva::TKORVAAppt* appt = kept ? nullptr : server->FindAppt(id);
      if (!appt) continue;
      TApptRow row;
      if (Find(id, row)) {
        Apply(row, *appt);
      } else {
        appt->DeleteApptNotification();
        SetKnownVersion(id, DeletedVersion);
      }
    }
  };
  Server.OnRefreshAppt = [this](h::TObject*, korva::TKORVAAppt* Appt) {
    if (!Online()) return;
    TApptRow row;
    if (Find(Appt->ID(), row)) {
      Apply(row, *Appt);
    } else {
      Appt->DeleteApptNotification(); // deleted by another program: no write-back
      SetKnownVersion(Appt->ID(), DeletedVersion);
    }
  };
  Server.OnPostAppt = [this](h::TObject*, korva::TKORVAAppt* Appt) {
    TApptRow row = RowOf(*Appt);
    row.Version = WriteVersion(row.ID);
    const std::string key = h::FoldCase(row.ID);
    try {
      const int stored = Put(row);
      if (FHeld.count(key)) FHeld[key] = stored;
    } catch (const EPlannerConflict& e) {
      ShowStored(*Appt);
      if (!FHeld.count(key) || !OnHeldRefused) throw;
      FHeld[key] = KnownVersion(row.ID); // what the user is shown now
      OnHeldRefused(row, e.what());
    }
  };
  Server.OnDeleteAppt = [this](h::TObject*, korva::TKORVAAppt* Appt) {
    try {
      Remove(Appt->ID(), WriteVersion(Appt->ID()));
    } catch (const EPlannerConflict&) {
      ShowStored(*Appt);
      throw;
    }
  };
}

void TPlannerStorage::RefreshSchedules() {
  if (!FServer) return;
  // By index: reading a schedule again creates no schedule and frees none.
  for (int i = 0; i < FServer->ScheduleCount(); ++i) FServer->GetSchedule(i)->Refresh();
}

void TPlannerStorage::ShowChange(const std::string& ID, int Version,
                                 const std::vector<TRange>& Ranges) {
  if (!FServer) return;
  korva::TKORVAAppt* appt = FServer->FindAppt(ID);
  if (appt && Version != 0 && KnownVersion(ID) == Version) return; // shown as it is already
  if (!appt) {
    // Not in memory: it matters only when it now belongs to a schedule the server holds.
    bool held = false;
    for (int i = 0; i < FServer->ScheduleCount() && !held; ++i) {
      const korva::TKORVASched* s = FServer->GetSchedule(i);
      const std::string key = h::FoldCase(s->SchedName());
      const int day = DayOf(s->SchedDate());
      for (const TRange& r : Ranges)
        held = held || (r.Key == key && r.First <= day && day <= r.Last);
    }
    if (!held) return;
    bool isNew = false;
    FServer->RequestAppt(ID, appt, isNew);
  }
  appt->Refresh(); // connects it to the schedules it belongs to now, and only to those
}

void TPlannerStorage::ReconnectWaiting() {
  for (;;) {
    Reconnect();
    bool write = false;
    const int socket = ConnectSocket(write);
    if (socket < 0) return;
    pollfd p{socket, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    ::poll(&p, 1, std::max(RetryDelayMs(), 1)); // woken by the socket, or at the deadline
  }
}

void TPlannerStorage::StateChanged() const {
  if (OnStateChange) OnStateChange();
}

std::unique_ptr<TPlannerStorage> OpenStorage(const std::string& Database) {
  if (TPgStore::IsConnectionString(Database)) return std::make_unique<TPgStore>(Database);
  return std::make_unique<TPlannerStore>(Database);
}

} // namespace planner
