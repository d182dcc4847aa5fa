// Attitude indicator, the upper part of the primary flight display: the
// sky/ground picture and the pitch ladder shifted by pitch and turned by
// bank, the bank pointer over the fixed bank scale, the aircraft symbol, the
// flight-director bars, the slip ball, and the lateral and vertical
// deviation scales with their pointers (localizer and glideslope from NAV 1,
// or the GPS cross-track deviation). No texts, no click areas.
#include "framework/gauge.h"

#include <array>
#include <iterator>

namespace {

// --- Module variables ------------------------------------------------------

constexpr uint32_t kBank = 80;              // degrees
constexpr uint32_t kPitch = 78;             // degrees, 5.2 px each
constexpr uint32_t kDirectorPitch = 793;    // flight-director pitch command
constexpr uint32_t kDirectorBank = 794;     // flight-director bank command
constexpr uint32_t kAvionicsPower = 769;    // the power flag
constexpr uint32_t kDirectorShown = 792;    // non-zero shows the command bars
constexpr uint32_t kBall = 69;              // slip/skid ball, -127 .. 127
constexpr uint32_t kNavigationPower = 773;  // every deviation element needs it
constexpr uint32_t kNav1Signal = 49;        // NAV 1 signal flag
constexpr uint32_t kVor1Input = 848;        // 0 NAV receiver, 1 GPS
constexpr uint32_t kGlideslopeFlag = 44;
constexpr uint32_t kGlideslopeDeviation = 41;
constexpr uint32_t kLocalizerDeviation = 40;
constexpr uint32_t kGpsDeviation = 837;  // cross-track

// Declaration order, which is the refresh order. Tokens 612 and 349 and the
// record without a token (0) are refreshed but not read.
constexpr uint32_t kTokens[] = {80, 78, 612, 793, 794, 769, 0, 349, 792, 69, 773, 49, 848, 44, 41, 40, 837};
constexpr std::size_t kVarCount = std::size(kTokens);
static_assert(kVarCount == 17);

std::array<ModuleVar, kVarCount> vars = gauge::variables(kTokens);

// The value of `kToken` refreshed at the last update.
template <uint32_t kToken>
double token() {
  return vars[gauge::slot<kTokens, kToken>].value.number;
}

// --- State words -------------------------------------------------------------

int32_t power;                 // whole part of token 769
int32_t localizer_scale_flag;  // 1 with a NAV 1 signal above 0 or in GPS mode

void derive_state_words() {
  power = gauge::whole(token<kAvionicsPower>());
  localizer_scale_flag = token<kNav1Signal>() > 0.0 || token<kVor1Input>() == 1.0 ? 1 : 0;
}

void reset_state_words() {
  power = 0;
  localizer_scale_flag = 0;
}

// --- Conditions --------------------------------------------------------------
// Token values are compared exactly with 0 and 1; the power flag as an
// integer.

bool powered() { return power != 0; }
bool power_is_one() { return power == 1; }
bool director_shown() { return token<kDirectorShown>() != 0.0 && powered(); }
// Every deviation element needs navigation power and the power flag.
bool deviations_powered() { return token<kNavigationPower>() != 0.0 && powered(); }
bool nav_mode_input() { return token<kVor1Input>() != 1.0; }
bool localizer_scale_shown() { return deviations_powered() && localizer_scale_flag != 0; }
bool glideslope_scale_shown() {
  return deviations_powered() && token<kNav1Signal>() != 0.0 && token<kGlideslopeFlag>() != 0.0 &&
         nav_mode_input();
}
bool glideslope_pointer_shown() {
  return deviations_powered() && token<kGlideslopeFlag>() != 0.0 && nav_mode_input();
}
bool localizer_pointer_shown() {
  return deviations_powered() && token<kNav1Signal>() != 0.0 && nav_mode_input();
}
bool gps_pointer_shown() { return deviations_powered() && token<kVor1Input>() != 0.0; }

// --- Values ------------------------------------------------------------------

// The value of `kToken` refreshed at the last update.
template <uint32_t kToken>
double token_value(Element* /*element*/) {
  return token<kToken>();
}
// An axis without a token returns the element's own source value (0).
double sprite_own_x(Element* e) { return e->sprite.source_x.value.number; }
double slider_own_x(Element* e) { return e->slider.source_x.value.number; }
double slider_own_y(Element* e) { return e->slider.source_y.value.number; }
double bank_limited(Element* /*element*/) { return gauge::clamp(token<kBank>(), -60, 60); }
double gps_deviation_limited(Element* /*element*/) {
  return gauge::clamp(token<kGpsDeviation>(), -3000, 3000);
}

// --- Callbacks ---------------------------------------------------------------

// An axis (or needle) callback: the standard visibility rule, then the value.
template <bool (*kShown)(), double (*kValue)(Element*)>
double axis(Element* e) {
  gauge::show_if(e, kShown());
  return kValue(e);
}

// An icon callback, the frame rule: frame 0 when shown, else the blank frame
// 1; the bright flag set, the hidden flag left alone.
template <bool (*kShown)()>
double frame(Element* e) {
  gauge::set_bright(e);
  return kShown() ? 0.0 : 1.0;
}

// --- Definition --------------------------------------------------------------

// Texture centre of the three sprites: beside the bank pointer's pivot, on
// the aircraft symbol's apex.
constexpr Point kTextureCentre = {175, 153};
constexpr double kPixelsPerPitchDegree = 5.2;

constexpr Element horizon_sprite(uint32_t bitmap, Element* next) {
  return gauge::sprite({.bitmap = bitmap,
                        .position = {0, 0},
                        .offset = kTextureCentre,
                        .scale_x = 0,
                        .scale_y = kPixelsPerPitchDegree,
                        .scale_rot = -1,
                        .callback_x = axis<powered, sprite_own_x>,
                        .callback_y = axis<powered, token_value<kPitch>>,
                        .callback_rot = axis<powered, token_value<kBank>>},
                       next);
}

constexpr Element blankable_icon(uint32_t bitmap, Point position, ElementCallback callback, Element* next) {
  return gauge::icon({.bitmap = bitmap, .position = position, .frames = 2, .callback = callback}, next);
}

// The chain in drawing order. Row k (numbered in its comment) is element k;
// it names chain[k], element k + 1, as the element drawn after it.
Element chain[] = {
    gauge::static_image(0x100, {0, 0}, &chain[1]),  // 1 background
    horizon_sprite(0x1800, &chain[2]),              // 2 horizon picture
    horizon_sprite(0x1600, &chain[3]),              // 3 pitch ladder
    gauge::sprite({.bitmap = 0x1200,                // 4 flight director bars
                   .position = {0, 0},
                   .offset = kTextureCentre,
                   .scale_x = 0,
                   .scale_y = -1.11111111111111,
                   .scale_rot = 1,
                   .callback_x = axis<director_shown, sprite_own_x>,
                   .callback_y = axis<director_shown, token_value<kDirectorPitch>>,
                   .callback_rot = axis<director_shown, token_value<kDirectorBank>>},
                  &chain[4]),
    gauge::needle({.bitmap = 0x2000,  // 5 bank pointer
                   .pivot = {174, 156},
                   .offset = {4, 12},
                   .table = {{66, 91, -60, 0}, {174, 27, 0, 0}, {284, 91, 60, 0}},
                   .points = 3,
                   .callback = axis<powered, bank_limited>},
                  &chain[5]),
    blankable_icon(0x1700, {43, 152}, frame<powered>, &chain[6]),  // 6 aircraft symbol
    gauge::slider({.bitmap = 0x1400,                               // 7 slip ball
                   .position = {164, 310},
                   .scale_x = 0.409448818897638,  // 52 px at full scale 127
                   .scale_y = 0,
                   .callback_x = axis<power_is_one, token_value<kBall>>,
                   .callback_y = axis<power_is_one, slider_own_y>},
                  &chain[7]),
    blankable_icon(0x1500, {100, 276}, frame<localizer_scale_shown>, &chain[8]),  // 8 localizer scale
    blankable_icon(0x2300, {315, 81}, frame<glideslope_scale_shown>, &chain[9]),  // 9 glideslope scale
    gauge::slider({.bitmap = 0x2400,                                              // 10 glideslope pointer
                   .position = {316, 147},
                   .scale_x = 0,
                   .scale_y = 0.533333333333333,  // 64 px at 120
                   .callback_x = axis<glideslope_pointer_shown, slider_own_x>,
                   .callback_y = axis<glideslope_pointer_shown, token_value<kGlideslopeDeviation>>},
                  &chain[10]),
    gauge::slider({.bitmap = 0x2500,  // 11 localizer pointer
                   .position = {166, 277},
                   .scale_x = 0.507874015748031,  // 64.5 px at 127
                   .scale_y = 0,
                   .callback_x = axis<localizer_pointer_shown, token_value<kLocalizerDeviation>>,
                   .callback_y = axis<localizer_pointer_shown, slider_own_y>},
                  &chain[11]),
    gauge::slider({.bitmap = 0x2600,  // 12 GPS deviation pointer
                   .position = {166, 277},
                   .scale_x = 0.0215,  // 64.5 px at the 3000 limit
                   .scale_y = 0,
                   .callback_x = axis<gps_pointer_shown, gps_deviation_limited>,
                   .callback_y = axis<gps_pointer_shown, slider_own_y>},
                  nullptr),
};
static_assert(std::size(chain) == 12);
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

constexpr gauge::ModuleHooks hooks = {.vars = vars.data(),
                                      .var_count = kVarCount,
                                      .update = derive_state_words,
                                      .first_draw_reset = reset_state_words};

}  // namespace

GaugeHeader gauge::module_gauge = gauge::header("Veltrix_Attitude", element_list, mouse_rects,
                                                gauge::service<hooks>, vars.data(), kVarCount);
