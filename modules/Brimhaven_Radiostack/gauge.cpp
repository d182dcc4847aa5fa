// Radio stack, 341 x 629: four frequency rows (COM 1, COM 2, NAV 1, NAV 2,
// each with the active frequency on the left, the standby on the right and
// an S button with two +/- pairs below), the transponder and ADF row with
// per-digit +/- buttons, and eight audio-select buttons with lights.
//
// The gauge keeps no frequency of its own: it decodes the binary-coded
// words the simulator holds and shows them, and every button only sends the
// simulator's key event; the simulator swaps and steps the frequencies, and
// the display follows at the next update. Everything but the panel face
// shows only while the navigation radios are powered (token 773).
#include "framework/gauge.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace {

// --- Module variables and power flag --------------------------------------------

constexpr uint32_t kAvionicsPower = 769;  // declared, not read
constexpr uint32_t kAdfExtension = 18;    // ADF thousands and tenths digits
constexpr uint32_t kCom1Audio = 874;      // declared; the CM1 light reads its own copy
constexpr uint32_t kNavigationPower = 773;

ModuleVar vars[] = {
    gauge::var(kAvionicsPower),
    gauge::var(kAdfExtension),
    gauge::var(kCom1Audio),
    gauge::var(kNavigationPower),
};
constexpr std::size_t kVarCount = sizeof vars / sizeof vars[0];
ModuleVar& adf_extension = vars[1];
ModuleVar& navigation_power = vars[3];

int32_t power;  // 1 while token 773 is exactly 1.0

// --- Binary-coded digits ----------------------------------------------------------

// The host delivers the radio tokens as a 32-bit word in the first four
// bytes of the value; its four low nibbles are four decimal digits.
uint32_t word_of(const ModuleVar& var) { return static_cast<uint32_t>(var.value.integer); }

// The digit in bits shift .. shift+3. Nothing checks it: a nibble above 9
// prints as two digits in the work text, and the number grows accordingly.
int digit(uint32_t word, int shift) { return static_cast<int>((word >> shift) & 0xF); }

// The number a work text reads as, in single precision. from_chars reads the
// point as a point whatever the process locale.
double read_back(const char* work, int length) {
  double value = 0;
  if (length > 0) std::from_chars(work, work + length, value);
  return gauge::single(value);
}

// Longest work text: five digits of two characters each and the point.
constexpr std::size_t kWorkSize = 16;

// --- Frequency and code fields ----------------------------------------------------

// COM and NAV frequencies always read 1xx.xx: a leading 1, then the four
// digits of the element's own source word (0x2345 shows 123.45).
double com_nav_frequency(Element* e) {
  const uint32_t bcd = word_of(e->string.sources[0]);
  char work[kWorkSize];
  const int length = std::snprintf(work, sizeof work, "1%d%d.%d%d", digit(bcd, 12), digit(bcd, 8),
                                   digit(bcd, 4), digit(bcd, 0));
  gauge::show_if(e, power != 0);
  gauge::set_text(e, "%06.2f", read_back(work, length));
  return 0;
}

// The four code digits of token 38, zero-filled to four places (0700).
double transponder_code(Element* e) {
  const uint32_t bcd = word_of(e->string.sources[0]);
  char work[kWorkSize];
  const int length = std::snprintf(work, sizeof work, "%d%d%d%d", digit(bcd, 12), digit(bcd, 8),
                                   digit(bcd, 4), digit(bcd, 0));
  gauge::show_if(e, power != 0);
  gauge::set_text(e, "%04.0f", read_back(work, length));
  return 0;
}

// Thousands and tenths from token 18, hundreds, tens and units from token
// 16; the tenths digit only rounds the whole kilohertz shown (1350.5 shows
// 1351).
double adf_frequency(Element* e) {
  const uint32_t bcd = word_of(e->string.sources[0]);
  const uint32_t extension = word_of(adf_extension);
  char work[kWorkSize];
  const int length = std::snprintf(work, sizeof work, "%d%d%d%d.%d", digit(extension, 8), digit(bcd, 8),
                                   digit(bcd, 4), digit(bcd, 0), digit(extension, 0));
  gauge::show_if(e, power != 0);
  gauge::set_text(e, "%04.0f", read_back(work, length));
  return 0;
}

// --- Lights and legends -----------------------------------------------------------

// The brighter S, + and - legends: the element's own value (0, no token),
// so always the first frame; shown while the power flag is 1.
double lit_legends(Element* e) {
  gauge::show_if(e, power == 1);
  return e->icon.source.value.number;
}

// An audio-select light: its own token's value, 0 unlit and 1 lit.
double audio_light(Element* e) {
  gauge::show_if(e, power != 0);
  return e->icon.source.value.number;
}

constexpr auto kCom1Legend = gauge::caption_format<74>("COM 1");
constexpr auto kCom2Legend = gauge::caption_format<65>("COM 2");
constexpr auto kNav1Legend = gauge::caption_format<75>("NAV 1");
constexpr auto kNav2Legend = gauge::caption_format<64>("NAV 2");
constexpr auto kAtcAdfLegend = gauge::caption_format<133>("ATC    ADF");

