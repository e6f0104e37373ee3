// TEmfRecorder: the device behind a TMetafileCanvas. Every primitive a canvas sends it
// becomes standard Enhanced Metafile records; the pen, brush, font, colours and modes are
// written (as explicit objects and settings) just before the first primitive that needs
// them, so a reader never depends on its own defaults.
#pragma once

#include "host/graphics/Device.h"
#include "host/graphics/EmfRecords.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korva::host {

/// The capabilities of the device a metafile is recorded against (a printer, the
/// screen). They size the picture and its header.
struct TReferenceCaps {
  int LogPixelsX = 96; ///< LOGPIXELSX
  int LogPixelsY = 96; ///< LOGPIXELSY
  int HorzSize = 271;  ///< HORZSIZE, millimetres
  int VertSize = 203;  ///< VERTSIZE, millimetres
  int HorzRes = 1024;  ///< HORZRES, pixels
  int VertRes = 768;   ///< VERTRES, pixels

  /// The caps of a device (a printer page's, a bitmap's). Values that are not positive
  /// are replaced by the screen defaults above, so the header is always valid.
  static TReferenceCaps FromDevice(const TDevice& Device);
  /// A screen at DefaultPixelsPerInch() of 1024 x 768 pixels.
  static TReferenceCaps Screen();
};

/// Records primitives as EMF records. Coordinates are written as device pixels (the
/// viewport origin added), because some readers ignore a recorded viewport origin; the
/// clip is recorded as a saved device state narrowed by INTERSECTCLIPRECT (the state is
/// restored when the clip changes again).
class TEmfRecorder : public TDevice {
public:
  /// A picture of Width x Height reference pixels.
  TEmfRecorder(const TReferenceCaps& Caps, int Width, int Height);

  void SetViewportOrg(TPoint Origin) override { FOrigin = Origin; }
  TPoint ViewportOrg() const override { return FOrigin; }
  void SetClip(const std::optional<TRect>& Rect) override;
  std::optional<TRect> Clip() const override { return FClip; }
  /// The picture, (0, 0, Width, Height).
  TRect Bounds() const override { return {0, 0, FWidth, FHeight}; }
  /// The reference device's LOGPIXELSX/Y, HORZSIZE/VERTSIZE, HORZRES/VERTRES (and the
  /// picture size for PHYSICALWIDTH/HEIGHT, BITSPIXEL 32, PLANES 1, offsets 0).
  int DeviceCaps(int Index) const override;

  void FillRect(const TRect& R, const TBrushData& Brush) override;
  void Polyline(const TPoint* Points, int Count, const TPenData& Pen,
                const std::optional<TColorRef>& Background) override;
  void Rectangle(const TRect& R, const TPenData& Pen, const TBrushData& Brush) override;
  void SetPixel(TPoint P, TColorRef Color, TPenMode Mode) override;
  /// A recorder cannot read back: always nullopt.
  std::optional<TColorRef> GetPixel(TPoint) const override { return std::nullopt; }
  void TextRun(const TTextRun& Run) override;
  /// Records the SrcRect part of Src as a 32-bit STRETCHDIBITS through Rop, or, when it
  /// is to be blended by its alpha plane, as an ALPHABLEND (whose colours the file carries
  /// multiplied by their alpha, so a blended pixel may play back one step off).
  void StretchBlt(const TRect& Dest, const TPixelView& Src, const TRect& SrcRect, std::uint32_t Rop,
                  const TBrushData& Brush, bool UseAlpha) override;

  /// Ends the recording and returns the finished file. Further primitives are ignored.
  std::vector<std::uint8_t> Finish();
  bool Finished() const { return FFinished; }
  /// After Finish: the records of the file (header and EOF included) and the header's
  /// handle count.
  std::uint32_t RecordCount() const { return FRecordCount; }
  int HandleCount() const { return int(FMaxIndex) + 1; }

private:
  struct DcState {
    std::optional<emf::LogPen> Pen;
    std::optional<emf::LogBrush> Brush;
    std::optional<TFontData> Font;
    std::uint32_t PenIndex = 0, BrushIndex = 0, FontIndex = 0;
    std::optional<std::uint32_t> TextColor, BkColor, BkMode, Rop2, TextAlign;
  };

  void ApplyClip();
  /// Logical to device pixels (saturating).
  TPoint Dev(TPoint P) const;
  TRect Dev(const TRect& R) const;
  void UsePen(const TPenData& Pen);
  void UseBrush(const TBrushData& Brush);
  void UseFont(const TFontData& Font);
  void UseRop2(TPenMode Mode);
  void UseBkMode(std::uint32_t Mode);
  void UseBkColor(TColorRef Color);
  void UseTextColor(TColorRef Color);
  void UseTextAlign(std::uint32_t Align);
  std::uint32_t NewObject();
  void ReleaseObject(std::uint32_t Index);
  emf::RectL Inclusive(const TRect& R) const;
  void OpaqueFill(const TRect& R, TColorRef Color);

  TReferenceCaps FCaps;
  int FWidth, FHeight;
  TPoint FOrigin;
  std::optional<TRect> FClip;
  bool FClipSaved = false;
  DcState FState;
  DcState FSaved;          // the state at the SAVEDC that opened the clip
  std::vector<bool> FUsed; // object slots in use (index 0 reserved)
  bool FClipDirty = false;
  /// Where the player's current position is, when known: a LineTo from there is written
  /// without a MOVETOEX, as the canvas call was made (styled lines start afresh at both).
  std::optional<TPoint> FPenAt;
  std::uint32_t FMaxIndex = 0;
  emf::Writer FWriter;
  bool FFinished = false;
  std::uint32_t FRecordCount = 0;
};

} // namespace korva::host
