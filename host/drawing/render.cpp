#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "bmp.h"
#include "colours.h"
#include "element_kind.h"
#include "excerpt.h"
#include "fonts.h"
#include "geometry.h"
#include "layout.h"

namespace host {

struct Renderer::Picture {
  int width = 0;
  int height = 0;
  int bits = 0;
  cairo_surface_t* image = nullptr;    // black transparent
  cairo_surface_t* glass = nullptr;    // alpha mask: 1 where the glass colour is
  cairo_surface_t* marking = nullptr;  // the window's own marks: neither black nor glass
  // The smallest box holding every pixel that is not black (transparent):
  // a turned picture is sampled only where its content can land.
  int content_x = 0, content_y = 0, content_width = 0, content_height = 0;

  ~Picture() {
    for (cairo_surface_t* s : {image, glass, marking}) {
      if (s) cairo_surface_destroy(s);
    }
  }
};

// A string's box as last drawn: its background and text at one pixel per
// unit, painted again as it stands while the text and the drawing's
// placement on the pixel grid allow.
struct TextBox {
  std::string text;
  bool drawn = false;
  cairo_surface_t* image = nullptr;
  // The drawing's scale and the fraction of a pixel the box's corner fell
  // at when drawn: the image holds for any place on the grid with the same.
  double scale_x = 0, scale_y = 0, fraction_x = 0, fraction_y = 0;
  TextBox() = default;
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;
  ~TextBox() {
    if (image) cairo_surface_destroy(image);
  }
};

// A prepared gauge: the definition it was prepared for, its bitmap list and
// pictures by bitmap id (null: an optional frame the module left out), and
// one text box per string element.
struct Renderer::Prepared {
  const GaugeHeader* header = nullptr;
  std::string path;
  size_t element_count = 0;
  std::shared_ptr<const ListFile> list;
  std::map<uint32_t, std::shared_ptr<const Picture>> pictures;
  std::vector<std::unique_ptr<TextBox>> texts;  // by chain position - 1; null for other kinds
  Size background{0, 0};
};

namespace {

// Where an element's picture stands: the picture (null when nothing shows:
// an icon frame left out, a string), the matrix from its pixels to gauge
// pixels and, for moving images and sprites, the window it shows through,
// which stands upright at the element's position.
struct PicturePlace {
  const Renderer::Picture* picture = nullptr;
  cairo_matrix_t place{1, 0, 0, 1, 0, 0};
  const Renderer::Picture* window = nullptr;
  double angle = 0;  // a needle's turn in degrees; not finite when its value gives none
};

// What an element can touch, in user space; `anywhere` when its values give
// it no place.
struct Extent {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool anywhere = false;
};

}  // namespace

// How one element kind is drawn: the bitmaps it needs, where its picture
// stands for its values, how it is drawn there and what it can touch.
struct Renderer::Kind {
  void (*bitmaps)(const Element& e, int element, std::vector<BitmapUse>* uses);
  PicturePlace (*place)(Renderer& r, const Gauge& gauge, const ElementState& state);
  void (*draw)(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
               const PicturePlace& at);
  Extent (*extent)(const ElementState& state, const PicturePlace& at, bool moving_part);
  // The bitmap standing upright at the element's position whatever its
  // values, as a step past the element's own id; kNone for none.
  int upright;
  static constexpr int kNone = -1;
  bool moving_part;  // its moving part is less than the whole: a sprite's texture inside its window

  static const Kind& of(const Element& e);

  static PicturePlace place_image(Renderer& r, const Gauge& gauge, const ElementState& state);
  static PicturePlace place_slider(Renderer& r, const Gauge& gauge, const ElementState& state);
  static PicturePlace place_icon(Renderer& r, const Gauge& gauge, const ElementState& state);
  static PicturePlace place_needle(Renderer& r, const Gauge& gauge, const ElementState& state);
  static PicturePlace place_moving(Renderer& r, const Gauge& gauge, const ElementState& state);
  static PicturePlace place_sprite(Renderer& r, const Gauge& gauge, const ElementState& state);
  static PicturePlace place_nothing(Renderer& r, const Gauge& gauge, const ElementState& state);

