// The aircraft's state as the instruments read it, turned into every token
// they read: one writer for the built-in flight's script and for the flight
// model that flies when the pilot takes over, so that both keep the same
// relations between the instruments (the ones `panel check-flight` checks).
#pragma once

#include <cstdint>
#include <map>

#include "host/aircraft/nav_table.h"
#include "support/units/air_data.h"
#include "support/units/token_units.h"

namespace host::flight {

// The engine and its systems in the units a pilot reads.
struct Engine {
  double n1;       // percent
  double itt;      // Celsius
  double rpm;      // propeller
  double torque;   // as the dial reads it, 0 … 8000
  double flow;     // fuel flow, pounds per hour
  double oil_c;    // Celsius
  double oil_psi;  // psi
  double gen_v;    // generator volts
  double gen_a;    // generator amperes
  double batt_v;   // battery volts
  double load_a;   // battery current: negative while it discharges
  double hyd_psi;  // hydraulic pressure
};

// The engine at flight idle, the generator on line.
inline constexpr Engine kIdleEngine{52, 540, 1000, 600, 180, 40, 55, 28.2, 60, 27.8, 14, 2900};

// The engine's tokens.
void write_engine(std::map<uint32_t, double>& tokens, const Engine& e);

struct Aircraft {
  nav::Point at{0, 0};
  double altitude = 0;  // feet above the water
  double vs = 0;        // feet per minute
  double heading = 0;   // degrees
  double bank = 0;      // degrees, right wing down positive
  double ias = 0;       // knots (on the water, the speed through it)
  double tas = 0;       // knots
  double alpha = 0;     // degrees of attitude above the flight path
  double aoa = 0;       // the angle-of-attack dial, 0 … 100
  air::GroundVector ground{0, 0};
  double wind_kt = 0;
  double wind_from = 0;
  // The flight director's commands, the attitude to fly (the tokens give it
  // less the aircraft's): bank right wing down positive, pitch nose up positive.
  double bank_command = 0;
  double pitch_command = 0;
  nav::Needles needles;                     // NAV 1's needles as shown (they swing, not jump)
  double gps_course = nav::kLandingCourse;  // the desired track to the GPS waypoint
};

// What the radios are tuned to: the radio stack's words of NAV 1, NAV 2
// and the ADF, and the course selected for NAV 1.
struct Tuned {
  uint32_t nav1 = 0;
  uint32_t nav2 = 0;
  uint32_t adf = 0;
  double course = 0;
};

// What NAV 1's needles aim at, tuned so (they swing toward it).
nav::Needles needles_aim(const Aircraft& a, const Tuned& tuned);

// The pitch attitude, nose up positive: the flight path plus alpha.
double pitch_of(const Aircraft& a);
// The pitch that flies `vs` feet per minute at the aircraft's speed.
double pitch_for(const Aircraft& a, double vs);

// The tokens of one moment, in the token table's signs (pitch positive nose
// down, bank positive left wing down, deviations positive with the course to
// the right). Token 74 is the altitude above the sea: the flight's player
// applies the altimeter's setting. The receivers are written apart.
void write_aircraft(std::map<uint32_t, double>& tokens, const Aircraft& a);

// The receivers' tokens, tuned so, from where the aircraft is against the
// bay's stations: each NAV receiver's signal flag, DME distance and speed
// (0 without a signal), NAV 1's needles as shown and its glide path's flag,
// NAV 2's bearing, the ADF's reception and bearing, and the marker beacon
// (none on the water).
void write_receivers(std::map<uint32_t, double>& tokens, const Aircraft& a, const Tuned& tuned,
                     bool on_water);

}  // namespace host::flight
