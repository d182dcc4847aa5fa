// The definition overlay of each placed gauge of the viewer
// (drawing/overlay.h), a picture of its own that the page lays over every
// gauge's: drawn on the cycle thread at the scale its window is drawn at,
// once, and again only when the place holds another gauge (a module swapped
// in) or its window's scale changes. The pictures handed out do not change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"

namespace host::live {

// One placed gauge's overlay: its PNG (transparent but for the marks), the scale
// it is drawn at (its pixels per window pixel) and where its top left
// corner lies in the window drawn at that scale, in its pixels.
struct OverlayPicture {
  uint64_t version = 0;  // over the session: another picture has another
  std::string png;
  double scale = 1;
  int left = 0, top = 0, width = 0, height = 0;
};

class OverlayPictures {
 public:
  // Brings placed gauge `id`'s overlay up to date for `gauge` (null: the
  // place is empty) placed by `p` in a window of `window` pixels drawn at
  // `scale`.
  // A gauge whose overlay cannot be drawn has none.
  void update(size_t id, Renderer& renderer, Gauge* gauge, const Placement& p, Size window, double scale);
  // By placed gauge id; null where none is drawn.
  const std::vector<std::shared_ptr<const OverlayPicture>>& pictures() const { return pictures_; }

 private:
  struct Drawn {
    std::weak_ptr<const char> gauge;  // its identity
    double scale = 0;
  };
  std::vector<Drawn> drawn_;
  std::vector<std::shared_ptr<const OverlayPicture>> pictures_;
  uint64_t version_ = 0;
};

}  // namespace host::live