  static void draw_upright(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                           const PicturePlace& at);
  static void draw_needle(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                          const PicturePlace& at);
  static void draw_moving(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                          const PicturePlace& at);
  static void draw_sprite(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                          const PicturePlace& at);
  static void draw_text(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                        const PicturePlace& at);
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

// A new picture of `width` x `height` units at `scale`.
cairo_surface_t* new_picture(double width, double height, double scale) {
  check_picture(width, height, scale);
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::max(1.0, std::round(width * scale))),
                                    int(std::max(1.0, std::round(height * scale))));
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

bool picture_fits(double width, double height, double scale, double most_pixels) {
  const double w = std::max(1.0, std::round(width * scale)), h = std::max(1.0, std::round(height * scale));
  return w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= most_pixels;  // false for NaN
}

void check_picture(double width, double height, double scale, double most_pixels) {
  if (picture_fits(width, height, scale, most_pixels)) return;
  char size[64];
  std::snprintf(size, sizeof size, "%.0fx%.0f", std::max(1.0, std::round(width * scale)),
                std::max(1.0, std::round(height * scale)));
  throw RenderError(std::string("the picture would be ") + size + " pixels; at most " +
                    std::to_string(kMaxPictureSide) + " a side and " +
                    std::to_string(static_cast<int64_t>(most_pixels)) +
                    " pixels in all (choose a smaller size or scale)");
}

void check_scale(double scale) {
  if (!(scale >= kMinScale && scale <= kMaxScale))
    throw RenderError("the scale must be from 1/16 (0.0625) to 16");
}

void PictureBudget::take(double width, double height) {
  const double pixels = width * height;
  if (taken_ + pixels > kMaxPanelPixels)
    throw RenderError("the panel's gauges would be " + std::to_string(static_cast<int64_t>(taken_ + pixels)) +
                      " pixels in all with this one; at most " +
                      std::to_string(static_cast<int64_t>(kMaxPanelPixels)) + " (place them smaller)");
  taken_ += pixels;
}

Size placed_size(Renderer& renderer, const Placement& p, Gauge& gauge, PictureBudget& budget) {
  const Size size = renderer.drawn_size(gauge);
  const PlacedScale scale = placed_scale(p, renderer.background_size(gauge));
  // Up to whole pixels, past the rounding of the scale (91 * (100 / 91) is a little over 100).
  auto whole = [](double v) { return std::ceil(v - 1e-9); };
  const double width = whole(size.width * scale.x), height = whole(size.height * scale.y);
  check_picture(width, height, 1, kMaxPanelPixels);
  budget.take(width, height);
  return {static_cast<int>(width), static_cast<int>(height)};
}

void check_window(const std::string& file, const PanelWindow& window, double width, double height,
                  double scale) {
  try {
    check_picture(width, height, scale);
    check_picture(width, height, 1, kMaxPanelPixels);
  } catch (const RenderError& e) {
    const std::string title = window.title == window.section ? "" : " \"" + excerpt(window.title, 40) + "\"";
    throw RenderError(file + ": [" + window.section + "]" + title + ": " + e.what());
  }
}

PixelBox meet(const PixelBox& a, const PixelBox& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelBox join(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

void disjoint(const std::vector<PixelBox>& boxes, std::vector<PixelBox>* out) {
  cairo_region_t* region = cairo_region_create();
  for (const PixelBox& box : boxes) {
    if (box.empty()) continue;
    const cairo_rectangle_int_t r{box.x, box.y, box.width, box.height};
    cairo_region_union_rectangle(region, &r);
  }
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    out->push_back({r.x, r.y, r.width, r.height});
  }
  cairo_region_destroy(region);
}

double font_size_for(const std::string& font, int box_height) {
  const double h = std::max(1, box_height);
  return font == "Quartz" ? h * kQuartzPerBoxPixel : h * kGlassPerBoxPixel;
}

std::vector<BitmapUse> bitmaps_needed(const Gauge& gauge) {
  std::vector<BitmapUse> uses;
  for (const ElementState& state : gauge.elements)
    Renderer::Kind::of(*state.element).bitmaps(*state.element, state.index, &uses);
  return uses;
}

std::string bitmap_folder(const Gauge& gauge) {
  const std::filesystem::path module(gauge.path);
  return (module.parent_path() / gauge.name).string();
}

Renderer::Renderer(Paths paths) : fast_(paths == Paths::kFast) {}
Renderer::~Renderer() {
  if (scratch_) cairo_surface_destroy(scratch_);
}

std::shared_ptr<const Renderer::ListFile> Renderer::read_list(const Gauge& gauge, const std::string& folder) {
  const std::string path = folder + "/" + art::kBitmapListName;
  const std::optional<FileStamp> stamp = stamp_of(path);
  if (auto kept = lists_.find(folder); kept != lists_.end() && kept->second.stamp == stamp)
    return kept->second.file;
  std::error_code error;
  auto list = std::make_shared<ListFile>();
  if (std::filesystem::exists(path, error)) {
    try {
      *list = art::read_bitmap_list(path);
    } catch (const art::BmpError& e) {
      throw RenderError(gauge_label(gauge) + ": " + e.what());
    }
  }
  lists_[folder] = {stamp, list};
  return list;
}

Renderer::Prepared* Renderer::prepared(const Gauge& gauge) {
  auto found = prepared_.find(gauge.identity.token());
  if (found == prepared_.end()) return nullptr;
  Prepared& p = *found->second;
  // The same gauge with another definition (one built by hand and changed).
  if (p.header != gauge.header || p.element_count != gauge.elements.size() || p.path != gauge.path)
    return nullptr;
  return &p;
}

const Renderer::Picture& Renderer::picture(const Gauge& gauge, uint32_t id) {
  if (Prepared* p = prepared(gauge)) {
    auto found = p->pictures.find(id);
    if (found != p->pictures.end() && found->second != nullptr) return *found->second;
  }
  throw RenderError(gauge_label(gauge) + ": " + art::bitmap_file_name(id) + " was not prepared");
}

const Renderer::Picture* Renderer::optional_frame(const Gauge& gauge, uint32_t id) {
  if (Prepared* p = prepared(gauge)) {
    auto found = p->pictures.find(id);
    if (found != p->pictures.end()) return found->second.get();
  }
  return &picture(gauge, id);
}

std::shared_ptr<const Renderer::Picture> Renderer::read_picture(const Gauge& gauge, const std::string& folder,
                                                                const ListFile& list, uint32_t id) {
  const std::string path = folder + "/" + art::bitmap_file_name(id);
  const std::optional<FileStamp> stamp = stamp_of(path);
  if (auto kept = pictures_.find(path); kept != pictures_.end() && stamp && kept->second.stamp == stamp)
    return kept->second.file;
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
  auto p = std::make_shared<Picture>();
  p->width = image.width;
  p->height = image.height;
  p->bits = image.bits;
  p->image = make_surface(image, 0);
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) == art::kBlack) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (x1 >= 0)
    p->content_x = x0, p->content_y = y0, p->content_width = x1 - x0 + 1, p->content_height = y1 - y0 + 1;
  p->glass = make_surface(image, 1);
  p->marking = make_surface(image, 2);
  pictures_[path] = {stamp, p};
  return p;
}

std::shared_ptr<const Renderer::Picture> Renderer::read_optional_frame(const Gauge& gauge,
                                                                       const std::string& folder,
                                                                       const ListFile& list, uint32_t id) {
  // Left out when the module's own list does not name it; a listed frame
  // whose file is gone is a broken module, reported as any bitmap is.
  const std::string path = folder + "/" + art::bitmap_file_name(id);
  std::error_code error;
  const bool left_out = list ? !list->contains(id) && !std::filesystem::exists(path, error)
                             : !std::filesystem::exists(path, error);
  return left_out ? nullptr : read_picture(gauge, folder, list, id);
}

void Renderer::forget_gone() {
  std::erase_if(prepared_, [](const auto& entry) { return entry.first.expired(); });
}

Size Renderer::background_size(const Gauge& gauge) {
  const Prepared* ready = prepared(gauge);
  return ready != nullptr ? ready->background : Size{0, 0};
}

void Renderer::prepare(Gauge& gauge) {
  if (prepared(gauge) != nullptr) return;
  forget_gone();
  if (gauge.elements.empty()) throw RenderError(gauge_label(gauge) + ": the gauge has no elements to draw");
  auto ready = std::make_unique<Prepared>();
  ready->header = gauge.header;
  ready->path = gauge.path;
  ready->element_count = gauge.elements.size();
  const std::string folder = bitmap_folder(gauge);
  ready->list = read_list(gauge, folder);
  for (const BitmapUse& use : bitmaps_needed(gauge)) {
    if (use.optional) {
      ready->pictures[use.id] = read_optional_frame(gauge, folder, *ready->list, use.id);
      continue;
    }
    const std::shared_ptr<const Picture> p = read_picture(gauge, folder, *ready->list, use.id);
    ready->pictures[use.id] = p;
    if (use.element == 1 && std::string(use.role) == "background") {
      ready->background = {p->width, p->height};
    }
  }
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
  for (const ElementState& state : gauge.elements)
    ready->texts.push_back(has_text(*state.element) ? std::make_unique<TextBox>() : nullptr);
  prepared_[gauge.identity.token()] = std::move(ready);
  forget_orphaned_copies();
}

void Renderer::draw(cairo_t* cr, Gauge& gauge) {
  prepare(gauge);
  for (const ElementState& state : gauge.elements) {
    if (state.hidden()) continue;
    cairo_save(cr);
    draw_one(cr, gauge, state);
    cairo_restore(cr);
  }
}

