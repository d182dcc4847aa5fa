/*
 * Builds JSON text about gauges on the cycle thread and hands it to other threads through two maps
 * behind one mutex. A call to report marks a module as wanted up to a later frame and returns the
 * text stored so far; write, run after an update, makes new text for the modules still wanted.
 * Demand thus drives the work: with nobody asking, write stops after one look at the map. The text
 * is put together by hand, so each loop places its own commas.
 */
#include "host/live/inspector.h"

#include <cstdio>
#include <vector>

#include "host/core/element_kind.h"
#include "host/core/token_table.h"
#include "support/json/json_text.h"

namespace host::live {

namespace {

// Inspector reports are made while a page asked within this many seconds.
constexpr double kReportWantedSeconds = 3;

// Key events as a JSON list, each with the role the source that answers
// them gives it.
std::string events_json(const std::vector<KeyEvent>& events, const StateSource& source) {
  std::string out = "[";
  for (size_t i = 0; i < events.size(); ++i) {
    const char* role = source.role(events[i].id);
    out += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(events[i].id) +
           ", \"value\": " + std::to_string(events[i].value) +
           ", \"role\": " + json_string(role ? role : "") + "}";
  }
  return out + "]";
}

// The report of one gauge; the key events' roles are those of the source
// that answers them.
std::string report_of(const Host& host, const Gauge& gauge, const CallRecords::Record& record,
                      const StateSource& source, uint64_t frame) {
  std::string out = "{\"module\": " + json_string(gauge.name) + ", \"frame\": " + json_number(int64_t(frame));
  out += ", \"elements\": [";
  for (const ElementState& s : gauge.elements) {
    // The comma hangs on the element's own index, not on a first flag, so the list relies on the
    // first element having index 1.
    if (s.index > 1) out += ", ";
    out += element_record(s);
  }
  out += "], \"variables\": [";
  bool first = true;
  for (const ModuleVar* var : record.refreshed) {
    out += first ? "" : ", ";
    first = false;
    out += "{\"token\": " + std::to_string(var->token);
    if (var->token != 0 && is_integer_token(var->token)) {
      char hex[16];
      // Four digits is a minimum: 26 gives 0x001A, while -1 becomes 0xFFFFFFFF through the
      // unsigned cast, ten characters that still fit in hex.
      std::snprintf(hex, sizeof hex, "0x%04X", static_cast<uint32_t>(var->value.integer));
      out += ", \"integer\": " + std::to_string(var->value.integer) + ", \"hex\": \"" + hex + "\"";
    } else {
      out += ", \"value\": " + json_number(var->value.number);
    }
    if (var->pointer != nullptr) out += ", \"named\": " + std::to_string(*var->pointer);
    if (var->token != 0 && source.defaulted(var->token)) out += ", \"defaulted\": true";
    out += "}";
  }
  out += "], \"events\": " + events_json(record.sent, source);
  // What each rectangle's handler sent at its last click.
  out += ", \"clicks\": {";
  first = true;
  for (const auto& [rect, sent] : record.clicked) {
    out += (first ? "\"" : ", \"") + std::to_string(rect) + "\": " + events_json(sent, source);
    first = false;
  }
  out += "}, \"named\": {";
  first = true;
  for (const auto& [name, value] : host.named()) {
    out += (first ? "" : ", ") + json_string(name) + ": " + std::to_string(value);
    first = false;
  }
  return out + "}}";
}

}  // namespace

// The lock is held only to copy the wanted names and again to store the results. Reports are built
// between the two, so a page's thread never waits for the formatting.
void Inspector::write(Host& host, const StateSource& source, uint64_t frame) {
  std::vector<std::string> wanted;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [module, until] : wanted_until_) {
      if (until >= frame) wanted.push_back(module);
    }
  }
  if (wanted.empty()) return;
  std::map<std::string, std::string> made;
  for (const std::string& module : wanted) {
    for (const auto& g : host.gauges()) {
      // If gauges share a name, the last one in the host's order supplies the report.
      if (g->name == module) made[module] = report_of(host, *g, call_records_.of(*g), source, frame);
    }
  }
  std::lock_guard lock(mutex_);
  // Only the modules just made are replaced; the others keep their last text, which report can
  // still return.
  for (auto& [module, text] : made) reports_[module] = std::move(text);
}

std::string Inspector::report(const std::string& module, uint64_t frame) {
  std::lock_guard lock(mutex_);
  // Each question moves the deadline: at 18 updates per second, asking at frame 100 keeps reports
  // coming through frame 154.
  wanted_until_[module] = frame + uint64_t(kReportWantedSeconds * rate_);
  auto found = reports_.find(module);
  return found != reports_.end() ? found->second : std::string();
}

}  // namespace host::live
