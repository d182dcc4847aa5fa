// Strings: the font sizes, the text drawn in its box, and the box image
// kept while the text stays.
#include "host/drawing/text_drawing.h"

#include <algorithm>
#include <cmath>

#include "host/core/element_kind.h"
#include "host/drawing/pixel_target.h"
#include "host/drawing/render.h"
#include "host/drawing/renderer_internal.h"
#include "support/bitmaps/colours.h"
#include "support/bitmaps/fonts.h"
#include "support/text/cp1252.h"

namespace host {

namespace {

// Sizes tuned on the fonts' own proportions: Quartz is a fixed-pitch
// segment font whose spaces are blank cells, and a 42-pixel box (the clock's
// lines) gets cells 13.7 pixels wide and digits 17 tall, so that the fields
// "L 09" ":05" ":30" at x 171, 226 and 265 join into one line and a legend's
// run of spaces pushes its trailing digit out of its box; a Glass Gauge box
// gets capitals about 0.4 of its height.
constexpr double kQuartzPerBoxPixel = 0.4;
constexpr double kGlassPerBoxPixel = 0.5;

// A string's line takes the upper part of its box, for every gauge: the
// gauges stack boxes taller than their rows' pitch (36-pixel boxes 25 rows
// apart, the clock's 42-pixel boxes 26 apart) and frame a readout from just
// above its box's top (the airspeed readout's box on rows 138 to 187 in the
// speed box on rows 134 to 176, round the tape's reading row 155). So the
// middle of a digit (segment fonts) or a capital lies a third of the box's
// height below its top.
constexpr double kLineMiddlePerBoxPixel = 1.0 / 3.0;

}  // namespace

double font_size_for(const std::string& font, int box_height) {
  const double h = std::max(1, box_height);
  return font == "Quartz" ? h * kQuartzPerBoxPixel : h * kGlassPerBoxPixel;
}

void draw_string(cairo_t* cr, const Gauge& gauge, const ElementState& state) {
  const Element& e = *state.element;
  const StringParams& s = e.string;
  const double x = e.position.x, y = e.position.y;
  const double w = std::max(0, s.box.width), h = std::max(0, s.box.height);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  const art::Rgb background = art::from_word(s.background);
  if (!(background == art::kBlack)) {
    art::set_colour(cr, background);
    cairo_paint(cr);
  }
  const std::string font_name = s.font ? s.font : "";
  const std::u32string text = decode_cp1252(state.text);
  if (text.empty()) return;
  art::Font font{art::family_for(font_name), font_size_for(font_name, s.box.height), s.weight};
  // Placed by the height of a digit (segment fonts) or a capital, not by the
  // text's own ink, so that fields of one line share a baseline whatever
  // their texts.
  const art::TextExtents reference =
      art::measure_text(font, font.family == art::Family::kSegment7 ? U"8" : U"H");
  const double baseline = y + h * kLineMiddlePerBoxPixel - reference.ink_top / 2;
  art::set_colour(cr, art::from_word(s.foreground));
  try {
    art::show_text(cr, font, x, baseline, text);
  } catch (const art::FontError& err) {
    throw RenderError(gauge_label(gauge) + ": " + err.what());
  }
}

void check_fonts(const Gauge& gauge) {
  for (const ElementState& state : gauge.elements) {
    if (!has_text(*state.element)) continue;
    const char* font = state.element->string.font ? state.element->string.font : "";
    const int weight = state.element->string.weight;
    try {
      if (std::string(font) == "Quartz") {
        art::font_face(art::Family::kSegment7, weight);
        art::font_face(art::Family::kSansMono, weight);
      }
      art::font_face(art::Family::kSans, weight);
    } catch (const art::FontError& e) {
      throw RenderError(gauge_label(gauge) + ": " + e.what());
    }
  }
}

TextBox::~TextBox() {
  if (image_) cairo_surface_destroy(image_);
}

// A string drawn upright (shifted and scaled, not turned) is drawn once into
// its own box image, in the pixels it lands on, and painted from it while its
// text and its place on the pixel grid (the scale, the fraction of a pixel
// its corner falls at) stay; elsewhere it is drawn directly.
void TextBox::draw(cairo_t* cr, const Gauge& gauge, const ElementState& state) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const StringParams& s = state.element->string;
  double x = state.element->position.x, y = state.element->position.y;
  cairo_user_to_device(cr, &x, &y);
  const double width = s.box.width * m.xx, height = s.box.height * m.yy;
  if (!upright(m) || s.box.width <= 0 || s.box.height <= 0 || !(width <= 4096 && height <= 4096) ||
      !(std::fabs(x) < 1e6 && std::fabs(y) < 1e6)) {
    draw_string(cr, gauge, state);
    return;
  }
  const double left = std::floor(x), top = std::floor(y);
  const double fraction_x = x - left, fraction_y = y - top;
  const bool same_place =
      scale_x_ == m.xx && scale_y_ == m.yy && fraction_x_ == fraction_x && fraction_y_ == fraction_y;
  if (!drawn_ || text_ != state.text || !same_place) {
    const int w = int(std::ceil(fraction_x + width)), h = int(std::ceil(fraction_y + height));
    if (image_ != nullptr &&
        (cairo_image_surface_get_width(image_) != w || cairo_image_surface_get_height(image_) != h)) {
      cairo_surface_destroy(image_);
      image_ = nullptr;
    }
    if (image_ == nullptr) image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    drawn_ = false;
    cairo_t* bc = cairo_create(image_);
    cairo_set_operator(bc, CAIRO_OPERATOR_CLEAR);
    cairo_paint(bc);
    cairo_set_operator(bc, CAIRO_OPERATOR_OVER);
    cairo_translate(bc, -left, -top);
    cairo_transform(bc, &m);
    try {
      draw_string(bc, gauge, state);
    } catch (...) {
      cairo_destroy(bc);
      throw;
    }
    cairo_destroy(bc);
    cairo_surface_flush(image_);
    shown_ = shown_runs(image_);
    text_ = state.text;
    drawn_ = true;
    scale_x_ = m.xx, scale_y_ = m.yy, fraction_x_ = fraction_x, fraction_y_ = fraction_y;
  }
  // At whole device pixels: on a plain target only its shown pixels are blended, in place.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (const std::optional<PixelTarget> target = PixelTarget::upright(cr)) {
    target->blend(image_, shown_, int(left), int(top));
    cairo_restore(cr);
    return;
  }
  cairo_set_source_surface(cr, image_, left, top);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace host
