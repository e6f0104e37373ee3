/*
 * Turns drawing records into the bytes of an Enhanced Metafile and back. Writer appends records to
 * one buffer whose front is kept free for the header; Begin, the field writers and End run in that
 * order for a record, and Finish adds the EOF record, fills in the header and hands the buffer
 * over. Reader checks the header and splits the file into RecordViews that point into the caller's
 * bytes, so those bytes must outlive the views. The Decode functions turn a view into a plain
 * struct, raising EInvalidGraphic when a field or block does not fit its record.
 */
#include "host/graphics/EmfRecords.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korva::host::emf {

namespace {

// These four sizes count from the record's first byte, its type and size words included. Offsets
// stored in a record use the same origin, so the size of the fixed part is also the offset at
// which the variable data begins.
constexpr std::uint32_t kTextOutFixed = 76;
constexpr std::uint32_t kStretchDibFixed = 80;
constexpr std::uint32_t kBitBltFixed = 100;
constexpr std::uint32_t kAlphaBlendFixed = 108;
constexpr std::uint32_t kBitmapInfoHeader = 40;
// Five 32-bit fields, eight single bytes and 32 UTF-16 units of face name: 20 + 8 + 64 = 92.
constexpr std::uint32_t kLogFontSize = 92;
constexpr std::uint32_t kLogFontPanoseSize = 320;
/// Text runs beyond this many characters are not something any page draws; refusing them
/// keeps a hostile count from asking for gigabytes.
constexpr std::uint32_t kMaxChars = 1u << 20;

// Assembles the value byte by byte, so neither the machine's byte order nor the alignment of p
// matters. There is no bounds check here; callers make sure that four bytes are present.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Decodes a BITMAPINFO at [offBmi, offBmi + cbBmi) and its pixels at [offBits, offBits +
// cbBits) of the record. Returns false for formats this system does not decode (they are
// skipped at playback); raises for sizes and offsets that do not fit.
bool DecodeDib(const RecordView& r, std::uint32_t offBmi, std::uint32_t cbBmi,
               std::uint32_t offBits, std::uint32_t cbBits, std::uint32_t usage, Dib& out,
               bool keepAlpha = false) {
  // The sum is taken in 64 bits so that a large offset plus a large count cannot wrap around and
  // pass. A block that is not empty must also start past the 8 bytes of type and size.
  auto inside = [&](std::uint32_t off, std::uint32_t cb) {
    return std::uint64_t(off) + cb <= r.Size && (cb == 0 || off >= 8);
  };
  if (!inside(offBmi, cbBmi)) r.Fail("bitmap header outside the record");
  if (!inside(offBits, cbBits)) r.Fail("bitmap bits outside the record");
  if (cbBmi < kBitmapInfoHeader) r.Fail("bitmap header too small");
  std::uint32_t biSize = r.U32(offBmi);
  if (biSize < kBitmapInfoHeader || biSize > cbBmi) r.Fail("bad bitmap header size");
  std::int32_t w = r.I32(offBmi + 4);
  std::int32_t h = r.I32(offBmi + 8);
  std::uint16_t bpp = r.U16(offBmi + 14);
  std::uint32_t compression = r.U32(offBmi + 16);
  std::uint32_t clrUsed = r.U32(offBmi + 32);
  // A negative height marks rows stored top first. The smallest 32-bit value is refused because
  // negating it below would overflow.
  if (w <= 0 || h == 0 || h == std::numeric_limits<std::int32_t>::min()) r.Fail("bad bitmap size");
  bool topDown = h < 0;
  out.BottomUp = !topDown;
  std::uint32_t height = std::uint32_t(topDown ? -h : h);
  std::uint32_t width = std::uint32_t(w);
  // Palette images (DIB_PAL_COLORS) index a palette the file does not carry.
  if (usage != 0) return false;
  // Compression 3 is BI_BITFIELDS, where three channel masks stand between the header and the
  // pixels.
  bool bitfields = compression == 3 && (bpp == 32 || bpp == 16);
  if (compression != 0 && !bitfields) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  if (bitfields) {
    // Only the standard 8-8-8 layout is decoded; the masks follow the header.
    if (bpp != 32 || std::uint64_t(offBmi) + biSize + 12 > std::uint64_t(offBmi) + cbBmi)
      return false;
    if (r.U32(offBmi + biSize) != 0xFF0000 || r.U32(offBmi + biSize + 4) != 0xFF00 ||
        r.U32(offBmi + biSize + 8) != 0xFF)
      return false;
  }
  std::vector<std::uint32_t> palette;
  if (bpp <= 8) {
    // A count of 0 means the full table for the depth, for example 16 entries at 4 bits per pixel.
    // A shorter table is accepted; indexes past its end become black in the pixel loop.
    std::uint32_t n = clrUsed ? clrUsed : (1u << bpp);
    if (n > (1u << bpp)) r.Fail("bitmap colour table too large");
    if (std::uint64_t(biSize) + 4ull * n > cbBmi) r.Fail("bitmap colour table outside its header");
    palette.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) palette[i] = r.U32(offBmi + biSize + 4 * i) & 0xFFFFFF;
  }
  // The pixel limit comes first: it also keeps the byte count below from overflowing.
  if (std::uint64_t(width) * height > kMaxBitmapPixels) r.Fail("bitmap too large");
  // Rows are padded to whole 32-bit words. Three pixels at 24 bits are 72 bits, and (72 + 31) / 32
  // = 3 words, so a row takes 12 bytes, not 9.
  std::uint64_t rowBytes = ((std::uint64_t(width) * bpp + 31) / 32) * 4;
  if (rowBytes * height > cbBits) r.Fail("bitmap bits shorter than the bitmap");
  // The size and pixels are set from here on, after the checks, so a false return leaves them as
  // the caller passed them.
  out.Width = w;
  out.Height = std::int32_t(height);
  out.Pixels.assign(std::size_t(width) * height, 0);
  // Only 32-bit pixels carry an alpha byte; other depths are opaque.
  if (keepAlpha) out.Alpha.assign(out.Pixels.size(), 255);
  const std::uint8_t* bits = r.Data + offBits;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Pixels are kept top row first whatever the file's order, so a bottom-up image of 10 rows
    // reads its row 9 for y = 0. BottomUp remembers how the file had it.
    const std::uint8_t* row = bits + rowBytes * (topDown ? y : height - 1 - y);
    std::uint32_t* dst = &out.Pixels[std::size_t(y) * width];
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t px = 0;
      switch (bpp) {
      case 32:
        px = Le32(row + 4 * x) & 0xFFFFFF;
        if (keepAlpha) out.Alpha[std::size_t(y) * width + x] = row[4 * x + 3];
        break;
      case 24:
        // The file stores blue, green, red, which gives 0xRRGGBB, the layout the palette entries
        // and 32-bit pixels also have. Pen and brush colours are COLORREFs, with red in the low
        // byte.
        px = std::uint32_t(row[3 * x]) | std::uint32_t(row[3 * x + 1]) << 8 |
             std::uint32_t(row[3 * x + 2]) << 16;
        break;
      default: {
        std::uint32_t perByte = 8 / bpp;
        std::uint32_t byte = row[x / perByte];
        // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 0 gives a shift of
        // 4 and x = 1 a shift of 0; at 1 bit, x = 2 gives a shift of 5.
        std::uint32_t shift = 8 - bpp * (x % perByte + 1);
        std::uint32_t index = (byte >> shift) & ((1u << bpp) - 1);
        px = index < palette.size() ? palette[index] : 0;
      }
      }
      dst[x] = px;
    }
  }
  return true;
}

} // namespace

