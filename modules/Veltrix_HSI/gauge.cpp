// Horizontal situation indicator, 430 x 310. On the right a compass card
// turning about (286,166) under a fixed lubber line and 45-degree ticks, with
// the magenta heading bug, the yellow bearing pointer (ADF in NAV mode, GPS
// ground track in GPS mode), the blue NAV 2 pointer, the green course arrow
// and its deviation bar. On the left the text rows: heading, course, heading
// hold, navigation source, distance, ground speed and time of the active
// source, the pointer legend, the NAV 2 rows and the marker beacon light.
//
// The simulator's VOR 1 input flag (token 848) chooses the source: 0 NAV
// mode (NAV 1 receiver, ADF pointer), 1 GPS mode. The gauge only asks for a
// change: its one click area sends the navigation-source toggle.
#include "framework/gauge.h"

#include <array>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

// --- Module variables ------------------------------------------------------------

// Declaration order is the refresh order. Slots 1, 8, 10, 14, 17 and 25 are
// refreshed and never read; slot 24 is empty (no token).
constexpr uint32_t kTokens[] = {
    86,   // 1
    769,  // 2  avionics power: power word A
    84,   // 3  heading, degrees
    854,  // 4  selected course (NAV) or desired track (GPS), degrees
    107,  // 5  heading bug, degrees
    31,   // 6  NAV 1 DME distance, nautical miles
    32,   // 7  NAV 1 DME ground speed, knots
    22,   // 8
    39,   // 9  ADF bearing relative to the nose, degrees
    50,   // 10
    35,   // 11 NAV 2 DME distance, nautical miles
    36,   // 12 NAV 2 DME ground speed, knots
    59,   // 13 NAV 2 bearing relative to the nose, degrees
    41,   // 14
    40,   // 15 NAV 1 course deviation, -127 .. +127 at full scale
    773,  // 16 navigation power: power word B
    44,   // 17
    848,  // 18 VOR 1 input flag: 1 GPS mode, 0 NAV mode
    20,   // 19 ADF reception
    58,   // 20 NAV 2 valid
    49,   // 21 NAV 1 valid
    835,  // 22 GPS distance to the active waypoint, metres
    832,  // 23 GPS ground speed, metres per second
    0,    // 24 empty slot
    834,  // 25
    836,  // 26 GPS ground track, radians
    837,  // 27 GPS cross-track deviation
    354,  // 28 marker beacon state 0 .. 3
    106,  // 29 autopilot heading hold
};
constexpr std::size_t kVarCount = std::size(kTokens);
static_assert(kVarCount == 29);

constexpr uint32_t kAvionicsPower = 769;
constexpr uint32_t kNavigationPower = 773;
constexpr uint32_t kHeading = 84;
constexpr uint32_t kCourse = 854;
constexpr uint32_t kHeadingBug = 107;
constexpr uint32_t kNav1Distance = 31;
constexpr uint32_t kNav1Speed = 32;
constexpr uint32_t kAdfBearing = 39;
constexpr uint32_t kNav2Distance = 35;
constexpr uint32_t kNav2Speed = 36;
constexpr uint32_t kNav2Bearing = 59;
constexpr uint32_t kNav1Deviation = 40;
constexpr uint32_t kVor1Input = 848;
constexpr uint32_t kAdfReceived = 20;
constexpr uint32_t kNav2Valid = 58;
constexpr uint32_t kNav1Valid = 49;
constexpr uint32_t kGpsDistance = 835;
constexpr uint32_t kGpsSpeed = 832;
constexpr uint32_t kGpsTrack = 836;
constexpr uint32_t kGpsDeviation = 837;
constexpr uint32_t kMarker = 354;
constexpr uint32_t kHeadingHold = 106;

std::array<ModuleVar, kVarCount> vars = gauge::variables(kTokens);

// The value of `Token` refreshed at the last update.
template <uint32_t Token>
double token() {
  return vars[gauge::slot<kTokens, Token>].value.number;
}

// --- State words ------------------------------------------------------------------

