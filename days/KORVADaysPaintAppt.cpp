// Appointment blocks: fill, frame, the bar with its time stamp, the pictures, the
// description and the grab handles of the selected block. Each block is laid out in its
// own coordinates, with (0, 0) at its top-left corner.
#include "days/KORVADays.h"
#include "days/KORVADaysPaint_p.h"

#include "host/graphics/Canvas.h"
#include "host/graphics/GraphicsObjects.h"
#include "host/graphics/ImageList.h"
#include "server/KORVACustomImageMap.h"
#include "server/KORVAServer.h"
#include "server/KORVAStateImageMap.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace detail {

// FState is initialised before the canvas is touched, so it holds the caller's settings while the
// block is drawn. Block and Visible come in the same coordinates: a block at (100,50) whose
// visible part starts at (100,60) gets a clip that starts at (0,10).
TBlockPlacement::TBlockPlacement(host::TCanvas& Canvas, const host::TRect& Block,
                                 const host::TRect& Visible)
    : FState(Canvas) {
  const host::TPoint org = Canvas.ViewportOrg();
  // The block's position is added to the origin already set, not put in its place. This has to
  // precede the clip, which is given in the new coordinates.
  Canvas.SetViewportOrg({org.X + Block.Left, org.Y + Block.Top});
  host::TRect clip = Visible;
  host::OffsetRect(clip, -Block.Left, -Block.Top);
  Canvas.IntersectClipRect(clip);
  // Each block starts with the same pen and brush, whatever the cells or the block before it used.
  host::TPen& pen = Canvas.Pen();
  pen.SetColor(host::clBlack);
  pen.SetWidth(1);
  pen.SetStyle(host::psSolid);
  pen.SetMode(host::pmCopy);
  Canvas.Brush().SetColor(host::clWhite);
}

// Returns the rectangle the pen's centre follows, not the room inside the frame; DrawApptDetail
// takes off the other half of the line width itself.
host::TRect DrawApptFrame(host::TCanvas& Canvas, const host::TRect& R,
                          const TKORVADaysApptAttr& A) {
  const int fw = A.FrameWidth();
  Canvas.Pen().SetColor(A.FrameColor());
  Canvas.Pen().SetWidth(fw);
  host::TRect f = R;
  host::InflateRect(f, -(fw / 2), -(fw / 2));
  // The frame's outer edge has to meet the block's last pixel. In a block 20 wide, a width of 3
  // draws at 1 and 18 and covers 0 to 2 and 17 to 19; a width of 2 would draw at 18 without the
  // extra pixel and draws at 19 with it.
  if (fw % 2 == 0) {
    ++f.Right;
    ++f.Bottom;
  }
  const host::TPoint frame[] = {
      {f.Left, f.Top}, {f.Right - 1, f.Top}, {f.Right - 1, f.Bottom - 1}, {f.Left, f.Bottom - 1}};
  Canvas.MoveTo(frame[0].X, frame[0].Y);
  // The index wraps to 0 on the fourth step, which closes the outline.
  for (int i = 1; i <= 4; ++i) Canvas.LineTo(frame[i % 4].X, frame[i % 4].Y);
  return f;
}

void DrawBarStrip(host::TCanvas& Canvas, const TKORVAAppt* Appt, const host::TRect& B,
                  const TKORVADaysApptBar& Bar, host::TColor FrameColor) {
  const host::TColor previous = Canvas.Brush().Color();
  // An appointment's own bar colour wins; clDefault means it has none and takes the bar's general
  // colour.
  Fill(Canvas, B, Appt->BarColor() != host::clDefault ? Appt->BarColor() : Bar.Color());
  Canvas.Brush().SetColor(previous);
  Canvas.Pen().SetWidth(1);
  Canvas.Pen().SetColor(FrameColor);
  // This line in the frame's colour parts the bar from the rest of the block.
  Line(Canvas, B.Right - 1, B.Top, B.Right - 1, B.Bottom);
}

