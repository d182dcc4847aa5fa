#include "fuzz/driver.h"

#include <dlfcn.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "host/aircraft/sim.h"
#include "host/core/element_kind.h"
#include "host/core/key_event_table.h"
#include "host/drawing/render.h"
#include "support/text/excerpt.h"

namespace fuzz {

namespace {

// The input, read front to back; once it is used up every read gives 0 and
// the run ends after the current step.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t word() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{byte()} << (8 * i);
    return value;
  }
  double raw_double() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t{byte()} << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // One of `count` choices.
  size_t pick(size_t count) { return count == 0 ? 0 : byte() % count; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Values a careless or hostile source delivers: not-a-number of either sign,
// infinities, the largest and smallest doubles, denormals, negative zero,
// the edges of 32-bit integers and of single precision, and the thresholds
// gauges compare with.
const double kSpecialValues[] = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1e308,
    -1e308,
    DBL_MAX,
    -DBL_MAX,
    DBL_MIN,
    -DBL_MIN,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    2.2250738585072009e-308,  // the largest denormal
    -0.0,
    0.0,
    1.0,
    -1.0,
    0.5,
    0.999,
    1.0000001,
    2.0,
    3.0,
    10.0,
    100.0,
    359.999,
    360.0,
    1e6,
    -1e6,
    2147483647.0,
    2147483648.0,
    -2147483648.0,
    -2147483649.0,
    4294967295.0,
    4294967296.0,
    9.2233720368547758e18,
    1e19,
    FLT_MAX,
    3.4028236e38,  // just past single precision
    -3.5e38,
    1e-46,  // below single precision's denormals
    65535.0,
};

constexpr uint32_t kIntegerTokens[] = {16, 18, 23, 24, 27, 38, 617, 870, 871, 872, 873};

// A 32-bit word for an integer token: one nibble value everywhere, one nibble
// at one place, or any word.
uint32_t integer_pattern(Input& in) {
  const uint8_t choice = in.byte();
  const uint32_t nibble = choice & 0xF;
  switch ((choice >> 4) % 3) {
    case 0: return nibble * 0x11111111u;
    case 1: return nibble << (4 * (in.byte() % 8));
    default: return in.word();
  }
}

double any_value(Input& in) {
  if (in.byte() % 4 != 0) return kSpecialValues[in.pick(std::size(kSpecialValues))];
  return in.raw_double();
}

int32_t any_int(Input& in) {
  static const int32_t kSpecial[] = {
      0, 1, -1, 2, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  if (in.byte() % 2 == 0) return kSpecial[in.pick(std::size(kSpecial))];
  return static_cast<int32_t>(in.word());
}

// The tokens a gauge reads: its variable table and its elements' own sources.
std::vector<uint32_t> tokens_read(const host::Gauge& gauge) {
  std::vector<uint32_t> tokens;
  auto add = [&](const ModuleVar& var) {
    if (var.token != 0) tokens.push_back(var.token);
  };
  for (uint32_t i = 0; gauge.header->vars != nullptr && i < gauge.header->var_count; ++i)
    add(gauge.header->vars[i]);
  for (const host::ElementState& state : gauge.elements)
    for (const ModuleVar* source : host::element_kind(*state.element).sources(*state.element))
      if (source != nullptr) add(*source);
  for (uint32_t shared : {769u, 773u, 1u, 848u}) tokens.push_back(shared);  // power, clock, nav source
  std::sort(tokens.begin(), tokens.end());
  tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
  return tokens;
}

// One renderer for the whole run, as a viewer keeps one for hours: it keeps
// the bitmap files it read (host data, not module state) for the next
// inputs, and forgets what it prepared for an input's gauge when the next
// input's gauge is prepared, so its memory stays flat however many run.
host::Renderer& renderer() {
  static host::Renderer shared;
  return shared;
}

class Run {
 public:
  Run(const uint8_t* data, size_t size, const DriveOptions& options) : in_(data, size), options_(options) {}

  void go() {
    const uint8_t setup = in_.byte();
    const std::string& module = options_.modules.at(in_.pick(options_.modules.size()));
    host::HostOptions host_options{.gauges_dir = options_.gauges_dir,
                                   .sound = (setup & 4) != 0,
                                   .sound_library_path = options_.sound_library};
    std::vector<std::string> paths;
    {
      host::Host host(host_options);
      if ((setup & 8) != 0) host.set_key_event_sink(std::make_unique<host::sim::Model>(host));
      host_ = &host;
      // The utility module beside it, before or after, shares its named variables.
      std::error_code error;
      const bool utils = (setup & 2) != 0 && module != "Veltrix_utils" &&
                         std::filesystem::exists(options_.gauges_dir + "/Veltrix_utils.so", error);
      if (utils && (setup & 16) != 0) load("Veltrix_utils");
      load(module);
      if (utils && (setup & 16) == 0) load("Veltrix_utils");
      for (const auto& gauge : host.gauges()) paths.push_back(gauge->loaded_as);
      if ((setup & 1) != 0) host.start();
      check("start");
      for (int step = 1; step <= kMaxSteps && !in_.empty(); ++step) {
        where_ = "step " + std::to_string(step);
        run_step();
        check(where_);
      }
      if (options_.before_unload) options_.before_unload(host);
      host_ = nullptr;
    }
    // No state may carry into the next input: every module is unmapped.
    for (const std::string& path : paths) {
      void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
      if (still == nullptr) continue;
      dlclose(still);
      throw Violation(path + " stays loaded after the host unloaded it");
    }
  }

 private:
  static constexpr int kMaxSteps = 400;
  static constexpr int kMaxCyclesPerStep = 64;
  static constexpr int kMaxDraws = 3;

  void load(const std::string& module) {
    host_->load(module);
    const KeyEventSet& allowed =
        options_.key_events ? options_.key_events(module) : allowed_key_events(module);
    allowed_.insert(allowed.begin(), allowed.end());
  }

  host::Gauge& any_gauge() { return *host_->gauges().at(in_.pick(host_->gauges().size())); }

  void run_step() {
    host::Host& host = *host_;
    switch (in_.byte() % 14) {
      case 0: {  // a token the gauge reads
        host::Gauge& gauge = any_gauge();
        const std::vector<uint32_t> tokens = tokens_read(gauge);
        host.set_token(tokens.at(in_.pick(tokens.size())), any_value(in_));
        break;
      }
      case 1:  // any token at all
        host.set_token(in_.word(), any_value(in_));
        break;
      case 2: {  // an integer token's word, as unsigned or signed
        const uint32_t token = kIntegerTokens[in_.pick(std::size(kIntegerTokens))];
        const uint32_t word = integer_pattern(in_);
        host.set_token(token, in_.byte() % 2 == 0 ? double(word) : double(static_cast<int32_t>(word)));
        break;
      }
      case 3: {  // a named variable, as another party would write it
        const auto named = host.named();
        if (named.empty()) break;
        auto it = named.begin();
        std::advance(it, static_cast<long>(in_.pick(named.size())));
        host.set_named(it->first, any_int(in_));
        break;
      }
      case 4: {  // one service call, in any order
        static const int32_t kIds[] = {kServiceInstall, kServiceInitialise, kServiceUpdate, kServiceDraw,
                                       kServiceKill};
        host::Gauge& gauge = any_gauge();
        const uint8_t choice = in_.byte();
        const int32_t id = choice < 240 ? kIds[choice % std::size(kIds)] : static_cast<int32_t>(in_.word());
        host.service(gauge, id);
        break;
      }
      case 5: {  // a click on a rectangle, with repeats
        host::Gauge& gauge = any_gauge();
        if (gauge.children.empty()) break;
        const int rect = static_cast<int>(in_.pick(gauge.children.size())) + 1;
        const uint8_t repeats = in_.byte();
        host.click(gauge, rect, repeats == 255 ? host::Host::kMaxRepeats : repeats % 16);
        break;
      }
      case 6: {  // a click anywhere
        host::Gauge& gauge = any_gauge();
        host.click_at(gauge, static_cast<int32_t>(in_.word()) % 1000,
                      static_cast<int32_t>(in_.word()) % 1000);
        break;
      }
      case 7: host.cycle(1 + static_cast<int>(in_.pick(kMaxCyclesPerStep))); break;
      case 8: host.cycle(); break;
      case 9:
        if (in_.byte() % 2 == 0) {
          host.start();
        } else {
          host.kill();
        }
        break;
      case 10: host.set_sound_available(!host.sound_available()); break;
      case 11:
        check_events();
        host.take_events();
        checked_events_ = 0;
        break;
      case 13: {  // draw what the last cycle left, as the viewer does after a cycle
        host::Gauge& gauge = any_gauge();
        if (draws_++ >= kMaxDraws) break;
        try {
          renderer().prepare(gauge);
        } catch (const host::RenderError&) {
          break;  // a build without bitmaps
        }
        cairo_surface_destroy(renderer().draw_gauge(gauge));
        break;
      }
      case 12: {
        check_events();
        const std::string line = host.dump("fuzz", host.take_dump_events());
        checked_events_ = 0;
        if (line.find('\n') != std::string::npos || !nlohmann::json::accept(line))
          fail("the host's dump line is not one line of JSON: " + host::excerpt(line));
        break;
      }
    }
  }

  [[noreturn]] void fail(const std::string& what) { throw Violation(where_ + ": " + what); }

  void check_events() {
    const std::vector<host::KeyEvent>& events = host_->events();
    for (; checked_events_ < events.size(); ++checked_events_) {
      const host::KeyEvent& event = events[checked_events_];
      if (allowed_.count({event.id, event.value}) == 0) {
        const host::key_event::Meaning* row = host::key_event::find(event.id);
        fail("key event " + std::to_string(event.id) + (row ? std::string(" (") + row->control + ")" : "") +
             " with value " + std::to_string(event.value) + " is not one the loaded modules can send");
      }
    }
  }

  void check(const std::string& where) {
    where_ = where;
    check_events();
    for (const auto& gauge : host_->gauges()) {
      size_t buffer = 0;
      for (const host::ElementState& state : gauge->elements) {
        const Element& e = *state.element;
        const std::string element = gauge->name + " element " + std::to_string(state.index);
        const uint32_t others = e.image_flags & ~(kImageHidden | kImageBright);
        if (others != (kImageDefinitionFlags & ~(kImageHidden | kImageBright))) {
          char flags[16];
          std::snprintf(flags, sizeof flags, "0x%X", e.image_flags);
          fail(element + ": image flags " + flags + " changed beyond the hidden and bright bits");
        }
        if (!host::has_text(e)) continue;
        const std::vector<char>& own = gauge->buffers.at(buffer++);
        if (e.string.text != own.data() || e.string.text_size != own.size())
          fail(element + ": the text buffer the host gave it was replaced");
        if (std::memchr(own.data(), '\0', own.size()) == nullptr)
          fail(element + ": its text is not NUL-terminated inside the host's buffer");
      }
    }
  }

  Input in_;
  const DriveOptions& options_;
  host::Host* host_ = nullptr;
  int draws_ = 0;
  KeyEventSet allowed_;
  size_t checked_events_ = 0;
  std::string where_ = "load";
};

}  // namespace

std::vector<std::string> built_modules(const std::string& gauges_dir) {
  std::vector<std::string> modules;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(gauges_dir, error)) {
    if (entry.path().extension() == ".so") modules.push_back(entry.path().stem().string());
  }
  std::sort(modules.begin(), modules.end());
  return modules;
}

void drive(const uint8_t* data, size_t size, const DriveOptions& options) {
  if (options.modules.empty()) throw Violation("no modules to drive in " + options.gauges_dir);
  Run(data, size, options).go();
}

}  // namespace fuzz