int32_t power_a;      // whole part of token 769
int32_t power_b;      // whole part of token 773
int32_t nav1_dashes;  // NAV 1 data missing in NAV mode, both power words 1
int32_t nav2_dashes;  // NAV 2 data missing, both power words 1

void derive_state_words() {
  power_a = gauge::whole(token<kAvionicsPower>());
  power_b = gauge::whole(token<kNavigationPower>());
  const bool both_one = power_a == 1 && power_b == 1;
  nav1_dashes = both_one && token<kNav1Valid>() == 0.0 && token<kVor1Input>() == 0.0 ? 1 : 0;
  nav2_dashes = both_one && token<kNav2Valid>() == 0.0 ? 1 : 0;
}

void reset_state_words() {
  power_a = 0;
  power_b = 0;
  nav1_dashes = 0;
  nav2_dashes = 0;
}

// --- Conditions -------------------------------------------------------------------

bool powered() { return power_a != 0 && power_b != 0; }
// The flag is compared exactly: a value other than 0 and 1 shows both modes.
bool nav_shown() { return token<kVor1Input>() != 1.0; }
bool gps_shown() { return token<kVor1Input>() != 0.0; }
bool nav1_valid() { return token<kNav1Valid>() != 0.0; }
bool nav2_valid() { return token<kNav2Valid>() != 0.0; }
bool heading_hold() { return token<kHeadingHold>() != 0.0; }

// --- Compass card, bug and pointers -----------------------------------------------

double heading() { return token<kHeading>(); }
// Relative angles are handed to the needles unwrapped (-360 .. +360); the
// host draws them as the equivalent direction.
double course_from_nose() { return token<kCourse>() - heading(); }

double compass_card(Element* e) {
  gauge::show_if(e, power_a != 0);
  return 360 - heading();
}
double heading_bug(Element* e) {
  gauge::show_if(e, powered() && heading_hold());
  return token<kHeadingBug>() - heading();
}
// Lubber line and ticks while power word A is exactly 1, else the blank frame;
// never hidden.
double lubber_overlay(Element* e) {
  gauge::set_bright(e);
  return power_a == 1 ? 0 : 1;
}
double adf_pointer(Element* e) {
  gauge::show_if(e, powered() && token<kAdfReceived>() != 0.0 && nav_shown());
  return token<kAdfBearing>();
}
double gps_track_pointer(Element* e) {
  gauge::show_if(e, powered() && gps_shown());
  return token<kGpsTrack>() * 180 / std::numbers::pi - heading();
}
double nav2_pointer(Element* e) {
  gauge::show_if(e, powered() && nav2_valid());
  return token<kNav2Bearing>();
}
double course_arrow(Element* e) {
  gauge::show_if(e, powered());
  return course_from_nose();
}

// --- Deviation bars ---------------------------------------------------------------

// Each of a bar's three callbacks applies the bar's condition. The x shift
// is the element's own x value: no variable is bound to it, so it reads 0.
bool nav1_bar_shown() { return powered() && nav1_valid() && nav_shown(); }
bool gps_bar_shown() { return powered() && gps_shown(); }
// The bar texture lies across; turned by -(course - heading - 90) it lies
// along the course arrow.
double bar_rotation() { return course_from_nose() - 90; }

double nav1_bar_x(Element* e) {
  gauge::show_if(e, nav1_bar_shown());
  return e->sprite.source_x.value.number;
}
double nav1_bar_y(Element* e) {
  gauge::show_if(e, nav1_bar_shown());
  return token<kNav1Deviation>();
}
double nav1_bar_rotation(Element* e) {
  gauge::show_if(e, nav1_bar_shown());
  return bar_rotation();
}
double gps_bar_x(Element* e) {
  gauge::show_if(e, gps_bar_shown());
  return e->sprite.source_x.value.number;
}
// Limited to the display's full scale of +-3000.
double gps_bar_y(Element* e) {
  gauge::show_if(e, gps_bar_shown());
  return gauge::clamp(token<kGpsDeviation>(), -3000, 3000);
}
double gps_bar_rotation(Element* e) {
  gauge::show_if(e, gps_bar_shown());
  return bar_rotation();
}

// --- Text rows --------------------------------------------------------------------