// Turns the appointment's times into a share of the time from T0 to RowEnd, which must not be
// equal because the difference is the divisor. For rows from 9:00 to 10:00 drawn 60 pixels high,
// 9:15 to 9:45 gives offsets 15 and 45.
host::TRect TimeStampRect(const TKORVAAppt* Appt, const host::TRect& Rect, double T0, double RowEnd,
                          double Day) {
  const double span = RowEnd - T0;
  // An appointment that began on another day fills the strip from its top, and one that ends on
  // another day fills it to its bottom.
  const double top = std::trunc(Appt->StartDate()) == Day ? (Appt->StartTime() - T0) / span : 0.0;
  const double bottom = std::trunc(Appt->EndDate()) == Day ? (Appt->EndTime() - T0) / span : 1.0;
  const int h = Rect.Height();
  host::TRect result = Rect;
  // In the default rounding mode halves go to the even number: in a height of 10, a share of 0.25
  // gives 2 and 0.75 gives 8.
  result.Top = Rect.Top + static_cast<int>(std::nearbyint(h * top));
  result.Bottom = Rect.Top + static_cast<int>(std::nearbyint(h * bottom));
  return result;
}

// Each style puts back the colour it changed, and those that use the pen leave its width at 1, so
// the drawing after the stamp does not inherit a thick or coloured pen.
void DrawTimeStamp(host::TCanvas& Canvas, const host::TRect& Rect, const TKORVADaysApptBar& Bar,
                   int SerifWidth, int StemWidth) {
  const TColor color = Bar.TimeStampColor();
  host::TPen& pen = Canvas.Pen();
  switch (Bar.TimeStampStyle()) {
  case tssNone:
    break;
  case tssFullI: {
    const TColor previous = pen.Color();
    pen.SetColor(color);
    pen.SetWidth(SerifWidth);
    Line(Canvas, Rect.Left + 1, Rect.Top, Rect.Right - 1, Rect.Top);
    Line(Canvas, Rect.Left + 1, Rect.Bottom - 1, Rect.Right - 1, Rect.Bottom - 1);
    // Half the right coordinate: the bar starts at the block's left edge, near x = 0.
    const int x = Rect.Right / 2;
    pen.SetWidth(StemWidth);
    Line(Canvas, x, Rect.Top + 1, x, Rect.Bottom - 1);
    pen.SetColor(previous);
    pen.SetWidth(1);
    break;
  }
  case tssHalfI: {
    const TColor previous = pen.Color();
    const int m = (Rect.Left + Rect.Right) / 2;
    pen.SetColor(color);
    pen.SetWidth(SerifWidth);
    Line(Canvas, Rect.Left, Rect.Top, m, Rect.Top);
    Line(Canvas, Rect.Left, Rect.Bottom, m, Rect.Bottom);
    pen.SetWidth(StemWidth);
    Line(Canvas, m, Rect.Top + 1, m, Rect.Bottom);
    pen.SetColor(previous);
    pen.SetWidth(1);
    break;
  }
  case tssBlock: {
    const TColor previous = Canvas.Brush().Color();
    Fill(Canvas, host::Rect(Rect.Left, Rect.Top, (Rect.Left + Rect.Right) / 2, Rect.Bottom), color);
    Canvas.Brush().SetColor(previous);
    break;
  }
  }
}

// Decides by size first. A block higher than the pictures plus the required text lines shows
// pictures, and text too if it is wide enough. In a lower block one of them gives way, and
// DropTextFirst says which. With pictures 18 high and 26 needed for text, a height of 45 has room
// for both, but 44 does not.
void CanDrawWhat(host::TCanvas& Canvas, const host::TRect& Rect, int PicHeight,
                 const TKORVADaysThresholds& Thresholds, bool Pics, bool Text, bool& ShowText,
                 bool& ShowPics) {
  const int lineH = Canvas.TextHeight("Ay") * Thresholds.TextHeight();
  // Half of a two-letter sample stands for one character. The halving comes first and rounds down,
  // so a sample of 13 and a threshold of 10 ask for 60 pixels, not 65.
  const int minW = (Canvas.TextWidth("Bi") / 2) * Thresholds.TextWidth();
  if (Rect.Height() > PicHeight + lineH) {
    ShowPics = true;
    ShowText = Rect.Width() >= minW;
  } else if (Thresholds.DropTextFirst()) {
    ShowText = false;
    // Pictures may be cut off at the bottom unless only whole ones are wanted.
    ShowPics = !(Thresholds.WholePicsOnly() && Rect.Height() < PicHeight);
  } else {
    ShowPics = false;
    ShowText = Rect.Height() >= lineH && Rect.Width() >= minW;
  }
  // The options can only take away what the size rules allowed.
  ShowPics = ShowPics && Pics;
  ShowText = ShowText && Text;
}