void Renderer::draw_element(cairo_t* cr, Gauge& gauge, const ElementState& state) {
  prepare(gauge);
  cairo_save(cr);
  draw_one(cr, gauge, state);
  cairo_restore(cr);
}

Size Renderer::drawn_size(Gauge& gauge) {
  prepare(gauge);
  // The background, and below and right of it whatever upright bitmap
  // reaches past its edges (a slider at rest, an icon, a window).
  const Size own = background_size(gauge);
  int width = own.width, height = own.height;
  for (const ElementState& state : gauge.elements) {
    const Element& e = *state.element;
    const int upright = Kind::of(e).upright;
    if (upright == Kind::kNone || e.position.x > 16384 || e.position.y > 16384) continue;
    const Picture& p = picture(gauge, e.bitmap + upright);
    width = std::max(width, e.position.x + p.width);
    height = std::max(height, e.position.y + p.height);
  }
  return {width, height};
}

cairo_surface_t* Renderer::draw_gauge(Gauge& gauge, double scale) {
  check_scale(scale);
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

// --- Upright pictures at a scale that is no whole number ------------------------
//
// A picture drawn upright at such a scale (a panel shown at the size of a
// screen) is filtered wherever it is drawn; a gauge drawn again where it
// changed would filter its background, its windows' glass and their
// markings again and again. Instead each one is sampled once for the place
// on the pixel grid it lands on (the scale and the fraction of a pixel its
// corner falls at), exactly as the filter samples it there, and copied from
// then on. A picture that moves (a slider) lands at a new fraction at each
// step: only a few places are kept for each picture, and no more past a
// bound on the pixels kept; the rest are filtered as they stand. A moving
// image's strip stands at whole pixels of the drawing, so that one copy of
// it serves wherever it moves.
static bool upright(const cairo_matrix_t& m);

// A resampled copy keeps a reference to the picture it was made from, so
// that no other picture can come to the same address while the copy is
// kept (the cache is keyed by the picture's address).
struct Renderer::Resampled {
  cairo_surface_t* image = nullptr;
  cairo_surface_t* source = nullptr;
  double pixels = 0;  // as counted against kMaxResampledPixels
  Resampled(cairo_surface_t* copy, cairo_surface_t* from, double counted)
      : image(copy), source(cairo_surface_reference(from)), pixels(counted) {}
  Resampled(const Resampled&) = delete;
  Resampled& operator=(const Resampled&) = delete;
  ~Resampled() {
    cairo_surface_destroy(image);
    cairo_surface_destroy(source);
  }
  // Only this copy still holds its picture: the renderer let the picture go.
  bool orphaned() const { return cairo_surface_get_reference_count(source) == 1; }
};

// Drops the copies of pictures the renderer has let go (after a gauge is
// prepared, when the pictures of gone gauges and changed files go).
void Renderer::forget_orphaned_copies() {
  for (auto it = resampled_.begin(); it != resampled_.end();) {
    if (!it->second->orphaned()) {
      ++it;
      continue;
    }
    resampled_pixels_ -= it->second->pixels;
    if (--resampled_places_[std::get<0>(it->first)] == 0) resampled_places_.erase(std::get<0>(it->first));
    it = resampled_.erase(it);
  }
}

namespace {
constexpr int kResampledPlacesPerPicture = 8;
constexpr double kMaxResampledPixels = 32.0 * 1024 * 1024;
constexpr int kResampledMargin = 2;  // device pixels a filter reaches past the picture
}  // namespace

std::optional<Renderer::Placed> Renderer::resampled(cairo_t* cr, cairo_surface_t* image, double x, double y) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (!fast_ || !upright(m) || upright_filter(cr) == CAIRO_FILTER_NEAREST) return std::nullopt;
  double dx = x, dy = y;
  cairo_user_to_device(cr, &dx, &dy);
  if (!(std::fabs(dx) < 1e6 && std::fabs(dy) < 1e6)) return std::nullopt;
  // A corner that lies on a pixel but for the rounding of the arithmetic lies on it.
  auto on_pixel = [](double v) { return std::fabs(v - std::round(v)) < 1e-9 ? std::round(v) : v; };
  dx = on_pixel(dx), dy = on_pixel(dy);
  const double left = std::floor(dx), top = std::floor(dy);
  const Placed at{nullptr, int(left) - kResampledMargin, int(top) - kResampledMargin};
  const auto key = std::make_tuple(image, m.xx, m.yy, dx - left, dy - top);
  if (auto found = resampled_.find(key); found != resampled_.end())
    return Placed{found->second->image, at.left, at.top};
  if (resampled_places_[image] >= kResampledPlacesPerPicture) return std::nullopt;
  const double width = cairo_image_surface_get_width(image) * m.xx + (dx - left) + 2 * kResampledMargin;
  const double height = cairo_image_surface_get_height(image) * m.yy + (dy - top) + 2 * kResampledMargin;
  if (width > 32767 || height > 32767 || resampled_pixels_ + width * height > kMaxResampledPixels)
    return std::nullopt;
  cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(image),
                                                     int(std::ceil(width)), int(std::ceil(height)));
  cairo_t* on = cairo_create(copy);
  cairo_translate(on, -at.left, -at.top);
  cairo_transform(on, &m);
  cairo_set_source_surface(on, image, x, y);
  cairo_pattern_set_filter(cairo_get_source(on), upright_filter(cr));
  cairo_paint(on);
  cairo_destroy(on);
  cairo_surface_flush(copy);
  resampled_.emplace(key, std::make_unique<Resampled>(copy, image, width * height));
  ++resampled_places_[image];
  resampled_pixels_ += width * height;
  return Placed{copy, at.left, at.top};
}

// A resampled copy as a pattern of device space, copied pixel for pixel.
static cairo_pattern_t* device_pattern(const Renderer::Placed& copy) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy.image);
  cairo_matrix_t at;
  cairo_matrix_init_translate(&at, -copy.left, -copy.top);
  cairo_pattern_set_matrix(pattern, &at);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  return pattern;
}

// Paints `image` upright with its top left corner at (x, y).
void Renderer::paint_upright(cairo_t* cr, cairo_surface_t* image, double x, double y) {
  if (const std::optional<Placed> copy = resampled(cr, image, x, y)) {
    cairo_pattern_t* pattern = device_pattern(*copy);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    return;
  }
  cairo_set_source_surface(cr, image, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr), upright_filter(cr));
  cairo_paint(cr);
}

// --- Turned pictures ------------------------------------------------------------
//
// A needle or sprite turned on an upright drawing (the drawing's own matrix
// a shift and a scale, no turn) is sampled here rather than through Cairo's
// general path wherever that path samples bilinearly (a texture shrunk by
// less than a quarter, or grown): with the sample points and the 8-bit
// weights of the image library's own bilinear filter, straight into a
// scratch image that is then blended over the target in one fast pass. At
// whole pixels the glass mask is applied on the way; at any other scale the
// scratch image goes through the window's glass as the general path's
// source would. Most of a turned picture is flat colour: where the four
// texels agree, their colour is the sample and no weighing is needed.

