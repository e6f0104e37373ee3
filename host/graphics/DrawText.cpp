// DrawText's layout (prefixes, line and word breaks, alignment, end ellipsis, measuring)
// and DrawState's disabled looks.
#include "host/graphics/Canvas.h"

#include "host/core/Guard.h"
#include "host/graphics/FontEngine.h"

#include <algorithm>

namespace korva::host {

namespace {

constexpr char32_t Ellipsis[] = U"...";

// Text after prefix processing: the characters, where each came from in the UTF-8
// source, and which of them are underlined ("&x").
struct TSourceText {
  std::u32string Chars;
  std::vector<std::size_t> Offset; // byte offset in the source of each char, plus the end
  std::vector<bool> Underlined;
};

// Decodes the UTF-8 sequence at Pos; a malformed one counts as one byte of U+FFFD, as
// Utf8ToUtf32 takes it.
char32_t DecodeAt(const std::string& Text, std::size_t Pos, std::size_t& Len) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(Text[i]); };
  const unsigned lead = byte(Pos);
  Len = 1;
  if (lead < 0x80) return lead;
  std::size_t n;
  char32_t c;
  if (lead >= 0xF0 && lead < 0xF5) {
    n = 4;
    c = lead & 0x07;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    n = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    n = 2;
    c = lead & 0x1F;
  } else {
    return U'\uFFFD';
  }
  if (Pos + n > Text.size()) return U'\uFFFD';
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(Pos + i) & 0xC0) != 0x80) return U'\uFFFD';
    c = (c << 6) | (byte(Pos + i) & 0x3F);
  }
  const char32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return U'\uFFFD';
  Len = n;
  return c;
}

TSourceText Prepare(const std::string& Text, bool Prefixes) {
  TSourceText t;
  std::size_t pos = 0;
  bool underlineNext = false;
  while (pos < Text.size()) {
    const std::size_t start = pos;
    std::size_t len = 1;
    const char32_t c = DecodeAt(Text, pos, len);
    pos += len;
    if (Prefixes && c == U'&' && !underlineNext) {
      underlineNext = true;
      continue;
    }
    t.Chars.push_back(c);
    t.Offset.push_back(underlineNext ? start - 1 : start); // from the "&" on
    t.Underlined.push_back(underlineNext && c != U'&');
    underlineNext = false;
  }
  t.Offset.push_back(Text.size());
  return t;
}

struct TLine {
  std::size_t Start = 0, End = 0; // characters [Start, End) of the prepared text
  bool Ellipsis = false;
  std::size_t Shown = 0; // with Ellipsis: characters kept before "..."
};

class TLayout {
public:
  TLayout(TFontFace& Face, const std::u32string& Chars) : FFace(Face), FChars(Chars) {
    FPrefix.assign(Chars.size() + 1, 0);
    FKern.assign(Chars.size() + 1, 0);
    for (std::size_t i = 0; i < Chars.size(); ++i) {
      const int k = i + 1 < Chars.size() ? Face.Kerning(Chars[i], Chars[i + 1]) : 0;
      FKern[i] = k;
      FPrefix[i + 1] = FPrefix[i] + Face.Advance(Chars[i]) + k;
    }
  }

  /// Width of characters [A, B), without the kerning toward the character after B.
  long long Width(std::size_t A, std::size_t B) const {
    if (B <= A) return 0;
    return FPrefix[B] - FPrefix[A] - FKern[B - 1];
  }

  /// Width of the first N characters of [A, ...) followed by "...".
  long long WidthWithEllipsis(std::size_t A, std::size_t N) const {
    std::u32string s = FChars.substr(A, N) + Ellipsis;
    return FFace.TextWidth(s);
  }

private:
  TFontFace& FFace;
  const std::u32string& FChars;
  std::vector<long long> FPrefix;
  std::vector<int> FKern;
};

bool IsBreak(char32_t c) { return c == U'\r' || c == U'\n'; }

// Half of V rounded down, also when V is negative: text wider or taller than its
// rectangle is centred half a pixel up and left, as the desktop centres it.
long long HalfDown(long long V) { return V >= 0 ? V / 2 : -((1 - V) / 2); }

