// The devices behind the printer canvas. They share the page geometry, the viewport
// origin and the clip; they differ in where the drawing goes: nowhere (between
// documents, where the canvas only answers measurements), a PDF through cairo, or a
// bitmap page that becomes a PNG file.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "host/graphics/Device.h"
#include "host/printing/PageSetup.h"

namespace korva::host {

class TBitmap;

/// State every printer page device shares. Bounds are the printable area; the canvas
/// origin is its top-left corner.
class TPageDevice : public TDevice {
public:
  explicit TPageDevice(const TPageGeometry& Geometry) : FGeometry(Geometry) {}

  const TPageGeometry& Geometry() const { return FGeometry; }

  void SetViewportOrg(TPoint Origin) override { FOrigin = Origin; }
  TPoint ViewportOrg() const override { return FOrigin; }
  void SetClip(const std::optional<TRect>& Rect) override;
  std::optional<TRect> Clip() const override { return FClip; }
  TRect Bounds() const override { return {0, 0, FGeometry.Width, FGeometry.Height}; }
  int DeviceCaps(int Index) const override { return FGeometry.DeviceCaps(Index); }
  std::optional<TColorRef> GetPixel(TPoint) const override { return std::nullopt; }

protected:
  TPageGeometry FGeometry;
  TPoint FOrigin;
  std::optional<TRect> FClip;
};

/// The printer canvas between documents: it answers device capabilities (so layouts can
/// be computed before printing) and refuses to draw, since nothing would come out.
class TIdleDevice final : public TPageDevice {
public:
  using TPageDevice::TPageDevice;
  void FillRect(const TRect&, const TBrushData&) override { Refuse(); }
  void Polyline(const TPoint*, int, const TPenData&, const std::optional<TColorRef>&) override {
    Refuse();
  }
  void Rectangle(const TRect&, const TPenData&, const TBrushData&) override { Refuse(); }
  void SetPixel(TPoint, TColorRef, TPenMode) override { Refuse(); }
  void TextRun(const TTextRun&) override { Refuse(); }
  void StretchBlt(const TRect&, const TPixelView&, const TRect&, std::uint32_t, const TBrushData&,
                  bool) override {
    Refuse();
  }

private:
  [[noreturn]] static void Refuse();
};

/// Vector pages in a PDF written through cairo. Text is drawn with the font files the
/// screen uses, embedded as subsets, so it stays searchable text.
class TPdfDevice final : public TPageDevice {
public:
  /// Starts a document written to Out (which stays owned by the caller and must outlive
  /// the device). Title goes into the document information.
  TPdfDevice(const TPageGeometry& Geometry, std::FILE* Out, const std::string& Title);
  ~TPdfDevice() override;

  /// Ends the current page and starts the next.
  void NewPage();
  /// Writes the rest of the document; raises EPrinter when anything could not be written.
  void Finish();

  void FillRect(const TRect& R, const TBrushData& Brush) override;
  void Polyline(const TPoint* Points, int Count, const TPenData& Pen,
                const std::optional<TColorRef>& Background) override;
  void Rectangle(const TRect& R, const TPenData& Pen, const TBrushData& Brush) override;
  void SetPixel(TPoint P, TColorRef Color, TPenMode Mode) override;
  void TextRun(const TTextRun& Run) override;
  void StretchBlt(const TRect& Dest, const TPixelView& Src, const TRect& SrcRect, std::uint32_t Rop,
                  const TBrushData& Brush, bool UseAlpha) override;

private:
  struct TState;
  std::unique_ptr<TState> F;
};

/// A page drawn into a bitmap of the whole sheet at the printer's resolution, through the
/// bitmap's raster device, so it shows exactly what the screen rasteriser makes of the
/// same drawing. The sheet starts white; the printable area sits at the offsets.
class TBitmapPageDevice final : public TPageDevice {
public:
  explicit TBitmapPageDevice(const TPageGeometry& Geometry);
  ~TBitmapPageDevice() override;

  /// The sheet drawn so far.
  TBitmap& Sheet() { return *FSheet; }
  /// Makes the sheet blank again for the next page.
  void Clear();

  void FillRect(const TRect& R, const TBrushData& Brush) override;
  void Polyline(const TPoint* Points, int Count, const TPenData& Pen,
                const std::optional<TColorRef>& Background) override;
  void Rectangle(const TRect& R, const TPenData& Pen, const TBrushData& Brush) override;
  void SetPixel(TPoint P, TColorRef Color, TPenMode Mode) override;
  void TextRun(const TTextRun& Run) override;
  void StretchBlt(const TRect& Dest, const TPixelView& Src, const TRect& SrcRect, std::uint32_t Rop,
                  const TBrushData& Brush, bool UseAlpha) override;

private:
  // The sheet's raster device, with this page's origin and clip moved onto the sheet.
  TDevice& Target();
  std::unique_ptr<TBitmap> FSheet;
};

} // namespace korva::host
