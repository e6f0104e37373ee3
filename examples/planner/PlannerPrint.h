// Printing the days the planner shows through the day printer: to a PDF file or to a CUPS
// queue, with the paper, the orientation and the margins chosen in a dialog.
#pragma once

#include <korva/host/printing/PageSetup.h>

#include <QtWidgets/QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace korva {
class TKORVADays;
}

namespace planner {

/// Where and how to print.
struct TPrintSettings {
  /// A CUPS queue, or empty for a PDF file.
  std::string Queue;
  /// The PDF file, when Queue is empty.
  std::string PdfFile;
  /// The paper of a PDF file (a queue prints on its own default paper).
  korva::host::TPaper Paper = korva::host::PaperA4();
  korva::host::TPrinterOrientation Orientation = korva::host::poLandscape;
  /// Each side's margin, in millimetres.
  int MarginMm = 10;
};

/// Prints what Grid shows (its columns, as many days and resources as it has, and its
/// look) through the day printer: the whole day of every column, in rows of at least
/// 5 mm, with a page header naming what is printed. Returns the number of pages. Raises
/// (a korva exception with a message for the user) when printing fails; a PDF file is
/// then not left half written.
int PrintDays(korva::TKORVADays& Grid, const TPrintSettings& Settings);

/// The CUPS queues this machine offers (none when there is no CUPS server).
std::vector<std::string> PrintQueues();

/// File > Print: the destination (a PDF file, or one of Queues), the paper, orientation
/// and margins.
class TPrintDialog : public QDialog {
public:
  TPrintDialog(QWidget* Parent, const TPrintSettings& Settings,
               const std::vector<std::string>& Queues);
  /// The settings as the dialog shows them.
  TPrintSettings Settings() const;

  // The fields, for tests.
  QComboBox* DestinationChoice() const { return FDestination; }
  QLineEdit* FileEdit() const { return FFile; }
  QComboBox* PaperChoice() const { return FPaper; }
  QComboBox* OrientationChoice() const { return FOrientation; }
  QSpinBox* MarginEdit() const { return FMargin; }

  void accept() override;

private:
  QComboBox* FDestination = nullptr;
  QLineEdit* FFile = nullptr;
  QComboBox* FPaper = nullptr;
  QComboBox* FOrientation = nullptr;
  QSpinBox* FMargin = nullptr;
};

} // namespace planner
