// TCanvas: drawing with a pen, a brush and a font on any device, the text layout of
// DrawText, and the GDI-style free functions that take a canvas where the GDI takes a
// device context.
#pragma once

#include "host/core/Object.h"
#include "host/graphics/Bitmap.h"
#include "host/graphics/Device.h"
#include "host/graphics/Graphic.h"
#include "host/graphics/GraphicsObjects.h"
#include "host/graphics/Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korva::host {

/// A canvas over a device. Pen, brush and font belong to the canvas; every primitive
/// reads them at the moment it draws. Coordinates are logical (the device's viewport
/// origin is added), rectangles exclude their right and bottom edges.
///
/// Background mode follows the brush: with a solid brush, text cells and the gaps of
/// styled pens are filled with the brush colour; with bsClear they stay transparent.
class TCanvas : public TPersistent {
public:
  /// A canvas drawing on Device, which it does not own (a bitmap's canvas).
  explicit TCanvas(TDevice& Device);
  /// A canvas that owns its device (a recorder, a printer page).
  explicit TCanvas(std::unique_ptr<TDevice> Device);
  ~TCanvas() override;

  TDevice& Device() const { return *FDevice; }

  TPen& Pen() { return *FPen; }
  TBrush& Brush() { return *FBrush; }
  TFont& Font() { return *FFont; }
  const TPen& Pen() const { return *FPen; }
  const TBrush& Brush() const { return *FBrush; }
  const TFont& Font() const { return *FFont; }

  /// Current pen position (where the next LineTo starts).
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint Value) { FPenPos = Value; }

  // ---- Lines and shapes

  void MoveTo(int X, int Y) { FPenPos = {X, Y}; }
  /// A line from the pen position to (X, Y), leaving (X, Y) itself unpainted with a pen
  /// of width 1; the pen position becomes (X, Y).
  void LineTo(int X, int Y);
  /// Lines through the points (the last point unpainted with a width-1 pen). The pen
  /// position does not change.
  void Polyline(const std::vector<TPoint>& Points);
  void Polyline(const TPoint* Points, int Count);
  /// The rectangle outlined with the pen (on its outermost pixels; X2 - 1 and Y2 - 1 are
  /// the last column and row) and filled with the brush unless it is bsClear.
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  /// Fills R with the brush (pen mode does not apply).
  void FillRect(const TRect& R);
  /// A one-pixel frame on R's outermost pixels in the brush colour (nothing with a
  /// bsClear brush).
  void FrameRect(const TRect& R);

  /// The pixel at (X, Y) (a plain TColor), or clNone outside the surface or on a device
  /// that cannot read back.
  TColor Pixels(int X, int Y) const;
  /// Sets the pixel at (X, Y). The pen mode applies, so with pmNot the pixel is inverted
  /// and with pmXor combined: a dotted outline drawn pixel by pixel stays visible on any
  /// background.
  void SetPixels(int X, int Y, TColor Color);

  // ---- Text (UTF-8)

  /// Draws Text with its top-left corner at (X, Y) in the font colour; the pen position
  /// moves to the end of the text.
  void TextOut(int X, int Y, const std::string& Text);
  /// Draws Text at (X, Y) clipped to R; with a solid brush R is filled first.
  void TextRect(const TRect& R, int X, int Y, const std::string& Text);
  /// Width of Text in pixels (hinted advances with kerning).
  int TextWidth(const std::string& Text) const;
  /// The font's own line height (ascent + descent) in pixels, whatever Text holds.
  int TextHeight(const std::string& Text) const;
  TSize TextExtent(const std::string& Text) const;

  // ---- Pictures

  /// Draws a picture with its top-left corner at (X, Y) at its own size.
  void Draw(int X, int Y, const TGraphic& Graphic);
  /// Draws a picture stretched over R.
  void StretchDraw(const TRect& R, const TGraphic& Graphic);
  /// Copies Source of Canvas (a canvas with pixels, such as a bitmap's) stretched to
  /// Dest through CopyMode. Nothing happens when Canvas has no pixels.
  void CopyRect(const TRect& Dest, const TCanvas& Canvas, const TRect& Source);
  /// Raster operation of CopyRect (default SRCCOPY).
  std::uint32_t CopyMode() const { return FCopyMode; }
  void SetCopyMode(std::uint32_t Value) { FCopyMode = Value; }

  // ---- Clip and origin

  /// The clip rectangle in logical coordinates: the part of the surface drawing reaches.
  TRect ClipRect() const;
  /// Limits drawing to R (logical coordinates, converted with the current origin and
  /// intersected with the surface), without holes.
  void SetClipRect(const TRect& R);
  /// Narrows the current clip to its intersection with R (logical); its holes stay.
  void IntersectClipRect(const TRect& R);
  /// Leaves R (logical) out of the clip: drawing does not reach it until the clip is set
  /// or reset again. `ClipRect` still gives the whole box. Only devices with pixels (a
  /// bitmap's) leave parts out; on others it has no effect.
  void ExcludeClipRect(const TRect& R);
  /// Removes the clip and its holes: drawing reaches the whole surface.
  void ResetClip();
  /// Device pixel of logical (0, 0).
  TPoint ViewportOrg() const;
  void SetViewportOrg(TPoint Origin);

  /// Copies the settings of another canvas (pen, brush, font, copy mode).
  void Assign(const TPersistent* Source) override;

  /// Number of TCanvasState savers active on this canvas.
  int StateDepth() const { return FStateDepth; }