template <const auto& Format>
double legend(Element* e) {
  gauge::show_if(e, power == 1);
  gauge::set_text(e, Format.data(), e->string.sources[0].value.number);
  return 0;
}

// --- Element chain ----------------------------------------------------------------

constexpr uint32_t kGreen = 0x0000FF00;  // 0,255,0
constexpr uint32_t kWhite = 0x00FFFFFF;  // 255,255,255
constexpr uint32_t kBlue = 0x00FF871C;   // 28,135,255

constexpr Element field(Point position, int32_t width, uint32_t source, uint32_t color,
                        ElementCallback callback, Element* next) {
  return gauge::string({.position = position,
                        .box = {width, 42},
                        .font = "Quartz",
                        .weight = 400,
                        .color = color,
                        .callback = callback,
                        .sources = {source, 0, 0}},
                       next);
}

constexpr Element legend_text(Point position, int32_t width, ElementCallback callback, Element* next) {
  return gauge::string({.position = position,
                        .box = {width, 32},
                        .font = "Glass Gauge",
                        .weight = 400,
                        .color = kBlue,
                        .callback = callback},
                       next);
}

constexpr Element light(uint32_t bitmap, Point position, uint32_t source, Element* next) {
  return gauge::icon(
      {.bitmap = bitmap, .position = position, .frames = 2, .callback = audio_light, .source = source}, next);
}

Element chain[] = {
    gauge::static_image(0x3800, {0, 0}, &chain[1]),
    // Only frame 0x3900 exists: the legends are never drawn in a second state.
    gauge::icon({.bitmap = 0x3900, .position = {0, 0}, .frames = 2, .callback = lit_legends}, &chain[2]),
    field({41, 23}, 302, 23, kGreen, com_nav_frequency, &chain[3]),      // COM 1 active
    field({218, 23}, 125, 617, kWhite, com_nav_frequency, &chain[4]),    // COM 1 standby
    field({40, 115}, 303, 870, kGreen, com_nav_frequency, &chain[5]),    // COM 2 active
    field({218, 115}, 125, 871, kWhite, com_nav_frequency, &chain[6]),   // COM 2 standby
    field({40, 209}, 303, 24, kGreen, com_nav_frequency, &chain[7]),     // NAV 1 active
    field({218, 209}, 125, 872, kWhite, com_nav_frequency, &chain[8]),   // NAV 1 standby
    field({40, 302}, 303, 27, kGreen, com_nav_frequency, &chain[9]),     // NAV 2 active
    field({218, 302}, 125, 873, kWhite, com_nav_frequency, &chain[10]),  // NAV 2 standby
    field({40, 395}, 303, 38, kGreen, transponder_code, &chain[11]),
    field({247, 395}, 96, 16, kGreen, adf_frequency, &chain[12]),
    light(0x2600, {27, 515}, 874, &chain[13]),   // CM1
    light(0x2700, {27, 565}, 875, &chain[14]),   // CM2
    light(0x2400, {102, 515}, 876, &chain[15]),  // BTH
    light(0x2900, {102, 565}, 881, &chain[16]),  // MKR
    light(0x2800, {177, 515}, 877, &chain[17]),  // NV1
    light(0x3100, {177, 565}, 878, &chain[18]),  // NV2
    light(0x3000, {252, 515}, 879, &chain[19]),  // DME
    light(0x3300, {252, 565}, 880, &chain[20]),  // ADF
    legend_text({143, 24}, 200, legend<kCom1Legend>, &chain[21]),
    legend_text({141, 116}, 202, legend<kCom2Legend>, &chain[22]),
    legend_text({147, 209}, 196, legend<kNav1Legend>, &chain[23]),
    legend_text({143, 302}, 200, legend<kNav2Legend>, &chain[24]),
    legend_text({125, 395}, 218, legend<kAtcAdfLegend>, nullptr),
};
Element* const element_list[] = {&chain[0], nullptr};

// --- Buttons ----------------------------------------------------------------------

// Every button sends its key event with value 0 and nothing else; the
// simulator answers it.
template <uint32_t Event>
int32_t send(const Point* /*position*/, uint32_t /*mouse_flags*/) {
  gauge::trigger_key_event(Event, 0);
  return 0;
}

constexpr uint32_t kPress = kMouseLeftSingle;                       // once per press
constexpr uint32_t kPressRepeat = kMouseLeftSingle | kMouseRepeat;  // again while held