// Characters above U+FFFF become surrogate pairs: U+1F600 less 0x10000 is 0xF600, which gives
// 0xD83D and 0xDE00. Surrogate values and values above U+10FFFF are not characters and become
// U+FFFD, so the result is well-formed UTF-16.
std::u16string ToUtf16(std::u32string_view s) {
  std::u16string out;
  for (char32_t c : s) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(c < 0x10000 && (c < 0xD800 || c >= 0xE000) ? char16_t(c) : u'\uFFFD');
    }
  }
  return out;
}

// Joins surrogate pairs into one character, the reverse of ToUtf16. A high half with no low half
// after it, or a low half on its own, becomes U+FFFD and the unit that follows is still read on
// its own.
std::u32string FromUtf16(std::u16string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Writer

Writer::Writer() {
  // Holds the header's place with zeros; its sizes and counts are known only in Finish, which
  // writes over them.
  FData.assign(kHeaderSize, 0);
}

// Opens a record with a size of 0 that End replaces. FStart remembers one position, so a record
// must be ended before the next begins.
void Writer::Begin(Rec type) {
  FStart = FData.size();
  U32(std::uint32_t(type));
  U32(0);
}

// Pads before measuring, because the stored size has to be a multiple of 4 and include the
// padding. The count kept here ends up in the header.
void Writer::End() {
  Pad4();
  std::uint32_t size = std::uint32_t(FData.size() - FStart);
  std::memcpy(&FData[FStart + 4], &size, 4);
  ++FRecords;
}

void Writer::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) FData.push_back(std::uint8_t(v >> (8 * i)));
}

void Writer::U16(std::uint16_t v) {
  FData.push_back(std::uint8_t(v));
  FData.push_back(std::uint8_t(v >> 8));
}

