// The print document framework: states and their errors, the two passes, printing onto
// the host printer, progress and aborting, and the saved metafile pages.
#include "host/controls/Forms.h"
#include "host/datetime/Clock.h"
#include "host/datetime/DateTime.h"
#include "host/graphics/Canvas.h"
#include "print/KORVAUniversalPrinter.h"
#include "tests/printing/PrinterFixture.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using namespace korva;
using korva::host::TCanvas;
using korva::host::TRect;
using korva::test::FilesIn;

namespace {

// Letter at 50 dpi (425 x 550 pixels), 0.2 in unprintable at the left and top and 0.4 in
// at the right and bottom: small pages that print in a moment.
class Framework : public korva::test::PrinterFixture {
protected:
  // The margins are hundredths of a millimetre: 508 is 5.08 mm or 0.2 in, which is 10 pixels at 50
  // dpi, and 1016 is 20 pixels. That leaves a printable area of 425 - 30 by 550 - 30, or 395 x 520
  // pixels, and the expected coordinates in the tests below all rest on these numbers.
  host::TPageSetup Setup() const override {
    host::TPageSetup s;
    s.Paper = host::PaperLetter();
    s.Margins = {508, 508, 1016, 1016};
    s.DpiX = s.DpiY = 50;
    return s;
  }
  // Created without an owner, so the unique_ptr alone decides when the printer goes away. A
  // component that has an owner is freed along with it.
  std::unique_ptr<TKORVAUniversalPrinter> MakePrinter() {
    return std::unique_ptr<TKORVAUniversalPrinter>(host::New<TKORVAUniversalPrinter>(nullptr));
  }
  // A document of Pages pages whose bodies draw nothing.
  void Build(TKORVAUniversalPrinter& P, int Pages) {
    // CreateDoc refuses when a document already exists, so a test that builds twice on one printer
    // must call FreeDoc first. Body handlers run inside NewPage, header, footer and assemble
    // progress handlers inside FinishDoc, so set them before calling this.
    P.CreateDoc();
    for (int i = 0; i < Pages; ++i) P.NewPage();
    P.FinishDoc();
  }
};

// Returns the message of an EKORVAPrinterError, or a fixed text when the call succeeds, so one
// comparison checks both that a call failed and why. Other exception types pass through and fail
// the test.
template <typename F> std::string ErrorOf(F&& Call) {
  try {
    Call();
  } catch (const EKORVAPrinterError& e) {
    return e.what();
  }
  return "(no error)";
}

// Walks one printer through its states in order: no document, creating, assembling, finished,
// creating again through NewDoc, and back to none. At each stop it tries calls that the state must
// refuse.
TEST_F(Framework, StatesAllowWhatTheyShould) {
  auto p = MakePrinter();
  EXPECT_EQ(p->State(), spsNoDoc);
  EXPECT_EQ(ErrorOf([&] { p->GetPageCount(); }),
            "Could not retrieve page count because document does not exist");
  EXPECT_EQ(ErrorOf([&] { p->FinishDoc(); }),
            "Could not finish document because no document has been created");
  EXPECT_EQ(ErrorOf([&] { p->Print(); }), "Only a finished document can be printed");
  EXPECT_EQ(ErrorOf([&] { p->SaveDocToFiles(Dir + "/x"); }),
            "Document must be Finished to save to file");

  p->CreateDoc();
  p->NewPage();
  EXPECT_EQ(p->State(), spsCreating);
  EXPECT_EQ(ErrorOf([&] { p->CreateDoc(); }),
            "Could not create a document because a document already exists");
  EXPECT_EQ(p->GetPageCount(), 1) << "the first document is intact";
  EXPECT_EQ(ErrorOf([&] { p->GetPage(0); }),
            "Document pages are inaccessible until the document has been finished");
  EXPECT_EQ(
      ErrorOf([&] { p->GetDocDateTime(); }),
      "Could not retrieve the document's date and time because the document has not been finished");
  p->NewPage();
  EXPECT_EQ(p->GetPageCount(), 2);

  // The clock is fixed only now, after CreateDoc and both pages, so reading 46000.25 back proves
  // that the document's date is taken in FinishDoc. The handler below shows that it is already set
  // during assembly.
  host::TTestClockScope clock(0, 46000.25);
  // Starts at an impossible count, so the check after FinishDoc also fails if the progress handler
  // never ran.
  int counted = -1;
  p->OnAssembleProgress = [&](host::TObject*, int, int) {
    EXPECT_EQ(p->State(), spsAssembling);
    counted = p->GetPageCount();
    EXPECT_EQ(p->GetDocDateTime(), 46000.25);
  };
  p->FinishDoc();
  EXPECT_EQ(counted, 2);
  EXPECT_EQ(p->State(), spsFinished);
  EXPECT_EQ(p->GetPageCount(), 2);
  EXPECT_EQ(p->GetDocDateTime(), 46000.25);
  // GetPage counts from 0, unlike the page numbers given to handlers, so index 1 is the last of
  // two pages. Index 2 raises the list's own error class, which ErrorOf would not catch.
  EXPECT_NE(p->GetPage(1), nullptr);
  EXPECT_THROW(p->GetPage(2), host::EListError);
  EXPECT_EQ(ErrorOf([&] { p->FinishDoc(); }),
            "Could not finish document because no document has been created");
  EXPECT_EQ(ErrorOf([&] { p->CreateDoc(); }),
            "Could not create a document because a document already exists");

  // NewDoc drops the finished document and starts an empty one, where CreateDoc has just refused.
  p->NewDoc();
  EXPECT_EQ(p->State(), spsCreating);
  EXPECT_EQ(p->GetPageCount(), 0);
  p->FreeDoc();
  EXPECT_EQ(p->State(), spsNoDoc);
}

TEST_F(Framework, ADocumentWithoutPagesFinishesButDoesNotPrint) {
  auto p = MakePrinter();
  Build(*p, 0);
  EXPECT_EQ(p->State(), spsFinished);
  EXPECT_EQ(p->GetPageCount(), 0);
  EXPECT_EQ(ErrorOf([&] { p->Print(); }), "There are no pages to print");
  // Saving is more lenient than printing: with no pages it writes no files and raises nothing.
  p->SaveDocToFiles(Dir + "/Empty");
  EXPECT_TRUE(FilesIn(Dir).empty());
}

// The printer geometry of the fixture: unprintable 10, 10, 20, 20 pixels. Margins of
// 0.5 in (25 pixels) all round, a 0.4 in header (20 pixels) and a 0.3 in footer (15).
void SetLayout(TKORVAPrinter& P) {
  // The layout setters take hundredths of an inch, so 50 gives 0.5 in or 25 pixels at 50 dpi. With
  // the same value on every side, the test does not depend on which number means which side.
  for (int side = 1; side <= 4; ++side) P.PageLayout()->SetMargin(side, 50);
  P.PageLayout()->SetHeaderHeight(40);
  P.PageLayout()->SetFooterHeight(30);
}

TEST_F(Framework, EachAreaIsDrawnInItsPlaceAndPrinted) {
  auto p = MakePrinter();
  SetLayout(*p);
  p->SetTitle("Areas");
  std::vector<std::string> calls;
  p->OnDrawBody = [&](host::TObject* Sender, TCanvas& C, TRect R, int Page) {
    EXPECT_EQ(Sender, p.get());
    // The body keeps what the margins, header and footer leave: 425 - 50 = 375 wide and 550 - 50 -
    // 20 - 15 = 465 high. Its rectangle starts at (0, 0) because the canvas origin is moved
    // instead.
    EXPECT_EQ(R, (TRect{0, 0, 425 - 50, 550 - 50 - 20 - 15}));
    // Canvas coordinates count from the printable corner, 10 pixels into the sheet, so the 25
    // pixel margin becomes 15. Vertically the 20 pixel header and one more pixel come on top,
    // giving 36.
    EXPECT_EQ(C.ViewportOrg(), (host::TPoint{15, 15 + 20 + 1}))
        << "logical (0, 0) is the body's corner";
    EXPECT_EQ(GetDeviceCaps(C, host::LOGPIXELSX), 50);
    EXPECT_EQ(C.Font().PixelsPerInch(), 50);
    // Bodies are drawn while pages are still being added, so the count equals the current page and
    // a body cannot print a "page x of y" text.
    EXPECT_EQ(p->GetPageCount(), Page);
    calls.push_back("body " + std::to_string(Page));
    C.Brush().SetColor(host::clBlack);
    C.FillRect({0, 0, 10, 10});
  };
  // Builds the handler for a header or footer. What and Expected are captured by value because
  // they are gone once this lambda returns, while calls and p are locals of the test and outlive
  // the handler's use.
  auto furniture = [&](const char* What, TRect Expected) {
    return [&calls, &p, What, Expected](host::TObject*, TCanvas& C, TRect R, int Page) {
      EXPECT_EQ(R, Expected);
      EXPECT_EQ(C.ViewportOrg(), (host::TPoint{0, 0}));
      EXPECT_EQ(p->GetPageCount(), 2) << "the total is known";
      calls.push_back(std::string(What) + " " + std::to_string(Page));
      C.Brush().SetColor(host::clRed);
      C.FillRect({R.Left, R.Top, R.Left + 5, R.Top + 5});
    };
  };
  // Headers and footers get real positions on an unshifted canvas. The footer starts where the
  // body ends, at 36 + 465 = 501, and is 15 pixels high.
  p->OnDrawHeader = furniture("header", {15, 15, 15 + 375, 35});
  p->OnDrawFooter = furniture("footer", {15, 36 + 465, 15 + 375, 36 + 465 + 15});
  Build(*p, 2);
  // Shows the two passes: both bodies are drawn first, during NewPage, then FinishDoc goes page by
  // page and draws the header before the footer.
  EXPECT_EQ(calls, (std::vector<std::string>{"body 1", "body 2", "header 1", "footer 1", "header 2",
                                             "footer 2"}));

  p->Print();
  EXPECT_EQ(host::Printer().Title(), "Areas");
  ASSERT_EQ(FilesIn(Dir), (std::vector<std::string>{"printed_1.png", "printed_2.png"}));
  host::TBitmap sheet;
  sheet.LoadFromFile(Dir + "/printed_2.png");
  ASSERT_EQ(sheet.Width(), 425);
  // On the sheet the printable area starts at (10, 10).
  EXPECT_EQ(sheet.Pixel(10 + 15, 10 + 36), 0x000000u) << "body corner";
  EXPECT_EQ(sheet.Pixel(10 + 15 + 9, 10 + 36 + 9), 0x000000u);
  // FillRect leaves out the right and bottom edges, so the 10 pixel box starting at x = 25 ends at
  // 34 and x = 35 is still white.
  EXPECT_EQ(sheet.Pixel(10 + 15 + 10, 10 + 36), 0xFFFFFFu);
  EXPECT_EQ(sheet.Pixel(10 + 15 - 1, 10 + 36), 0xFFFFFFu);
  EXPECT_EQ(sheet.Pixel(10 + 15, 10 + 15), 0xFF0000u) << "header corner";
  EXPECT_EQ(sheet.Pixel(10 + 15, 10 + 501), 0xFF0000u) << "footer corner";
  // One 10 x 10 body box and two 5 x 5 corner marks make 150 inked pixels. Anything drawn twice in
  // a different place, or leaking from another page, would raise the count.
  EXPECT_EQ(korva::test::InkIn(sheet, {0, 0, 425, 550}), 100 + 25 + 25) << "nothing else";
}

// A printed page as a person would check it: the header with the page number and the
// total, a body framed with its diagonals, a line of text and a filled box, and a footer
// with the document date, each in its area of a Letter sheet at 50 dpi.
TEST_F(Framework, PrintedPageLooksRight) {
  host::TTestClockScope clock; // 2024-01-15 12:00
  // The text is drawn with this one font file, so the golden image depends on it being installed.
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  auto p = MakePrinter();
  SetLayout(*p);
  p->OnDrawBody = [&](host::TObject*, TCanvas& C, TRect R, int Page) {
    // TestDraw takes the height before the width, and both are the last coordinates to draw on,
    // hence the - 1 to stay inside the rectangle.
    TKORVAPrinter::TestDraw(C, R.Height() - 1, R.Width() - 1);
    C.Font().SetName(font);
    C.Font().SetSize(14);
    C.TextOut(20, 20, "Body of page " + std::to_string(Page));
    C.Brush().SetColor(host::clNavy);
    C.FillRect({20, 60, 120, 90});
  };
  p->OnDrawHeader = [&](host::TObject*, TCanvas& C, TRect R, int Page) {
    // A clear brush keeps the text from painting a background box behind itself.
    C.Brush().SetStyle(host::bsClear);
    C.Font().SetName(font);
    C.Font().SetSize(10);
    host::DrawText(C, "Page " + std::to_string(Page) + " of " + std::to_string(p->GetPageCount()),
                   R, host::DT_RIGHT | host::DT_SINGLELINE | host::DT_VCENTER);
  };
  p->OnDrawFooter = [&](host::TObject*, TCanvas& C, TRect R, int) {
    C.Brush().SetStyle(host::bsClear);
    C.Font().SetName(font);
    C.Font().SetSize(8);
    host::DrawText(C, host::FormatDateTime("yyyy-mm-dd", p->GetDocDateTime()), R,
                   host::DT_LEFT | host::DT_SINGLELINE | host::DT_VCENTER);
  };
  Build(*p, 2);
  p->Print();
  host::TBitmap sheet;
  sheet.LoadFromFile(Dir + "/printed_2.png");
  EXPECT_TRUE(host::test::MatchesGolden(sheet, "printing/universal-page-2", 16));
}

// Both progress events fire once with 0 before the first page and then once after each page, so
// three pages give four calls.
TEST_F(Framework, ProgressAndMessagesBetweenPages) {
  auto p = MakePrinter();
  std::vector<std::pair<int, int>> assembled, printed;
  bool pumped = false;
  p->OnAssembleProgress = [&](host::TObject*, int Current, int Total) {
    assembled.emplace_back(Current, Total);
    // Posting from page 1 and looking at page 2 proves that the message queue is run in between.
    // Cancel buttons rely on this.
    if (Current == 1) host::Application().Post([&] { pumped = true; });
    if (Current == 2) {
      EXPECT_TRUE(pumped) << "messages are processed between pages";
    }
  };
  p->OnPrintProgress = [&](host::TObject*, int Current, int Total) {
    printed.emplace_back(Current, Total);
    // The call with 0 comes before the host job begins, and the last call comes while the job is
    // still open. A handler may therefore use the host printer's page number only from 1 on.
    EXPECT_EQ(host::Printer().Printing(), Current > 0);
    if (Current > 0) {
      EXPECT_EQ(host::Printer().PageNumber(), Current);
    }
  };
  Build(*p, 3);
  const std::vector<std::pair<int, int>> all{{0, 3}, {1, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(assembled, all);
  p->Print();
  EXPECT_EQ(printed, all);
  EXPECT_EQ(FilesIn(Dir).size(), 3u);

  // A cancel control: its click arrives as a message while page 1 is out.
  printed.clear();
  p->OnPrintProgress = [&](host::TObject*, int Current, int Total) {
    printed.emplace_back(Current, Total);
    if (Current == 1) host::Application().Post([&] { p->AbortPrint(); });
  };
  // The first job left three files here, which would make the check for an empty folder fail. The
  // folder itself has to exist again before printing.
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  p->Print();
  // The posted abort runs after the call for page 1 and before page 2, so no further progress is
  // reported. Page 1 was already out, yet the aborted job leaves no file at all.
  EXPECT_EQ(printed, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}}));
  EXPECT_TRUE(host::Printer().Aborted());
  EXPECT_TRUE(FilesIn(Dir).empty());
}

