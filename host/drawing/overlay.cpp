#include "host/drawing/overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>

#include "host/drawing/layout.h"
#include "support/bitmaps/colours.h"
#include "support/bitmaps/fonts.h"
#include "support/text/cp1252.h"

namespace host {
namespace {

// A box of device pixels, x0 ≤ x < x1 and y0 ≤ y < y1.
struct Span {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  bool meets(const Span& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool holds(const Span& o) const { return x0 <= o.x0 && o.x1 <= x1 && y0 <= o.y0 && o.y1 <= y1; }
};

// Gauge pixels to device pixels, under the matrix a gauge is drawn with.
struct Device {
  cairo_matrix_t to_device;
  std::array<double, 2> point(double x, double y) const {
    cairo_matrix_transform_point(&to_device, &x, &y);
    return {x, y};
  }
  // The whole device pixels a box of gauge pixels covers, at least one.
  Span box(double left, double top, double right, double bottom) const {
    const auto a = point(left, top), b = point(right, bottom);
    Span s{std::round(std::min(a[0], b[0])), std::round(std::min(a[1], b[1])),
           std::round(std::max(a[0], b[0])), std::round(std::max(a[1], b[1]))};
    s.x1 = std::max(s.x1, s.x0 + 1), s.y1 = std::max(s.y1, s.y0 + 1);
    return s;
  }
};

// The labels of the marks, placed and drawn once every gauge is marked, over
// all the marks: each by its mark's box, inside its corners where it fits
// there, else beside it, at the first place that lies on the target and
// covers neither a label placed before nor a rectangle's edge; failing
// that, the first that covers no label; failing that, the first on the
// target. Rectangles' labels are placed
// first and take the bottom corners first, elements' the top, so that the
// two meet less.
class Labels {
 public:
  explicit Labels(Span bounds) : bounds_(bounds) {}

  void add(const Span& anchor, const std::string& text, art::Rgb ink, art::Rgb ground, bool rect) {
    (rect ? rects_ : elements_).push_back({anchor, decode_cp1252(text), ink, ground, rect});
  }
  // Keeps the edges of a rectangle's outline (two pixels wide) clear where it can.
  void avoid(const Span& s) {
    edges_.insert(edges_.end(), {{s.x0, s.y0, s.x1, s.y0 + 2},
                                 {s.x0, s.y1 - 2, s.x1, s.y1},
                                 {s.x0, s.y0, s.x0 + 2, s.y1},
                                 {s.x1 - 2, s.y0, s.x1, s.y1}});
  }

  void draw(cairo_t* cr) const {
    std::vector<Span> placed;
    for (const std::vector<Label>* labels : {&rects_, &elements_}) {
      for (const Label& l : *labels) placed.push_back(draw(cr, l, place(l, placed)));
    }
  }

 private:
  struct Label {
    Span anchor;
    std::u32string text;
    art::Rgb ink, ground;
    bool rect;
  };
  static art::Font font() { return {art::Family::kSansMono, kOverlayLabelSize, 400}; }

  Span place(const Label& l, const std::vector<Span>& placed) const {
    const art::TextExtents size = art::measure_text(font(), l.text);
    const double w = std::ceil(size.advance) + 4, h = std::ceil(size.ascent + size.descent) + 2;
    const Span& a = l.anchor;
    const bool inside = w + 4 <= a.width() && h + 4 <= a.height();
    const std::array<double, 2> top_left{a.x0 + 2, a.y0 + 2}, top_right{a.x1 - 2 - w, a.y0 + 2},
        bottom_left{a.x0 + 2, a.y1 - 2 - h}, bottom_right{a.x1 - 2 - w, a.y1 - 2 - h},
        above{a.x0, a.y0 - h - 1}, below{a.x0, a.y1 + 1}, right{a.x1 + 1, a.y0}, left{a.x0 - w - 1, a.y0},
        higher{a.x0, a.y0 - 2 * h - 2}, lower{a.x0, a.y1 + h + 2};
    std::vector<std::array<double, 2>> places;
    if (inside && l.rect) places = {bottom_left, top_left, bottom_right, top_right};
    if (inside && !l.rect) places = {top_left, top_right, bottom_left, bottom_right};
    if (l.rect)
      places.insert(places.end(), {below, above, right, left, lower, higher});
    else
      places.insert(places.end(), {above, right, below, left, higher, lower});
    std::vector<Span> spans;
    for (const auto& at : places) {
      const Span s{at[0], at[1], at[0] + w, at[1] + h};
      if (bounds_.holds(s)) spans.push_back(s);
    }
    if (spans.empty()) return {places[0][0], places[0][1], places[0][0] + w, places[0][1] + h};
    auto clear_of = [](const std::vector<Span>& others) {
      return [&others](const Span& s) {
        return std::none_of(others.begin(), others.end(), [&](const Span& o) { return o.meets(s); });
      };
    };
    for (const Span& s : spans) {
      if (clear_of(placed)(s) && clear_of(edges_)(s)) return s;
    }
    for (const Span& s : spans) {
      if (clear_of(placed)(s)) return s;
    }
    return spans.front();
  }

