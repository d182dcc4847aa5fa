// A module's bitmaps as the renderer draws them, read from their files and
// kept while the files stay the same.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/file_stamp.h"
#include "host/core/host.h"
#include "host/drawing/pixel_target.h"
#include "support/bitmaps/bmp.h"

namespace host {

// A module's bitmap as read, in Cairo images.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bits = 0;
  cairo_surface_t* image = nullptr;    // black transparent
  cairo_surface_t* glass = nullptr;    // alpha mask: 1 where the glass colour is
  cairo_surface_t* marking = nullptr;  // the window's own marks: neither black nor glass
  // The smallest box holding every pixel that is not black (transparent):
  // a turned picture is sampled only where its content can land.
  int content_x = 0, content_y = 0, content_width = 0, content_height = 0;
  // The runs of pixels shown (not transparent): at whole pixels an upright
  // drawing copies just those.
  ShownRuns image_runs;    // the picture's, all but black
  ShownRuns marking_runs;  // the window's marks
  // The turned sampler's table of flat blocks (turned_sampler.h), made at
  // the picture's first turned draw; the renderer draws on one thread.
  mutable std::vector<unsigned char> flat_reach;

  Bitmap() = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap() {
    for (cairo_surface_t* s : {image, glass, marking}) {
      if (s) cairo_surface_destroy(s);
    }
  }
};

// A module's bitmap list as read: none when its folder holds no list.
using BitmapListFile = std::optional<art::BitmapList>;

// The bitmap files and lists read, one entry a file, each used again while
// the file is the same (its size, time and inode) and read again once it
// changed. Throws RenderError naming the gauge.
class BitmapCache {
 public:
  // The bitmap list in `folder`, the gauge's bitmap folder.
  std::shared_ptr<const BitmapListFile> list(const Gauge& gauge, const std::string& folder);
  // Bitmap `id` from `folder`, checked against the module's list when there
  // is one (listed, with the size and depth the list gives).
  std::shared_ptr<const Bitmap> bitmap(const Gauge& gauge, const std::string& folder,
                                       const BitmapListFile& list, uint32_t id);
  // An icon frame past the first: null when the module left it out (its
  // list does not name it and its file is absent).
  std::shared_ptr<const Bitmap> optional_frame(const Gauge& gauge, const std::string& folder,
                                               const BitmapListFile& list, uint32_t id);

 private:
  template <typename T>
  struct Kept {
    std::optional<FileStamp> stamp;
    std::shared_ptr<const T> file;
  };
  std::map<std::string, Kept<Bitmap>> bitmaps_;        // by file path
  std::map<std::string, Kept<BitmapListFile>> lists_;  // by folder
};

}  // namespace host