// The abort flag turns NewPage and FinishDoc into quiet no-ops instead of errors. FreeDoc leaves
// the flag set, and only starting a new document with NewDoc or CreateDoc is shown to clear it.
TEST_F(Framework, AbortWhileCreating) {
  auto p = MakePrinter();
  int bodies = 0;
  p->OnDrawBody = [&](host::TObject*, TCanvas&, TRect, int) { ++bodies; };
  p->CreateDoc();
  p->NewPage();
  p->AbortPrint();
  p->NewPage();
  EXPECT_EQ(bodies, 1);
  p->FinishDoc();
  EXPECT_EQ(p->State(), spsCreating) << "FinishDoc did nothing";
  p->FreeDoc();
  p->NewPage(); // still aborted: no page
  EXPECT_EQ(bodies, 1);
  p->NewDoc(); // clears the abort
  p->NewPage();
  p->FinishDoc();
  EXPECT_EQ(bodies, 2);
  EXPECT_EQ(p->State(), spsFinished);
  p->Print();
  EXPECT_EQ(FilesIn(Dir).size(), 1u);
}

// With no job running, AbortPrint sets a flag that lasts until the next document. Print then
// returns without an error and the finished document stays as it is.
TEST_F(Framework, AbortOutsideAJobHoldsPrintingBackUntilTheNextDocument) {
  auto p = MakePrinter();
  p->AbortPrint(); // no document yet
  p->CreateDoc();  // clears it
  p->NewPage();
  p->FinishDoc();
  p->AbortPrint(); // finished, not printing
  p->Print();
  EXPECT_TRUE(FilesIn(Dir).empty());
  EXPECT_EQ(p->State(), spsFinished);
  p->NewDoc();
  p->NewPage();
  p->FinishDoc();
  p->Print();
  EXPECT_EQ(FilesIn(Dir).size(), 1u);
}

