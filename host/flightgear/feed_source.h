// A running FlightGear as the source of state: the feed's latest line
// written into the host at each update, and each key event handed to the
// feed as the pilot's action in FlightGear (the sim model stays off). The
// feed's threads belong to whoever made it: start and stop it there.
#pragma once

#include <memory>
#include <set>

#include "host/flightgear/flightgear_feed.h"
#include "host/sources/state_source.h"

namespace host {

class FeedSource : public StateSource {
 public:
  explicit FeedSource(std::shared_ptr<flightgear::Feed> feed) : feed_(std::move(feed)) {}

  void restart(Host& host) override;  // a simulator's flight does not start over from here
  // Takes the feed's latest line (none while none came yet) and counts the
  // update, so that a paused panel keeps the line it shows.
  void advance(Host& host, double seconds) override;
  // The tokens of the line taken and the update counter (token 1).
  void write(Host& host) override;
  void answer(Host& host, uint32_t event, int32_t value) override;
  const char* role(uint32_t event) const override;
  SourceStatus status() const override;  // the phase names FlightGear's address and the feed's state
  SourceInfo info() const override;
  bool defaulted(uint32_t token) const override;  // the line's tokens that keep their fallback

 private:
  std::shared_ptr<flightgear::Feed> feed_;
  flightgear::Line line_;         // the line taken at the last advance
  std::set<uint32_t> defaulted_;  // of line_
  double counter_ = 0;            // token 1
};

}  // namespace host
