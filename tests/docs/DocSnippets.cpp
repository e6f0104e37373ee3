// The snippets of the README and of docs/ that no other test holds, run as the documents
// describe them (DocSnippetsTest.cpp checks that each document shows them unchanged).
#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"
#include "host/datetime/Clock.h"
#include "host/printing/Printer.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/FormFile.h"
#include "print/KORVAUniversalPrinter.h"
#include "server/KORVAServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace korva::docs {
namespace {

using host::TObject;
namespace fs = std::filesystem;

const TDateTime day = 45306; // 2024-01-15

/// The application's storage of the guide's snippets: one row per appointment and resource.
struct Row {
  std::string ID;
  TDateTime StartDate, StartTime, EndDate, EndTime;
  std::string Text;
  std::string Resource;
};
std::vector<Row> Rows{{"standup", day, 9 / 24.0, day, 9.25 / 24.0, "Standup", "Room A"},
                      {"review", day, 14 / 24.0, day, 15 / 24.0, "Review", "Room B"}};

std::vector<Row> rowsFor(const std::string& Resource, TDateTime Day) {
  std::vector<Row> out;
  for (const Row& r : Rows)
    if (host::SameText(r.Resource, Resource) && r.StartDate <= Day && Day <= r.EndDate)
      out.push_back(r);
  return out;
}

/// Loads a schedule from Rows (the Loading snippet of the guide, as a function).
void LoadFromStorage(TObject* Sender, TKORVASched* Sched) {
  TKORVAServer* server = static_cast<TKORVAServer*>(Sender);
  for (const Row& row : rowsFor(Sched->SchedName(), Sched->SchedDate())) {
    TKORVAAppt* appt = nullptr;
    bool isNew = false;
    server->RequestAppt(row.ID, appt, isNew);
    if (!isNew) continue;
    appt->SetStartEnd(row.StartDate, row.StartTime, row.EndDate, row.EndTime);
    appt->SetDescription(row.Text);
    appt->AddSchedule(row.Resource);
  }
}

/// A headless backend on a virtual clock, so that waiting in the event loop takes no time.
class Guide : public ::testing::Test {
protected:
  Guide() : Clock(0) {
    auto backend = std::make_unique<host::THeadlessBackend>(host::TSize{800, 600});
    Backend = backend.get();
    host::Application().SetBackend(std::move(backend));
  }
  ~Guide() override { host::Application().SetBackend(nullptr); }
  host::TTestClockScope Clock;
  host::THeadlessBackend* Backend = nullptr;
};

TEST_F(Guide, CreatingAServerAndAView) {
  testing::internal::CaptureStdout();
  /// A view: a non-visual client that reads its schedules again when told.
  class TAgenda : public TKORVAComponent {
  public:
    using TKORVAComponent::TKORVAComponent;
    void RefreshComponent() override { ++Refreshes; } // read your schedules again here
    int Refreshes = 0;
  };

  TKORVAServer* server = host::New<TKORVAServer>(nullptr); // or owned by your main form
  server->OnNeedAppts = LoadFromStorage;                   // see Loading below
  TAgenda agenda(nullptr);
  agenda.SetServer(server);
  TKORVASched* roomA = agenda.RetrieveSchedule("Room A", day); // created, then filled
  std::printf("Room A: %d appointment(s)\n", roomA->ApptCount());
  agenda.SetServer(nullptr); // releases its schedules
  host::Free(server);        // frees every schedule and appointment it holds
  EXPECT_GT(agenda.Refreshes, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Room A: 1 appointment(s)\n");
}

TEST_F(Guide, TheCacheFreesOnlyInTheEventLoop) {
  TKORVAServer* server = host::New<TKORVAServer>(nullptr);
  server->OnNeedAppts = LoadFromStorage;
  TKORVAComponent agenda(nullptr);
  agenda.SetServer(server);
  agenda.RetrieveSchedule("Room A", day);
  agenda.RetrieveSchedule("Room B", day);
  // Time passing outside the loop frees nothing.
  agenda.ReleaseSchedule("Room B", day);
  Backend->VirtualClock().Advance(40000);
  EXPECT_NE(server->FindSchedule("Room B", day), nullptr);

  server->Cache()->SetTimedDelay(2000);         // free what no view holds after 2 s
  agenda.ReleaseSchedule("Room A", day);        // only the cache holds Room A now
  host::Application().ProcessMessagesFor(2500); // the cache's timer ticks in here
  // server->FindSchedule("Room A", day) is null now; without the loop it would stay
  EXPECT_EQ(server->FindSchedule("Room A", day), nullptr);
  EXPECT_EQ(server->FindSchedule("Room B", day), nullptr);
  agenda.SetServer(nullptr);
  host::Free(server);
}

TEST_F(Guide, LoadingThroughOnNeedAppts) {
  TKORVAServer* server = host::New<TKORVAServer>(nullptr);
  server->OnNeedAppts = [&](TObject*, TKORVASched* Sched) {
    for (const Row& row : rowsFor(Sched->SchedName(), Sched->SchedDate())) {
      TKORVAAppt* appt = nullptr;
      bool isNew = false;
      server->RequestAppt(row.ID, appt, isNew); // found again for the next day of a long one
      if (!isNew) continue;
      appt->SetStartEnd(row.StartDate, row.StartTime, row.EndDate, row.EndTime);
      appt->SetDescription(row.Text);
      appt->AddSchedule(row.Resource); // connects it to Sched
    }
  };
  int posts = 0;
  server->OnPostAppt = [&](TObject*, TKORVAAppt*) { ++posts; };
  TKORVASched* roomB = server->RequestSchedule(nullptr, "Room B", day);
  ASSERT_EQ(roomB->ApptCount(), 1);
  EXPECT_EQ(roomB->GetAppt(0)->Description(), "Review");
  EXPECT_EQ(posts, 0); // loading writes nothing back
  host::Free(server);
}

TEST_F(Guide, MovingToAnotherResourceIsOnePost) {
  TKORVAServer* server = host::New<TKORVAServer>(nullptr);
  server->OnNeedAppts = LoadFromStorage;
  std::vector<std::vector<std::string>> posted; // the resources of each post
  server->OnPostAppt = [&](TObject*, TKORVAAppt* Appt) {
    posted.emplace_back();
    for (int i = 0; i < Appt->ScheduleCount(); ++i) posted.back().push_back(Appt->GetSchedule(i));
  };
  server->RequestSchedule(nullptr, "Room A", day);
  TKORVAAppt* appt = server->FindAppt("standup");

  appt->AssignSchedules({"Room B"}); // one OnPostAppt, with Room B as the only resource
  EXPECT_EQ(posted, (std::vector<std::vector<std::string>>{{"Room B"}}));

  // The two-step way the guide warns about: a row with no resources in between.
  posted.clear();
  appt->RemoveSchedule("Room B");
  appt->AddSchedule("Room C");
  EXPECT_EQ(posted, (std::vector<std::vector<std::string>>{{}, {"Room C"}}));
  host::Free(server);
}

TEST_F(Guide, NamedHandlersAreSavedLambdasAreNot) {
  TKORVAServer* server = host::New<TKORVAServer>(nullptr);
  server->SetName("Server1");
  server->OnPostAppt = [](host::TObject*, TKORVAAppt*) {}; // a lambda: not saved
  server->OnNeedAppts = host::NamedHandler<void(host::TObject*, TKORVASched*)>(
      "LoadRoom", LoadFromStorage);                                    // "OnNeedAppts = LoadRoom"
  host::Handlers().Register<TSchedEvent>("LoadRoom", LoadFromStorage); // bound when read
  const std::string form = host::SaveComponentToString(*server);
  EXPECT_NE(form.find("OnNeedAppts = LoadRoom\n"), std::string::npos) << form;
  EXPECT_EQ(form.find("OnPostAppt"), std::string::npos) << form;

  TKORVAServer* again = host::New<TKORVAServer>(nullptr);
  host::LoadComponentFromString(*again, form);
  EXPECT_EQ(host::HandlerName(again->OnNeedAppts), "LoadRoom");
  EXPECT_FALSE(again->OnPostAppt);
  EXPECT_EQ(again->RequestSchedule(nullptr, "Room A", day)->ApptCount(), 1);
  host::Free(again);
  host::Free(server);
  host::Handlers().Unregister("LoadRoom");
}

/// The printing snippets write into a folder of the test output, as the current folder.
class Printing : public Guide {
protected:
  void SetUp() override {
    setenv("CUPS_SERVER", "/nonexistent/korva-docs-cups.sock", 1);
    const char* out = std::getenv("KORVA_TEST_OUT");
    Dir = fs::path(out ? out : "/tmp") / "docs-printing";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Previous = fs::current_path();
    fs::current_path(Dir);
  }
  void TearDown() override {
    fs::current_path(Previous);
    host::SetPrinter(nullptr);
  }
  fs::path Dir, Previous;
};

TEST_F(Printing, TheGuideAndTheReadmePrintToPdfAndEmf) {
  {
    using namespace korva;
    auto printer = std::make_unique<host::TPrinter>();
    printer->AddPdfPrinter("Report", "day.pdf", host::TPageSetup::Make(host::PaperA4(), 300));
    host::SetPrinter(std::move(printer));

    std::unique_ptr<TKORVAUniversalPrinter> doc(host::New<TKORVAUniversalPrinter>(nullptr));
    doc->PageLayout()->SetHeaderHeight(40); // hundredths of an inch (Measure pmInches)
    doc->OnDrawBody = [](host::TObject*, host::TCanvas& C, host::TRect R, int Page) {
      C.TextOut(R.Left, R.Top, "Appointments, page " + std::to_string(Page)); // R: the body
    };
    doc->OnDrawHeader = [&](host::TObject*, host::TCanvas& C, host::TRect R, int Page) {
      host::DrawText(C,
                     "Page " + std::to_string(Page) + " of " + std::to_string(doc->GetPageCount()),
                     R, host::DT_RIGHT | host::DT_SINGLELINE);
    };
    doc->SetTitle("Day report");
    doc->CreateDoc();
    doc->NewPage();             // body of page 1, drawn now
    doc->NewPage();             // body of page 2
    doc->FinishDoc();           // headers and footers, now that the total is known
    doc->Print();               // plays each page's metafile onto host::Printer()
    doc->SaveDocToFiles("Day"); // Day_1.emf, Day_2.emf
  }
  EXPECT_GT(fs::file_size(Dir / "day.pdf"), 0u);
  EXPECT_TRUE(fs::exists(Dir / "Day_2.emf"));
  fs::remove(Dir / "day.pdf");

  // The README's shorter version, on the same destination.
  auto printer = std::make_unique<host::TPrinter>();
  printer->AddPdfPrinter("Report", "day.pdf", host::TPageSetup::Make(host::PaperA4(), 300));
  host::SetPrinter(std::move(printer));
  std::unique_ptr<TKORVAUniversalPrinter> doc(host::New<TKORVAUniversalPrinter>(nullptr));
  doc->OnDrawBody = [](host::TObject*, host::TCanvas& C, host::TRect R, int Page) {
    C.TextOut(R.Left, R.Top, "Appointments, page " + std::to_string(Page));
  };
  doc->CreateDoc();
  doc->NewPage();             // page 1
  doc->NewPage();             // page 2
  doc->FinishDoc();           // headers and footers, now that the total is known
  doc->Print();               // to the selected destination
  doc->SaveDocToFiles("Day"); // Day_1.emf, Day_2.emf (here: the current folder)
  EXPECT_GT(fs::file_size(Dir / "day.pdf"), 0u);
}

} // namespace
} // namespace korva::docs
