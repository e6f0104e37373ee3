#include "host/graphics/EmfPlayer.h"

#include "host/core/Text.h"
#include "host/graphics/FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korva::host::emf {

namespace {

/// Limits of playback: wider pens and larger fonts than any page draws are drawn at these
/// sizes, so that a hostile file cannot make one record take minutes or gigabytes.
constexpr int kMaxPenWidth = 1024;
constexpr int kMaxFontHeight = 2048;

struct Object {
  enum class Kind { None, Pen, Brush, Font } Kind = Kind::None;
  TPenData Pen;
  TBrushData Brush;
  TFontData Font; ///< Height: the em height in picture pixels
};

/// What a device context holds while a picture plays, as far as this system draws.
struct DcState {
  std::int64_t ViewportX = 0, ViewportY = 0; ///< picture pixel of logical (0, 0)
  TPenData Pen;                              ///< mode applied at use
  TBrushData Brush;
  TFontData Font;
  TColorRef TextColor = 0x000000;
  TColorRef BkColor = 0xFFFFFF;
  std::uint32_t BkMode = BkOpaque;
  TPenMode Mode = pmCopy;
  std::uint32_t TextAlign = 0;
  std::optional<TRect> Clip; ///< picture pixels
  PointL Pos;                ///< current position, logical
};

TPenStyle PenStyleOf(std::uint32_t style) {
  switch (style & PenStyleMask) {
  case PenDash:
    return psDash;
  case PenDot:
    return psDot;
  case PenDashDot:
    return psDashDot;
  case PenDashDotDot:
    return psDashDotDot;
  case PenNull:
    return psClear;
  case PenInsideFrame:
    return psInsideFrame;
  default:
    return psSolid;
  }
}

TPenData PenOf(const LogPen& p) {
  TPenData pen;
  pen.Color = p.Color & 0xFFFFFF;
  pen.Width = std::clamp(p.Width, 1, kMaxPenWidth);
  pen.Style = PenStyleOf(p.Style);
  return pen;
}

TBrushData BrushOf(const LogBrush& b) {
  // Hatched brushes are drawn in their colour: the devices have no hatch patterns, and
  // this system never records one.
  if (b.Style == BrushNull) return {0xFFFFFF, bsClear};
  return {b.Color & 0xFFFFFF, bsSolid};
}

TFontData FontOf(const LogFont& f, const std::string& fullName) {
  TFontData font;
  font.Name = !fullName.empty()    ? fullName
              : f.FaceName.empty() ? "DejaVu Sans"
                                   : Utf32ToUtf8(FromUtf16(f.FaceName));
  // A positive height names the cell rather than the em; the difference is small and
  // the devices size faces by the em.
  std::int64_t h = f.Height < 0 ? -std::int64_t(f.Height) : std::int64_t(f.Height);
  font.Height = int(std::clamp<std::int64_t>(h, 1, kMaxFontHeight));
  if (f.Height == 0) font.Height = 11;
  if (f.Weight >= 600) font.Style.Include(fsBold);
  if (f.Italic) font.Style.Include(fsItalic);
  if (f.Underline) font.Style.Include(fsUnderline);
  if (f.StrikeOut) font.Style.Include(fsStrikeOut);
  font.Charset = f.CharSet;
  return font;
}

/// Plays (or, without a device, only decodes) the records of a picture.
class Player {
public:
  Player(const Reader& reader, TDevice* device, const TRect& dest)
      : FReader(reader), FDevice(device), FDest(dest), FFrame(FramePixels(reader.GetHeader())),
        FObjects(reader.GetHeader().Handles) {
    const Header& h = reader.GetHeader();
    // The system font of the reference device: 8 points at its resolution.
    double dpi = double(h.Device.Cy) * 25.4 / double(h.Millimeters.Cy);
    FDefaultFont.Name = "DejaVu Sans";
    FDefaultFont.Height = std::clamp(ToInt(8 * dpi / 72), 1, kMaxFontHeight);
    FState.Font = FDefaultFont;
    if (FDevice) FBaseClip = FDevice->Clip();
  }

  void Run() {
    for (const RecordView& r : FReader.Records()) {
      if (r.Type == std::uint32_t(Rec::Eof)) break;
      Record(r);
    }
    if (FDevice) FDevice->SetClip(FBaseClip);
  }

private:
  // ---- Coordinates: logical picture coordinates -> picture pixels -> Dest (logical).

