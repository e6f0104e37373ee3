/*
 * Keeps a merged list of file destinations and CUPS queues, and runs one document at a time
 * against the selected one. A single canvas lives as long as the printer; its proxy device
 * forwards drawing to the open job's page device, or to an idle device between documents. BeginDoc
 * builds the job and attaches its device, NewPage moves it on, and EndDoc or Abort detaches the
 * device before the job is destroyed. Output goes to temporary files first, and EndDoc renames
 * them into place or submits them to CUPS. Destination and document settings can't change while a
 * document is open.
 */
#include "host/printing/Printer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"
#include "host/printing/Cups_p.h"
#include "host/printing/PageDevice_p.h"

namespace fs = std::filesystem;

namespace korva::host {

namespace {

const char* const kNoDefault = "There is no default printer currently selected";
const char* const kNotValid = "Printer selected is not valid";
const char* const kNotPrinting = "Printer is not currently printing";
const char* const kInProgress = "Printing in progress";

// Reserves a new, hidden file beside Target (same folder, so the finished output can
// replace Target in one rename). Returns its path and, when Open is set, the open stream.
std::string ReserveBeside(const std::string& Target, std::FILE** Open) {
  fs::path target(Target);
  fs::path dir = target.parent_path();
  // A bare name such as "a.pdf" has no parent path, so the current folder is used.
  if (dir.empty()) dir = ".";
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    throw EPrinter("Cannot print to " + Target + ": the folder " + dir.string() +
                   " does not exist");
  // For "/out/a.pdf" this gives "/out/.a.pdf.partial-XXXXXX"; mkstemp then replaces the X's in
  // place, so pattern ends up holding the real path.
  std::string pattern = (dir / ("." + target.filename().string() + ".partial-XXXXXX")).string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw EPrinter("Cannot print to " + Target + ": " + std::strerror(errno));
  // mkstemp makes it private (0600); the output gets the permissions the user's umask
  // gives any new file, as the saved metafile pages do.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
  // file gets 0666 & ~022 = 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (Open) {
    *Open = fdopen(fd, "wb");
    // The caller learns the path only from the return value, so on failure the file has to be
    // removed here.
    if (!*Open) {
      close(fd);
      unlink(pattern.c_str());
      throw EPrinter("Cannot print to " + Target + ": " + std::strerror(errno));
    }
  } else {
    close(fd);
  }
  return pattern;
}

// Ignores a failed unlink, and skips the empty names that mark files already renamed or never
// created.
void RemoveQuietly(const std::string& Path) {
  if (!Path.empty()) unlink(Path.c_str());
}

// Pages count from 1: prefix "scan" and page 2 give "scan_2.png".
std::string PngPageName(const std::string& Prefix, int Page) {
  return Prefix + "_" + std::to_string(Page) + ".png";
}

} // namespace

struct TPrinter::TDestination {
  std::string Name;
  TPrinterKind Kind = pkPdfFile;
  std::string Path;                // PDF file or PNG prefix
  std::optional<TPageSetup> Setup; // a queue's is read on first use
  bool IsDefault = false;
};

// Everything one open document owns. Because the destructor discards, an exception at any point
// after a path is recorded here still removes that temporary file; code that has moved a file into
// place clears its path first.
struct TPrinter::TJob {
  TPrinterKind Kind = pkPdfFile;
  std::string Target; // PDF path or PNG prefix; the queue for CUPS
  std::string Media;  // CUPS media name
  std::string TempPdf;
  std::FILE* File = nullptr;
  std::unique_ptr<TPdfDevice> Pdf;
  std::unique_ptr<TBitmapPageDevice> Sheet;
  std::vector<std::string> TempPages; // PNG pages written so far

  // Leaves nothing behind: closes the stream and removes every temporary file.
  void Discard() {
    // The PDF device was given File, so it is destroyed before the stream is closed. Each member
    // is reset afterwards, which makes a second call, such as Abort followed by the destructor, do
    // nothing.
    Pdf.reset();
    Sheet.reset();
    if (File) std::fclose(File);
    File = nullptr;
    RemoveQuietly(TempPdf);
    TempPdf.clear();
    for (const std::string& page : TempPages) RemoveQuietly(page);
    TempPages.clear();
  }
  ~TJob() { Discard(); }

