/*
 * Writes printer pages as vector PDF through cairo, and also holds the clip handling shared by the
 * page devices and the idle device's refusal to draw. The constructor opens a stream surface and
 * sets a transform under which one user unit is one printer pixel, measured from the printable
 * corner. Each primitive then adds the viewport origin, draws inside its own clipped save and
 * restore, and leaves no graphics state to the next. Pen colours are first resolved against white
 * paper, because the page cannot be read back. NewPage separates pages, and Finish must come last,
 * since it releases the context that drawing needs.
 */
#include "host/printing/PageDevice_p.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "host/core/Text.h"
#include "host/graphics/FontEngine.h"

namespace korva::host {

void TPageDevice::SetClip(const std::optional<TRect>& Rect) {
  if (!Rect) {
    FClip.reset();
    return;
  }
  // A clip wholly outside the page becomes the empty rectangle, which hides all drawing. That
  // differs from no clip at all, where the drawing code falls back to the printable area.
  TRect r;
  IntersectRect(r, *Rect, Bounds());
  FClip = r;
}

void TIdleDevice::Refuse() {
  throw EPrinter("Printer is not currently printing");
}

namespace {

// Cairo font faces for font files, made once per file and face index and kept for the
// life of the process (a handful of faces). The faces are our own FT_Face objects opened
// on the same files the text engine uses: cairo changes the size of a face it draws
// with, and the text engine's faces must keep theirs.
cairo_font_face_t* CairoFace(const std::string& Path, int Index, bool Bold, bool Italic) {
  struct TFaces {
    FT_Library Library = nullptr;
    std::map<std::tuple<std::string, int, bool, bool>, cairo_font_face_t*> Faces;
  };
  // Allocated once and never deleted, so the faces are not torn down in static destruction at exit
  // while cairo may still refer to them.
  static TFaces* faces = new TFaces;
  if (!faces->Library && FT_Init_FreeType(&faces->Library) != 0)
    throw EPrinter("Cannot start FreeType for the PDF fonts");
  // Bold and Italic belong to the key because synthesis is set on the cairo face itself; one
  // shared face would embolden or slant text that asked for neither.
  auto key = std::make_tuple(Path, Index, Bold, Italic);
  auto it = faces->Faces.find(key);
  if (it != faces->Faces.end()) return it->second;
  FT_Face ft = nullptr;
  if (FT_New_Face(faces->Library, Path.c_str(), Index, &ft) != 0)
    throw EPrinter("Cannot open the font file " + Path + " for the PDF");
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
  static const cairo_user_data_key_t ownerKey{};
  // Ties the FT_Face to the cairo face. Cairo may keep references of its own, so the FT_Face may
  // be closed only when the last of them is gone, which is when this callback runs.
  cairo_font_face_set_user_data(face, &ownerKey, ft,
                                [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
  unsigned synth =
      (Bold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (Italic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
  if (synth) cairo_ft_font_face_set_synthesize(face, synth);
  faces->Faces.emplace(key, face);
  return face;
}

// A colour holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
void SetColor(cairo_t* cr, TColorRef C) {
  cairo_set_source_rgb(cr, (C & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0,
                       ((C >> 16) & 0xFF) / 255.0);
}

// A vector page cannot read back what lies under a pen, so pen modes are applied as if
// the destination were the blank (white) sheet. Returns nullopt when nothing shows.
std::optional<TColorRef> OnPaper(TColorRef P, TPenMode Mode) {
  // With white as the destination many modes collapse: pmMask yields the pen colour itself,
  // pmMerge yields white and so no mark, and pmXor inverts the pen, turning red 0x0000FF into
  // 0xFFFF00.
  const TColorRef D = 0xFFFFFF;
  TColorRef r = 0;
  switch (Mode) {
  case pmBlack:
    r = 0;
    break;
  case pmWhite:
    r = D;
    break;
  case pmNop:
    return std::nullopt;
  case pmNot:
    r = ~D;
    break;
  case pmCopy:
    r = P;
    break;
  case pmNotCopy:
    r = ~P;
    break;
  case pmMergePenNot:
    r = P | ~D;
    break;
  case pmMaskPenNot:
    r = P & ~D;
    break;
  case pmMergeNotPen:
    r = ~P | D;
    break;
  case pmMaskNotPen:
    r = ~P & D;
    break;
  case pmMerge:
    r = P | D;
    break;
  case pmNotMerge:
    r = ~(P | D);
    break;
  case pmMask:
    r = P & D;
    break;
  case pmNotMask:
    r = ~(P & D);
    break;
  case pmXor:
    r = P ^ D;
    break;
  case pmNotXor:
    r = ~(P ^ D);
    break;
  }
  // The complements above also set the top byte, which must be cleared before the comparison with
  // white can match.
  r &= 0xFFFFFF;
  // White on the white sheet leaves no mark.
  if (r == D && Mode != pmCopy && Mode != pmWhite) return std::nullopt;
  return r;
}

} // namespace

// Lives on the heap at a fixed address, because the stream closure keeps a pointer to WriteFailed
// for as long as the surface exists.
struct TPdfDevice::TState {
  std::FILE* Out = nullptr;
  bool WriteFailed = false;
  cairo_surface_t* Surface = nullptr;
  cairo_t* Cr = nullptr;
  bool Finished = false;
};

namespace {

// Cairo calls this whenever it has output ready, possibly long after the drawing call that
// produced it. A short write is therefore noted in the shared flag as well as returned, so that
// Finish can tell a file error from other cairo failures.
cairo_status_t WriteToFile(void* Closure, const unsigned char* Data, unsigned int Length) {
  auto* s = static_cast<std::pair<std::FILE*, bool*>*>(Closure);
  if (std::fwrite(Data, 1, Length, s->first) != Length) {
    *s->second = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Each primitive runs between a save and a restore, clipped to the canvas clip or else to
// the printable area (as a bitmap page is), in a user space of printable-area pixels.
class TDrawScope {
public:
  // Clip is in printable-area pixels and is not moved by the viewport origin. The restore in the
  // destructor undoes everything set in between: clip, colour, line width, dashes, font and any
  // extra transform.
  TDrawScope(cairo_t* Cr, const TRect& Clip) : FCr(Cr) {
    cairo_save(FCr);
    cairo_rectangle(FCr, Clip.Left, Clip.Top, Clip.Width(), Clip.Height());
    cairo_clip(FCr);
  }
  ~TDrawScope() { cairo_restore(FCr); }
  TDrawScope(const TDrawScope&) = delete;
  TDrawScope& operator=(const TDrawScope&) = delete;

private:
  cairo_t* FCr;
};

} // namespace

TPdfDevice::TPdfDevice(const TPageGeometry& Geometry, std::FILE* Out, const std::string& Title)
    : TPageDevice(Geometry), F(std::make_unique<TState>()) {
  F->Out = Out;
  auto* closure = new std::pair<std::FILE*, bool*>(Out, &F->WriteFailed);
  F->Surface = cairo_pdf_surface_create_for_stream(WriteToFile, closure, Geometry.PaperWidthPt,
                                                   Geometry.PaperHeightPt);
  static const cairo_user_data_key_t closureKey{};
  // The surface owns the closure from here on and deletes it when the surface itself is destroyed,
  // after the last write that could need it.
  cairo_surface_set_user_data(F->Surface, &closureKey, closure, [](void* p) {
    delete static_cast<std::pair<std::FILE*, bool*>*>(p);
  });
  if (cairo_surface_status(F->Surface) != CAIRO_STATUS_SUCCESS) {
    // A throwing constructor does not run the destructor, so the surface has to be released here.
    cairo_surface_destroy(F->Surface);
    throw EPrinter("Cannot start the PDF document");
  }
  if (!Title.empty())
    cairo_pdf_surface_set_metadata(F->Surface, CAIRO_PDF_METADATA_TITLE, Title.c_str());
  cairo_pdf_surface_set_metadata(F->Surface, CAIRO_PDF_METADATA_CREATOR, "korva");
  F->Cr = cairo_create(F->Surface);
  // The scale comes first so that the offsets are counted in pixels. At 300 dpi a pixel is 0.24
  // points, and an offset of 50 puts the canvas origin 12 points from the sheet's edge. The
  // transform stays in force for all pages.
  cairo_scale(F->Cr, 72.0 / Geometry.DpiX, 72.0 / Geometry.DpiY);
  cairo_translate(F->Cr, Geometry.OffsetX, Geometry.OffsetY);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinting would fit glyph shapes and metrics to a pixel grid; without it they scale evenly at
  // whatever size the page is viewed.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(F->Cr, options);
  cairo_font_options_destroy(options);
}

TPdfDevice::~TPdfDevice() {
  // Both pointers are null after Finish, so a completed document is not released twice.
  if (F->Cr) cairo_destroy(F->Cr);
  // An unfinished document is abandoned: the caller removes its file.
  if (F->Surface) cairo_surface_destroy(F->Surface);
}

void TPdfDevice::NewPage() {
  // Emits the page but keeps the context's state, so the transform and font options need not be
  // set again.
  cairo_show_page(F->Cr);
}

// Call once, after the last page. The context goes first, then finishing the surface pushes the
// remaining output through WriteToFile.
void TPdfDevice::Finish() {
  cairo_destroy(F->Cr);
  F->Cr = nullptr;
  cairo_surface_finish(F->Surface);
  // Read between finish and destroy: finishing can still raise an error, and after the destroy the
  // surface may no longer be touched.
  cairo_status_t status = cairo_surface_status(F->Surface);
  cairo_surface_destroy(F->Surface);
  F->Surface = nullptr;
  // Data accepted by fwrite can still sit in the stdio buffer, so a full disk may show only in
  // this flush.
  if (F->WriteFailed || std::fflush(F->Out) != 0)
    throw EPrinter("Cannot write the PDF document (disk full?)");
  if (status != CAIRO_STATUS_SUCCESS)
    throw EPrinter(std::string("Cannot write the PDF document: ") + cairo_status_to_string(status));
}

void TPdfDevice::FillRect(const TRect& R, const TBrushData& Brush) {
  if (Brush.Style == bsClear || IsRectEmpty(R)) return;
  TDrawScope scope(F->Cr, FClip.value_or(Bounds()));
  SetColor(F->Cr, Brush.Color);
  // Integer corners lie on pixel edges, so Left 10 and Right 20 cover exactly the pixels 10 to 19,
  // without the half-pixel shift that lines need.
  cairo_rectangle(F->Cr, R.Left + FOrigin.X, R.Top + FOrigin.Y, R.Width(), R.Height());
  cairo_fill(F->Cr);
}

namespace {

// Sets up Cr to stroke with Pen; false when the pen leaves no mark.
bool ApplyPen(cairo_t* Cr, const TPenData& Pen) {
  // Must run inside a TDrawScope, whose restore removes the colour, width and dashes set here.
  // Only pens of width 1 or less get a dash pattern; wider ones are stroked solid whatever their
  // style.
  if (Pen.Style == psClear) return false;
  std::optional<TColorRef> color = OnPaper(Pen.Color, Pen.Mode);
  if (!color) return false;
  SetColor(Cr, *color);
  cairo_set_line_width(Cr, Pen.Width);
  if (Pen.Width > 1) {
    // Wide pens have round ends and joins and cover their end points.
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
  } else {
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_MITER);
    // Lengths alternate between drawn and skipped, in printer pixels: 18 on, 6 off.
    static const double dash[] = {18, 6};
    // The raster device's patterns, so that PDF and PNG pages agree.
    static const double dot[] = {1, 1};
    static const double dashDot[] = {9, 6, 3, 6};
    static const double dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (Pen.Style) {
    case psDash:
      cairo_set_dash(Cr, dash, 2, 0);
      break;
    case psDot:
      cairo_set_dash(Cr, dot, 2, 0);
      break;
    case psDashDot:
      cairo_set_dash(Cr, dashDot, 4, 0);
      break;
    case psDashDotDot:
      cairo_set_dash(Cr, dashDotDot, 6, 0);
      break;
    default:
      break;
    }
  }
  return true;
}

} // namespace

void TPdfDevice::Polyline(const TPoint* Points, int Count, const TPenData& Pen,
                          const std::optional<TColorRef>& Background) {
  if (Count < 2) return;
  TDrawScope scope(F->Cr, FClip.value_or(Bounds()));
  cairo_t* cr = F->Cr;
  // Points name pixels, while cairo strokes along a mathematical line, so the path runs through
  // the pixel centres at +0.5.
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < Count; ++i)
    pts.emplace_back(Points[i].X + FOrigin.X + 0.5, Points[i].Y + FOrigin.Y + 0.5);
  if (Pen.Width <= 1) {
    // A one-pixel line covers the pixels from its first point up to, not including, its
    // last: start half a pixel before the first centre and stop half a pixel short of
    // the last.
    auto shift = [](std::pair<double, double>& p, const std::pair<double, double>& towards,
                    double by) {
      double dx = towards.first - p.first, dy = towards.second - p.second;
      double len = std::hypot(dx, dy);
      // Coinciding neighbours give no direction to shift along; the test also avoids a division by
      // zero.
      if (len > 0) {
        p.first += dx / len * by;
        p.second += dy / len * by;
      }
    };
    // For a line from (10, 5) to (14, 5) the centres 10.5 and 14.5 move to 10 and 14, which covers
    // the pixels 10 to 13 and leaves out the end point.
    shift(pts.front(), pts[1], -0.5);
    shift(pts.back(), pts[pts.size() - 2], 0.5);
  }
  // Cairo drops the current path after each stroke, so the background and the pen each have to
  // build it again.
  auto path = [&] {
    cairo_move_to(cr, pts[0].first, pts[0].second);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].first, pts[i].second);
  };
  bool styled =
      Pen.Style != psSolid && Pen.Style != psInsideFrame && Pen.Style != psClear && Pen.Width <= 1;
  // The background is stroked solid under the whole line before ApplyPen sets the dashes, and so
  // shows through the gaps. The inner save and restore keep its colour and width from the pen's
  // setup.
  if (styled && Background) {
    cairo_save(cr);
    SetColor(cr, *Background);
    cairo_set_line_width(cr, 1);
    path();
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  if (!ApplyPen(cr, Pen)) return;
  path();
  cairo_stroke(cr);
}

void TPdfDevice::Rectangle(const TRect& R, const TPenData& Pen, const TBrushData& Brush) {
  if (IsRectEmpty(R)) return;
  TDrawScope scope(F->Cr, FClip.value_or(Bounds()));
  cairo_t* cr = F->Cr;
  double l = R.Left + FOrigin.X, t = R.Top + FOrigin.Y, w = R.Width(), h = R.Height();
  // Also false for a pen whose mode leaves no mark on white paper, so such a pen shrinks the fill
  // just as a clear one does.
  bool outline = Pen.Style != psClear && OnPaper(Pen.Color, Pen.Mode);
  if (Brush.Style != bsClear) {
    SetColor(cr, Brush.Color);
    // Without an outline the fill stops one pixel short on the right and bottom.
    cairo_rectangle(cr, l, t, outline ? w : w - 1, outline ? h : h - 1);
    cairo_fill(cr);
  }
  if (!outline) return;
  ApplyPen(cr, Pen);
  // An inset of 0.5 centres the stroke on the edge pixels: between 10 and 20 a width-1 pen runs
  // from 10.5 to 19.5 and covers pixels 10 and 19. A psInsideFrame pen of width 4 is inset by 2
  // and covers 10 to 14, wholly inside, where another pen of that width would reach out to 8.5.
  double inset = Pen.Style == psInsideFrame ? Pen.Width / 2.0 : 0.5;
  cairo_rectangle(cr, l + inset, t + inset, w - 2 * inset, h - 2 * inset);
  cairo_stroke(cr);
}

void TPdfDevice::SetPixel(TPoint P, TColorRef Color, TPenMode Mode) {
  std::optional<TColorRef> color = OnPaper(Color, Mode);
  if (!color) return;
  TDrawScope scope(F->Cr, FClip.value_or(Bounds()));
  SetColor(F->Cr, *color);
  cairo_rectangle(F->Cr, P.X + FOrigin.X, P.Y + FOrigin.Y, 1, 1);
  cairo_fill(F->Cr);
}

void TPdfDevice::TextRun(const TTextRun& Run) {
  cairo_t* cr = F->Cr;
  TDrawScope scope(cr, FClip.value_or(Bounds()));
  const int ox = Run.Origin.X + FOrigin.X;
  const int oy = Run.Origin.Y + FOrigin.Y;
  // This clip narrows the one set by the scope, and it comes before the fills so that the
  // backgrounds are cut as well.
  if (Run.Options & ETO_CLIPPED) {
    cairo_rectangle(cr, Run.Rect.Left + FOrigin.X, Run.Rect.Top + FOrigin.Y, Run.Rect.Width(),
                    Run.Rect.Height());
    cairo_clip(cr);
  }
  if (Run.Options & ETO_OPAQUE) {
    SetColor(cr, Run.BackColor);
    cairo_rectangle(cr, Run.Rect.Left + FOrigin.X, Run.Rect.Top + FOrigin.Y, Run.Rect.Width(),
                    Run.Rect.Height());
    cairo_fill(cr);
  }
  TFontFace& face = FontFace(Run.Font);
  // The sum of the advances is the width of the run, used for the opaque background, the underline
  // and the strike-out alike.
  int total = 0;
  for (int a : Run.Advances) total += a;
  if (Run.Opaque) {
    SetColor(cr, Run.BackColor);
    cairo_rectangle(cr, ox, oy, total, face.Height());
    cairo_fill(cr);
  }
  // The run's origin is the top of the text cell, whereas glyphs are placed on the baseline, one
  // ascent lower.
  const int baseline = oy + face.Ascent();
  if (!Run.Text.empty()) {
    cairo_font_face_t* cface = CairoFace(face.FilePath(), face.FaceIndex(), face.SynthesizedBold(),
                                         face.SynthesizedItalic());
    cairo_set_font_face(cr, cface);
    cairo_set_font_size(cr, Run.Font.Height);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    // Lock and unlock must be paired. The locked face serves only to look up glyph indices.
    FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    double x = ox;
    for (size_t i = 0; i < Run.Text.size(); ++i) {
      char32_t c = Run.Text[i];
      // Index 0 is the font's missing-glyph shape, used as well when no face could be locked.
      unsigned long index = ft ? FT_Get_Char_Index(ft, c) : 0;
      glyphs.push_back({index, x, static_cast<double>(baseline)});
      size_t before = utf8.size();
      AppendUtf8(utf8, c);
      // Each cluster pairs one character's UTF-8 bytes with one glyph: "é" adds a cluster of 2
      // bytes and 1 glyph. The byte counts must add up to the whole string, or cairo rejects the
      // clusters.
      clusters.push_back({static_cast<int>(utf8.size() - before), 1});
      // Positions follow the advances given with the run, not the PDF font's own widths, so the
      // text keeps the layout it was given. From origin 100, advances of 7 and 6 place glyphs at
      // 100, 107 and 113. A character without an advance moves nothing.
      x += i < Run.Advances.size() ? Run.Advances[i] : 0;
    }
    // Released before the text is shown, because cairo has to lock the same face itself to draw
    // from it.
    if (ft) cairo_ft_scaled_font_unlock_face(scaled);
    SetColor(cr, Run.Color);
    // Text and clusters let the PDF map every glyph back to its character.
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(),
                           static_cast<int>(clusters.size()), cairo_text_cluster_flags_t(0));
  }
  // Needed even after the text: for an empty run the source may still be the background colour.
  SetColor(cr, Run.Color);
  if (Run.Font.Style.Contains(fsUnderline)) {
    cairo_rectangle(cr, ox, baseline + face.UnderlinePosition(), total, face.UnderlineThickness());
    cairo_fill(cr);
  }
  if (Run.Font.Style.Contains(fsStrikeOut)) {
    cairo_rectangle(cr, ox, baseline - face.StrikeOutPosition(), total, face.UnderlineThickness());
    cairo_fill(cr);
  }
}

void TPdfDevice::StretchBlt(const TRect& Dest, const TPixelView& Src, const TRect& SrcRect,
                            std::uint32_t Rop, const TBrushData& Brush, bool UseAlpha) {
  cairo_t* cr = F->Cr;
  TDrawScope scope(cr, FClip.value_or(Bounds()));
  double l = Dest.Left + FOrigin.X, t = Dest.Top + FOrigin.Y;
  // Operations that do not read the source are fills; a vector page cannot combine with
  // what lies beneath, so every other operation copies the source.
  if (Rop == BLACKNESS || Rop == WHITENESS || Rop == PATCOPY) {
    SetColor(cr, Rop == BLACKNESS ? 0 : Rop == WHITENESS ? 0xFFFFFF : Brush.Color);
    // Dest may be mirrored, with Right less than Left. Taking the smaller edge and the absolute
    // size makes 50 to 20 fill the same 30 pixels as 20 to 50.
    cairo_rectangle(cr, std::min<double>(l, Dest.Right + FOrigin.X),
                    std::min<double>(t, Dest.Bottom + FOrigin.Y), std::abs(Dest.Width()),
                    std::abs(Dest.Height()));
    cairo_fill(cr);
    return;
  }
  // The part of SrcRect that really lies in the source. Only this part is read, so a SrcRect
  // reaching past the picture does not index outside its pixels.
  TRect s;
  if (SrcRect.Width() <= 0 || SrcRect.Height() <= 0 ||
      !IntersectRect(s, SrcRect, {0, 0, Src.Width, Src.Height}) || !Src.Bits || Dest.Width() == 0 ||
      Dest.Height() == 0)
    return;
  bool alpha = UseAlpha && Src.Alpha;
  cairo_surface_t* image = cairo_image_surface_create(
      alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, s.Width(), s.Height());
  // Cairo asks for a flush before its pixels are written directly and a mark_dirty afterwards;
  // otherwise it could work from stale contents.
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // A picture drawn on several pages is stored once: cairo shares images by this id.
  std::uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < s.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    // Colour rows are Stride pixels apart, while the alpha plane below is indexed by Width, with
    // no padding between its rows.
    const std::uint32_t* from = Src.Bits + (s.Top + y) * Src.Stride + s.Left;
    for (int x = 0; x < s.Width(); ++x) {
      std::uint32_t px = from[x] & 0xFFFFFF;
      if (alpha) {
        std::uint32_t a = Src.Alpha[(s.Top + y) * Src.Width + s.Left + x];
        // ARGB32 stores colours already multiplied by alpha. The 127 rounds to nearest: a channel
        // of 200 at alpha 128 gives 25727 / 255 = 100.
        auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        px = (a << 24) | (pre((px >> 16) & 0xFF) << 16) | (pre((px >> 8) & 0xFF) << 8) |
             pre(px & 0xFF);
      }
      row[x] = px;
      hash = (hash ^ px) * 1099511628211ull;
    }
  }
  cairo_surface_mark_dirty(image);
  // Size and format join the hash because a 2x3 and a 3x2 picture can hold the same run of pixels,
  // and an equal id would make cairo reuse the wrong image.
  std::string id = std::to_string(hash) + "-" + std::to_string(s.Width()) + "x" +
                   std::to_string(s.Height()) + (alpha ? "a" : "");
  // Cairo keeps this buffer beyond the call and releases it with std::free, so it has to come from
  // malloc and not from the string.
  auto* idData = static_cast<unsigned char*>(std::malloc(id.size()));
  std::memcpy(idData, id.data(), id.size());
  cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_UNIQUE_ID, idData, id.size(), std::free,
                              idData);
  cairo_translate(cr, l, t);
  // The scale uses the whole SrcRect, not the trimmed part, so trimming does not stretch what
  // remains. For SrcRect columns -10 to 90, a picture 80 wide and a Dest 200 wide, the scale is 2
  // and sx is 10, so the picture covers 20 to 180 within Dest. A negative Dest size gives a
  // negative scale, which mirrors the picture.
  cairo_scale(cr, static_cast<double>(Dest.Width()) / SrcRect.Width(),
              static_cast<double>(Dest.Height()) / SrcRect.Height());
  const double sx = s.Left - SrcRect.Left, sy = s.Top - SrcRect.Top;
  cairo_set_source_surface(cr, image, sx, sy);
  // Nearest-pixel sampling keeps enlarged pixels as sharp blocks instead of blending neighbours.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, sx, sy, s.Width(), s.Height());
  cairo_fill(cr);
  // Drops only this function's reference; the source pattern in the context holds its own.
  cairo_surface_destroy(image);
}

} // namespace korva::host