// Whether the drawing stands at whole pixels: no scale, no turn.
static bool on_pixel_grid(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::round(m.x0) &&
         m.y0 == std::round(m.y0);
}

// Whether the drawing stands upright: shifted and scaled, neither turned nor sheared.
static bool upright(const cairo_matrix_t& m) { return m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0; }

// Whether Cairo's smooth filter samples a picture bilinearly through the
// pattern matrix `to_picture` (device pixels to picture pixels): it does
// while no axis of a device pixel spans 4/3 of a picture pixel or more;
// past that it averages boxes. Kept clear of that edge.
static bool bilinear_through(const cairo_matrix_t& to_picture) {
  const double x_axis = std::hypot(to_picture.xx, to_picture.yx);
  const double y_axis = std::hypot(to_picture.xy, to_picture.yy);
  const double area = std::fabs(to_picture.xx * to_picture.yy - to_picture.xy * to_picture.yx);
  return x_axis > 0 && y_axis > 0 && std::max({x_axis, y_axis, area / x_axis, area / y_axis}) < 1.3;
}

// Two of a pixel's channels spread 32 bits apart, so that one 64-bit
// multiply weighs both.
static inline uint64_t spread(uint32_t pixel) {
  return static_cast<uint64_t>(pixel & 0xFFU) | (static_cast<uint64_t>(pixel & 0xFF0000U) << 16);
}
static inline uint32_t gather(uint64_t lanes) {
  return static_cast<uint32_t>(lanes & 0xFFU) | static_cast<uint32_t>((lanes >> 16) & 0xFF0000U);
}

static inline uint32_t blend4(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t dx, uint32_t dy) {
  if (tl == tr && tl == bl && tl == br) return tl;  // flat: the weights sum to one
  const uint64_t x = dx, y = dy;
  const uint64_t wtl = (256 - x) * (256 - y), wtr = x * (256 - y), wbl = (256 - x) * y, wbr = x * y;
  const uint64_t low = spread(tl) * wtl + spread(tr) * wtr + spread(bl) * wbl + spread(br) * wbr;
  const uint64_t high =
      spread(tl >> 8) * wtl + spread(tr >> 8) * wtr + spread(bl >> 8) * wbl + spread(br >> 8) * wbr;
  return gather(low >> 16) | (gather(high >> 16) << 8);
}

// Samples `picture` (premultiplied ARGB, transparent outside) at the pixel
// centres of the box x0, y0, w, h of device space into `out`, `to_picture`
// mapping device space to picture pixels; where a `mask` is given (A8 rows
// of `ms` bytes, its first byte at x0, y0), only its lit pixels are kept.
// Each row is stepped from column `origin` (the left of what the picture can
// reach), so that a pixel comes out the same however much is drawn round it.
static void sample_turned(cairo_surface_t* picture, const cairo_matrix_t& to_picture,
                          const unsigned char* mask, int ms, int origin, int x0, int y0, int w, int h,
                          cairo_surface_t* out) {
  const int pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
  const int ps = cairo_image_surface_get_stride(picture);
  const unsigned char* pixels = cairo_image_surface_get_data(picture);
  unsigned char* dst = cairo_image_surface_get_data(out);
  const int ds = cairo_image_surface_get_stride(out);
  auto texel = [&](int x, int y) -> uint32_t {
    if (x < 0 || y < 0 || x >= pw || y >= ph) return 0;
    return reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * ps)[x];
  };
  // 16.16 fixed point, stepped pixel by pixel as the image library does.
  auto fixed = [](double v) { return static_cast<int64_t>(std::llround(v * 65536.0)); };
  const int64_t step_x = fixed(to_picture.xx), step_y = fixed(to_picture.yx);
  for (int j = 0; j < h; ++j) {
    auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(j) * ds);
    const unsigned char* mask_row = mask ? mask + static_cast<size_t>(j) * ms : nullptr;
    // Less half a pixel: the top left of the four texels.
    const double ux = origin + 0.5, uy = y0 + j + 0.5;
    int64_t fx =
        fixed(to_picture.xx * ux + to_picture.xy * uy + to_picture.x0) - 32768 + step_x * (x0 - origin);
    int64_t fy =
        fixed(to_picture.yx * ux + to_picture.yy * uy + to_picture.y0) - 32768 + step_y * (x0 - origin);
    for (int i = 0; i < w; ++i, fx += step_x, fy += step_y) {
      if (mask_row && mask_row[i] == 0) {
        row[i] = 0;
        continue;
      }
      const int tx = static_cast<int>(fx >> 16), ty = static_cast<int>(fy >> 16);
      // 7-bit weights widened to 8 bits, as the library's bilinear filter.
      const auto dx = static_cast<uint32_t>((fx >> 9) & 0x7F) << 1;
      const auto dy = static_cast<uint32_t>((fy >> 9) & 0x7F) << 1;
      if (tx >= 0 && ty >= 0 && tx + 1 < pw && ty + 1 < ph) {
        const auto* top = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(ty) * ps) + tx;
        const auto* bottom =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(top) + ps);
        row[i] = blend4(top[0], top[1], bottom[0], bottom[1], dx, dy);
      } else if (tx < -1 || ty < -1 || tx >= pw || ty >= ph) {
        row[i] = 0;
      } else {
        row[i] = blend4(texel(tx, ty), texel(tx + 1, ty), texel(tx, ty + 1), texel(tx + 1, ty + 1), dx, dy);
      }
    }
  }
  cairo_surface_mark_dirty(out);
}

// A scratch image of at least `w` x `h`, kept from frame to frame.
cairo_surface_t* Renderer::scratch(int w, int h) {
  if (scratch_ == nullptr || cairo_image_surface_get_width(scratch_) < w ||
      cairo_image_surface_get_height(scratch_) < h) {
    const int sw = std::max(w, scratch_ ? cairo_image_surface_get_width(scratch_) : 0);
    const int sh = std::max(h, scratch_ ? cairo_image_surface_get_height(scratch_) : 0);
    if (scratch_) cairo_surface_destroy(scratch_);
    scratch_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  }
  cairo_surface_flush(scratch_);
  return scratch_;
}

// Blends the scratch image's top left w x h over the target at x0, y0.
void Renderer::paint_scratch(cairo_t* cr, int x0, int y0, int w, int h) {
  cairo_set_source_surface(cr, scratch_, x0, y0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, x0, y0, w, h);
  cairo_fill(cr);
}

// The device pixels the clip leaves open, for an upright drawing.
static PixelBox clip_box(cairo_t* cr) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  auto pixel = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
  const int left = pixel(std::floor(x0)), top = pixel(std::floor(y0));
  return {left, top, pixel(std::ceil(x1)) - left, pixel(std::ceil(y1)) - top};
}