constexpr MouseRect area(Box box, Cursor cursor, uint32_t flags, ClickHandler handler) {
  return gauge::child_rect(box, cursor, flags, handler);
}

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("Radio Stack"),
    area({159, 63, 21, 29}, kCursorHand, kPress, send<66372>),              // COM 1 S
    area({163, 253, 16, 23}, kCursorHand, kPress, send<66448>),             // NAV 1 S
    area({163, 161, 16, 24}, kCursorHand, kPress, send<66444>),             // COM 2 S
    area({162, 344, 17, 25}, kCursorHand, kPress, send<66452>),             // NAV 2 S
    area({27, 515, 62, 43}, kCursorHand, kPress, send<66463>),              // CM1
    area({26, 564, 63, 42}, kCursorHand, kPress, send<66464>),              // CM2
    area({102, 515, 62, 43}, kCursorHand, kPress, send<66465>),             // BTH
    area({102, 564, 60, 41}, kCursorHand, kPress, send<66477>),             // MKR
    area({177, 515, 63, 42}, kCursorHand, kPress, send<65842>),             // NV1
    area({177, 564, 62, 41}, kCursorHand, kPress, send<65843>),             // NV2
    area({251, 515, 62, 43}, kCursorHand, kPress, send<65844>),             // DME
    area({251, 563, 62, 42}, kCursorHand, kPress, send<65846>),             // ADF
    area({255, 62, 17, 30}, kCursorUpArrow, kPressRepeat, send<65639>),     // COM 1 right +
    area({286, 63, 19, 29}, kCursorDownArrow, kPressRepeat, send<65638>),   // COM 1 right -
    area({192, 63, 17, 28}, kCursorUpArrow, kPressRepeat, send<65637>),     // COM 1 left +
    area({223, 62, 20, 30}, kCursorDownArrow, kPressRepeat, send<65636>),   // COM 1 left -
    area({254, 153, 19, 34}, kCursorUpArrow, kPressRepeat, send<66440>),    // COM 2 right +
    area({286, 154, 18, 31}, kCursorDownArrow, kPressRepeat, send<66438>),  // COM 2 right -
    area({193, 157, 18, 27}, kCursorUpArrow, kPressRepeat, send<66437>),    // COM 2 left +
    area({223, 155, 19, 30}, kCursorDownArrow, kPressRepeat, send<66436>),  // COM 2 left -
    area({256, 247, 17, 31}, kCursorUpArrow, kPressRepeat, send<65643>),    // NAV 1 right +
    area({287, 248, 16, 30}, kCursorDownArrow, kPressRepeat, send<65642>),  // NAV 1 right -
    area({193, 247, 17, 32}, kCursorUpArrow, kPressRepeat, send<65641>),    // NAV 1 left +
    area({224, 248, 17, 29}, kCursorDownArrow, kPressRepeat, send<65640>),  // NAV 1 left -
    area({254, 342, 19, 28}, kCursorUpArrow, kPressRepeat, send<65647>),    // NAV 2 right +
    area({287, 343, 16, 30}, kCursorDownArrow, kPressRepeat, send<65646>),  // NAV 2 right -
    area({194, 344, 16, 26}, kCursorUpArrow, kPressRepeat, send<65645>),    // NAV 2 left +
    area({224, 341, 18, 30}, kCursorDownArrow, kPressRepeat, send<65644>),  // NAV 2 left -
    area({130, 441, 17, 18}, kCursorUpArrow, kPress, send<65654>),          // transponder digit 4 +
    area({130, 470, 19, 20}, kCursorDownArrow, kPress, send<66458>),        // transponder digit 4 -
    area({98, 440, 19, 19}, kCursorUpArrow, kPress, send<65653>),           // transponder digit 3 +
    area({99, 470, 19, 18}, kCursorDownArrow, kPress, send<66457>),         // transponder digit 3 -
    area({66, 438, 20, 21}, kCursorUpArrow, kPressRepeat, send<65652>),     // transponder digit 2 +
    area({67, 469, 20, 20}, kCursorDownArrow, kPress, send<66456>),         // transponder digit 2 -
    area({36, 440, 19, 19}, kCursorUpArrow, kPress, send<65651>),           // transponder digit 1 +
    area({34, 469, 22, 19}, kCursorDownArrow, kPress, send<66455>),         // transponder digit 1 -
    area({287, 440, 17, 20}, kCursorUpArrow, kPress, send<65650>),          // ADF digit 3 +
    area({286, 471, 17, 18}, kCursorDownArrow, kPress, send<65668>),        // ADF digit 3 -
    area({255, 440, 18, 19}, kCursorUpArrow, kPress, send<65649>),          // ADF digit 2 +
    area({254, 469, 21, 20}, kCursorDownArrow, kPress, send<65667>),        // ADF digit 2 -
    area({221, 439, 22, 20}, kCursorUpArrow, kPress, send<65648>),          // ADF digit 1 +
    area({224, 469, 19, 20}, kCursorDownArrow, kPress, send<65666>),        // ADF digit 1 -
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

// --- Service hooks ----------------------------------------------------------------

void derive_power_flag() { power = gauge::equals_one(navigation_power.value.number); }
void reset_power_flag() { power = 0; }

constexpr gauge::ModuleHooks hooks = {
    .vars = vars, .var_count = kVarCount, .update = derive_power_flag, .first_draw_reset = reset_power_flag};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Brimhaven_Radiostack", element_list, mouse_rects, gauge::service<hooks>, vars, kVarCount);
