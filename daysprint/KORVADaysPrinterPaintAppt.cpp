// The day printer's appointment blocks: fill, frame, the bar with its time stamp, the
// pictures and the description, twins of the grid's (days/KORVADaysPaintAppt.cpp) in
// printer pixels, without selection and grab handles. Each block is laid out in its own
// coordinates, with (0, 0) at its top-left corner.
//
// A block is drawn straight onto the page, with the page's origin moved to the block's
// corner and its drawing clipped to the data area, instead of through a bitmap of its own
// copied onto the page. The page then keeps its text as text and its lines as lines, so a
// PDF stays searchable and sharp at any resolution, and a page does not carry a bitmap of
// every block at printer resolution (a busy page at 600 dpi would hold hundreds of
// megabytes). Only the pictures, which are bitmaps anyway, go through `PrintBitmap`.
#include "daysprint/KORVADaysPrinter.h"

#include "days/KORVADaysPaint_p.h"
#include "host/controls/Forms.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/ImageList.h"
#include "server/KORVAServer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace korva {

using detail::Fill;

// ---- blocks ------------------------------------------------------------------------------

void TKORVADaysPrinter::DrawAppts(host::TCanvas& Canvas, bool All,
                                  const TKORVADaysPageInfo& PageInfo) {
  if (Aborted()) return;
  const int firstCol = All ? 0 : PageInfo.FirstCol;
  const int lastCol = All ? FCols->Count() - 1 : PageInfo.LastCol;
  const int firstRow = All ? 0 : PageInfo.FirstRow;
  const int lastRow = All ? RowCount() - 1 : PageInfo.LastRow;
  if (OnApptProgress && FApptProgress == 0) OnApptProgress(this, 0, GetApptCount());
  // A progress display may abort the document from here on.
  host::Application().ProcessMessages();
  for (int col = firstCol; col <= lastCol && !Aborted(); ++col) {
    TKORVADaysCol* column = FCols->Items(col);
    TKORVASched* sched = column->Schedule();
    if (!sched) continue;
    const TDateTime date = std::trunc(column->SchedDate());
    for (int i = 0; i < sched->ApptCount() && !Aborted(); ++i) {
      TKORVAAppt* appt = sched->GetAppt(i);
      int s, e;
      CalcStartEndRows(appt, date, s, e);
      if (s > lastRow || e < firstRow) continue;
      DrawAppt(Canvas, col, appt, s, e, PageInfo);
      ++FApptProgress;
      if (OnApptProgress) OnApptProgress(this, FApptProgress, GetApptCount());
      host::Application().ProcessMessages();
    }
  }
}

void TKORVADaysPrinter::DrawAppt(host::TCanvas& Canvas, int Col, TKORVAAppt* Appt, int StartRow,
                                 int EndRow, const TKORVADaysPageInfo& PageInfo) {
  const host::TRect r = GetApptRect(Col, Appt, PageInfo);
  if (host::IsRectEmpty(r)) return;
  // A block that began on an earlier page starts above the data area, one that goes on
  // to the next page ends below it: both are cut at its edges.
  host::TRect visible;
  if (!host::IntersectRect(visible, r, DataArea(PageInfo))) return;
  detail::TBlockPlacement placement(Canvas, r, visible);
  DrawApptDetail(Canvas, host::Rect(0, 0, r.Width(), r.Height()), Appt, Col, StartRow, EndRow);
}

host::TRect TKORVADaysPrinter::GetApptRect(int Col, TKORVAAppt* Appt,
                                           const TKORVADaysPageInfo& PageInfo) const {
  if (!Appt) return {};
  const TKORVADaysCol* column = FCols->Items(Col);
  int s, e;
  CalcStartEndRows(Appt, std::trunc(column->SchedDate()), s, e);
  const int m = column->LocateMapCol(Appt, s);
  if (m < 1) throw EKORVADaysError(EKORVADaysError::MapColNotFound);
  const int n = column->MapColCount(s);
  if (n < 1) throw EKORVAPrinterError(EKORVADaysError::CorruptMap);
  const int w = PageInfo.ColWidth;
  const int q = w / n;
  const int rem = w % n;
  const int colLeft = PageLeft(PageInfo) + (Col - PageInfo.FirstCol) * w;
  const int rowsTop = PageTop(PageInfo) - PageInfo.FirstRow * PageInfo.RowHeight;
  host::TRect result;
  result.Left = colLeft + std::min(m - 1, rem) * (q + 1) + std::max(m - 1 - rem, 0) * q;
  result.Right = result.Left + q + (m <= rem ? 1 : 0) - Px(FApptBuffer, true);
  result.Top = rowsTop + s * PageInfo.RowHeight;
  result.Bottom = rowsTop + (e + 1) * PageInfo.RowHeight;
  return result;
}

void TKORVADaysPrinter::DrawApptDetail(host::TCanvas& Canvas, host::TRect Rect, TKORVAAppt* Appt,
                                       int Col, int StartRow, int EndRow) {
  const TKORVADaysApptAttr& attr = *FApptAttr;
  Fill(Canvas, Rect, GetApptDispColor(Appt));
  const host::TRect f = detail::DrawApptFrame(Canvas, Rect, attr);
  const int fw = attr.FrameWidth();
  if (Rect.Height() > Px(FThresholds->DetailHeight(), false) &&
      Rect.Width() > Px(FThresholds->DetailWidth(), true)) {
    host::TRect inner = f;
    host::InflateRect(inner, -(fw / 2), -(fw / 2));
    // No room is kept for grab handles: paper has none.
    detail::DrawBlockInside(
        *this, Canvas, inner, *FApptBar, Px(FApptBar->Width(), true), Appt, Col, StartRow, EndRow,
        [](host::TRect& T) { host::InflateRect(T, -2, -2); }, *attr.Font(), FFormattedDesc);
  }
  if (OnDrawAppt) OnDrawAppt(this, &Canvas, Rect, Appt, false);
}

