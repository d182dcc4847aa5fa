// The renderer: draws gauges from what the last cycle left (each element's
// values, image flags and text) with Cairo. It reads only Host, Gauge and
// ElementState values and never calls into a module, so drawing can follow
// any cycle and be repeated without changing the gauges.
//
// How the picture is read from the definition (the host's own conventions):
//   - black (0,0,0) is transparent in every bitmap and string background;
//   - a moving image or sprite shows through its window bitmap (id+1): black
//     is outside, the glass colour art::kGlass shows the picture, any other
//     colour is the window's marking drawn over the picture;
//   - needles turn about their pivot so that the bitmap's +x axis points at
//     the table point of the value (art::NeedleScale), smoothly filtered;
//   - a sprite's texture is shifted along its own axes and turned about the
//     texture-centre point, positive rotation anticlockwise on the screen
//     (a horizon turns the way its bank pointer's clockwise table does, a
//     deviation bar lies along its course arrow); smoothly filtered and
//     clipped to the window;
//   - sliders, moving images and icons stand at whole pixels (a moving
//     image's strip also at whole pixels of a drawing at any scale); upright
//     bitmaps keep their exact pixels at whole-number scales and are
//     filtered when a panel or layout draws the gauge at any other size;
//   - strings are left-aligned in their box and clipped to it, the middle
//     of a digit or capital a third of the way down the box (its line takes
//     the box's upper part); "Quartz" is a segment font, "Glass Gauge" B612
//     (art/fonts.h);
//   - hidden elements are not drawn; later elements draw over earlier ones;
//     elements may reach beyond the background's edges;
//   - an icon's first frame must exist, its later frames may be left out by
//     the module (its bitmap list does not name them; without a list, their
//     files are absent): while the value selects a frame left out, the icon
//     draws nothing.
// Bitmaps are read from the folder named after the module beside its .so:
// gauges/Veltrix_parkbrake.so reads gauges/Veltrix_parkbrake/0x1100.bmp.
// Where that folder holds the list its art program wrote (bitmaps.txt), each
// bitmap read must be listed there with the size and depth it has.
#pragma once

#include <cairo.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "host/core/host.h"
#include "host/drawing/bitmap_cache.h"
#include "host/drawing/pixel_box.h"
#include "host/drawing/turned_sampler.h"
#include "host/drawing/upright_resampling.h"

namespace host {

// A gauge that cannot be drawn: a bitmap missing or unusable, or of another
// size or depth than its module's bitmap list says, a font not installed.
// The message is one line naming the gauge and the cause.
struct RenderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// --- How large a picture may be ---------------------------------------------------
//
// Every picture drawn, of a panel window or of one placed gauge, by every
// command (render, serve, bench), is at most kMaxPictureSide pixels a side
// (Cairo's own bound for an image) and kMaxPicturePixels in all (256 MiB at
// 4 bytes a pixel, the most a picture rendered at a chosen --scale may
// take). A placed panel is held to the pixels of a screen wall,
// kMaxPanelPixels (two 4K screens are 16.6 million): each window at scale 1,
// and the gauges it places, all windows together (PictureBudget), so that
// the viewer, which keeps a picture of each placed gauge and draws each
// window at the scale its pages ask for within the same limit, stays within
// a few of these (64 MiB each). Scales run from kMinScale to kMaxScale.
inline constexpr int kMaxPictureSide = 32767;
inline constexpr double kMaxPicturePixels = 64.0 * 1024 * 1024;
inline constexpr double kMaxPanelPixels = 16.0 * 1024 * 1024;
inline constexpr double kMinScale = 1.0 / 16;
inline constexpr double kMaxScale = 16;

// Whether a picture of `width` x `height` units may be drawn at `scale`
// (each side rounded to whole pixels, at least one), holding at most
// `most_pixels`.
bool picture_fits(double width, double height, double scale = 1.0, double most_pixels = kMaxPicturePixels);
// Throws RenderError ("the picture would be 40000x100 pixels; at most ...")
// unless the picture fits.
void check_picture(double width, double height, double scale = 1.0, double most_pixels = kMaxPicturePixels);
// Throws RenderError unless kMinScale <= scale <= kMaxScale.
void check_scale(double scale);

struct PreparedGauge;

// One bitmap an element chain draws, and what for.
struct BitmapUse {
  uint32_t id;
  int element;            // 1-based chain position
  const char* role;       // "background", "image", "needle", "frame", "strip", "window", "texture"
  bool optional = false;  // an icon frame past the first: the module may leave it out
};

// Every bitmap the gauge's chain needs, in chain order: static images,
// needles and sliders their id; icons id .. id+frames-1 (all but the first
// optional); moving images and sprites id (strip or texture) and id+1
// (window).
std::vector<BitmapUse> bitmaps_needed(const Gauge& gauge);

// The folder holding the gauge's bitmaps, beside its module file.
std::string bitmap_folder(const Gauge& gauge);

class Renderer {
 public:
  // How turned pictures and strings are drawn: through the renderer's own
  // faster paths where they apply, or always through Cairo's general path
  // (the reference those paths are held to).
  enum class Paths { kFast, kGeneral };
  explicit Renderer(Paths paths = Paths::kFast);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Reads every bitmap the gauge needs and checks the fonts of its strings;
  // learns the gauge's own size from its background. Throws
  // RenderError. What it prepared is kept while the gauge lives, and drawing
  // prepares the gauge again, which costs only a look-up. A gauge that has
  // gone is forgotten when the next gauge is prepared; a gauge that comes
  // after it, at whatever address, is prepared afresh. The bitmap files read
  // are kept for every gauge that shows them, now or later, and read again
  // once a file changed (another size, time or inode).
  void prepare(Gauge& gauge);

