// The reduced display's bitmaps: black background, the scale face with the
// spoiler and flap scales, and the bars, pointers and boxes, drawn by the
// same code as the main display's counterparts (the same pixels, under this
// display's ids).
#include "art/art.h"

#include "modules/engine_display_common/display_art.h"

namespace da = engine_display_art;

void art::draw(Sheet& sheet) {
  sheet.add(0x1200, 159, 338);  // the background: black, nothing of it is drawn
  sheet.add(0x1300, 6, 6);      // the blank frame of the face overlay
  cairo_t* face = sheet.add(0x1301, 159, 338);
  da::water_rudder_label(face, {43, 306});
  da::spoiler_and_flap_scales(face, {.spoiler_pointer_y = 123,
                                     .left_bar = {17, 56},
                                     .right_bar = {68, 56},
                                     .flap_pointer_y = 50,
                                     .flap_bar = {113, 56}});

  da::bar(sheet, 0x100, 8, 148, da::Fill::kFromBottom);   // spoiler, token 326 (main 0x1200)
  da::bar(sheet, 0x1700, 8, 148, da::Fill::kFromBottom);  // spoiler, token 327 (main 0x2600)
  da::bar(sheet, 0x1400, 8, 148, da::Fill::kFromTop);     // flaps (main 0x2400)

  da::pointer_right(sheet, 0x3400);
  da::pointer_left(sheet, 0x3500);
  da::pointer_right(sheet, 0x3200);

  da::gear_box(sheet, 0x6400);
  da::gear_box(sheet, 0x1600);  // the second box of token 332 (main 0x2200)
  da::gear_box(sheet, 0x6500);
  da::gear_box(sheet, 0x6600);
  da::water_rudder_box(sheet);
}