TEST_F(Framework, FreeingRunsTheSubclassFreeDoc) {
  struct TCounting : TKORVAUniversalPrinter {
    using TKORVAUniversalPrinter::TKORVAUniversalPrinter;
    // Counts the calls that reach the override. A base class destructor can no longer dispatch to
    // it, so the counts below show that FreeDoc is called before the derived part is destroyed.
    void FreeDoc() override {
      ++*Freed;
      TKORVAUniversalPrinter::FreeDoc();
    }
    int* Freed = nullptr;
  };
  // Freed alone, freed with its owner, or by its owner's DestroyComponents.
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    int freed = 0;
    auto* owner = new host::TComponent(nullptr);
    TCounting* p = host::New<TCounting>(how == 0 ? nullptr : owner);
    // Must be set before the first FreeDoc, because the override writes through the pointer
    // without a check.
    p->Freed = &freed;
    p->NewDoc(); // NewDoc frees through the override too
    EXPECT_EQ(freed, 1);
    p->NewPage();
    if (how == 0) host::Free(p);
    if (how == 2) owner->DestroyComponents();
    // When how is 0 the owner has no components and is simply cleaned up. When it is 2 the printer
    // is already gone, and deleting the owner must not free it a second time.
    delete owner;
    // One call came from NewDoc and exactly one more from the destruction, whichever way it
    // happened.
    EXPECT_EQ(freed, 2);
  }
}

