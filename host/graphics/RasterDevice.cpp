#include "host/graphics/RasterDevice.h"

#include "host/graphics/Bitmap.h"
#include "host/graphics/FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korva::host {

namespace {

// Coordinates beyond this are clamped before any arithmetic, so that products in the
// line walker stay inside 64 bits whatever a caller (or a hostile file) passes.
constexpr std::int64_t CoordLimit = std::int64_t{1} << 28;

int Clamp(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, -CoordLimit, CoordLimit));
}

// $00BBGGRR -> the bitmap's 0x00RRGGBB.
inline std::uint32_t ToPixel(TColorRef c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline TColorRef FromPixel(std::uint32_t p) { return ToPixel(p & 0xFFFFFFu); }

// Fills N pixels with V. Long runs use the processor's string store, which moves whole
// cache lines and is as fast as memset (a plain loop is several times slower on a frame);
// it starts slowly, though, and the runs of cells and blocks (tens to a few hundred
// pixels) go two to three times faster with plain 16-byte stores.
inline void FillPixels(std::uint32_t* P, std::size_t N, std::uint32_t V) {
#if defined(__x86_64__)
  if (N >= 256) {
    asm volatile("rep stosl" : "+D"(P), "+c"(N) : "a"(V) : "memory");
    return;
  }
#endif
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(static_cast<int>(V));
  for (; i + 4 <= N; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(P + i), v);
#endif
  for (; i < N; ++i) P[i] = V;
}

// Blends Color into N pixels by 8-bit coverage: d + (c - d) * w / 256 per channel with
// w = a + (a >> 7), which maps 0 ... 255 to 0 ... 256 so that full coverage gives the
// colour and none leaves the pixel. Four pixels at a time where SSE2 is available; both
// paths compute the same values.
inline void BlendCoverage(std::uint32_t* Row, const std::uint8_t* Cov, int N, std::uint32_t Color) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Color)), zero);
  const __m128i full = _mm_set1_epi16(256);
  const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
  for (; x + 4 <= N; x += 4) {
    std::int32_t packed;
    std::memcpy(&packed, Cov + x, 4);
    if (packed == 0) continue;
    __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero);
    a = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
    const __m128i a2 = _mm_unpacklo_epi16(a, a);
    const __m128i wLo = _mm_unpacklo_epi32(a2, a2), wHi = _mm_unpackhi_epi32(a2, a2);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + x));
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    const __m128i rLo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(c16, wLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(full, wLo))), 8);
    const __m128i rHi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(c16, wHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(full, wHi))), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + x),
                     _mm_and_si128(_mm_packus_epi16(rLo, rHi), rgbMask));
  }
#endif
  const std::uint32_t colorRB = Color & 0xFF00FFu, colorG = Color & 0x00FF00u;
  for (; x < N; ++x) {
    const unsigned a = Cov[x];
    if (a == 0) continue;
    const unsigned w = a + (a >> 7), iw = 256 - w;
    const std::uint32_t d = Row[x];
    const std::uint32_t rb = ((colorRB * w + (d & 0xFF00FFu) * iw) >> 8) & 0xFF00FFu;
    const std::uint32_t g = ((colorG * w + (d & 0x00FF00u) * iw) >> 8) & 0x00FF00u;
    Row[x] = rb | g;
  }
}

// Copies N pixels of a row. Rows are copied with plain vector moves: the C library's
// copy picks a string move for runs of this length, which measured several times slower
// row by row between two frames than in one block.
inline void CopyPixels(std::uint32_t* D, const std::uint32_t* S, std::size_t N) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= N; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + i)));
#endif
  for (; i < N; ++i) D[i] = S[i];
}

// A stretched plain copy (a picture stretched over many cells, such as the day view's
// prime-time fill) gathers its pixels through the column map instead of dispatching the
// raster operation pixel by pixel.
inline void StretchCopyRow(std::uint32_t* D, const std::uint32_t* S, const std::int64_t* Map,
                           std::size_t N) {
  for (std::size_t i = 0; i < N; ++i) D[i] = S[Map[i]] & 0xFFFFFFu;
}

// The one colour of a W x H block of source pixels, if they all have it. A picture of one
// colour stretched over a cell (the day view's prime-time fill) is then a plain fill
// instead of a gather through the column map. The caller asks only for blocks no larger
// than what it paints, so a picture that is not uniform never costs more than its copy
// (and usually gives up at its second pixel).
std::optional<std::uint32_t> UniformColor(const TPixelView& Src, std::int64_t Left,
                                          std::int64_t Top, std::int64_t W, std::int64_t H) {
  const std::uint32_t first = Src.Bits[Top * Src.Stride + Left] & 0xFFFFFFu;
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i want = _mm_set1_epi32(static_cast<int>(first));
#endif
  for (std::int64_t y = Top; y < Top + H; ++y) {
    const std::uint32_t* row = Src.Bits + y * Src.Stride + Left;
    std::int64_t x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= W; x += 4) {
      const __m128i p =
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), mask);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, want)) != 0xFFFF) return std::nullopt;
    }
