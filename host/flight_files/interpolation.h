// A flight's tracks between their keys: a monotone cubic (no overshoot),
// angles turned the short way round, binary-coded words held. The player
// reads values with it, and the recorder uses its pieces to know exactly
// what the reader will make of the keys it writes.
#pragma once

#include <cstdint>

#include "host/flight_files/flight.h"

namespace host::flight {

// Whether a token is an angle that wraps, and its full turn (360 or 2π; 0 if not).
double full_turn(uint32_t token);

// A track's value at `time` (the track must have been prepared).
double value_at(const Track& track, double time);
// The same, where `key` is where the last call found `time` among the keys:
// a track played forward is not searched again at every update.
double value_at(const Track& track, double time, size_t* key);

// The rate of change from key `a` to key `b`; NaN when either value is no
// finite number.
double secant(const Key& a, const Key& b);
// The slope at a key between the secants before and after it: 0 where the
// value turns (or a secant is NaN), else their harmonic mean, which keeps
// the cubic monotone. The first and last keys of a track have slope 0.
double key_slope(double before, double after);
// The value at `time` between keys `a` and `b` with their slopes: the cubic,
// or a's value held when either value is no finite number.
double between(const Key& a, const Key& b, double slope_a, double slope_b, double time);
// An angle's key value turned the short way round from the previous key's
// (already so turned) value; values that are no finite number stay as they are.
double unwrapped(double value, double previous, double full_turn);

// Computes the slopes of one track (its keys ascending in time).
void prepare(Track& track);
// Sorts keys and computes the slopes of every track; checks the flight
// (FlightError for one without a length).
void prepare(Flight& flight);

}  // namespace host::flight