  // Writes the sheet of the current page to a reserved temporary PNG.
  void SaveSheet() {
    // The page number follows from the pages already saved: with two entries in TempPages, this
    // sheet is reserved as page 3.
    std::string temp =
        ReserveBeside(PngPageName(Target, static_cast<int>(TempPages.size()) + 1), nullptr);
    // Recorded before the image is written, so Discard also removes a file whose save failed.
    TempPages.push_back(temp);
    try {
      Sheet->Sheet().SaveToFile(temp);
    } catch (const Exception& e) {
      throw EPrinter("Cannot write the page image " + temp + ": " + e.Message());
    }
  }
};

// The device behind the one canvas of the printer: it passes every call to the device
// of the open page, or to an idle device between documents.
class TPrinter::TProxyDevice final : public TDevice {
public:
  explicit TProxyDevice(const TPageGeometry& Geometry)
      : FIdle(std::make_unique<TIdleDevice>(Geometry)) {}

  void SetIdleGeometry(const TPageGeometry& Geometry) {
    // A new idle device knows nothing of the origin and clip set through the canvas, so both are
    // carried over. When the geometry is unchanged the device is kept as it is.
    TPoint origin = FIdle->ViewportOrg();
    std::optional<TRect> clip = FIdle->Clip();
    if (Geometry.DpiX == FIdle->Geometry().DpiX && Geometry.DpiY == FIdle->Geometry().DpiY &&
        Geometry.PhysicalWidth == FIdle->Geometry().PhysicalWidth &&
        Geometry.PhysicalHeight == FIdle->Geometry().PhysicalHeight &&
        Geometry.OffsetX == FIdle->Geometry().OffsetX &&
        Geometry.OffsetY == FIdle->Geometry().OffsetY &&
        Geometry.Width == FIdle->Geometry().Width && Geometry.Height == FIdle->Geometry().Height)
      return;
    FIdle = std::make_unique<TIdleDevice>(Geometry);
    FIdle->SetViewportOrg(origin);
    FIdle->SetClip(clip);
  }
  // Points the canvas at Page (null: back to the idle device). The origin and clip the
  // canvas set stay as they were.
  void SetPage(TDevice* Page) {
    // Target() depends on FPage, so the old device is looked up before FPage changes. The old
    // device is still read here, which means a page device must be detached while it is alive.
    TDevice& from = Target();
    TDevice& to = Page ? *Page : *FIdle;
    to.SetViewportOrg(from.ViewportOrg());
    to.SetClip(from.Clip());
    FPage = Page;
  }

  void SetViewportOrg(TPoint Origin) override { Target().SetViewportOrg(Origin); }
  TPoint ViewportOrg() const override { return Target().ViewportOrg(); }
  void SetClip(const std::optional<TRect>& Rect) override { Target().SetClip(Rect); }
  std::optional<TRect> Clip() const override { return Target().Clip(); }
  TRect Bounds() const override { return Target().Bounds(); }
  int DeviceCaps(int Index) const override { return Target().DeviceCaps(Index); }
  void FillRect(const TRect& R, const TBrushData& Brush) override { Target().FillRect(R, Brush); }
  void Polyline(const TPoint* Points, int Count, const TPenData& Pen,
                const std::optional<TColorRef>& Background) override {
    Target().Polyline(Points, Count, Pen, Background);
  }
  void Rectangle(const TRect& R, const TPenData& Pen, const TBrushData& Brush) override {
    Target().Rectangle(R, Pen, Brush);
  }
  void SetPixel(TPoint P, TColorRef Color, TPenMode Mode) override {
    Target().SetPixel(P, Color, Mode);
  }
  std::optional<TColorRef> GetPixel(TPoint P) const override { return Target().GetPixel(P); }
  void TextRun(const TTextRun& Run) override { Target().TextRun(Run); }
  void StretchBlt(const TRect& Dest, const TPixelView& Src, const TRect& SrcRect, std::uint32_t Rop,
                  const TBrushData& Brush, bool UseAlpha) override {
    Target().StretchBlt(Dest, Src, SrcRect, Rop, Brush, UseAlpha);
  }

private:
  // The one place that picks the receiving device; an open page takes precedence over the idle
  // device.
  TDevice& Target() const { return FPage ? *FPage : *FIdle; }
  std::unique_ptr<TIdleDevice> FIdle;
  TDevice* FPage = nullptr;
};

TPrinter::TPrinter() {
  // Until a destination is known the idle canvas measures an A4 sheet at 300 dpi; every
  // use of the canvas replaces this with the selected destination's geometry first.
  auto device = std::make_unique<TProxyDevice>(
      TPageGeometry::Of(TPageSetup::Make(PaperA4(), 300), poPortrait));
  // The raw pointer is taken before ownership moves into the canvas, and stays valid as long as
  // FCanvas does.
  FDevice = device.get();
  FCanvas = std::make_unique<TCanvas>(std::move(device));
}

