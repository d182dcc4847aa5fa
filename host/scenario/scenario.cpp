/*
 * Turns a JSON scenario into a list of typed steps, loads the modules it names into a Host and
 * runs the steps in order, writing each dump to the caller's stream. The text is parsed and
 * checked in full before a Host is made; rectangle numbers, which need the loaded modules, are
 * checked after loading but before the first step. With a flight, a key event sink owned by the
 * Host plays it and compares the events the gauges send with the recorded ones. Errors travel as
 * exceptions and gain a prefix on the way out: the step, then the file. The public functions
 * differ in whether they take text or a path, and in whether they kill the host or hand it back.
 */
#include "host/scenario/scenario.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "host/aircraft/sim.h"
#include "host/core/token_table.h"
#include "host/flight_files/flight_reader.h"
#include "host/sources/flight_source.h"
#include "support/files/bounded_file.h"
#include "support/json/json_message.h"
#include "support/json/json_reader.h"
#include "support/json/json_text.h"
#include "support/text/excerpt.h"

namespace host {

namespace {

using nlohmann::json;

// The pairs stand in the order the JSON library walks an object, by key text and not as written in
// the scenario: "10" comes before "9".
struct SetStep {
  std::vector<std::pair<uint32_t, double>> tokens;
};
struct NamedStep {
  std::vector<std::pair<std::string, int32_t>> values;
};
struct CycleStep {
  int count;
};
// `rect` counts from 1. Parsing only makes sure that it fits an int; check_against compares it
// with the loaded module.
struct ClickStep {
  std::string module;
  int rect;
  int repeats;
};
struct ClickAtStep {
  std::string module;
  int x;
  int y;
};
struct ServiceStep {
  std::string module;
  int32_t id;
};
struct DumpStep {
  std::string label;
};
struct FlyStep {
  double seconds;  // of the flight; infinity: to its end
};
using Action =
    std::variant<SetStep, NamedStep, CycleStep, ClickStep, ClickAtStep, ServiceStep, DumpStep, FlyStep>;

// `where` is kept with the action so that an error while the step runs names it in the same words
// as an error while it was parsed.
struct Step {
  std::string where;  // "step 3 (click)"
  Action action;
};

// The initial values are what a scenario gets when it leaves the field out.
struct Scenario {
  std::vector<std::string> modules;
  bool sound = true;
  bool sim = false;
  std::string flight;  // the flight file that "fly" plays; empty: none
  double rate = 18;    // its updates per second
  bool expect_events = false;
  std::vector<Step> steps;
};

// The most cycles one step runs: fifteen hours of the simulator's 18 updates
// a second, where a mistyped count of two billion would run for days.
constexpr int64_t kMaxCycles = 1000000;

// Being noreturn, it can stand as the last statement of a function that must return a value, as in
// module_of and parse_action.
[[noreturn]] void fail(const std::string& where, const std::string& message) {
  throw UsageError(where + ": " + message);
}

// Anything that is not a number becomes NaN, so that one test refuses wrong types, fractions and
// values out of range alike.
int64_t integer(const json& value, const std::string& where, const std::string& what, int64_t low,
                int64_t high) {
  // Whole numbers written as 3 or 3.0 alike; anything else, or out of range, is refused.
  const double number = value.is_number() ? value.get<double>() : std::numeric_limits<double>::quiet_NaN();
  // Written as a negated "is good" test because comparisons with NaN are false: NaN fails the
  // inner test and is refused, where a test for "too low or too high" would let it through.
  if (!(number == std::trunc(number) && number >= double(low) && number <= double(high)))
    fail(where, what + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                    ", not " + shown_json(value));
  // The library counts unsigned numbers as integers too, hence the second condition. A number
  // written 3 is read from its own integer type; one written 3.0 is stored as a double and takes
  // the last return.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) return static_cast<int64_t>(value.get<uint64_t>());
  return static_cast<int64_t>(number);
}

// Refuses fields it does not know, so that a misspelt optional one, such as "repeat" for
// "repeats", is reported instead of leaving the default in force unnoticed.
void check_keys(const json& object, const std::string& where, std::initializer_list<const char*> known) {
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (const char* name : known) found = found || key == name;
    if (!found) fail(where, "unknown field \"" + excerpt(key) + "\"");
  }
}

// The reference points into `object` and is good only as long as that object lives.
const json& member(const json& object, const char* name, const std::string& where) {
  auto found = object.find(name);
  if (found == object.end()) fail(where, std::string("missing field \"") + name + "\"");
  return *found;
}

// Looks in the list already gathered in `scenario`, so the modules have to be parsed before the
// steps. Names must match exactly, case included.
std::string module_of(const json& object, const std::string& where, const Scenario& scenario) {
  const json& module = member(object, "module", where);
  if (!module.is_string()) fail(where, "\"module\" must be a module name");
  const std::string name = module.get<std::string>();
  for (const std::string& listed : scenario.modules) {
    if (listed == name) return listed;
  }
  fail(where, "unknown module \"" + excerpt(name) + "\": it is not among the scenario's modules");
}

// Zero is no token, so it also serves as the mark of a bad key until the end. Leading zeros are
// accepted: "007" gives 7.
uint32_t token_number(const std::string& key, const std::string& where) {
  uint32_t token = 0;
  // Ten digits are enough for 4294967295 and keep stoull from overflowing; a ten-digit number that
  // is too large, such as 4294967296, is turned away by the range test below.
  bool digits = !key.empty() && key.size() <= 10;
  for (char c : key) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    const uint64_t number = std::stoull(key);
    if (number > 0 && number <= std::numeric_limits<uint32_t>::max()) token = static_cast<uint32_t>(number);
  }
  if (token == 0)
    fail(where, "bad token number \"" + excerpt(key) + "\": tokens are decimal numbers from 1 to 4294967295");
  return token;
}

