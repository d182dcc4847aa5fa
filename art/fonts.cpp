/*
 * Finds fonts through fontconfig, loads each face once and lays out text that may mix several
 * faces. Both measuring and drawing go through layout, which splits a text into runs of one
 * family, so the measured advance matches what is drawn. Faces are cached for the whole process
 * behind a mutex, while scaled fonts are made for each call and destroyed again.
 */
#include "fonts.h"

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

struct FaceSpec {
  const char* family;  // fontconfig family name
  const char* style;
  const char* package;
};

// Reduces a numeric weight to an available style: for the segment families 100 gives Light, 500
// Regular and 700 Bold. The B612 families have no light entry here, so 100 gives Regular.
FaceSpec spec_for(Family family, int weight) {
  switch (family) {
    case Family::kSegment7:
      if (weight <= 350) return {"DSEG7 Classic", "Light", "fonts-dseg"};
      if (weight >= 600) return {"DSEG7 Classic", "Bold", "fonts-dseg"};
      return {"DSEG7 Classic", "Regular", "fonts-dseg"};
    case Family::kSegment14:
      if (weight <= 350) return {"DSEG14 Classic", "Light", "fonts-dseg"};
      if (weight >= 600) return {"DSEG14 Classic", "Bold", "fonts-dseg"};
      return {"DSEG14 Classic", "Regular", "fonts-dseg"};
    case Family::kSansMono:
      if (weight >= 600) return {"B612 Mono", "Bold", "fonts-b612"};
      return {"B612 Mono", "Regular", "fonts-b612"};
    case Family::kSans:
    default:
      if (weight >= 600) return {"B612", "Bold", "fonts-b612"};
      return {"B612", "Regular", "fonts-b612"};
  }
}

// Two handles on one font file: ft answers which glyphs exist, cairo does the drawing. The cairo
// face uses the FT_Face without owning it, so ft must stay open as long as cairo is in use.
struct LoadedFace {
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
};

// Guards library and faces below; load holds it through the file search, so two threads cannot
// load the same face twice.
std::mutex mutex;
FT_Library library = nullptr;
// Entries are never erased, and a map does not move its nodes, so the references load returns stay
// valid after the lock is released.
std::map<std::pair<Family, std::string>, LoadedFace> faces;

// Returns an empty string when no installed font matches, which load turns into a FontError naming
// the package.
std::string find_file(const FaceSpec& spec) {
  FcInit();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(spec.family));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(spec.style));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_STYLE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::string file;
  if (set) {
    for (int i = 0; i < set->nfont && file.empty(); ++i) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<char*>(path);
    }
    // The path string belongs to the set, so it has to be copied into file before this call.
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return file;
}

const LoadedFace& load(Family family, int weight) {
  const FaceSpec spec = spec_for(family, weight);
  // Keyed by style rather than weight, so 400 and 500 share one entry.
  const auto key = std::make_pair(family, std::string(spec.style));
  std::lock_guard lock(mutex);
  auto found = faces.find(key);
  if (found != faces.end()) return found->second;
  const std::string file = find_file(spec);
  if (file.empty())
    throw FontError(std::string("font \"") + spec.family + " " + spec.style +
                    "\" is not installed (install the Debian package " + spec.package + ")");
  // FreeType starts with the first face that is needed. A failure here or below throws before
  // anything is cached, so a later call tries again.
  if (!library && FT_Init_FreeType(&library) != 0) throw FontError("cannot start the FreeType font engine");
  LoadedFace face;
  if (FT_New_Face(library, file.c_str(), 0, &face.ft) != 0)
    throw FontError("cannot read font file " + file + " (reinstall the Debian package " + spec.package + ")");
  face.cairo = cairo_ft_font_face_create_for_ft_face(face.ft, 0);
  return faces.emplace(key, face).first->second;
}

// cp1252 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Neighbouring glyphs drawn from one family. It holds no scaled font, so measure_text and
// show_text each make their own from the family.
struct Run {
  Family family;
  std::vector<cairo_glyph_t> glyphs;
};

// Makes a font of font.size pixels per em in `family`, which may differ from font.family when a
// glyph is substituted. The caller owns the result and must destroy it.
cairo_scaled_font_t* scaled(const Font& font, Family family) {
  cairo_font_face_t* face = font_face(family, font.weight);
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, font.size, font.size);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  // Without metric hinting advances stay fractional instead of being rounded to whole pixels,
  // which would add up along a text.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_scaled_font_t* result = cairo_scaled_font_create(face, &size, &identity, options);
  cairo_font_options_destroy(options);
  return result;
}

bool is_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

