// The day printer in a form file: every setting comes back, a printer never given its
// granularity comes back without one, and the columns connect once the form is loaded.
#include "DaysPrinterFixture.h"

#include "host/stream/FormFile.h"

namespace korva::test {
namespace {

using PrinterFormFile = DaysPrinterTest;

TEST_F(PrinterFormFile, EverySettingSurvivesASaveAndALoad) {
  // A form file holds an event handler by name only. The registry supplies the named handlers for
  // saving and finds them again by the same names on loading.
  host::TEventRegistry handlers;
  handlers.Register<TDrawDataCellEvent>("Cell",
                                        [](TObject*, host::TCanvas*, host::TRect, int, int) {});
  handlers.Register<TProgressEvent>("Progress", [](TObject*, int, int) {});
  // The printer is saved by itself, without a server component the text could refer to.
  P->SetServer(nullptr);
  P->SetName("DaysPrinter1");
  // Set ahead of the lengths below, so that they are given in this measure.
  P->SetMeasure(pmMM);
  P->PageLayout()->SetHeaderHeight(120);
  P->PageLayout()->SetMarginLeft(200);
  P->DaysPageLayout()->SetColsPerPage(3);
  P->DaysPageLayout()->SetRowsPerPage(24);
  P->DaysPageLayout()->SetAlwaysShowColHdr(true);
  P->DaysPageLayout()->SetAlwaysShowRowHdr(true);
  P->ApptAttr()->SetColor(host::clAqua);
  P->ApptAttr()->SetFrameWidth(3);
  P->ApptBar()->SetWidth(17);
  P->ApptBar()->SetTimeStampStyle(tssBlock);
  P->SetApptBuffer(11);
  P->SetColHdrHeight(70);
  P->SetColor(host::clWhite);
  P->Cols()->Add()->SetSchedule("Room 1", Day);
  P->Cols()->Items(0)->SetWidth(400);
  P->SetColTitleStyle(ctsMultiEllipsis);
  P->SetDateFormat("d mmm yyyy");
  P->FancyRowHdrAttr()->SetHr2400(true);
  P->SetFormattedDesc(true);
  P->SetGranularity(15);
  P->SetGridLineColor(host::clGray);
  P->GroupHdrAttr()->SetColor(host::clYellow);
  P->SetGroupHdrHeight(44);
  P->SetGrouping(grResource);
  P->HdrAttr()->Font()->SetName("DejaVu Serif");
  P->SetMinColWidth(150);
  P->SetMinRowHeight(9);
  P->PrimeTime()->SetColor(host::clLime);
  P->SetRowHdrType(rhFancy);
  P->SetRowHdrWidth(180);
  P->SetRowHeight(21);
  P->SetShowPics(true);
  P->SetShowText(true);
  P->Thresholds()->SetDetailHeight(33);
  P->Thresholds()->SetWholePicsOnly(false);
  P->SetTimeFormat("hh:nn");
  // Taken from the registry and not assigned as a plain lambda, because the saved text needs the
  // handler's name.
  P->OnDrawDataCell = handlers.Handler<TDrawDataCellEvent>("Cell");
  P->OnApptProgress = handlers.Handler<TProgressEvent>("Progress");
  const std::string text = host::SaveComponentToString(*P);

  host::TReadOptions options;
  // Without the registry the reader could not turn the names Cell and Progress back into
  // functions.
  options.Handlers = &handlers;
  auto loaded = host::CreateComponentFromString(text, options);
  auto* q = dynamic_cast<TKORVADaysPrinter*>(loaded.get());
  ASSERT_NE(q, nullptr) << text;
  // Saving the loaded printer again compares all stored settings at once; one that is lost or
  // altered on loading makes the texts differ.
  EXPECT_EQ(host::SaveComponentToString(*q), text);
  // A few by value, so that a setting left out of both sides would still show.
  EXPECT_EQ(q->Measure(), pmMM);
  EXPECT_EQ(q->PageLayout()->MarginLeft(), 200);
  EXPECT_EQ(q->DaysPageLayout()->RowsPerPage(), 24);
  EXPECT_TRUE(q->DaysPageLayout()->AlwaysShowRowHdr());
  EXPECT_EQ(q->Granularity(), 15);
  EXPECT_EQ(q->MinColWidth(), 150);
  EXPECT_EQ(q->MinRowHeight(), 9);
  EXPECT_EQ(q->RowHdrWidth(), 180);
  EXPECT_EQ(q->GroupHdrHeight(), 44);
  EXPECT_EQ(q->ApptBar()->Width(), 17);
  EXPECT_EQ(q->HdrAttr()->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(q->Cols()->Items(0)->SchedName(), "Room 1");
  EXPECT_EQ(q->Cols()->Items(0)->Width(), 400);
  EXPECT_EQ(q->DateFormat(), "d mmm yyyy");
  // These show only that a handler was attached again, not which one.
  EXPECT_TRUE(q->OnDrawDataCell);
  EXPECT_TRUE(q->OnApptProgress);
}

// Settings left at their initial state are not written, so the loaded printer has to get them from
// its own construction. That is how an unset granularity stays apart from a chosen one.
TEST_F(PrinterFormFile, ANewPrinterComesBackAsItWas) {
  P->SetServer(nullptr);
  P->SetName("DaysPrinter1");
  const std::string text = host::SaveComponentToString(*P);
  // The two spaces before Measure tie it to the start of an indented line, so a longer property
  // name ending in that word does not match.
  for (const char* absent : {"Granularity", "MinColWidth", "MinRowHeight", "GroupHdrHeight",
                             "DateFormat", "TimeFormat", "  Measure"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  auto loaded = host::CreateComponentFromString(text);
  auto* q = dynamic_cast<TKORVADaysPrinter*>(loaded.get());
  ASSERT_NE(q, nullptr);
  // 0 means that no granularity was given. It survives only because nothing is stored for it: as
  // the last check shows, a stored 0 goes through the setter and becomes 1.
  EXPECT_EQ(q->Granularity(), 0) << "still not set";
  EXPECT_EQ(q->MinColWidth(), 0);
  // Absent from the text as well, yet not 0: this is the value a new printer starts with.
  EXPECT_EQ(q->GroupHdrHeight(), 25);
  EXPECT_EQ(host::SaveComponentToString(*q), text);
  // A stored 0 reads through the setter.
  auto zero = host::CreateComponentFromString("object DaysPrinter1: TKORVADaysPrinter\n"
                                              "  Granularity = 0\nend\n");
  EXPECT_EQ(dynamic_cast<TKORVADaysPrinter&>(*zero).Granularity(), 1);
}

// The form owns its own server and printer, apart from the fixture's, so that saving it writes
// both along with the link between them.
TEST_F(PrinterFormFile, ColumnsConnectWhenTheFormIsLoaded) {
  Put("a", "Room 1", Day, At(10, 0), Day, At(11, 0));
  auto form = std::make_unique<host::TComponent>(nullptr);
  form->SetName("Form1");
  auto* server = host::New<TKORVAServer>(form.get());
  server->SetName("Server1");
  // Fills the schedule for whichever server asks, so the same function serves the original form
  // and the loaded one. Its data is the appointment put into the fixture's store above.
  auto need = [this](TObject* S, TKORVASched* Sched) {
    Load(*static_cast<TKORVAServer*>(S), Sched);
  };
  host::TEventRegistry handlers;
  handlers.Register<TSchedEvent>("NeedAppts", need);
  // The name must equal the registered one: it is written from here and looked up in the registry
  // on loading.
  server->OnNeedAppts = host::NamedHandler<void(TObject*, TKORVASched*)>("NeedAppts", need);
  auto* printer = host::New<TKORVADaysPrinter>(form.get());
  printer->SetName("DaysPrinter1");
  printer->SetServer(server);
  printer->SetGranularity(30);
  printer->Cols()->Add()->SetSchedule("Room 1", Day);
  // Makes sure the original works before it is saved, so a failure further down points to the
  // loading.
  ASSERT_TRUE(printer->Cols()->Items(0)->Connected());
  const std::string text = host::SaveComponentToString(*form);

  host::TReadOptions options;
  options.Handlers = &handlers;
  auto loaded = host::CreateComponentFromString(text, options);
  auto* again = dynamic_cast<TKORVADaysPrinter*>(loaded->FindComponent("DaysPrinter1"));
  ASSERT_NE(again, nullptr) << text;
  ASSERT_NE(again->Server(), nullptr);
  TKORVADaysCol* col = again->Cols()->Items(0);
  EXPECT_TRUE(col->Connected());
  // The count of 1 shows that the loaded server asked for its appointments through the restored
  // handler.
  EXPECT_EQ(again->GetApptCount(), 1);
  // Row 20 of half-hour rows begins at 20 x 30 minutes = 10:00, where the appointment starts. On
  // hourly rows it would be 20:00 and empty, so a layout made before the granularity was read
  // would fail here.
  EXPECT_EQ(col->MapColCount(20), 1) << "laid out on the loaded granularity";
  // The server is freed before the printer with the loaded form: nothing dangles.
  loaded.reset();
  // The original form goes last, which also shows that freeing the loaded copy left it intact.
  form.reset();
}

} // namespace
} // namespace korva::test