  // The gauge's own size, its background's pixel size; 0 x 0 while this
  // renderer has not prepared the gauge (the definition does not carry it).
  Size background_size(const Gauge& gauge);

  // How many gauges the renderer keeps a prepared drawing for.
  size_t prepared_gauges() const { return prepared_.size(); }

  // Draws the gauge with its background's top left corner at the current
  // origin of `cr`, one unit per gauge pixel.
  void draw(cairo_t* cr, Gauge& gauge);

  // Draws one element of a prepared gauge as draw does in its turn, hidden
  // or not.
  void draw_element(cairo_t* cr, Gauge& gauge, const ElementState& state);

  // Which pixels of `cr`'s target an element of a prepared gauge can touch
  // under `cr`'s current matrix, as it stands (a margin included for the
  // filters), cut to the target. `moving_part`: only what its values move
  // (a sprite's texture, not its window's marks); the whole element else.
  PixelBox element_box(cairo_t* cr, Gauge& gauge, const ElementState& state, bool moving_part = false);

  // Where an element of a gauge stands for the values in `state`, in gauge
  // pixels, as drawing places it and element_box measures it (without the
  // filters' margin): the box it can touch (a moving image's or sprite's
  // window) and the corners of its picture, turned with a needle or a
  // sprite's texture. Prepares the gauge.
  struct Outline {
    double left = 0, top = 0, right = 0, bottom = 0;  // empty when it shows nothing
    bool anywhere = false;                            // a needle whose value gives it no direction
    bool has_picture = false;                         // false: a string, an icon frame left out
    std::array<std::array<double, 2>, 4> corners{};   // its picture's, clockwise from the top left
  };
  Outline element_outline(Gauge& gauge, const ElementState& state);

  // A new image of the gauge alone at `scale`: its background, extended
  // right and down to take in upright bitmaps placed past its edges (static
  // images, icons, sliders at rest, windows); at least 1x1. The caller
  // destroys it.
  cairo_surface_t* draw_gauge(Gauge& gauge, double scale = 1.0);

  // The size draw_gauge gives the gauge at scale 1, in gauge pixels.
  Size drawn_size(Gauge& gauge);

  // Whether an element's moving part is less than the whole (a sprite's
  // texture inside its window): only then does element_box give less for
  // the moving part.
  static bool moves_within(const Element& e);

 private:
  // What drawing a gauge needs found once (renderer_internal.h); null when
  // not prepared, or prepared for another definition.
  PreparedGauge* prepared(const Gauge& gauge);
  // Drops what was kept for gauges that have gone.
  void forget_gone();
  void draw_one(cairo_t* cr, const PreparedGauge& ready, const Gauge& gauge, const ElementState& state);
  PreparedGauge& ready(Gauge& gauge);  // prepares it

  bool fast_;
  BitmapCache bitmaps_;   // the files read, as they stood then
  GridResampler grid_;    // upright pictures' copies at a scale that is no whole number
  TurnedSampler turned_;  // turned needles and sprites
  // By the gauge's identity: a gauge that has gone leaves its entry expired.
  std::map<std::weak_ptr<const void>, std::unique_ptr<PreparedGauge>, std::owner_less<>> prepared_;
};

struct PanelWindow;
struct Placement;

// What the pictures of a panel's placed gauges take together: no more
// than kMaxPanelPixels, however many windows and placements the panel has,
// so that a viewer keeping a picture of each placed gauge stays bounded too.
class PictureBudget {
 public:
  // Takes a picture of `width` x `height` pixels; throws RenderError, and
  // takes nothing, when the panel's gauges would pass the budget with it.
  void take(double width, double height);

 private:
  double taken_ = 0;
};

// The panel pixels a placed gauge's own picture covers: draw_gauge's size
// scaled as placed (placed_scale), rounded up, taken from `budget`.
// Prepares the gauge; throws RenderError when it cannot be drawn, its
// picture would not fit, or the budget would be passed, so that every
// command leaves out the same gauges.
Size placed_size(Renderer& renderer, const Placement& p, Gauge& gauge, PictureBudget& budget);

// Throws RenderError naming the file and the window ("panel.cfg: [Window00]:
// the picture would be ...") unless the window's picture fits at `scale`
// and the window, at scale 1, holds at most kMaxPanelPixels.
void check_window(const std::string& file, const PanelWindow& window, double width, double height,
                  double scale = 1.0);

// Draws a panel window at `scale`: its background colour, then each placed
// gauge that is loaded in `host`, scaled to its placed size. A placed gauge
// that is not loaded, or cannot be drawn, is left out and reported in
// `problems` as one line; the rest still draws. A window without a size is
// made just large enough for its gauges. The caller destroys the image.
cairo_surface_t* draw_panel(Renderer& renderer, Host& host, const PanelWindow& window,
                            const std::string& file, double scale, std::vector<std::string>* problems);

// Writes `surface` as a PNG file; throws RenderError.
void write_png(cairo_surface_t* surface, const std::string& path);

// The font size in pixels per em that a string box of `box_height` pixels
// uses for the simulator font `font`.
double font_size_for(const std::string& font, int box_height);

}  // namespace host
