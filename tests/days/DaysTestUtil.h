// What the grid tests share: a shown form with a grid on it, a real data server whose
// need-appointments event loads appointments from a small in-memory store, and helpers
// for times and sizes.
#pragma once

#include "days/KORVADays.h"
#include "host/core/Text.h"
#include "host/datetime/DateTime.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korva::test {

/// A time of day as a fraction of a day.
inline double At(int H, int M, int S = 0) {
  return (H * 3600 + M * 60 + S) / 86400.0;
}

class DaysTest : public host::test::ControlsTest {
protected:
  /// 2024-03-10.
  static constexpr int Day = 45361;

  struct TRow {
    std::string Resource;
    TDateTime Start;
    TDateTime End;
    std::string Text;
  };

  void SetUp() override {
    ControlsTest::SetUp();
    Form = NewForm(0, 0, 800, 600);
    Server = host::New<TKORVAServer>(nullptr);
    Server->SetName("Server0");
    Server->OnNeedAppts = [this](TObject*, TKORVASched* Sched) { Load(*Server, Sched); };
    Grid = new TKORVADays(Form);
    Grid->SetParent(Form);
    Pump();
  }
  void TearDown() override {
    Application().DestroyComponents();
    if (Server) host::Free(Server);
    ControlsTest::TearDown();
  }
  static host::TApplication& Application() { return host::Application(); }

  /// The appointments of a new schedule from the store, as an application loads them.
  void Load(TKORVAServer& Server, TKORVASched* Sched) {
    ++Loads;
    const int day = static_cast<int>(Sched->SchedDate());
    for (const auto& [id, row] : Store) {
      if (!host::SameText(row.Resource, Sched->SchedName())) continue;
      if (static_cast<int>(row.Start) > day || static_cast<int>(row.End) < day) continue;
      TKORVAAppt* appt = nullptr;
      bool isNew = false;
      Server.RequestAppt(id, appt, isNew);
      if (!isNew) continue;
      appt->SetStartEnd(row.Start, row.Start, row.End, row.End);
      appt->SetDescription(row.Text);
      appt->AddSchedule(row.Resource);
    }
  }
  /// Stores an appointment of Resource from (D1, T1) to (D2, T2).
  void Put(const std::string& ID, const std::string& Resource, int D1, double T1, int D2, double T2,
           const std::string& Text = "") {
    Store[ID] = {Resource, D1 + T1, D2 + T2, Text.empty() ? ID : Text};
  }
  /// The loaded appointment of that ID.
  TKORVAAppt* Appt(const std::string& ID) const { return Server->FindAppt(ID); }

  /// Makes the grid's client area exactly DataW x DataH pixels of data area (without
  /// scroll bars) beside and below the default headers.
  void SetDataArea(int DataW, int DataH) {
    Grid->SetBorderStyle(host::TBorderStyle::bsNone);
    Grid->SetBounds(0, 0, Grid->RowHdrWidth() + DataW, Grid->CalcGroupColHdrsHeight() + DataH);
  }
  /// Connects the grid and adds one column per (name, day).
  void AddCols(const std::vector<std::pair<std::string, int>>& Cols) {
    Grid->SetServer(Server);
    for (const auto& [name, day] : Cols) Grid->Cols()->Add()->SetSchedule(name, day);
  }
  TKORVADaysCol* Col(int I) const { return Grid->Cols()->Items(I); }

  host::TForm* Form = nullptr;
  TKORVAServer* Server = nullptr;
  TKORVADays* Grid = nullptr;
  std::map<std::string, TRow> Store;
  int Loads = 0;
};

} // namespace korva::test