// A number in single precision, as it stands.
void number(Element* e, bool shown, double value, const char* format) {
  gauge::show_if(e, shown);
  gauge::set_text(e, format, gauge::single(value));
}

// A number in single precision limited to at most `limit`; negatives print
// as 0 (a negative zero too, not as "-0").
void limited_number(Element* e, bool shown, double value, float limit, const char* format) {
  const double limited = gauge::clamp(gauge::single(value), 0, static_cast<double>(limit));
  number(e, shown, limited + 0.0, format);
}

// A legend row: the element's own value (no variable is bound, so 0)
// formatted after the legend's run of spaces, which keeps the digit out of
// the readable part of the row.
void legend(Element* e, bool shown, const char* format) {
  number(e, shown, e->string.sources[0].value.number, format);
}

constexpr auto kHdgOff = gauge::caption_format<88>("HDG OFF", "%0.0f");
constexpr auto kNav1Source = gauge::caption_format<64>("VOR", "%0.0f");
constexpr auto kNav1SourceNumber = gauge::caption_format<51>("1");
constexpr auto kGpsSource = gauge::caption_format<62>("GPS");
constexpr auto kUpperNm = gauge::caption_format<54>("NM");
constexpr auto kUpperKt = gauge::caption_format<48>("KT");
constexpr auto kUpperMin = gauge::caption_format<44>("MIN");
constexpr auto kAdf = gauge::caption_format<41>("ADF", "%0.0f");
constexpr auto kGpsTrk = gauge::caption_format<42>("GPS TRK");
constexpr auto kNav2Source = gauge::caption_format<44>("VOR", "%00.0f");
constexpr auto kNav2SourceNumber = gauge::caption_format<45>("2", "%0.0f");
constexpr auto kLowerNm = gauge::caption_format<48>("NM");
constexpr auto kLowerKt = gauge::caption_format<42>("KT");
constexpr auto kLowerMin = gauge::caption_format<50>("MIN");
constexpr auto kNav1DistanceDashes = gauge::caption_format<58>("--.-");
constexpr auto kNav1SpeedDashes = gauge::caption_format<49>("---");
constexpr auto kNav1TimeDashes = gauge::caption_format<50>("--");
constexpr auto kNav2DistanceDashes = gauge::caption_format<53>("--.-");
constexpr auto kNav2SpeedDashes = gauge::caption_format<45>("---");
constexpr auto kNav2TimeDashes = gauge::caption_format<48>("--");

// Metres to nautical miles and metres per second to knots.
double gps_distance_nm() { return token<kGpsDistance>() * 0.0005399568; }
double gps_speed_kt() { return token<kGpsSpeed>() * 1.943844; }

// Time to go in minutes. The NAV 1 time is 0 below a mile or a knot; the
// NAV 2 and GPS times divide as they stand, so no speed with some distance
// runs to the field's limit.
double nav1_minutes() {
  const double distance = token<kNav1Distance>(), speed = token<kNav1Speed>();
  if (distance < 1 || speed < 1) return 0;
  return distance * 60 / speed;
}
double nav2_minutes() { return token<kNav2Distance>() * 60 / token<kNav2Speed>(); }
double gps_minutes() { return gps_distance_nm() * 60 / gps_speed_kt(); }

// A time field; a quotient that is no number (no distance at no speed)
// shows 0, as the NAV 1 field does then.
void minutes(Element* e, bool shown, double time, float limit, const char* format) {
  const double value = std::isnan(time) ? 0.0 : time;
  limited_number(e, shown, value, limit, format);
}