TColor TKORVADaysPrinter::GetApptDispColor(TKORVAAppt* Appt) const {
  return Appt->Color() != host::clDefault ? Appt->Color() : FApptAttr->Color();
}

// ---- bar and time stamp --------------------------------------------------------------------

void TKORVADaysPrinter::DrawApptBar(host::TCanvas& Canvas, TKORVAAppt* Appt, host::TRect BarRect,
                                    int Col, int StartRow, int EndRow) {
  detail::DrawBarStrip(Canvas, Appt, BarRect, *FApptBar, FApptAttr->FrameColor());
  const host::TRect stamp = CalcTimeStampRect(Appt, BarRect, Col, StartRow, EndRow);
  if (FApptBar->TimeStampStyle() != tssNone) DrawTimeStamp(Canvas, stamp);
  if (OnDrawApptBar) OnDrawApptBar(this, &Canvas, Appt, Col, BarRect, stamp);
}

host::TRect TKORVADaysPrinter::CalcTimeStampRect(TKORVAAppt* Appt, host::TRect Rect, int Col,
                                                 int StartRow, int EndRow) const {
  return detail::TimeStampRect(Appt, Rect, RowToTime(StartRow), RowEndTime(EndRow),
                               std::trunc(FCols->Items(Col)->SchedDate()));
}

void TKORVADaysPrinter::DrawTimeStamp(host::TCanvas& Canvas, host::TRect Rect) {
  // The pens are as wide as the grid's on screen, carried to the printer's resolution; so
  // is the bar width that chooses the wider stem (more than 5 screen pixels).
  const int stem =
      ScreenToPrinter(Px(FApptBar->Width(), true) > ScreenToPrinter(5, true) ? 2 : 1, true);
  detail::DrawTimeStamp(Canvas, Rect, *FApptBar, ScreenToPrinter(2, false), stem);
}

// ---- pictures ----------------------------------------------------------------------------------

void TKORVADaysPrinter::CreatePicDrawList(host::TRect Rect, TKORVAAppt* Appt,
                                          TDrawPicList& List) const {
  if (!FShowPics || !Server()) return;
  int x = Rect.Left;
  detail::ForEachApptPic(*Server(), *Appt, false, [&](host::TCustomImageList* Images, int Index) {
    List.push_back({Images, Index, x, Rect.Top});
    x += ScreenToPrinter(Images->Width() + 2, true);
  });
}

void TKORVADaysPrinter::FilterPicDrawList(host::TRect Rect, TDrawPicList& List,
                                          int& PicHeight) const {
  if (FThresholds->PicsAllOrNone() && !List.empty() &&
      List.back().Left + ScreenToPrinter(List.back().Images->Width(), true) >= Rect.Right)
    List.clear();
  PicHeight = 0;
  int x = Rect.Left;
  const bool whole = FThresholds->WholePicsOnly();
  TDrawPicList kept;
  for (TDrawPicInfo p : List) {
    const int right = p.Left + ScreenToPrinter(p.Images->Width() + 2, true);
    const int bottom = p.Top + ScreenToPrinter(p.Images->Height() + 2, false);
    // A picture cut at the bottom goes whatever WholePicsOnly says.
    if ((whole && right >= Rect.Right) || bottom >= Rect.Bottom) continue;
    PicHeight = std::max(PicHeight, bottom - p.Top + 2);
    p.Left = x;
    x = right + 2;
    kept.push_back(p);
  }
  List = std::move(kept);
}

void TKORVADaysPrinter::CanDrawWhat(host::TCanvas& Canvas, host::TRect Rect, int PicHeight,
                                    bool& ShowText, bool& ShowPics) const {
  detail::CanDrawWhat(Canvas, Rect, PicHeight, *FThresholds, FShowPics, FShowText, ShowText,
                      ShowPics);
}

void TKORVADaysPrinter::DrawListPics(host::TCanvas& Canvas, host::TRect /*Rect*/,
                                     const TDrawPicList& List) {
  const TColor behind = Canvas.Brush().Color();
  for (const TDrawPicInfo& p : List) {
    const int w = p.Images->Width(), h = p.Images->Height();
    host::TBitmap picture(w, h);
    Fill(picture.Canvas(), host::Rect(0, 0, w, h), behind);
    p.Images->Draw(picture.Canvas(), 0, 0, p.Index, true);
    PrintBitmap(Canvas, host::Rect(0, 0, w, h),
                host::Rect(p.Left, p.Top, p.Left + ScreenToPrinter(w + 2, true),
                           p.Top + ScreenToPrinter(h + 2, false)),
                picture);
  }
}

void TKORVADaysPrinter::ClearPicDrawList(TDrawPicList& List) {
  List.clear();
}

void TKORVADaysPrinter::PrintBitmap(host::TCanvas& Canvas, host::TRect SourceRect,
                                    host::TRect DestRect, const host::TBitmap& Bitmap) {
  std::uint32_t infoSize = 0, imageSize = 0;
  host::GetDIBSizes(Bitmap, infoSize, imageSize);
  host::TBitmapInfoHeader info;
  std::vector<std::uint8_t> bits(imageSize);
  if (!host::GetDIB(Bitmap, info, bits.data())) return;
  host::StretchDIBits(Canvas, DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height(),
                      SourceRect.Left, SourceRect.Top, SourceRect.Width(), SourceRect.Height(),
                      bits.data(), info, host::DIB_RGB_COLORS, host::SRCCOPY);
}

} // namespace korva