TEST_F(Framework, AbortWhileAssembling) {
  auto p = MakePrinter();
  SetLayout(*p);
  std::vector<int> headers;
  p->OnDrawHeader = [&](host::TObject*, TCanvas&, TRect, int Page) { headers.push_back(Page); };
  p->OnAssembleProgress = [&](host::TObject*, int Current, int) {
    // Progress 1 is reported after page 1 has its header, so the abort stops the pass before page
    // 2.
    if (Current == 1) p->AbortPrint();
  };
  p->OnDrawBody = [&](host::TObject*, TCanvas& C, TRect, int) {
    C.Brush().SetColor(host::clBlack);
    C.FillRect({0, 0, 10, 10});
  };
  Build(*p, 3);
  EXPECT_EQ(headers, std::vector<int>{1});
  // An abort during assembly still ends in the finished state with every page closed. Pages 2 and
  // 3 keep their bodies but lack headers, and they can be saved, though not printed.
  EXPECT_EQ(p->State(), spsFinished);
  EXPECT_EQ(p->GetPageCount(), 3);
  EXPECT_FALSE(p->GetPage(2)->Empty()) << "the last page was closed with its body";
  p->SaveDocToFiles(Dir + "/Aborted");
  EXPECT_EQ(FilesIn(Dir).size(), 3u);
  p->Print(); // does nothing while the abort flag stays set
  EXPECT_EQ(FilesIn(Dir).size(), 3u);
  EXPECT_FALSE(host::Printer().Printing());
}