// The placement `place` of user space followed down to device pixels, and
// back: false unless the drawing is upright and the way back one Cairo's
// smooth filter samples bilinearly.
static bool to_device(cairo_t* cr, const cairo_matrix_t& place, cairo_matrix_t* on_device,
                      cairo_matrix_t* to_picture) {
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  if (!upright(ctm)) return false;
  cairo_matrix_multiply(on_device, &place, &ctm);
  *to_picture = *on_device;
  return cairo_matrix_invert(to_picture) == CAIRO_STATUS_SUCCESS && bilinear_through(*to_picture);
}

// The box of user space where the content of `p`, placed by `place`, can
// land: its corners turned, widened a pixel for the filter. False when it
// is empty or beyond any drawing.
static bool turned_bounds(const Renderer::Picture& p, const cairo_matrix_t& place, int* x0, int* y0, int* w,
                          int* h) {
  if (p.content_width <= 0 || p.content_height <= 0) return false;
  double x_min = 1e300, y_min = 1e300, x_max = -1e300, y_max = -1e300;
  const double left = p.content_x, top = p.content_y;
  const double right = left + p.content_width, bottom = top + p.content_height;
  const double corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (const auto& corner : corners) {
    double x = corner[0], y = corner[1];
    cairo_matrix_transform_point(&place, &x, &y);
    x_min = std::min(x_min, x), x_max = std::max(x_max, x);
    y_min = std::min(y_min, y), y_max = std::max(y_max, y);
  }
  if (!(x_min > -1e6 && y_min > -1e6 && x_max < 1e6 && y_max < 1e6)) return false;
  *x0 = static_cast<int>(std::floor(x_min)) - 1, *y0 = static_cast<int>(std::floor(y_min)) - 1;
  *w = static_cast<int>(std::ceil(x_max)) + 1 - *x0, *h = static_cast<int>(std::ceil(y_max)) + 1 - *y0;
  return *w > 0 && *h > 0;
}

// The turned picture through its window (the clip already): true when drawn here.
bool Renderer::turned_through_window(cairo_t* cr, const Picture& moving, const Picture& window, double wx,
                                     double wy, const cairo_matrix_t& place) {
  if (window.width <= 0 || window.height <= 0 || window.width > 8192 || window.height > 8192) return false;
  cairo_matrix_t on_device, to_picture;
  if (!fast_ || !to_device(cr, place, &on_device, &to_picture)) return false;
  // Sampled only where the picture's content meets the clip.
  int x0 = 0, y0 = 0, w = 0, h = 0;
  if (!turned_bounds(moving, on_device, &x0, &y0, &w, &h)) return true;  // nothing to show
  if (w > 8192 || h > 8192) return false;
  PixelBox box = meet({x0, y0, w, h}, clip_box(cr));
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  const bool whole_pixels = on_pixel_grid(cr) && wx == std::round(wx) && wy == std::round(wy);
  const int left = int(ctm.x0 + wx), top = int(ctm.y0 + wy);  // the window's, at whole pixels
  if (whole_pixels) box = meet(box, {left, top, window.width, window.height});
  if (box.empty()) return true;
  cairo_surface_t* out = scratch(box.width, box.height);
  cairo_surface_flush(moving.image);
  cairo_save(cr);
  if (whole_pixels) {
    cairo_surface_flush(window.glass);
    const int ms = cairo_image_surface_get_stride(window.glass);
    const unsigned char* mask =
        cairo_image_surface_get_data(window.glass) + size_t(box.y - top) * size_t(ms) + size_t(box.x - left);
    sample_turned(moving.image, to_picture, mask, ms, x0, box.x, box.y, box.width, box.height, out);
    cairo_identity_matrix(cr);
    paint_scratch(cr, box.x, box.y, box.width, box.height);
  } else {
    // Through the glass as the general path's source goes: the window's own
    // pattern, placed and filtered as it would be (or its copy sampled so
    // once, which also spares sampling where no glass is).
    const std::optional<Placed> glass_copy = resampled(cr, window.glass, wx, wy);
    const unsigned char* lit = nullptr;
    int lit_stride = 0;
    if (glass_copy && box.x >= glass_copy->left && box.y >= glass_copy->top &&
        box.x + box.width <= glass_copy->left + cairo_image_surface_get_width(glass_copy->image) &&
        box.y + box.height <= glass_copy->top + cairo_image_surface_get_height(glass_copy->image)) {
      lit_stride = cairo_image_surface_get_stride(glass_copy->image);
      lit = cairo_image_surface_get_data(glass_copy->image) +
            size_t(box.y - glass_copy->top) * size_t(lit_stride) + size_t(box.x - glass_copy->left);
    }
    sample_turned(moving.image, to_picture, lit, lit_stride, x0, box.x, box.y, box.width, box.height, out);
    cairo_pattern_t* glass =
        glass_copy ? device_pattern(*glass_copy) : cairo_pattern_create_for_surface(window.glass);
    if (!glass_copy) {
      cairo_pattern_set_filter(glass, upright_filter(cr));
      cairo_matrix_t to_window = ctm, at_window;
      cairo_matrix_invert(&to_window);  // an upright matrix always inverts
      cairo_matrix_init_translate(&at_window, -wx, -wy);
      cairo_matrix_multiply(&to_window, &to_window, &at_window);
      cairo_pattern_set_matrix(glass, &to_window);
    }
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, scratch_, box.x, box.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_mask(cr, glass);
    cairo_pattern_destroy(glass);
  }
  cairo_restore(cr);
  return true;
}

// A needle turned about its pivot: true when drawn here.
bool Renderer::turned_needle(cairo_t* cr, const Picture& p, const cairo_matrix_t& place) {
  cairo_matrix_t on_device, to_picture;
  if (!fast_ || !to_device(cr, place, &on_device, &to_picture)) return false;
  int x0 = 0, y0 = 0, w = 0, h = 0;
  if (!turned_bounds(p, on_device, &x0, &y0, &w, &h))
    return p.content_width <= 0;  // an empty needle shows nothing
  if (w > 8192 || h > 8192) return false;
  const PixelBox box = meet({x0, y0, w, h}, clip_box(cr));
  if (box.empty()) return true;
  cairo_surface_t* out = scratch(box.width, box.height);
  cairo_surface_flush(p.image);
  sample_turned(p.image, to_picture, nullptr, 0, x0, box.x, box.y, box.width, box.height, out);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  paint_scratch(cr, box.x, box.y, box.width, box.height);
  cairo_restore(cr);
  return true;
}

// Where a needle's bitmap lies at `angle`: its pivot pixel on the gauge's
// pivot pixel, turned about it.
static cairo_matrix_t needle_place(const Element& e, double angle) {
  cairo_matrix_t place;
  cairo_matrix_init_translate(&place, e.position.x + 0.5, e.position.y + 0.5);
  cairo_matrix_rotate(&place, angle * kPi / 180.0);
  cairo_matrix_translate(&place, -(e.offset.x + 0.5), -(e.offset.y + 0.5));
  return place;
}