void Writer::Rect(const RectL& r) {
  I32(r.Left);
  I32(r.Top);
  I32(r.Right);
  I32(r.Bottom);
}

// Alignment is measured from the start of the buffer. That is also the alignment within the
// record, since End leaves the next record starting on a multiple of 4.
void Writer::Pad4() {
  while (FData.size() % 4) FData.push_back(0);
}

void Writer::ValueRecord(Rec type, std::uint32_t v) {
  Begin(type);
  U32(v);
  End();
}

void Writer::PointRecord(Rec type, std::int32_t x, std::int32_t y) {
  Begin(type);
  I32(x);
  I32(y);
  End();
}

void Writer::RectRecord(Rec type, const RectL& r) {
  Begin(type);
  Rect(r);
  End();
}

void Writer::CreatePen(std::uint32_t index, const LogPen& pen) {
  Begin(Rec::CreatePen);
  U32(index);
  U32(pen.Style);
  I32(pen.Width);
  // The width is stored as a point, of which a pen uses x alone.
  I32(0);
  U32(pen.Color);
  End();
}

void Writer::CreateBrush(std::uint32_t index, const LogBrush& brush) {
  Begin(Rec::CreateBrushIndirect);
  U32(index);
  U32(brush.Style);
  U32(brush.Color);
  U32(brush.Hatch);
  End();
}

void Writer::CreateFont(std::uint32_t index, const LogFont& f) {
  Begin(Rec::ExtCreateFontIndirectW);
  U32(index);
  // Marks where the font structure starts, after the type, size and index, so that the resize
  // below can give it its full extended length.
  std::size_t logFont = FData.size();
  I32(f.Height);
  I32(f.Width);
  I32(f.Escapement);
  I32(f.Orientation);
  I32(f.Weight);
  for (std::uint8_t b : {f.Italic, f.Underline, f.StrikeOut, f.CharSet, f.OutPrecision,
                         f.ClipPrecision, f.Quality, f.PitchAndFamily})
    U8(b);
  // The name field has a fixed 32 units. A longer name is cut to 31 so that the last unit stays a
  // terminating zero.
  for (std::size_t i = 0; i < 32; ++i) U16(i < 31 && i < f.FaceName.size() ? f.FaceName[i] : 0);
  // The rest of the extended form (full name, style, panose ...) stays zero.
  FData.resize(logFont + kLogFontPanoseSize, 0);
  End();
}

// Keeps the low 16 bits of a coordinate, so points must lie within -32768..32767 to survive. The
// type must be one of the 16-bit poly records, because the type tells DecodePoly how wide the
// points are.
void Writer::Poly16(Rec type, const RectL& bounds, const std::vector<PointL>& points) {
  Begin(type);
  Rect(bounds);
  U32(std::uint32_t(points.size()));
  for (const PointL& p : points) {
    U16(std::uint16_t(std::int16_t(p.X)));
    U16(std::uint16_t(std::int16_t(p.Y)));
  }
  End();
}

void Writer::TextOut(const TextOutRec& t) {
  Begin(Rec::ExtTextOutW);
  Rect(t.Bounds);
  U32(t.GraphicsMode);
  U32(0); // x and y scales: unused in the compatible graphics mode
  U32(0);
  I32(t.Reference.X);
  I32(t.Reference.Y);
  std::uint32_t n = std::uint32_t(t.Text.size());
  U32(n);
  std::uint32_t offString = kTextOutFixed;
  // The advances start at the first multiple of 4 after the text. Three characters take 6 bytes,
  // rounded to 8, so the offset is 76 + 8 = 84. The Pad4 after the text must land on this same
  // place.
  std::uint32_t offDx = offString + ((2 * n + 3) / 4) * 4;
  U32(offString);
  U32(t.Options);
  Rect(t.Rectangle);
  U32(offDx);
  for (char16_t c : t.Text) U16(std::uint16_t(c));
  Pad4();
  // One advance is written per UTF-16 unit; where Dx is shorter than the text, the rest are 0.
  for (std::uint32_t i = 0; i < n; ++i) I32(i < t.Dx.size() ? t.Dx[i] : 0);
  End();
}

// Writes a BITBLT without a source, for raster operations that need just the brush and the
// destination. The zero bitmap sizes make DecodeBitBlt skip the bitmap when it reads the record
// back.
void Writer::PatBlt(const RectL& bounds, std::int32_t x, std::int32_t y, std::int32_t cx,
                    std::int32_t cy, std::uint32_t rop) {
  Begin(Rec::BitBlt);
  Rect(bounds);
  I32(x);
  I32(y);
  I32(cx);
  I32(cy);
  U32(rop);
  I32(0); // source origin
  I32(0);
  // Source transform: identity (eM11 = eM22 = 1.0f).
  std::uint32_t one = 0x3F800000;
  for (std::uint32_t v : {one, 0u, 0u, one, 0u, 0u}) U32(v);
  U32(0);                             // source background colour
  U32(0);                             // usage
  for (int i = 0; i < 4; ++i) U32(0); // no source bitmap
  End();
}