// Strings are taken as well as numbers because JSON has no way to write NaN as a number.
double token_value(uint32_t token, const json& value, const std::string& where) {
  const std::string what = "bad token value for token " + std::to_string(token);
  double number = 0;
  if (value.is_number()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    try {
      number = parse_token_value(value.get<std::string>());
    } catch (const UsageError& error) {
      fail(where, what + ": " + error.what());
    }
  } else {
    fail(where,
         what + ": " + shown_json(value) + " is not a number or a string such as \"nan\" or \"0x1800\"");
  }
  // The range joins the signed and the unsigned 32-bit ones, so both -1 and 4294967295 are
  // accepted. NaN fails the comparison with its own truncation, and infinity fails the bounds.
  if (is_integer_token(token) &&
      !(number == std::trunc(number) && number >= -2147483648.0 && number <= 4294967295.0))
    fail(where,
         what + ": it is a 32-bit integer token, and " + shown_json(value) + " is not a whole 32-bit number");
  return number;
}

// Needs a scenario whose modules, flight and rate are already filled in: module names are looked
// up there, and the limit of "fly" is worked out from the rate.
Action parse_action(const std::string& kind, const json& body, const std::string& where,
                    const Scenario& scenario) {
  if (kind == "set") {
    if (!body.is_object()) fail(where, "\"set\" takes an object of token numbers and values");
    SetStep step;
    for (const auto& [key, value] : body.items()) {
      const uint32_t token = token_number(key, where);
      step.tokens.emplace_back(token, token_value(token, value, where));
    }
    return step;
  }
  if (kind == "named") {
    if (!body.is_object()) fail(where, "\"named\" takes an object of names and values");
    NamedStep step;
    for (const auto& [key, value] : body.items()) {
      step.values.emplace_back(
          key, static_cast<int32_t>(integer(value, where, "named variable \"" + excerpt(key) + "\"",
                                            std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max())));
    }
    return step;
  }
  if (kind == "cycle") {
    // A count of 0 is accepted.
    return CycleStep{static_cast<int>(integer(body, where, "the cycle count", 0, kMaxCycles))};
  }
  if (kind == "click" || kind == "click_at" || kind == "service") {
    if (!body.is_object()) fail(where, "\"" + excerpt(kind) + "\" takes an object");
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    if (kind == "click") {
      check_keys(body, where, {"module", "rect", "repeats"});
      // The presence test must come first: indexing a const JSON object with a key it lacks is
      // undefined behaviour in the library.
      const int64_t repeats =
          body.contains("repeats") ? integer(body["repeats"], where, "\"repeats\"", 0, Host::kMaxRepeats) : 0;
      return ClickStep{module_of(body, where, scenario),
                       static_cast<int>(integer(member(body, "rect", where), where, "\"rect\"", kMin, kMax)),
                       static_cast<int>(repeats)};
    }
    if (kind == "click_at") {
      check_keys(body, where, {"module", "x", "y"});
      return ClickAtStep{module_of(body, where, scenario),
                         static_cast<int>(integer(member(body, "x", where), where, "\"x\"", kMin, kMax)),
                         static_cast<int>(integer(member(body, "y", where), where, "\"y\"", kMin, kMax))};
    }
    check_keys(body, where, {"module", "id"});
    return ServiceStep{module_of(body, where, scenario),
                       static_cast<int32_t>(integer(member(body, "id", where), where, "\"id\"", kMin, kMax))};
  }
  if (kind == "dump") {
    if (!body.is_string()) fail(where, "\"dump\" takes a label string");
    return DumpStep{body.get<std::string>()};
  }
  if (kind == "fly") {
    if (scenario.flight.empty()) fail(where, "\"fly\" plays the scenario's \"flight\", and it names none");
    // Comparing the JSON value with a string is false for any other type, so numbers fall through
    // to the check below. Infinity stands for "to the end", and PlayedFlight::fly tests for it.
    if (body == "end") return FlyStep{std::numeric_limits<double>::infinity()};
    // Holds a flight given in seconds to the same number of updates as a cycle step: at 18 a
    // second that is about 55555.6 seconds, at 100 a second 10000.
    const double most = double(kMaxCycles) / scenario.rate;
    // The type is tested first because get<double> throws the library's own exception on a value
    // that is not a number.
    if (!body.is_number() || !(body.get<double>() >= 0 && body.get<double>() <= most))
      fail(where, "\"fly\" takes the seconds to fly, from 0 to " + json_number(most) + ", or \"end\", not " +
                      shown_json(body));
    return FlyStep{body.get<double>()};
  }
  fail(where, "unknown step \"" + excerpt(kind) +
                  "\" (steps are set, named, cycle, click, click_at, service, dump, fly)");
}

