// Small helpers shared by the data server tests.
#pragma once

#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"
#include "host/datetime/Clock.h"
#include "server/KORVAServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva::test {

/// A time of day as a fraction of a day.
inline double At(int H, int M, int S = 0) {
  return (H * 3600 + M * 60 + S) / 86400.0;
}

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

/// A headless backend whose virtual clock starts at Ticks and 2024-01-15 12:00 (day
/// 45306); timers (the cache's, the hint's) run on it when the test waits.
class THeadless {
public:
  explicit THeadless(std::uint32_t Ticks = 0) : FStart(Ticks) {
    auto backend = std::make_unique<host::THeadlessBackend>(host::TSize{1024, 768});
    Backend = backend.get();
    host::Application().SetBackend(std::move(backend));
  }
  ~THeadless() { host::Application().SetBackend(nullptr); }
  host::TTestClock& Clock() { return Backend->VirtualClock(); }
  /// Lets Ms milliseconds of virtual time pass, running every timer due.
  static void Wait(unsigned Ms) { host::Application().ProcessMessagesFor(Ms); }
  host::THeadlessBackend* Backend = nullptr;

private:
  host::TTestClockScope FStart;
};

/// A server on the headless backend's clock with a recorder of its storage events.
class ServerTest : public ::testing::Test {
protected:
  static constexpr int Day = 45306;
  explicit ServerTest(std::uint32_t Ticks = 0)
      : Headless(Ticks), TestClock(&Headless.Clock()), Server(host::New<TKORVAServer>(nullptr)) {
    Server->OnPostAppt = [this](TObject*, TKORVAAppt* A) { Posted.push_back(A->ID()); };
    Server->OnDeleteAppt = [this](TObject*, TKORVAAppt* A) { Deleted.push_back(A->ID()); };
  }
  ~ServerTest() override {
    if (Server) host::Free(Server);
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

  THeadless Headless;
  host::TTestClock* TestClock;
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