// Cuts the prepared text into lines.
std::vector<TLine> BreakLines(const std::u32string& Chars, const TLayout& L, unsigned Format,
                              long long MaxWidth) {
  std::vector<TLine> lines;
  const std::size_t n = Chars.size();
  if (Format & DT_SINGLELINE) {
    lines.push_back({0, n});
    return lines;
  }
  const bool wordBreak = Format & DT_WORDBREAK, editControl = Format & DT_EDITCONTROL;
  std::size_t p = 0;
  while (true) {
    std::size_t pe = p;
    while (pe < n && !IsBreak(Chars[pe])) ++pe;
    if (!wordBreak || pe == p) {
      lines.push_back({p, pe});
    } else {
      std::size_t i = p;
      while (i < pe) {
        std::size_t j = i, lastSpace = SIZE_MAX;
        bool word = false;
        while (j < pe) {
          if (Chars[j] == U' ') {
            if (word) lastSpace = j;
            ++j;
            continue;
          }
          if (L.Width(i, j + 1) > MaxWidth) break;
          word = true;
          ++j;
        }
        std::size_t end, next;
        if (j == pe) {
          end = next = pe;
        } else if (lastSpace != SIZE_MAX) {
          end = lastSpace;
          next = lastSpace;
        } else if (editControl) {
          end = next = std::max(j, i + 1);
        } else {
          end = j;
          while (end < pe && Chars[end] != U' ') ++end;
          next = end;
        }
        while (end > i && Chars[end - 1] == U' ') --end;
        lines.push_back({i, end});
        while (next < pe && Chars[next] == U' ') ++next;
        i = next;
      }
    }
    if (pe >= n) break;
    p = pe + (Chars[pe] == U'\r' && pe + 1 < n && Chars[pe + 1] == U'\n' ? 2 : 1);
    if (p >= n) break; // a break at the very end starts no further line
  }
  return lines;
}

// Shortens a line so that it ends with "..." within MaxWidth.
void Ellipsize(TLine& Line, const TLayout& L, long long MaxWidth) {
  // Measured from the prefix widths first, so a very long line costs its length once;
  // the exact check then only has the kerning before "..." left to settle.
  const long long dots = L.WidthWithEllipsis(Line.Start, 0);
  std::size_t keep = Line.End - Line.Start;
  while (keep > 0 && L.Width(Line.Start, Line.Start + keep) + dots > MaxWidth) --keep;
  while (keep > 0 && L.WidthWithEllipsis(Line.Start, keep) > MaxWidth) --keep;
  Line.Ellipsis = true;
  Line.Shown = keep;
}

} // namespace

int DrawText(TCanvas& Canvas, std::string& Text, TRect& R, unsigned Format) {
  const TSourceText src = Prepare(Text, !(Format & DT_NOPREFIX));
  if (src.Chars.empty()) {
    if (Format & DT_CALCRECT) {
      R.Right = R.Left;
      R.Bottom = R.Top;
    }
    return 0;
  }
  const TFontData font = Canvas.Font().Data();
  TFontFace& face = FontFace(font);
  const TLayout layout(face, src.Chars);
  const long long maxWidth = R.Width();
  const int lineHeight = face.Height();
  std::vector<TLine> lines = BreakLines(src.Chars, layout, Format, maxWidth);
  const bool calc = Format & DT_CALCRECT;

  // End ellipsis: a single line that does not fit; wrapped text is cut after the last
  // line that fits in R, which ends in "..." when text was left out or it is too wide.
  if (Format & DT_END_ELLIPSIS) {
    if (!calc && lines.size() > 1) {
      const std::size_t fit =
          std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0, R.Height()) / lineHeight));
      if (fit < lines.size()) {
        lines.resize(fit);
        Ellipsize(lines.back(), layout, maxWidth);
      }
    }
    for (TLine& line : lines)
      if (!line.Ellipsis && layout.Width(line.Start, line.End) > maxWidth &&
          (&line == &lines.back() || (Format & DT_SINGLELINE)))
        Ellipsize(line, layout, maxWidth);
  }

  // Like a multi-line edit, DT_EDITCONTROL shows no partly visible last line: after the
  // first, a line is drawn only when it fits whole.
  if ((Format & DT_EDITCONTROL) && !calc && !(Format & DT_SINGLELINE)) {
    const std::size_t fit =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0, R.Height()) / lineHeight));
    if (fit < lines.size()) lines.resize(fit);
  }

  auto lineText = [&](const TLine& line) {
    if (!line.Ellipsis) return src.Chars.substr(line.Start, line.End - line.Start);
    return src.Chars.substr(line.Start, line.Shown) + Ellipsis;
  };

  const int textHeight = static_cast<int>(lines.size()) * lineHeight;
  int top = R.Top;
  if (Format & DT_SINGLELINE) {
    if (Format & DT_VCENTER)
      top = static_cast<int>(R.Top + HalfDown(R.Height() - lineHeight));
    else if (Format & DT_BOTTOM)
      top = R.Bottom - lineHeight;
  }

  if (calc) {
    long long widest = 0;
    for (const TLine& line : lines) widest = std::max<long long>(widest, face.TextWidth(lineText(line)));
    R.Right = static_cast<int>(R.Left + widest);
    R.Bottom = R.Top + textHeight;
    return textHeight;
  }

  if ((Format & DT_MODIFYSTRING) && !lines.empty() && lines.back().Ellipsis) {
    const TLine& last = lines.back();
    Text = Text.substr(0, src.Offset[last.Start + last.Shown]) + "...";
  }

  // Only the clip changes while the lines are drawn; it is put back on every path.
  const std::optional<TRect> clip = Canvas.Device().Clip();
  const TScopeExit restoreClip([&] { Canvas.Device().SetClip(clip); });
  if (!(Format & DT_NOCLIP)) Canvas.IntersectClipRect(R);
  const TColorRef color = ColorToRGB(Canvas.Font().Color());
  const bool opaque = Canvas.Brush().Style() != bsClear;
  const TColorRef back = ColorToRGB(Canvas.Brush().Color());
  int y = top;
  for (const TLine& line : lines) {
    TTextRun run;
    run.Text = lineText(line);
    run.Advances = face.Advances(run.Text);
    run.Font = font;
    run.Color = color;
    run.Opaque = opaque;
    run.BackColor = back;
    long long w = 0;
    for (int a : run.Advances) w += a;
    int x = R.Left;
    if (Format & DT_CENTER)
      x = static_cast<int>(R.Left + HalfDown(maxWidth - w));
    else if (Format & DT_RIGHT)
      x = static_cast<int>(R.Right - w);
    run.Origin = {x, y};
    Canvas.Device().TextRun(run);
    // Prefix underlines, under each marked character still shown.
    const std::size_t shown = line.Ellipsis ? line.Shown : line.End - line.Start;
    long long cx = x;
    for (std::size_t k = 0; k < shown; ++k) {
      if (src.Underlined[line.Start + k]) {
        const int ut = y + face.Ascent() + face.UnderlinePosition();
        Canvas.Device().FillRect({static_cast<int>(cx), ut, static_cast<int>(cx + run.Advances[k]),
                                  ut + face.UnderlineThickness()},
                                 TBrushData{color, bsSolid});
      }
      cx += run.Advances[k];
    }
    y += lineHeight;
  }
  return (Format & DT_SINGLELINE) ? top - R.Top + lineHeight : textHeight;
}

