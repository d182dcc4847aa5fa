// Annunciator bitmaps: the black field behind the captions, the tiny black
// frame of the cover icon that shows nothing while powered, and the
// near-black cover (5,5,5) that hides the whole panel while unpowered.
#include "art/art.h"

namespace {

constexpr int kWidth = 630;
constexpr int kHeight = 186;
constexpr art::Rgb kCover{5, 5, 5};

}  // namespace

void art::draw(Sheet& sheet) {
  sheet.add(0x1400, kWidth, kHeight);  // black: only the lit captions show
  sheet.add(0x1100, 4, 3);             // black: no cover while powered
  fill_rect(sheet.add(0x1101, kWidth, kHeight), 0, 0, kWidth, kHeight, kCover);
}
