#include "host/graphics/FontEngine.h"

#include <fontconfig/fontconfig.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace korva::host {

namespace {

constexpr const char* FallbackFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::uint64_t GRenderCount = 0;

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw EFontError("The font engine could not be started");
    return l;
  }();
  return lib;
}

struct TFaceFile {
  std::string Path;
  int Index = 0;
  bool Bold = false;   // the file itself is bold
  bool Italic = false; // the file itself is italic or oblique
};

// Finds the installed file for a family name and style; fontconfig always answers with
// its best match, so unknown names land on an installed face.
bool MatchFont(const std::string& Name, bool Bold, bool Italic, TFaceFile& Out) {
  static bool ready = [] {
#if defined(__SANITIZE_ADDRESS__)
    // fontconfig's configuration parser loses a few hundred bytes once, at start-up; they
    // are not ours to free, so the leak checker does not count them.
    __lsan::ScopedDisabler quiet;
#endif
    return FcInit() == FcTrue;
  }();
  if (!ready) return false;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    Out.Path = reinterpret_cast<const char*>(file);
    Out.Index = index;
    Out.Bold = weight >= FC_WEIGHT_DEMIBOLD;
    Out.Italic = slant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return ok;
}

int Round26(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

class TFreeTypeFace final : public TFontFace {
public:
  TFreeTypeFace(FT_Face Face, TFaceFile File, int PixelHeight, bool WantBold, bool WantItalic)
      : FFace(Face), FFile(std::move(File)), FBold(WantBold && !FFile.Bold),
        FItalic(WantItalic && !FFile.Italic) {
    FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(PixelHeight));
    const FT_Size_Metrics& m = FFace->size->metrics;
    // The line is the face's ascender and descender at the exact scale, each rounded to
    // whole pixels (FreeType's own size metrics round both up, which makes lines a pixel
    // taller than the classic desktop's for the same point size).
    FAscent = Round26(FT_MulFix(FFace->ascender, m.y_scale));
    FDescent = Round26(FT_MulFix(-FFace->descender, m.y_scale));
    if (FAscent + FDescent <= 0) FAscent = PixelHeight;
    const double scale = static_cast<double>(m.y_scale) / 65536.0 / 64.0; // units -> px
    FUnderlinePos = std::max(1, static_cast<int>(std::lround(-FFace->underline_position * scale)));
    FUnderlineThick =
        std::max(1, static_cast<int>(std::lround(FFace->underline_thickness * scale)));
    FStrikePos = std::max(1, FAscent / 3);
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2)))
      if (os2->yStrikeoutPosition > 0)
        FStrikePos = std::max(1, static_cast<int>(std::lround(os2->yStrikeoutPosition * scale)));
    FFast.fill(nullptr);
  }
  ~TFreeTypeFace() override { FT_Done_Face(FFace); }

  int Ascent() const override { return FAscent; }
  int Descent() const override { return FDescent; }
  int Advance(char32_t C) override { return Glyph(C).Advance; }

  int Kerning(char32_t Left, char32_t Right) override {
    if (!FT_HAS_KERNING(FFace)) return 0;
    // Pairs of ASCII characters, by far the most common, come from a flat table.
    if (Left < 128 && Right < 128) {
      if (FAsciiKerning.empty()) FAsciiKerning.assign(128 * 128, UnknownKerning);
      std::int16_t& k = FAsciiKerning[Left * 128 + Right];
      if (k == UnknownKerning) k = static_cast<std::int16_t>(LoadKerning(Left, Right));
      return k;
    }
    const std::uint64_t key = (static_cast<std::uint64_t>(Left) << 32) | Right;
    auto it = FKerning.find(key);
    if (it != FKerning.end()) return it->second;
    const int v = LoadKerning(Left, Right);
    FKerning.emplace(key, v);
    return v;
  }

  const TGlyph& Glyph(char32_t C) override {
    if (C < FFast.size() && FFast[C]) return *FFast[C];
    auto it = FGlyphs.find(C);
    if (it == FGlyphs.end()) it = FGlyphs.emplace(C, Render(C)).first;
    if (C < FFast.size()) FFast[C] = &it->second;
    return it->second;
  }

  int UnderlinePosition() const override { return FUnderlinePos; }
  int UnderlineThickness() const override { return FUnderlineThick; }
  int StrikeOutPosition() const override { return FStrikePos; }
  const std::string& FilePath() const override { return FFile.Path; }
  int FaceIndex() const override { return FFile.Index; }
  bool SynthesizedBold() const override { return FBold; }
  bool SynthesizedItalic() const override { return FItalic; }
  void* FreeTypeFace() const override { return FFace; }