// Formatted text keeps its line breaks and gets no ellipsis. Otherwise the breaks are removed, so
// the text flows as one paragraph and ends in an ellipsis where it does not fit.
void DrawApptDesc(host::TCanvas& Canvas, host::TRect T, const std::string& Description,
                  bool Formatted) {
  // DT_NOPREFIX shows an ampersand as it is, and DT_EDITCONTROL leaves out a last line that would
  // be only partly visible.
  unsigned format = host::DT_WORDBREAK | host::DT_NOPREFIX | host::DT_EDITCONTROL;
  if (Formatted) {
    host::DrawText(Canvas, Description, T, format);
    return;
  }
  std::string desc = StripLineBreaks(Description);
  // DT_MODIFYSTRING lets the call write the shortened text back, which is why this branch draws
  // from its own copy.
  format |= host::DT_END_ELLIPSIS | host::DT_MODIFYSTRING;
  host::DrawText(Canvas, desc, T, format);
}

// Hands over the custom pictures first and the state pictures after them; DrawPics counts on this
// order and on getting every custom picture. Modified lets a caller leave out the picture for
// changed appointments.
void ForEachApptPic(const TKORVAServer& Server, const TKORVAAppt& Appt, bool Modified,
                    const std::function<void(host::TCustomImageList*, int)>& Add) {
  if (host::TCustomImageList* custom = Server.CustomImages()) {
    // The appointment must have an image map whenever the server has custom images, since the
    // pointer is followed unchecked.
    const TCustomImageMap& map = *Appt.CustomImageMap();
    for (int i = 0; i < map.Count(); ++i) Add(custom, map.GetImage(i));
  }
  if (host::TCustomImageList* state = Server.StateImages()) {
    const TStateImageMap& map = *Server.StateImageMap();
    auto addState = [&](TStatePic Pic) {
      // A negative index marks a state without a picture, which is skipped.
      if (map.GetImage(Pic) >= 0) Add(state, map.GetImage(Pic));
    };
    // One of the two alarm states is offered for each appointment, so the disabled one can have a
    // picture too.
    addState(Appt.AlarmEnabled() ? spAlarmEnabled : spAlarmDisabled);
    if (Appt.Shared()) addState(spShared);
    if (Modified && Appt.Modified()) addState(spModified);
  }
}

} // namespace detail

using detail::Fill;
using detail::Line;

// ---- blocks ------------------------------------------------------------------------------------

void TKORVADays::DrawAppts(host::TCanvas& Canvas, bool All) {
  // With All set, the loops cover every column and row instead of the shown ones; DrawPlacedAppt
  // still drops blocks outside the data area.
  if (FCols->Count() == 0) return;
  const int firstCol = All ? 0 : FLeftCol;
  const int lastCol = All ? FCols->Count() - 1 : RightCol();
  const int firstRow = All ? 0 : FTopRow;
  const int lastRow = All ? RowCount() - 1 : BottomRow();
  if (firstCol < 0) return;
  for (int col = firstCol; col <= lastCol; ++col) {
    TKORVADaysCol* column = FCols->Items(col);
    TKORVASched* sched = column->Schedule();
    // A layout waiting for its columns to settle does not hold the blocks yet; the grid
    // repaints once it is rebuilt.
    if (!sched || column->MapStale()) continue;
    // Only the day matters for placing blocks, so any time of day is cut off.
    const TDateTime date = std::trunc(column->SchedDate());
    for (int i = 0; i < sched->ApptCount(); ++i) {
      TKORVAAppt* appt = sched->GetAppt(i);
      int s, e;
      CalcStartEndRows(appt, date, s, e);
      // Both row ranges include their ends: a block on rows 4 to 6 is still drawn when row 6 is
      // the first one shown.
      if (s <= lastRow && e >= firstRow)
        DrawPlacedAppt(Canvas, ApptRectAt(col, appt, s, e), col, appt, s, e);
    }
  }
}

