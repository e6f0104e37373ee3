// TPrinter: the printer object applications and print components draw through, and the
// process-wide `Printer()`.
//
// A printer offers a list of destinations (`Printers`): every queue of the CUPS server this
// process talks to, plus the file destinations the application adds: a PDF file
// (`AddPdfPrinter`) or one PNG image per page (`AddPngPrinter`). Paper size, resolution
// and unprintable margins come from the destination: a queue's default media and
// resolution as CUPS reports them, or the page setup given when a file destination was
// added.
//
// A document is `BeginDoc`, drawing on `Canvas`, `NewPage` between pages, and `EndDoc`
// (or `Abort`). The canvas's coordinates are printer pixels with (0, 0) at the top-left
// corner of the printable area; `GetDeviceCaps(Printer().Canvas(), X)` answers the page
// geometry (LOGPIXELSX/Y, HORZRES/VERTRES, PHYSICALWIDTH/HEIGHT, PHYSICALOFFSETX/Y) at any
// time, also between documents.
//
// Where the output goes:
// * PDF destination: the file given to AddPdfPrinter, written when EndDoc runs (until
//   then the document is kept in a hidden temporary file beside it, which Abort removes).
// * PNG destination: Prefix_1.png, Prefix_2.png ... one per page, all appearing at EndDoc.
// * CUPS queue: the same PDF, submitted at EndDoc as one job titled Title; `LastJobId`
//   gives the spooler's job id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/core/Object.h"
#include "host/core/StringList.h"
#include "host/printing/PageSetup.h"

namespace korva::host {

class TCanvas;

/// What a destination is.
enum class TPrinterKind { pkCups, pkPdfFile, pkPngFiles };
using enum TPrinterKind;

class TPrinter : public TObject {
public:
  TPrinter();
  ~TPrinter() override;

  // ---- Destinations

  /// The destination names: the file destinations in the order they were added, then the
  /// CUPS queues in the server's order. The queues are read on first use and again by
  /// `Refresh`.
  const TStringList& Printers();
  /// Reads the CUPS queues again (file destinations stay). Keeps the selected destination
  /// when it still exists, else selects the default. Raises EPrinter while printing.
  void Refresh();

  /// Adds a destination that writes the document as one PDF file at Path, laid out on
  /// Setup. Returns its index in Printers. Raises EPrinter for a name already in the list
  /// or an invalid setup; the folder of Path is checked when a document begins.
  int AddPdfPrinter(const std::string& Name, const std::string& Path, const TPageSetup& Setup);
  /// Adds a destination that writes one PNG image per page, PathPrefix + "_" + the page
  /// number + ".png", at Setup's resolution: the whole sheet, white, with the printable
  /// area drawn at its offsets. Returns its index in Printers.
  int AddPngPrinter(const std::string& Name, const std::string& PathPrefix,
                    const TPageSetup& Setup);
  /// Removes a file destination (CUPS queues are removed on the server). Raises EPrinter
  /// for a queue, an index outside the list or while printing. The selection falls back to
  /// the default when the removed destination was selected.
  void RemovePrinter(int Index);

  /// The selected destination's index in Printers; -1 while the default destination is
  /// selected (the CUPS default queue, else the first destination).
  int PrinterIndex() const { return FIndex; }
  /// Selects a destination; -1 selects the default. Raises EPrinter "Printer selected is
  /// not valid" for an index outside Printers, and while printing.
  void SetPrinterIndex(int Value);

  /// The selected destination's kind, name, output path (PDF file, PNG prefix; empty for a
  /// queue) and page setup. These raise EPrinter "There is no default printer currently
  /// selected" when there is no destination at all.
  TPrinterKind Kind();
  std::string PrinterName();
  std::string OutputPath();
  TPageSetup PageSetup();

  /// Resolution used for a CUPS queue that reports none (default 300 dpi).
  int FallbackResolution() const { return FFallbackDpi; }
  void SetFallbackResolution(int Value);

  // ---- The document

  /// Name of the document (the CUPS job name, the PDF title). Raises EPrinter while
  /// printing.
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);

  /// Page orientation of the next document (default portrait). Raises EPrinter while
  /// printing.
  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation Value);

  /// Starts a document on the selected destination with page 1. Raises EPrinter
  /// "Printing in progress" when a document is open, the selection errors above, and a
  /// clear message when the output cannot be created (a folder that does not exist).
  void BeginDoc();
  /// Ends the current page and starts the next. Raises EPrinter "Printer is not currently
  /// printing" outside a document.
  void NewPage();
  /// Finishes the document: writes the file(s) or submits the job. Outside a document it
  /// raises "Printer is not currently printing". When the output cannot be written or
  /// submitted it raises EPrinter and leaves no partial file; the document is closed
  /// either way.
  void EndDoc();
  /// Abandons the document: nothing is written or submitted, and temporary files are
  /// removed. `Aborted` stays true until the next BeginDoc. Does nothing outside a
  /// document.
  void Abort();

  /// True between BeginDoc and EndDoc or Abort.
  bool Printing() const { return FPrinting; }
  /// True after Abort, until the next BeginDoc.
  bool Aborted() const { return FAborted; }
  /// The 1-based number of the page being drawn; 0 outside a document.
  int PageNumber() const { return FPrinting ? FPageNumber : 0; }

  /// The canvas of the page being drawn. Between documents it measures (device caps,
  /// text widths at the printer's resolution) but raises EPrinter "Printer is not
  /// currently printing" when drawn on. Its font's PixelsPerInch follows the selected
  /// destination's vertical resolution, so point sizes come out right on paper.
  TCanvas& Canvas();

  /// Printable width and height (HORZRES, VERTRES) of the selected destination in pixels.
  int PageWidth();
  int PageHeight();

  /// The files the last EndDoc wrote (the PDF, or the PNG pages in order); empty for a
  /// CUPS queue.
  const std::vector<std::string>& OutputFiles() const { return FOutputFiles; }
  /// The CUPS job id of the last document submitted to a queue, 0 before any.
  int LastJobId() const { return FLastJobId; }

private:
  struct TDestination;
  struct TJob;
  class TProxyDevice;

  void EnsureQueues();
  const TDestination& Selected();
  TPageGeometry SelectedGeometry();
  void CheckNotPrinting() const;
  void CheckNewName(const std::string& Name) const;
  void UpdateCanvas();
  void CloseJob();

  std::vector<TDestination> FFiles;  // file destinations
  std::vector<TDestination> FQueues; // CUPS queues
  bool FQueuesRead = false;
  TStringList FNames;
  int FIndex = -1;
  int FFallbackDpi = 300;
  std::string FTitle;
  TPrinterOrientation FOrientation = poPortrait;
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
  int FLastJobId = 0;
  std::vector<std::string> FOutputFiles;
  TProxyDevice* FDevice = nullptr; // owned by FCanvas
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TJob> FJob;
};

/// The process's printer object, created on first use.
TPrinter& Printer();
/// Replaces the process's printer object (taking ownership; null frees it so the next
/// Printer() call makes a fresh one). Returns nothing; for tests and applications that
/// configure their own destinations.
void SetPrinter(std::unique_ptr<TPrinter> Value);

} // namespace korva::host