#endif
    for (; x < W; ++x)
      if ((row[x] & 0xFFFFFFu) != first) return std::nullopt;
  }
  return first;
}

inline std::uint32_t Rop2(TPenMode m, std::uint32_t P, std::uint32_t D) {
  std::uint32_t r;
  switch (m) {
  case pmBlack: r = 0; break;
  case pmWhite: r = 0xFFFFFF; break;
  case pmNop: r = D; break;
  case pmNot: r = ~D; break;
  case pmCopy: r = P; break;
  case pmNotCopy: r = ~P; break;
  case pmMergePenNot: r = P | ~D; break;
  case pmMaskPenNot: r = P & ~D; break;
  case pmMergeNotPen: r = ~P | D; break;
  case pmMaskNotPen: r = ~P & D; break;
  case pmMerge: r = P | D; break;
  case pmNotMerge: r = ~(P | D); break;
  case pmMask: r = P & D; break;
  case pmNotMask: r = ~(P & D); break;
  case pmXor: r = P ^ D; break;
  case pmNotXor: r = ~(P ^ D); break;
  default: r = P; break;
  }
  return r & 0xFFFFFFu;
}

// A ternary raster operation on pattern, source and destination: bit n of Code (n =
// P*4 + S*2 + D) is the result for that combination of input bits.
inline std::uint32_t Rop3(unsigned Code, std::uint32_t P, std::uint32_t S, std::uint32_t D) {
  std::uint32_t r = 0;
  for (unsigned n = 0; n < 8; ++n) {
    if (!(Code & (1u << n))) continue;
    r |= ((n & 4) ? P : ~P) & ((n & 2) ? S : ~S) & ((n & 1) ? D : ~D);
  }
  return r & 0xFFFFFFu;
}