// Where a sprite's texture lies. Its centre lies on the texture-centre point
// (position plus offset); the texture is shifted from there by the x and y
// values and the whole is turned about that fixed point, so the shift runs
// along the turned texture's own axes. Sprites live in one y-up frame: a
// positive y shift moves the picture up and a positive rotation turns it
// anticlockwise on the screen (the screen's y runs down, hence the sign of
// the y shift). Only this frame lays the HSI's bar along its course arrow
// on every course and moves it to the side the localizer pointer moves to.
static cairo_matrix_t sprite_place(const ElementState& state, const Renderer::Picture& texture) {
  const Element& e = *state.element;
  const SpriteParams& s = e.sprite;
  const double shift_x = finite(finite(state.x) * s.scale_x);
  const double shift_y = finite(finite(state.y) * s.scale_y);
  const double turn = std::fmod(finite(state.rot, 1e12) * s.scale_rot, 360.0);
  cairo_matrix_t place;
  cairo_matrix_init_translate(&place, e.position.x + e.offset.x + 0.5, e.position.y + e.offset.y + 0.5);
  cairo_matrix_rotate(&place, -(std::isfinite(turn) ? turn : 0.0) * kPi / 180.0);
  cairo_matrix_translate(&place, shift_x, -shift_y);
  // The texture scale (1 in every definition) stretches the texture about its centre.
  auto stretch = [](float f) { return std::isfinite(f) && f > 0.0F && f <= 64.0F ? double(f) : 1.0; };
  cairo_matrix_scale(&place, stretch(s.texture_scale_x), stretch(s.texture_scale_y));
  cairo_matrix_translate(&place, -texture.width / 2.0, -texture.height / 2.0);
  return place;
}

void Renderer::draw_through_window(cairo_t* cr, const Gauge& gauge, const ElementState& state,
                                   const cairo_matrix_t& place, bool smooth) {
  const Element& e = *state.element;
  const Picture& moving = picture(gauge, e.bitmap);
  const Picture& window = picture(gauge, e.bitmap + 1);
  const double wx = e.position.x, wy = e.position.y;
  // One pass: the moving picture, placed by its own pattern matrix, painted
  // through the window's glass mask, then the window's markings over it.
  // Only the window's area is touched.
  cairo_rectangle(cr, wx, wy, window.width, window.height);
  cairo_clip(cr);
  cairo_save(cr);
  cairo_transform(cr, &place);
  const cairo_filter_t filter = smooth ? CAIRO_FILTER_GOOD : upright_filter(cr);
  cairo_restore(cr);
  cairo_matrix_t to_picture = place;
  if (cairo_matrix_invert(&to_picture) != CAIRO_STATUS_SUCCESS) return;  // a texture squeezed to nothing
  // A moving image at a scale that is no whole number: its strip's copy at
  // the drawing's pixels through its glass's copy, where both are kept.
  if (!smooth && upright_filter(cr) != CAIRO_FILTER_NEAREST && place.xx == 1 && place.yy == 1 &&
      place.xy == 0 && place.yx == 0) {
    const std::optional<Placed> strip = resampled(cr, moving.image, place.x0, place.y0);
    const std::optional<Placed> glass = strip ? resampled(cr, window.glass, wx, wy) : std::nullopt;
    if (glass) {
      cairo_pattern_t* source = device_pattern(*strip);
      cairo_pattern_t* mask = device_pattern(*glass);
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_set_source(cr, source);
      cairo_mask(cr, mask);
      cairo_restore(cr);
      cairo_pattern_destroy(mask);
      cairo_pattern_destroy(source);
      paint_upright(cr, window.marking, wx, wy);
      return;
    }
  }
  if (!(smooth && turned_through_window(cr, moving, window, wx, wy, place))) {
    cairo_pattern_t* picture_source = cairo_pattern_create_for_surface(moving.image);
    cairo_pattern_set_matrix(picture_source, &to_picture);
    cairo_pattern_set_filter(picture_source, filter);
    cairo_set_source(cr, picture_source);
    cairo_pattern_destroy(picture_source);
    if (const std::optional<Placed> glass_copy = resampled(cr, window.glass, wx, wy)) {
      cairo_pattern_t* glass = device_pattern(*glass_copy);
      cairo_save(cr);
      cairo_identity_matrix(cr);  // the source keeps the place it was set at
      cairo_mask(cr, glass);
      cairo_restore(cr);
      cairo_pattern_destroy(glass);
    } else {
      cairo_pattern_t* glass = cairo_pattern_create_for_surface(window.glass);
      cairo_matrix_t at_window;
      cairo_matrix_init_translate(&at_window, -wx, -wy);
      cairo_pattern_set_matrix(glass, &at_window);
      cairo_pattern_set_filter(glass, upright_filter(cr));
      cairo_mask(cr, glass);
      cairo_pattern_destroy(glass);
    }
  }
  paint_upright(cr, window.marking, wx, wy);
}

// --- Drawing per element kind ------------------------------------------------------
//
// Each kind places its picture for the values the last cycle left, once, and
// both drawing and the element's box read that placement.

namespace {

cairo_matrix_t upright_at(double x, double y) {
  cairo_matrix_t place;
  cairo_matrix_init_translate(&place, x, y);
  return place;
}

Extent upright_extent(const Renderer::Picture& p, double x, double y) {
  return {x, y, x + p.width, y + p.height};
}

// Where a turned picture lands; empty when nowhere.
Extent turned_extent(const Renderer::Picture& p, const cairo_matrix_t& place) {
  int x = 0, y = 0, width = 0, height = 0;
  if (!turned_bounds(p, place, &x, &y, &width, &height)) return {};
  return {double(x), double(y), double(x) + width, double(y) + height};
}

Extent picture_extent(const ElementState& /*state*/, const PicturePlace& at, bool /*moving_part*/) {
  return at.picture != nullptr ? upright_extent(*at.picture, at.place.x0, at.place.y0) : Extent{};
}

Extent needle_extent(const ElementState& /*state*/, const PicturePlace& at, bool /*moving_part*/) {
  if (!std::isfinite(at.angle)) return {.anywhere = true};
  return turned_extent(*at.picture, at.place);
}

Extent window_extent(const ElementState& state, const PicturePlace& at, bool /*moving_part*/) {
  return upright_extent(*at.window, state.element->position.x, state.element->position.y);
}

Extent sprite_extent(const ElementState& state, const PicturePlace& at, bool moving_part) {
  const Extent window = window_extent(state, at, moving_part);
  if (!moving_part) return window;
  // Only where the turned texture's content meets the window.
  const Extent texture = turned_extent(*at.picture, at.place);
  if (texture.right <= texture.left || texture.bottom <= texture.top) return {};
  return {std::max(texture.left, window.left), std::max(texture.top, window.top),
          std::min(texture.right, window.right), std::min(texture.bottom, window.bottom)};
}

Extent string_extent(const ElementState& state, const PicturePlace& /*at*/, bool /*moving_part*/) {
  const Element& e = *state.element;
  const double x = e.position.x, y = e.position.y;
  return {x, y, x + std::max(0, e.string.box.width), y + std::max(0, e.string.box.height)};
}

void image_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, i == 1 ? "background" : "image"});
}
void needle_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, "needle"});
}
void slider_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, "image"});
}
void icon_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  for (uint32_t f = 0; f < std::max<uint32_t>(1, e.icon.frames); ++f)
    uses->push_back({e.bitmap + f, i, "frame", f > 0});
}
void moving_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, "strip"});
  uses->push_back({e.bitmap + 1, i, "window"});
}
void sprite_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, "texture"});
  uses->push_back({e.bitmap + 1, i, "window"});
}
void no_bitmaps(const Element& /*e*/, int /*i*/, std::vector<BitmapUse>* /*uses*/) {}

}  // namespace