double heading_readout(Element* e) {
  number(e, powered(), heading(), "%03.0f");
  return 0;
}
double crs_readout(Element* e) {
  number(e, powered() && nav_shown(), token<kCourse>(), "CRS %03.0f");
  return 0;
}
double dtk_readout(Element* e) {
  number(e, powered() && gps_shown(), token<kCourse>(), "DTK %03.0f");
  return 0;
}
double hdg_readout(Element* e) {
  number(e, powered() && heading_hold(), token<kHeadingBug>(), "HDG %03.0f");
  return 0;
}
// Shown only with both powers exactly 1 (token 773 itself, not its whole part).
double hdg_off_label(Element* e) {
  legend(e, power_a == 1 && token<kNavigationPower>() == 1.0 && !heading_hold(), kHdgOff.data());
  return 0;
}
double nav1_source_label(Element* e) {
  legend(e, powered() && nav_shown(), kNav1Source.data());
  return 0;
}
double nav1_source_number(Element* e) {
  legend(e, powered() && nav_shown(), kNav1SourceNumber.data());
  return 0;
}
double gps_source_label(Element* e) {
  legend(e, powered() && gps_shown(), kGpsSource.data());
  return 0;
}
double upper_nm_label(Element* e) {
  legend(e, powered(), kUpperNm.data());
  return 0;
}
double nav1_distance(Element* e) {
  limited_number(e, powered() && nav_shown() && nav1_valid(), token<kNav1Distance>(), 99.9F, "%04.1f");
  return 0;
}
double gps_distance(Element* e) {
  limited_number(e, powered() && gps_shown(), gps_distance_nm(), 999.9F, "%05.1f");
  return 0;
}
double upper_kt_label(Element* e) {
  legend(e, powered(), kUpperKt.data());
  return 0;
}
double nav1_speed(Element* e) {
  limited_number(e, powered() && nav_shown() && nav1_valid(), token<kNav1Speed>(), 999, "%03.0f");
  return 0;
}
double gps_speed(Element* e) {
  limited_number(e, powered() && gps_shown(), gps_speed_kt(), 999, "%03.0f");
  return 0;
}
double upper_min_label(Element* e) {
  legend(e, powered(), kUpperMin.data());
  return 0;
}
double nav1_time(Element* e) {
  minutes(e, powered() && nav1_valid() && nav_shown(), nav1_minutes(), 99, "%02.0f");
  return 0;
}
double gps_time(Element* e) {
  minutes(e, powered() && gps_shown(), gps_minutes(), 999, "%03.0f");
  return 0;
}
double adf_label(Element* e) {
  legend(e, powered() && nav_shown(), kAdf.data());
  return 0;
}
double gps_trk_label(Element* e) {
  legend(e, powered() && gps_shown(), kGpsTrk.data());
  return 0;
}
double nav2_source_label(Element* e) {
  legend(e, powered(), kNav2Source.data());
  return 0;
}
double nav2_source_number(Element* e) {
  legend(e, powered(), kNav2SourceNumber.data());
  return 0;
}
double lower_nm_label(Element* e) {
  legend(e, powered(), kLowerNm.data());
  return 0;
}
double nav2_distance(Element* e) {
  limited_number(e, powered() && nav2_valid(), token<kNav2Distance>(), 99.9F, "%04.1f");
  return 0;
}
double lower_kt_label(Element* e) {
  legend(e, powered(), kLowerKt.data());
  return 0;
}
double nav2_speed(Element* e) {
  limited_number(e, powered() && nav2_valid(), token<kNav2Speed>(), 999, "%03.0f");
  return 0;
}
double lower_min_label(Element* e) {
  legend(e, powered(), kLowerMin.data());
  return 0;
}
double nav2_time(Element* e) {
  minutes(e, powered() && nav2_valid(), nav2_minutes(), 99, "%02.0f");
  return 0;
}
// Frame 0 blank, 1 outer (O), 2 middle (M), 3 inner (I).
double marker_icon(Element* e) {
  gauge::show_if(e, powered());
  return token<kMarker>();
}
double nav1_distance_dashes(Element* e) {
  legend(e, nav1_dashes == 1, kNav1DistanceDashes.data());
  return 0;
}
double nav1_speed_dashes(Element* e) {
  legend(e, nav1_dashes == 1, kNav1SpeedDashes.data());
  return 0;
}
double nav1_time_dashes(Element* e) {
  legend(e, nav1_dashes == 1, kNav1TimeDashes.data());
  return 0;
}
double nav2_distance_dashes(Element* e) {
  legend(e, nav2_dashes == 1, kNav2DistanceDashes.data());
  return 0;
}
double nav2_speed_dashes(Element* e) {
  legend(e, nav2_dashes == 1, kNav2SpeedDashes.data());
  return 0;
}
double nav2_time_dashes(Element* e) {
  legend(e, nav2_dashes == 1, kNav2TimeDashes.data());
  return 0;
}

