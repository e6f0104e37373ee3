// The Enhanced Metafile record layer: the byte layout of the records this system writes and
// reads, a writer that appends well-formed records, and a reader that checks every size,
// count and offset before anything is taken from the bytes. Knows nothing of canvases;
// Metafile.h builds recording and playback on top of it.
#pragma once

#include "host/graphics/Graphic.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva::host {

namespace emf {

/// Record types (the numbers of the file format).
enum class Rec : std::uint32_t {
  Header = 1,
  PolyBezier = 2,
  Polygon = 3,
  Polyline = 4,
  SetWindowExtEx = 9,
  SetWindowOrgEx = 10,
  SetViewportExtEx = 11,
  SetViewportOrgEx = 12,
  Eof = 14,
  SetMapMode = 17,
  SetBkMode = 18,
  SetPolyFillMode = 19,
  SetRop2 = 20,
  SetTextAlign = 22,
  SetTextColor = 24,
  SetBkColor = 25,
  MoveToEx = 27,
  IntersectClipRect = 30,
  SaveDC = 33,
  RestoreDC = 34,
  SelectObject = 37,
  CreatePen = 38,
  CreateBrushIndirect = 39,
  DeleteObject = 40,
  Ellipse = 42,
  Rectangle = 43,
  GdiComment = 70,
  LineTo = 54,
  BitBlt = 76,
  StretchDIBits = 81,
  AlphaBlend = 114,
  ExtCreateFontIndirectW = 82,
  ExtTextOutW = 84,
  Polygon16 = 86,
  Polyline16 = 87,
  ExtCreatePen = 95,
};

/// UTF-16 as records carry text, from and to code points; a lone surrogate becomes U+FFFD.
std::u16string ToUtf16(std::u32string_view s);
std::u32string FromUtf16(std::u16string_view s);

/// The header's signature (" EMF" read as a little-endian number) and version.
inline constexpr std::uint32_t kSignature = 0x464D4520;
inline constexpr std::uint32_t kVersion = 0x00010000;
/// Size of the header this system writes (with the pixel-format and micrometre fields).
inline constexpr std::uint32_t kHeaderSize = 108;
/// The smallest header a reader must accept (the original form, without those fields).
inline constexpr std::uint32_t kMinHeaderSize = 88;

/// Stock objects are selected as this bit plus their number.
inline constexpr std::uint32_t kStockBit = 0x80000000u;
enum StockObject : std::uint32_t {
  StockWhiteBrush = 0,
  StockLtGrayBrush = 1,
  StockGrayBrush = 2,
  StockDkGrayBrush = 3,
  StockBlackBrush = 4,
  StockNullBrush = 5,
  StockWhitePen = 6,
  StockBlackPen = 7,
  StockNullPen = 8,
  StockDefaultGuiFont = 17,
};

/// Pen styles of CREATEPEN / EXTCREATEPEN (low byte), and the geometric bit.
enum PenStyle : std::uint32_t {
  PenSolid = 0,
  PenDash = 1,
  PenDot = 2,
  PenDashDot = 3,
  PenDashDotDot = 4,
  PenNull = 5,
  PenInsideFrame = 6,
  PenStyleMask = 0x0F,
  PenGeometric = 0x10000,
};

/// Brush styles of CREATEBRUSHINDIRECT.
enum BrushStyleValue : std::uint32_t { BrushSolid = 0, BrushNull = 1, BrushHatched = 2 };

/// Hatch numbers of a hatched brush.
enum HatchValue : std::uint32_t {
  HatchHorizontal = 0,
  HatchVertical = 1,
  HatchFDiagonal = 2,
  HatchBDiagonal = 3,
  HatchCross = 4,
  HatchDiagCross = 5,
};

/// Background modes.
enum BkModeValue : std::uint32_t { BkTransparent = 1, BkOpaque = 2 };

/// EXTTEXTOUTW options this system understands.
enum TextOutOption : std::uint32_t { EtoOpaque = 0x2, EtoClipped = 0x4 };

/// Text alignment bits (TA_LEFT/TA_TOP are 0).
enum TextAlignBits : std::uint32_t {
  AlignUpdateCp = 1,
  AlignRight = 2,
  AlignCenter = 6,
  AlignBottom = 8,
  AlignBaseline = 24,
};

/// Tag of the private comment that carries a font's full name (or file path) when the
/// face name field of the font record cannot hold it; the comment comes right before the
/// font record it belongs to.
inline constexpr std::uint32_t kFontNameTag = 0x4656524B; // "KRVF"

/// Largest bitmap a record may carry, in pixels (a 600 dpi A4 page is about 2^25): the
/// reader refuses more, so a hostile size cannot ask for gigabytes, and the recorder
/// refuses to write what it would not read back.
inline constexpr std::uint64_t kMaxBitmapPixels = 1ull << 26;

/// Raster operation of a plain copy (source to destination).
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;

struct RectL {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const RectL&) const = default;
};
struct PointL {
  std::int32_t X = 0, Y = 0;
  bool operator==(const PointL&) const = default;
};
struct SizeL {
  std::int32_t Cx = 0, Cy = 0;
  bool operator==(const SizeL&) const = default;
};