PicturePlace Renderer::Kind::place_image(Renderer& r, const Gauge& gauge, const ElementState& state) {
  const Element& e = *state.element;
  return {.picture = &r.picture(gauge, e.bitmap), .place = upright_at(e.position.x, e.position.y)};
}

PicturePlace Renderer::Kind::place_slider(Renderer& r, const Gauge& gauge, const ElementState& state) {
  const Element& e = *state.element;
  const int dx = art::whole_pixels(finite(state.x) * e.slider.scale_x);
  const int dy = art::whole_pixels(finite(state.y) * e.slider.scale_y);
  return {.picture = &r.picture(gauge, e.bitmap),
          .place = upright_at(double(e.position.x) + dx, double(e.position.y) + dy)};
}

PicturePlace Renderer::Kind::place_icon(Renderer& r, const Gauge& gauge, const ElementState& state) {
  const Element& e = *state.element;
  const uint32_t frame = art::icon_frame(state.value, std::max<uint32_t>(1, e.icon.frames));
  // A frame left out shows nothing.
  return {.picture = frame == 0 ? &r.picture(gauge, e.bitmap) : r.optional_frame(gauge, e.bitmap + frame),
          .place = upright_at(e.position.x, e.position.y)};
}

PicturePlace Renderer::Kind::place_needle(Renderer& r, const Gauge& gauge, const ElementState& state) {
  const Element& e = *state.element;
  PicturePlace at{.picture = &r.picture(gauge, e.bitmap), .angle = needle_scale(e).angle(state.value)};
  if (std::isfinite(at.angle)) at.place = needle_place(e, at.angle);
  return at;
}

PicturePlace Renderer::Kind::place_moving(Renderer& r, const Gauge& gauge, const ElementState& state) {
  const Element& e = *state.element;
  const Picture& strip = r.picture(gauge, e.bitmap);
  const Picture& window = r.picture(gauge, e.bitmap + 1);
  const MovingParams& m = e.moving;
  const int dx =
      art::whole_pixels(art::strip_offset(state.x, m.range_x[0], m.range_x[1], strip.width, window.width));
  const int dy =
      art::whole_pixels(art::strip_offset(state.y, m.range_y[0], m.range_y[1], strip.height, window.height));
  return {.picture = &strip,
          .place = upright_at(double(e.position.x) + dx, double(e.position.y) + dy),
          .window = &window};
}

PicturePlace Renderer::Kind::place_sprite(Renderer& r, const Gauge& gauge, const ElementState& state) {
  const Element& e = *state.element;
  const Picture& texture = r.picture(gauge, e.bitmap);
  return {
      .picture = &texture, .place = sprite_place(state, texture), .window = &r.picture(gauge, e.bitmap + 1)};
}

PicturePlace Renderer::Kind::place_nothing(Renderer& /*r*/, const Gauge& /*gauge*/,
                                           const ElementState& /*state*/) {
  return {};
}

void Renderer::Kind::draw_upright(Renderer& r, cairo_t* cr, const Gauge& /*gauge*/,
                                  const ElementState& /*state*/, const PicturePlace& at) {
  if (at.picture != nullptr) r.paint_upright(cr, at.picture->image, at.place.x0, at.place.y0);
}

void Renderer::Kind::draw_needle(Renderer& r, cairo_t* cr, const Gauge& /*gauge*/, const ElementState& state,
                                 const PicturePlace& at) {
  const Element& e = *state.element;
  if (std::isfinite(at.angle) && r.turned_needle(cr, *at.picture, at.place)) return;
  cairo_translate(cr, e.position.x + 0.5, e.position.y + 0.5);
  cairo_rotate(cr, at.angle * kPi / 180.0);
  cairo_set_source_surface(cr, at.picture->image, -(e.offset.x + 0.5), -(e.offset.y + 0.5));
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);  // bilinear; box-filtered when small
  cairo_paint(cr);
}

void Renderer::Kind::draw_moving(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                                 const PicturePlace& at) {
  // At a scale that is no whole number the strip stands at whole pixels
  // of the drawing, as it does at whole-number scales.
  cairo_matrix_t place = at.place;
  if (upright_filter(cr) != CAIRO_FILTER_NEAREST) {
    double left = place.x0, top = place.y0;
    cairo_user_to_device(cr, &left, &top);
    left = std::round(finite(left)), top = std::round(finite(top));
    cairo_device_to_user(cr, &left, &top);
    cairo_matrix_init_translate(&place, left, top);
  }
  r.draw_through_window(cr, gauge, state, place, false);
}

void Renderer::Kind::draw_sprite(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                                 const PicturePlace& at) {
  r.draw_through_window(cr, gauge, state, at.place, true);
}

void Renderer::Kind::draw_text(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                               const PicturePlace& /*at*/) {
  r.draw_string_cached(cr, gauge, state);
}

const Renderer::Kind& Renderer::Kind::of(const Element& e) {
  // In the order of the kinds' numbers: bitmaps, placement, drawing, box,
  // upright bitmap, moving part less than the whole.
  static constexpr Kind kKinds[] = {
      {image_bitmaps, place_image, draw_upright, picture_extent, 0, false},      // static
      {needle_bitmaps, place_needle, draw_needle, needle_extent, kNone, false},  // needle
      {no_bitmaps, place_nothing, draw_text, string_extent, kNone, false},       // string
      {slider_bitmaps, place_slider, draw_upright, picture_extent, 0, false},    // slider
      {icon_bitmaps, place_icon, draw_upright, picture_extent, 0, false},        // icon
      {moving_bitmaps, place_moving, draw_moving, window_extent, 1, false},      // moving
      {sprite_bitmaps, place_sprite, draw_sprite, sprite_extent, 1, true},       // sprite
  };
  static_assert(std::size(kKinds) == kSprite + 1);
  return kKinds[e.kind];  // the loader admits no other kind
}

bool Renderer::moves_within(const Element& e) { return Kind::of(e).moving_part; }

