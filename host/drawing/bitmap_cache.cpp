// The bitmap files read and checked against the module's bitmap list, kept
// by file while the file stays the same.
#include "host/drawing/bitmap_cache.h"

#include <algorithm>
#include <filesystem>

#include "host/drawing/pixel_target.h"
#include "host/drawing/render.h"
#include "host/drawing/renderer_internal.h"
#include "support/bitmaps/bmp.h"
#include "support/bitmaps/colours.h"

namespace host {

namespace {

// A bitmap's three surfaces: the picture (black transparent), the glass mask
// (255 where the glass colour is) and the window marking (black and glass
// transparent), filled in one pass over the image.
struct Surfaces {
  // Each surface is a raw Cairo reference that make_surfaces hands to its caller; bitmap() moves
  // all three into a Bitmap, whose destructor releases them.
  cairo_surface_t* picture;
  cairo_surface_t* glass;
  cairo_surface_t* marking;
};

Surfaces make_surfaces(const art::Image& image) {
  const Surfaces s{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height),
                   cairo_image_surface_create(CAIRO_FORMAT_A8, image.width, image.height),
                   cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height)};
  // Cairo wants pending drawing flushed before the pixels are written directly, and
  // cairo_surface_mark_dirty afterwards so that it drops anything it holds of the old contents.
  for (cairo_surface_t* surface : {s.picture, s.glass, s.marking}) cairo_surface_flush(surface);
  unsigned char* picture = cairo_image_surface_get_data(s.picture);
  unsigned char* glass = cairo_image_surface_get_data(s.glass);
  unsigned char* marking = cairo_image_surface_get_data(s.marking);
  // The picture and the marking share format and width, so one stride serves both. The A8 mask
  // needs its own, since Cairo pads rows to four bytes: at width 5 the colour rows take 20 bytes
  // and the mask rows 8.
  const size_t colour_stride = size_t(cairo_image_surface_get_stride(s.picture));
  const size_t glass_stride = size_t(cairo_image_surface_get_stride(s.glass));
  // Runs on from row to row without a reset, so the image's pixels must lie row by row with no
  // padding between rows.
  const art::Rgb* pixel = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    auto* picture_row = reinterpret_cast<uint32_t*>(picture + y * colour_stride);
    auto* marking_row = reinterpret_cast<uint32_t*>(marking + y * colour_stride);
    unsigned char* glass_row = glass + y * glass_stride;
    for (int x = 0; x < image.width; ++x, ++pixel) {
      const art::Rgb c = *pixel;
      const bool is_glass = c == art::kGlass;
      // ARGB32 holds premultiplied colour, so a transparent pixel must be 0 throughout, while an
      // opaque one keeps its channels as they are: 0x12, 0x34, 0x56 becomes 0xFF123456.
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

std::shared_ptr<const BitmapListFile> BitmapCache::list(const Gauge& gauge, const std::string& folder) {
  const std::string path = folder + "/" + art::kBitmapListName;
  // Taken before the file is read: if the file changes in between, the kept stamp is the older one
  // and the next call reads again.
  const std::optional<FileStamp> stamp = file_stamp(path);
  // Two empty stamps compare equal, so an entry kept without a stamp is used again too, as long as
  // there is still none.
  if (auto kept = lists_.find(folder); kept != lists_.end() && kept->second.stamp == stamp)
    return kept->second.file;
  std::error_code error;
  auto list = std::make_shared<BitmapListFile>();
  // The error_code form does not throw; a failed test counts as no list, and bitmap() then skips
  // its checks.
  if (std::filesystem::exists(path, error)) {
    try {
      *list = art::read_bitmap_list(path);
    } catch (const art::BmpError& e) {
      // Leaves before anything is stored, so a list that fails to parse is tried again at the next
      // call.
      throw RenderError(gauge_label(gauge) + ": " + e.what());
    }
  }
  lists_[folder] = {stamp, list};
  return list;
}

std::shared_ptr<const Bitmap> BitmapCache::bitmap(const Gauge& gauge, const std::string& folder,
                                                  const BitmapListFile& list, uint32_t id) {
  const std::string path = folder + "/" + art::bitmap_file_name(id);
  const std::optional<FileStamp> stamp = file_stamp(path);
  // Unlike in list(), an empty stamp is no match here: the file is read again, and a failure to
  // read it is reported.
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
    // Depth is compared as well as size, so a picture of the right dimensions saved at another
    // depth is refused.
    if (!same_size || image.bits != want.bits) {
      // Names just what differs: 64x64 against 64x32 at equal depth gives "64x64" and "64x32"; if
      // the depth differs too, "-bit" figures follow.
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
  // The box starts inside out, so the first pixel that counts sets all four edges. Columns 3 to 7
  // give content_x 3 and content_width 5; an all-black picture leaves x1 at -1 and the box at its
  // zero defaults.
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Glass pixels count as content here, because the picture surface shows them.
      if (image.at(x, y) == art::kBlack) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (x1 >= 0)
    p->content_x = x0, p->content_y = y0, p->content_width = x1 - x0 + 1, p->content_height = y1 - y0 + 1;
  p->glass = surfaces.glass;
  p->marking = surfaces.marking;
  p->image_runs = shown_runs(p->image);
  p->marking_runs = shown_runs(p->marking);
  // Reached after the checks have passed, so a refused bitmap is not kept. Replacing an entry
  // leaves earlier holders their own Bitmap through the shared pointer.
  bitmaps_[path] = {stamp, p};
  return p;
}

std::shared_ptr<const Bitmap> BitmapCache::optional_frame(const Gauge& gauge, const std::string& folder,
                                                          const BitmapListFile& list, uint32_t id) {
  // Left out when the module's own list does not name it; a listed frame
  // whose file is gone is a broken module, reported as any bitmap is.
  const std::string path = folder + "/" + art::bitmap_file_name(id);
  std::error_code error;
  // With a list, both the entry and the file must be missing. An unlisted frame whose file exists
  // goes on to bitmap(), which refuses it as not in the list unless it is already kept.
  const bool left_out = list ? !list->contains(id) && !std::filesystem::exists(path, error)
                             : !std::filesystem::exists(path, error);
  return left_out ? nullptr : bitmap(gauge, folder, list, id);
}

}  // namespace host