/// What the header says about the picture.
struct Header {
  RectL Bounds; ///< inclusive, reference-device pixels
  RectL Frame;  ///< inclusive, 0.01 mm
  std::uint32_t Bytes = 0;
  std::uint32_t Records = 0;
  std::uint16_t Handles = 1;
  SizeL Device;      ///< reference device, pixels
  SizeL Millimeters; ///< reference device, mm
  /// The same in micrometres, precise enough to give the resolution back (0 when a file's
  /// header is of the original, shorter form).
  SizeL Micrometers;
  std::u16string Description;
};

/// A logical pen (CREATEPEN, or what EXTCREATEPEN amounts to).
struct LogPen {
  std::uint32_t Style = PenSolid;
  std::int32_t Width = 1;
  std::uint32_t Color = 0;
};

/// A logical brush.
struct LogBrush {
  std::uint32_t Style = BrushSolid;
  std::uint32_t Color = 0;
  std::uint32_t Hatch = 0;
};

/// A logical font (the parts of LOGFONTW this system uses and writes).
struct LogFont {
  std::int32_t Height = 0; ///< negative: character height in pixels; positive: cell height
  std::int32_t Width = 0;
  std::int32_t Escapement = 0;
  std::int32_t Orientation = 0;
  std::int32_t Weight = 400;
  std::uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 1;
  std::uint8_t OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
  std::u16string FaceName; ///< at most 31 units
};

/// A text run of EXTTEXTOUTW.
struct TextOutRec {
  RectL Bounds;
  std::uint32_t GraphicsMode = 1;
  PointL Reference;
  std::uint32_t Options = 0;
  RectL Rectangle; ///< opaque/clip rectangle when Options asks for it
  std::u16string Text;
  std::vector<std::int32_t> Dx; ///< one advance per character (empty when the file had none)
};

/// A device-independent bitmap decoded to 32-bit pixels (0x00RRGGBB, top row first).
struct Dib {
  std::int32_t Width = 0, Height = 0;
  bool BottomUp = true; ///< how the file stored the rows (source y counts from the bottom)
  std::vector<std::uint32_t> Pixels;
  /// One opacity byte per pixel (same layout), for the bitmaps of ALPHABLEND only; the
  /// colours are then straight (not multiplied by their alpha).
  std::vector<std::uint8_t> Alpha;
};

/// STRETCHDIBITS: the source part of a bitmap stretched into a destination rectangle.
struct StretchDibRec {
  RectL Bounds;
  std::int32_t XDest = 0, YDest = 0, XSrc = 0, YSrc = 0, CxSrc = 0, CySrc = 0;
  std::uint32_t Usage = 0, Rop = kSrcCopy;
  std::int32_t CxDest = 0, CyDest = 0;
  bool HasBits = false; ///< false when the bitmap's format is not one this system decodes
  Dib Bits;
};

/// BITBLT: a raster operation on a destination rectangle, with an optional source bitmap.
struct BitBltRec {
  RectL Bounds;
  std::int32_t XDest = 0, YDest = 0, CxDest = 0, CyDest = 0;
  std::uint32_t Rop = 0;
  std::int32_t XSrc = 0, YSrc = 0;
  bool HasBits = false;
  Dib Bits;
};

/// ALPHABLEND: a bitmap with an opacity per pixel blended over the destination. Files carry
/// the colours multiplied by their alpha; `Bits` holds them straight.
struct AlphaBlendRec {
  RectL Bounds;
  std::int32_t XDest = 0, YDest = 0, CxDest = 0, CyDest = 0;
  std::int32_t XSrc = 0, YSrc = 0, CxSrc = 0, CySrc = 0;
  bool HasBits = false;
  Dib Bits;
};

/// Appends records to a growing byte buffer. The header is written by `Finish` once the
/// whole picture is known; every record is padded to a multiple of 4 bytes.
class Writer {
public:
  Writer();

