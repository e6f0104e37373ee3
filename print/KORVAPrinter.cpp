#include "print/KORVAPrinter.h"

#include "host/controls/Forms.h"
#include "host/core/Guard.h"
#include "host/graphics/Graphic.h"
#include "host/printing/Printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

namespace korva {

namespace {

int PrinterCaps(int Index) {
  return host::GetDeviceCaps(host::Printer().Canvas(), Index);
}

int PrinterDpi(bool Horizontal) {
  return PrinterCaps(Horizontal ? host::LOGPIXELSX : host::LOGPIXELSY);
}

bool IsHorizontal(int Index) {
  return Index == 1 || Index == 3;
}

// Layout values may be anything an application or a form file passes: sums of them in
// pixels are taken in 64 bits and limited to the integer range, so an absurd value gives
// an absurd but ordered result (a refused height, a margin moved to the edge) instead
// of wrapping round into a plausible one.
int Saturated(long long Value) {
  return static_cast<int>(std::clamp<long long>(Value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Lets a progress display (and its cancel control) run between pages.
void ProcessMessages() {
  host::Application().ProcessMessages();
}

// Writes Bytes to FileName without ever leaving a part-written file under that name:
// the bytes go to a new file beside it, which replaces FileName only once it is
// complete. An existing FileName stays as it was when anything fails. Failures raise the
// host's file error of metafiles (what TMetafile::SaveToFile raises), not a printer error.
void WriteWholeFile(const std::string& FileName, const std::vector<std::uint8_t>& Bytes) {
  namespace fs = std::filesystem;
  fs::path target(FileName);
  fs::path dir = target.parent_path();
  std::error_code ec;
  if (!fs::is_directory(dir.empty() ? fs::path(".") : dir, ec))
    throw host::EInvalidGraphic("Cannot write " + FileName + ": the folder " + dir.string() +
                          " does not exist");
  std::string temp = (dir / ("." + target.filename().string() + ".partial-XXXXXX")).string();
  int fd = mkstemp(temp.data());
  if (fd < 0) throw host::EInvalidGraphic("Cannot write " + FileName + ": " + std::strerror(errno));
  host::TScopeExit removeTemp([&] { unlink(temp.c_str()); });
  std::size_t done = 0;
  int error = 0;
  while (done < Bytes.size()) {
    ssize_t n = write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (error) throw host::EInvalidGraphic("Cannot write " + FileName + ": " + std::strerror(error));
  // The new file gets the permissions a file created in place would have.
  mode_t mask = umask(0);
  umask(mask);
  chmod(temp.c_str(), 0666 & ~mask);
  if (std::rename(temp.c_str(), FileName.c_str()) != 0)
    throw host::EInvalidGraphic("Cannot write " + FileName + ": " + std::strerror(errno));
  removeTemp.Dismiss();
}

} // namespace

TKORVAPrinter::TKORVAPrinter(host::TNewKey, TComponent* AOwner) : TKORVAComponent(AOwner) {}

void TKORVAPrinter::AfterConstruction() {
  TKORVAComponent::AfterConstruction();
  CreateLayout();
  FMeasure = pmInches;
  InitializeMargins();
}

void TKORVAPrinter::BeforeDestruction() {
  FreeDoc();
  TKORVAComponent::BeforeDestruction();
}

TKORVAPrinter::~TKORVAPrinter() {
  // A printer freed with Free has run its (possibly overridden) FreeDoc already; a plain
  // delete (an owner freeing it) releases the document here.
  FreePages();
}

void TKORVAPrinter::CreateLayout() {
  FPageLayout = std::make_unique<TKORVAPrinterPageLayout>(this);
}

void TKORVAPrinter::SetPageLayout(const TKORVAPrinterPageLayout* Value) {
  FPageLayout->Assign(Value);
}

void TKORVAPrinter::SetTitle(const std::string& Value) {
  FTitle = Value;
}

void TKORVAPrinter::Loaded() {
  TKORVAComponent::Loaded();
  TKORVAPrinterPageLayout& layout = *FPageLayout;
  for (int index = 1; index <= 4; ++index) PlaceMargin(index, layout.GetMargin(index));
  // Heights read from a form file that leave no body are refused as the setters would
  // refuse them in the order they are read, the footer before the header: the refused
  // value is named and dropped. Margins alone are not checked, as in the setters.
  auto refuse = [](const char* What, int& Height) {
    const int value = Height;
    Height = 0;
    throw EKORVAPrinterError(std::string("Invalid ") + What + " Height (" + std::to_string(value) +
                             ")");
  };
  const int header = layout.FHeaderHeight;
  layout.FHeaderHeight = 0;
  if (layout.FFooterHeight != 0 && GetBodyHeight() < 1) refuse("Footer", layout.FFooterHeight);
  layout.FHeaderHeight = header;
  if (header != 0 && GetBodyHeight() < 1) refuse("Header", layout.FHeaderHeight);
}

// ---- Measures

int TKORVAPrinter::ConvertMeasure(int Value, TPrinterMeasure FromMeasure, TPrinterMeasure ToMeasure,
                                  bool Horizontal) const {
  if (FromMeasure == ToMeasure) return Value;
  const double dpi = PrinterDpi(Horizontal);
  const double v = Value;
  double result = v;
  switch (FromMeasure) {
  case pmPixels:
    result = ToMeasure == pmInches ? v / dpi * 100 : v / dpi * 100 * 2.54;
    break;
  case pmInches:
    result = ToMeasure == pmPixels ? v / 100 * dpi : v * 2.54;
    break;
  case pmMM:
    result = ToMeasure == pmPixels ? v / 2.54 / 100 * dpi : v / 2.54;
    break;
  }
  // Halves go to the even neighbour: the default floating-point rounding mode.
  result =
      std::clamp<double>(result, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  return static_cast<int>(std::nearbyint(result));
}

int TKORVAPrinter::ScreenToPrinter(int Value, bool Horizontal) const {
  return static_cast<int>(std::trunc(static_cast<double>(PrinterDpi(Horizontal)) /
                                     host::Screen().PixelsPerInch() * Value));
}

int TKORVAPrinter::PrinterToScreen(int Value, bool Horizontal) const {
  return static_cast<int>(std::trunc(static_cast<double>(host::Screen().PixelsPerInch()) /
                                     PrinterDpi(Horizontal) * Value));
}

host::TRect TKORVAPrinter::GetUnprintable() const {
  host::TPrinter& printer = host::Printer();
  host::TRect r;
  r.Left = PrinterCaps(host::PHYSICALOFFSETX);
  r.Top = PrinterCaps(host::PHYSICALOFFSETY);
  r.Right = PrinterCaps(host::PHYSICALWIDTH) - printer.PageWidth() - r.Left;
  r.Bottom = PrinterCaps(host::PHYSICALHEIGHT) - printer.PageHeight() - r.Top;
  return r;
}

namespace {
int SideOf(const host::TRect& R, int Index) {
  switch (Index) {
  case 1:
    return R.Left;
  case 2:
    return R.Top;
  case 3:
    return R.Right;
  default:
    return R.Bottom;
  }
}
} // namespace

void TKORVAPrinter::InitializeMargins() {
  const host::TRect unprintable = GetUnprintable();
  for (int index = 1; index <= 4; ++index) {
    int side = TKORVAPrinterPageLayout::Side(index);
    FMarginOffsets[side] = 0;
    FPageLayout->FMargins[side] =
        ConvertMeasure(SideOf(unprintable, index), pmPixels, FMeasure, IsHorizontal(index));
  }
}

int TKORVAPrinter::GetMarginOffset(int Index) const {
  return FMarginOffsets[TKORVAPrinterPageLayout::Side(Index)];
}

void TKORVAPrinter::SetMarginOffset(int Index, int Value) {
  FMarginOffsets[TKORVAPrinterPageLayout::Side(Index)] = Value;
}

void TKORVAPrinter::PlaceMargin(int Index, int Value) {
  TKORVAPrinterPageLayout& layout = *FPageLayout;
  const int side = TKORVAPrinterPageLayout::Side(Index);
  const bool horizontal = IsHorizontal(Index);
  const int u = SideOf(GetUnprintable(), Index);
  const long long offset =
      static_cast<long long>(ConvertMeasure(Value, FMeasure, pmPixels, horizontal)) - u;
  if (offset >= 0) {
    FMarginOffsets[side] = static_cast<int>(offset);
    layout.FMargins[side] = Value;
    layout.Change();
    return;
  }
  // The margin lies inside the unprintable area: it moves to the area's edge.
  FMarginOffsets[side] = 0;
  const int v = ConvertMeasure(u, pmPixels, FMeasure, horizontal);
  if (v != layout.FMargins[side]) {
    layout.FMargins[side] = v;
    // Rounding v back to pixels can fall just short of the unprintable width.
    FMarginOffsets[side] = std::max(0, ConvertMeasure(v, FMeasure, pmPixels, horizontal) - u);
    layout.Change();
  }
  UpdateDesigner();
  MarginError();
  layout.Change();
}

void TKORVAPrinter::MarginError() {
  if (OnMarginError) OnMarginError(this);
}

int TKORVAPrinter::GetBodyLeft() const {
  return FMarginOffsets[0];
}

int TKORVAPrinter::GetBodyTop() const {
  return Saturated(1LL + FMarginOffsets[1] + Px(FPageLayout->HeaderHeight(), false));
}

int TKORVAPrinter::GetBodyWidth() const {
  return Saturated(static_cast<long long>(PrinterCaps(host::PHYSICALWIDTH)) -
                   Px(FPageLayout->MarginLeft(), true) - Px(FPageLayout->MarginRight(), true));
}

int TKORVAPrinter::GetBodyHeight() const {
  const TKORVAPrinterPageLayout& l = *FPageLayout;
  return Saturated(static_cast<long long>(PrinterCaps(host::PHYSICALHEIGHT)) -
                   Px(l.MarginTop(), false) - Px(l.MarginBottom(), false) -
                   Px(l.HeaderHeight(), false) - Px(l.FooterHeight(), false));
}

host::TRect TKORVAPrinter::HeaderRect() const {
  host::TRect r;
  r.Left = FMarginOffsets[0];
  r.Top = FMarginOffsets[1];
  r.Right = Saturated(static_cast<long long>(r.Left) + GetBodyWidth());
  r.Bottom = Saturated(static_cast<long long>(r.Top) + Px(FPageLayout->HeaderHeight(), false));
  return r;
}

host::TRect TKORVAPrinter::FooterRect() const {
  host::TRect r;
  r.Left = FMarginOffsets[0];
  r.Top = Saturated(static_cast<long long>(GetBodyTop()) + GetBodyHeight());
  r.Right = Saturated(static_cast<long long>(r.Left) + GetBodyWidth());
  r.Bottom = Saturated(static_cast<long long>(r.Top) + Px(FPageLayout->FooterHeight(), false));
  return r;
}

void TKORVAPrinter::SetPropertyCheck() {
  if (FState != spsNoDoc && !FMeasureChanging)
    throw EKORVAPrinterError(EKORVAPrinterError::PropertyLocked);
}

void TKORVAPrinter::SetMeasure(TPrinterMeasure Value) {
  host::TFlagGuard changing(FMeasureChanging);
  if (Value == FMeasure) return;
  // Settings read from a form file are already in the stored measure.
  if (!IsLoading()) {
    TKORVAPrinterPageLayout& l = *FPageLayout;
    auto convert = [&](int v, bool horizontal) {
      return ConvertMeasure(v, FMeasure, Value, horizontal);
    };
    l.FHeaderHeight = convert(l.FHeaderHeight, false);
    l.FFooterHeight = convert(l.FFooterHeight, false);
    l.FMargins[0] = convert(l.FMargins[0], true);
    l.FMargins[2] = convert(l.FMargins[2], true);
    l.FMargins[1] = convert(l.FMargins[1], false);
    l.FMargins[3] = convert(l.FMargins[3], false);
  }
  FMeasure = Value;
}

TKORVAPrinter::TMeasuredLayout TKORVAPrinter::SaveMeasuredLayout() const {
  const TKORVAPrinterPageLayout& l = *FPageLayout;
  return TMeasuredLayout{FMeasure, l.FMargins, l.FHeaderHeight, l.FFooterHeight};
}

void TKORVAPrinter::RestoreMeasuredLayout(const TMeasuredLayout& Saved) {
  TKORVAPrinterPageLayout& l = *FPageLayout;
  l.FMargins = Saved.Margins;
  l.FHeaderHeight = Saved.HeaderHeight;
  l.FFooterHeight = Saved.FooterHeight;
  FMeasure = Saved.Measure;
}

// ---- Drawing hooks

void TKORVAPrinter::DrawBody(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum) {
  if (OnDrawBody) OnDrawBody(this, Canvas, Rect, PageNum);
}

void TKORVAPrinter::DrawHeader(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum) {
  if (OnDrawHeader) OnDrawHeader(this, Canvas, Rect, PageNum);
}

void TKORVAPrinter::DrawFooter(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum) {
  if (OnDrawFooter) OnDrawFooter(this, Canvas, Rect, PageNum);
}

void TKORVAPrinter::TestDraw(host::TCanvas& Canvas, int Height, int Width) {
  Canvas.MoveTo(0, 0);
  Canvas.LineTo(Width, 0);
  Canvas.LineTo(Width, Height);
  Canvas.LineTo(0, Height);
  Canvas.LineTo(0, 0);
  Canvas.LineTo(Width, Height);
  Canvas.MoveTo(0, Height);
  Canvas.LineTo(Width, 0);
}

// ---- The document

void TKORVAPrinter::CreateDoc() {
  if (FState != spsNoDoc) throw EKORVAPrinterError(EKORVAPrinterError::DocExists);
  FState = spsCreating;
  FAborted = false;
}

void TKORVAPrinter::NewDoc() {
  FreeDoc();
  CreateDoc();
}

void TKORVAPrinter::NewPage() {
  if (FAborted) return;
  host::TCanvas& reference = host::Printer().Canvas();
  FPages.push_back(std::make_unique<host::TMetafile>());
  FCanvases.push_back(std::make_unique<host::TMetafileCanvas>(*FPages.back(), &reference));
  host::TMetafileCanvas& canvas = *FCanvases.back();
  canvas.Font().SetPixelsPerInch(host::GetDeviceCaps(reference, host::LOGPIXELSX));
  host::SetViewportOrgEx(canvas, GetBodyLeft(), GetBodyTop(), nullptr);
  // Headers and footers are drawn unshifted, also after a body handler failed.
  host::TScopeExit unshift([&] { host::SetViewportOrgEx(canvas, 0, 0, nullptr); });
  DrawBody(canvas, host::TRect{0, 0, GetBodyWidth(), GetBodyHeight()},
           static_cast<int>(FPages.size()));
}

void TKORVAPrinter::FinishDoc() {
  if (FAborted) return;
  if (FState != spsCreating) throw EKORVAPrinterError(EKORVAPrinterError::NoDocToFinish);
  const host::TRect header = HeaderRect();
  const host::TRect footer = FooterRect();
  FDocDateTime = host::Now();
  const int count = static_cast<int>(FCanvases.size());
  FAssembledPageCount = count;
  FState = spsAssembling;
  host::TScopeExit finished([&] { FState = spsFinished; });
  if (OnAssembleProgress) OnAssembleProgress(this, 0, count);
  // The list is counted again on every turn: a handler may have freed the document.
  for (std::size_t i = 0; i < FCanvases.size() && !FAborted; ++i) {
    {
      // Releasing the canvas closes the page's recording, also when a handler failed.
      host::TScopeExit release([&] {
        if (i < FCanvases.size()) FCanvases[i].reset();
      });
      host::TMetafileCanvas& canvas = *FCanvases[i];
      DrawHeader(canvas, header, static_cast<int>(i) + 1);
      DrawFooter(canvas, footer, static_cast<int>(i) + 1);
    }
    if (OnAssembleProgress)
      OnAssembleProgress(this, static_cast<int>(i) + 1, static_cast<int>(FCanvases.size()));
    ProcessMessages();
  }
  // Pages left unassembled by an abort are closed with their body alone.
  for (auto& canvas : FCanvases) canvas.reset();
  FCanvases.clear();
}

void TKORVAPrinter::FreePages() {
  while (!FCanvases.empty()) FCanvases.erase(FCanvases.begin());
  while (!FPages.empty()) FPages.erase(FPages.begin());
}

void TKORVAPrinter::FreeDoc() {
  FreePages();
  FState = spsNoDoc;
}

int TKORVAPrinter::GetPageCount() const {
  switch (FState) {
  case spsNoDoc:
    throw EKORVAPrinterError(EKORVAPrinterError::NoDocPageCount);
  case spsCreating:
    return static_cast<int>(FCanvases.size());
  case spsAssembling:
    return FAssembledPageCount;
  case spsFinished:
    break;
  }
  return static_cast<int>(FPages.size());
}

host::TMetafile* TKORVAPrinter::GetPage(int Index) const {
  if (FState != spsFinished) throw EKORVAPrinterError(EKORVAPrinterError::PagesInaccessible);
  if (Index < 0 || Index >= static_cast<int>(FPages.size()))
    throw host::EListError::IndexOutOfBounds(Index);
  return FPages[static_cast<std::size_t>(Index)].get();
}

TDateTime TKORVAPrinter::GetDocDateTime() const {
  if (FState != spsAssembling && FState != spsFinished)
    throw EKORVAPrinterError(EKORVAPrinterError::NoDocDateTime);
  return FDocDateTime;
}

void TKORVAPrinter::SaveDocToFiles(const std::string& FileName) const {
  if (FState != spsFinished) throw EKORVAPrinterError(EKORVAPrinterError::SaveUnfinished);
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    const host::TMetafile& page = *FPages[i];
    const std::string name = FileName + "_" + std::to_string(i + 1) + ".emf";
    if (!page.Enhanced() || page.Empty()) {
      page.SaveToFile(name); // raises the host's picture error, naming the file
      continue;
    }
    WriteWholeFile(name, page.Bytes());
  }
}

void TKORVAPrinter::Print() {
  if (FAborted) return;
  if (FState != spsFinished) throw EKORVAPrinterError(EKORVAPrinterError::PrintUnfinished);
  if (GetPageCount() == 0) throw EKORVAPrinterError(EKORVAPrinterError::NoPages);
  // The pages are counted and fetched again after every handler: one may have freed the
  // document, and then that raises and the job is abandoned.
  auto progress = [&](int Current) {
    if (OnPrintProgress) OnPrintProgress(this, Current, GetPageCount());
    ProcessMessages();
  };
  progress(0);
  // No job is open yet, so a cancel here set the abort flag: nothing is printed.
  if (FAborted) return;
  host::TPrinter& printer = host::Printer();
  printer.SetTitle(FTitle);
  printer.BeginDoc();
  // A job left open by a failing handler would block every later print: abandon it.
  host::TScopeExit abandon([&] {
    if (printer.Printing()) printer.Abort();
  });
  if (!printer.Aborted()) printer.Canvas().Draw(0, 0, *GetPage(0));
  progress(1);
  int i = 1;
  while (i < GetPageCount() && !printer.Aborted()) {
    if (!printer.Aborted()) printer.NewPage();
    if (!printer.Aborted()) printer.Canvas().Draw(0, 0, *GetPage(i));
    ++i;
    progress(i);
  }
  if (!printer.Aborted()) printer.EndDoc();
}

void TKORVAPrinter::AbortPrint() {
  host::TPrinter& printer = host::Printer();
  if (printer.Printing())
    printer.Abort();
  else
    FAborted = true;
}

void TKORVAPrinter::Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) const {
  Major = 1;
  Minor = 1;
  Release = 0;
}

std::string TKORVAPrinter::VerStr() const {
  std::uint16_t major = 0, minor = 0, release = 0;
  Ver(major, minor, release);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release);
}

} // namespace korva