inline std::uint32_t Blend(std::uint32_t src, std::uint32_t dst, unsigned a) {
  if (a >= 255) return src & 0xFFFFFFu;
  if (a == 0) return dst;
  const unsigned ia = 255 - a;
  auto ch = [&](int shift) {
    const unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    const unsigned v = s * a + d * ia + 128;
    return ((v + (v >> 8)) >> 8) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// Dash patterns (on, off, on, off ...) of styled width-1 pens, in pixels.
struct TPattern {
  const int* Runs;
  int Count;
  int Length;
};
constexpr int DashRuns[] = {18, 6};
constexpr int DotRuns[] = {3, 3};
constexpr int DashDotRuns[] = {9, 6, 3, 6};
constexpr int DashDotDotRuns[] = {9, 3, 3, 3, 3, 3};

TPattern PatternOf(TPenStyle s) {
  switch (s) {
  case psDash: return {DashRuns, 2, 24};
  case psDot: return {DotRuns, 2, 6};
  case psDashDot: return {DashDotRuns, 4, 24};
  case psDashDotDot: return {DashDotDotRuns, 6, 24};
  default: return {nullptr, 0, 0};
  }
}

bool PatternOn(const TPattern& p, std::int64_t pos) {
  int k = static_cast<int>(pos % p.Length);
  for (int i = 0; i < p.Count; ++i) {
    if (k < p.Runs[i]) return (i & 1) == 0;
    k -= p.Runs[i];
  }
  return true;
}

// Calls f(x, y, i) for the pixels of the line (x0, y0) -> (x1, y1), i counting from 0 at
// the start, either leaving out the end point or including it; only for pixels whose x
// and y fall in Box (widened by Margin). Positions are exact whatever part is visited:
// the minor coordinate is a closed form of i, rounding halves toward the start.
template <typename F>
void WalkLine(int x0, int y0, int x1, int y1, bool IncludeEnd, const TRect& Box, int Margin,
              F&& f) {
  const std::int64_t dx = std::int64_t{x1} - x0, dy = std::int64_t{y1} - y0;
  const std::int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const std::int64_t steps = std::max(adx, ady) + (IncludeEnd ? 1 : 0);
  if (steps == 0) return;
  const bool xMajor = adx >= ady;
  const std::int64_t amaj = xMajor ? adx : ady, amin = xMajor ? ady : adx;
  const int maj0 = xMajor ? x0 : y0, min0 = xMajor ? y0 : x0;
  const int smaj = xMajor ? sx : sy, smin = xMajor ? sy : sx;
  const std::int64_t boxLo = (xMajor ? Box.Left : Box.Top) - std::int64_t{Margin};
  const std::int64_t boxHi = (xMajor ? Box.Right : Box.Bottom) - 1 + std::int64_t{Margin};
  // The steps i whose major coordinate maj0 + smaj * i lies inside [boxLo, boxHi].
  std::int64_t iLo, iHi;
  if (smaj > 0) {
    iLo = boxLo - maj0;
    iHi = boxHi - maj0;
  } else {
    iLo = maj0 - boxHi;
    iHi = maj0 - boxLo;
  }
  iLo = std::max<std::int64_t>(iLo, 0);
  iHi = std::min<std::int64_t>(iHi, steps - 1);
  const std::int64_t minLo = (xMajor ? Box.Top : Box.Left) - std::int64_t{Margin};
  const std::int64_t minHi = (xMajor ? Box.Bottom : Box.Right) - 1 + std::int64_t{Margin};
  for (std::int64_t i = iLo; i <= iHi; ++i) {
    const std::int64_t off = amaj == 0 ? 0 : (2 * i * amin + amaj - 1) / (2 * amaj);
    const std::int64_t mn = min0 + smin * off;
    if (mn < minLo || mn > minHi) continue;
    const int mj = static_cast<int>(maj0 + smaj * i);
    if (xMajor)
      f(mj, static_cast<int>(mn), i);
    else
      f(static_cast<int>(mn), mj, i);
  }
}

// Column ranges of a round pen tip of width w, one per row, relative to the pixel the
// tip is centred on: rows -w/2 ... w-1-w/2 (for even widths the centre lies half a pixel
// up and left, so a width-2 line covers its own row and the one above). The outline is
// the circle of radius (w-1)/2 traced with the pixel nearest to it in every row and in
// every column (ties toward the centre), filled between; this is the shape the desktop
// GDI gives round pen ends: a plus for width 3, rows of 2, 4, 6, 6, 4, 2 for width 6.
struct TPenTip {
  int Width;
  std::vector<int> Lo, Hi;
  explicit TPenTip(int w) : Width(w), Lo(w), Hi(w) {
    // Twice the offsets from the centre, so that the half-pixel grid of even widths
    // is whole numbers too: grid values are d = par, par + 2, ... up to w - 1.
    const int r = w - 1, par = r % 2;
    std::vector<int> half(static_cast<std::size_t>(r) + 1, -1); // by doubled row offset
    for (int d = par; d <= r; d += 2) {
      const std::int64_t n = std::int64_t{r} * r - std::int64_t{d} * d;
      int g = static_cast<int>(std::sqrt(static_cast<double>(n)));
      while (std::int64_t{g} * g > n) --g;
      while (std::int64_t{g + 1} * (g + 1) <= n) ++g;
      if ((g - par) % 2 != 0) --g;
      if (g < par) g = par;
      if (n > std::int64_t{g + 1} * (g + 1)) g += 2; // the next grid value is nearer
      half[d] = std::max(half[d], g);                // the point found along row d
      half[g] = std::max(half[g], d);                // the point found along column d
    }
    for (int j = 0; j < w; ++j) {
      const int hw = half[std::abs(2 * j - r)];
      Lo[j] = (r - hw) / 2 - w / 2;
      Hi[j] = (r + hw) / 2 - w / 2;
    }
  }
};

} // namespace

/// What every primitive does around its drawing: notes the clip box as drawn, and puts
/// back the pixels of the clip's holes, however the drawing ends.
struct TRasterDevice::TDrawing {
  explicit TDrawing(TRasterDevice& D) : Device(D) {
    const TRect box = D.ClipBox();
    if (IsRectEmpty(box)) return;
    UnionRect(D.FDrawn, D.FDrawn, box);
    for (const TRect& h : D.FHoles) {
      TRect r;
      if (!IntersectRect(r, h, box)) continue;
      Kept.push_back(r);
      for (int y = r.Top; y < r.Bottom; ++y) {
        const std::uint32_t* row = D.Row(y);
        Pixels.insert(Pixels.end(), row + r.Left, row + r.Right);
      }
    }
  }
  ~TDrawing() {
    const std::uint32_t* from = Pixels.data();
    for (const TRect& r : Kept)
      for (int y = r.Top; y < r.Bottom; ++y, from += r.Width())
        CopyPixels(Device.Row(y) + r.Left, from, static_cast<std::size_t>(r.Width()));
  }
  TDrawing(const TDrawing&) = delete;
  TDrawing& operator=(const TDrawing&) = delete;

  TRasterDevice& Device;
  std::vector<TRect> Kept;
  std::vector<std::uint32_t> Pixels;
};

TRasterDevice::TRasterDevice(TBitmap& Bitmap) : FBitmap(Bitmap) {}

std::uint32_t* TRasterDevice::Row(int Y) const {
  return FBitmap.FPixels.data() + static_cast<std::size_t>(Y) * FBitmap.FWidth;
}

TRect TRasterDevice::TakeDrawn() {
  TRect r = FDrawn;
  FDrawn = {};
  IntersectRect(r, r, Bounds());
  return r;
}

TRect TRasterDevice::Bounds() const { return {0, 0, FBitmap.FWidth, FBitmap.FHeight}; }

TRect TRasterDevice::ClipBox() const {
  TRect b = Bounds();
  if (FClip) IntersectRect(b, b, *FClip);
  return b;
}

int TRasterDevice::DeviceCaps(int Index) const {
  const int ppi = DefaultPixelsPerInch();
  switch (Index) {
  case HORZRES:
  case PHYSICALWIDTH: return FBitmap.FWidth;
  case VERTRES:
  case PHYSICALHEIGHT: return FBitmap.FHeight;
  case LOGPIXELSX:
  case LOGPIXELSY: return ppi;
  case HORZSIZE: return static_cast<int>(std::lround(FBitmap.FWidth * 25.4 / ppi));
  case VERTSIZE: return static_cast<int>(std::lround(FBitmap.FHeight * 25.4 / ppi));
  case BITSPIXEL: return 32;
  case PLANES: return 1;
  case PHYSICALOFFSETX:
  case PHYSICALOFFSETY: return 0;
  default: return 0;
  }
}

void TRasterDevice::FillRect(const TRect& R, const TBrushData& Brush) {
  TDrawing drawing(*this);
  if (Brush.Style == bsClear) return;
  TRect d{Clamp(std::int64_t{R.Left} + FOrigin.X), Clamp(std::int64_t{R.Top} + FOrigin.Y),
          Clamp(std::int64_t{R.Right} + FOrigin.X), Clamp(std::int64_t{R.Bottom} + FOrigin.Y)};
  if (!IntersectRect(d, d, ClipBox())) return;
  const std::uint32_t px = ToPixel(Brush.Color);
  const int w = d.Width();
  std::uint32_t* row = FBitmap.FPixels.data() + static_cast<std::size_t>(d.Top) * FBitmap.FWidth;
  if (w == FBitmap.FWidth) { // whole rows: one run
    FillPixels(row, static_cast<std::size_t>(w) * d.Height(), px);
    return;
  }
  for (int y = d.Top; y < d.Bottom; ++y, row += FBitmap.FWidth) FillPixels(row + d.Left, w, px);
}

void TRasterDevice::SetPixel(TPoint P, TColorRef Color, TPenMode Mode) {
  TDrawing drawing(*this);
  const std::int64_t x = std::int64_t{P.X} + FOrigin.X, y = std::int64_t{P.Y} + FOrigin.Y;
  const TRect c = ClipBox();
  if (x < c.Left || x >= c.Right || y < c.Top || y >= c.Bottom) return;
  std::uint32_t& d = FBitmap.FPixels[static_cast<std::size_t>(y) * FBitmap.FWidth + x];
  d = Rop2(Mode, ToPixel(Color), d & 0xFFFFFFu);
}

std::optional<TColorRef> TRasterDevice::GetPixel(TPoint P) const {
  const std::int64_t x = std::int64_t{P.X} + FOrigin.X, y = std::int64_t{P.Y} + FOrigin.Y;
  if (x < 0 || y < 0 || x >= FBitmap.FWidth || y >= FBitmap.FHeight) return std::nullopt;
  return FromPixel(FBitmap.FPixels[static_cast<std::size_t>(y) * FBitmap.FWidth + x]);
}

void TRasterDevice::Polyline(const TPoint* Points, int Count, const TPenData& Pen,
                             const std::optional<TColorRef>& Background) {
  TDrawing drawing(*this);
  if (!Points || Count < 2 || Pen.Style == psClear) return;
  const TRect clip = ClipBox();
  if (IsRectEmpty(clip)) return;
  // Lines and frames are a few points: those stay on the stack.
  TPoint few[8];
  std::vector<TPoint> many;
  TPoint* pts = few;
  if (Count > 8) {
    many.resize(static_cast<std::size_t>(Count));
    pts = many.data();
  }
  for (int i = 0; i < Count; ++i)
    pts[i] = {Clamp(std::int64_t{Points[i].X} + FOrigin.X),
              Clamp(std::int64_t{Points[i].Y} + FOrigin.Y)};
  std::uint32_t* bits = FBitmap.FPixels.data();
  const int stride = FBitmap.FWidth;
  const std::uint32_t pen = ToPixel(Pen.Color);
  auto apply = [&](int x, int y, std::uint32_t color) {
    std::uint32_t& d = bits[static_cast<std::size_t>(y) * stride + x];
    d = Rop2(Pen.Mode, color, d & 0xFFFFFFu);
  };

  if (Pen.Width <= 1) {
    // Cosmetic pen: each segment leaves out its end point, which the next one starts on.
    const TPattern pat = PatternOf(Pen.Style);
    const std::uint32_t bk = Background ? ToPixel(*Background) : 0;
    std::int64_t pos = 0;
    for (int s = 0; s + 1 < Count; ++s) {
      const TPoint a = pts[s], b = pts[s + 1];
      if (!pat.Runs && (a.X == b.X || a.Y == b.Y)) {
        AxisLine(a, b, clip, pen, Pen.Mode);
        continue;
      }
      WalkLine(a.X, a.Y, b.X, b.Y, false, clip, 0, [&](int x, int y, std::int64_t i) {
        if (!pat.Runs || PatternOn(pat, pos + i))
          apply(x, y, pen);
        else if (Background)
          apply(x, y, bk);
      });
      pos += std::max(std::llabs(std::int64_t{b.X} - a.X), std::llabs(std::int64_t{b.Y} - a.Y));
    }
    return;
  }

  // Wide pen (drawn solid whatever its style): a round tip swept along the path, end
  // points included. Coverage is collected in a mask first so that every pixel combines
  // with the destination once, as one shape.
  const int w = std::min(Pen.Width, 4096);
  const TPenTip tip(w);
  const int m = w; // margin: the tip reaches at most w pixels from its centre
  TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const TPoint& p : std::span(pts, static_cast<std::size_t>(Count))) {
    box.Left = std::min(box.Left, p.X - m);
    box.Top = std::min(box.Top, p.Y - m);
    box.Right = std::max(box.Right, p.X + m + 1);
    box.Bottom = std::max(box.Bottom, p.Y + m + 1);
  }
  if (!IntersectRect(box, box, clip)) return;
  const int bw = box.Width(), bh = box.Height();
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(bw) * bh, 0);
  std::vector<int> rowLo(static_cast<std::size_t>(bh)), rowHi(static_cast<std::size_t>(bh));
  for (int s = 0; s + 1 < Count; ++s) {
    const TPoint a = pts[s], b = pts[s + 1];
    // Only the rows this segment's tip can reach are visited, so long polylines cost
    // their length rather than their count times the height.
    const int r0 = std::clamp(std::min(a.Y, b.Y) - m - box.Top, 0, bh);
    const int r1 = std::clamp(std::max(a.Y, b.Y) + m + 1 - box.Top, 0, bh);
    if (r0 >= r1) continue;
    std::fill(rowLo.begin() + r0, rowLo.begin() + r1, INT32_MAX);
    std::fill(rowHi.begin() + r0, rowHi.begin() + r1, INT32_MIN);
    WalkLine(a.X, a.Y, b.X, b.Y, true, box, m, [&](int x, int y, std::int64_t) {
      for (int j = 0; j < w; ++j) {
        const int yy = y - w / 2 + j - box.Top;
        if (yy < 0 || yy >= bh) continue;
        rowLo[yy] = std::min(rowLo[yy], x + tip.Lo[j]);
        rowHi[yy] = std::max(rowHi[yy], x + tip.Hi[j]);
      }
    });
    for (int yy = r0; yy < r1; ++yy) {
      if (rowLo[yy] > rowHi[yy]) continue; // the segment does not reach this row
      const int lo = std::max(rowLo[yy], box.Left) - box.Left;
      const int hi = std::min(rowHi[yy], box.Right - 1) - box.Left;
      if (lo <= hi) std::memset(&mask[static_cast<std::size_t>(yy) * bw + lo], 1, hi - lo + 1);
    }
  }
  for (int yy = 0; yy < bh; ++yy)
    for (int xx = 0; xx < bw; ++xx)
      if (mask[static_cast<std::size_t>(yy) * bw + xx]) apply(box.Left + xx, box.Top + yy, pen);
}

