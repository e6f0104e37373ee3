// TRasterDevice: our own rasteriser drawing into a TBitmap's 32-bit pixels with the pixel
// rules of the classic desktop: right and bottom edges exclusive, the end point of a
// width-1 line left out, Bresenham lines, wide pens centred on the path, dotted pens
// alternating pixels, the 16 pen modes, clipping and a viewport origin.
#pragma once

#include "host/graphics/Device.h"

#include <vector>

namespace korva::host {

class TBitmap;

/// The device of a bitmap's canvas. It follows the bitmap through SetSize.
class TRasterDevice : public TDevice {
public:
  explicit TRasterDevice(TBitmap& Bitmap);

  void SetViewportOrg(TPoint Origin) override { FOrigin = Origin; }
  TPoint ViewportOrg() const override { return FOrigin; }
  void SetClip(const std::optional<TRect>& Rect) override { FClip = Rect; }
  std::optional<TRect> Clip() const override { return FClip; }
  void SetClipHoles(std::vector<TRect> Holes) override { FHoles = std::move(Holes); }
  std::vector<TRect> ClipHoles() const override { return FHoles; }
  /// The part of the surface drawing may have changed since the last call (the clip box
  /// of every primitive that drew), and starts afresh: what a window must show again.
  TRect TakeDrawn();
  TRect Bounds() const override;
  /// A screen-like device: LOGPIXELSX/Y are DefaultPixelsPerInch(), HORZRES/VERTRES and
  /// PHYSICALWIDTH/HEIGHT the bitmap size, HORZSIZE/VERTSIZE the size in millimetres,
  /// BITSPIXEL 32, PLANES 1, offsets 0.
  int DeviceCaps(int Index) const override;

  void FillRect(const TRect& R, const TBrushData& Brush) override;
  void Polyline(const TPoint* Points, int Count, const TPenData& Pen,
                const std::optional<TColorRef>& Background) override;
  void Rectangle(const TRect& R, const TPenData& Pen, const TBrushData& Brush) override;
  void SetPixel(TPoint P, TColorRef Color, TPenMode Mode) override;
  std::optional<TColorRef> GetPixel(TPoint P) const override;
  /// Glyphs are 8-bit antialiased coverage blended in the text colour.
  void TextRun(const TTextRun& Run) override;
  void StretchBlt(const TRect& Dest, const TPixelView& Src, const TRect& SrcRect,
                  std::uint32_t Rop, const TBrushData& Brush, bool UseAlpha) override;
  std::optional<TPixelView> Pixels() const override;

private:
  struct TDrawing;
  TRect ClipBox() const; // device clip intersected with the surface
  /// A width-1 solid line along a row or a column, A to B with B left out, in device
  /// pixels; what the line walker draws, without its per-pixel clip test.
  void AxisLine(TPoint A, TPoint B, const TRect& Clip, std::uint32_t Color, TPenMode Mode);
  std::uint32_t* Row(int Y) const;
  TBitmap& FBitmap;
  TPoint FOrigin;
  std::optional<TRect> FClip;
  std::vector<TRect> FHoles;
  TRect FDrawn;
};

} // namespace korva::host