void Writer::Comment(std::uint32_t tag, const std::string& data) {
  Begin(Rec::GdiComment);
  // The count covers the tag but not the padding. Five bytes of data give a count of 9 and, with
  // the 12 bytes before it, a record of 21 bytes padded to 24; the count is what lets
  // DecodeComment drop the padding.
  U32(std::uint32_t(data.size() + 4));
  U32(tag);
  for (char c : data) U8(std::uint8_t(c));
  End();
}

// Stores the bitmap right after the 80 fixed bytes: its header at 80 and its pixels at 120. Pixels
// must hold Width x Height entries, top row first.
void Writer::StretchDIBits(const StretchDibRec& s) {
  Begin(Rec::StretchDIBits);
  Rect(s.Bounds);
  I32(s.XDest);
  I32(s.YDest);
  I32(s.XSrc);
  I32(s.YSrc);
  I32(s.CxSrc);
  I32(s.CySrc);
  std::uint32_t w = std::uint32_t(s.Bits.Width), h = std::uint32_t(s.Bits.Height);
  std::uint32_t cbBits = w * h * 4;
  U32(kStretchDibFixed);
  U32(kBitmapInfoHeader);
  U32(kStretchDibFixed + kBitmapInfoHeader);
  U32(cbBits);
  U32(0); // colours are RGB values
  U32(s.Rop);
  I32(s.CxDest);
  I32(s.CyDest);
  BitmapInfoHeader(s.Bits, cbBits);
  // Rows go out last one first, as the positive height in the bitmap header announces. The test
  // comes before the decrement, so the unsigned counter stops at 0 without wrapping.
  for (std::uint32_t y = h; y-- > 0;)
    for (std::uint32_t x = 0; x < w; ++x) U32(s.Bits.Pixels[std::size_t(y) * w + x] & 0xFFFFFF);
  End();
}

void Writer::BitmapInfoHeader(const Dib& Bits, std::uint32_t CbBits) {
  // 32 bits per pixel, no compression, bottom-up rows (positive height).
  U32(kBitmapInfoHeader);
  I32(Bits.Width);
  I32(Bits.Height);
  U16(1);
  U16(32);
  U32(0);
  U32(CbBits);
  for (int i = 0; i < 4; ++i) U32(0); // resolution and colour counts: unused
}

// Same layout idea as StretchDIBits, with the bitmap header at 108 and the pixels at 148. Alpha
// must have as many entries as Pixels, since both are read with the same index.
void Writer::AlphaBlend(const AlphaBlendRec& a) {
  Begin(Rec::AlphaBlend);
  Rect(a.Bounds);
  I32(a.XDest);
  I32(a.YDest);
  I32(a.CxDest);
  I32(a.CyDest);
  // BLENDFUNCTION: add, no flags, constant opacity 255, per-pixel alpha (AC_SRC_ALPHA).
  U32(0x01FF0000);
  I32(a.XSrc);
  I32(a.YSrc);
  std::uint32_t one = 0x3F800000; // identity source transform (eM11 = eM22 = 1.0f)
  for (std::uint32_t v : {one, 0u, 0u, one, 0u, 0u}) U32(v);
  U32(0); // source background colour
  U32(0); // colours are RGB values
  std::uint32_t w = std::uint32_t(a.Bits.Width), h = std::uint32_t(a.Bits.Height);
  std::uint32_t cbBits = w * h * 4;
  U32(kAlphaBlendFixed);
  U32(kBitmapInfoHeader);
  U32(kAlphaBlendFixed + kBitmapInfoHeader);
  U32(cbBits);
  I32(a.CxSrc);
  I32(a.CySrc);
  BitmapInfoHeader(a.Bits, cbBits);
  for (std::uint32_t y = h; y-- > 0;)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::size_t i = std::size_t(y) * w + x;
      std::uint32_t c = a.Bits.Pixels[i], alpha = a.Bits.Alpha[i];
      // AC_SRC_ALPHA expects colours already multiplied by alpha. A channel of 200 at alpha 128
      // becomes (25600 + 127) / 255 = 100, and DecodeAlphaBlend turns that back into 199.
      auto mul = [alpha](std::uint32_t v) { return (v * alpha + 127) / 255; };
      U32(alpha << 24 | mul((c >> 16) & 255) << 16 | mul((c >> 8) & 255) << 8 | mul(c & 255));
    }
  End();
}