TPrinter::~TPrinter() {
  // FJob is set only while a document is open. The proxy lets go of the page device before the job
  // that owns it is destroyed.
  if (FJob) FDevice->SetPage(nullptr);
  FJob.reset();
}

void TPrinter::EnsureQueues() {
  if (FQueuesRead) return;
  FQueuesRead = true;
  FQueues.clear();
  for (const cups::TQueue& q : cups::Queues()) {
    TDestination d;
    d.Name = q.Name;
    d.Kind = pkCups;
    // A queue has no file, so Path repeats its name; BeginDoc copies it to the job's Target, which
    // EndDoc passes to Submit.
    d.Path = q.Name;
    d.IsDefault = q.IsDefault;
    FQueues.push_back(std::move(d));
  }
  FNames.BeginUpdate();
  FNames.Clear();
  // Fixes the index rule used throughout: files come first, then queues, so entry i is FFiles[i]
  // when i is below FFiles.size(), and FQueues[i - FFiles.size()] otherwise.
  for (const TDestination& d : FFiles) FNames.Add(d.Name);
  for (const TDestination& d : FQueues) FNames.Add(d.Name);
  FNames.EndUpdate();
}

const TStringList& TPrinter::Printers() {
  EnsureQueues();
  return FNames;
}

void TPrinter::Refresh() {
  CheckNotPrinting();
  // The selection is a position, which may mean another queue after the list is rebuilt, so it is
  // carried over by name. If "lab" moves from 3 to 2, FIndex becomes 2; if it is gone, FIndex
  // stays -1.
  std::string selected = FIndex >= 0 ? FNames.Strings(FIndex) : std::string();
  FQueuesRead = false;
  EnsureQueues();
  FIndex = -1;
  if (!selected.empty())
    for (int i = 0; i < FNames.Count(); ++i)
      if (FNames.Strings(i) == selected) FIndex = i;
}

int TPrinter::AddPdfPrinter(const std::string& Name, const std::string& Path,
                            const TPageSetup& Setup) {
  CheckNotPrinting();
  // The queues are read first so that CheckNewName also compares against their names. All checks
  // come before either list is changed.
  EnsureQueues();
  CheckNewName(Name);
  if (Path.empty()) throw EPrinter("A PDF printer needs a file name");
  Setup.Validate();
  TDestination d{Name, pkPdfFile, Path, Setup, false};
  FFiles.push_back(std::move(d));
  int index = static_cast<int>(FFiles.size()) - 1;
  FNames.Insert(index, Name);
  // The new file goes in ahead of the queues and pushes them up by one. With two files and the
  // queue at index 2 selected, the file takes index 2 and the selection moves to 3.
  if (FIndex >= index) ++FIndex;
  return index;
}

int TPrinter::AddPngPrinter(const std::string& Name, const std::string& PathPrefix,
                            const TPageSetup& Setup) {
  CheckNotPrinting();
  EnsureQueues();
  CheckNewName(Name);
  if (PathPrefix.empty()) throw EPrinter("A PNG printer needs a file name prefix");
  Setup.Validate();
  FFiles.push_back({Name, pkPngFiles, PathPrefix, Setup, false});
  int index = static_cast<int>(FFiles.size()) - 1;
  FNames.Insert(index, Name);
  // As for a PDF destination, a selected queue has moved up one place.
  if (FIndex >= index) ++FIndex;
  return index;
}

void TPrinter::RemovePrinter(int Index) {
  CheckNotPrinting();
  EnsureQueues();
  // File destinations fill the first FFiles.size() indexes, so anything beyond them is a queue or
  // outside the list.
  if (Index < 0 || Index >= static_cast<int>(FFiles.size())) throw EPrinter(kNotValid);
  FFiles.erase(FFiles.begin() + Index);
  FNames.Delete(Index);
  // Entries after the removed one move down, and the selection moves with them: removing 0 while 2
  // is selected leaves 1.
  if (FIndex == Index)
    FIndex = -1;
  else if (FIndex > Index)
    --FIndex;
}

void TPrinter::SetPrinterIndex(int Value) {
  CheckNotPrinting();
  EnsureQueues();
  if (Value < -1 || Value >= FNames.Count()) throw EPrinter(kNotValid);
  FIndex = Value;
}

