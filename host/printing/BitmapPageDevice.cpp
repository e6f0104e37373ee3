/*
 * Draws a printer page into a bitmap of the whole sheet by passing each primitive on to the
 * bitmap's own raster device. The origin and clip are kept in printable-area pixels, so they are
 * shifted by the page offsets and set on that device again before each forwarded call.
 */
#include "host/printing/PageDevice_p.h"

#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"

namespace korva::host {

TBitmapPageDevice::TBitmapPageDevice(const TPageGeometry& Geometry)
    : TPageDevice(Geometry),
      FSheet(std::make_unique<TBitmap>(Geometry.PhysicalWidth, Geometry.PhysicalHeight)) {
  Clear();
}

TBitmapPageDevice::~TBitmapPageDevice() = default;

void TBitmapPageDevice::Clear() {
  std::uint32_t* bits = FSheet->Bits();
  // The count is multiplied as size_t: an A4 sheet at 9600 dpi has about 8.9 billion pixels, too
  // many for an int.
  if (bits)
    std::fill(bits, bits + static_cast<std::size_t>(FSheet->Width()) * FSheet->Height(), 0xFFFFFFu);
}

TDevice& TBitmapPageDevice::Target() {
  TDevice& target = FSheet->Canvas().Device();
  const int dx = FGeometry.OffsetX, dy = FGeometry.OffsetY;
  // With an offset of 50 and an origin of 10, canvas column 0 lands on sheet column 60.
  target.SetViewportOrg({FOrigin.X + dx, FOrigin.Y + dy});
  // Without a clip the printable area is the limit, which keeps the margins blank.
  TRect clip = FClip.value_or(Bounds());
  OffsetRect(clip, dx, dy);
  target.SetClip(clip);
  return target;
}

void TBitmapPageDevice::FillRect(const TRect& R, const TBrushData& Brush) {
  Target().FillRect(R, Brush);
}

void TBitmapPageDevice::Polyline(const TPoint* Points, int Count, const TPenData& Pen,
                                 const std::optional<TColorRef>& Background) {
  Target().Polyline(Points, Count, Pen, Background);
}

void TBitmapPageDevice::Rectangle(const TRect& R, const TPenData& Pen, const TBrushData& Brush) {
  Target().Rectangle(R, Pen, Brush);
}

void TBitmapPageDevice::SetPixel(TPoint P, TColorRef Color, TPenMode Mode) {
  Target().SetPixel(P, Color, Mode);
}

void TBitmapPageDevice::TextRun(const TTextRun& Run) {
  Target().TextRun(Run);
}

void TBitmapPageDevice::StretchBlt(const TRect& Dest, const TPixelView& Src, const TRect& SrcRect,
                                   std::uint32_t Rop, const TBrushData& Brush, bool UseAlpha) {
  Target().StretchBlt(Dest, Src, SrcRect, Rop, Brush, UseAlpha);
}

} // namespace korva::host