private:
  friend class TCanvasState;
  std::optional<TColorRef> Background() const;

  std::unique_ptr<TDevice> FOwnedDevice;
  TDevice* FDevice;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  TPoint FPenPos;
  std::uint32_t FCopyMode = SRCCOPY;
  int FStateDepth = 0;
};

/// Saves a canvas's pen, brush, font, pen position, copy mode, viewport origin and clip
/// (with its holes),
/// and restores them when it goes out of scope. Savers must end in the reverse order of
/// their start; a saver ending out of turn, or a canvas freed while savers are active,
/// is a programming error and stops the program with a message.
class TCanvasState {
public:
  explicit TCanvasState(TCanvas& Canvas);
  ~TCanvasState();
  TCanvasState(const TCanvasState&) = delete;
  TCanvasState& operator=(const TCanvasState&) = delete;

private:
  TCanvas& FCanvas;
  int FDepth;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TPoint FPenPos;
  std::uint32_t FCopyMode;
  TPoint FOrigin;
  std::optional<TRect> FClip;
  std::vector<TRect> FHoles;
};

// ---------------------------------------------------------------------------------------
// DrawText

inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004; ///< with DT_SINGLELINE only
inline constexpr unsigned DT_BOTTOM = 0x0008;  ///< with DT_SINGLELINE only
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;
inline constexpr unsigned DT_EDITCONTROL = 0x2000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_MODIFYSTRING = 0x10000;

/// Draws Text (UTF-8) in R with the canvas font and colour and returns the height of the
/// text drawn (0 for empty text).
///
/// * Lines break at line breaks (CR, LF, CR LF) unless DT_SINGLELINE; with DT_WORDBREAK
///   also at spaces before a word that would pass R.Right, and with DT_EDITCONTROL inside
///   a word that is wider than the line by itself.
/// * DT_CENTER / DT_RIGHT align each line; DT_VCENTER / DT_BOTTOM place a single line.
/// * DT_END_ELLIPSIS shortens a line that does not fit (the last visible line for wrapped
///   text) and ends it with "..."; with DT_MODIFYSTRING, Text becomes what was shown.
/// * Without DT_NOPREFIX, "&x" draws x underlined and "&&" draws "&".
/// * DT_CALCRECT draws nothing: R.Right and R.Bottom are set to fit the text (R.Right
///   only grows beyond the widest line for single-line text; wrapped text keeps R's
///   width when a line fills it).
/// * Drawing is clipped to R unless DT_NOCLIP. A solid brush fills the text cells.
int DrawText(TCanvas& Canvas, std::string& Text, TRect& R, unsigned Format);
/// The same for text that is not to be modified (DT_MODIFYSTRING is ignored).
int DrawText(TCanvas& Canvas, const std::string& Text, TRect& R, unsigned Format);
/// The same over a rectangle that is not to be changed (a temporary will do): draws and
/// returns the height; DT_CALCRECT, which changes the rectangle, needs a TRect& one.
int DrawText(TCanvas& Canvas, const std::string& Text, const TRect& R, unsigned Format);

