// The fonts the panel draws with, found through fontconfig and cached once
// per process. The simulator's font names map to Debian packages:
//   "Quartz"      -> DSEG7 Classic, package fonts-dseg; its letters from
//                    B612 Mono in the same cells (a segment face's letters
//                    do not read as themselves), a space a blank cell
//   "Glass Gauge" -> B612, package fonts-b612; a space as wide as a digit
// Glyphs a face lacks (the degree sign in a segment font, say) are drawn
// from B612, so a text never shows empty boxes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace art {

// A font that is not installed; the message names the Debian package.
struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Family {
  kSegment7,  // seven-segment digits; letters drawn from kSansMono
  kSans,      // B612, the cockpit sans
  kSansMono,  // B612 Mono
  kCaption,   // B612 with a space as wide as a digit: "Glass Gauge"
};

// Weights as the gauge definitions give them (100 light, 400 regular, 500,
// 700 bold); each family uses its nearest face.
struct Font {
  Family family = Family::kSans;
  double size = 12.0;  // pixels per em
  int weight = 400;
};

// The cairo face of `family` at `weight`; throws FontError naming the
// package when the font is not installed.
cairo_font_face_t* font_face(Family family, int weight);

// Whether the face of `family`/`weight` has a glyph for `codepoint`.
bool has_glyph(Family family, int weight, uint32_t codepoint);

// The family that draws the simulator font `name`: "Quartz" the segment
// font, "Glass Gauge" and any unknown name B612 as kCaption. The gauges'
// captions carry a number that a run of spaces pushes out of the box, so
// a caption's space takes a digit's width, as a Quartz space takes a cell.
Family family_for(const std::string& name);

// Text metrics and drawing with glyph fallback to B612. `x`, `y` is the
// left end of the baseline.
struct TextExtents {
  double advance = 0;  // total advance width
  double ascent = 0;   // of the font (not of the glyphs)
  double descent = 0;
  double ink_top = 0;  // ink extents relative to the baseline (top < 0)
  double ink_bottom = 0;
};
TextExtents measure_text(const Font& font, const std::u32string& text);
void show_text(cairo_t* cr, const Font& font, double x, double y, const std::u32string& text);

}  // namespace art
