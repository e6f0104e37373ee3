#include "host/graphics/EmfRecorder.h"

#include "host/core/Text.h"
#include "host/graphics/FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace korva::host {

namespace {

std::uint32_t PenStyleValue(TPenStyle s) {
  switch (s) {
  case psSolid:
    return emf::PenSolid;
  case psDash:
    return emf::PenDash;
  case psDot:
    return emf::PenDot;
  case psDashDot:
    return emf::PenDashDot;
  case psDashDotDot:
    return emf::PenDashDotDot;
  case psClear:
    return emf::PenNull;
  case psInsideFrame:
    return emf::PenInsideFrame;
  }
  return emf::PenSolid;
}

// The text as UTF-16 units with one advance per unit: a character written as a surrogate
// pair carries its advance on the first unit and 0 on the second.
std::u16string TextUnits(const std::u32string& s, const std::vector<int>& adv,
                         std::vector<std::int32_t>& dx) {
  std::u16string out;
  dx.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::u16string units = emf::ToUtf16(std::u32string_view(&s[i], 1));
    out += units;
    dx.push_back(i < adv.size() ? adv[i] : 0);
    if (units.size() == 2) dx.push_back(0);
  }
  return out;
}

// Face names hold 31 UTF-16 units; longer names and font file paths travel in a private
// comment before the font, and other readers get the file's stem as the face name.
std::u16string FaceName(const std::string& name, bool& needsComment) {
  std::string face = name;
  needsComment = false;
  if (face.find('/') != std::string::npos) {
    needsComment = true;
    face = face.substr(face.rfind('/') + 1);
    if (auto dot = face.rfind('.'); dot != std::string::npos && dot > 0) face.resize(dot);
  }
  std::u16string out = emf::ToUtf16(Utf8ToUtf32(face));
  if (out.size() > 31) {
    needsComment = true;
    // Cut before a pair that would not fit whole.
    out.resize(out[30] >= 0xD800 && out[30] < 0xDC00 ? 30 : 31);
  }
  return out;
}

} // namespace

TReferenceCaps TReferenceCaps::FromDevice(const TDevice& d) {
  TReferenceCaps c, def = Screen();
  auto pick = [](int v, int fallback) { return v > 0 ? v : fallback; };
  c.LogPixelsX = pick(d.DeviceCaps(LOGPIXELSX), def.LogPixelsX);
  c.LogPixelsY = pick(d.DeviceCaps(LOGPIXELSY), def.LogPixelsY);
  c.HorzRes = pick(d.DeviceCaps(HORZRES), def.HorzRes);
  c.VertRes = pick(d.DeviceCaps(VERTRES), def.VertRes);
  c.HorzSize =
      pick(d.DeviceCaps(HORZSIZE), std::max(1, int(std::lround(c.HorzRes * 25.4 / c.LogPixelsX))));
  c.VertSize =
      pick(d.DeviceCaps(VERTSIZE), std::max(1, int(std::lround(c.VertRes * 25.4 / c.LogPixelsY))));
  return c;
}

TReferenceCaps TReferenceCaps::Screen() {
  TReferenceCaps c;
  c.LogPixelsX = c.LogPixelsY = DefaultPixelsPerInch() > 0 ? DefaultPixelsPerInch() : 96;
  c.HorzRes = 1024;
  c.VertRes = 768;
  c.HorzSize = std::max(1, int(std::lround(c.HorzRes * 25.4 / c.LogPixelsX)));
  c.VertSize = std::max(1, int(std::lround(c.VertRes * 25.4 / c.LogPixelsY)));
  return c;
}

TEmfRecorder::TEmfRecorder(const TReferenceCaps& Caps, int Width, int Height)
    : FCaps(Caps), FWidth(std::max(1, Width)), FHeight(std::max(1, Height)) {
  FUsed.assign(1, true);
}

int TEmfRecorder::DeviceCaps(int Index) const {
  switch (Index) {
  case LOGPIXELSX:
    return FCaps.LogPixelsX;
  case LOGPIXELSY:
    return FCaps.LogPixelsY;
  case HORZSIZE:
    return FCaps.HorzSize;
  case VERTSIZE:
    return FCaps.VertSize;
  case HORZRES:
    return FCaps.HorzRes;
  case VERTRES:
    return FCaps.VertRes;
  case PHYSICALWIDTH:
    return FWidth;
  case PHYSICALHEIGHT:
    return FHeight;
  case BITSPIXEL:
    return 32;
  case PLANES:
    return 1;
  default:
    return 0;
  }
}

