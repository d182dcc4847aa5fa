// The contract between the panel host and a gauge module.
//
// A module is a shared library holding exactly one gauge. It exports two
// symbols and nothing else:
//   Linkage      the module descriptor: which gauge the library holds.
//   ImportTable  a small table whose second word the host fills with its
//                service table before the module first calls the host.
// Everything else the host reaches through the pointers found there: the
// gauge header, its element chain, its mouse rectangles and the callbacks
// that those records name. All calls come from one host thread, one at a
// time; modules take no locks and start no threads.
//
// The records are plain C layouts so that a host written in any language can
// read them. Definitions are constant data in the module; the only fields that
// change at run time are marked "host fills" or "run time".
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct GaugeHeader;
struct Element;
struct ModuleVar;

// --- Host services ---------------------------------------------------------

// Type code of a named variable that is a 32-bit signed integer word.
inline constexpr int32_t kNamedVarTypeInt32 = 19;

// The host's service table: an array of function pointers, numbered from 0.
// Only the five named entries are operations; the host fills every other
// entry with a function that does nothing, so a stray call cannot crash.
struct HostServices {
  void (*reserved_0_35[36])();
  // 36: the simulator acts as if the pilot had used the control `event`.
  void (*trigger_key_event)(uint32_t event, int32_t value);
  // 37: publishes `storage` (a 32-bit word) under `name`; type is 19.
  void (*register_named_variable)(void* storage, int32_t type, const char* name);
  void (*reserved_38)();
  // 39: points `var->pointer` at the named word, or leaves it null when no
  // module registered that name.
  void (*bind_named_variable)(ModuleVar* var, const char* name);
  // 40: writes the current value of `var->token` into `var->value`.
  void (*refresh_module_variable)(ModuleVar* var);
  // 41: releases a name registered with entry 37.
  void (*unregister_named_variable)(const char* name);
  void (*reserved_42_63[22])();
};
static_assert(offsetof(HostServices, trigger_key_event) == 36 * sizeof(void*));
static_assert(offsetof(HostServices, bind_named_variable) == 39 * sizeof(void*));
static_assert(offsetof(HostServices, unregister_named_variable) == 41 * sizeof(void*));
inline constexpr int kHostServiceCount = 64;
static_assert(sizeof(HostServices) == kHostServiceCount * sizeof(void*));

// One entry of ImportTable: identifier and table pointer. The table is
// { {0x0F, services}, {0, nullptr} }; the host writes the second word.
struct ImportEntry {
  uintptr_t id;
  HostServices* table;  // host fills
};
inline constexpr uintptr_t kImportServicesId = 0x0F;

// --- Module variables ------------------------------------------------------

// The value of a module variable: a double for most tokens, a 32-bit
// integer in the first four bytes for the tokens the host delivers as
// integers (binary-coded frequencies and the like).
union VarValue {
  double number;
  int32_t integer;
  uint8_t bytes[8];
};

// A module variable record. The definition sets only `token`; the host writes
// `value` at every refresh (entry 40) and `pointer` when it binds the record
// to a named variable (entry 39). Records without a token read 0.
struct ModuleVar {
  uint32_t token;     // simulator token number; 0 for an empty or named slot
  int32_t* pointer;   // host fills: the named variable's word, or null
  uint32_t type;      // host's
  VarValue value;     // host fills at refresh
  VarValue previous;  // host's
};

// --- Elements --------------------------------------------------------------

enum ElementKind : uint32_t {
  kStaticImage = 0,
  kNeedle = 1,
  kString = 2,
  kSlider = 3,
  kIcon = 4,
  kMovingImage = 5,
  kSprite = 6,
};

// Image flags. Definitions carry 0x83; callbacks change only the two bits.
inline constexpr uint32_t kImageHidden = 0x40000000;
inline constexpr uint32_t kImageBright = 0x00000004;
inline constexpr uint32_t kImageDefinitionFlags = 0x83;

// An element callback computes the element's value from module variables
// and state words and may change the element's image flags.
using ElementCallback = double (*)(Element* element);

struct Point {
  int32_t x;
  int32_t y;
};

struct Size {
  int32_t width;
  int32_t height;
};

// A needle table entry: the gauge pixel the needle points at for `value`.
struct NeedlePoint {
  int32_t x;
  int32_t y;
  double value;
  double angle;  // 0 in all data; the host derives directions from x, y
};
inline constexpr int kMaxNeedlePoints = 3;

struct NeedleParams {
  ModuleVar source;  // refreshed by the host before the callback; 0 = none
  ElementCallback callback;
  NeedlePoint table[kMaxNeedlePoints];
  uint32_t points;  // 2 or 3, listed in ascending value
};

struct StringParams {
  ModuleVar sources[3];
  Size box;             // text is clipped to position .. position + box
  uint32_t foreground;  // 0x00BBGGRR
  uint32_t background;
  uint32_t highlight;
  const char* font;          // "Quartz" or "Glass Gauge"
  int32_t weight;            // 100, 400 or 500
  uint32_t charset;          // 1
  uint32_t format_word;      // 0x4240
  ElementCallback callback;  // writes `text`, returns 0
  char* text;                // host fills: the element's text buffer (Windows-1252)
  uint32_t text_size;        // host fills: bytes available at `text`
};

