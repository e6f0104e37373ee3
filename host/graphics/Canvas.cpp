/*
 * Turns canvas calls into device calls. Each drawing primitive takes a snapshot of the pen, brush
 * or font and hands it to the TDevice with logical coordinates. Clips and holes are converted to
 * device pixels here, and so are source rectangles, because they address a pixel view directly.
 * TCanvasState copies the settings, origin and clip on construction and writes them back on
 * destruction, and the canvas's FStateDepth enforces strict nesting. The blit functions end in the
 * destination device's StretchBlt, and StretchDIBits first converts the rows it needs to 32-bit
 * pixels.
 */
#include "host/graphics/Canvas.h"

#include "host/core/Text.h"
#include "host/graphics/FontEngine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korva::host {

namespace {

// Ends the program instead of throwing, because both callers are destructors, where an escaping
// exception would terminate without this message.
[[noreturn]] void Fatal(const char* Message) {
  std::fprintf(stderr, "korva: %s\n", Message);
  std::abort();
}

// The truth table of a ternary raster operation reads the source when its result depends
// on S.
bool RopNeedsSource(std::uint32_t Rop) {
  // Bits 2, 3, 6 and 7 of the code are the results for S = 1, and bits 0, 1, 4 and 5 those for S =
  // 0. Shifting by 2 lines the pairs up under the mask 0x33. SRCCOPY (0xCC) gives 0x33 against
  // 0x00, so the source matters; PATCOPY (0xF0) gives 0x30 on both sides, so it does not.
  const unsigned code = (Rop >> 16) & 0xFF;
  return ((code >> 2) & 0x33) != (code & 0x33);
}

} // namespace

// ---- TCanvas

TCanvas::TCanvas(TDevice& Device)
    : FDevice(&Device), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()),
      FFont(std::make_unique<TFont>()) {}

// FOwnedDevice is declared before FDevice, so it is already set when FDevice reads it; swapping
// the two members would break this. Device must not be null, since the methods use FDevice
// unchecked.
TCanvas::TCanvas(std::unique_ptr<TDevice> Device)
    : FOwnedDevice(std::move(Device)), FDevice(FOwnedDevice.get()),
      FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()),
      FFont(std::make_unique<TFont>()) {}

TCanvas::~TCanvas() {
  // An active saver holds a reference to this canvas and would write its settings into freed
  // memory when it ends.
  if (FStateDepth > 0) Fatal("a canvas was freed while its state was saved");
}

std::optional<TColorRef> TCanvas::Background() const {
  if (FBrush->Style() == bsClear) return std::nullopt;
  return ColorToRGB(FBrush->Color());
}

void TCanvas::LineTo(int X, int Y) {
  const TPoint pts[2] = {FPenPos, {X, Y}};
  FDevice->Polyline(pts, 2, FPen->Data(), Background());
  FPenPos = {X, Y};
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  Polyline(Points.data(), static_cast<int>(Points.size()));
}

void TCanvas::Polyline(const TPoint* Points, int Count) {
  FDevice->Polyline(Points, Count, FPen->Data(), Background());
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  FDevice->Rectangle({X1, Y1, X2, Y2}, FPen->Data(), FBrush->Data());
}

void TCanvas::FillRect(const TRect& R) { FDevice->FillRect(R, FBrush->Data()); }

void TCanvas::FrameRect(const TRect& R) {
  if (IsRectEmpty(R) || FBrush->Style() == bsClear) return;
  const TBrushData b = FBrush->Data();
  // The top and bottom strips take the full width and the sides leave those rows out. For (0, 0,
  // 10, 5) the strips are rows 0 and 4, then columns 0 and 9 over rows 1 to 3.
  FDevice->FillRect({R.Left, R.Top, R.Right, R.Top + 1}, b);
  FDevice->FillRect({R.Left, R.Bottom - 1, R.Right, R.Bottom}, b);
  FDevice->FillRect({R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1}, b);
  FDevice->FillRect({R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1}, b);
}

TColor TCanvas::Pixels(int X, int Y) const {
  const auto p = FDevice->GetPixel({X, Y});
  return p ? static_cast<TColor>(*p) : clNone;
}

void TCanvas::SetPixels(int X, int Y, TColor Color) {
  FDevice->SetPixel({X, Y}, ColorToRGB(Color), FPen->Mode());
}

