// What the server and the schedules need of a client, and the behaviour the two client
// bases (TKORVAControl and TKORVAComponent) share.
#pragma once

#include "server/KORVAAppt.h"
#include "server/KORVAKeyedList_p.h"
#include "server/KORVASched.h"
#include "server/KORVAServerComp.h"
#include "server/KORVAServerError.h"

#include <cstdint>
#include <string>

namespace korva {

/// The side of a client the server and its schedules talk to. Both client bases
/// implement it; the server keeps its clients through it.
class TKORVAClient {
public:
  /// Receiver of the notification protocol.
  virtual void Notify(TObject* Sender, TKORVAServNotifyCode Code) = 0;
  /// Releases every schedule the client holds.
  virtual void ReleaseSchedules() = 0;
  /// Leaves the server (what setting its `Server` to null does).
  virtual void DetachServer() = 0;
  /// The client as a control or as a component (the other is null), and as the object it
  /// is (the sender of its notifications). Stored at construction, so they stay right
  /// while the client's own destructor releases its schedules.
  TKORVAControl* AsControl() const { return FControl; }
  TKORVAComponent* AsComponent() const { return FComponent; }
  TObject* AsObject() const { return FObject; }

protected:
  TKORVAClient() = default;
  ~TKORVAClient() = default;
  void SetIdentity(TObject* Object, TKORVAControl* Control, TKORVAComponent* Component) {
    FObject = Object;
    FControl = Control;
    FComponent = Component;
  }

private:
  TObject* FObject = nullptr;
  TKORVAControl* FControl = nullptr;
  TKORVAComponent* FComponent = nullptr;
};

/// The client behaviour on top of Base (a component or a control class). The two client
/// bases leave their server in their own destructors (and in `BeforeDestruction` when
/// freed with `host::Free`, so that overridden release handlers run too).
template <typename Base> class TKORVAClientImpl : public Base, public TKORVAClient {
public:
  explicit TKORVAClientImpl(host::TComponent* AOwner) : Base(AOwner) {}
  void BeforeDestruction() override {
    SetServer(nullptr);
    Base::BeforeDestruction();
  }

  TKORVAServer* Server() const { return FServer; }
  /// Releases every schedule through the old server, then attaches to Value and tells the
  /// client (`ServerJoined`), which may now request what it shows.
  void SetServer(TKORVAServer* Value) {
    if (Value == FServer) return;
    const bool control = this->AsControl() != nullptr;
    if (FServer) {
      FServer->Notify(this->AsObject(), control ? sncDisconnectControl : sncDisconnectComponent);
      FServer = nullptr;
      ServerLeft();
    }
    if (Value) Value->Notify(this->AsObject(), control ? sncConnectControl : sncConnectComponent);
    FServer = Value;
    if (Value) ServerJoined();
  }

  /// The schedules requested and not released, in the order requested.
  int ScheduleCount() const { return FSchedules.Count(); }
  TKORVASched* GetSchedule(int Index) const { return FSchedules.Object(Index); }
  /// A held schedule of that name (letter case ignored) and day, or null.
  TKORVASched* FindSchedule(const std::string& SchedName, TDateTime SchedDate) const {
    int day = static_cast<int>(SchedDate);
    return FSchedules.FindIf(TKORVAServer::GetScheduleID(SchedName, SchedDate),
                             [&](TKORVASched* s) {
                               return static_cast<int>(s->SchedDate()) == day &&
                                      host::SameText(s->SchedName(), SchedName);
                             });
  }
  /// The held schedule whose address is Param (a message parameter), or null. Only the
  /// addresses of held schedules are compared: Param is never cast to an object, since
  /// it may be no schedule at all (the request-refresh message's number is also the
  /// reflected key-up, whose parameter is a key code) or one that is gone.
  TKORVASched* HeldSchedule(std::intptr_t Param) const {
    if (Param == 0) return nullptr;
    for (int i = 0; i < FSchedules.Count(); ++i)
      if (TKORVASched* s = FSchedules.Object(i); reinterpret_cast<std::intptr_t>(s) == Param)
        return s;
    return nullptr;
  }
  /// The held schedule, else the server's (requested and, when new, loaded). Without a
  /// server raises "Could not retrieve schedule.  Server not assigned".
  TKORVASched* RetrieveSchedule(const std::string& SchedName, TDateTime SchedDate) {
    if (TKORVASched* s = FindSchedule(SchedName, SchedDate)) return s;
    if (!FServer) throw EKORVAServerError(EKORVAServerError::RetrieveNoServer);
    return FServer->RequestSchedule(this, SchedName, SchedDate);
  }
  /// Gives a held schedule back; one not held does nothing. Without a server raises
  /// "Could not release schedule.  Server not assigned".
  virtual void ReleaseSchedule(const std::string& SchedName, TDateTime SchedDate) {
    if (!FindSchedule(SchedName, SchedDate)) return;
    if (!FServer) throw EKORVAServerError(EKORVAServerError::ReleaseNoServer);
    FServer->ReleaseSchedule(this, SchedName, SchedDate);
  }
  void ReleaseSchedules() override {
    while (!FSchedules.Empty()) {
      TKORVASched* first = FSchedules.Object(0);
      int before = FSchedules.Count();
      ReleaseSchedule(first->SchedName(), first->SchedDate());
      // An override that kept the schedule must neither make this loop for ever nor leave
      // the schedule holding this client: the base release gives it back to the server.
      if (FSchedules.Count() == before && FSchedules.Object(0) == first) {
        TKORVAClientImpl::ReleaseSchedule(first->SchedName(), first->SchedDate());
        FSchedules.Remove(first);
      }
    }
  }

  /// Formats for the hint and the views ("ddddd" and "t" initially).
  const std::string& DateFormat() const { return FDateFormat; }
  virtual void SetDateFormat(const std::string& Value) { FDateFormat = Value; }
  const std::string& TimeFormat() const { return FTimeFormat; }
  virtual void SetTimeFormat(const std::string& Value) { FTimeFormat = Value; }

  /// sncDestroyAppt, sncDestroySchedule, sncRequestSchedule, sncReleaseSchedule and
  /// sncRefresh go to the receivers below; other codes are ignored.
  void Notify(TObject* Sender, TKORVAServNotifyCode Code) override {
    switch (Code) {
    case sncDestroyAppt:
      DestroyApptNotification(dynamic_cast<TKORVAAppt*>(Sender));
      break;
    case sncDestroySchedule:
      DestroySchedNotification(dynamic_cast<TKORVASched*>(Sender));
      break;
    case sncRequestSchedule:
      if (auto* s = dynamic_cast<TKORVASched*>(Sender)) ReqSchedNotification(s);
      break;
    case sncReleaseSchedule:
      if (auto* s = dynamic_cast<TKORVASched*>(Sender)) RelSchedNotification(s);
      break;
    case sncRefresh:
      ClientRefresh();
      break;
    default:
      break;
    }
  }
  /// Forward to `Server->Notify`; null raises "Server notification failed.  Server not
  /// assigned".
  void NotifyServer(TKORVAServer* Server, TObject* Sender, TKORVAServNotifyCode Code) {
    if (!Server) throw EKORVAServerError(EKORVAServerError::ServerNotifyFailed);
    Server->Notify(Sender, Code);
  }

  void DetachServer() override { SetServer(nullptr); }

protected:
  /// A schedule was given to this client: listed under its ID unless held already.
  virtual void ReqSchedNotification(TKORVASched* Sched) {
    if (!FSchedules.Contains(Sched))
      FSchedules.Add(TKORVAServer::GetScheduleID(Sched->SchedName(), Sched->SchedDate()), Sched);
  }
  /// A schedule was taken back: unlisted.
  virtual void RelSchedNotification(TKORVASched* Sched) { FSchedules.Remove(Sched); }
  /// Subclasses drop their references to the appointment / schedule here.
  virtual void DestroyApptNotification(TKORVAAppt* Appt) { (void)Appt; }
  virtual void DestroySchedNotification(TKORVASched* Sched) { (void)Sched; }
  /// sncRefresh arrived: controls repaint, components do nothing by default.
  virtual void ClientRefresh() = 0;
  /// The client has just left its server, whose appointments it no longer hears of.
  virtual void ServerLeft() {}
  /// The client has just been given a server (`Server` returns it already).
  virtual void ServerJoined() {}
  /// For the destructors of the two bases: leave the server without letting an
  /// exception out (the schedules are released as far as possible).
  void LeaveServerQuietly() noexcept {
    try {
      SetServer(nullptr);
    } catch (...) {
    }
  }

private:
  TKORVAServer* FServer = nullptr;
  detail::TKeyedList<TKORVASched> FSchedules;
  std::string FDateFormat = "ddddd";
  std::string FTimeFormat = "t";
};

} // namespace korva