void TEmfRecorder::SetClip(const std::optional<TRect>& Rect) {
  if (Rect == FClip) return;
  FClip = Rect;
  FClipDirty = true;
}

void TEmfRecorder::ApplyClip() {
  if (!FClipDirty) return;
  FClipDirty = false;
  if (FClipSaved) {
    FWriter.RestoreDC(-1);
    FPenAt.reset(); // the restore brings back the position of the save
    // Objects selected inside the saved state are deselected by the restore.
    for (auto [inside, saved] : {std::pair{FState.PenIndex, FSaved.PenIndex},
                                 std::pair{FState.BrushIndex, FSaved.BrushIndex},
                                 std::pair{FState.FontIndex, FSaved.FontIndex}})
      if (inside && inside != saved) {
        FWriter.DeleteObject(inside);
        FUsed[inside] = false;
      }
    FState = FSaved;
    FClipSaved = false;
  }
  if (FClip) {
    FWriter.SaveDC();
    FSaved = FState;
    FClipSaved = true;
    const TRect& r = *FClip;
    FWriter.IntersectClipRect({r.Left, r.Top, r.Right, r.Bottom});
  }
}

TPoint TEmfRecorder::Dev(TPoint P) const {
  auto add = [](int a, int b) {
    return int(std::clamp<std::int64_t>(std::int64_t(a) + b, INT32_MIN, INT32_MAX));
  };
  return {add(P.X, FOrigin.X), add(P.Y, FOrigin.Y)};
}

TRect TEmfRecorder::Dev(const TRect& R) const {
  TPoint a = Dev(R.TopLeft()), b = Dev(R.BottomRight());
  return {a.X, a.Y, b.X, b.Y};
}

std::uint32_t TEmfRecorder::NewObject() {
  for (std::uint32_t i = 1; i < FUsed.size(); ++i)
    if (!FUsed[i]) {
      FUsed[i] = true;
      return i;
    }
  FUsed.push_back(true);
  std::uint32_t index = std::uint32_t(FUsed.size() - 1);
  FMaxIndex = std::max(FMaxIndex, index);
  return index;
}

void TEmfRecorder::ReleaseObject(std::uint32_t Index) {
  if (!Index) return;
  // An object selected when the clip state was saved comes back with the restore.
  if (FClipSaved &&
      (Index == FSaved.PenIndex || Index == FSaved.BrushIndex || Index == FSaved.FontIndex))
    return;
  FWriter.DeleteObject(Index);
  FUsed[Index] = false;
}

void TEmfRecorder::UsePen(const TPenData& Pen) {
  emf::LogPen p{PenStyleValue(Pen.Style), std::max(1, Pen.Width), Pen.Color & 0xFFFFFF};
  if (FState.Pen && FState.Pen->Style == p.Style && FState.Pen->Width == p.Width &&
      FState.Pen->Color == p.Color)
    return;
  std::uint32_t old = FState.PenIndex, index = NewObject();
  FWriter.CreatePen(index, p);
  FWriter.SelectObject(index);
  FState.Pen = p;
  FState.PenIndex = index;
  ReleaseObject(old);
}

void TEmfRecorder::UseBrush(const TBrushData& Brush) {
  emf::LogBrush b{Brush.Style == bsClear ? std::uint32_t(emf::BrushNull)
                                         : std::uint32_t(emf::BrushSolid),
                  Brush.Style == bsClear ? 0u : Brush.Color & 0xFFFFFF, 0};
  if (FState.Brush && FState.Brush->Style == b.Style && FState.Brush->Color == b.Color) return;
  std::uint32_t old = FState.BrushIndex, index = NewObject();
  FWriter.CreateBrush(index, b);
  FWriter.SelectObject(index);
  FState.Brush = b;
  FState.BrushIndex = index;
  ReleaseObject(old);
}