// Draws a single block outside the loop in DrawAppts, looking up its rectangle first; the caller
// supplies the rows, which the time stamp needs.
void TKORVADays::DrawAppt(host::TCanvas& Canvas, int Col, TKORVAAppt* Appt, int StartRow,
                          int EndRow) {
  DrawPlacedAppt(Canvas, GetApptRect(Col, Appt), Col, Appt, StartRow, EndRow);
}

void TKORVADays::DrawPlacedAppt(host::TCanvas& Canvas, const host::TRect& r, int Col,
                                TKORVAAppt* Appt, int StartRow, int EndRow) {
  if (host::IsRectEmpty(r)) return;
  // Limiting the block to the data area keeps one that is scrolled partly out of view from
  // painting over the headers.
  const host::TRect data =
      host::Rect(FRowHdrWidth, CalcGroupColHdrsHeight(), ClientWidth(), ClientHeight());
  host::TRect visible;
  if (!host::IntersectRect(visible, r, data)) return;
  // The placement must live until the details are drawn, as it holds the shifted origin and the
  // clip that make (0, 0) the block's corner.
  detail::TBlockPlacement placement(Canvas, r, visible);
  DrawApptDetail(Canvas, host::Rect(0, 0, r.Width(), r.Height()), Appt, Appt == FSelAppt, Col,
                 StartRow, EndRow);
}

// Builds the block from the back forward: fill, frame, contents, the application's event, and the
// grab handles on top. Attributes and colours follow FSelAppt, while Selected governs the handles,
// the room kept for them and what the event is told; DrawPlacedAppt passes matching values.
void TKORVADays::DrawApptDetail(host::TCanvas& Canvas, host::TRect Rect, TKORVAAppt* Appt,
                                bool Selected, int Col, int StartRow, int EndRow) {
  const bool isSel = Appt == FSelAppt;
  TKORVADaysApptAttr& attr = isSel ? *FSelApptAttr : *FApptAttr;
  Fill(Canvas, Rect, GetApptDispColor(Appt, isSel));

  const host::TRect f = detail::DrawApptFrame(Canvas, Rect, attr);
  const int fw = attr.FrameWidth();

  // A block must exceed both limits to show its contents; one that just equals a limit gets only
  // its fill and frame.
  if (Rect.Height() > FThresholds->DetailHeight() && Rect.Width() > FThresholds->DetailWidth()) {
    host::TRect inner = f;
    // The rectangle f runs along the middle of the frame line, so the other half of the width
    // comes off here.
    host::InflateRect(inner, -(fw / 2), -(fw / 2));
    // Only the selected block has a bottom handle to keep clear of: the others may use
    // that room, which is what lets a block one row high show its line at the usual row
    // heights. The room above the text stays on every block, so that selecting one does
    // not move its text.
    const bool handleRoom = !Selected && FOptions.Contains(agoSizeAppt);
    detail::DrawBlockInside(
        *this, Canvas, inner, *FApptBar, FApptBar->Width(), Appt, Col, StartRow, EndRow,
        [this, handleRoom](host::TRect& T) {
          AdjustForMargins(T);
          // Gives back exactly what AdjustForMargins took for the bottom handle. With handles 6
          // high the bottom moves up 2 + 5 and then down 5, leaving the plain margin of 2.
          if (handleRoom) T.Bottom += FGrabHandles->Height() - 1;
        },
        *attr.Font(), FOptions.Contains(agoFormattedDesc));
  }

  // The event comes before the handles, so that whatever the application paints cannot hide them.
  detail::RaiseDrawEvent(OnDrawAppt, Canvas, this, &Canvas, Rect, Appt, Selected);

  if (Selected) {
    const int gh = FGrabHandles->Height();
    if (FOptions.Contains(agoMoveAppt))
      DrawGrabHandle(Canvas, host::Rect(Rect.Left + 2, Rect.Top, Rect.Right - 3, Rect.Top + gh),
                     Appt, true);
    if (FOptions.Contains(agoSizeAppt))
      DrawGrabHandle(Canvas,
                     host::Rect(Rect.Left + 2, Rect.Bottom - gh, Rect.Right - 3, Rect.Bottom), Appt,
                     false);
  }
}

