// The quick start of the README: appointments through the data server, shown per resource.
#include <korva/host/controls/Forms.h>
#include <korva/host/controls/HeadlessBackend.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/server/KORVAServer.h>

#include <cstdio>
#include <memory>

using namespace korva;

int main() {
  // No windows here: the in-memory backend. A program with windows leaves this line out.
  host::Application().SetBackend(std::make_unique<host::THeadlessBackend>());
  TKORVAServer* server = host::New<TKORVAServer>(nullptr);
  const TDateTime day = host::EncodeDate(2027, 1, 4);
  TKORVAAppt* standup = server->dbNewAppt("standup");
  standup->SetStartEnd(day, 9 / 24.0, day, 9.25 / 24.0);
  standup->SetDescription("Standup");
  standup->AssignSchedules({"Room A", "Room B"}); // the resources it belongs to
  for (const char* room : {"Room A", "Room B", "Room C"}) {
    TKORVASched* sched = server->RequestSchedule(nullptr, room, day);
    std::printf("%s: %d appointment(s)\n", room, sched->ApptCount());
    for (int i = 0; i < sched->ApptCount(); ++i) {
      TKORVAAppt* appt = sched->GetAppt(i);
      std::printf("  %s %s\n", host::FormatDateTime("hh:nn", appt->StartTime()).c_str(),
                  appt->Description().c_str());
    }
  }
  std::printf("korva %s\n", ProjectVersion().c_str());
  host::Free(server); // frees its schedules and appointments too
  host::Application().SetBackend(nullptr);
}
