// The renderer: gauges prepared once (their bitmaps and string boxes), drawn
// whole or one element at a time through the table of element kinds, the
// box each element can touch, and a gauge alone in a picture of its own.
#include "host/drawing/render.h"

#include <algorithm>
#include <filesystem>

#include "host/core/element_kind.h"
#include "host/drawing/element_drawing.h"
#include "host/drawing/renderer_internal.h"

namespace host {

// Members are built in the order the class declares them, so fast_ and grid_ must stay declared
// ahead of turned_, which takes both.
Renderer::Renderer(Paths paths) : fast_(paths == Paths::kFast), grid_(fast_), turned_(fast_, grid_) {}
// Defined here, where PreparedGauge is a complete type, because destroying the map's unique_ptrs
// needs its definition.
Renderer::~Renderer() = default;

std::string bitmap_folder(const Gauge& gauge) {
  const std::filesystem::path module(gauge.path);
  return (module.parent_path() / gauge.name).string();
}

// Finds the entry by identity, then compares it with the gauge's present header, element count and
// path. A mismatch gives null, which makes prepare build the entry anew.
PreparedGauge* Renderer::prepared(const Gauge& gauge) {
  auto found = prepared_.find(gauge.identity.token());
  if (found == prepared_.end()) return nullptr;
  PreparedGauge& p = *found->second;
  // The same gauge with another definition (one built by hand and changed).
  if (p.header != gauge.header || p.element_count != gauge.elements.size() || p.path != gauge.path)
    return nullptr;
  return &p;
}

void Renderer::forget_gone() {
  // An expired weak_ptr keeps its place under owner_less, so dead entries can stay in the map
  // without upsetting its order until they are erased here.
  std::erase_if(prepared_, [](const auto& entry) { return entry.first.expired(); });
}

Size Renderer::background_size(const Gauge& gauge) {
  const PreparedGauge* ready = prepared(gauge);
  return ready != nullptr ? ready->background : Size{0, 0};
}

void Renderer::prepare(Gauge& gauge) {
  if (prepared(gauge) != nullptr) return;
  forget_gone();
  if (gauge.elements.empty()) throw RenderError(gauge_label(gauge) + ": the gauge has no elements to draw");
  // Everything is gathered in a local object and stored only at the end, so a bitmap or font that
  // throws leaves no half-prepared entry behind.
  auto ready = std::make_unique<PreparedGauge>();
  ready->header = gauge.header;
  ready->path = gauge.path;
  ready->label = gauge_label(gauge);
  ready->element_count = gauge.elements.size();
  const std::string folder = bitmap_folder(gauge);
  ready->list = bitmaps_.list(gauge, folder);
  for (const BitmapUse& use : bitmaps_needed(gauge)) {
    if (use.optional) {
      ready->bitmaps[use.id] = bitmaps_.optional_frame(gauge, folder, *ready->list, use.id);
      continue;
    }
    const std::shared_ptr<const Bitmap> p = bitmaps_.bitmap(gauge, folder, *ready->list, use.id);
    ready->bitmaps[use.id] = p;
    // Only the first element of the chain can set the gauge's own size, and only when its bitmap
    // serves as the background.
    if (use.element == 1 && std::string(use.role) == "background") {
      ready->background = {p->width, p->height};
    }
  }
  check_fonts(gauge);
  // One entry for each element, null where it has no text, so that `texts` lines up with the
  // gauge's elements by index.
  for (const ElementState& state : gauge.elements)
    ready->texts.push_back(has_text(*state.element) ? std::make_unique<TextBox>() : nullptr);
  // This also replaces an entry kept for an earlier definition of the same gauge, so references to
  // the old one end here.
  prepared_[gauge.identity.token()] = std::move(ready);
  grid_.forget_orphaned();
}

// The pointer needs no test: prepare either throws or leaves an entry that prepared() accepts. The
// reference holds until the gauge is prepared anew or forgotten.
PreparedGauge& Renderer::ready(Gauge& gauge) {
  prepare(gauge);
  return *prepared(gauge);
}

void Renderer::draw(cairo_t* cr, Gauge& gauge) {
  const PreparedGauge& ready_gauge = ready(gauge);
  for (const ElementState& state : gauge.elements) {
    if (state.hidden()) continue;
    // Each element gets its own saved state, so a clip or matrix it sets does not carry over to
    // the next.
    cairo_save(cr);
    draw_one(cr, ready_gauge, gauge, state);
    cairo_restore(cr);
  }
}

void Renderer::draw_element(cairo_t* cr, Gauge& gauge, const ElementState& state) {
  const PreparedGauge& ready_gauge = ready(gauge);
  cairo_save(cr);
  draw_one(cr, ready_gauge, gauge, state);
  cairo_restore(cr);
}

// Looks up the element's kind, lets it work out the bitmap and placement for the current values,
// and draws with that. element_box and element_outline call the same place(), so what they measure
// follows what is drawn.
void Renderer::draw_one(cairo_t* cr, const PreparedGauge& ready_gauge, const Gauge& gauge,
                        const ElementState& state) {
  const KindDrawing& kind = KindDrawing::of(*state.element);
  const ElementDrawing d{gauge, ready_gauge, grid_, turned_, fast_};
  kind.draw(d, cr, state, kind.place(ready_gauge, state));
}

bool Renderer::moves_within(const Element& e) { return KindDrawing::of(e).moving_part; }

// Filters reach past a picture's edges (bilinear by a pixel, box filters
// of a shrunk picture by up to two); elements are measured this much wider.
constexpr int kFilterMargin = 3;

// Takes the kind's extent in gauge units, carries its four corners through the matrix and boxes
// them in whole pixels. The whole target is the fallback when the extent has no bounds or lands
// too far out.
PixelBox Renderer::element_box(cairo_t* cr, Gauge& gauge, const ElementState& state, bool moving_part) {
  const PreparedGauge& ready_gauge = ready(gauge);
  cairo_surface_t* target = cairo_get_target(cr);
  const PixelBox everything{0, 0, cairo_image_surface_get_width(target),
                            cairo_image_surface_get_height(target)};
  const KindDrawing& kind = KindDrawing::of(*state.element);
  const Extent extent = kind.extent(state, kind.place(ready_gauge, state), moving_part);
  if (extent.anywhere) return everything;
  const double left = extent.left, top = extent.top, right = extent.right, bottom = extent.bottom;
  if (right <= left || bottom <= top) return {};
  double x_min = 1e300, y_min = 1e300, x_max = -1e300, y_max = -1e300;
  const double corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  // All four corners are needed because under a turned matrix any of them can be the outermost.
  for (const auto& corner : corners) {
    double cx = corner[0], cy = corner[1];
    cairo_user_to_device(cr, &cx, &cy);
    x_min = std::min(x_min, cx), x_max = std::max(x_max, cx);
    y_min = std::min(y_min, cy), y_max = std::max(y_max, cy);
  }
  // Coordinates beyond a million pixels are kept away from the int conversions below; the whole
  // target is a larger answer but still covers the element.
  if (!(x_min > -1e6 && y_min > -1e6 && x_max < 1e6 && y_max < 1e6)) return everything;
  // Edges round outwards before the margin is added: 10.2 to 20.5 becomes 10 to 21, then 7 to 24,
  // a box 17 pixels wide.
  const int x0 = static_cast<int>(std::floor(x_min)) - kFilterMargin;
  const int y0 = static_cast<int>(std::floor(y_min)) - kFilterMargin;
  const int x1 = static_cast<int>(std::ceil(x_max)) + kFilterMargin;
  const int y1 = static_cast<int>(std::ceil(y_max)) + kFilterMargin;
  return meet({x0, y0, x1 - x0, y1 - y0}, everything);
}

Renderer::Outline Renderer::element_outline(Gauge& gauge, const ElementState& state) {
  const PreparedGauge& ready_gauge = ready(gauge);
  const KindDrawing& kind = KindDrawing::of(*state.element);
  const BitmapPlace at = kind.place(ready_gauge, state);
  const Extent extent = kind.extent(state, at, false);
  Outline outline{extent.left, extent.top, extent.right, extent.bottom, extent.anywhere};
  // Without a bitmap, or with an angle that is not finite, there are no corners to give; the box
  // stands alone and has_picture stays false.
  if (at.bitmap == nullptr || !std::isfinite(at.angle)) return outline;
  const double w = at.bitmap->width, h = at.bitmap->height;
  const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (size_t i = 0; i < 4; ++i) {
    double x = corners[i][0], y = corners[i][1];
    // The placement matrix takes bitmap pixels to gauge pixels, so a turned needle's corners come
    // out turned.
    cairo_matrix_transform_point(&at.place, &x, &y);
    outline.corners[i] = {x, y};
  }
  outline.has_picture = true;
  return outline;
}

Size Renderer::drawn_size(Gauge& gauge) {
  const PreparedGauge& ready_gauge = ready(gauge);
  // The background, and below and right of it whatever upright bitmap
  // reaches past its edges (a slider at rest, an icon, a window).
  const Size own = ready_gauge.background;
  int width = own.width, height = own.height;
  for (const ElementState& state : gauge.elements) {
    const Element& e = *state.element;
    const int upright = KindDrawing::of(e).upright;
    // Kinds without an upright bitmap do not count, nor do elements placed beyond 16384, which
    // would otherwise blow up the picture.
    if (upright == KindDrawing::kNone || e.position.x > 16384 || e.position.y > 16384) continue;
    // `upright` is an offset from the element's bitmap id: 1 would select the bitmap after it. On
    // a 100x100 background, a 30 pixel wide bitmap at x 90 widens the gauge to 120.
    const Bitmap& p = ready_gauge.bitmap(e.bitmap + upright);
    width = std::max(width, e.position.x + p.width);
    height = std::max(height, e.position.y + p.height);
  }
  return {width, height};
}

cairo_surface_t* Renderer::draw_gauge(Gauge& gauge, double scale) {
  check_scale(scale);
  const Size size = drawn_size(gauge);
  // An unfit size throws here, before there is anything to free.
  cairo_surface_t* surface = new_picture(size.width, size.height, scale);
  cairo_t* cr = cairo_create(surface);
  // A new ARGB32 image starts clear, so black is painted first to make the picture opaque where no
  // element draws.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  // Cairo objects do not free themselves, so when draw throws both are released before the error
  // goes on. On success only the context is, and the surface passes to the caller.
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

}  // namespace host