// When the abort comes decides what it affects. During a running job it ends that job alone and
// the document can be printed again; before the job begins it marks the document, and later Print
// calls do nothing.
TEST_F(Framework, AbortWhilePrintingEndsTheJobAndKeepsTheDocument) {
  auto p = MakePrinter();
  Build(*p, 3);
  int calls = 0;
  p->OnPrintProgress = [&](host::TObject*, int Current, int) {
    ++calls;
    if (Current == 1) p->AbortPrint();
  };
  p->Print();
  // The two calls are those for 0 and 1; pages 2 and 3 are never reported.
  EXPECT_EQ(calls, 2) << "the loop ends once the job is aborted";
  EXPECT_TRUE(host::Printer().Aborted());
  EXPECT_FALSE(host::Printer().Printing());
  EXPECT_TRUE(FilesIn(Dir).empty()) << "no EndDoc";
  EXPECT_EQ(p->State(), spsFinished);
  p->OnPrintProgress = nullptr;
  p->Print();
  EXPECT_EQ(FilesIn(Dir).size(), 3u) << "printed again";

  // A cancel before the job begins marks the document aborted: nothing is printed.
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  calls = 0;
  p->OnPrintProgress = [&](host::TObject*, int Current, int) {
    ++calls;
    if (Current == 0) p->AbortPrint();
  };
  p->Print();
  // The handler aborts at 0, before the host job exists, so the job is never started and no call
  // for page 1 follows.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(host::Printer().Printing());
  EXPECT_TRUE(FilesIn(Dir).empty());
  p->Print();
  EXPECT_EQ(calls, 1) << "Print does nothing while the abort flag is set";
}