// The selection colour comes first, then the appointment's own colour, then the general one;
// clDefault at either of the first two passes the choice on. A selected block without a selection
// colour therefore looks as it does unselected.
TColor TKORVADays::GetApptDispColor(TKORVAAppt* Appt, bool Selected) const {
  if (Selected && FSelApptAttr->Color() != host::clDefault) return FSelApptAttr->Color();
  return Appt->Color() != host::clDefault ? Appt->Color() : FApptAttr->Color();
}

// ---- bar and time stamp --------------------------------------------------------------------

void TKORVADays::DrawApptBar(host::TCanvas& Canvas, TKORVAAppt* Appt, host::TRect BarRect, int Col,
                             int StartRow, int EndRow) {
  TKORVADaysApptAttr& attr = Appt == FSelAppt ? *FSelApptAttr : *FApptAttr;
  detail::DrawBarStrip(Canvas, Appt, BarRect, *FApptBar, attr.FrameColor());
  // The stamp is worked out even for tssNone, because the event below receives it in any case.
  const host::TRect stamp = CalcTimeStampRect(Appt, BarRect, Col, StartRow, EndRow);
  if (FApptBar->TimeStampStyle() != tssNone) DrawTimeStamp(Canvas, stamp);
  detail::RaiseDrawEvent(OnDrawApptBar, Canvas, this, &Canvas, Appt, Col, BarRect, stamp);
}

// The strip stands for the time from the start of StartRow to the end of EndRow, so Rect has to
// span the same rows for the stamp to line up with them.
host::TRect TKORVADays::CalcTimeStampRect(TKORVAAppt* Appt, host::TRect Rect, int Col, int StartRow,
                                          int EndRow) const {
  return detail::TimeStampRect(Appt, Rect, RowToTime(StartRow), RowEndTime(EndRow),
                               std::trunc(FCols->Items(Col)->SchedDate()));
}

void TKORVADays::DrawTimeStamp(host::TCanvas& Canvas, host::TRect Rect) {
  // The stem is 2 pixels thick only when the bar is wider than 5; the serifs stay at 1.
  detail::DrawTimeStamp(Canvas, Rect, *FApptBar, 1, FApptBar->Width() > 5 ? 2 : 1);
}

// Room for the handles depends on the options alone, not on the selection. With handles 6 high and
// moving allowed, the top comes down by 2 + 5 = 7 pixels.
void TKORVADays::AdjustForMargins(host::TRect& Rect) const {
  host::InflateRect(Rect, -2, -2);
  if (FOptions.Contains(agoMoveAppt)) Rect.Top += FGrabHandles->Height() - 1;
  if (FOptions.Contains(agoSizeAppt)) Rect.Bottom -= FGrabHandles->Height() - 1;
}

// ---- pictures ----------------------------------------------------------------------------------

void TKORVADays::CreatePicDrawList(host::TRect Rect, TKORVAAppt* Appt, TDrawPicList& List) const {
  // Without a server or with pictures switched off the list stays as it came in, which for a new
  // list means empty.
  if (!FOptions.Contains(agoShowPics) || !Server()) return;
  int x = Rect.Left;
  auto add = [&](host::TCustomImageList* Images, int Index) {
    // Pictures are lined up from the left with a gap of 2 and without regard to the right edge:
    // 16-pixel pictures from 4 on start at 4, 22 and 40. FilterPicDrawList deals with those that
    // do not fit.
    List.push_back({Images, Index, x, Rect.Top});
    x += Images->Width() + 2;
  };
  detail::ForEachApptPic(*Server(), *Appt, true, add);
}

