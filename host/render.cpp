#include "render.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "art.h"
#include "layout.h"

namespace host {

struct Renderer::Picture {
  int width = 0;
  int height = 0;
  int bits = 0;
  cairo_surface_t* image = nullptr;    // black transparent
  cairo_surface_t* glass = nullptr;    // alpha mask: 1 where the glass colour is
  cairo_surface_t* marking = nullptr;  // the window's own marks: neither black nor glass

  ~Picture() {
    for (cairo_surface_t* s : {image, glass, marking}) {
      if (s) cairo_surface_destroy(s);
    }
  }
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Finite and bounded, so that no transformation goes wild.
double finite(double value, double limit = 1e6) {
  if (std::isnan(value)) return 0.0;
  return std::fmax(-limit, std::fmin(limit, value));
}

cairo_surface_t* make_surface(const art::Image& image, int mode) {
  // mode 0: picture, 1: glass mask, 2: window marking.
  const cairo_format_t format = mode == 1 ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32;
  cairo_surface_t* s = cairo_image_surface_create(format, image.width, image.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const art::Rgb c = image.at(x, y);
      const bool black = c == art::kBlack;
      const bool glass = c == art::kGlass;
      if (mode == 1) {
        data[static_cast<size_t>(y) * stride + x] = glass ? 255 : 0;
        continue;
      }
      const bool shown = mode == 0 ? !black : !(black || glass);
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      row[x] = shown ? (0xFF000000u | (c.r << 16) | (c.g << 8) | c.b) : 0u;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// A new picture of `width` x `height` units at `scale`. Cairo's images hold
// at most 32767 pixels a side; the area is bounded too, well above a panel
// spread over several large screens (three 4K screens are 25 million pixels),
// so that a mistyped size cannot take gigabytes.
constexpr double kMaxPicturePixels = 64.0 * 1024 * 1024;  // 256 MiB at 4 bytes a pixel

cairo_surface_t* new_picture(double width, double height, double scale) {
  const double w = std::max(1.0, std::round(width * scale)), h = std::max(1.0, std::round(height * scale));
  if (w > 32767 || h > 32767 || w * h > kMaxPicturePixels) {
    char size[64];
    std::snprintf(size, sizeof size, "%.0fx%.0f", w, h);
    throw RenderError(std::string("the picture would be ") + size + " pixels; at most 32767 a side and " +
                      std::to_string(static_cast<int64_t>(kMaxPicturePixels)) +
                      " pixels in all (choose a smaller size or scale)");
  }
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
}

std::string gauge_label(const Gauge& gauge) { return gauge.name.empty() ? std::string("gauge") : gauge.name; }

art::NeedleScale needle_scale(const Element& e) {
  art::NeedleScale scale{static_cast<double>(e.position.x), static_cast<double>(e.position.y), {}};
  const uint32_t points = std::min<uint32_t>(e.needle.points, kMaxNeedlePoints);
  for (uint32_t i = 0; i < points; ++i) {
    const NeedlePoint& p = e.needle.table[i];
    scale.table.push_back({static_cast<double>(p.x), static_cast<double>(p.y), p.value});
  }
  return scale;
}

// Sizes tuned on the fonts' own proportions: Quartz is a fixed-pitch
// segment font whose spaces are blank cells, and a 42-pixel box (the clock's
// lines) gets cells 13.7 pixels wide and digits 17 tall, so that the fields
// "L 09" ":05" ":30" at x 171, 226 and 265 join into one line and a legend's
// run of spaces pushes its trailing digit out of its box; a Glass Gauge box
// gets capitals about 0.4 of its height.
constexpr double kQuartzPerBoxPixel = 0.4;
constexpr double kGlassPerBoxPixel = 0.5;

}  // namespace

double font_size_for(const std::string& font, int box_height) {
  const double h = std::max(1, box_height);
  return font == "Quartz" ? h * kQuartzPerBoxPixel : h * kGlassPerBoxPixel;
}

std::vector<BitmapUse> bitmaps_needed(const Gauge& gauge) {
  std::vector<BitmapUse> uses;
  for (const ElementState& state : gauge.elements) {
    const Element& e = *state.element;
    const int i = state.index;
    switch (e.kind) {
      case kStaticImage: uses.push_back({e.bitmap, i, i == 1 ? "background" : "image"}); break;
      case kNeedle: uses.push_back({e.bitmap, i, "needle"}); break;
      case kSlider: uses.push_back({e.bitmap, i, "image"}); break;
      case kIcon:
        for (uint32_t f = 0; f < std::max<uint32_t>(1, e.icon.frames); ++f)
          uses.push_back({e.bitmap + f, i, "frame", f > 0});
        break;
      case kMovingImage:
        uses.push_back({e.bitmap, i, "strip"});
        uses.push_back({e.bitmap + 1, i, "window"});
        break;
      case kSprite:
        uses.push_back({e.bitmap, i, "texture"});
        uses.push_back({e.bitmap + 1, i, "window"});
        break;
      case kString: break;
    }
  }
  return uses;
}

std::string bitmap_folder(const Gauge& gauge) {
  const std::filesystem::path module(gauge.path);
  return (module.parent_path() / gauge.name).string();
}

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

const art::BitmapList* Renderer::bitmap_list(const Gauge& gauge, const std::string& folder) {
  auto found = lists_.find(folder);
  if (found == lists_.end()) {
    const std::string path = folder + "/" + art::kBitmapListName;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
      found = lists_.emplace(folder, std::nullopt).first;
    } else {
      try {
        found = lists_.emplace(folder, art::read_bitmap_list(path)).first;
      } catch (const art::BmpError& e) {
        throw RenderError(gauge_label(gauge) + ": " + e.what());
      }
    }
  }
  return found->second ? &*found->second : nullptr;
}

const Renderer::Picture& Renderer::picture(const Gauge& gauge, uint32_t id) {
  const std::string folder = bitmap_folder(gauge);
  const std::string path = folder + "/" + art::bitmap_file_name(id);
  auto found = pictures_.find(path);
  if (found != pictures_.end()) return *found->second;
  const art::BitmapList* list = bitmap_list(gauge, folder);
  art::Image image;
  try {
    image = art::read_bmp(path);
  } catch (const art::BmpError& e) {
    throw RenderError(gauge_label(gauge) + ": " + e.what());
  }
  if (list) {
    // A bitmap replaced by hand must still be the one the module was drawn for.
    const auto listed = list->find(id);
    if (listed == list->end())
      throw RenderError(gauge_label(gauge) + ": " + path + " is not in the module's bitmap list " + folder +
                        "/" + art::kBitmapListName);
    const art::BitmapSize want = listed->second;
    const bool same_size = image.width == want.width && image.height == want.height;
    if (!same_size || image.bits != want.bits) {
      auto describe = [&](int w, int h, int bits) {
        std::string text;
        if (!same_size) text = std::to_string(w) + "x" + std::to_string(h);
        if (image.bits != want.bits) text += (text.empty() ? "" : " ") + std::to_string(bits) + "-bit";
        return text;
      };
      throw RenderError(gauge_label(gauge) + ": " + path + " is " +
                        describe(image.width, image.height, image.bits) + ", the module's bitmap is " +
                        describe(want.width, want.height, want.bits));
    }
  }
  auto p = std::make_unique<Picture>();
  p->width = image.width;
  p->height = image.height;
  p->bits = image.bits;
  p->image = make_surface(image, 0);
  p->glass = make_surface(image, 1);
  p->marking = make_surface(image, 2);
  return *pictures_.emplace(path, std::move(p)).first->second;
}

const Renderer::Picture* Renderer::optional_frame(const Gauge& gauge, uint32_t id) {
  const std::string folder = bitmap_folder(gauge);
  const std::string path = folder + "/" + art::bitmap_file_name(id);
  if (left_out_.contains(path)) return nullptr;
  if (!pictures_.contains(path)) {
    // Left out when the module's own list does not name it; a listed frame
    // whose file is gone is a broken module, reported as any bitmap is.
    const art::BitmapList* list = bitmap_list(gauge, folder);
    std::error_code error;
    const bool left_out = list ? !list->contains(id) && !std::filesystem::exists(path, error)
                               : !std::filesystem::exists(path, error);
    if (left_out) {
      left_out_.insert(path);
      return nullptr;
    }
  }
  return &picture(gauge, id);
}

void Renderer::prepare(Gauge& gauge) {
  if (gauge.elements.empty()) throw RenderError(gauge_label(gauge) + ": the gauge has no elements to draw");
  for (const BitmapUse& use : bitmaps_needed(gauge)) {
    if (use.optional) {
      optional_frame(gauge, use.id);
      continue;
    }
    const Picture& p = picture(gauge, use.id);
    if (use.element == 1 && std::string(use.role) == "background") {
      gauge.width = p.width;
      gauge.height = p.height;
    }
  }
  for (const ElementState& state : gauge.elements) {
    if (state.element->kind != kString) continue;
    const char* font = state.element->string.font ? state.element->string.font : "";
    const int weight = state.element->string.weight;
    try {
      if (std::string(font) == "Quartz") {
        art::font_face(art::Family::kSegment7, weight);
        art::font_face(art::Family::kSegment14, weight);
      }
      art::font_face(art::Family::kSans, weight);
    } catch (const art::FontError& e) {
      throw RenderError(gauge_label(gauge) + ": " + e.what());
    }
  }
}

void Renderer::draw(cairo_t* cr, Gauge& gauge) {
  prepare(gauge);
  for (const ElementState& state : gauge.elements) {
    if (state.hidden()) continue;
    cairo_save(cr);
    draw_element(cr, gauge, state);
    cairo_restore(cr);
  }
}

Size Renderer::drawn_size(Gauge& gauge) {
  prepare(gauge);
  // The background, and below and right of it whatever upright bitmap
  // reaches past its edges (a slider at rest, an icon, a window).
  int width = gauge.width, height = gauge.height;
  for (const ElementState& state : gauge.elements) {
    const Element& e = *state.element;
    const bool upright = e.kind == kStaticImage || e.kind == kIcon || e.kind == kSlider ||
                         e.kind == kMovingImage || e.kind == kSprite;
    if (!upright || e.position.x > 16384 || e.position.y > 16384) continue;
    const Picture& p = picture(gauge, e.kind == kMovingImage || e.kind == kSprite ? e.bitmap + 1 : e.bitmap);
    width = std::max(width, e.position.x + p.width);
    height = std::max(height, e.position.y + p.height);
  }
  return {width, height};
}

cairo_surface_t* Renderer::draw_gauge(Gauge& gauge, double scale) {
  if (!(scale > 0) || scale > 16) throw RenderError("scale must be above 0 and at most 16");
  const Size size = drawn_size(gauge);
  cairo_surface_t* surface = new_picture(size.width, size.height, scale);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  try {
    draw(cr, gauge);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_destroy(cr);
  return surface;
}

// How bitmaps drawn upright are sampled: pixel for pixel where the drawing
// stands at a whole-number scale (1, 2, 3 ...), filtered at any other scale
// (a panel drawn at 0.5, a gauge placed at another size) so that thin lines
// and small legends do not drop out.
static cairo_filter_t upright_filter(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  auto whole = [](double f) { return f > 0.5 && std::fabs(f - std::round(f)) < 1e-9; };
  return m.xy == 0 && m.yx == 0 && whole(m.xx) && whole(m.yy) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD;
}

// Paints `p` at (x, y) with its black transparent.
static void paint_at(cairo_t* cr, const Renderer::Picture& p, double x, double y) {
  cairo_set_source_surface(cr, p.image, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr), upright_filter(cr));
  cairo_paint(cr);
}

void Renderer::draw_through_window(cairo_t* cr, const Gauge& gauge, const ElementState& state,
                                   cairo_matrix_t& place, bool smooth) {
  const Element& e = *state.element;
  const Picture& moving = picture(gauge, e.bitmap);
  const Picture& window = picture(gauge, e.bitmap + 1);
  const double wx = e.position.x, wy = e.position.y;
  cairo_push_group(cr);
  cairo_save(cr);
  cairo_transform(cr, &place);
  cairo_set_source_surface(cr, moving.image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), smooth ? CAIRO_FILTER_GOOD : upright_filter(cr));
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pop_group_to_source(cr);
  cairo_pattern_t* glass = cairo_pattern_create_for_surface(window.glass);
  cairo_matrix_t at_window;
  cairo_matrix_init_translate(&at_window, -wx, -wy);
  cairo_pattern_set_matrix(glass, &at_window);
  cairo_pattern_set_filter(glass, upright_filter(cr));
  cairo_mask(cr, glass);
  cairo_pattern_destroy(glass);
  cairo_set_source_surface(cr, window.marking, wx, wy);
  cairo_pattern_set_filter(cairo_get_source(cr), upright_filter(cr));
  cairo_paint(cr);
}

void Renderer::draw_element(cairo_t* cr, const Gauge& gauge, const ElementState& state) {
  const Element& e = *state.element;
  const double x = e.position.x, y = e.position.y;
  switch (e.kind) {
    case kStaticImage: paint_at(cr, picture(gauge, e.bitmap), x, y); break;
    case kSlider: {
      const int dx = art::whole_pixels(finite(state.x) * e.slider.scale_x);
      const int dy = art::whole_pixels(finite(state.y) * e.slider.scale_y);
      paint_at(cr, picture(gauge, e.bitmap), x + dx, y + dy);
      break;
    }
    case kIcon: {
      const uint32_t frame = art::icon_frame(state.value, std::max<uint32_t>(1, e.icon.frames));
      const Picture* p = frame == 0 ? &picture(gauge, e.bitmap) : optional_frame(gauge, e.bitmap + frame);
      if (p) paint_at(cr, *p, x, y);  // a frame left out shows nothing
      break;
    }
    case kNeedle: {
      const Picture& p = picture(gauge, e.bitmap);
      const double angle = needle_scale(e).angle(state.value);
      // The pivot pixel of the bitmap lies on the pivot pixel of the gauge.
      cairo_translate(cr, x + 0.5, y + 0.5);
      cairo_rotate(cr, angle * kPi / 180.0);
      cairo_set_source_surface(cr, p.image, -(e.offset.x + 0.5), -(e.offset.y + 0.5));
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);  // bilinear; box-filtered when small
      cairo_paint(cr);
      break;
    }
    case kMovingImage: {
      const Picture& strip = picture(gauge, e.bitmap);
      const Picture& window = picture(gauge, e.bitmap + 1);
      const MovingParams& m = e.moving;
      const int dx = art::whole_pixels(
          art::strip_offset(state.x, m.range_x[0], m.range_x[1], strip.width, window.width));
      const int dy = art::whole_pixels(
          art::strip_offset(state.y, m.range_y[0], m.range_y[1], strip.height, window.height));
      cairo_matrix_t place;
      cairo_matrix_init_translate(&place, x + dx, y + dy);
      draw_through_window(cr, gauge, state, place, false);
      break;
    }
    case kSprite: {
      const Picture& texture = picture(gauge, e.bitmap);
      const SpriteParams& s = e.sprite;
      // The texture's centre lies on the texture-centre point (position plus
      // offset); the texture is shifted from there by the x and y values and
      // the whole is turned about that fixed point, so the shift runs along
      // the turned texture's own axes. Positive rotation is anticlockwise on
      // the screen.
      const double shift_x = finite(finite(state.x) * s.scale_x);
      const double shift_y = finite(finite(state.y) * s.scale_y);
      const double turn = std::fmod(finite(state.rot, 1e12) * s.scale_rot, 360.0);
      cairo_matrix_t place;
      cairo_matrix_init_translate(&place, x + e.offset.x + 0.5, y + e.offset.y + 0.5);
      cairo_matrix_rotate(&place, -(std::isfinite(turn) ? turn : 0.0) * kPi / 180.0);
      cairo_matrix_translate(&place, shift_x, shift_y);
      // The texture scale (1 in every definition) stretches the texture about its centre.
      auto stretch = [](float f) { return std::isfinite(f) && f > 0.0F && f <= 64.0F ? double(f) : 1.0; };
      cairo_matrix_scale(&place, stretch(s.texture_scale_x), stretch(s.texture_scale_y));
      cairo_matrix_translate(&place, -texture.width / 2.0, -texture.height / 2.0);
      draw_through_window(cr, gauge, state, place, true);
      break;
    }
    case kString: draw_string(cr, gauge, state); break;
  }
}