void TRasterDevice::AxisLine(TPoint A, TPoint B, const TRect& Clip, std::uint32_t Color,
                             TPenMode Mode) {
  // The pixels from A toward B, B left out, as the line walker visits them: one run of a
  // row or of a column, clipped once instead of pixel by pixel.
  auto run = [](int From, int To, int Lo, int Hi, int& First, int& Last) {
    First = From <= To ? From : To + 1;
    Last = From <= To ? To : From + 1; // exclusive
    First = std::max(First, Lo);
    Last = std::min(Last, Hi);
    return First < Last;
  };
  const int stride = FBitmap.FWidth;
  int first, last;
  if (A.Y == B.Y) {
    if (A.Y < Clip.Top || A.Y >= Clip.Bottom || !run(A.X, B.X, Clip.Left, Clip.Right, first, last))
      return;
    std::uint32_t* p = Row(A.Y) + first;
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (Mode == pmCopy) {
      FillPixels(p, n, Color);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) p[i] = Rop2(Mode, Color, p[i] & 0xFFFFFFu);
    return;
  }
  if (A.X < Clip.Left || A.X >= Clip.Right || !run(A.Y, B.Y, Clip.Top, Clip.Bottom, first, last))
    return;
  std::uint32_t* p = Row(first) + A.X;
  for (int y = first; y < last; ++y, p += stride)
    *p = Mode == pmCopy ? Color : Rop2(Mode, Color, *p & 0xFFFFFFu);
}