// --- Click --------------------------------------------------------------------------

constexpr uint32_t kNavigationSourceToggle = 66375;  // the simulator flips token 848

int32_t toggle_navigation_source(const Point* /*position*/, uint32_t /*mouse_flags*/) {
  gauge::trigger_key_event(kNavigationSourceToggle, 0);
  return 0;
}

// --- Definition ---------------------------------------------------------------------

// Colours as 0x00BBGGRR.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGreen = 0x00FF00;    // 0,255,0
constexpr uint32_t kMagenta = 0xFF00FF;  // 255,0,255
constexpr uint32_t kYellow = 0x00ECFF;   // 255,236,0
constexpr uint32_t kBlue = 0xFF8700;     // 0,135,255

// Every box ends at x = 432, two pixels past the gauge's right edge.
constexpr int32_t kBoxRight = 432;
constexpr int32_t kBoxHeight = 36;

constexpr Element text(Point position, uint32_t color, ElementCallback callback, Element* next) {
  return gauge::string({.position = position,
                        .box = {kBoxRight - position.x, kBoxHeight},
                        .font = "Quartz",
                        .weight = 400,
                        .color = color,
                        .callback = callback},
                       next);
}

// Every needle turns about the card's centre; its table runs clockwise from
// straight up (0) round to half a degree short of it (359 or 360).
constexpr Point kCardCentre = {286, 166};
constexpr NeedlePoint kUp = {286, 51, 0, 0};
constexpr NeedlePoint at_359 = {285, 51, 359, 0};
constexpr NeedlePoint at_360 = {285, 51, 360, 0};

constexpr Element needle(uint32_t bitmap, Point offset, NeedlePoint last, ElementCallback callback,
                         Element* next) {
  return gauge::needle({.bitmap = bitmap,
                        .pivot = kCardCentre,
                        .offset = offset,
                        .table = {kUp, last},
                        .points = 2,
                        .callback = callback},
                       next);
}

// A deviation bar: the texture centred on the card's centre in a window over
// the whole gauge; `pixels_per_unit` across the bar, turned by -1 per degree.
constexpr Element deviation_bar(uint32_t bitmap, double pixels_per_unit, ElementCallback x, ElementCallback y,
                                ElementCallback rotation, Element* next) {
  return gauge::sprite({.bitmap = bitmap,
                        .position = {0, 0},
                        .offset = kCardCentre,
                        .scale_x = 0,
                        .scale_y = pixels_per_unit,
                        .scale_rot = -1,
                        .callback_x = x,
                        .callback_y = y,
                        .callback_rot = rotation},
                       next);
}

// 60 pixels at a full-scale deviation of 127, and at the GPS limit of 3000.
constexpr double kNav1BarScale = -0.47244094488189;
constexpr double kGpsBarScale = -0.02;