const TPrinter::TDestination& TPrinter::Selected() {
  EnsureQueues();
  // Works on a copy, so FIndex stays -1 and the default is looked up again on each call. If no
  // queue is marked as default, index 0 is used, which is a file destination when there is one.
  int index = FIndex;
  if (index < 0) {
    if (FNames.Count() == 0) throw EPrinter(kNoDefault);
    index = 0;
    for (size_t i = 0; i < FQueues.size(); ++i)
      if (FQueues[i].IsDefault) index = static_cast<int>(FFiles.size() + i);
  }
  int files = static_cast<int>(FFiles.size());
  // With two files, index 3 means FQueues[1].
  TDestination& d = index < files ? FFiles[index] : FQueues[index - files];
  // A queue's setup is read once and kept until Refresh rebuilds the queues; the fallback
  // resolution in force at that moment is the one passed on.
  if (!d.Setup) d.Setup = cups::QueueSetup(d.Name, FFallbackDpi);
  return d;
}

TPrinterKind TPrinter::Kind() {
  return Selected().Kind;
}
std::string TPrinter::PrinterName() {
  return Selected().Name;
}
std::string TPrinter::OutputPath() {
  const TDestination& d = Selected();
  return d.Kind == pkCups ? std::string() : d.Path;
}
TPageSetup TPrinter::PageSetup() {
  return *Selected().Setup;
}

void TPrinter::SetFallbackResolution(int Value) {
  // Accepts 1 to 9600.
  if (Value <= 0 || Value > 9600)
    throw EPrinter("Invalid printer resolution " + std::to_string(Value));
  FFallbackDpi = Value;
}

TPageGeometry TPrinter::SelectedGeometry() {
  return TPageGeometry::Of(*Selected().Setup, FOrientation);
}

void TPrinter::CheckNewName(const std::string& Name) const {
  if (Name.empty()) throw EPrinter("A printer needs a name");
  if (FNames.IndexOf(Name) >= 0) throw EPrinter("A printer named \"" + Name + "\" already exists");
}

void TPrinter::CheckNotPrinting() const {
  if (FPrinting) throw EPrinter(kInProgress);
}

void TPrinter::SetTitle(const std::string& Value) {
  CheckNotPrinting();
  FTitle = Value;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckNotPrinting();
  FOrientation = Value;
}

// Brings the idle device and the font resolution in line with the current selection and
// orientation. It throws when there is no destination.
void TPrinter::UpdateCanvas() {
  TPageGeometry g = SelectedGeometry();
  FDevice->SetIdleGeometry(g);
  FCanvas->Font().SetPixelsPerInch(g.DpiY);
}

TCanvas& TPrinter::Canvas() {
  // During a document the canvas keeps what BeginDoc set up.
  if (!FPrinting) UpdateCanvas();
  return *FCanvas;
}

int TPrinter::PageWidth() {
  // While printing, the open page's device answers through the proxy; otherwise the size is worked
  // out from the selection.
  return FPrinting ? FDevice->DeviceCaps(HORZRES) : SelectedGeometry().Width;
}
int TPrinter::PageHeight() {
  return FPrinting ? FDevice->DeviceCaps(VERTRES) : SelectedGeometry().Height;
}

void TPrinter::BeginDoc() {
  if (FPrinting) throw EPrinter(kInProgress);
  const TDestination& d = Selected();
  TPageGeometry g = TPageGeometry::Of(*d.Setup, FOrientation);
  // The job stays local until all the steps that may fail are done. An exception before then
  // destroys it with its temporary file, and the printer remains outside a document.
  auto job = std::make_unique<TJob>();
  job->Kind = d.Kind;
  job->Target = d.Path;
  switch (d.Kind) {
  case pkPdfFile:
    job->TempPdf = ReserveBeside(d.Path, &job->File);
    job->Pdf = std::make_unique<TPdfDevice>(g, job->File, FTitle);
    break;
  case pkCups: {
    job->Media = d.Setup->Paper.Name;
    std::string pattern = (fs::temp_directory_path() / "korva-print-XXXXXX.pdf").string();
    // The 4 is the length of the ".pdf" suffix, which mkstemps leaves alone while filling in the
    // X's before it.
    int fd = mkstemps(pattern.data(), 4);
    if (fd < 0)
      throw EPrinter(std::string("Cannot create the print file: ") + std::strerror(errno));
    // Stored before fdopen, so the job's destructor removes the file if that fails.
    job->TempPdf = pattern;
    job->File = fdopen(fd, "wb");
    if (!job->File) {
      close(fd);
      throw EPrinter(std::string("Cannot create the print file: ") + std::strerror(errno));
    }
    job->Pdf = std::make_unique<TPdfDevice>(g, job->File, FTitle);
    break;
  }
  case pkPngFiles: {
    // Checks the folder now rather than after the first page was drawn.
    RemoveQuietly(ReserveBeside(PngPageName(d.Path, 1), nullptr));
    job->Sheet = std::make_unique<TBitmapPageDevice>(g);
    break;
  }
  }
  UpdateCanvas();
  FJob = std::move(job);
  // SetPage copies the canvas's origin and clip to the first page. The cast gives both branches a
  // common pointer type.
  FDevice->SetPage(FJob->Pdf ? static_cast<TDevice*>(FJob->Pdf.get()) : FJob->Sheet.get());
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter(kNotPrinting);
  if (FJob->Pdf) {
    FJob->Pdf->NewPage();
  } else {
    // One sheet is reused for all pages, so it must be saved before it is cleared. If saving
    // throws, the document stays open and the page number is unchanged.
    FJob->SaveSheet();
    FJob->Sheet->Clear();
  }
  ++FPageNumber;
}

