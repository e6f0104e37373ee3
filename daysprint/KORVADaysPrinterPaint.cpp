// The day printer's page drawing: body, corner, headers and data cells.
#include "daysprint/KORVADaysPrinter.h"

namespace korva {

namespace {

[[noreturn]] void NotBuilt() {
  throw EKORVAPrinterError("page drawing not built yet");
}

} // namespace

void TKORVADaysPrinter::DrawBody(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum) {
  {
    TPixelScope pixels(*this);
  }
  TKORVAPrinter::DrawBody(Canvas, Rect, PageNum);
}

host::TRect TKORVADaysPrinter::CellRect(int, int, const TKORVADaysPageInfo&) const {
  NotBuilt();
}

host::TRect TKORVADaysPrinter::VirtualGroupHdrRect(int, const TKORVADaysPageInfo&) const {
  NotBuilt();
}

void TKORVADaysPrinter::GetGroupStartEndCols(int, int&, int&) const {
  NotBuilt();
}

void TKORVADaysPrinter::DrawCorner(host::TCanvas&) {
  NotBuilt();
}

void TKORVADaysPrinter::DrawGroupHdrs(host::TCanvas&, const TKORVADaysPageInfo&) {
  NotBuilt();
}

void TKORVADaysPrinter::DrawColGroupHdr(host::TCanvas&, int, const TKORVADaysPageInfo&, bool) {
  NotBuilt();
}

void TKORVADaysPrinter::DrawEmptyColHdr(host::TCanvas&, const TKORVADaysPageInfo&) {
  NotBuilt();
}

void TKORVADaysPrinter::DrawRowHdr(host::TCanvas&, int, const TKORVADaysPageInfo&) {
  NotBuilt();
}

void TKORVADaysPrinter::DrawFancyRowHdrs(host::TCanvas&, const TKORVADaysPageInfo&) {
  NotBuilt();
}

void TKORVADaysPrinter::DrawMinor(host::TCanvas&, host::TRect, int, const std::string&, int) {
  NotBuilt();
}

std::string TKORVADaysPrinter::GetMinorLabel(int, const TKORVADaysPageInfo&) const {
  NotBuilt();
}

int TKORVADaysPrinter::GetMinorTickLength(host::TCanvas&) {
  NotBuilt();
}

int TKORVADaysPrinter::GetMajorTickLength() {
  NotBuilt();
}

void TKORVADaysPrinter::DrawDataCell(host::TCanvas&, int, int, const TKORVADaysPageInfo&) {
  NotBuilt();
}

void TKORVADaysPrinter::DrawFrame(host::TCanvas&, host::TRect, bool) {
  NotBuilt();
}

} // namespace korva