// Closes the file and returns it, leaving the writer empty and ready for another picture. The EOF
// record goes first, through Begin and End, so that it is in the record count and the byte total.
std::vector<std::uint8_t> Writer::Finish(Header h) {
  Begin(Rec::Eof);
  U32(0);
  // With no palette entries, 16 is where they would begin and 20 is the record's own size,
  // repeated in its last word so the file can be read from its end.
  U32(16);
  U32(20);
  End();
  std::vector<std::uint8_t> desc;
  if (!h.Description.empty()) {
    for (char16_t c : h.Description) {
      desc.push_back(std::uint8_t(c));
      desc.push_back(std::uint8_t(std::uint16_t(c) >> 8));
    }
    while (desc.size() % 4) desc.push_back(0);
  }
  std::uint32_t headerSize = kHeaderSize + std::uint32_t(desc.size());
  // The description belongs to the header record, so it goes in front of the records already
  // written. Moving them does no harm, because their offsets count from their own start. It is
  // padded to 4 bytes to keep them aligned.
  FData.insert(FData.begin() + kHeaderSize, desc.begin(), desc.end());
  // End has counted the records including EOF; the header is the one more.
  std::uint32_t records = FRecords + 1;
  std::vector<std::uint8_t> head;
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) head.push_back(std::uint8_t(v >> (8 * i)));
  };
  auto rect = [&](const RectL& r) {
    put(std::uint32_t(r.Left));
    put(std::uint32_t(r.Top));
    put(std::uint32_t(r.Right));
    put(std::uint32_t(r.Bottom));
  };
  // From here the order of the calls is the file layout. The 27 words come to 108 bytes, which
  // must equal kHeaderSize, as they are copied over the space held at the front.
  put(std::uint32_t(Rec::Header));
  put(headerSize);
  rect(h.Bounds);
  rect(h.Frame);
  put(kSignature);
  put(kVersion);
  put(std::uint32_t(FData.size()));
  put(records);
  put(std::uint32_t(h.Handles)); // Handles u16 + Reserved u16 (0)
  // Counts UTF-16 units, not bytes, and leaves out the padding.
  put(std::uint32_t(h.Description.size()));
  put(h.Description.empty() ? 0 : kHeaderSize);
  put(0); // palette entries
  put(std::uint32_t(h.Device.Cx));
  put(std::uint32_t(h.Device.Cy));
  put(std::uint32_t(h.Millimeters.Cx));
  put(std::uint32_t(h.Millimeters.Cy));
  put(0); // no pixel format
  put(0);
  put(0); // no OpenGL records
  // Falls back to the millimetre size when no finer one is given: 271 mm is written as 271000.
  put(std::uint32_t(h.Micrometers.Cx ? h.Micrometers.Cx : h.Millimeters.Cx * 1000));
  put(std::uint32_t(h.Micrometers.Cy ? h.Micrometers.Cy : h.Millimeters.Cy * 1000));
  std::copy(head.begin(), head.end(), FData.begin());
  std::vector<std::uint8_t> out;
  out.swap(FData);
  FData.assign(kHeaderSize, 0);
  FRecords = 0;
  return out;
}

// ---------------------------------------------------------------------------------------
// Reader

std::uint32_t RecordView::U32(std::size_t off) const {
  // The subtraction comes after the first test, so it cannot go below zero; testing off + 4
  // against Size could wrap for a huge offset.
  if (off > Size || Size - off < 4)
    Fail("field at " + std::to_string(off) + " past the record's end");
  return Le32(Data + off);
}

std::uint16_t RecordView::U16(std::size_t off) const {
  if (off > Size || Size - off < 2)
    Fail("field at " + std::to_string(off) + " past the record's end");
  return std::uint16_t(Data[off] | Data[off + 1] << 8);
}

std::uint8_t RecordView::U8(std::size_t off) const {
  if (off >= Size) Fail("field at " + std::to_string(off) + " past the record's end");
  return Data[off];
}

RectL RecordView::Rect(std::size_t off) const {
  return {I32(off), I32(off + 4), I32(off + 8), I32(off + 12)};
}

PointL RecordView::Point(std::size_t off) const {
  return {I32(off), I32(off + 4)};
}

// Always throws. The field readers and decoders depend on that, since they go on to use the value
// they have just tested.
void RecordView::Fail(const std::string& what) const {
  throw EInvalidGraphic("EMF record " + std::to_string(Index) + " (type " + std::to_string(Type) +
                        ") at offset " + std::to_string(Offset) + ": " + what);
}