  static int ToInt(double v) { return int(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); }
  static int Sat(std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }
  int MapX(std::int64_t px) const {
    return Sat(std::int64_t(FDest.Left) +
               ToInt(double(px - FFrame.Left) * FDest.Width() / FFrame.Width()));
  }
  int MapY(std::int64_t py) const {
    return Sat(std::int64_t(FDest.Top) +
               ToInt(double(py - FFrame.Top) * FDest.Height() / FFrame.Height()));
  }
  TPoint Map(PointL p) const {
    return {MapX(p.X + FState.ViewportX), MapY(p.Y + FState.ViewportY)};
  }
  /// A logical rectangle given by its corners (wide enough for a corner computed as an
  /// origin plus a size).
  TRect MapRect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) const {
    return {MapX(l + FState.ViewportX), MapY(t + FState.ViewportY), MapX(r + FState.ViewportX),
            MapY(b + FState.ViewportY)};
  }
  TRect MapRect(const RectL& r) const { return MapRect(r.Left, r.Top, r.Right, r.Bottom); }

  double ScaleX() const { return std::abs(double(FDest.Width()) / FFrame.Width()); }
  double ScaleY() const { return std::abs(double(FDest.Height()) / FFrame.Height()); }
  int Length(int w, double scale) const { return std::max(1, ToInt(w * scale)); }

  TPenData Pen() const {
    TPenData pen = FState.Pen;
    pen.Width = pen.Width > 1 ? std::min(Length(pen.Width, ScaleX()), kMaxPenWidth) : 1;
    pen.Mode = FState.Mode;
    return pen;
  }
  std::optional<TColorRef> Background() const {
    if (FState.BkMode == BkOpaque) return FState.BkColor;
    return std::nullopt;
  }

  void ApplyClip() {
    if (!FDevice) return;
    if (!FState.Clip) {
      FDevice->SetClip(FBaseClip);
      return;
    }
    const TRect& c = *FState.Clip;
    TPoint org = FDevice->ViewportOrg();
    TRect r{Sat(std::int64_t(MapX(c.Left)) + org.X), Sat(std::int64_t(MapY(c.Top)) + org.Y),
            Sat(std::int64_t(MapX(c.Right)) + org.X), Sat(std::int64_t(MapY(c.Bottom)) + org.Y)};
    if (FBaseClip) IntersectRect(r, r, *FBaseClip);
    if (IsRectEmpty(r)) r = {};
    FDevice->SetClip(r);
  }

  // ---- Objects

  std::uint32_t CheckIndex(const RecordView& r, std::uint32_t index) const {
    if (index == 0 || index >= FObjects.size())
      r.Fail("object index " + std::to_string(index) + " outside the handle table (" +
             std::to_string(FObjects.size()) + ")");
    return index;
  }

  void SelectStock(std::uint32_t n) {
    switch (n) {
    case StockWhiteBrush:
      FState.Brush = {0xFFFFFF, bsSolid};
      break;
    case StockLtGrayBrush:
      FState.Brush = {0xC0C0C0, bsSolid};
      break;
    case StockGrayBrush:
      FState.Brush = {0x808080, bsSolid};
      break;
    case StockDkGrayBrush:
      FState.Brush = {0x404040, bsSolid};
      break;
    case StockBlackBrush:
      FState.Brush = {0x000000, bsSolid};
      break;
    case StockNullBrush:
      FState.Brush = {0xFFFFFF, bsClear};
      break;
    case StockWhitePen:
      FState.Pen = {0xFFFFFF, 1, psSolid, pmCopy};
      break;
    case StockBlackPen:
      FState.Pen = {0x000000, 1, psSolid, pmCopy};
      break;
    case StockNullPen:
      FState.Pen = {0x000000, 1, psClear, pmCopy};
      break;
    default:
      if (n >= 10 && n <= StockDefaultGuiFont) FState.Font = FDefaultFont;
    }
  }

  void Select(const RecordView& r) {
    std::uint32_t index = r.U32(8);
    if (index & kStockBit) return SelectStock(index & ~kStockBit);
    const Object& o = FObjects[CheckIndex(r, index)];
    switch (o.Kind) {
    case Object::Kind::Pen:
      FState.Pen = o.Pen;
      break;
    case Object::Kind::Brush:
      FState.Brush = o.Brush;
      break;
    case Object::Kind::Font:
      FState.Font = o.Font;
      break;
    case Object::Kind::None:
      break; // selecting nothing fails and changes nothing
    }
  }

  // ---- Drawing

  void Line(const std::vector<PointL>& pts) {
    if (!FDevice || pts.size() < 2) return;
    std::vector<TPoint> out(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) out[i] = Map(pts[i]);
    FDevice->Polyline(out.data(), int(out.size()), Pen(), Background());
  }

