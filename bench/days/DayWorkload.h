// The day-N workload of the benchmark notes, shared by the day-view benchmarks: on
// 2024-01-15, appointment i ("e" + i, "Appt " + i + " Dr. Smith") of resource "Room " +
// (i mod R) starts between 07:00 and 18:45 on a 15-minute grid and lasts 30 to 120 minutes.
#pragma once

#include "bench/Workload.h"
#include "server/KORVAComponent.h"
#include "server/KORVAServer.h"

#include <string>
#include <utility>
#include <vector>

namespace korva::bench {

constexpr int WorkloadDay = 45306; // 2024-01-15

/// The appointments of day-N with R resources, by resource: (i, start minute, length).
struct TDayAppt {
  int Index, Start, Length;
};
inline std::vector<std::vector<TDayAppt>> DayAppts(int N, int R) {
  TLcg rng;
  std::vector<std::vector<TDayAppt>> byRoom(static_cast<std::size_t>(R));
  for (int i = 0; i < N; ++i) {
    TDayAppt a{i, 0, 0};
    a.Start = 7 * 60 + static_cast<int>(rng.Draw() * 48) * 15;
    a.Length = 30 + static_cast<int>(rng.Draw() * 7) * 15;
    byRoom[static_cast<std::size_t>(i % R)].push_back(a);
  }
  return byRoom;
}

/// What an application's OnNeedAppts does for schedule S of the workload ("Room k").
inline void LoadDayAppts(TKORVAServer& Server, TKORVASched* S,
                         const std::vector<std::vector<TDayAppt>>& ByRoom) {
  const int room = std::stoi(S->SchedName().substr(5));
  for (const TDayAppt& d : ByRoom[static_cast<std::size_t>(room)]) {
    TKORVAAppt* a = nullptr;
    bool isNew = false;
    Server.RequestAppt(Cat("e", d.Index), a, isNew);
    a->SetStartEnd(WorkloadDay, d.Start / 1440.0, WorkloadDay, (d.Start + d.Length) / 1440.0);
    a->SetDescription(Cat("Appt ", d.Index) + " Dr. Smith");
    a->AddSchedule(S->SchedName());
  }
}

/// A client that keeps the workload's schedules loaded, as another view of the
/// application would.
class TDayHolder : public TKORVAComponent {
public:
  TDayHolder() : TKORVAComponent(nullptr) {}
};

/// Loads day-N with R resources into Server and keeps every schedule held by Holder, so
/// that what is measured afterwards finds them in the server, as a grid would.
inline void HoldDay(TKORVAServer& Server, TDayHolder& Holder, int N, int R) {
  const auto byRoom = DayAppts(N, R);
  Server.OnNeedAppts = [&](TObject*, TKORVASched* S) { LoadDayAppts(Server, S, byRoom); };
  Holder.SetServer(&Server);
  for (int r = 0; r < R; ++r) Holder.RetrieveSchedule(Cat("Room ", r), WorkloadDay);
  Server.OnNeedAppts = nullptr;
}

} // namespace korva::bench