void Renderer::draw_one(cairo_t* cr, const Gauge& gauge, const ElementState& state) {
  const Kind& kind = Kind::of(*state.element);
  kind.draw(*this, cr, gauge, state, kind.place(*this, gauge, state));
}

// Filters reach past a picture's edges (bilinear by a pixel, box filters
// of a shrunk picture by up to two); elements are measured this much wider.
constexpr int kFilterMargin = 3;

PixelBox Renderer::element_box(cairo_t* cr, Gauge& gauge, const ElementState& state, bool moving_part) {
  prepare(gauge);
  cairo_surface_t* target = cairo_get_target(cr);
  const PixelBox everything{0, 0, cairo_image_surface_get_width(target),
                            cairo_image_surface_get_height(target)};
  const Kind& kind = Kind::of(*state.element);
  const Extent extent = kind.extent(state, kind.place(*this, gauge, state), moving_part);
  if (extent.anywhere) return everything;
  const double left = extent.left, top = extent.top, right = extent.right, bottom = extent.bottom;
  if (right <= left || bottom <= top) return {};
  double x_min = 1e300, y_min = 1e300, x_max = -1e300, y_max = -1e300;
  const double corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (const auto& corner : corners) {
    double cx = corner[0], cy = corner[1];
    cairo_user_to_device(cr, &cx, &cy);
    x_min = std::min(x_min, cx), x_max = std::max(x_max, cx);
    y_min = std::min(y_min, cy), y_max = std::max(y_max, cy);
  }
  if (!(x_min > -1e6 && y_min > -1e6 && x_max < 1e6 && y_max < 1e6)) return everything;
  const int x0 = static_cast<int>(std::floor(x_min)) - kFilterMargin;
  const int y0 = static_cast<int>(std::floor(y_min)) - kFilterMargin;
  const int x1 = static_cast<int>(std::ceil(x_max)) + kFilterMargin;
  const int y1 = static_cast<int>(std::ceil(y_max)) + kFilterMargin;
  return meet({x0, y0, x1 - x0, y1 - y0}, everything);
}

Renderer::Outline Renderer::element_outline(Gauge& gauge, const ElementState& state) {
  prepare(gauge);
  const Kind& kind = Kind::of(*state.element);
  const PicturePlace at = kind.place(*this, gauge, state);
  const Extent extent = kind.extent(state, at, false);
  Outline outline{extent.left, extent.top, extent.right, extent.bottom, extent.anywhere};
  if (at.picture == nullptr || !std::isfinite(at.angle)) return outline;
  const double w = at.picture->width, h = at.picture->height;
  const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (size_t i = 0; i < 4; ++i) {
    double x = corners[i][0], y = corners[i][1];
    cairo_matrix_transform_point(&at.place, &x, &y);
    outline.corners[i] = {x, y};
  }
  outline.has_picture = true;
  return outline;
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
  const art::TextExtents reference =
      art::measure_text(font, font.family == art::Family::kSegment7 ? U"8" : U"H");
  const double baseline = y + h / 2 - reference.ink_top / 2;
  art::set_colour(cr, art::from_word(s.foreground));
  try {
    art::show_text(cr, font, x, baseline, text);
  } catch (const art::FontError& err) {
    throw RenderError(gauge_label(gauge) + ": " + err.what());
  }
}

// A string drawn upright (shifted and scaled, not turned) is drawn once into
// its own box image, in the pixels it lands on, and painted from it while its
// text and its place on the pixel grid (the scale, the fraction of a pixel
// its corner falls at) stay; elsewhere it is drawn directly.
void Renderer::draw_string_cached(cairo_t* cr, const Gauge& gauge, const ElementState& state) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  Prepared* p = prepared(gauge);
  const auto at = static_cast<size_t>(state.index - 1);
  TextBox* box = fast_ && p != nullptr && upright(m) && at < p->texts.size() ? p->texts[at].get() : nullptr;
  const StringParams& s = state.element->string;
  double x = state.element->position.x, y = state.element->position.y;
  cairo_user_to_device(cr, &x, &y);
  const double width = s.box.width * m.xx, height = s.box.height * m.yy;
  if (box == nullptr || s.box.width <= 0 || s.box.height <= 0 || !(width <= 4096 && height <= 4096) ||
      !(std::fabs(x) < 1e6 && std::fabs(y) < 1e6)) {
    draw_string(cr, gauge, state);
    return;
  }
  const double left = std::floor(x), top = std::floor(y);
  const double fraction_x = x - left, fraction_y = y - top;
  const bool same_place = box->scale_x == m.xx && box->scale_y == m.yy && box->fraction_x == fraction_x &&
                          box->fraction_y == fraction_y;
  if (!box->drawn || box->text != state.text || !same_place) {
    const int w = int(std::ceil(fraction_x + width)), h = int(std::ceil(fraction_y + height));
    if (box->image != nullptr &&
        (cairo_image_surface_get_width(box->image) != w || cairo_image_surface_get_height(box->image) != h)) {
      cairo_surface_destroy(box->image);
      box->image = nullptr;
    }
    if (box->image == nullptr) box->image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* bc = cairo_create(box->image);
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
    cairo_surface_flush(box->image);
    box->text = state.text;
    box->drawn = true;
    box->scale_x = m.xx, box->scale_y = m.yy, box->fraction_x = fraction_x, box->fraction_y = fraction_y;
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, box->image, left, top);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
}

cairo_surface_t* draw_panel(Renderer& renderer, Host& host, const PanelWindow& window,
                            const std::string& file, double scale, std::vector<std::string>* problems) {
  check_scale(scale);
  struct Placed {
    const Placement* placement;
    Gauge* gauge;
  };
  std::vector<Placed> placed;
  PictureBudget budget;
  int right = 1, bottom = 1;
  for (const Placement& p : window.gauges) {
    Gauge* gauge = host.gauge_named(p.module);
    if (!gauge) continue;  // reported when it failed to load
    try {
      placed_size(renderer, p, *gauge, budget);
    } catch (const RenderError& e) {
      problems->push_back(file + ":" + std::to_string(p.line) + ": " + p.module + " left out: " + e.what());
      continue;
    }
    placed.push_back({&p, gauge});
    const Size own = renderer.background_size(*gauge);
    right = std::max(right, p.x + (p.width ? p.width : own.width));
    bottom = std::max(bottom, p.y + (p.height ? p.height : own.height));
  }
  const int w = window.width ? window.width : right;
  const int h = window.height ? window.height : bottom;
  check_window(file, window, w, h, scale);
  cairo_surface_t* surface = new_picture(w, h, scale);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, window.background[0] / 255.0, window.background[1] / 255.0,
                       window.background[2] / 255.0);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  for (const Placed& item : placed) {
    const Placement& p = *item.placement;
    cairo_save(cr);
    const PlacedScale scale = placed_scale(p, renderer.background_size(*item.gauge));
    cairo_translate(cr, p.x, p.y);
    cairo_scale(cr, scale.x, scale.y);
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