struct SliderParams {
  ModuleVar source_x;
  ModuleVar source_y;
  double scale_x;  // pixels per unit of the x value
  double scale_y;
  ElementCallback callback_x;
  ElementCallback callback_y;
};

struct IconParams {
  ModuleVar source;
  uint32_t switch_type;      // 3
  uint32_t frames;           // bitmaps id .. id + frames - 1
  ElementCallback callback;  // returns the frame, 0 = the bitmap id itself
};

struct MovingParams {
  ModuleVar source_x;
  ModuleVar source_y;
  double range_x[2];  // first bound, second bound (the first may be larger)
  double range_y[2];
  ElementCallback callback_x;
  ElementCallback callback_y;
};

struct SpriteParams {
  ModuleVar source_x;
  ModuleVar source_y;
  ModuleVar source_rot;
  double scale_x;
  double scale_y;
  double scale_rot;  // degrees per unit of the rotation value
  float texture_scale_x;
  float texture_scale_y;
  ElementCallback callback_x;
  ElementCallback callback_y;
  ElementCallback callback_rot;
};

// A failure record; every list holds the terminator only.
struct FailureRecord {
  uint32_t key;
  uint32_t action;
};

// One element of a gauge's chain: the common fields, then the parameters of
// its kind. Each element names at most one next element, so the definition is
// a single chain drawn in order, each element over the ones before it.
struct Element {
  ElementKind kind;
  uint32_t bitmap;     // resource id; 0 for strings
  Point position;      // gauge pixels from the background's top left corner
  Point offset;        // needle: pivot in its bitmap; sprite: texture centre
  GaugeHeader* gauge;  // host fills: back reference
  Element* next[2];    // the element drawn next, then a null terminator
  const FailureRecord* failures;
  uint32_t image_flags;  // run time: hidden and bright bits
  uint32_t special_flags;
  union {
    NeedleParams needle;
    StringParams string;
    SliderParams slider;
    IconParams icon;
    MovingParams moving;
    SpriteParams sprite;
  };
};

// --- Mouse rectangles ------------------------------------------------------

enum MouseRectKind : uint32_t {
  kRectEnd = 0,
  kRectParent = 1,
  kRectChild = 2,
  kRectEndParent = 3,
  kRectTooltip = 4,
};

enum Cursor : int32_t {
  kCursorNone = -1,
  kCursorNormal = 0,
  kCursorUpArrow = 1,
  kCursorDownArrow = 2,
  kCursorHand = 5,
};

// Mouse flags: the left button; with the repeat bit the handler runs at the
// press and again at the host's repeat rate while the button is held.
inline constexpr uint32_t kMouseLeftSingle = 0x20000000;
inline constexpr uint32_t kMouseRepeat = 0x00200000;

// A click handler receives the click position and the mouse flags; the
// handlers of this panel ignore both and return 0.
using ClickHandler = int32_t (*)(const Point* position, uint32_t mouse_flags);

struct Box {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// A gauge's list: parent, optional tooltip, child rectangles, end of parent,
// end. A tooltip record carries its text in place of the handler.
struct MouseRect {
  MouseRectKind kind;
  Box box;
  Cursor cursor;
  uint32_t help_id;
  uint32_t mouse_flags;
  uint32_t event_id;
  union {
    ClickHandler handler;  // child rectangles
    const char* tooltip;   // tooltip record
  };
  const void* arguments;
};

// --- Gauge header and module descriptor --------------------------------------

inline constexpr uint32_t kGaugeHeaderVersion = 0x320;
inline constexpr uint32_t kModuleId = 0x13;
inline constexpr uint32_t kModuleVersion = 0x800;

// Service ids passed to the gauge service callback.
enum ServiceId : int32_t {
  kServiceInstall = 2,
  kServiceInitialise = 4,
  kServiceUpdate = 6,
  kServiceDraw = 10,
  kServiceKill = 12,
};

// The gauge service callback: (gauge, service id, extra data). The extra
// data is never used by this panel's gauges.
using GaugeServiceCallback = void (*)(GaugeHeader* gauge, int32_t service_id, void* extra);

// The gauge header. Fields not listed carry zero.
struct GaugeHeader {
  uint32_t header_version;       // 0x320
  const char* name;              // the module's gauge name
  Element* const* element_list;  // one-entry list: the root element
  void* reserved_query;
  uint32_t width;   // 100
  uint32_t height;  // 0
  const MouseRect* mouse_rects;
  GaugeServiceCallback service;
  // The module's variable table in declaration order, so that a host can
  // describe what the gauge reads. The module refreshes it itself.
  ModuleVar* vars;
  uint32_t var_count;
  void* host_data;  // host fills: the host's own use
};

// The module descriptor, exported as `Linkage`.
struct ModuleLinkage {
  uint32_t module_id;          // 0x13
  void (*module_init)();       // does nothing
  void (*module_deinit)();     // does nothing
  uint32_t flags;              // 0
  uint32_t priority;           // 0
  uint32_t version;            // 0x800
  GaugeHeader* const* gauges;  // null-terminated; exactly one gauge
};

}  // extern "C"