void TEmfRecorder::UseFont(const TFontData& Font) {
  if (FState.Font == Font) return;
  emf::LogFont f;
  f.Height = -std::max(1, Font.Height);
  f.Weight = Font.Style.Contains(fsBold) ? 700 : 400;
  f.Italic = Font.Style.Contains(fsItalic);
  f.Underline = Font.Style.Contains(fsUnderline);
  f.StrikeOut = Font.Style.Contains(fsStrikeOut);
  f.CharSet = std::uint8_t(Font.Charset);
  f.Quality = 4; // antialiased, as the canvas draws
  bool comment = false;
  f.FaceName = FaceName(Font.Name, comment);
  std::uint32_t old = FState.FontIndex, index = NewObject();
  if (comment) FWriter.Comment(emf::kFontNameTag, Font.Name);
  FWriter.CreateFont(index, f);
  FWriter.SelectObject(index);
  FState.Font = Font;
  FState.FontIndex = index;
  ReleaseObject(old);
}

void TEmfRecorder::UseRop2(TPenMode Mode) {
  std::uint32_t rop = std::uint32_t(PenModeToRop2(Mode));
  if (FState.Rop2 == rop) return;
  FWriter.SetRop2(rop);
  FState.Rop2 = rop;
}

void TEmfRecorder::UseBkMode(std::uint32_t Mode) {
  if (FState.BkMode == Mode) return;
  FWriter.SetBkMode(Mode);
  FState.BkMode = Mode;
}

void TEmfRecorder::UseBkColor(TColorRef Color) {
  Color &= 0xFFFFFF;
  if (FState.BkColor == Color) return;
  FWriter.SetBkColor(Color);
  FState.BkColor = Color;
}

void TEmfRecorder::UseTextColor(TColorRef Color) {
  Color &= 0xFFFFFF;
  if (FState.TextColor == Color) return;
  FWriter.SetTextColor(Color);
  FState.TextColor = Color;
}

void TEmfRecorder::UseTextAlign(std::uint32_t Align) {
  if (FState.TextAlign == Align) return;
  FWriter.SetTextAlign(Align);
  FState.TextAlign = Align;
}

emf::RectL TEmfRecorder::Inclusive(const TRect& R) const {
  return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right) - 1,
          std::max(R.Top, R.Bottom) - 1};
}

void TEmfRecorder::FillRect(const TRect& R, const TBrushData& Brush) {
  if (FFinished || Brush.Style == bsClear || IsRectEmpty(R)) return;
  ApplyClip();
  // A pattern blit fills exactly Width x Height pixels in every reader; a RECTANGLE
  // without a pen is one pixel smaller in some and not in others.
  OpaqueFill(Dev(R), Brush.Color);
}

void TEmfRecorder::Polyline(const TPoint* Logical, int Count, const TPenData& Pen,
                            const std::optional<TColorRef>& Background) {
  if (FFinished || !Logical || Count < 2) return;
  std::vector<emf::PointL> pts(Count);
  for (int i = 0; i < Count; ++i) {
    TPoint p = Dev(Logical[i]);
    pts[i] = {p.X, p.Y};
  }
  ApplyClip();
  UsePen(Pen);
  UseRop2(Pen.Mode);
  if (Pen.Style != psSolid && Pen.Style != psInsideFrame && Pen.Style != psClear) {
    UseBkMode(Background ? emf::BkOpaque : emf::BkTransparent);
    if (Background) UseBkColor(*Background);
  }
  if (Count == 2) {
    if (FPenAt != TPoint{pts[0].X, pts[0].Y}) FWriter.MoveTo(pts[0].X, pts[0].Y);
    FWriter.LineTo(pts[1].X, pts[1].Y);
    FPenAt = TPoint{pts[1].X, pts[1].Y};
    return;
  }
  auto [minX, maxX] =
      std::minmax_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.X < b.X; });
  auto [minY, maxY] =
      std::minmax_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.Y < b.Y; });
  emf::RectL bounds{minX->X, minY->Y, maxX->X, maxY->Y};
  bool fits16 = bounds.Left >= -32768 && bounds.Right <= 32767 && bounds.Top >= -32768 &&
                bounds.Bottom <= 32767;
  if (fits16) {
    FWriter.Poly16(emf::Rec::Polyline16, bounds, pts);
  } else {
    FWriter.MoveTo(pts[0].X, pts[0].Y);
    for (int i = 1; i < Count; ++i) FWriter.LineTo(pts[i].X, pts[i].Y);
    FPenAt = TPoint{pts[Count - 1].X, pts[Count - 1].Y};
  }
}