void TKORVADays::FilterPicDrawList(host::TRect Rect, TDrawPicList& List, int& PicHeight) const {
  // The last picture reaches furthest right, so testing it answers for the whole row. One that
  // ends exactly on Rect.Right counts as not fitting.
  if (FThresholds->PicsAllOrNone() && !List.empty() &&
      List.back().Left + List.back().Images->Width() >= Rect.Right)
    List.clear();
  PicHeight = 0;
  int x = Rect.Left;
  const bool whole = FThresholds->WholePicsOnly();
  auto cut = [&](const TDrawPicInfo& P) {
    return whole &&
           (P.Left + P.Images->Width() >= Rect.Right || P.Top + P.Images->Height() >= Rect.Bottom);
  };
  std::erase_if(List, cut);
  // The remaining pictures close up after the removal. If a custom picture 32 high is dropped from
  // a space 20 high, a state picture 16 high that followed it moves to the left edge.
  for (TDrawPicInfo& p : List) {
    p.Left = x;
    x += p.Images->Width() + 2;
    // The height is that of the tallest remaining picture plus a gap of 2, or 0 when none is left.
    PicHeight = std::max(PicHeight, p.Images->Height() + 2);
  }
}

void TKORVADays::CanDrawWhat(host::TCanvas& Canvas, host::TRect Rect, int PicHeight, bool& ShowText,
                             bool& ShowPics) const {
  detail::CanDrawWhat(Canvas, Rect, PicHeight, *FThresholds, FOptions.Contains(agoShowPics),
                      FOptions.Contains(agoShowText), ShowText, ShowPics);
}

void TKORVADays::DrawListPics(host::TCanvas& Canvas, host::TRect /*Rect*/,
                              const TDrawPicList& List) const {
  for (const TDrawPicInfo& p : List) p.Images->Draw(Canvas, p.Left, p.Top, p.Index, true);
}

void TKORVADays::ClearPicDrawList(TDrawPicList& List) {
  List.clear();
}

void TKORVADays::DrawPics(host::TCanvas& Canvas, host::TRect& Rect, TKORVAAppt* Appt) const {
  TDrawPicList pics;
  // An empty list also covers the case of no server, so the server is used further down only when
  // the list shows that it exists.
  CreatePicDrawList(Rect, Appt, pics);
  DrawListPics(Canvas, Rect, pics);
  // The list holds the custom pictures first, then the state pictures.
  host::TCustomImageList* custom = pics.empty() ? nullptr : Server()->CustomImages();
  const std::size_t customCount = custom ? Appt->CustomImageMap()->Count() : 0;
  int height = 0;
  if (customCount > 0) height = custom->Height() + 2;
  // More entries than custom pictures means that at least one state picture was added. With custom
  // pictures 16 high and state pictures 24 high, the text below starts 26 pixels lower.
  if (pics.size() > customCount) height = std::max(height, Server()->StateImages()->Height() + 2);
  Rect.Top += height;
}

// ---- grab handles ------------------------------------------------------------------------------

void TKORVADays::DrawGrabHandle(host::TCanvas& Canvas, host::TRect Rect, TKORVAAppt* Appt,
                                bool TopHandle) {
  // Pen and brush are both set here, because the block's contents or an event handler may have
  // left other values.
  Canvas.Pen().SetColor(host::clBlack);
  Canvas.Pen().SetWidth(1);
  Canvas.Brush().SetColor(FGrabHandles->Color());
  Canvas.Rectangle(Rect);
  detail::RaiseDrawEvent(OnDrawGrabHandle, Canvas, this, &Canvas, Rect, Appt, TopHandle);
}

// Draws two ridges of three pixel rows each, at Y and Y + 3, so the handle takes up the rows from
// Y to Y + 5.
void TKORVADays::DrawGrabLines(host::TCanvas& Canvas, int Y, int X1, int X2) {
  host::TPen& pen = Canvas.Pen();
  pen.SetWidth(1);
  for (int y = Y; y <= Y + 3; y += 3) {
    pen.SetColor(host::clWhite);
    Line(Canvas, X1, y, X2, y);
    // The LineTo calls below carry on from where this one-pixel line ends, so the order matters:
    // the middle row goes from white through silver to a gray last pixel.
    Line(Canvas, X1, y + 1, X1 + 1, y + 1);
    pen.SetColor(host::clSilver);
    Canvas.LineTo(X2 - 1, y + 1);
    pen.SetColor(host::clGray);
    Canvas.LineTo(X2, y + 1);
    Line(Canvas, X1, y + 2, X2, y + 2);
  }
}

} // namespace korva