// Call this while the job still exists, because SetPage reads the origin and clip back from its
// page device.
void TPrinter::CloseJob() {
  FDevice->SetPage(nullptr);
  FPrinting = false;
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter(kNotPrinting);
  // Moving the pointer leaves the job at the same address, so CloseJob can still reach the page
  // device. The printer is out of the document before any output is written, so a failure below
  // can't leave it printing.
  std::unique_ptr<TJob> job = std::move(FJob);
  CloseJob();
  // Whatever fails below, the job's destructor removes its temporary files.
  if (job->Kind == pkPngFiles) {
    // NewPage saves only the pages before it, so the last one is saved here; a document without
    // NewPage gives one file.
    job->SaveSheet();
    std::vector<std::string> written;
    for (size_t i = 0; i < job->TempPages.size(); ++i) {
      std::string final = PngPageName(job->Target, static_cast<int>(i) + 1);
      if (std::rename(job->TempPages[i].c_str(), final.c_str()) != 0)
        throw EPrinter("Cannot write " + final + ": " + std::strerror(errno));
      // The temporary name no longer exists after the rename; emptying the entry makes Discard
      // skip it.
      job->TempPages[i].clear();
      written.push_back(final);
    }
    FOutputFiles = std::move(written);
    return;
  }
  job->Pdf->Finish();
  job->Pdf.reset();
  std::FILE* file = job->File;
  // fclose ends the stream even when it reports an error, so File is cleared first to keep Discard
  // from closing it twice. The result matters because buffered data may be written only now.
  job->File = nullptr;
  if (std::fclose(file) != 0)
    throw EPrinter(std::string("Cannot write the PDF document: ") + std::strerror(errno));
  if (job->Kind == pkPdfFile) {
    if (std::rename(job->TempPdf.c_str(), job->Target.c_str()) != 0)
      throw EPrinter("Cannot write " + job->Target + ": " + std::strerror(errno));
    job->TempPdf.clear();
    FOutputFiles = {job->Target};
    return;
  }
  // TempPdf stays set on this path, so the job's destructor deletes the temporary PDF once Submit
  // has returned or thrown. An untitled document is submitted as "korva".
  FLastJobId =
      cups::Submit(job->Target, job->TempPdf, FTitle.empty() ? "korva" : FTitle, job->Media);
  FOutputFiles.clear();
}

void TPrinter::Abort() {
  if (!FPrinting) return;
  std::unique_ptr<TJob> job = std::move(FJob);
  CloseJob();
  // The page device is already detached, so the job can be emptied. FOutputFiles and FLastJobId
  // still describe the last finished document.
  job->Discard();
  FAborted = true;
}

namespace {
std::unique_ptr<TPrinter>& GlobalPrinter() {
  // Created on the first call and shared by Printer and SetPrinter.
  static std::unique_ptr<TPrinter> printer;
  return printer;
}
} // namespace

TPrinter& Printer() {
  std::unique_ptr<TPrinter>& p = GlobalPrinter();
  if (!p) p = std::make_unique<TPrinter>();
  return *p;
}

void SetPrinter(std::unique_ptr<TPrinter> Value) {
  // The previous printer is destroyed here, so references obtained earlier from Printer() must not
  // be used afterwards.
  GlobalPrinter() = std::move(Value);
}

} // namespace korva::host
