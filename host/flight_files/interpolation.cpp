#include "host/flight_files/interpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host/core/token_table.h"

namespace host::flight {

namespace {

// Fritsch–Carlson slopes: the cubic through the keys never overshoots them,
// so a needle that stops at a key does not swing past it.
void compute_slopes(Track& track) {
  const std::vector<Key>& k = track.keys;
  const size_t n = k.size();
  track.slopes.assign(n, 0.0);
  for (size_t i = 1; i + 1 < n; ++i)
    track.slopes[i] = key_slope(secant(k[i - 1], k[i]), secant(k[i], k[i + 1]));
}

}  // namespace

double full_turn(uint32_t token) {
  const host::token::Meaning* meaning = host::token::find(token);
  return meaning != nullptr ? meaning->full_turn : 0.0;
}

double secant(const Key& a, const Key& b) {
  if (!std::isfinite(a.value) || !std::isfinite(b.value) || !(b.time > a.time))
    return std::numeric_limits<double>::quiet_NaN();
  return (b.value - a.value) / (b.time - a.time);
}

double key_slope(double before, double after) {
  // A key where the value turns has slope 0: the value eases into and out
  // of it. Elsewhere the harmonic mean of the two secants: at most twice the
  // smaller one, which keeps the curve monotone between keys.
  if (!(before * after > 0)) return 0;
  const double slope = 2 * before * after / (before + after);
  return std::isfinite(slope) ? slope : 0;
}

double between(const Key& a, const Key& b, double slope_a, double slope_b, double time) {
  if (!std::isfinite(a.value) || !std::isfinite(b.value)) return a.value;
  const double h = b.time - a.time;
  const double s = (time - a.time) / h;
  const double s2 = s * s, s3 = s2 * s;
  // The Hermite cubic, written from a's value so that a flat stretch (equal
  // values, slopes 0) gives that value exactly.
  return a.value + (b.value - a.value) * (3 * s2 - 2 * s3) +
         h * ((s3 - 2 * s2 + s) * slope_a + (s3 - s2) * slope_b);
}

double unwrapped(double value, double previous, double turn) {
  if (!std::isfinite(value) || !std::isfinite(previous)) return value;
  return previous + std::remainder(value - previous, turn);
}

void prepare(Track& track) {
  // Headings are unwrapped so that each step turns the short way round from
  // the last key that holds a number.
  if (const double turn = full_turn(track.token); turn > 0) {
    double last = std::numeric_limits<double>::quiet_NaN();
    for (Key& key : track.keys) {
      key.value = unwrapped(key.value, last, turn);
      if (std::isfinite(key.value)) last = key.value;
    }
  }
  if (!is_integer_token(track.token)) compute_slopes(track);
}

void prepare(Flight& flight) {
  for (Track& track : flight.tracks) {
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
    prepare(track);
  }
  std::stable_sort(flight.selections.begin(), flight.selections.end(),
                   [](const Selection& a, const Selection& b) { return a.time < b.time; });
  std::stable_sort(flight.phases.begin(), flight.phases.end(),
                   [](const Phase& a, const Phase& b) { return a.time < b.time; });
  std::stable_sort(flight.events.begin(), flight.events.end(),
                   [](const Event& a, const Event& b) { return a.time < b.time; });
  double last = 0;
  for (const Track& track : flight.tracks)
    last = std::max(last, track.keys.empty() ? 0 : track.keys.back().time);
  for (const Selection& s : flight.selections) last = std::max(last, s.time);
  for (const Event& e : flight.events) last = std::max(last, e.time);
  if (flight.duration <= 0) flight.duration = last;
  if (!(flight.duration > 0))
    throw FlightError(flight.name + ": the flight has no length: give \"duration\" or keyframes after t = 0");
}

double value_at(const Track& track, double time) {
  size_t key = 0;
  return value_at(track, time, &key);
}

double value_at(const Track& track, double time, size_t* key) {
  const std::vector<Key>& k = track.keys;
  if (k.empty()) return 0;
  double value = 0;
  if (time <= k.front().time) {
    value = k.front().value;
  } else if (time >= k.back().time) {
    value = k.back().value;
  } else {
    // The last key at or before `time`: the one found before, or the next,
    // or else searched for.
    auto holds = [&](size_t i) { return i + 1 < k.size() && k[i].time <= time && time < k[i + 1].time; };
    size_t i = *key;
    if (!holds(i) && !holds(++i)) {
      const auto next =
          std::upper_bound(k.begin(), k.end(), time, [](double t, const Key& key) { return t < key.time; });
      i = size_t(next - k.begin()) - 1;
    }
    *key = i;
    const Key& a = k[i];
    const Key& b = k[i + 1];
    if (is_integer_token(track.token) || track.slopes.size() != k.size())
      value = a.value;  // binary-coded words are never blended
    else
      value = between(a, b, track.slopes[i], track.slopes[i + 1], time);
  }
  if (const double turn = full_turn(track.token); turn > 0 && std::isfinite(value)) {
    value = std::fmod(value, turn);
    if (value < 0) value += turn;
  }
  return value;
}

}  // namespace host::flight
