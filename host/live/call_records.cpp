/*
 * Calls may nest, so those under way form a stack, and each refresh or key event is judged by the
 * innermost one alone; with none open it is ignored.
 */
#include "host/live/call_records.h"

namespace host {

const CallRecords::Record& CallRecords::of(const Gauge& gauge) const {
  static const Record kNone;
  const auto found = records_.find(&gauge);
  return found != records_.end() ? found->second : kNone;
}

void CallRecords::on_call(Gauge& gauge, Call call, int32_t service) {
  Record& record = records_[&gauge];
  const bool update = call == Call::kService && service == kServiceUpdate;
  if (update) record.refreshed.clear();
  const int rect = call == Call::kClick ? service : 0;
  // Emptied as the click begins, so a click that sends nothing shows an empty list, not the
  // previous click's events.
  if (rect != 0) record.clicked[rect].clear();
  open_.push_back({&record, update, rect});
}

void CallRecords::on_return(Gauge&) {
  if (!open_.empty()) open_.pop_back();
}

void CallRecords::on_refresh(const ModuleVar& var) {
  if (!open_.empty() && open_.back().update) open_.back().record->refreshed.push_back(&var);
}

void CallRecords::on_key_event(const KeyEvent& event) {
  if (open_.empty()) return;
  Record& record = *open_.back().record;
  keep(record.sent, event);
  if (open_.back().rect != 0) keep(record.clicked[open_.back().rect], event);
}

void CallRecords::keep(std::vector<KeyEvent>& events, const KeyEvent& event) {
  // At 64 events the oldest goes first, so the 65th leaves events 2 to 65.
  if (events.size() >= kSentKept) events.erase(events.begin());
  events.push_back(event);
}

// The records point at the module's variables.
void CallRecords::on_unload(const Gauge& gauge) { records_.erase(&gauge); }

}  // namespace host
