/*
 * Prints a day grid to a print queue or a PDF file, and asks the user for the settings to print
 * with. The dialog offers the queues found plus a PDF entry that is always first, and turns its
 * fields back into a settings value. An empty queue name in that value means PDF, a convention the
 * dialog and the printing code both rely on. Printing picks the destination, installs it as the
 * current printer, then gives a temporary days printer the grid's server, look and columns.
 */
#include "PlannerPrint.h"

#include <korva/days/KORVADays.h>
#include <korva/daysprint/KORVADaysPrinter.h>
#include <korva/host/core/Guard.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/host/graphics/Canvas.h>
#include <korva/host/printing/Printer.h>
#include <korva/server/KORVAServer.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace planner {

namespace h = korva::host;

namespace {

/// What the page header names: the day (a day of several resources) or the resource and
/// its days (a week of one).
std::string WhatIsPrinted(korva::TKORVADays& Grid) {
  // Needs at least one column, which PrintDays checks before it gets here.
  korva::TKORVADaysCols* cols = Grid.Cols();
  const korva::TKORVADaysCol* first = cols->Items(0);
  const korva::TKORVADaysCol* last = cols->Items(cols->Count() - 1);
  std::string what = first->GroupTitle().empty() ? first->Title() : first->GroupTitle();
  // Columns from 3 to 9 March 2025 titled Room 1 give "Room 1, 3 Mar 2025 to 9 Mar 2025"; when
  // first and last share a date, no range is added.
  if (first->SchedDate() != last->SchedDate())
    what += ", " + h::FormatDateTime("d mmm yyyy", first->SchedDate()) + " to " +
            h::FormatDateTime("d mmm yyyy", last->SchedDate());
  return what;
}

} // namespace

// Names read before a failure are kept, so the list may be empty or partial but the caller sees no
// exception.
std::vector<std::string> PrintQueues() {
  std::vector<std::string> names;
  try {
    h::TPrinter printer;
    const h::TStringList& list = printer.Printers();
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
  } catch (const std::exception&) {
    // No spooler to ask: a PDF file is still there to print to.
  }
  return names;
}

// Returns the number of pages. Raises std::runtime_error for an empty grid, a missing file name or
// an unknown queue, all before the current printer is replaced.
int PrintDays(korva::TKORVADays& Grid, const TPrintSettings& Settings) {
  if (Grid.Cols()->Count() == 0) throw std::runtime_error("There is nothing to print.");
  auto destination = std::make_unique<h::TPrinter>();
  if (Settings.Queue.empty()) {
    if (Settings.PdfFile.empty()) throw std::runtime_error("Choose the PDF file to print to.");
    destination->SetPrinterIndex(destination->AddPdfPrinter(
        "Planner PDF", Settings.PdfFile, h::TPageSetup::Make(Settings.Paper, 300)));
  } else {
    // Looked up by name, since a queue remembered in the settings may have gone since.
    const int queue = destination->Printers().IndexOf(Settings.Queue);
    if (queue < 0) throw std::runtime_error("There is no printer " + Settings.Queue + ".");
    destination->SetPrinterIndex(queue);
  }
  destination->SetOrientation(Settings.Orientation);
  // Ownership moves here and destination is null afterwards, so its index and orientation have to
  // be set above.
  h::SetPrinter(std::move(destination));

  auto* printer = h::New<korva::TKORVADaysPrinter>(nullptr);
  // Frees the days printer on an exception too; on return, the page count is read before this
  // runs.
  h::TScopeExit free([&printer] { h::Free(printer); });
  printer->SetServer(Grid.Server());
  printer->SetProperties(&Grid); // the grid's look, lengths carried over to paper
  printer->OnUpdateColTitles = Grid.OnUpdateColTitles;
  printer->SetCols(Grid.Cols());
  printer->SetColor(h::clWhite);
  printer->SetMeasure(korva::pmMM); // tenths of a millimetre from here on
  printer->SetMinRowHeight(50);     // a line of text in a block one row high
  korva::TKORVAPrinterPageLayout* page = printer->PageLayout();
  // Margins are in tenths of a millimetre, so 15 mm becomes 150; this depends on SetMeasure having
  // been called first.
  for (int side = 1; side <= 4; ++side) page->SetMargin(side, Settings.MarginMm * 10);
  page->SetHeaderHeight(80);
  // Every page has the headers; the day runs down as many pages as its rows need.
  korva::TKORVADaysPrinterPageLayout* days = printer->DaysPageLayout();
  days->SetAlwaysShowColHdr(true);
  days->SetAlwaysShowRowHdr(true);
  const std::string what = WhatIsPrinted(Grid);
  printer->SetTitle("korva planner: " + what);
  // The title is captured by copy, but the page count is asked for at drawing time, because
  // Prepare has not run yet here.
  printer->OnDrawHeader = [printer, what](h::TObject*, h::TCanvas& C, h::TRect R, int Page) {
    C.Brush().SetStyle(h::bsClear);
    C.Font().SetName("DejaVu Sans");
    C.Font().SetSize(10);
    h::DrawText(C,
                what + "   (page " + std::to_string(Page) + " of " +
                    std::to_string(printer->GetPageCount()) + ")",
                R, h::DT_LEFT | h::DT_SINGLELINE | h::DT_VCENTER | h::DT_NOPREFIX);
  };
  printer->Prepare();
  printer->Print();
  return printer->GetPageCount();
}