/// Fills R with the canvas brush except where any of Holes lies (R is split around each
/// hole it meets): a background under parts that are painted over at once anyway.
void FillRectAround(TCanvas& Canvas, const TRect& R, const std::vector<TRect>& Holes);

// ---------------------------------------------------------------------------------------
// Blits

/// Copies W x H pixels of Src at (XSrc, YSrc) to (X, Y) of Dest through Rop. Src must have
/// pixels (a bitmap's canvas); returns false when it has none.
bool BitBlt(TCanvas& Dest, int X, int Y, int W, int H, const TCanvas& Src, int XSrc, int YSrc,
            std::uint32_t Rop);
/// Stretches SrcW x SrcH pixels of Src to DestW x DestH of Dest (nearest pixel).
bool StretchBlt(TCanvas& Dest, int X, int Y, int DestW, int DestH, const TCanvas& Src, int XSrc,
                int YSrc, int SrcW, int SrcH, std::uint32_t Rop);
/// Stretches part of a device-independent bitmap (32 or 24 bits, BI_RGB, bottom-up or
/// top-down) to Dest. YSrc counts rows from the top of the image whatever the row order
/// of the data. Returns the number of rows copied, 0 for an unsupported or inconsistent
/// header (nothing drawn). Bits must hold the rows the header describes.
int StretchDIBits(TCanvas& Dest, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc,
                  int YSrc, int SrcWidth, int SrcHeight, const void* Bits,
                  const TBitmapInfoHeader& Info, unsigned Usage, std::uint32_t Rop);

// ---------------------------------------------------------------------------------------
// DrawState

inline constexpr unsigned DST_TEXT = 0x0001;
inline constexpr unsigned DST_PREFIXTEXT = 0x0002;
inline constexpr unsigned DST_BITMAP = 0x0004;
inline constexpr unsigned DSS_NORMAL = 0x0000;
inline constexpr unsigned DSS_UNION = 0x0010;    ///< dithered: half-blended toward the face
inline constexpr unsigned DSS_DISABLED = 0x0020; ///< greyed (bitmaps) / embossed (text)

/// Draws a bitmap at (X, Y), CX x CY pixels of it (0 means the bitmap's size), in the
/// state the flags give: DSS_NORMAL copies; DSS_DISABLED draws it greyed (grey levels
/// lightened toward clBtnFace, so the picture stays readable but plainly inactive);
/// DSS_UNION blends it half toward clBtnFace. Returns false for an empty bitmap.
bool DrawState(TCanvas& Canvas, const TBitmap& Bitmap, int X, int Y, int CX, int CY,
               unsigned Flags);
/// Draws text at (X, Y) in the state the flags give: DSS_DISABLED embosses it
/// (clBtnHighlight one pixel down and right, clBtnShadow on top); DST_PREFIXTEXT
/// interprets "&" as DrawText does. CX and CY clip when not 0.
bool DrawState(TCanvas& Canvas, const std::string& Text, int X, int Y, int CX, int CY,
               unsigned Flags);

// ---------------------------------------------------------------------------------------
// Device context calls

/// Moves the canvas's viewport origin to (X, Y) device pixels; Old (when given) receives
/// the previous origin.
bool SetViewportOrgEx(TCanvas& Canvas, int X, int Y, TPoint* Old);
/// A device capability (LOGPIXELSX, HORZRES, PHYSICALWIDTH ...).
int GetDeviceCaps(const TCanvas& Canvas, int Index);

} // namespace korva::host
