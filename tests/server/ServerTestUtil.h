// Small helpers shared by the data server tests.
#pragma once

#include "host/datetime/Clock.h"
#include "server/KORVAServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva::test {

/// A time of day as a fraction of a day.
inline double At(int H, int M, int S = 0) { return (H * 3600 + M * 60 + S) / 86400.0; }

/// A non-visual client that counts what it is told.
class TRecorder : public TKORVAComponent {
public:
  explicit TRecorder(host::TComponent* AOwner = nullptr) : TKORVAComponent(AOwner) {}
  void RefreshComponent() override { ++Refreshes; }
  int Refreshes = 0;
  std::vector<TKORVAAppt*> DestroyedAppts;
  std::vector<TKORVASched*> DestroyedScheds;

protected:
  void DestroyApptNotification(TKORVAAppt* Appt) override { DestroyedAppts.push_back(Appt); }
  void DestroySchedNotification(TKORVASched* Sched) override { DestroyedScheds.push_back(Sched); }
};

/// A server on a test clock (2024-01-15 12:00, day 45306) with a recorder of its events.
class ServerTest : public ::testing::Test {
protected:
  static constexpr int Day = 45306;
  ServerTest() : Server(host::New<TKORVAServer>(nullptr)) {
    Server->OnPostAppt = [this](TObject*, TKORVAAppt* A) { Posted.push_back(A->ID()); };
    Server->OnDeleteAppt = [this](TObject*, TKORVAAppt* A) { Deleted.push_back(A->ID()); };
  }
  ~ServerTest() override {
    host::Free(Server);
  }

  /// A new appointment from (D1, T1) to (D2, T2) belonging to Names, made outside loading
  /// (so it ends up modified and posted once per name).
  TKORVAAppt* Make(const std::string& ID, int D1, double T1, int D2, double T2,
                   const std::vector<std::string>& Names = {}) {
    TKORVAAppt* a = Server->dbNewAppt(ID);
    a->SetStartEnd(D1, T1, D2, T2);
    for (const auto& n : Names) a->AddSchedule(n);
    return a;
  }

  host::TTestClockScope TestClock;
  TKORVAServer* Server;
  std::vector<std::string> Posted;
  std::vector<std::string> Deleted;
};

/// What an EKORVAServerError raised by F says ("" when nothing was raised).
template <typename F> std::string ServerError(F&& Fn) {
  try {
    Fn();
  } catch (const EKORVAServerError& e) {
    return e.Message();
  }
  return "";
}

} // namespace korva::test