void TRasterDevice::Rectangle(const TRect& R, const TPenData& Pen, const TBrushData& Brush) {
  TDrawing drawing(*this);
  const TRect clip = ClipBox();
  std::int64_t l = std::int64_t{R.Left} + FOrigin.X, t = std::int64_t{R.Top} + FOrigin.Y;
  std::int64_t r = std::int64_t{R.Right} + FOrigin.X, b = std::int64_t{R.Bottom} + FOrigin.Y;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int L = Clamp(l), T = Clamp(t), Rr = Clamp(r), B = Clamp(b);
  if (Rr - L < 1 || B - T < 1) return;
  auto fillInside = [&](TRect f) {
    if (Brush.Style == bsClear || !IntersectRect(f, f, clip)) return;
    const std::uint32_t px = ToPixel(Brush.Color);
    for (int y = f.Top; y < f.Bottom; ++y) {
      std::uint32_t* row = FBitmap.FPixels.data() + static_cast<std::size_t>(y) * FBitmap.FWidth;
      if (Pen.Mode == pmCopy)
        FillPixels(row + f.Left, static_cast<std::size_t>(f.Width()), px);
      else
        for (int x = f.Left; x < f.Right; ++x) row[x] = Rop2(Pen.Mode, px, row[x] & 0xFFFFFFu);
    }
  };
  if (Pen.Style == psClear) {
    // Without an outline the filled area ends one pixel short on the right and bottom.
    fillInside({L, T, Rr - 1, B - 1});
    return;
  }
  const int w = std::max(1, Pen.Width);
  fillInside({L + 1, T + 1, Rr - 1, B - 1});
  // The outline passes through the outermost pixels; an inside-frame pen of width w is
  // moved in so that its outer edge is the rectangle's edge.
  int x0 = L, y0 = T, x1 = Rr - 1, y1 = B - 1;
  if (Pen.Style == psInsideFrame && w > 1) {
    x0 = L + w / 2;
    y0 = T + w / 2;
    x1 = Rr - (w - w / 2);
    y1 = B - (w - w / 2);
    if (x1 < x0) x1 = x0;
    if (y1 < y0) y1 = y0;
  }
  const TPoint path[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  const TPoint saved = FOrigin;
  FOrigin = {0, 0}; // the path is in device pixels already
  TPenData p = Pen;
  if (p.Style == psInsideFrame) p.Style = psSolid;
  if (x1 == x0 || y1 == y0) {
    // A rectangle one pixel wide or high is a single line (end point included).
    const TPoint line[2] = {{x0, y0}, {x1 + (y1 == y0 ? 1 : 0), y1 + (y1 == y0 ? 0 : 1)}};
    const TPoint wide[2] = {{x0, y0}, {x1, y1}};
    Polyline(w <= 1 ? line : wide, 2, p, std::nullopt);
  } else {
    Polyline(path, 5, p, std::nullopt);
  }
  FOrigin = saved;
}

void TRasterDevice::TextRun(const TTextRun& Run) {
  TDrawing drawing(*this);
  if (Run.Text.empty() && !(Run.Options & ETO_OPAQUE)) return;
  TFontFace& face = FontFace(Run.Font);
  TRect clip = ClipBox();
  const int ox = Clamp(std::int64_t{Run.Origin.X} + FOrigin.X);
  const int oy = Clamp(std::int64_t{Run.Origin.Y} + FOrigin.Y);
  TRect rect = Run.Rect;
  OffsetRect(rect, FOrigin.X, FOrigin.Y);
  if (Run.Options & ETO_OPAQUE) FillRect(Run.Rect, TBrushData{Run.BackColor, bsSolid});
  if (Run.Options & ETO_CLIPPED)
    if (!IntersectRect(clip, clip, rect)) return;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < Run.Text.size(); ++i)
    total += i < Run.Advances.size() ? Run.Advances[i] : face.Advance(Run.Text[i]);
  const int width = Clamp(total);
  std::uint32_t* bits = FBitmap.FPixels.data();
  const int stride = FBitmap.FWidth;
  auto fillDevice = [&](TRect f, std::uint32_t px) {
    if (!IntersectRect(f, f, clip)) return;
    for (int y = f.Top; y < f.Bottom; ++y)
      FillPixels(bits + static_cast<std::size_t>(y) * stride + f.Left, f.Width(), px);
  };
  if (Run.Opaque && !(Run.Options & ETO_OPAQUE))
    fillDevice({ox, oy, Clamp(std::int64_t{ox} + width), oy + face.Height()},
               ToPixel(Run.BackColor));
  if (IsRectEmpty(clip)) return;
  const std::uint32_t color = ToPixel(Run.Color);
  const int baseline = oy + face.Ascent();
  std::int64_t penX = ox;
  for (std::size_t i = 0; i < Run.Text.size(); ++i) {
    const char32_t c = Run.Text[i];
    const TGlyph& g = face.Glyph(c);
    const std::int64_t gx = penX + g.Left, gy = std::int64_t{baseline} - g.Top;
    penX += i < Run.Advances.size() ? Run.Advances[i] : g.Advance;
    if (g.Width == 0 || gx >= clip.Right || gx + g.Width <= clip.Left || gy >= clip.Bottom ||
        gy + g.Rows <= clip.Top)
      continue;
    const int x0 = static_cast<int>(std::max<std::int64_t>(gx, clip.Left));
    const int x1 = static_cast<int>(std::min<std::int64_t>(gx + g.Width, clip.Right));
    const int y0 = static_cast<int>(std::max<std::int64_t>(gy, clip.Top));
    const int y1 = static_cast<int>(std::min<std::int64_t>(gy + g.Rows, clip.Bottom));
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* cov =
          g.Coverage.data() + static_cast<std::size_t>(y - gy) * g.Width + (x0 - gx);
      std::uint32_t* row = bits + static_cast<std::size_t>(y) * stride;
      BlendCoverage(row + x0, cov, x1 - x0, color);
    }
  }
  if (Run.Font.Style.Contains(fsUnderline)) {
    const int top = baseline + face.UnderlinePosition();
    fillDevice({ox, top, Clamp(std::int64_t{ox} + width), top + face.UnderlineThickness()}, color);
  }
  if (Run.Font.Style.Contains(fsStrikeOut)) {
    const int top = baseline - face.StrikeOutPosition();
    fillDevice({ox, top, Clamp(std::int64_t{ox} + width), top + face.UnderlineThickness()}, color);
  }
}