// An exception from a handler reaches the caller, but the printer must stay usable afterwards. The
// test throws from a body, a header and a progress handler in turn and then carries on with the
// same printer.
TEST_F(Framework, HandlerErrors) {
  auto p = MakePrinter();
  p->OnDrawBody = [&](host::TObject*, TCanvas&, TRect, int Page) {
    if (Page == 2) throw std::runtime_error("body failed");
  };
  p->CreateDoc();
  p->NewPage();
  EXPECT_THROW(p->NewPage(), std::runtime_error);
  EXPECT_EQ(p->GetPageCount(), 2) << "the page stays";
  // Adding a page after the failure works and makes this page 3; the failed page 2 keeps its
  // number.
  p->NewPage();
  p->OnDrawHeader = [&](host::TObject*, TCanvas& C, TRect, int Page) {
    EXPECT_EQ(C.ViewportOrg(), (host::TPoint{0, 0})) << "unshifted after the failed body";
    if (Page == 2) throw std::runtime_error("header failed");
  };
  // The header of page 2 throws in the middle of the second pass. The document still counts as
  // finished, so its pages stay reachable and FreeDoc can clear it.
  EXPECT_THROW(p->FinishDoc(), std::runtime_error);
  EXPECT_EQ(p->State(), spsFinished);
  EXPECT_EQ(p->GetPageCount(), 3);
  EXPECT_FALSE(p->GetPage(1)->Empty()) << "the failing page was closed";
  p->FreeDoc();
  EXPECT_EQ(p->State(), spsNoDoc);

  // A progress handler failing in the middle of a job leaves the printer free again.
  p->OnDrawBody = nullptr;
  p->OnDrawHeader = nullptr;
  Build(*p, 2);
  p->OnPrintProgress = [&](host::TObject*, int Current, int) {
    if (Current == 1) throw std::runtime_error("progress failed");
  };
  EXPECT_THROW(p->Print(), std::runtime_error);
  EXPECT_FALSE(host::Printer().Printing());
  EXPECT_TRUE(FilesIn(Dir).empty());
  p->OnPrintProgress = nullptr;
  p->Print();
  EXPECT_EQ(FilesIn(Dir).size(), 2u);
}

// A cancel control that frees the document instead of aborting it: the passes end with an
// error or an empty document, never by reaching into the freed pages.
TEST_F(Framework, FreeingTheDocumentFromAProgressHandler) {
  auto p = MakePrinter();
  p->OnAssembleProgress = [&](host::TObject*, int Current, int) {
    if (Current == 1) p->FreeDoc();
  };
  // Freeing during assembly raises no error: FinishDoc stops and leaves a finished document with
  // no pages.
  Build(*p, 3);
  EXPECT_EQ(p->State(), spsFinished);
  EXPECT_EQ(p->GetPageCount(), 0);
  p->OnAssembleProgress = nullptr;
  // Each message tells which call met the missing document first: after a free at 0 it is the
  // access to a page, after a free at 1 the question for the page count.
  const std::pair<int, const char*> cases[] = {
      {0, "Document pages are inaccessible until the document has been finished"},
      {1, "Could not retrieve page count because document does not exist"}};
  for (auto [at, error] : cases) {
    // The first round still holds the empty finished document from above, which CreateDoc inside
    // Build would refuse to replace. In the second round there is nothing left to free.
    p->FreeDoc();
    Build(*p, 3);
    p->OnPrintProgress = [&](host::TObject*, int Current, int) {
      if (Current == at) p->FreeDoc();
    };
    EXPECT_EQ(ErrorOf([&] { p->Print(); }), error) << "freed at " << at;
    EXPECT_FALSE(host::Printer().Printing()) << "the job is abandoned";
    EXPECT_TRUE(FilesIn(Dir).empty());
  }
}

// Renders an .emf with the independent reader (emf2svg, then librsvg) at the page's size,
// under a time limit: a reader fed a broken file may hang instead of failing.
bool RenderWithEmf2Svg(const std::string& Emf, const std::string& Png, int Width, int Height,
                       std::string& Log) {
  const std::string svg = Png + ".svg";
  // The timeout program ends a hanging converter after 60 seconds with a nonzero exit status, so a
  // hang is reported like any other failure. Log collects the output for the assertion message.
  if (korva::test::RunProgram({"timeout", "60", "emf2svg-conv", "-i", Emf, "-o", svg}, Log) != 0)
    return false;
  // The SVG is scaled to the exact pixel size of our own rendering so that the two can be compared
  // pixel by pixel. The white background matches the one our bitmap is filled with.
  return korva::test::RunProgram({"timeout", "60", "rsvg-convert", "-w", std::to_string(Width),
                                  "-h", std::to_string(Height), "-b", "white", "-o", Png, svg},
                                 Log) == 0;
}