// Validates the header, then walks the records and stores a view of each one after the header, EOF
// included. The header's record count is kept as the file states it and not compared with the
// number found. Field contents are left to the decoders, so a bad field shows up when its record
// is decoded.
Reader::Reader(const std::uint8_t* data, std::size_t size) {
  auto fail = [](const std::string& what) { throw EInvalidGraphic("Invalid EMF: " + what); };
  // Comes before the direct Le32 reads below, which have no bounds check of their own.
  if (!data || size < kMinHeaderSize) fail("file too short for a header");
  if (Le32(data) != std::uint32_t(Rec::Header)) fail("does not start with a header record");
  std::uint32_t headerSize = Le32(data + 4);
  if (Le32(data + 40) != kSignature) fail("bad signature");
  std::uint32_t bytes = Le32(data + 48);
  if (bytes > size)
    fail("header claims " + std::to_string(bytes) + " bytes, file has " + std::to_string(size));
  if (headerSize < kMinHeaderSize || headerSize % 4 || headerSize > bytes)
    fail("bad header size " + std::to_string(headerSize));
  // A byte count below the file size ends the picture there, as other readers do.
  size = bytes;
  // From here the header is read through a view limited to its stated size, so a field beyond it
  // raises an error.
  RecordView head{1, 0, 0, data, headerSize};
  FHeader.Bounds = head.Rect(8);
  FHeader.Frame = head.Rect(24);
  FHeader.Bytes = bytes;
  FHeader.Records = head.U32(52);
  FHeader.Handles = head.U16(56);
  if (FHeader.Handles == 0) fail("handle count 0 (index 0 is reserved)");
  std::uint32_t nDesc = head.U32(60), offDesc = head.U32(64);
  if (nDesc) {
    // Some writers leave the description out of the header's size; it only has to lie
    // inside the file.
    if (offDesc < kMinHeaderSize || std::uint64_t(offDesc) + 2ull * nDesc > size)
      fail("description outside the file");
    for (std::uint32_t i = 0; i < nDesc; ++i) {
      const std::uint8_t* p = data + offDesc + 2 * std::size_t(i);
      FHeader.Description.push_back(char16_t(p[0] | p[1] << 8));
    }
  }
  FHeader.Device = {head.I32(72), head.I32(76)};
  FHeader.Millimeters = {head.I32(80), head.I32(84)};
  if (FHeader.Device.Cx <= 0 || FHeader.Device.Cy <= 0 || FHeader.Millimeters.Cx <= 0 ||
      FHeader.Millimeters.Cy <= 0)
    fail("reference device size is not positive");
  // The micrometre fields exist in the longest form of the header alone. Sizes that are not
  // positive are dropped as if absent, since the millimetre size checked above can stand in.
  if (headerSize >= kHeaderSize) {
    FHeader.Micrometers = {head.I32(100), head.I32(104)};
    if (FHeader.Micrometers.Cx <= 0 || FHeader.Micrometers.Cy <= 0) FHeader.Micrometers = {};
  }

  std::size_t off = headerSize;
  // The header is record 0, so numbering goes on from 1; the numbers appear in error messages.
  std::uint32_t index = 1;
  bool eof = false;
  while (off < size) {
    if (size - off < 8)
      fail("record " + std::to_string(index) + " truncated at offset " + std::to_string(off));
    RecordView r{Le32(data + off), index, off, data + off, Le32(data + off + 4)};
    // The size moves the walk forward. A size of 0 would keep it on the same record for ever, and
    // one under 8 could not hold the type and size themselves.
    if (r.Size < 8) r.Fail("record size " + std::to_string(r.Size) + " below 8");
    if (r.Size % 4) r.Fail("record size " + std::to_string(r.Size) + " not a multiple of 4");
    if (r.Size > size - off) r.Fail("record size " + std::to_string(r.Size) + " beyond the file");
    if (r.Type == std::uint32_t(Rec::Header)) r.Fail("second header record");
    FRecords.push_back(r);
    off += r.Size;
    ++index;
    // Bytes after the EOF record are not looked at.
    if (r.Type == std::uint32_t(Rec::Eof)) {
      eof = true;
      break;
    }
  }
  if (!eof) fail("no EOF record");
}

// ---------------------------------------------------------------------------------------
// Decoders

LogPen DecodeCreatePen(const RecordView& r, std::uint32_t& index) {
  index = r.U32(8);
  LogPen p;
  p.Style = r.U32(12);
  p.Width = r.I32(16);
  // Offset 20, the unused y part of the width, is skipped. The mask keeps the three colour bytes
  // and drops the fourth.
  p.Color = r.U32(24) & 0xFFFFFF;
  return p;
}