  // Draws a label at `where`, on a ground that keeps it legible over any picture.
  static Span draw(cairo_t* cr, const Label& l, const Span& where) {
    cairo_rectangle(cr, where.x0, where.y0, where.width(), where.height());
    cairo_set_source_rgba(cr, l.ground.r / 255.0, l.ground.g / 255.0, l.ground.b / 255.0, 0.85);
    cairo_fill(cr);
    art::set_colour(cr, l.ink);
    const art::TextExtents size = art::measure_text(font(), l.text);
    art::show_text(cr, font(), where.x0 + 2, where.y0 + 1 + std::round(size.ascent), l.text);
    return where;
  }

  Span bounds_;
  std::vector<Label> rects_, elements_;
  std::vector<Span> edges_;
};

constexpr art::Rgb kLabelGround{12, 12, 16};
constexpr art::Rgb kRectInk{255, 255, 255};
constexpr double kCrossArm = 5;  // device pixels each side of a pivot or centre

// The middle of the gauge pixel a definition names (a needle's pivot, a
// sprite's texture centre), as drawing places it.
std::array<double, 2> pixel_centre(double x, double y) { return {x + 0.5, y + 0.5}; }

std::array<double, 2> needle_pivot(const Element& e) { return pixel_centre(e.position.x, e.position.y); }

// An element with its values at rest: 0, a needle at its table's first value.
ElementState at_rest(const ElementState& state) {
  ElementState rest{state.element, state.index};
  const Element& e = *state.element;
  if (e.kind == kNeedle && e.needle.points > 0) rest.value = e.needle.table[0].value;
  return rest;
}

// An element's box at rest in gauge pixels (a needle's reach about its
// pivot); empty when it has none.
OverlayArea element_area(Renderer& renderer, Gauge& gauge, const ElementState& state) {
  const Renderer::Outline o = renderer.element_outline(gauge, at_rest(state));
  if (state.element->kind != kNeedle)
    return o.anywhere ? OverlayArea{} : OverlayArea{o.left, o.top, o.right, o.bottom};
  const auto [px, py] = needle_pivot(*state.element);
  double reach = 0;
  for (const auto& c : o.corners) {
    if (o.has_picture) reach = std::max(reach, std::hypot(c[0] - px, c[1] - py));
  }
  return {px - reach, py - reach, px + reach, py + reach};
}

void stroke_box(cairo_t* cr, const Span& s) {
  cairo_rectangle(cr, s.x0 + 0.5, s.y0 + 0.5, s.width() - 1, s.height() - 1);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// A cross of one-pixel lines through the device pixel holding `at`; its span.
Span cross(cairo_t* cr, std::array<double, 2> at) {
  const double x = std::floor(at[0]) + 0.5, y = std::floor(at[1]) + 0.5;
  cairo_move_to(cr, x - kCrossArm - 0.5, y);
  cairo_line_to(cr, x + kCrossArm + 0.5, y);
  cairo_move_to(cr, x, y - kCrossArm - 0.5);
  cairo_line_to(cr, x, y + kCrossArm + 0.5);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return {x - 0.5 - kCrossArm, y - 0.5 - kCrossArm, x + 0.5 + kCrossArm, y + 0.5 + kCrossArm};
}

// What one kind of element marks, in device pixels, and the box its label
// goes by.
using MarkElement = Span (*)(cairo_t* cr, const Device& d, const Element& e, const OverlayArea& box);

// A static image, slider or icon at rest, a string, a moving image: its box.
Span mark_box(cairo_t* cr, const Device& d, const Element& /*e*/, const OverlayArea& box) {
  const Span s = d.box(box.left, box.top, box.right, box.bottom);
  stroke_box(cr, s);
  return s;
}

// A needle: the circle it sweeps, dashed spokes to its table's points, a
// dot on each, and a cross on its pivot, by which it is labelled.
Span mark_needle(cairo_t* cr, const Device& d, const Element& e, const OverlayArea& box) {
  const auto pivot = needle_pivot(e);
  const double reach = (box.right - box.left) / 2;
  if (reach > 0) {
    cairo_save(cr);
    cairo_set_matrix(cr, &d.to_device);
    cairo_new_path(cr);
    cairo_arc(cr, pivot[0], pivot[1], reach, 0, 2 * std::numbers::pi);
    cairo_restore(cr);  // the path stays where it was laid: strokes are device pixels wide
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  const auto from = d.point(pivot[0], pivot[1]);
  const double dash[] = {3, 3};
  for (uint32_t i = 0; i < std::min<uint32_t>(e.needle.points, kMaxNeedlePoints); ++i) {
    const NeedlePoint& p = e.needle.table[i];
    const auto [px, py] = pixel_centre(p.x, p.y);
    const auto to = d.point(px, py);
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, from[0], from[1]);
    cairo_line_to(cr, to[0], to[1]);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_rectangle(cr, std::floor(to[0]) - 1, std::floor(to[1]) - 1, 3, 3);
    cairo_fill(cr);
  }
  return cross(cr, from);
}

// A sprite: its window, and its texture centre as a cross in a ring.
Span mark_sprite(cairo_t* cr, const Device& d, const Element& e, const OverlayArea& box) {
  const Span window = mark_box(cr, d, e, box);
  const auto centre = d.point(e.position.x + e.offset.x + 0.5, e.position.y + e.offset.y + 0.5);
  cross(cr, centre);
  cairo_arc(cr, std::floor(centre[0]) + 0.5, std::floor(centre[1]) + 0.5, 3, 0, 2 * std::numbers::pi);
  cairo_stroke(cr);
  return window;
}

// By kind, in the order of their numbers: the colour of its marks, and the marks.
struct KindOverlay {
  art::Rgb colour;
  MarkElement mark;
};
constexpr KindOverlay kKindOverlays[] = {
    {{200, 200, 200}, mark_box},     // static image: its bitmap
    {{255, 159, 26}, mark_needle},   // needle: its reach, table and pivot
    {{34, 211, 238}, mark_box},      // string: its box
    {{250, 204, 21}, mark_box},      // slider: its bitmap at rest
    {{74, 222, 128}, mark_box},      // icon: its first frame
    {{232, 121, 249}, mark_box},     // moving image: its window
    {{129, 140, 248}, mark_sprite},  // sprite: its window and texture centre
};
static_assert(std::size(kKindOverlays) == kSprite + 1);

// A child rectangle: two pixels inside its box.
Span mark_rect(cairo_t* cr, const Device& d, const MouseRect& r) {
  const Box& b = r.box;
  const Span s = d.box(b.x, b.y, double(b.x) + b.width, double(b.y) + b.height);
  art::set_colour(cr, kOverlayRectColour);
  if (s.width() < 4 || s.height() < 4) {
    cairo_rectangle(cr, s.x0, s.y0, s.width(), s.height());
    cairo_fill(cr);
    return s;
  }
  cairo_rectangle(cr, s.x0 + 1, s.y0 + 1, s.width() - 2, s.height() - 2);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  return s;
}

// "3 hand", "4 up rep": the number and cursor, and the flags where they
// are not a plain left click ("rep" for the repeat bit).
std::string rect_label(int number, const MouseRect& r) {
  std::string label = std::to_string(number) + " " + cursor_name(r.cursor);
  if (r.mouse_flags == (kMouseLeftSingle | kMouseRepeat)) return label + " rep";
  if (r.mouse_flags != kMouseLeftSingle) return label + " " + mouse_flags_name(r.mouse_flags);
  return label;
}

// Marks one gauge, placed by `cr`'s current matrix, and adds its labels.
void mark_gauge(cairo_t* cr, Renderer& renderer, Gauge& gauge, Labels& labels) {
  renderer.prepare(gauge);
  Device d{};
  cairo_get_matrix(cr, &d.to_device);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  for (const ElementState& state : gauge.elements) {
    const Element& e = *state.element;
    const KindOverlay& kind = kKindOverlays[e.kind];  // the loader admits no other kind
    art::set_colour(cr, kind.colour);
    const Span anchor = kind.mark(cr, d, e, element_area(renderer, gauge, state));
    labels.add(anchor, std::to_string(state.index), kind.colour, kLabelGround, false);
  }
  for (size_t i = 0; i < gauge.children.size(); ++i) {
    const MouseRect& r = *gauge.children[i];
    const Span s = mark_rect(cr, d, r);
    labels.avoid(s);
    labels.add(s, rect_label(int(i) + 1, r), kRectInk, kOverlayRectColour, true);
  }
  cairo_restore(cr);
}

Span target_bounds(cairo_surface_t* surface) {
  return {0, 0, double(cairo_image_surface_get_width(surface)),
          double(cairo_image_surface_get_height(surface))};
}

using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Marks gauges with `mark` and draws their labels over all of them; fonts
// that are not installed are a RenderError as for strings.
template <typename Mark>
void draw_marks(cairo_t* cr, Span bounds, Mark mark) {
  try {
    Labels labels(bounds);
    mark(labels);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    labels.draw(cr);
    cairo_restore(cr);
  } catch (const art::FontError& e) {
    throw RenderError(std::string("the overlay's labels: ") + e.what());
  }
}

}  // namespace

art::Rgb overlay_colour(ElementKind kind) {
  return kind < std::size(kKindOverlays) ? kKindOverlays[kind].colour : kOverlayRectColour;
}

std::string cursor_name(int32_t cursor) {
  static constexpr struct {
    int32_t cursor;
    const char* name;
  } kNames[] = {{kCursorNone, "none"},
                {kCursorNormal, "normal"},
                {kCursorUpArrow, "up"},
                {kCursorDownArrow, "down"},
                {kCursorHand, "hand"}};
  for (const auto& n : kNames) {
    if (n.cursor == cursor) return n.name;
  }
  return std::to_string(cursor);
}

std::string mouse_flags_name(uint32_t flags) {
  if (flags == kMouseLeftSingle) return "click";
  if (flags == (kMouseLeftSingle | kMouseRepeat)) return "repeat";
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", flags);
  return hex;
}

OverlayArea overlay_area(Renderer& renderer, Gauge& gauge) {
  const Size drawn = renderer.drawn_size(gauge);
  OverlayArea area{0, 0, double(drawn.width), double(drawn.height)};
  auto take = [&](const OverlayArea& a) {
    if (!(a.right > a.left && a.bottom > a.top)) return;
    area = {std::min(area.left, a.left), std::min(area.top, a.top), std::max(area.right, a.right),
            std::max(area.bottom, a.bottom)};
  };
  for (const ElementState& state : gauge.elements) take(element_area(renderer, gauge, state));
  for (const MouseRect* r : gauge.children)
    take({double(r->box.x), double(r->box.y), double(r->box.x) + r->box.width,
          double(r->box.y) + r->box.height});
  return area;
}

void draw_overlay(cairo_t* cr, Renderer& renderer, Gauge& gauge) {
  draw_marks(cr, target_bounds(cairo_get_target(cr)),
             [&](Labels& labels) { mark_gauge(cr, renderer, gauge, labels); });
}

cairo_surface_t* draw_gauge_with_overlay(Renderer& renderer, Gauge& gauge, double scale, int* corner_x,
                                         int* corner_y) {
  const OverlayArea area = overlay_area(renderer, gauge);
  // Whole pixels of growth on each side, so that the gauge's own pixels are
  // copied as they are; a picture too large to draw is refused before any
  // of it is made.
  cairo_surface_t* own = renderer.draw_gauge(gauge, scale);
  const double width = cairo_image_surface_get_width(own), height = cairo_image_surface_get_height(own);
  const double left = std::ceil(std::max(0.0, -area.left) * scale);
  const double top = std::ceil(std::max(0.0, -area.top) * scale);
  const double right = std::ceil(std::max(0.0, area.right * scale - width));
  const double bottom = std::ceil(std::max(0.0, area.bottom * scale - height));
  cairo_surface_t* picture = nullptr;
  try {
    check_picture(width + left + right, height + top + bottom);
    picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width + left + right),
                                         int(height + top + bottom));
    if (corner_x != nullptr) *corner_x = int(left);
    if (corner_y != nullptr) *corner_y = int(top);
    Context cr(cairo_create(picture), cairo_destroy);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());
    cairo_set_source_surface(cr.get(), own, left, top);
    cairo_paint(cr.get());
    cairo_translate(cr.get(), left, top);
    cairo_scale(cr.get(), scale, scale);
    draw_overlay(cr.get(), renderer, gauge);
  } catch (...) {
    if (picture != nullptr) cairo_surface_destroy(picture);
    cairo_surface_destroy(own);
    throw;
  }
  cairo_surface_destroy(own);
  return picture;
}

void draw_panel_overlay(cairo_surface_t* surface, Renderer& renderer, Host& host, const PanelWindow& window,
                        double scale) {
  Context cr(cairo_create(surface), cairo_destroy);
  cairo_scale(cr.get(), scale, scale);
  draw_marks(cr.get(), target_bounds(surface), [&](Labels& labels) {
    PictureBudget budget;  // leaves out what draw_panel leaves out
    for (const Placement& p : window.gauges) {
      Gauge* gauge = host.gauge_named(p.module);
      if (gauge == nullptr) continue;
      try {
        placed_size(renderer, p, *gauge, budget);
      } catch (const RenderError&) {
        continue;
      }
      const PlacedScale placed = placed_scale(p, renderer.background_size(*gauge));
      cairo_save(cr.get());
      cairo_translate(cr.get(), p.x, p.y);
      cairo_scale(cr.get(), placed.x, placed.y);
      mark_gauge(cr.get(), renderer, *gauge, labels);
      cairo_restore(cr.get());
    }
  });
}

}  // namespace host