int DrawText(TCanvas& Canvas, const std::string& Text, TRect& R, unsigned Format) {
  std::string copy = Text;
  return DrawText(Canvas, copy, R, Format & ~DT_MODIFYSTRING);
}

int DrawText(TCanvas& Canvas, const std::string& Text, const TRect& R, unsigned Format) {
  TRect r = R;
  return DrawText(Canvas, Text, r, Format);
}

// ---- DrawState

bool DrawState(TCanvas& Canvas, const TBitmap& Bitmap, int X, int Y, int CX, int CY,
               unsigned Flags) {
  if (Bitmap.Empty()) return false;
  const int w = CX > 0 ? std::min(CX, Bitmap.Width()) : Bitmap.Width();
  const int h = CY > 0 ? std::min(CY, Bitmap.Height()) : Bitmap.Height();
  const bool disabled = Flags & DSS_DISABLED, half = Flags & DSS_UNION;
  if (!disabled && !half) {
    Canvas.Device().StretchBlt(Bounds(X, Y, w, h), Bitmap.View(), {0, 0, w, h}, SRCCOPY,
                               Canvas.Brush().Data(), false);
    return true;
  }
  const TColorRef face = ColorToRGB(clBtnFace);
  const int fr = face & 0xFF, fg = (face >> 8) & 0xFF, fb = (face >> 16) & 0xFF;
  TBitmap look(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* in = Bitmap.ScanLine(y);
    std::uint32_t* out = look.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      int r = (in[x] >> 16) & 0xFF, g = (in[x] >> 8) & 0xFF, b = in[x] & 0xFF;
      if (disabled) // grey level of the pixel, then halfway to the face colour
        r = g = b = (r * 30 + g * 59 + b * 11) / 100;
      r = (r + fr) / 2;
      g = (g + fg) / 2;
      b = (b + fb) / 2;
      out[x] = (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
               static_cast<std::uint32_t>(b);
    }
  }
  Canvas.Device().StretchBlt(Bounds(X, Y, w, h), look.View(), {0, 0, w, h}, SRCCOPY,
                             Canvas.Brush().Data(), false);
  return true;
}

bool DrawState(TCanvas& Canvas, const std::string& Text, int X, int Y, int CX, int CY,
               unsigned Flags) {
  TCanvasState saved(Canvas);
  unsigned format = DT_SINGLELINE | DT_NOCLIP;
  if (!(Flags & DST_PREFIXTEXT)) format |= DT_NOPREFIX;
  TRect r = Bounds(X, Y, CX, CY);
  if (CX > 0 && CY > 0) {
    Canvas.IntersectClipRect(r);
  } else {
    r.Right = X + std::max(1, Canvas.TextWidth(Text));
    r.Bottom = Y + Canvas.TextHeight(Text);
  }
  if (Flags & DSS_DISABLED) {
    Canvas.Brush().SetStyle(bsClear);
    Canvas.Font().SetColor(clBtnHighlight);
    TRect shifted = r;
    OffsetRect(shifted, 1, 1);
    DrawText(Canvas, Text, shifted, format);
    Canvas.Font().SetColor(clBtnShadow);
  }
  DrawText(Canvas, Text, r, format);
  return true;
}

} // namespace korva::host