// ---- Text

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  TTextRun run;
  run.Origin = {X, Y};
  run.Text = Utf8ToUtf32(Text);
  run.Font = FFont->Data();
  run.Advances = FontFace(run.Font).Advances(run.Text);
  run.Color = ColorToRGB(FFont->Color());
  run.Opaque = FBrush->Style() != bsClear;
  run.BackColor = ColorToRGB(FBrush->Color());
  // The pen moves by the sum of the same advances the device receives, so a following TextOut at
  // PenPos continues where this text ended. Y stays at the top of the text.
  int width = 0;
  for (int a : run.Advances) width += a;
  FDevice->TextRun(run);
  FPenPos = {X + width, Y};
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
  TTextRun run;
  run.Origin = {X, Y};
  run.Text = Utf8ToUtf32(Text);
  run.Font = FFont->Data();
  run.Advances = FontFace(run.Font).Advances(run.Text);
  run.Color = ColorToRGB(FFont->Color());
  run.Opaque = FBrush->Style() != bsClear;
  run.BackColor = ColorToRGB(FBrush->Color());
  // ETO_OPAQUE makes the device fill all of R, not just the text cells. Unlike TextOut, the pen
  // position is left alone.
  run.Options = ETO_CLIPPED | (run.Opaque ? ETO_OPAQUE : 0u);
  run.Rect = R;
  FDevice->TextRun(run);
}

int TCanvas::TextWidth(const std::string& Text) const {
  return FontFace(FFont->Data()).TextWidth(Utf8ToUtf32(Text));
}

int TCanvas::TextHeight(const std::string&) const { return FontFace(FFont->Data()).Height(); }

TSize TCanvas::TextExtent(const std::string& Text) const {
  TFontFace& face = FontFace(FFont->Data());
  return {face.TextWidth(Utf8ToUtf32(Text)), face.Height()};
}

// ---- Pictures

