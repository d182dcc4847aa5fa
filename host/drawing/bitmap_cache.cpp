// Preparing a gauge: its bitmaps read and checked against the module's
// bitmap list, kept by file while the file stays the same, and its fonts
// checked.
#include <algorithm>
#include <filesystem>

#include "host/core/element_kind.h"
#include "host/drawing/render.h"
#include "host/drawing/renderer_internal.h"
#include "support/bitmaps/bmp.h"
#include "support/bitmaps/colours.h"
#include "support/bitmaps/fonts.h"

namespace host {

namespace {

// A bitmap's three surfaces: the picture (black transparent), the glass mask
// (255 where the glass colour is) and the window marking (black and glass
// transparent), filled in one pass over the image.
struct Surfaces {
  cairo_surface_t* picture;
  cairo_surface_t* glass;
  cairo_surface_t* marking;
};

Surfaces make_surfaces(const art::Image& image) {
  const Surfaces s{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height),
                   cairo_image_surface_create(CAIRO_FORMAT_A8, image.width, image.height),
                   cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height)};
  for (cairo_surface_t* surface : {s.picture, s.glass, s.marking}) cairo_surface_flush(surface);
  unsigned char* picture = cairo_image_surface_get_data(s.picture);
  unsigned char* glass = cairo_image_surface_get_data(s.glass);
  unsigned char* marking = cairo_image_surface_get_data(s.marking);
  const size_t colour_stride = size_t(cairo_image_surface_get_stride(s.picture));
  const size_t glass_stride = size_t(cairo_image_surface_get_stride(s.glass));
  const art::Rgb* pixel = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    auto* picture_row = reinterpret_cast<uint32_t*>(picture + y * colour_stride);
    auto* marking_row = reinterpret_cast<uint32_t*>(marking + y * colour_stride);
    unsigned char* glass_row = glass + y * glass_stride;
    for (int x = 0; x < image.width; ++x, ++pixel) {
      const art::Rgb c = *pixel;
      const bool is_glass = c == art::kGlass;
      const uint32_t shown = c == art::kBlack ? 0u : 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b;
      picture_row[x] = shown;
      marking_row[x] = is_glass ? 0u : shown;
      glass_row[x] = is_glass ? 255 : 0;
    }
  }
  for (cairo_surface_t* surface : {s.picture, s.glass, s.marking}) cairo_surface_mark_dirty(surface);
  return s;
}

}  // namespace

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

const Renderer::Bitmap& Renderer::bitmap(const Gauge& gauge, uint32_t id) {
  if (Prepared* p = prepared(gauge)) {
    auto found = p->bitmaps.find(id);
    if (found != p->bitmaps.end() && found->second != nullptr) return *found->second;
  }
  throw RenderError(gauge_label(gauge) + ": " + art::bitmap_file_name(id) + " was not prepared");
}

const Renderer::Bitmap* Renderer::optional_frame(const Gauge& gauge, uint32_t id) {
  if (Prepared* p = prepared(gauge)) {
    auto found = p->bitmaps.find(id);
    if (found != p->bitmaps.end()) return found->second.get();
  }
  return &bitmap(gauge, id);
}

std::shared_ptr<const Renderer::Bitmap> Renderer::read_bitmap(const Gauge& gauge, const std::string& folder,
                                                              const ListFile& list, uint32_t id) {
  const std::string path = folder + "/" + art::bitmap_file_name(id);
  const std::optional<FileStamp> stamp = stamp_of(path);
  if (auto kept = bitmaps_.find(path); kept != bitmaps_.end() && stamp && kept->second.stamp == stamp)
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
  auto p = std::make_shared<Bitmap>();
  p->width = image.width;
  p->height = image.height;
  p->bits = image.bits;
  const Surfaces surfaces = make_surfaces(image);
  p->image = surfaces.picture;
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) == art::kBlack) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (x1 >= 0)
    p->content_x = x0, p->content_y = y0, p->content_width = x1 - x0 + 1, p->content_height = y1 - y0 + 1;
  p->glass = surfaces.glass;
  p->marking = surfaces.marking;
  bitmaps_[path] = {stamp, p};
  return p;
}

std::shared_ptr<const Renderer::Bitmap> Renderer::read_optional_frame(const Gauge& gauge,
                                                                      const std::string& folder,
                                                                      const ListFile& list, uint32_t id) {
  // Left out when the module's own list does not name it; a listed frame
  // whose file is gone is a broken module, reported as any bitmap is.
  const std::string path = folder + "/" + art::bitmap_file_name(id);
  std::error_code error;
  const bool left_out = list ? !list->contains(id) && !std::filesystem::exists(path, error)
                             : !std::filesystem::exists(path, error);
  return left_out ? nullptr : read_bitmap(gauge, folder, list, id);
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
      ready->bitmaps[use.id] = read_optional_frame(gauge, folder, *ready->list, use.id);
      continue;
    }
    const std::shared_ptr<const Bitmap> p = read_bitmap(gauge, folder, *ready->list, use.id);
    ready->bitmaps[use.id] = p;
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

}  // namespace host
