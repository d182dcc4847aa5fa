#include "support/bitmaps/fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace art {
namespace {

// The installed face that draws a family at a weight, and the Debian package
// that installs it.
struct FaceName {
  const char* family;  // fontconfig family name
  const char* style;
  const char* package;
};

FaceName face_for(Family family, int weight) {
  switch (family) {
    case Family::kSegment7:
      if (weight <= 350) return {"DSEG7 Classic", "Light", "fonts-dseg"};
      if (weight >= 600) return {"DSEG7 Classic", "Bold", "fonts-dseg"};
      return {"DSEG7 Classic", "Regular", "fonts-dseg"};
    case Family::kSansMono:
      if (weight >= 600) return {"B612 Mono", "Bold", "fonts-b612"};
      return {"B612 Mono", "Regular", "fonts-b612"};
    case Family::kSans:
    case Family::kCaption:
    default:
      if (weight >= 600) return {"B612", "Bold", "fonts-b612"};
      return {"B612", "Regular", "fonts-b612"};
  }
}

struct LoadedFace {
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
};

std::mutex mutex;
FT_Library library = nullptr;
std::map<std::pair<std::string, std::string>, LoadedFace> faces;  // by family and style

std::string find_file(const FaceName& name) {
  FcInit();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.family));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(name.style));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_STYLE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  // A font matches by any of its names: B612 Mono is also listed as a
  // "B612", and its bold as a "Regular" too, in whatever order fontconfig
  // lists them. Take the file whose own first family and style are the
  // ones asked for.
  auto first_is = [](FcPattern* font, const char* object, const char* want) {
    FcChar8* value = nullptr;
    return FcPatternGetString(font, object, 0, &value) == FcResultMatch &&
           std::string(reinterpret_cast<char*>(value)) == want;
  };
  std::string file;
  if (set) {
    for (int i = 0; i < set->nfont && file.empty(); ++i) {
      FcPattern* font = set->fonts[i];
      FcChar8* path = nullptr;
      if (first_is(font, FC_FAMILY, name.family) && first_is(font, FC_STYLE, name.style) &&
          FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<char*>(path);
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return file;
}

const LoadedFace& load(Family family, int weight) {
  const FaceName name = face_for(family, weight);
  const auto key = std::make_pair(std::string(name.family), std::string(name.style));
  std::lock_guard lock(mutex);
  auto found = faces.find(key);
  if (found != faces.end()) return found->second;
  const std::string file = find_file(name);
  if (file.empty())
    throw FontError(std::string("font \"") + name.family + " " + name.style +
                    "\" is not installed (install the Debian package " + name.package + ")");
  if (!library && FT_Init_FreeType(&library) != 0) throw FontError("cannot start the FreeType font engine");
  LoadedFace face;
  if (FT_New_Face(library, file.c_str(), 0, &face.ft) != 0)
    throw FontError("cannot read font file " + file + " (reinstall the Debian package " + name.package + ")");
  face.cairo = cairo_ft_font_face_create_for_ft_face(face.ft, 0);
  return faces.emplace(key, face).first->second;
}

struct Run {
  Family family;
  double size;  // pixels per em
  std::vector<cairo_glyph_t> glyphs;
};

cairo_scaled_font_t* scaled(Family family, int weight, double size) {
  cairo_font_face_t* face = font_face(family, weight);
  cairo_matrix_t matrix, identity;
  cairo_matrix_init_scale(&matrix, size, size);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_scaled_font_t* result = cairo_scaled_font_create(face, &matrix, &identity, options);
  cairo_font_options_destroy(options);
  return result;
}

bool is_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

// The scaled fonts of one layout, made once each.
class ScaledFonts {
 public:
  explicit ScaledFonts(int weight) : weight_(weight) {}
  ~ScaledFonts() {
    for (auto& [key, f] : fonts_) cairo_scaled_font_destroy(f);
  }
  ScaledFonts(const ScaledFonts&) = delete;
  ScaledFonts& operator=(const ScaledFonts&) = delete;

  cairo_scaled_font_t* get(Family family, double size) {
    cairo_scaled_font_t*& f = fonts_[{family, size}];
    if (!f) f = scaled(family, weight_, size);
    return f;
  }
  // The glyph of `c` in `family` (index 0 when the face lacks it) and its
  // extents at `size`.
  struct Glyph {
    unsigned long index;
    cairo_text_extents_t extents;
  };
  Glyph glyph(Family family, double size, char32_t c) {
    cairo_scaled_font_t* f = get(family, size);
    FT_Face ft = cairo_ft_scaled_font_lock_face(f);
    Glyph g{ft ? FT_Get_Char_Index(ft, c) : 0, {}};
    cairo_ft_scaled_font_unlock_face(f);
    const cairo_glyph_t at{g.index, 0, 0};
    cairo_scaled_font_glyph_extents(f, &at, 1, &g.extents);
    return g;
  }

 private:
  int weight_;
  std::map<std::pair<Family, double>, cairo_scaled_font_t*> fonts_;
};

// A segment display is a row of cells as wide as a digit. Letters of a
// segment face read as other letters at the panel's sizes ("V" as "I/",
// "D" as "J"), so a segment text takes its letters from B612 Mono, as tall
// as kLetterHeight of a digit and centred in their cells; the plus sign
// too, which the seven-segment face lacks, so that "+05.7" stands over
// "-05.7" cell for cell. The one narrow
// digit, '1', is centred in its cell too, so that "118" reads as one number
// and not as "1 18". A colon gets kColonCells of a cell, its dots centred:
// the clock's fields, a colon and two digits every 39 pixels, then stand
// evenly spaced. A space is one blank cell: the segment face's own blank of
// that width is '!' (its space is a narrow gap), so a run of spaces keeps
// its width in digits.
constexpr double kLetterHeight = 0.9;
constexpr double kColonCells = 0.84;
// The face's decimal point takes no width and hangs between two digits,
// too close to them and too small to see at 1:1 ("28.2" reads "282"): it
// gets a narrow cell of its own and a larger dot.
constexpr double kPointCells = 0.35;
constexpr double kPointScale = 1.4;

struct Placed {
  Family family;
  double size;
  unsigned long index;
  double x;        // of the glyph's origin, from the cell's left edge
  double advance;  // to the next cell
};

// A glyph at its own advance, from B612 where the face of `font` lacks it.
Placed place_natural(ScaledFonts& fonts, const Font& font, char32_t c) {
  Family family = font.family;
  ScaledFonts::Glyph g = fonts.glyph(family, font.size, c);
  if (g.index == 0) g = fonts.glyph(family = Family::kSans, font.size, c);
  return {family, font.size, g.index, 0, g.extents.x_advance};
}

// The cells of a fixed-pitch text: a digit's advance, and the size at which
// B612 Mono letters stand as tall as kLetterHeight of a digit.
struct Cells {
  double width = 0;
  double letter_size = 0;
};

Cells cells_of(ScaledFonts& fonts, const Font& font) {
  Cells cells;
  cells.width = fonts.glyph(font.family, font.size, U'0').extents.x_advance;
  if (font.family == Family::kSegment7) {
    const double digit = fonts.glyph(font.family, font.size, U'8').extents.height;
    const double capital = fonts.glyph(Family::kSansMono, font.size, U'H').extents.height;
    cells.letter_size = font.size * kLetterHeight * digit / capital;
  }
  return cells;
}

Placed place_segment(ScaledFonts& fonts, const Font& font, const Cells& cells, char32_t c) {
  auto centred = [&](Family family, double size, char32_t ch, double advance) {
    const ScaledFonts::Glyph g = fonts.glyph(family, size, ch);
    return Placed{family, size, g.index, (advance - g.extents.width) / 2 - g.extents.x_bearing, advance};
  };
  if (is_letter(c) || c == U'+') return centred(Family::kSansMono, cells.letter_size, c, cells.width);
  if (c == U'1') return centred(font.family, font.size, c, cells.width);
  if (c == U':') return centred(font.family, font.size, c, kColonCells * cells.width);
  if (c == U'.') return centred(font.family, font.size * kPointScale, c, kPointCells * cells.width);
  return place_natural(fonts, font, c == U' ' ? U'!' : c);
}

// Lays `text` out from x = 0 on the baseline; glyphs a face lacks come from
// B612.
std::vector<Run> layout(const Font& font, const std::u32string& text, double* advance) {
  std::vector<Run> runs;
  ScaledFonts fonts(font.weight);
  const bool fixed_pitch = font.family == Family::kSegment7 || font.family == Family::kCaption;
  const Cells cells = fixed_pitch ? cells_of(fonts, font) : Cells{};
  double x = 0;
  for (char32_t c : text) {
    Placed p;
    if (font.family == Family::kSegment7) {
      p = place_segment(fonts, font, cells, c);
    } else {
      p = place_natural(fonts, font, c);
      if (font.family == Family::kCaption && c == U' ') p.advance = cells.width;
    }
    if (runs.empty() || runs.back().family != p.family || runs.back().size != p.size)
      runs.push_back({p.family, p.size, {}});
    runs.back().glyphs.push_back({p.index, x + p.x, 0});
    x += p.advance;
  }
  *advance = x;
  return runs;
}

}  // namespace

cairo_font_face_t* font_face(Family family, int weight) { return load(family, weight).cairo; }

bool has_glyph(Family family, int weight, uint32_t codepoint) {
  return FT_Get_Char_Index(load(family, weight).ft, codepoint) != 0;
}

Family family_for(const std::string& name) { return name == "Quartz" ? Family::kSegment7 : Family::kCaption; }

TextExtents measure_text(const Font& font, const std::u32string& text) {
  double advance = 0;
  std::vector<Run> runs = layout(font, text, &advance);
  TextExtents result;
  result.advance = advance;
  cairo_scaled_font_t* primary = scaled(font.family, font.weight, font.size);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(primary, &fe);
  result.ascent = fe.ascent;
  result.descent = fe.descent;
  cairo_scaled_font_destroy(primary);
  bool first = true;
  for (const Run& run : runs) {
    cairo_scaled_font_t* sf = scaled(run.family, font.weight, run.size);
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(sf, run.glyphs.data(), static_cast<int>(run.glyphs.size()), &e);
    cairo_scaled_font_destroy(sf);
    if (e.width <= 0 && e.height <= 0) continue;
    const double top = e.y_bearing;
    const double bottom = e.y_bearing + e.height;
    if (first || top < result.ink_top) result.ink_top = top;
    if (first || bottom > result.ink_bottom) result.ink_bottom = bottom;
    first = false;
  }
  return result;
}

void show_text(cairo_t* cr, const Font& font, double x, double y, const std::u32string& text) {
  double advance = 0;
  std::vector<Run> runs = layout(font, text, &advance);
  for (Run& run : runs) {
    for (cairo_glyph_t& g : run.glyphs) {
      g.x += x;
      g.y += y;
    }
    cairo_scaled_font_t* sf = scaled(run.family, font.weight, run.size);
    cairo_set_scaled_font(cr, sf);
    cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    cairo_scaled_font_destroy(sf);
  }
}

}  // namespace art