// The order matters: modules, flight and rate are read before the steps, which are checked against
// them. "description" is checked for its type and then dropped.
Scenario parse(const json& root) {
  if (!root.is_object()) fail("scenario", "expected a JSON object with \"modules\" and \"steps\"");
  check_keys(root, "scenario",
             {"modules", "sound", "sim", "flight", "rate", "expect_events", "steps", "description"});
  if (root.contains("description") && !root["description"].is_string())
    fail("scenario", "\"description\" must be a string");
  Scenario scenario;
  const json& modules = member(root, "modules", "scenario");
  if (!modules.is_array()) fail("scenario", "\"modules\" must be a list of module names");
  for (const json& module : modules) {
    if (!module.is_string())
      fail("scenario", "\"modules\" must be a list of module names, not " + shown_json(module));
    scenario.modules.push_back(module.get<std::string>());
  }
  for (const char* flag : {"sound", "sim"}) {
    if (!root.contains(flag)) continue;
    if (!root[flag].is_boolean()) fail("scenario", std::string("\"") + flag + "\" must be true or false");
    (std::string(flag) == "sound" ? scenario.sound : scenario.sim) = root[flag].get<bool>();
  }
  if (root.contains("flight")) {
    // An empty name is refused because an empty `flight` means that the scenario has none.
    if (!root["flight"].is_string() || root["flight"].get<std::string>().empty())
      fail("scenario", "\"flight\" must name a flight file");
    scenario.flight = root["flight"].get<std::string>();
  }
  if (root.contains("rate")) {
    // The lower bound also keeps the rate away from zero, since both the length of an update (1 /
    // rate) and the limit of "fly" divide by it.
    if (!root["rate"].is_number() || !(root["rate"].get<double>() >= 1 && root["rate"].get<double>() <= 100))
      fail("scenario",
           "\"rate\" must be a number of updates per second from 1 to 100, not " + shown_json(root["rate"]));
    scenario.rate = root["rate"].get<double>();
  }
  if (root.contains("expect_events")) {
    if (!root["expect_events"].is_boolean()) fail("scenario", "\"expect_events\" must be true or false");
    scenario.expect_events = root["expect_events"].get<bool>();
    // Only true needs a flight; an explicit false is accepted without one.
    if (scenario.expect_events && scenario.flight.empty())
      fail("scenario",
           "\"expect_events\" expects the key events of the scenario's \"flight\", and it names none");
  }
  if (root.contains("steps")) {
    const json& steps = root["steps"];
    if (!steps.is_array()) fail("scenario", "\"steps\" must be a list");
    for (size_t i = 0; i < steps.size(); ++i) {
      // Steps are numbered from 1 in messages. The kind is added once it is known, so a malformed
      // step is "step 3" and a well-formed one "step 3 (click)".
      std::string where = "step " + std::to_string(i + 1);
      const json& step = steps[i];
      // One field a step, because the fields of an object have no order of their own: with two in
      // one object it would not be clear which runs first.
      if (!step.is_object() || step.size() != 1)
        fail(where, "a step is an object with one field, such as {\"cycle\": 1}");
      const std::string kind = step.begin().key();
      where += " (" + excerpt(kind, 40) + ")";
      scenario.steps.push_back({where, parse_action(kind, step.begin().value(), where, scenario)});
    }
  }
  return scenario;
}

