// The day printer's appointment drawing: blocks, bars, time stamps and pictures.
#include "daysprint/KORVADaysPrinter.h"

namespace korva {

namespace {

[[noreturn]] void NotBuilt() {
  throw EKORVAPrinterError("page drawing not built yet");
}

} // namespace

void TKORVADaysPrinter::DrawAppts(host::TCanvas&, bool, const TKORVADaysPageInfo&) {
  NotBuilt();
}

void TKORVADaysPrinter::DrawAppt(host::TCanvas&, int, TKORVAAppt*, int, int,
                                 const TKORVADaysPageInfo&) {
  NotBuilt();
}

host::TRect TKORVADaysPrinter::GetApptRect(int, TKORVAAppt*, const TKORVADaysPageInfo&) const {
  NotBuilt();
}

void TKORVADaysPrinter::DrawApptDetail(host::TCanvas&, host::TRect, TKORVAAppt*, int, int, int) {
  NotBuilt();
}

TColor TKORVADaysPrinter::GetApptDispColor(TKORVAAppt*) const {
  NotBuilt();
}

void TKORVADaysPrinter::DrawApptBar(host::TCanvas&, TKORVAAppt*, host::TRect, int, int, int) {
  NotBuilt();
}

host::TRect TKORVADaysPrinter::CalcTimeStampRect(TKORVAAppt*, host::TRect, int, int, int) const {
  NotBuilt();
}

void TKORVADaysPrinter::DrawTimeStamp(host::TCanvas&, host::TRect) {
  NotBuilt();
}

void TKORVADaysPrinter::CreatePicDrawList(host::TRect, TKORVAAppt*, TDrawPicList&) const {
  NotBuilt();
}

void TKORVADaysPrinter::FilterPicDrawList(host::TRect, TDrawPicList&, int&) const {
  NotBuilt();
}

void TKORVADaysPrinter::CanDrawWhat(host::TCanvas&, host::TRect, int, bool&, bool&) const {
  NotBuilt();
}

void TKORVADaysPrinter::DrawListPics(host::TCanvas&, host::TRect, const TDrawPicList&) {
  NotBuilt();
}

void TKORVADaysPrinter::ClearPicDrawList(TDrawPicList&) {
  NotBuilt();
}

void TKORVADaysPrinter::PrintBitmap(host::TCanvas&, host::TRect, host::TRect, const host::TBitmap&) {
  NotBuilt();
}

} // namespace korva