  /// Copies src of bits (top row first) to dest through rop, or blends it by its alpha
  /// plane when the bitmap has one; without bits, a raster operation of the pattern and
  /// the destination only.
  void Blit(TRect dest, const Dib* bits, const TRect& src, std::uint32_t rop) {
    if (!FDevice) return;
    if (!bits) {
      if (rop == PATCOPY) return FDevice->FillRect(dest, FState.Brush);
      if (rop == BLACKNESS) return FDevice->FillRect(dest, {0x000000, bsSolid});
      if (rop == WHITENESS) return FDevice->FillRect(dest, {0xFFFFFF, bsSolid});
      // Any other operation of the pattern and the destination goes through a blit whose
      // source it never reads; one that would read a source is skipped, as it has none.
      const unsigned code = (rop >> 16) & 0xFF;
      if (((code >> 2) & 0x33) != (code & 0x33)) return;
      static const std::uint32_t unused = 0;
      FDevice->StretchBlt(dest, {&unused, 1, 1, 1, nullptr}, {0, 0, 1, 1}, rop, FState.Brush,
                          false);
      return;
    }
    // Only the part of the source inside the bitmap is copied, to the matching part of the
    // destination; a mirrored or empty source draws nothing. Sizes are taken in 64 bits:
    // a hostile source rectangle may span the whole integer range.
    const std::int64_t sw = std::int64_t(src.Right) - src.Left,
                       sh = std::int64_t(src.Bottom) - src.Top;
    const std::int64_t dw = std::int64_t(dest.Right) - dest.Left,
                       dh = std::int64_t(dest.Bottom) - dest.Top;
    TRect inside{std::max(src.Left, 0), std::max(src.Top, 0), std::min(src.Right, bits->Width),
                 std::min(src.Bottom, bits->Height)};
    if (sw <= 0 || sh <= 0 || IsRectEmpty(inside)) return;
    if (inside != src) {
      double sx = double(dw) / double(sw), sy = double(dh) / double(sh);
      dest = {Sat(std::int64_t(dest.Left) + ToInt((double(inside.Left) - src.Left) * sx)),
              Sat(std::int64_t(dest.Top) + ToInt((double(inside.Top) - src.Top) * sy)),
              Sat(std::int64_t(dest.Left) + ToInt((double(inside.Right) - src.Left) * sx)),
              Sat(std::int64_t(dest.Top) + ToInt((double(inside.Bottom) - src.Top) * sy))};
    }
    const bool blend = !bits->Alpha.empty();
    TPixelView view{bits->Pixels.data(), bits->Width, bits->Height, bits->Width,
                    blend ? bits->Alpha.data() : nullptr};
    FDevice->StretchBlt(dest, view, inside, rop, FState.Brush, blend);
  }