// Reduces an extended pen to the fields of a simple one. The custom dash lengths are checked to
// fit in the record but not returned.
LogPen DecodeExtCreatePen(const RecordView& r, std::uint32_t& index) {
  index = r.U32(8);
  LogPen p;
  p.Style = r.U32(28);
  p.Width = r.I32(32);
  std::uint32_t brushStyle = r.U32(36);
  p.Color = r.U32(40) & 0xFFFFFF;
  std::uint32_t nStyles = r.U32(48);
  if (std::uint64_t(nStyles) * 4 + 52 > r.Size) r.Fail("style entries beyond the record");
  // A pen drawn with a null brush leaves no mark, so it becomes a null pen; the style bits outside
  // the mask are kept.
  if (brushStyle == BrushNull) p.Style = (p.Style & ~std::uint32_t(PenStyleMask)) | PenNull;
  return p;
}

LogBrush DecodeCreateBrush(const RecordView& r, std::uint32_t& index) {
  index = r.U32(8);
  return {r.U32(12), r.U32(16) & 0xFFFFFF, r.U32(20)};
}

LogFont DecodeCreateFont(const RecordView& r, std::uint32_t& index) {
  index = r.U32(8);
  // Requires just the basic font structure, 12 + 92 = 104 bytes. The extended part that CreateFont
  // fills with zeros may be missing and is not read.
  if (r.Size < 12 + kLogFontSize) r.Fail("font record too small");
  LogFont f;
  f.Height = r.I32(12);
  f.Width = r.I32(16);
  f.Escapement = r.I32(20);
  f.Orientation = r.I32(24);
  f.Weight = r.I32(28);
  f.Italic = r.U8(32);
  f.Underline = r.U8(33);
  f.StrikeOut = r.U8(34);
  f.CharSet = r.U8(35);
  f.OutPrecision = r.U8(36);
  f.ClipPrecision = r.U8(37);
  f.Quality = r.U8(38);
  f.PitchAndFamily = r.U8(39);
  for (std::size_t i = 0; i < 32; ++i) {
    char16_t c = char16_t(r.U16(40 + 2 * i));
    // The name ends at the first zero, or after 32 units if there is none.
    if (!c) break;
    f.FaceName.push_back(c);
  }
  return f;
}

TextOutRec DecodeTextOut(const RecordView& r) {
  if (r.Size < kTextOutFixed) r.Fail("text record too small");
  TextOutRec t;
  t.Bounds = r.Rect(8);
  t.GraphicsMode = r.U32(24);
  t.Reference = r.Point(36);
  std::uint32_t n = r.U32(44);
  std::uint32_t offString = r.U32(48);
  t.Options = r.U32(52);
  t.Rectangle = r.Rect(56);
  std::uint32_t offDx = r.U32(72);
  // Tested before the text is resized, so the count cannot force a large allocation.
  if (n > kMaxChars) r.Fail("character count " + std::to_string(n) + " too large");
  if (n && (offString < 8 || std::uint64_t(offString) + 2ull * n > r.Size))
    r.Fail("text outside the record");
  // With ETO_PDY the array holds an x and a y advance per character.
  std::uint64_t perChar = (t.Options & 0x2000) ? 2 : 1;
  if (offDx && n && (offDx < 8 || std::uint64_t(offDx) + 4ull * perChar * n > r.Size))
    r.Fail("advance array outside the record");
  t.Text.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) t.Text[i] = char16_t(r.U16(offString + 2 * i));
  if (offDx && n) {
    t.Dx.resize(n);
    // Keeps the x advance alone. With pairs, character 3 is read at offDx + 24 instead of offDx +
    // 12. When the record has no array, Dx stays empty, which callers can tell apart from advances
    // of 0.
    for (std::uint32_t i = 0; i < n; ++i) t.Dx[i] = r.I32(offDx + 4 * perChar * i);
  }
  return t;
}

StretchDibRec DecodeStretchDIBits(const RecordView& r) {
  if (r.Size < kStretchDibFixed) r.Fail("bitmap record too small");
  StretchDibRec s;
  s.Bounds = r.Rect(8);
  s.XDest = r.I32(24);
  s.YDest = r.I32(28);
  s.XSrc = r.I32(32);
  s.YSrc = r.I32(36);
  s.CxSrc = r.I32(40);
  s.CySrc = r.I32(44);
  std::uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
  s.Usage = r.U32(64);
  s.Rop = r.U32(68);
  s.CxDest = r.I32(72);
  s.CyDest = r.I32(76);
  // A record without a bitmap is valid, for operations that need no source. A bitmap in a format
  // that is not decoded sets HasBits to false, and the other fields are still usable.
  if (cbBmi) s.HasBits = DecodeDib(r, offBmi, cbBmi, offBits, cbBits, s.Usage, s.Bits);
  return s;
}