  void SetBkMode(std::uint32_t mode) { ValueRecord(Rec::SetBkMode, mode); }
  void SetRop2(std::uint32_t rop) { ValueRecord(Rec::SetRop2, rop); }
  void SetTextAlign(std::uint32_t align) { ValueRecord(Rec::SetTextAlign, align); }
  void SetTextColor(std::uint32_t color) { ValueRecord(Rec::SetTextColor, color); }
  void SetBkColor(std::uint32_t color) { ValueRecord(Rec::SetBkColor, color); }
  void MoveTo(std::int32_t x, std::int32_t y) { PointRecord(Rec::MoveToEx, x, y); }
  void LineTo(std::int32_t x, std::int32_t y) { PointRecord(Rec::LineTo, x, y); }
  void SelectObject(std::uint32_t index) { ValueRecord(Rec::SelectObject, index); }
  void DeleteObject(std::uint32_t index) { ValueRecord(Rec::DeleteObject, index); }
  void SaveDC() {
    Begin(Rec::SaveDC);
    End();
  }
  void RestoreDC(std::int32_t relative) { ValueRecord(Rec::RestoreDC, std::uint32_t(relative)); }
  void Rectangle(const RectL& r) { RectRecord(Rec::Rectangle, r); }
  void IntersectClipRect(const RectL& r) { RectRecord(Rec::IntersectClipRect, r); }
  void CreatePen(std::uint32_t index, const LogPen& pen);
  void CreateBrush(std::uint32_t index, const LogBrush& brush);
  void CreateFont(std::uint32_t index, const LogFont& font);
  /// A polyline or polygon with 16-bit coordinates (all points must fit).
  void Poly16(Rec type, const RectL& bounds, const std::vector<PointL>& points);
  void TextOut(const TextOutRec& text);
  /// A raster operation without a source bitmap (a pattern fill with the selected brush).
  void PatBlt(const RectL& bounds, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
              std::uint32_t rop);
  /// A private comment: a four-byte tag and data, ignored by other readers.
  void Comment(std::uint32_t tag, const std::string& data);
  /// The record's bitmap (0x00RRGGBB, top row first) written as a 32-bit bottom-up DIB.
  void StretchDIBits(const StretchDibRec& rec);
  /// The record's bitmap and its alpha plane as a 32-bit bottom-up DIB with the colours
  /// multiplied by their alpha.
  void AlphaBlend(const AlphaBlendRec& rec);

  /// Writes the header (and the EOF record) and hands over the finished file.
  std::vector<std::uint8_t> Finish(Header header);

  /// Number of records written so far, header excluded.
  std::uint32_t RecordCount() const { return FRecords; }

private:
  void Begin(Rec type);
  void End();
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void U16(std::uint16_t v);
  void U8(std::uint8_t v) { FData.push_back(v); }
  void Rect(const RectL& r);
  void Pad4();
  void ValueRecord(Rec type, std::uint32_t v);
  void PointRecord(Rec type, std::int32_t x, std::int32_t y);
  void RectRecord(Rec type, const RectL& r);
  /// BITMAPINFOHEADER of a 32-bit uncompressed bottom-up DIB of Bits' size.
  void BitmapInfoHeader(const Dib& Bits, std::uint32_t CbBits);

  std::vector<std::uint8_t> FData;
  std::size_t FStart = 0;
  std::uint32_t FRecords = 0;
};

/// One record of a checked file: its type, its number (0 = header), and its bytes.
struct RecordView {
  std::uint32_t Type = 0;
  std::uint32_t Index = 0;
  std::size_t Offset = 0; ///< in the file
  const std::uint8_t* Data = nullptr;
  std::uint32_t Size = 0; ///< whole record, 8-byte prefix included

  /// Fields read by offset from the record's start; raise EInvalidGraphic past its end.
  std::uint32_t U32(std::size_t off) const;
  std::int32_t I32(std::size_t off) const { return std::int32_t(U32(off)); }
  std::uint16_t U16(std::size_t off) const;
  std::int16_t I16(std::size_t off) const { return std::int16_t(U16(off)); }
  std::uint8_t U8(std::size_t off) const;
  RectL Rect(std::size_t off) const;
  PointL Point(std::size_t off) const;
  /// Raises EInvalidGraphic naming this record.
  [[noreturn]] void Fail(const std::string& what) const;
};

/// A file split into checked records. Construction verifies the header (type, size,
/// signature, byte count, handle count) and every record's size (at least 8, a multiple of
/// 4, inside the file) and requires an EOF record; anything after EOF is ignored. It does
/// not decode the payloads: the decoders below do, each checking its own fields.
class Reader {
public:
  /// Keeps a pointer to `data`, which must outlive the reader.
  Reader(const std::uint8_t* data, std::size_t size);

  const Header& GetHeader() const { return FHeader; }
  const std::vector<RecordView>& Records() const { return FRecords; }

private:
  Header FHeader;
  std::vector<RecordView> FRecords; ///< after the header, up to and including EOF
};

/// Decoders of the payloads; each raises EInvalidGraphic for fields that do not fit.
LogPen DecodeCreatePen(const RecordView& r, std::uint32_t& index);
LogPen DecodeExtCreatePen(const RecordView& r, std::uint32_t& index);
LogBrush DecodeCreateBrush(const RecordView& r, std::uint32_t& index);
LogFont DecodeCreateFont(const RecordView& r, std::uint32_t& index);
TextOutRec DecodeTextOut(const RecordView& r);
StretchDibRec DecodeStretchDIBits(const RecordView& r);
BitBltRec DecodeBitBlt(const RecordView& r);
AlphaBlendRec DecodeAlphaBlend(const RecordView& r);
/// A private comment's tag and data (empty tag 0 when the comment is too short).
std::uint32_t DecodeComment(const RecordView& r, std::string& data);
/// POLYLINE16/POLYGON16 (16-bit points) and POLYLINE/POLYGON (32-bit points).
std::vector<PointL> DecodePoly(const RecordView& r);

} // namespace emf
} // namespace korva::host