TPrintDialog::TPrintDialog(QWidget* Parent, const TPrintSettings& Settings,
                           const std::vector<std::string>& Queues)
    : QDialog(Parent) {
  setWindowTitle("Print");
  auto* form = new QFormLayout;
  FDestination = new QComboBox;
  FDestination->addItem("PDF file");
  for (const std::string& q : Queues) FDestination->addItem(QString::fromStdString(q));
  const int queue = FDestination->findText(QString::fromStdString(Settings.Queue));
  // A remembered queue that is no longer listed falls back to the PDF entry.
  FDestination->setCurrentIndex(Settings.Queue.empty() || queue < 0 ? 0 : queue);
  form->addRow("&Print to", FDestination);
  FFile = new QLineEdit(QString::fromStdString(Settings.PdfFile));
  auto* browse = new QPushButton("&Browse...");
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getSaveFileName(this, "Print to PDF file", FFile->text(), "PDF (*.pdf)");
    // A cancelled file dialog returns an empty name, and the field then keeps its text.
    if (!chosen.isEmpty()) FFile->setText(chosen);
  });
  auto* file = new QHBoxLayout;
  file->addWidget(FFile, 1);
  file->addWidget(browse);
  form->addRow("&File", file);
  FPaper = new QComboBox;
  FPaper->addItem("A4");
  FPaper->addItem("Letter");
  // Any paper other than Letter shows as A4, and is returned as A4 by Settings.
  FPaper->setCurrentIndex(Settings.Paper == h::PaperLetter() ? 1 : 0);
  form->addRow("P&aper", FPaper);
  // A queue prints on its own paper; the file fields are for a PDF file.
  auto follow = [this, browse] {
    const bool pdf = FDestination->currentIndex() == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{FFile, browse, FPaper}) w->setEnabled(pdf);
  };
  connect(FDestination, &QComboBox::currentIndexChanged, this, follow);
  // Called once by hand: the index was set before the signal was connected, so nothing else sets
  // the initial state.
  follow();
  FOrientation = new QComboBox;
  FOrientation->addItem("Landscape");
  FOrientation->addItem("Portrait");
  FOrientation->setCurrentIndex(Settings.Orientation == h::poPortrait ? 1 : 0);
  form->addRow("&Orientation", FOrientation);
  FMargin = new QSpinBox;
  // Set before the value, which the spin box clamps to it: a stored 80 would show as 50.
  FMargin->setRange(0, 50);
  FMargin->setSuffix(" mm");
  FMargin->setValue(Settings.MarginMm);
  form->addRow("&Margins", FMargin);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText("&Print");
  // QDialog::accept is virtual, so this reaches the override below and its check.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addWidget(buttons);
  FFile->setFocus();
}

TPrintSettings TPrintDialog::Settings() const {
  TPrintSettings s;
  // Queue stays empty for the PDF entry, which PrintDays takes as printing to PdfFile. The file
  // and paper are filled in even when a queue is chosen.
  if (FDestination->currentIndex() > 0) s.Queue = FDestination->currentText().toStdString();
  s.PdfFile = FFile->text().toStdString();
  s.Paper = FPaper->currentIndex() == 1 ? h::PaperLetter() : h::PaperA4();
  s.Orientation = FOrientation->currentIndex() == 1 ? h::poPortrait : h::poLandscape;
  s.MarginMm = FMargin->value();
  return s;
}

// Keeps the dialog open, with the focus on the file field, while PDF is chosen and the name is
// blank or only spaces.
void TPrintDialog::accept() {
  if (FDestination->currentIndex() == 0 && FFile->text().trimmed().isEmpty()) {
    FFile->setFocus();
    return;
  }
  QDialog::accept();
}

} // namespace planner