// The chain in drawing order. Row k (numbered in its comment) is element k;
// it names chain[k], element k + 1, as the element drawn after it.
// clang-format off
Element chain[] = {
    gauge::static_image(0x3200, {0, 0}, &chain[1]),                                          // 1
    needle(0x3300, {118, 116}, at_359, compass_card, &chain[2]),                             // 2
    needle(0x1400, {0, 22}, at_359, heading_bug, &chain[3]),                                 // 3
    gauge::icon({.bitmap = 0x1800, .position = {143, 26}, .frames = 2,
                 .callback = lubber_overlay}, &chain[4]),                                    // 4
    needle(0x3400, {115, 12}, at_360, adf_pointer, &chain[5]),                               // 5
    needle(0x3500, {115, 12}, at_360, gps_track_pointer, &chain[6]),                         // 6
    needle(0x3600, {110, 13}, at_359, nav2_pointer, &chain[7]),                              // 7
    text({268, 0}, kWhite, heading_readout, &chain[8]),                                      // 8
    needle(0x3700, {72, 62}, at_359, course_arrow, &chain[9]),                               // 9
    text({142, 0}, kGreen, crs_readout, &chain[10]),                                         // 10
    text({142, 0}, kGreen, dtk_readout, &chain[11]),                                         // 11
    deviation_bar(0x100, kNav1BarScale, nav1_bar_x, nav1_bar_y, nav1_bar_rotation,
                  &chain[12]),                                                               // 12
    deviation_bar(0x1200, kGpsBarScale, gps_bar_x, gps_bar_y, gps_bar_rotation,
                  &chain[13]),                                                               // 13
    text({15, 0}, kMagenta, hdg_readout, &chain[14]),                                        // 14
    text({15, 0}, kMagenta, hdg_off_label, &chain[15]),                                      // 15
    text({15, 40}, kGreen, nav1_source_label, &chain[16]),                                   // 16
    text({66, 40}, kGreen, nav1_source_number, &chain[17]),                                  // 17
    text({15, 40}, kGreen, gps_source_label, &chain[18]),                                    // 18
    text({15, 65}, kGreen, upper_nm_label, &chain[19]),                                      // 19
    text({66, 65}, kGreen, nav1_distance, &chain[20]),                                       // 20
    text({66, 65}, kGreen, gps_distance, &chain[21]),                                        // 21
    text({15, 90}, kGreen, upper_kt_label, &chain[22]),                                      // 22
    text({66, 90}, kGreen, nav1_speed, &chain[23]),                                          // 23
    text({66, 90}, kGreen, gps_speed, &chain[24]),                                           // 24
    text({15, 115}, kGreen, upper_min_label, &chain[25]),                                    // 25
    text({66, 115}, kGreen, nav1_time, &chain[26]),                                          // 26
    text({66, 115}, kGreen, gps_time, &chain[27]),                                           // 27
    text({15, 155}, kYellow, adf_label, &chain[28]),                                         // 28
    text({15, 155}, kYellow, gps_trk_label, &chain[29]),                                     // 29
    text({15, 195}, kBlue, nav2_source_label, &chain[30]),                                   // 30
    text({66, 195}, kBlue, nav2_source_number, &chain[31]),                                  // 31
    text({15, 220}, kBlue, lower_nm_label, &chain[32]),                                      // 32
    text({66, 220}, kBlue, nav2_distance, &chain[33]),                                       // 33
    text({15, 245}, kBlue, lower_kt_label, &chain[34]),                                      // 34
    text({66, 245}, kBlue, nav2_speed, &chain[35]),                                          // 35
    text({15, 270}, kBlue, lower_min_label, &chain[36]),                                     // 36
    text({66, 270}, kBlue, nav2_time, &chain[37]),                                           // 37
    gauge::icon({.bitmap = 0x2800, .position = {326, 4}, .frames = 4,
                 .callback = marker_icon}, &chain[38]),                                      // 38
    text({66, 65}, kGreen, nav1_distance_dashes, &chain[39]),                                // 39
    text({66, 90}, kGreen, nav1_speed_dashes, &chain[40]),                                   // 40
    text({66, 115}, kGreen, nav1_time_dashes, &chain[41]),                                   // 41
    text({63, 220}, kBlue, nav2_distance_dashes, &chain[42]),                                // 42
    text({66, 245}, kBlue, nav2_speed_dashes, &chain[43]),                                   // 43
    text({66, 270}, kBlue, nav2_time_dashes, nullptr),                                       // 44
};
// clang-format on
static_assert(std::size(chain) == 44);
Element* const element_list[] = {&chain[0], nullptr};

// The one click area lies below the gauge's own 310 pixels, where the panel
// places the bezel's navigation-source key.
const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("HSI"),
    gauge::child_rect({189, 407, 36, 34}, kCursorHand, kMouseLeftSingle, toggle_navigation_source),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

constexpr gauge::ModuleHooks hooks = {.vars = vars.data(),
                                      .var_count = kVarCount,
                                      .update = derive_state_words,
                                      .first_draw_reset = reset_state_words};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_HSI", element_list, mouse_rects, gauge::service<hooks>, vars.data(), kVarCount);
