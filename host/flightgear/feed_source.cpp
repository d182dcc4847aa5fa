/*
 * Bridges the feed's threads and the host's update: advance() copies the newest line into line_,
 * and write() turns that copy into tokens, so repeated writes without an advance give the same
 * values.
 */
#include "host/flightgear/feed_source.h"

#include "host/core/host.h"
#include "host/core/token_table.h"

namespace host {

namespace {

std::string address_of(const flightgear::Feed& feed) {
  return feed.address().host + ":" + std::to_string(feed.address().port);
}

}  // namespace

void FeedSource::restart(Host& /*host*/) {}

void FeedSource::advance(Host& /*host*/, double /*seconds*/) {
  auto [sequence, line] = feed_->latest();
  // Sequence 0 means no line yet: line_ and defaulted_ stay empty, so defaulted() is false for
  // every token until then.
  if (sequence > 0) {
    line_ = std::move(line);
    const auto tokens = flightgear::defaulted_tokens(line_);
    defaulted_ = {tokens.begin(), tokens.end()};
  }
  counter_ += 1;
}

void FeedSource::write(Host& host) {
  // An empty line would convert to the fallback of every reading and overwrite the host's tokens
  // with them.
  if (!line_.empty())
    for (const auto& [token, value] : flightgear::token_values(line_)) host.set_token(token, value);
  host.set_token(token::kUpdateCounter, counter_);
}

void FeedSource::answer(Host& /*host*/, uint32_t event, int32_t value) { feed_->send(event, value); }

const char* FeedSource::role(uint32_t event) const { return flightgear::command_role(event); }

SourceStatus FeedSource::status() const {
  // Read once, since the state follows the clock and two reads could differ within one status.
  const std::string state = flightgear::state_name(feed_->state());
  return {0, "FlightGear " + address_of(*feed_) + ": " + state, state};
}

bool FeedSource::defaulted(uint32_t token) const { return defaulted_.contains(token); }

SourceInfo FeedSource::info() const {
  return {"FlightGear " + address_of(*feed_), "fed by FlightGear at " + address_of(*feed_), 0, {}};
}

}  // namespace host