void Renderer::draw_string(cairo_t* cr, const Gauge& gauge, const ElementState& state) {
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
  const std::u32string text = art::decode_cp1252(state.text);
  if (text.empty()) return;
  art::Font font{art::family_for(font_name), font_size_for(font_name, s.box.height), s.weight};
  // Centre on the height of a digit (segment fonts) or a capital, so that
  // fields of one line share a baseline whatever their texts.
  const art::TextExtents reference = art::measure_text(font, font.family == art::Family::kSans ? U"H" : U"8");
  const double baseline = y + h / 2 - reference.ink_top / 2;
  art::set_colour(cr, art::from_word(s.foreground));
  try {
    art::show_text(cr, font, x, baseline, text);
  } catch (const art::FontError& err) {
    throw RenderError(gauge_label(gauge) + ": " + err.what());
  }
}

cairo_surface_t* draw_panel(Renderer& renderer, Host& host, const PanelWindow& window,
                            const std::string& file, double scale, std::vector<std::string>* problems) {
  if (!(scale > 0) || scale > 16) throw RenderError("scale must be above 0 and at most 16");
  struct Placed {
    const Placement* placement;
    Gauge* gauge;
  };
  std::vector<Placed> placed;
  int right = 1, bottom = 1;
  for (const Placement& p : window.gauges) {
    Gauge* gauge = nullptr;
    for (const auto& g : host.gauges()) {
      if (g->name == p.module) gauge = g.get();
    }
    if (!gauge) continue;  // reported when it failed to load
    try {
      renderer.prepare(*gauge);
    } catch (const RenderError& e) {
      problems->push_back(file + ":" + std::to_string(p.line) + ": " + p.module + " left out: " + e.what());
      continue;
    }
    placed.push_back({&p, gauge});
    right = std::max(right, p.x + (p.width ? p.width : gauge->width));
    bottom = std::max(bottom, p.y + (p.height ? p.height : gauge->height));
  }
  const int w = window.width ? window.width : right;
  const int h = window.height ? window.height : bottom;
  cairo_surface_t* surface = nullptr;
  try {
    surface = new_picture(w, h, scale);
  } catch (const RenderError& e) {
    throw RenderError(file + ": " + e.what());
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, window.background[0] / 255.0, window.background[1] / 255.0,
                       window.background[2] / 255.0);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  for (const Placed& item : placed) {
    const Placement& p = *item.placement;
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    if (p.width && p.height && item.gauge->width && item.gauge->height)
      cairo_scale(cr, double(p.width) / item.gauge->width, double(p.height) / item.gauge->height);
    try {
      renderer.draw(cr, *item.gauge);
    } catch (const RenderError& e) {
      problems->push_back(file + ":" + std::to_string(p.line) + ": " + p.module + " left out: " + e.what());
    }
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  return surface;
}

void write_png(cairo_surface_t* surface, const std::string& path) {
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    throw RenderError(path + ": cannot write PNG (" + cairo_status_to_string(status) + ")");
}

}  // namespace host
