#include "host/flight_files/player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <vector>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "host/flight_files/interpolation.h"
#include "support/units/air_data.h"

namespace host::flight {

Player::Player(Flight flight) : flight_(std::move(flight)), keys_(flight_.tracks.size(), 0) {}

const std::string& Player::phase() const {
  static const std::string none;
  // The phases are in time order: the last one begun.
  const auto next = std::upper_bound(flight_.phases.begin(), flight_.phases.end(), time_,
                                     [](double t, const Phase& p) { return t < p.time; });
  return next == flight_.phases.begin() ? none : std::prev(next)->name;
}

void Player::write_selections(Host& host, double from, double to, bool include_from) {
  // The selections are in time order: from the first one passed on.
  const std::vector<Selection>& all = flight_.selections;
  auto first = include_from ? std::lower_bound(all.begin(), all.end(), from,
                                               [](const Selection& s, double t) { return s.time < t; })
                            : std::upper_bound(all.begin(), all.end(), from,
                                               [](double t, const Selection& s) { return t < s.time; });
  for (; first != all.end() && first->time <= to; ++first) host.set_token(first->token, first->value);
}

void Player::restart(Host& host) {
  time_ = 0;
  held_ = false;
  held_for_ = 0;
  // A flight that leaves the altimeter alone flies it set to the sea-level
  // pressure, where it reads the altitude the flight gives.
  const bool selects_baro = std::any_of(flight_.selections.begin(), flight_.selections.end(),
                                        [](const Selection& s) { return s.token == token::kBaroSetting; });
  const bool flies_baro = std::any_of(flight_.tracks.begin(), flight_.tracks.end(),
                                      [](const Track& t) { return t.token == token::kBaroSetting; });
  if (!selects_baro && !flies_baro) host.set_token(token::kBaroSetting, flight_.sea_level_pressure);
  write_selections(host, 0, 0, true);
}

void Player::advance(Host& host, double seconds) {
  if (!(seconds > 0)) return;
  if (held_) {
    held_for_ += seconds;
    return;
  }
  // A long step (a high speed-up) passes the end at most a few times.
  seconds = std::min(seconds, 4 * flight_.duration);
  while (seconds > 0) {
    const double to = time_ + seconds;
    if (to < flight_.duration) {
      write_selections(host, time_, to, false);
      time_ = to;
      return;
    }
    write_selections(host, time_, flight_.duration, false);
    seconds = to - flight_.duration;
    restart(host);
  }
}

void Player::write(Host& host) {
  for (size_t n = 0; n < flight_.tracks.size(); ++n) {
    const Track& track = flight_.tracks[n];
    const double value = value_at(track, time_, &keys_[n]);
    if (track.token == token::kIndicatedAltitude)
      host.set_token(track.token, air::altimeter_reading(value, host.token(token::kBaroSetting),
                                                         flight_.sea_level_pressure));
    else
      host.set_token(track.token, value);
  }
  // The clock: time of day and date follow the flight.
  const auto elapsed = static_cast<long long>(std::floor(time_ + held_for_));
  const long long local = flight_.clock.local_seconds + elapsed;
  const long long utc = flight_.clock.utc_seconds + elapsed;
  host.set_token(token::kLocalHours, double(local / 3600 % 24));
  host.set_token(token::kLocalMinutes, double(local / 60 % 60));
  host.set_token(token::kSeconds, double(local % 60));
  host.set_token(token::kZuluHours, double(utc / 3600 % 24));
  host.set_token(token::kZuluMinutes, double(utc / 60 % 60));
  using namespace std::chrono;
  const sys_days start{year_month_day(year(flight_.clock.year), month(unsigned(flight_.clock.month)),
                                      day(unsigned(flight_.clock.day)))};
  const year_month_day date{start + days(local / 86400)};
  host.set_token(token::kDay, double(unsigned(date.day())));
  host.set_token(token::kMonth, double(unsigned(date.month())));
  host.set_token(token::kYear, double(int(date.year())));
  // The simulator's update counter: one per update, whole numbers only, so
  // that a count some updates ahead is met exactly.
  counter_ += 1;
  host.set_token(token::kUpdateCounter, counter_);
}

}  // namespace host::flight