// Checks what only the loaded modules can tell: the rectangle indices.
void check_against(Host& host, const Scenario& scenario) {
  // Goes over all steps before any of them runs, so a bad rectangle in the last step is reported
  // before the first cycle or dump.
  for (const Step& step : scenario.steps) {
    if (const auto* click = std::get_if<ClickStep>(&step.action)) {
      const auto count = static_cast<int>(host.gauge(click->module).children.size());
      // Valid numbers run from 1 to the count, so a module without click rectangles refuses each
      // click step.
      if (click->rect < 1 || click->rect > count) {
        fail(step.where, "rect " + std::to_string(click->rect) + " is out of range: " + click->module +
                             " has " + std::to_string(count) + " click rectangle" + (count == 1 ? "" : "s"));
      }
    }
  }
}

// The scenario's flight, played into the host as the viewer plays it: by
// the flight source, whose script a pilot's event in the air takes over and
// whose lights show what the mode logic makes of them. With "sim": true the
// source answers the key events the gauges send, as on the page; without,
// they are only recorded (a recording's own selections hold what they did).
// With "expect_events" the events are checked against the flight's, in
// order. A mismatch is kept until the step ends: the events come from inside
// a module's call, which nothing may unwind.
class PlayedFlight : public KeyEventSink {
 public:
  // The host is kept by reference and in run_steps also owns this object as its sink, so the
  // reference holds for as long as the object is in use there.
  PlayedFlight(Host& host, flight::Flight flight, double rate, bool answers, bool expect_events)
      : host_(host),
        expected_(expect_events ? flight.events : std::vector<flight::Event>{}),
        source_(std::move(flight)),
        rate_(rate),
        answers_(answers),
        expect_events_(expect_events) {}

  // run_steps calls this before Host::start, so that the flight has been written into the host by
  // the time the modules start.
  void start() {
    source_.restart(host_);
    source_.write(host_);
  }

  // One update after another, as the viewer flies a flight: `seconds` of
  // it, or to its end (before it would start over).
  void fly(double seconds) {
    // Only "to its end" looks at what is left, and it rounds down so as not to step past the end:
    // 10.04 seconds left at 18 a second is 180.72, so 180 updates. A number of seconds is rounded
    // to the nearest update: 0.02 seconds is 0.36 and runs none, 0.03 is 0.54 and runs one.
    const double left = source_.info().duration - source_.time();
    const auto updates =
        static_cast<int64_t>(std::isinf(seconds) ? std::floor(left * rate_) : std::llround(seconds * rate_));
    for (int64_t i = 0; i < updates; ++i) {
      // Advance, write, then cycle: the gauges compute from the flight at its new time, and events
      // they send during the cycle are reported with that time.
      source_.advance(host_, 1 / rate_);
      source_.write(host_);
      host_.cycle();
    }
  }

  // Called from inside a module's call, so a mismatch is noted in `problem_` and not thrown; run()
  // picks it up when the step is over.
  void on_key_event(uint32_t id, int32_t value) override {
    // Answering comes before the early return, because the flight has to respond whether or not
    // events are being checked.
    if (answers_) source_.answer(host_, id, value);
    // The first mismatch is the one kept. Later events in the same step are not compared or
    // counted, as they would mostly repeat that the sequence has slipped.
    if (!expect_events_ || !problem_.empty()) return;
    const std::string sent =
        "the gauges sent key event " + event_text(id, value) + " at " + when(source_.time());
    // Events are matched by place, id and value. The time is not compared and appears only in the
    // message, so an event sent a little early or late still passes.
    if (sent_ >= expected_.size())
      problem_ = sent + ", and the flight has no more";
    else if (expected_[sent_].id != id || expected_[sent_].value != value)
      problem_ = sent + " where the flight's next is " +
                 event_text(expected_[sent_].id, expected_[sent_].value) + " at " +
                 when(expected_[sent_].time);
    ++sent_;
  }

