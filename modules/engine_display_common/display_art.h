// Bitmaps and face markings that the engine-indication display and its
// reduced twin share: the spoiler and flap bars, their pointers, the gear
// and water-rudder boxes (the same pixels under the ids each display
// names) and the spoiler and flap scales of the faces.
#pragma once

#include <cstdint>

#include "art/art.h"

namespace engine_display_art {

// A vertical bar of 8 x 148 behind its 8 x 74 mask (ids `strip`, `strip` + 1)
// that fills from the bottom as the value rises (first bound below the
// second) or from the top (first bound above the second).
enum class Fill { kFromBottom, kFromTop };
void bar(art::Sheet& sheet, uint32_t strip, int width, int strip_height, Fill fill);

// The 14 x 13 pointers: a white triangle pointing right or left.
void pointer_right(art::Sheet& sheet, uint32_t id);
void pointer_left(art::Sheet& sheet, uint32_t id);

// Gear box frames `first` .. `first` + 2 (67 x 27): DOWN green, TRNST yellow,
// UP white.
void gear_box(art::Sheet& sheet, uint32_t first);
// Water-rudder box frames 0x4000, 0x4001: UP white, DOWN blue.
void water_rudder_box(art::Sheet& sheet);

// A gauge pixel position, as the element table gives it.
struct At {
  int x;
  int y;
};

// Where the elements of a spoiler and flap column stand on a face.
struct Column {
  int spoiler_pointer_y;  // top of both spoiler pointers at value 0
  At left_bar;            // spoiler bar window, token 326
  At right_bar;           // spoiler bar window, token 327
  int flap_pointer_y;     // top of the flap pointer at detent 0
  At flap_bar;
};

// Frames round the bar windows, the spoiler scale 0 .. 60 between the two
// spoiler bars and the flap scale 0, 10, 20, 30, 40 beside the flap bar,
// each mark where its pointer's tip stands for that value.
void spoiler_and_flap_scales(cairo_t* cr, const Column& column);

// A thin grey frame just outside a bar window at `window` of `w` x `h`.
void bar_frame(cairo_t* cr, At window, int w, int h);

// "W/RUD" in the captions' blue at the left of the water-rudder box whose
// top left corner is `box`, so that its UP and DOWN are not read as the
// gear's.
void water_rudder_label(cairo_t* cr, At box);

// The font of the face's scale numbers.
art::Font scale_font();

}  // namespace engine_display_art