void TEmfRecorder::Rectangle(const TRect& Box, const TPenData& Pen, const TBrushData& Brush) {
  // Corners given in either order draw the same rectangle, as on a bitmap.
  const TRect R{std::min(Box.Left, Box.Right), std::min(Box.Top, Box.Bottom),
                std::max(Box.Left, Box.Right), std::max(Box.Top, Box.Bottom)};
  if (FFinished || IsRectEmpty(R)) return;
  ApplyClip();
  UsePen(Pen);
  UseBrush(Brush);
  UseRop2(Pen.Mode);
  // Playback of a metafile draws RECTANGLE with both edges of its box inside (the
  // advanced graphics mode), so the box is written inclusive.
  FWriter.Rectangle(Inclusive(Dev(R)));
}

void TEmfRecorder::SetPixel(TPoint P, TColorRef Color, TPenMode Mode) {
  if (FFinished) return;
  ApplyClip();
  // A one-pixel line: every reader draws it with the pen mode. (The GDI's SETPIXELV
  // honours the mode as well, for all 16 of them.)
  UsePen({Color, 1, psSolid, Mode});
  UseRop2(Mode);
  P = Dev(P);
  FWriter.MoveTo(P.X, P.Y);
  FWriter.LineTo(P.X + 1, P.Y);
  FPenAt = TPoint{P.X + 1, P.Y};
}

void TEmfRecorder::OpaqueFill(const TRect& R, TColorRef Color) {
  if (IsRectEmpty(R)) return;
  UseBrush({Color, bsSolid});
  FWriter.PatBlt(Inclusive(R), R.Left, R.Top, R.Width(), R.Height(), PATCOPY);
}

void TEmfRecorder::TextRun(const TTextRun& Run) {
  if (FFinished) return;
  ApplyClip();
  TFontFace& face = FontFace(Run.Font);
  int width = 0;
  for (int a : Run.Advances) width += a;
  const TPoint origin = Dev(Run.Origin);
  const TRect rect = Dev(Run.Rect);
  TRect cell{origin.X, origin.Y, origin.X + width, origin.Y + face.Height()};
  // Backgrounds are written as pattern fills so that the text itself can be drawn
  // transparently, whatever cell height another reader's font gives (and some readers
  // ignore the opaque rectangle of a text record).
  if (Run.Options & ETO_OPAQUE) OpaqueFill(rect, Run.BackColor);
  if (Run.Opaque) {
    TRect fill = cell;
    if (Run.Options & ETO_CLIPPED) IntersectRect(fill, cell, rect);
    OpaqueFill(fill, Run.BackColor);
  }
  if (Run.Text.empty()) return;
  UseFont(Run.Font);
  UseTextColor(Run.Color);
  UseBkMode(emf::BkTransparent);
  // The baseline is the one point every reader's font agrees on.
  UseTextAlign(emf::AlignBaseline);
  emf::TextOutRec t;
  t.Bounds = Inclusive(cell);
  t.Reference = {origin.X, origin.Y + face.Ascent()};
  t.Text = TextUnits(Run.Text, Run.Advances, t.Dx);
  if (!(Run.Options & ETO_CLIPPED)) {
    FWriter.TextOut(t);
    return;
  }
  // Some readers ignore the clip option of a text record; a clip of the device state
  // around it holds in all of them. Nothing is selected inside, so the restore leaves the
  // recorded state as it is.
  t.Options = emf::EtoClipped;
  t.Rectangle = {rect.Left, rect.Top, rect.Right, rect.Bottom};
  FWriter.SaveDC();
  FWriter.IntersectClipRect(t.Rectangle);
  FWriter.TextOut(t);
  FWriter.RestoreDC(-1);
  FPenAt.reset();
}