void TRasterDevice::StretchBlt(const TRect& Dest, const TPixelView& Src, const TRect& SrcRect,
                               std::uint32_t Rop, const TBrushData& Brush, bool UseAlpha) {
  TDrawing drawing(*this);
  const unsigned code = (Rop >> 16) & 0xFF;
  const bool needsSource = ((code >> 2) & 0x33) != (code & 0x33);
  if (needsSource && (!Src.Bits || Src.Width <= 0 || Src.Height <= 0)) return;
  std::int64_t dl = std::int64_t{Dest.Left} + FOrigin.X, dt = std::int64_t{Dest.Top} + FOrigin.Y;
  std::int64_t dw = std::int64_t{Dest.Right} - Dest.Left, dh = std::int64_t{Dest.Bottom} - Dest.Top;
  std::int64_t sw = std::int64_t{SrcRect.Right} - SrcRect.Left;
  std::int64_t sh = std::int64_t{SrcRect.Bottom} - SrcRect.Top;
  if (dw == 0 || dh == 0 || (needsSource && (sw == 0 || sh == 0))) return;
  // Mirroring: a negative size on one side only flips the picture. As on the desktop, a
  // negative size counts back from its start pixel, which stays inside: x with width -16
  // covers x - 15 ... x.
  bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
  if (dw < 0) {
    dl += dw + 1;
    dw = -dw;
  }
  if (dh < 0) {
    dt += dh + 1;
    dh = -dh;
  }
  std::int64_t sl = SrcRect.Left, st = SrcRect.Top;
  if (sw < 0) {
    sl += sw + 1;
    sw = -sw;
  }
  if (sh < 0) {
    st += sh + 1;
    sh = -sh;
  }
  if (!needsSource) sw = dw, sh = dh;
  TRect clip = ClipBox();
  const std::int64_t cl = std::max<std::int64_t>(dl, clip.Left);
  const std::int64_t cr = std::min<std::int64_t>(dl + dw, clip.Right);
  const std::int64_t ct = std::max<std::int64_t>(dt, clip.Top);
  const std::int64_t cb = std::min<std::int64_t>(dt + dh, clip.Bottom);
  if (cl >= cr || ct >= cb) return;

  // Every pixel painted samples the source rectangle, so when it lies inside the source
  // and is all one colour, a plain copy paints that colour everywhere.
  if (code == 0xCC && !(UseAlpha && Src.Alpha) && sl >= 0 && st >= 0 && sl + sw <= Src.Width &&
      st + sh <= Src.Height && sw * sh <= (cr - cl) * (cb - ct)) {
    if (const auto color = UniformColor(Src, sl, st, sw, sh)) {
      for (std::int64_t y = ct; y < cb; ++y)
        FillPixels(Row(static_cast<int>(y)) + cl, static_cast<std::size_t>(cr - cl), *color);
      return;
    }
  }

  // A source inside our own pixels (scrolling a bitmap onto itself) is copied first.
  std::vector<std::uint32_t> copy;
  TPixelView src = Src;
  const std::uint32_t* own = FBitmap.FPixels.data();
  if (needsSource && own && Src.Bits >= own && Src.Bits < own + FBitmap.FPixels.size()) {
    copy.assign(own, own + FBitmap.FPixels.size());
    src.Bits = copy.data() + (Src.Bits - own);
  }
  const std::uint32_t pat = ToPixel(Brush.Color);
  const bool alpha = UseAlpha && src.Alpha;
  const bool identity = sw == dw && sh == dh && !flipX && !flipY;
  std::vector<std::int64_t> colMap(static_cast<std::size_t>(cr - cl));
  for (std::int64_t x = cl; x < cr; ++x) {
    std::int64_t k = x - dl;
    if (flipX) k = dw - 1 - k;
    colMap[x - cl] = sl + (identity ? k : (2 * k + 1) * sw / (2 * dw));
  }
  // A plain copy of whole rows between surfaces of one width is one block move.
  const std::int64_t firstRow = st + (ct - dt);
  if (!alpha && code == 0xCC && identity && cl == 0 && cr == FBitmap.FWidth &&
      src.Stride == FBitmap.FWidth && colMap.front() == 0 && colMap.back() == src.Width - 1 &&
      firstRow >= 0 && firstRow + (cb - ct) <= src.Height) {
    std::memmove(FBitmap.FPixels.data() + static_cast<std::size_t>(ct) * FBitmap.FWidth,
                 src.Bits + firstRow * src.Stride,
                 static_cast<std::size_t>((cb - ct) * FBitmap.FWidth) * 4);
    return;
  }
  for (std::int64_t y = ct; y < cb; ++y) {
    std::int64_t k = y - dt;
    if (flipY) k = dh - 1 - k;
    const std::int64_t sy = st + (identity ? k : (2 * k + 1) * sh / (2 * dh));
    std::uint32_t* row = FBitmap.FPixels.data() + static_cast<std::size_t>(y) * FBitmap.FWidth;
    if (needsSource && (sy < 0 || sy >= src.Height)) continue;
    const std::uint32_t* srow = needsSource ? src.Bits + sy * src.Stride : nullptr;
    const std::uint8_t* arow = alpha ? src.Alpha + sy * src.Width : nullptr;
    if (!alpha && code == 0xCC && identity && colMap.front() >= 0 &&
        colMap.back() < src.Width) {
      CopyPixels(row + cl, srow + colMap.front(), static_cast<std::size_t>(cr - cl));
      continue;
    }
    if (!alpha && code == 0xCC && std::min(colMap.front(), colMap.back()) >= 0 &&
        std::max(colMap.front(), colMap.back()) < src.Width) {
      StretchCopyRow(row + cl, srow, colMap.data(), static_cast<std::size_t>(cr - cl));
      continue;
    }
    for (std::int64_t x = cl; x < cr; ++x) {
      const std::int64_t sx = colMap[x - cl];
      std::uint32_t& d = row[x];
      if (!needsSource) {
        d = Rop3(code, pat, 0, d & 0xFFFFFFu);
        continue;
      }
      if (sx < 0 || sx >= src.Width) continue;
      const std::uint32_t s = srow[sx] & 0xFFFFFFu;
      if (alpha)
        d = Blend(s, d & 0xFFFFFFu, arow[sx]);
      else if (code == 0xCC)
        d = s;
      else
        d = Rop3(code, pat, s, d & 0xFFFFFFu);
    }
  }
}

std::optional<TPixelView> TRasterDevice::Pixels() const { return FBitmap.View(); }

} // namespace korva::host