  // What went wrong since the last call; empty when nothing did.
  std::string take_problem() { return std::exchange(problem_, {}); }

  // The flight's first key event up to where it stands that the gauges did
  // not send, if any.
  std::string unsent() const {
    // An event due exactly now counts as missing; one still ahead does not. A 60-second flight
    // flown for 30 seconds is not blamed for an event at 40.
    if (!expect_events_ || sent_ >= expected_.size() || expected_[sent_].time > source_.time()) return {};
    return "the flight's key event " + event_text(expected_[sent_].id, expected_[sent_].value) + " at " +
           when(expected_[sent_].time) + " was not sent (" + std::to_string(sent_) + " of its " +
           std::to_string(expected_.size()) + " were)";
  }

 private:
  static std::string event_text(uint32_t id, int32_t value) {
    return std::to_string(id) + " = " + std::to_string(value);
  }
  // Rounded to the millisecond: 12.34567 reads "12.346 s of the flight".
  static std::string when(double time) {
    return json_number(std::round(time * 1000) / 1000) + " s of the flight";
  }

  Host& host_;
  // Must stay declared before `source_`: members are initialised in this order, and the events
  // have to be copied before the flight is moved into the source.
  std::vector<flight::Event> expected_;  // the flight's key events, when the scenario expects them
  FlightSource source_;
  double rate_;
  bool answers_;
  bool expect_events_;
  // The number of events matched so far, and so the index in `expected_` of the next one due.
  size_t sent_ = 0;
  std::string problem_;
};

// `played` is null when the scenario has no flight.
void run(Host& host, PlayedFlight* played, const Step& step, std::ostream& out) {
  std::visit(
      [&](const auto& action) {
        using T = std::decay_t<decltype(action)>;
        // The choice is made at compile time because each branch uses fields that the other step
        // types lack.
        if constexpr (std::is_same_v<T, SetStep>) {
          for (const auto& [token, value] : action.tokens) host.set_token(token, value);
        } else if constexpr (std::is_same_v<T, NamedStep>) {
          for (const auto& [name, value] : action.values) host.set_named(name, value);
        } else if constexpr (std::is_same_v<T, CycleStep>) {
          host.cycle(action.count);
        } else if constexpr (std::is_same_v<T, ClickStep>) {
          host.click(host.gauge(action.module), action.rect, action.repeats);
        } else if constexpr (std::is_same_v<T, ClickAtStep>) {
          host.click_at(host.gauge(action.module), action.x, action.y);
        } else if constexpr (std::is_same_v<T, ServiceStep>) {
          host.service(host.gauge(action.module), action.id);
        } else if constexpr (std::is_same_v<T, FlyStep>) {
          // Needs no null check: parse_action refuses "fly" in a scenario without a flight.
          played->fly(action.seconds);
        } else {
          // DumpStep is the one type left here. A new step type needs a branch above, or it lands
          // in this one and fails to compile for want of a label.
          out << host.dump(action.label, host.take_dump_events()) << '\n';
        }
      },
      step.action);
  // Looked at after steps of every kind, not just "fly", since cycles, clicks and services run
  // module code as well.
  if (played == nullptr) return;
  if (std::string problem = played->take_problem(); !problem.empty())
    throw UsageError(problem);  // named with its step
}

}  // namespace