void TEmfRecorder::StretchBlt(const TRect& LogicalDest, const TPixelView& Src, const TRect& SrcRect,
                              std::uint32_t Rop, const TBrushData& Brush, bool UseAlpha) {
  const TRect Dest = Dev(LogicalDest);
  // A source given with a negative size (counting back from its start pixel) is written
  // as its mirror image, so that readers get a plain source.
  const bool flipX = SrcRect.Width() < 0, flipY = SrcRect.Height() < 0;
  int w = std::abs(SrcRect.Width()), h = std::abs(SrcRect.Height());
  if (FFinished || w == 0 || h == 0 || Dest.Width() == 0 || Dest.Height() == 0) return;
  if (std::uint64_t(w) * std::uint64_t(h) > emf::kMaxBitmapPixels)
    throw EInvalidGraphic("Bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels is too large for a metafile record");
  // The pixels the destination covers (a negative size counts back from its start pixel).
  TRect covered = Dest;
  if (Dest.Width() < 0) {
    covered.Left = Dest.Right + 1;
    covered.Right = Dest.Left + 1;
  }
  if (Dest.Height() < 0) {
    covered.Top = Dest.Bottom + 1;
    covered.Bottom = Dest.Top + 1;
  }
  ApplyClip();
  // The source part as a bitmap of its own (parts outside the source are black), with its
  // alpha plane when the source is to be blended.
  const bool blend = UseAlpha && Src.Alpha;
  emf::Dib bits;
  bits.Width = w;
  bits.Height = h;
  bits.Pixels.assign(std::size_t(w) * h, 0);
  if (blend) bits.Alpha.assign(bits.Pixels.size(), 0);
  for (int y = 0; y < h; ++y) {
    int sy = flipY ? SrcRect.Top - y : SrcRect.Top + y;
    if (sy < 0 || sy >= Src.Height || !Src.Bits) continue;
    for (int x = 0; x < w; ++x) {
      int sx = flipX ? SrcRect.Left - x : SrcRect.Left + x;
      if (sx < 0 || sx >= Src.Width) continue;
      std::size_t i = std::size_t(y) * w + x;
      bits.Pixels[i] = Src.Bits[std::ptrdiff_t(sy) * Src.Stride + sx] & 0xFFFFFF;
      if (blend) bits.Alpha[i] = Src.Alpha[std::size_t(sy) * Src.Width + sx];
    }
  }
  if (blend) {
    emf::AlphaBlendRec a;
    a.Bounds = Inclusive(covered);
    a.XDest = Dest.Left;
    a.YDest = Dest.Top;
    a.CxDest = Dest.Width();
    a.CyDest = Dest.Height();
    a.CxSrc = w;
    a.CySrc = h;
    a.Bits = std::move(bits);
    FWriter.AlphaBlend(a);
    return;
  }
  UseBrush(Brush); // the pattern of raster operations that use one
  emf::StretchDibRec s;
  s.Bounds = Inclusive(covered);
  s.XDest = Dest.Left;
  s.YDest = Dest.Top;
  s.CxDest = Dest.Width();
  s.CyDest = Dest.Height();
  s.CxSrc = w;
  s.CySrc = h;
  s.Rop = Rop;
  s.Bits = std::move(bits);
  FWriter.StretchDIBits(s);
}

std::vector<std::uint8_t> TEmfRecorder::Finish() {
  if (FFinished) return {};
  if (FClipSaved) {
    FClip.reset();
    FClipDirty = true;
    ApplyClip();
  }
  FFinished = true;
  emf::Header h;
  h.Bounds = {0, 0, FWidth - 1, FHeight - 1};
  h.Device = {FCaps.HorzRes, FCaps.VertRes};
  h.Millimeters = {FCaps.HorzSize, FCaps.VertSize};
  // Whole millimetres lose the resolution of a small device; micrometres keep it.
  h.Micrometers = {int(std::lround(FCaps.HorzRes * 25400.0 / FCaps.LogPixelsX)),
                   int(std::lround(FCaps.VertRes * 25400.0 / FCaps.LogPixelsY))};
  // The frame in 0.01 mm by the same pixel-to-millimetre ratio readers use to map it back.
  auto frame = [](int px, int mm, int res) {
    return int(std::llround(double(px) * mm * 100.0 / res)) - 1;
  };
  h.Frame = {0, 0, frame(FWidth, FCaps.HorzSize, FCaps.HorzRes),
             frame(FHeight, FCaps.VertSize, FCaps.VertRes)};
  h.Handles = std::uint16_t(FMaxIndex + 1);
  FRecordCount = FWriter.RecordCount() + 2;
  return FWriter.Finish(h);
}

} // namespace korva::host