TEST_F(Framework, SavedPagesAreRealMetafilesOtherReadersDraw) {
  auto p = MakePrinter();
  // Margins and a header move the body away from the printable corner, so a reader that
  // misplaced the shifted body would not match.
  SetLayout(*p);
  p->OnDrawBody = [&](host::TObject*, TCanvas& C, TRect R, int Page) {
    TKORVAPrinter::TestDraw(C, R.Height() - 1, R.Width() - 1);
    C.Brush().SetStyle(host::bsClear);
    C.Font().SetSize(20);
    C.TextOut(40, 40, "Body of page " + std::to_string(Page));
    // Choosing a colour makes the brush solid again after bsClear; the green pixel checked at the
    // end depends on it.
    C.Brush().SetColor(host::clGreen);
    C.FillRect({40, 100, 140, 150});
  };
  p->OnDrawFooter = [&](host::TObject*, TCanvas& C, TRect R, int Page) {
    C.Pen().SetColor(host::clBlue);
    C.MoveTo(R.Left, R.Top + 2);
    C.LineTo(R.Right, R.Top + 2);
    C.Brush().SetStyle(host::bsClear);
    C.Font().SetSize(9);
    C.TextOut(R.Left + 4, R.Top + 4,
              "Page " + std::to_string(Page) + " of " + std::to_string(p->GetPageCount()));
  };
  Build(*p, 2);
  const std::string prefix = Dir + "/Day";
  p->SaveDocToFiles(prefix);
  ASSERT_EQ(FilesIn(Dir), (std::vector<std::string>{"Day_1.emf", "Day_2.emf"}));
  p->SaveDocToFiles(prefix); // overwrites
  ASSERT_EQ(FilesIn(Dir).size(), 2u);

  for (int page = 1; page <= 2; ++page) {
    const std::string emf = prefix + "_" + std::to_string(page) + ".emf";
    host::TMetafile loaded;
    loaded.LoadFromFile(emf);
    const host::TMetafile& original = *p->GetPage(page - 1);
    // The saved file must hold the very bytes of the page in memory, so what the other reader
    // draws below speaks for the document itself.
    EXPECT_EQ(loaded.Bytes(), original.Bytes());
    ASSERT_EQ(original.Width(), 425 - 30) << "the frame is the printable area";
    ASSERT_EQ(original.Height(), 550 - 30);

    host::TBitmap ours(original.Width(), original.Height());
    // A new bitmap is painted white first so that only what the metafile draws counts as ink.
    ours.Canvas().Brush().SetColor(host::clWhite);
    ours.Canvas().FillRect({0, 0, ours.Width(), ours.Height()});
    ours.Canvas().Draw(0, 0, loaded);
    ours.SaveToFile(Dir + "/ours-" + std::to_string(page) + ".png");
    const std::string theirsPng = Dir + "/emf2svg-" + std::to_string(page) + ".png";
    std::string log;
    ASSERT_TRUE(RenderWithEmf2Svg(emf, theirsPng, ours.Width(), ours.Height(), log)) << log;
    host::TBitmap theirs;
    theirs.LoadFromFile(theirsPng);
    korva::test::TInkDifference d = korva::test::CompareInk(ours, theirs);
    // Two blank pictures would match perfectly, so a minimum of ink is required before the share
    // of unmatched pixels means anything. The 3 percent allowed leaves room for small differences
    // between the two renderers.
    EXPECT_GT(d.InkA, 3000);
    EXPECT_LT(d.Share(), 0.03) << "page " << page << ": " << d.UnmatchedA << "/" << d.InkA
                               << " and " << d.UnmatchedB << "/" << d.InkB
                               << " inked pixels unmatched";
    // The box spans (40, 100) to (140, 150) in the body, so (90, 125) is its centre, which lies at
    // (105, 161) after the shift by (15, 36).
    EXPECT_EQ(theirs.Pixel(15 + 90, 36 + 125), 0x008000u) << "the reader fills like we do";
    // The shifted box starts at y = 136, so this point is white. A reader that ignored the shift
    // would paint it green.
    EXPECT_EQ(theirs.Pixel(90, 125), 0xFFFFFFu) << "the body is not at the printable corner";
  }
}