namespace {

// Parses, loads, checks, starts and runs; the host stays alive for the caller.
std::unique_ptr<Host> run_steps(const std::string& json_text, const HostOptions& options,
                                const std::function<void(Host&)>& before_start, std::ostream& out,
                                const std::filesystem::path& folder) {
  json root;
  try {
    root = read_json(json_text);
  } catch (const JsonReadError& error) {
    if (error.syntax) throw UsageError("malformed JSON: " + std::string(error.what()));
    fail("scenario", error.what());
  }
  const Scenario scenario = parse(root);

  HostOptions run_options = options;
  // The scenario decides about sound, whatever the caller's options say.
  run_options.sound = scenario.sound;
  auto host = std::make_unique<Host>(run_options);
  // Only borrowed: the host owns the object through its sink, so the pointer is good while the
  // host lives and keeps that sink.
  PlayedFlight* played = nullptr;
  if (!scenario.flight.empty()) {
    // A flight named from a scenario file lies beside it unless the path says otherwise.
    flight::Flight flight;
    try {
      // Joining paths this way lets an absolute flight path replace the folder. With an empty
      // folder, a relative one is looked up from the working directory.
      flight = flight::load((folder / scenario.flight).string());
    } catch (const flight::FlightError& error) {
      fail("flight", error.what());
    }
    // The host owns the flight as its answer to the key events, so that it
    // lasts as long as the host a caller keeps.
    auto owned = std::make_unique<PlayedFlight>(*host, std::move(flight), scenario.rate, scenario.sim,
                                                scenario.expect_events);
    played = owned.get();
    host->set_key_event_sink(std::move(owned));
  } else if (scenario.sim) {
    // Without a flight, "sim" puts the simulator model behind the key events; with one, it has the
    // flight source answer them instead.
    host->set_key_event_sink(std::make_unique<sim::Model>(*host));
  }
  // Runs once the sink is in place and before the listed modules are loaded, so the caller may
  // load some of them itself.
  if (before_start) before_start(*host);
  for (const std::string& module : scenario.modules) {
    bool loaded = false;
    for (const auto& gauge : host->gauges()) loaded = loaded || gauge->name == module;
    // Only a caller with a hook can have loaded modules beforehand. Without one, each listed name
    // is handed to load, even a name listed twice.
    if (loaded && before_start) continue;  // already placed by the caller
    try {
      host->load(module);
    } catch (const UsageError& error) {
      fail("modules", error.what());
    }
  }
  check_against(*host, scenario);

  // Before the host starts, and after the check above, so that a scenario with a bad rectangle
  // never begins its flight.
  if (played != nullptr) played->start();
  host->start();
  for (const Step& step : scenario.steps) {
    // Errors from the host and mismatches from run() both get the step's name here, as in "step 3
    // (click): ...".
    try {
      run(*host, played, step, out);
    } catch (const UsageError& error) {
      fail(step.where, error.what());
    }
  }
  // Asked once, after the last step: whether an event is missing depends on how far the whole
  // scenario flew, while a wrong event is reported at its own step.
  if (played != nullptr) {
    if (const std::string unsent = played->unsent(); !unsent.empty()) fail("scenario", unsent);
  }
  return host;
}

}  // namespace

void run_scenario(const std::string& json_text, const HostOptions& options, std::ostream& out) {
  // Scenario text has no folder of its own, so a relative flight path counts from the working
  // directory.
  std::unique_ptr<Host> host = run_steps(json_text, options, nullptr, out, {});
  host->kill();
  out.flush();
}

std::unique_ptr<Host> run_scenario_kept(const std::string& json_text, const HostOptions& options,
                                        const std::function<void(Host&)>& before_start, std::ostream& out) {
  // The host is returned running: neither kill nor the flush of `out` is done here, as
  // run_scenario does them.
  return run_steps(json_text, options, before_start, out, {});
}

namespace {

// Puts the path in its own message, which is why the callers run it outside naming_file; inside,
// the path would appear twice.
std::string read_scenario_file(const std::string& path) {
  std::string text, why;
  if (!read_bounded_file(path, kScenarioFileLimit, &text, &why))
    throw UsageError(path + ": cannot read the scenario file (" + why + ")");
  return text;
}

// Runs `body`, putting the file's name in front of any message.
template <typename Body>
auto naming_file(const std::string& path, Body body) {
  // The two types are caught apart so that the caller still receives the type that was thrown,
  // with only the text extended: "a.json: step 3 (click): ...".
  try {
    return body();
  } catch (const LoadError& error) {
    throw LoadError(path + ": " + error.what());
  } catch (const UsageError& error) {
    throw UsageError(path + ": " + error.what());
  }
}

}  // namespace

void run_scenario_file(const std::string& path, const HostOptions& options, std::ostream& out) {
  const std::string text = read_scenario_file(path);
  naming_file(path, [&] {
    std::unique_ptr<Host> host =
        run_steps(text, options, nullptr, out, std::filesystem::path(path).parent_path());
    // Inside the lambda, so that an error raised while the host is killed is named with the file
    // too.
    host->kill();
    out.flush();
  });
}

std::unique_ptr<Host> run_scenario_file_kept(const std::string& path, const HostOptions& options,
                                             const std::function<void(Host&)>& before_start,
                                             std::ostream& out) {
  const std::string text = read_scenario_file(path);
  return naming_file(path, [&] {
    return run_steps(text, options, before_start, out, std::filesystem::path(path).parent_path());
  });
}

}  // namespace host