BitBltRec DecodeBitBlt(const RecordView& r) {
  if (r.Size < kBitBltFixed) r.Fail("bitblt record too small");
  BitBltRec b;
  b.Bounds = r.Rect(8);
  b.XDest = r.I32(24);
  b.YDest = r.I32(28);
  b.CxDest = r.I32(32);
  b.CyDest = r.I32(36);
  b.Rop = r.U32(40);
  b.XSrc = r.I32(44);
  b.YSrc = r.I32(48);
  // The source transform and background colour, at offsets 52 to 79, are passed over.
  std::uint32_t usage = r.U32(80);
  std::uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
  if (cbBmi) b.HasBits = DecodeDib(r, offBmi, cbBmi, offBits, cbBits, usage, b.Bits);
  return b;
}

// Returns straight colours with one final alpha per pixel, in which the record's constant opacity
// is already included, so a player has a single alpha to apply.
AlphaBlendRec DecodeAlphaBlend(const RecordView& r) {
  if (r.Size < kAlphaBlendFixed) r.Fail("alpha blend record too small");
  AlphaBlendRec a;
  a.Bounds = r.Rect(8);
  a.XDest = r.I32(24);
  a.YDest = r.I32(28);
  a.CxDest = r.I32(32);
  a.CyDest = r.I32(36);
  std::uint32_t blend = r.U32(40);
  a.XSrc = r.I32(44);
  a.YSrc = r.I32(48);
  std::uint32_t usage = r.U32(80);
  std::uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
  a.CxSrc = r.I32(100);
  a.CySrc = r.I32(104);
  if (!cbBmi) return a;
  a.HasBits = DecodeDib(r, offBmi, cbBmi, offBits, cbBits, usage, a.Bits, true);
  if (!a.HasBits) return a;
  // The value AlphaBlend writes, 0x01FF0000, gives a constant of 255 and per-pixel alpha on. The
  // two low bytes, operation and flags, are not examined.
  const std::uint32_t constant = (blend >> 16) & 255;
  const bool perPixel = (blend >> 24) & 1;
  for (std::size_t i = 0; i < a.Bits.Pixels.size(); ++i) {
    // Without the per-pixel flag the fourth byte of a pixel has no meaning, so the pixel counts as
    // opaque.
    std::uint32_t alpha = perPixel ? a.Bits.Alpha[i] : 255;
    std::uint32_t c = a.Bits.Pixels[i];
    if (perPixel) {
      // Back to straight colours; a colour above its alpha is out of range, and clamped.
      auto div = [alpha](std::uint32_t v) {
        return alpha ? std::min<std::uint32_t>(255, (v * 255 + alpha / 2) / alpha) : 0;
      };
      c = div((c >> 16) & 255) << 16 | div((c >> 8) & 255) << 8 | div(c & 255);
    }
    a.Bits.Pixels[i] = c;
    // Combines the two opacities with rounding. An alpha of 128 under a constant of 128 gives
    // (16384 + 127) / 255 = 64, while a constant of 255 leaves the alpha unchanged.
    a.Bits.Alpha[i] = std::uint8_t((alpha * constant + 127) / 255);
  }
  return a;
}

// Returns the first four bytes as the tag and puts the rest in data, embedded zeros included. A
// comment too short for a tag returns 0 with empty data, the same as a real tag of 0 with nothing
// after it.
std::uint32_t DecodeComment(const RecordView& r, std::string& data) {
  std::uint32_t cb = r.U32(8);
  if (std::uint64_t(cb) + 12 > r.Size) r.Fail("comment data beyond the record");
  data.clear();
  if (cb < 4) return 0;
  std::uint32_t tag = r.U32(12);
  data.assign(reinterpret_cast<const char*>(r.Data + 16), cb - 4);
  return tag;
}

// Reads both widths of poly record: 8 bytes per point for Polyline and Polygon, 4 for other types,
// with the 16-bit values sign-extended. Callers must pass poly records, as the type is not checked
// further.
std::vector<PointL> DecodePoly(const RecordView& r) {
  bool wide = r.Type == std::uint32_t(Rec::Polyline) || r.Type == std::uint32_t(Rec::Polygon);
  std::uint32_t n = r.U32(24);
  std::uint64_t each = wide ? 8 : 4;
  // Comes before the vector is sized, so the number of points is bounded by the bytes really in
  // the record.
  if (28 + each * n > r.Size) r.Fail("point count " + std::to_string(n) + " beyond the record");
  std::vector<PointL> pts(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::size_t off = 28 + std::size_t(each) * i;
    pts[i] = wide ? r.Point(off) : PointL{r.I16(off), r.I16(off + 2)};
  }
  return pts;
}

} // namespace korva::host::emf
