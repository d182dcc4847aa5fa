// The power rule and the first-draw reset, which both engine-indication
// displays follow alike; each display's test instantiates these with its own
// elements.
#include "modules/engine_display_common/display_test.h"

#include <cmath>

namespace display_test {
namespace {

TEST_P(PoweredDisplay, DarkUnlessAvionicsPowerIsExactlyOne) {
  const Display& d = GetParam();
  for (double power : {1.0, 0.5, 2.0, 0.0, -1.0, 0.999999, double{NAN}, double{INFINITY}, 1.0}) {
    show({{token::kAvionicsPower, power}});
    const bool powered = power == 1.0;
    EXPECT_FALSE(element(1).bright()) << "the background has no callback";
    // The face overlay is always drawn: the face when powered, else the blank frame.
    EXPECT_EQ(element(2).value, powered ? d.face : d.blank) << "power " << power;
    EXPECT_FALSE(element(2).hidden());
    EXPECT_TRUE(element(2).bright());
    for (int i = 3; i <= d.elements; ++i) {
      // A trim pair shows one of its two strings; the other is hidden anyway.
      if (i >= d.first_trim && i <= d.last_trim && powered) continue;
      EXPECT_EQ(element(i).hidden(), !powered) << "element " << i << ", power " << power;
      EXPECT_TRUE(element(i).bright()) << "element " << i;
    }
  }
}

// The first draw clears the power flag once: until the next update every
// element is dark; later draws leave the flag alone.
TEST_P(PoweredDisplay, FirstDrawResetsThePowerFlagOnce) {
  const Display& d = GetParam();
  Element* face = element(2).element;
  Element* readout = element(d.readout).element;
  host.service(gauge, kServiceUpdate);
  readout->string.callback(readout);
  EXPECT_FALSE(element(d.readout).hidden());
  host.service(gauge, kServiceDraw);  // the first draw
  readout->string.callback(readout);
  EXPECT_TRUE(element(d.readout).hidden());
  EXPECT_EQ(face->icon.callback(face), d.blank) << "the blank frame";
  host.cycle();  // update, callbacks, a second draw
  readout->string.callback(readout);
  EXPECT_FALSE(element(d.readout).hidden());
  EXPECT_EQ(face->icon.callback(face), d.face) << "the scale face";
}

}  // namespace
}  // namespace display_test