void TCanvas::Draw(int X, int Y, const TGraphic& Graphic) {
  if (Graphic.Empty()) return;
  Graphic.Draw(*this, Bounds(X, Y, Graphic.Width(), Graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& R, const TGraphic& Graphic) {
  if (Graphic.Empty()) return;
  Graphic.Draw(*this, R);
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas& Canvas, const TRect& Source) {
  const auto view = Canvas.FDevice->Pixels();
  if (!view) return;
  TRect src = Source;
  // The view is indexed in device pixels, so the source canvas's origin is added here. Dest stays
  // logical, as for the other primitives.
  const TPoint o = Canvas.ViewportOrg();
  OffsetRect(src, o.X, o.Y);
  FDevice->StretchBlt(Dest, *view, src, FCopyMode, FBrush->Data(), false);
}

// ---- Clip and origin

TRect TCanvas::ClipRect() const {
  TRect r = FDevice->Bounds();
  // An absent clip means the whole surface, which is different from an empty clip rectangle.
  if (const auto c = FDevice->Clip()) IntersectRect(r, r, *c);
  const TPoint o = FDevice->ViewportOrg();
  // Back to logical coordinates: a device clip of (10, 10, 50, 50) with the origin at (10, 20) is
  // reported as (0, -10, 40, 30).
  OffsetRect(r, -o.X, -o.Y);
  return r;
}

void TCanvas::SetClipRect(const TRect& R) {
  TRect d = R;
  const TPoint o = FDevice->ViewportOrg();
  OffsetRect(d, o.X, o.Y);
  IntersectRect(d, d, FDevice->Bounds());
  FDevice->SetClip(d);
  // Holes are stored apart from the clip rectangle, so those of an earlier ExcludeClipRect must be
  // dropped explicitly.
  FDevice->SetClipHoles({});
}

void TCanvas::IntersectClipRect(const TRect& R) {
  TRect d = R;
  const TPoint o = FDevice->ViewportOrg();
  OffsetRect(d, o.X, o.Y);
  // Starting from the current clip means repeated calls can only narrow it.
  TRect current = FDevice->Bounds();
  if (const auto c = FDevice->Clip()) IntersectRect(current, current, *c);
  IntersectRect(d, d, current);
  FDevice->SetClip(d);
}

void TCanvas::ExcludeClipRect(const TRect& R) {
  TRect d = R;
  const TPoint o = FDevice->ViewportOrg();
  OffsetRect(d, o.X, o.Y);
  // A rectangle wholly off the surface adds no hole. The test uses the surface and not the current
  // clip, so a hole outside the clip is still recorded.
  if (!IntersectRect(d, d, FDevice->Bounds())) return;
  std::vector<TRect> holes = FDevice->ClipHoles();
  holes.push_back(d);
  FDevice->SetClipHoles(std::move(holes));
}

void TCanvas::ResetClip() {
  FDevice->SetClip(std::nullopt);
  FDevice->SetClipHoles({});
}

TPoint TCanvas::ViewportOrg() const { return FDevice->ViewportOrg(); }

void TCanvas::SetViewportOrg(TPoint Origin) { FDevice->SetViewportOrg(Origin); }

void TCanvas::Assign(const TPersistent* Source) {
  if (auto* c = dynamic_cast<const TCanvas*>(Source)) {
    // Pen position, origin and clip are not copied; TCanvasState is the one that carries those.
    if (c == this) return;
    FPen->Assign(c->FPen.get());
    FBrush->Assign(c->FBrush.get());
    FFont->Assign(c->FFont.get());
    FCopyMode = c->FCopyMode;
    return;
  }
  TPersistent::Assign(Source);
}

// ---- TCanvasState

TCanvasState::TCanvasState(TCanvas& Canvas)
    : FCanvas(Canvas), FDepth(++Canvas.FStateDepth), FPenPos(Canvas.FPenPos),
      FCopyMode(Canvas.FCopyMode), FOrigin(Canvas.ViewportOrg()), FClip(Canvas.Device().Clip()),
      FHoles(Canvas.Device().ClipHoles()) {
  // The depth was already raised in the initializer list, so the first saver holds 1 and one
  // nested in it holds 2.
  FPen.Assign(Canvas.FPen.get());
  FBrush.Assign(Canvas.FBrush.get());
  FFont.SetPixelsPerInch(Canvas.FFont->PixelsPerInch());
  FFont.Assign(Canvas.FFont.get());
}

TCanvasState::~TCanvasState() {
  // Only the innermost saver may end: if the saver with depth 1 ended while depth 2 was active, it
  // would restore old settings that the inner one then overwrites.
  if (FCanvas.FStateDepth != FDepth) Fatal("canvas state savers ended out of turn");
  // Assigning into the existing objects keeps references obtained from Pen(), Brush() and Font()
  // valid.
  FCanvas.FPen->Assign(&FPen);
  FCanvas.FBrush->Assign(&FBrush);
  FCanvas.FFont->SetPixelsPerInch(FFont.PixelsPerInch());
  FCanvas.FFont->Assign(&FFont);
  FCanvas.FPenPos = FPenPos;
  FCanvas.FCopyMode = FCopyMode;
  FCanvas.Device().SetViewportOrg(FOrigin);
  // FClip and FHoles are in device pixels and go back straight to the device, since SetClipRect
  // would shift them by the origin and clear the holes.
  FCanvas.Device().SetClip(FClip);
  FCanvas.Device().SetClipHoles(FHoles);
  --FCanvas.FStateDepth;
}

// ---- Fills around holes

static void FillAround(TCanvas& Canvas, const TRect& R, const std::vector<TRect>& Holes,
                       std::size_t From) {
  if (IsRectEmpty(R)) return;
  TRect h;
  while (From < Holes.size() && !IntersectRect(h, R, Holes[From])) ++From;
  if (From == Holes.size()) {
    Canvas.FillRect(R);
    return;
  }
  // Earlier holes either missed R or are this one, so the pieces, which lie inside R, need to be
  // checked only against later holes.
  ++From;
  // The strips above and below take R's full width, and the side pieces only the hole's rows, so
  // no piece overlaps another. R (0, 0, 100, 100) with a hole (20, 30, 60, 50) gives (0, 0, 100,
  // 30), (0, 50, 100, 100), (0, 30, 20, 50) and (60, 30, 100, 50). Where the hole touches an edge
  // the piece is empty and the recursion stops.
  FillAround(Canvas, Rect(R.Left, R.Top, R.Right, h.Top), Holes, From);
  FillAround(Canvas, Rect(R.Left, h.Bottom, R.Right, R.Bottom), Holes, From);
  FillAround(Canvas, Rect(R.Left, h.Top, h.Left, h.Bottom), Holes, From);
  FillAround(Canvas, Rect(h.Right, h.Top, R.Right, h.Bottom), Holes, From);
}

void FillRectAround(TCanvas& Canvas, const TRect& R, const std::vector<TRect>& Holes) {
  FillAround(Canvas, R, Holes, 0);
}

// ---- Blits

bool BitBlt(TCanvas& Dest, int X, int Y, int W, int H, const TCanvas& Src, int XSrc, int YSrc,
            std::uint32_t Rop) {
  return StretchBlt(Dest, X, Y, W, H, Src, XSrc, YSrc, W, H, Rop);
}

bool StretchBlt(TCanvas& Dest, int X, int Y, int DestW, int DestH, const TCanvas& Src, int XSrc,
                int YSrc, int SrcW, int SrcH, std::uint32_t Rop) {
  const auto view = Src.Device().Pixels();
  // An operation that ignores the source, such as PATCOPY, still runs with an empty view.
  if (!view && RopNeedsSource(Rop)) return false;
  const TPoint o = Src.ViewportOrg();
  const TRect src = Bounds(XSrc + o.X, YSrc + o.Y, SrcW, SrcH);
  Dest.Device().StretchBlt(Bounds(X, Y, DestW, DestH), view ? *view : TPixelView{}, src, Rop,
                           Dest.Brush().Data(), false);
  return true;
}

int StretchDIBits(TCanvas& Dest, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc,
                  int YSrc, int SrcWidth, int SrcHeight, const void* Bits,
                  const TBitmapInfoHeader& Info, unsigned Usage, std::uint32_t Rop) {
  if (!Bits || Usage != DIB_RGB_COLORS || Info.biSize < 40 || Info.biPlanes != 1 ||
      Info.biCompression != 0 || (Info.biBitCount != 32 && Info.biBitCount != 24))
    return 0;
  const std::int64_t w = Info.biWidth;
  // Widened before negation, because the lowest 32-bit value has no positive counterpart in 32
  // bits.
  const std::int64_t h = Info.biHeight < 0 ? -std::int64_t{Info.biHeight} : Info.biHeight;
  if (w <= 0 || h <= 0 || w > MaxBitmapSide || h > MaxBitmapSide || w * h > MaxBitmapPixels)
    return 0;
  const bool bottomUp = Info.biHeight > 0;
  const int bpp = Info.biBitCount / 8;
  // Rows are rounded up to 4 bytes: 5 pixels at 24 bits take 15 bytes and are stored in 16.
  const std::size_t rowBytes = static_cast<std::size_t>((w * bpp + 3) & ~std::int64_t{3});
  // Only the rows the source rectangle reaches are converted.
  std::int64_t y0 = std::min<std::int64_t>(YSrc, std::int64_t{YSrc} + SrcHeight);
  // A negative SrcHeight reaches upward from YSrc: YSrc = 10 with SrcHeight = -4 covers rows 6 to
  // 9.
  std::int64_t y1 = std::max<std::int64_t>(YSrc, std::int64_t{YSrc} + SrcHeight);
  y0 = std::clamp<std::int64_t>(y0, 0, h);
  y1 = std::clamp<std::int64_t>(y1, 0, h);
  if (y0 >= y1) return 0;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * (y1 - y0)));
  const auto* base = static_cast<const std::uint8_t*>(Bits);
  for (std::int64_t y = y0; y < y1; ++y) {
    // Row y counts from the top, so in a bottom-up image of 4 rows, row 0 is stored as row 3.
    const std::int64_t stored = bottomUp ? h - 1 - y : y;
    const std::uint8_t* row = base + static_cast<std::size_t>(stored) * rowBytes;
    std::uint32_t* out = pixels.data() + static_cast<std::size_t>((y - y0) * w);
    if (bpp == 4) {
      // Copying bytes puts no alignment demand on the caller's Bits. The mask then clears the
      // unused fourth byte to keep pixels in the form 0x00RRGGBB.
      std::memcpy(out, row, static_cast<std::size_t>(w) * 4);
      for (std::int64_t x = 0; x < w; ++x) out[x] &= 0xFFFFFFu;
    } else {
      for (std::int64_t x = 0; x < w; ++x)
        out[x] = row[3 * x] | (row[3 * x + 1] << 8) | (std::uint32_t{row[3 * x + 2]} << 16);
    }
  }
  // The view points into the local pixels buffer, so it is valid only until this function returns.
  const TPixelView view{pixels.data(), static_cast<int>(w), static_cast<int>(y1 - y0), w,
                        nullptr};
  // Rows are rebased to the converted band, keeping the sign of SrcHeight: YSrc = 10 and SrcHeight
  // = -4 give y0 = 6, top 4 and bottom 0. Columns need no shift because whole rows are converted.
  const TRect src{XSrc, static_cast<int>(YSrc - y0), XSrc + SrcWidth,
                  static_cast<int>(YSrc - y0 + SrcHeight)};
  Dest.Device().StretchBlt(Bounds(XDest, YDest, DestWidth, DestHeight), view, src, Rop,
                           Dest.Brush().Data(), false);
  // Counts source rows after clamping to the image, not destination rows.
  return static_cast<int>(y1 - y0);
}

// ---- Device context calls

bool SetViewportOrgEx(TCanvas& Canvas, int X, int Y, TPoint* Old) {
  // Read before the move, otherwise Old would receive the new origin.
  if (Old) *Old = Canvas.ViewportOrg();
  Canvas.SetViewportOrg({X, Y});
  return true;
}

int GetDeviceCaps(const TCanvas& Canvas, int Index) { return Canvas.Device().DeviceCaps(Index); }

} // namespace korva::host
