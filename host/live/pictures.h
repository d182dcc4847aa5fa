// The gauges' pictures at the scales the pages show their windows at: each
// drawn again where it changed, handed out whole or as a patch, and the
// definition overlays beside them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/drawing/gauge_layer.h"
#include "host/drawing/render.h"
#include "host/live/gauge_picture.h"
#include "host/live/overlay_pictures.h"
#include "host/live/placed_panel.h"

namespace host::live {

// A placed gauge's picture as handed out at an update.
struct PictureVersion {
  uint64_t version = 0;                         // changes when the picture changes
  std::shared_ptr<const GaugePicture> picture;  // the whole picture
  // The scale it is drawn at (its pixels per window pixel), and where its top
  // left corner lies in the window drawn at that scale, in its pixels. A
  // patch is always of the same scale as the picture before.
  double scale = 1;
  int left = 0, top = 0;
  // What changed since version - 1 when that is a part of the picture. Null
  // for a whole new picture.
  std::shared_ptr<const PicturePatch> patch;
};

// What the session's drawing has done so far, counted over the session: the
// gauges' layers brought up to date and the pictures and patches made of them.
struct DrawingWork {
  uint64_t layer_updates = 0;
  uint64_t pictures = 0;  // whole pictures, encoded once a page needs one
  uint64_t patches = 0;   // patches compared and encoded
};

// How sharp a window's pictures are drawn. A page tells the session the scale
// it shows a window at (its pixels per window pixel: the size it fits the
// window to, times the device's pixel ratio), so that text and needles stand
// on the screen's own pixels. The session draws each window once, at the
// largest scale its pages ask for (a page shown smaller scales the pictures
// down), and at 1 while no page says; within these limits, so that no page
// can make the session draw without bound: a scale of kMinDrawnScale to
// kMaxDrawnScale, and at most kMaxPanelPixels, the limit of a placed panel,
// for the window drawn at it and for its gauges' pictures together (a 4K screen shows
// 8.3 million). A window no page shows is not drawn at all: its gauges' cycle
// runs on, and their layers catch up at the first update a page shows it again.
inline constexpr double kMinDrawnScale = 0.25;
inline constexpr double kMaxDrawnScale = 4;
// A gauge's own window fills a screen with one gauge, so it may be drawn
// larger, within the same limit of pixels.
inline constexpr double kMaxGaugeScale = 16;
// The scale a window whose drawing holds `pixels` at scale 1 (WindowInfo's
// `pixels`) is drawn at for a page that asks for `wanted`, at most `most`.
double drawn_scale(double pixels, double wanted, double most = kMaxDrawnScale);

// The pages' views of the windows and the pictures drawn for them. watch,
// forget and want_overlays may be called from any thread; the rest is the
// cycle thread's.
class Pictures {
 public:
  // For a panel of `windows` windows and `places` placed gauges, drawn by
  // `renderer`, which must outlive the pictures.
  Pictures(Renderer& renderer, size_t windows, size_t places);

  // A page shows `window` at `scale`, or at whatever scale it is drawn at
  // for a `scale` of 0; the returned view lasts until forgotten. 0, and
  // nothing asked, for a window out of range or a scale below 0 or no
  // finite number.
  uint64_t watch(int window, double scale);
  void forget(uint64_t view);
  // From now on the definition overlays are drawn too.
  void want_overlays() { overlays_wanted_ = true; }

  // Brings the pictures of the windows the pages show up to date with the
  // gauges of `panel` as they stand, at the scales the pages ask for.
  void draw(const PlacedPanel& panel);
  // Placed gauge `id` is drawn anew at the next update, and its pages get
  // the whole picture.
  void forget_picture(size_t id);

  // As of the last draw: by placed gauge id, each one's picture, and its
  // overlay, null where none is drawn (none at all until asked for);
  // and the newest view the drawing knew of.
  const std::vector<PictureVersion>& versions() const { return versions_; }
  const std::vector<std::shared_ptr<const OverlayPicture>>& overlays() const { return overlays_.pictures(); }
  uint64_t views() const { return views_known_; }
  const DrawingWork& work() const { return work_; }

 private:
  void rescale_windows(const std::vector<WindowInfo>& windows);
  void draw_overlays(const PlacedPanel& panel);

  Renderer& renderer_;
  // By placed gauge id: the layer each gauge is drawn in from frame to
  // frame, and the version of its picture handed out.
  std::vector<std::unique_ptr<GaugeLayer>> gauge_layers_;
  std::vector<PictureVersion> versions_;
  std::vector<double> scales_;                // by window: the scale its pictures are drawn at
  std::vector<bool> shown_;                   // by window: whether a page shows it
  uint64_t views_known_ = 0;                  // the newest view heard of
  std::vector<unsigned char> packed_pixels_;  // where patches are packed
  DrawingWork work_;
  OverlayPictures overlays_;
  std::atomic<bool> overlays_wanted_{false};

  // The views the pages asked for, handed over from their threads.
  struct View {
    int window;
    double scale;
  };
  const size_t window_count_;
  mutable std::mutex views_mutex_;
  std::map<uint64_t, View> views_;
  uint64_t last_view_ = 0;
};

}  // namespace host::live