private:
  static constexpr std::int16_t UnknownKerning = INT16_MIN;

  int LoadKerning(char32_t Left, char32_t Right) {
    FT_Vector k{0, 0};
    const FT_UInt l = FT_Get_Char_Index(FFace, Left), r = FT_Get_Char_Index(FFace, Right);
    if (l && r && FT_Get_Kerning(FFace, l, r, FT_KERNING_DEFAULT, &k) == 0)
      return std::clamp(static_cast<int>(k.x >> 6), -30000, 30000);
    return 0;
  }

  TGlyph Render(char32_t C) {
    ++GRenderCount;
    TGlyph g;
    // Control characters (a line break left in single-line text) take no room and show
    // nothing, rather than the face's box for a missing character.
    if (C < 0x20 || C == 0x7F) return g;
    if (FT_Load_Char(FFace, C, FT_LOAD_DEFAULT) != 0 &&
        FT_Load_Char(FFace, 0xFFFD, FT_LOAD_DEFAULT) != 0)
      return g;
    FT_GlyphSlot slot = FFace->glyph;
    if (FItalic) FT_GlyphSlot_Oblique(slot);
    if (FBold) FT_GlyphSlot_Embolden(slot);
    g.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.Left = slot->bitmap_left;
    g.Top = slot->bitmap_top;
    g.Width = static_cast<int>(bm.width);
    g.Rows = static_cast<int>(bm.rows);
    g.Coverage.resize(static_cast<std::size_t>(g.Width) * g.Rows);
    for (int y = 0; y < g.Rows; ++y) {
      const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
      std::uint8_t* dst = g.Coverage.data() + static_cast<std::size_t>(y) * g.Width;
      for (int x = 0; x < g.Width; ++x) {
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        else
          dst[x] = src[x];
      }
    }
    return g;
  }

  FT_Face FFace;
  TFaceFile FFile;
  bool FBold, FItalic;
  int FAscent = 0, FDescent = 0, FUnderlinePos = 1, FUnderlineThick = 1, FStrikePos = 1;
  std::unordered_map<char32_t, TGlyph> FGlyphs;
  std::array<const TGlyph*, 256> FFast;
  std::unordered_map<std::uint64_t, int> FKerning;
  std::vector<std::int16_t> FAsciiKerning; // 128 x 128, filled on first use
};

FT_Face OpenFace(const TFaceFile& File) {
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), File.Path.c_str(), File.Index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

} // namespace

std::vector<int> TFontFace::Advances(std::u32string_view Text) {
  std::vector<int> adv(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    adv[i] = Advance(Text[i]);
    if (i + 1 < Text.size()) adv[i] += Kerning(Text[i], Text[i + 1]);
  }
  return adv;
}

int TFontFace::TextWidth(std::u32string_view Text) {
  int w = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    w += Advance(Text[i]);
    if (i + 1 < Text.size()) w += Kerning(Text[i], Text[i + 1]);
  }
  return w;
}

namespace {

// The file a requested name and style resolve to. A path is taken only when it names a
// regular file, so that a name read from a picture file cannot make us open a device or
// a pipe.
TFaceFile ResolveFile(const std::string& Name, bool Bold, bool Italic) {
  TFaceFile file;
  if (!Name.empty() && Name[0] == '/') {
    std::error_code ec;
    if (std::filesystem::is_regular_file(Name, ec)) {
      file.Path = Name;
      if (FT_Face face = OpenFace(file)) {
        file.Bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        file.Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        FT_Done_Face(face);
        return file;
      }
    }
  } else if (MatchFont(Name.empty() ? "DejaVu Sans" : Name, Bold, Italic, file)) {
    return file;
  }
  return TFaceFile{FallbackFontFile, 0, false, false};
}

} // namespace

TFontFace& FontFace(const TFontData& Font) {
  const int height = std::clamp(Font.Height, 1, 2000);
  const bool bold = Font.Style.Contains(fsBold), italic = Font.Style.Contains(fsItalic);
  const int styleBits = (bold ? 1 : 0) | (italic ? 2 : 0);
  // Text is drawn run after run in one font: the last face answers without a lookup.
  static std::string lastName;
  static int lastHeight = 0, lastStyle = -1;
  static TFontFace* last = nullptr;
  if (last && height == lastHeight && styleBits == lastStyle && Font.Name == lastName)
    return *last;

  // Two levels: names to files (many names land on one file), then one face per file,
  // size and style, so that the faces stay as few as the fonts installed.
  using TNameKey = std::tuple<std::string, int>;
  using TFaceKey = std::tuple<std::string, int, int, int>;
  static std::map<TNameKey, TFaceFile> files;
  static std::map<TFaceKey, std::unique_ptr<TFreeTypeFace>> faces;
  constexpr std::size_t MaxNames = 4096; // beyond this, names are resolved each time

  TNameKey nameKey{Font.Name, styleBits};
  auto fit = files.find(nameKey);
  TFaceFile file = fit != files.end() ? fit->second : ResolveFile(Font.Name, bold, italic);
  if (fit == files.end() && files.size() < MaxNames) files.emplace(std::move(nameKey), file);

  auto remember = [&](TFontFace& Face) -> TFontFace& {
    lastName = Font.Name;
    lastHeight = height;
    lastStyle = styleBits;
    last = &Face;
    return Face;
  };
  TFaceKey faceKey{file.Path, file.Index, height, styleBits};
  auto it = faces.find(faceKey);
  if (it != faces.end()) return remember(*it->second);
  FT_Face face = OpenFace(file);
  if (!face) {
    file = TFaceFile{FallbackFontFile, 0, false, false};
    face = OpenFace(file);
  }
  if (!face) throw EFontError("No font could be loaded for \"" + Font.Name + "\"");
  auto made = std::make_unique<TFreeTypeFace>(face, file, height, bold, italic);
  TFontFace& ref = *made;
  faces.emplace(std::move(faceKey), std::move(made));
  return remember(ref);
}

std::uint64_t GlyphRenderCount() { return GRenderCount; }

} // namespace korva::host