  void Text(const RecordView& r) {
    TextOutRec t = DecodeTextOut(r);
    if (!FDevice) return;
    TTextRun run;
    if (t.Options & EtoOpaque) run.Options |= ETO_OPAQUE;
    if (t.Options & EtoClipped) run.Options |= ETO_CLIPPED;
    run.Rect = MapRect(t.Rectangle);
    if (t.Text.empty()) {
      if (run.Options & ETO_OPAQUE) FDevice->FillRect(run.Rect, {FState.BkColor, bsSolid});
      return;
    }
    run.Font = FState.Font;
    run.Font.Height = std::min(Length(FState.Font.Height, ScaleY()), kMaxFontHeight);
    TFontFace& face = FontFace(run.Font);
    // Characters and their advances in picture pixels (a surrogate pair is one character
    // carrying both advances).
    std::u32string text;
    std::vector<std::int64_t> adv;
    for (std::size_t i = 0; i < t.Text.size(); ++i) {
      char32_t c = t.Text[i];
      std::int64_t a = i < t.Dx.size() ? t.Dx[i] : 0;
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.Text.size() && t.Text[i + 1] >= 0xDC00 &&
          t.Text[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (t.Text[i + 1] - 0xDC00);
        if (i + 1 < t.Dx.size()) a += t.Dx[i + 1];
        ++i;
      } else if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;
      }
      text.push_back(c);
      adv.push_back(a);
    }
    if (t.Dx.empty()) {
      // No advances in the file: the face's own, measured at the picture's size.
      TFontData own = FState.Font;
      std::vector<int> a = FontFace(own).Advances(text);
      adv.assign(a.begin(), a.end());
    }
    std::int64_t width = 0;
    for (std::int64_t a : adv) width += a;
    std::int64_t x = std::int64_t(t.Reference.X) + FState.ViewportX;
    std::int64_t y = std::int64_t(t.Reference.Y) + FState.ViewportY;
    if ((FState.TextAlign & AlignCenter) == AlignCenter)
      x -= width / 2;
    else if (FState.TextAlign & AlignRight)
      x -= width;
    run.Origin = {MapX(x), MapY(y)};
    if ((FState.TextAlign & AlignBaseline) == AlignBaseline)
      run.Origin.Y -= face.Ascent();
    else if (FState.TextAlign & AlignBottom)
      run.Origin.Y -= face.Height();
    int prev = run.Origin.X;
    for (std::int64_t a : adv) {
      x += a;
      int next = MapX(x);
      run.Advances.push_back(next - prev);
      prev = next;
    }
    run.Text = std::move(text);
    run.Color = FState.TextColor;
    run.Opaque = FState.BkMode == BkOpaque;
    run.BackColor = FState.BkColor;
    FDevice->TextRun(run);
  }

  void Record(const RecordView& r) {
    switch (Rec(r.Type)) {
    case Rec::SetViewportOrgEx: {
      PointL p = r.Point(8);
      FState.ViewportX = p.X;
      FState.ViewportY = p.Y;
      break;
    }
    case Rec::SetBkMode:
      FState.BkMode = r.U32(8);
      break;
    case Rec::SetRop2:
      FState.Mode = Rop2ToPenMode(int(r.U32(8)));
      break;
    case Rec::SetTextAlign:
      FState.TextAlign = r.U32(8);
      break;
    case Rec::SetTextColor:
      FState.TextColor = r.U32(8) & 0xFFFFFF;
      break;
    case Rec::SetBkColor:
      FState.BkColor = r.U32(8) & 0xFFFFFF;
      break;
    case Rec::MoveToEx:
      FState.Pos = r.Point(8);
      break;
    case Rec::LineTo: {
      PointL p = r.Point(8);
      Line({FState.Pos, p});
      FState.Pos = p;
      break;
    }
    case Rec::Polyline:
    case Rec::Polyline16:
      Line(DecodePoly(r));
      break;
    case Rec::Rectangle: {
      // The box is inclusive: its right and bottom edges are drawn.
      RectL b = r.Rect(8);
      if (!FDevice) break;
      TRect box = MapRect(b.Left, b.Top, std::int64_t(b.Right) + 1, std::int64_t(b.Bottom) + 1);
      FDevice->Rectangle(box, Pen(), FState.Brush);
      break;
    }
    case Rec::SelectObject:
      Select(r);
      break;
    case Rec::DeleteObject: {
      std::uint32_t index = r.U32(8);
      // The selection keeps its copy, as a DC keeps a deleted object that is selected.
      if (!(index & kStockBit)) FObjects[CheckIndex(r, index)] = {};
      break;
    }
    case Rec::CreatePen: {
      std::uint32_t index = 0;
      LogPen p = DecodeCreatePen(r, index);
      Object& o = FObjects[CheckIndex(r, index)];
      o = {};
      o.Kind = Object::Kind::Pen;
      o.Pen = PenOf(p);
      break;
    }
    case Rec::ExtCreatePen: {
      std::uint32_t index = 0;
      LogPen p = DecodeExtCreatePen(r, index);
      Object& o = FObjects[CheckIndex(r, index)];
      o = {};
      o.Kind = Object::Kind::Pen;
      o.Pen = PenOf(p);
      break;
    }
    case Rec::CreateBrushIndirect: {
      std::uint32_t index = 0;
      LogBrush b = DecodeCreateBrush(r, index);
      Object& o = FObjects[CheckIndex(r, index)];
      o = {};
      o.Kind = Object::Kind::Brush;
      o.Brush = BrushOf(b);
      break;
    }
    case Rec::ExtCreateFontIndirectW: {
      std::uint32_t index = 0;
      LogFont f = DecodeCreateFont(r, index);
      Object& o = FObjects[CheckIndex(r, index)];
      o = {};
      o.Kind = Object::Kind::Font;
      o.Font = FontOf(f, FPendingFontName);
      FPendingFontName.clear();
      break;
    }
    case Rec::GdiComment: {
      std::string data;
      if (DecodeComment(r, data) == kFontNameTag) FPendingFontName = data;
      break;
    }
    case Rec::SaveDC:
      FSaved.push_back(FState);
      break;
    case Rec::RestoreDC: {
      std::int32_t n = r.I32(8);
      // A level that does not exist fails in a DC and changes nothing.
      std::size_t depth = FSaved.size();
      std::size_t keep;
      if (n < 0 && std::int64_t(-std::int64_t(n)) <= std::int64_t(depth))
        keep = depth - std::size_t(-std::int64_t(n));
      else if (n > 0 && std::size_t(n) <= depth)
        keep = std::size_t(n) - 1;
      else
        break;
      FState = FSaved[keep];
      FSaved.resize(keep);
      ApplyClip();
      break;
    }
    case Rec::IntersectClipRect: {
      RectL c = r.Rect(8);
      TRect dev{Sat(c.Left + FState.ViewportX), Sat(c.Top + FState.ViewportY),
                Sat(c.Right + FState.ViewportX), Sat(c.Bottom + FState.ViewportY)};
      if (FState.Clip) IntersectRect(dev, dev, *FState.Clip);
      if (IsRectEmpty(dev)) dev = {};
      FState.Clip = dev;
      ApplyClip();
      break;
    }
    case Rec::BitBlt: {
      BitBltRec b = DecodeBitBlt(r);
      TRect dest = MapRect(b.XDest, b.YDest, std::int64_t(b.XDest) + b.CxDest,
                           std::int64_t(b.YDest) + b.CyDest);
      TRect src{b.XSrc, b.YSrc, Sat(std::int64_t(b.XSrc) + b.CxDest),
                Sat(std::int64_t(b.YSrc) + b.CyDest)};
      if (b.HasBits)
        Blit(dest, &b.Bits, src, b.Rop);
      else if (r.U32(84) == 0)
        Blit(dest, nullptr, src, b.Rop);
      break;
    }
    case Rec::StretchDIBits: {
      StretchDibRec s = DecodeStretchDIBits(r);
      if (!s.HasBits) break;
      TRect dest = MapRect(s.XDest, s.YDest, std::int64_t(s.XDest) + s.CxDest,
                           std::int64_t(s.YDest) + s.CyDest);
      // The source origin of a bottom-up bitmap counts from its bottom row.
      std::int64_t top = s.Bits.BottomUp ? std::int64_t(s.Bits.Height) - s.YSrc - s.CySrc : s.YSrc;
      TRect src{s.XSrc, Sat(top), Sat(std::int64_t(s.XSrc) + s.CxSrc), Sat(top + s.CySrc)};
      Blit(dest, &s.Bits, src, s.Rop);
      break;
    }
    case Rec::AlphaBlend: {
      AlphaBlendRec a = DecodeAlphaBlend(r);
      if (!a.HasBits) break;
      TRect dest = MapRect(a.XDest, a.YDest, std::int64_t(a.XDest) + a.CxDest,
                           std::int64_t(a.YDest) + a.CyDest);
      TRect src{a.XSrc, a.YSrc, Sat(std::int64_t(a.XSrc) + a.CxSrc),
                Sat(std::int64_t(a.YSrc) + a.CySrc)};
      Blit(dest, &a.Bits, src, SRCCOPY);
      break;
    }
    case Rec::ExtTextOutW:
      Text(r);
      break;
    default:
      break;
    }
  }

  const Reader& FReader;
  TDevice* FDevice;
  TRect FDest;
  TRect FFrame;
  std::vector<Object> FObjects;
  TFontData FDefaultFont;
  DcState FState;
  std::vector<DcState> FSaved;
  std::optional<TRect> FBaseClip;
  std::string FPendingFontName;
};

} // namespace

TRect FramePixels(const Header& h) {
  // 0.01 mm to reference pixels by the device's own pixel-per-millimetre ratio.
  auto px = [](std::int64_t v, std::int32_t res, std::int32_t mm) {
    return int(std::clamp(std::floor(double(v) * res / (mm * 100.0) + 0.5), -1e9, 1e9));
  };
  int left = px(h.Frame.Left, h.Device.Cx, h.Millimeters.Cx);
  int top = px(h.Frame.Top, h.Device.Cy, h.Millimeters.Cy);
  int right = px(std::int64_t(h.Frame.Right) + 1, h.Device.Cx, h.Millimeters.Cx);
  int bottom = px(std::int64_t(h.Frame.Bottom) + 1, h.Device.Cy, h.Millimeters.Cy);
  return {left, top, std::max(right, left + 1), std::max(bottom, top + 1)};
}

void Validate(const Reader& reader) {
  Player(reader, nullptr, {}).Run();
}

void Play(const Reader& reader, TDevice& Device, const TRect& Dest) {
  Player(reader, &Device, Dest).Run();
}

} // namespace korva::host::emf
