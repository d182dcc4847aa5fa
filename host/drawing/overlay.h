// The definition overlay: what a gauge's definition says of its picture and
// its clicks, drawn over the gauge for those who place gauges on a panel or
// write them. It is drawn from the definition the loader read, through the
// renderer's own placement of each element and the boxes the hit test
// reads, so that it shows where things are, not where they were meant to be:
//   - every element's box, in its kind's colour (overlay_colour) with its
//     chain number: a static image's, slider's or icon's bitmap where it
//     stands at rest (values 0, the first frame), a string's box, a moving
//     image's or sprite's window, and a needle's reach (the circle its
//     bitmap sweeps about its pivot);
//   - a needle's pivot (a cross) and the points of its table (dots, joined
//     to the pivot by dashed spokes); a sprite's texture centre (a cross in
//     a ring);
//   - every child click rectangle, red, two pixels inside its box, labelled
//     with its number, cursor and flags: "3 hand" for a plain left click,
//     "4 up rep" for one with the repeat bit, another flags word in hex.
// Lines are one device pixel wide (rectangles two) and labels
// kOverlayLabelSize pixels high whatever the scale, so that the overlay
// reads at 1:1 on a drawing of any size. The values of the last cycle play
// no part: a gauge's overlay is the same at every update.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "host/core/host.h"
#include "host/drawing/render.h"
#include "support/bitmaps/bmp.h"

namespace host {

struct PanelWindow;

// Pixels per em of the labels, and how far past its marks a gauge's labels
// may reach, in device pixels.
inline constexpr double kOverlayLabelSize = 10;
inline constexpr int kOverlayLabelReach = 20;

// The colour of an element kind's boxes, and of the click rectangles.
art::Rgb overlay_colour(ElementKind kind);
inline constexpr art::Rgb kOverlayRectColour{255, 48, 48};

// A rectangle's cursor and flags as its label names them: "none",
// "normal", "up", "down", "hand" (another number as itself); "click" for a
// left click, "repeat" for one with the repeat bit (another word in hex).
std::string cursor_name(int32_t cursor);
std::string mouse_flags_name(uint32_t flags);

// What a gauge's overlay marks, in gauge pixels from its top left corner:
// its drawn picture (Renderer::drawn_size), every element's box and every
// click rectangle. Prepares the gauge; throws RenderError.
struct OverlayArea {
  double left = 0, top = 0, right = 0, bottom = 0;
};
OverlayArea overlay_area(Renderer& renderer, Gauge& gauge);

// Draws the overlay of `gauge` over what `cr`'s target holds, the gauge's
// top left corner at the current origin of `cr`, one unit per gauge pixel
// (as Renderer::draw does). Throws RenderError.
void draw_overlay(cairo_t* cr, Renderer& renderer, Gauge& gauge);

// The gauge at `scale` (Renderer::draw_gauge) with its overlay over it, on
// a picture grown where the overlay's marks reach past the drawn picture
// (a click rectangle below it, a needle's reach): the gauge's own pixels
// are those draw_gauge gives, its top left corner at (`corner_x`,
// `corner_y`) when asked. The caller destroys it.
cairo_surface_t* draw_gauge_with_overlay(Renderer& renderer, Gauge& gauge, double scale = 1.0,
                                         int* corner_x = nullptr, int* corner_y = nullptr);

// Draws the overlay of every gauge draw_panel draws on `window` over its
// picture `surface`, drawn at `scale`, after all of them, so that no gauge
// hides another's marks.
void draw_panel_overlay(cairo_surface_t* surface, Renderer& renderer, Host& host, const PanelWindow& window,
                        double scale);

}  // namespace host