TEST_F(Framework, SavingToAMissingFolderOrAFullDiskLosesNothing) {
  auto p = MakePrinter();
  // Page 2 records more than page 1, so a disk with room for page 1 fails on page 2.
  p->OnDrawBody = [&](host::TObject*, TCanvas& C, TRect, int Page) {
    for (int line = 0; line < Page * 10; ++line)
      C.TextOut(0, line * 12, "saved line " + std::to_string(line));
  };
  Build(*p, 2);
  try {
    p->SaveDocToFiles(Dir + "/no/such/folder/Report");
    FAIL() << "saved into a folder that does not exist";
  } catch (const EKORVAPrinterError& e) {
    EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Report_1.emf"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(FilesIn(Dir).empty());
  EXPECT_EQ(p->State(), spsFinished);

  const std::vector<std::uint8_t> first = p->GetPage(0)->Bytes();
  const std::vector<std::uint8_t> second = p->GetPage(1)->Bytes();
  // The size limit is set to page 1 plus 32 bytes, so page 2 must be clearly larger or it would
  // fit as well and nothing would fail.
  ASSERT_GT(second.size(), first.size() + 64);
  { std::ofstream(Dir + "/Report_2.emf") << "old"; }
  // Files of this process may not grow beyond page 1: the disk is full from there.
  std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error the code can report. The
  // signal's default action would end the whole test process.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be put back without
  // special rights.
  limit.rlim_cur = first.size() + 32;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::string error;
  try {
    p->SaveDocToFiles(Dir + "/Report");
  } catch (const EKORVAPrinterError& e) {
    error = e.what();
  }
  // The limit applies to the whole process, so it is restored before the checks and before the
  // last save, which needs the room.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_NE(error.find("Cannot write " + Dir + "/Report_2.emf"), std::string::npos) << error;
  // Page 1 was written completely before the failure and stays; the failed page leaves neither a
  // temporary file nor a shortened one.
  EXPECT_EQ(FilesIn(Dir), (std::vector<std::string>{"Report_1.emf", "Report_2.emf"}))
      << "no partial file is left";
  std::ifstream in(Dir + "/Report_2.emf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old")
      << "the old file is not clobbered";
  host::TMetafile saved;
  saved.LoadFromFile(Dir + "/Report_1.emf");
  EXPECT_EQ(saved.Bytes(), first);
  EXPECT_EQ(p->State(), spsFinished);
  EXPECT_EQ(p->GetPage(1)->Bytes(), second) << "the document is intact";
  // The same document saves in full once there is room, and this time the old second file is
  // replaced.
  p->SaveDocToFiles(Dir + "/Report");
  saved.LoadFromFile(Dir + "/Report_2.emf");
  EXPECT_EQ(saved.Bytes(), second);
}

TEST_F(Framework, VersionAndTestFigure) {
  auto p = MakePrinter();
  EXPECT_EQ(p->VerStr(), "1.1.0");
  // VerStr builds its text from the virtual Ver, so a subclass changes the version string by
  // overriding Ver alone.
  struct TNewer : TKORVAUniversalPrinter {
    using TKORVAUniversalPrinter::TKORVAUniversalPrinter;
    void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) const override {
      Major = 2;
      Minor = 0;
      Release = 7;
    }
  };
  std::unique_ptr<TNewer> newer(host::New<TNewer>(nullptr));
  EXPECT_EQ(newer->VerStr(), "2.0.7");

  host::TBitmap b(12, 9);
  b.Canvas().Brush().SetColor(host::clWhite);
  b.Canvas().FillRect({0, 0, 12, 9});
  // On a 12 x 9 bitmap the last row is 8 and the last column 11, passed in that order. The points
  // below are the four corners and one point along each side.
  TKORVAPrinter::TestDraw(b.Canvas(), 8, 11);
  for (auto [x, y] : {std::pair{0, 0}, {11, 0}, {11, 8}, {0, 8}, {5, 0}, {0, 4}, {11, 4}, {5, 8}})
    EXPECT_EQ(b.Pixel(x, y), 0u) << "outline at " << x << "," << y;
  // The diagonal from (0, 0) to (11, 8) has y = 4 * 8 / 11 = 2.9 at x = 4, which rounds to 3. The
  // other one runs at 8 - 2.9 = 5.1, so 5.
  EXPECT_EQ(b.Pixel(4, 3), 0u) << "diagonal";
  EXPECT_EQ(b.Pixel(4, 5), 0u) << "other diagonal";
  // At x = 2 the diagonals pass near y = 1.5 and y = 6.5, so row 4 lies between them and stays
  // white: the figure is not filled.
  EXPECT_EQ(b.Pixel(2, 4), 0xFFFFFFu);
}

} // namespace