// Lays `text` out from x = 0 on the baseline. Letters in seven-segment text
// come from the fourteen-segment face (same cell width), and glyphs a face
// lacks from B612.
std::vector<Run> layout(const Font& font, const std::u32string& text, double* advance) {
  std::vector<Run> runs;
  // One scaled font per family used in this call, made on first use and destroyed before
  // returning.
  std::map<Family, cairo_scaled_font_t*> fonts;
  auto font_of = [&](Family family) {
    auto& f = fonts[family];
    if (!f) f = scaled(font, family);
    return f;
  };
  double x = 0;
  for (char32_t c : text) {
    // A segment display shows a space as one blank cell, as wide as a digit:
    // the segment faces' own blank of that width is '!' (their space is a
    // narrow gap), so a run of spaces keeps its width in digits.
    if ((font.family == Family::kSegment7 || font.family == Family::kSegment14) && c == U' ') c = U'!';
    Family family = font.family;
    // "12AB3" in seven-segment text becomes three runs: the digits keep their face and the letters
    // switch to the fourteen-segment one.
    if (family == Family::kSegment7 && is_letter(c)) family = Family::kSegment14;
    // This comes after the letter switch, so the face tested is the one that would draw the
    // character.
    if (FT_Get_Char_Index(load(family, font.weight).ft, c) == 0) family = Family::kSans;
    cairo_scaled_font_t* sf = font_of(family);
    // The lock covers just the index lookup, as no other font may be locked until this one is
    // released. The index is looked up in the final family, since glyph numbers differ from face
    // to face.
    FT_Face ft = cairo_ft_scaled_font_lock_face(sf);
    const unsigned long index = ft ? FT_Get_Char_Index(ft, c) : 0;
    cairo_ft_scaled_font_unlock_face(sf);
    cairo_glyph_t glyph{index, x, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(sf, &glyph, 1, &e);
    // A run ends whenever the family changes, because cairo draws a glyph array with a single
    // font.
    if (runs.empty() || runs.back().family != family) runs.push_back({family, {}});
    runs.back().glyphs.push_back(glyph);
    x += e.x_advance;
  }
  for (auto& [family, f] : fonts) cairo_scaled_font_destroy(f);
  *advance = x;
  return runs;
}

}  // namespace

cairo_font_face_t* font_face(Family family, int weight) { return load(family, weight).cairo; }

// Index 0 is FreeType's answer for a character the face lacks. Loads the face if needed, so it can
// throw FontError.
bool has_glyph(Family family, int weight, uint32_t codepoint) {
  return FT_Get_Char_Index(load(family, weight).ft, codepoint) != 0;
}

std::u32string decode_cp1252(const std::string& bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  // The bytes must be unsigned: a signed 0xB0 would be negative and miss its code point U+00B0.
  for (unsigned char b : bytes) {
    if (b >= 0x80 && b < 0xA0) {
      out.push_back(kHigh[b - 0x80] ? kHigh[b - 0x80] : U'\uFFFD');
    } else {
      // Outside 0x80..0x9F a cp1252 byte equals its Unicode code point.
      out.push_back(b);
    }
  }
  return out;
}

std::string to_utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC, the euro sign, becomes E2 82 AC: the top 4 bits, then two groups of 6.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The match is exact and case-sensitive; any other name gets B612.
Family family_for(const std::string& name) { return name == "Quartz" ? Family::kSegment7 : Family::kSans; }

TextExtents measure_text(const Font& font, const std::u32string& text) {
  double advance = 0;
  std::vector<Run> runs = layout(font, text, &advance);
  TextExtents result;
  result.advance = advance;
  // Ascent and descent come from the requested family even if glyphs were substituted, so line
  // height does not change with the text.
  cairo_scaled_font_t* primary = scaled(font, font.family);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(primary, &fe);
  result.ascent = fe.ascent;
  result.descent = fe.descent;
  cairo_scaled_font_destroy(primary);
  bool first = true;
  for (const Run& run : runs) {
    cairo_scaled_font_t* sf = scaled(font, run.family);
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(sf, run.glyphs.data(), static_cast<int>(run.glyphs.size()), &e);
    cairo_scaled_font_destroy(sf);
    // A run of blanks has no ink, and its empty box would otherwise pull the ink extents to the
    // baseline.
    if (e.width <= 0 && e.height <= 0) continue;
    // y grows downward: a bearing of -9 with a height of 11 spans from -9 to 2.
    const double top = e.y_bearing;
    const double bottom = e.y_bearing + e.height;
    // The first run with ink replaces the default extents, and later runs can only widen them.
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
    // layout places glyphs from the origin, so each is moved to the requested baseline point.
    for (cairo_glyph_t& g : run.glyphs) {
      g.x += x;
      g.y += y;
    }
    cairo_scaled_font_t* sf = scaled(font, run.family);
    cairo_set_scaled_font(cr, sf);
    cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    // cairo_set_scaled_font took its own reference, so this releases just ours. The context keeps
    // the last run's font after the call.
    cairo_scaled_font_destroy(sf);
  }
}

}  // namespace art
