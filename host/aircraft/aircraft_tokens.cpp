/*
 * Turns the state of the aircraft, its engine and its tuned radios into the token values the
 * instruments read. Three writers fill a map the caller owns, each overwriting its own tokens;
 * nothing is remembered between calls. Units and signs change only at this last step, so the
 * structs stay in a pilot's units. The needles are the exception to working everything out afresh:
 * needles_aim gives where they should point, while write_receivers writes where the aircraft's
 * state says they are.
 */
#include "host/aircraft/aircraft_tokens.h"

#include <algorithm>
#include <cmath>

#include "host/core/token_table.h"

namespace host::flight {

using namespace host::air;
using host::units::pounds_per_square_foot;
using host::units::rankine_of_celsius;

namespace {

double feet_per_minute(double knots) { return knots * kFeetPerNauticalMile / 60; }

// A receiver's distance (slant, nautical miles) to a station and how fast it
// changes (knots: the DME's ground speed).
struct Range {
  double miles;
  double knots;
};
// Treats the station as lying at sea level, so the altitude is the upright side of the triangle.
// The rate is the change of the slant, not the ground speed: 3 miles across and 4 up make 5, and
// flying level straight at the station at 100 knots then reads 100 * 3 / 5 = 60.
Range range(const Aircraft& a, nav::Point station) {
  const double across = nav::distance(a.at, station);
  const double up = a.altitude / kFeetPerNauticalMile;
  const double slant = std::hypot(across, up);
  const double closing =
      a.ground.speed_kt * std::cos(radians(a.ground.track_deg - nav::bearing(a.at, station)));
  const double climbing = a.vs * 60 / kFeetPerNauticalMile;
  // Right at the station the slant is 0, and the test keeps that from being divided by. The sign
  // is dropped, so approaching and leaving read alike.
  return {slant, slant > 0 ? std::fabs(-closing * across + climbing * up) / slant : 0};
}

}  // namespace

// The floor of 1 knot keeps the angle defined for an aircraft at rest. At 100 knots, about 10127
// feet per minute, a climb of 1000 is about 5.6 degrees of path, to which alpha is added.
double pitch_for(const Aircraft& a, double vs) {
  return a.alpha + degrees(std::atan2(vs, feet_per_minute(std::max(a.tas, 1.0))));
}

double pitch_of(const Aircraft& a) { return pitch_for(a, a.vs); }

void write_engine(std::map<uint32_t, double>& v, const Engine& e) {
  v[token::kN1] = e.n1;
  // Runs 3 above N1, so idle at 52 gives 55, and stops at 104 from an N1 of 101 up.
  v[token::kN2] = e.n1 > 1 ? std::min(104.0, e.n1 + 3) : 0;  // N2
  v[token::kN1Marker] = e.n1 > 80 ? 15500 : e.n1 * 150;      // N1 marker
  v[token::kItt] = rankine_of_celsius(e.itt);
  v[token::kEgt] = rankine_of_celsius(e.itt > 100 ? e.itt - 70 : e.itt);  // EGT
  v[token::kRpm] = e.rpm;
  v[token::kTorque] = e.torque;
  v[token::kFuelFlow] = e.flow;
  v[token::kOilTemperature] = rankine_of_celsius(e.oil_c);
  v[token::kOilPressure] = pounds_per_square_foot(e.oil_psi);
  v[token::kGeneratorVolts] = e.gen_v;
  v[token::kGeneratorAmps] = e.gen_a;
  v[token::kBatteryVolts] = e.batt_v;
  v[token::kBatteryAmps] = e.load_a;
  v[token::kHydraulicPressure] = pounds_per_square_foot(e.hyd_psi);
}

void write_aircraft(std::map<uint32_t, double>& v, const Aircraft& a) {
  // One temperature serves both the Mach number and the temperature token. The autopilot works the
  // true airspeed back out of those two, so they must come from the same value.
  const double oat = outside_air_celsius(a.altitude);
  v[token::kIndicatedAirspeed] = a.ias;
  v[token::kMach] = a.tas / speed_of_sound(oat) * kMachScale;
  v[token::kGroundSpeed] = a.ground.speed_kt * kMetresPerSecondPerKnot;
  v[token::kGpsTrack] = radians(a.ground.track_deg);
  v[token::kIndicatedAltitude] = a.altitude;  // above the sea: the player applies the setting
  v[token::kRadarAltitude] = (a.altitude + 8) / kFeetPerMetre;  // metres: reads 0 ft on the water
  v[token::kVerticalSpeed] = a.vs / 60;                         // feet per second
  v[token::kHeading] = a.heading;
  v[token::kPitch] = -pitch_of(a);
  v[token::kBank] = -a.bank;
  // The director's bars show the steering still to do: at rest on the
  // aircraft symbol once the aircraft flies the commanded attitude.
  v[token::kDirectorPitch] = -(a.pitch_command - pitch_of(a));
  // With 20 degrees of right bank commanded and 5 flown, this writes -15: negative is to the right
  // in the tokens' signs.
  v[token::kDirectorBank] = -(a.bank_command - a.bank);
  v[token::kSlipBall] = a.bank * 0.15;                      // a little slip: the ball toward the low wing
  v[token::kLoadFactor] = 624 / std::cos(radians(a.bank));  // load factor x 624
  // Runs backwards: a dial reading of 0 gives 32767 and 100 gives 0.
  v[token::kAngleOfAttack] = (1 - a.aoa / 100) * 32767;
  v[token::kOutsideAirTemperature] = oat;
  v[token::kTotalAirTemperature] = (oat + a.tas * a.tas / 10000) / 256;  // total air temperature / 256
  v[token::kWindSpeed] = a.wind_kt;
  v[token::kWindFrom] = a.wind_from;

  v[token::kGpsDistance] = nav::distance(a.at, nav::kWaypoint) * kFeetPerNauticalMile / kFeetPerMetre;
  // Limited to 9999 metres either side, about 5.4 nautical miles; farther off the line the value
  // stays there.
  v[token::kGpsCrossTrack] =
      std::clamp(nav::off_line(a.at, nav::kWaypoint, a.gps_course) * kFeetPerNauticalMile / kFeetPerMetre,
                 -9999.0, 9999.0);
}

nav::Needles needles_aim(const Aircraft& a, const Tuned& tuned) {
  return nav::aim(nav::nav_received(tuned.nav1, a.at), a.at, a.altitude, tuned.course);
}

void write_receivers(std::map<uint32_t, double>& v, const Aircraft& a, const Tuned& tuned, bool on_water) {
  const nav::Station* nav1 = nav::nav_received(tuned.nav1, a.at);
  // The range needs a station to measure to, so without a signal both readings are set to 0
  // instead.
  const Range dme1 = nav1 != nullptr ? range(a, nav1->at) : Range{0, 0};
  v[token::kNav1Signal] = nav1 != nullptr ? 1 : 0;
  v[token::kNav1DmeDistance] = dme1.miles;
  v[token::kNav1DmeSpeed] = dme1.knots;
  v[token::kNav1Deviation] = a.needles.course;
  v[token::kGlideslopeDeviation] = a.needles.glide;
  v[token::kGlideslopeFlag] = nav::glide_path_received(nav1, a.at) ? 1 : 0;

  const nav::Station* nav2 = nav::nav_received(tuned.nav2, a.at);
  const Range dme2 = nav2 != nullptr ? range(a, nav2->at) : Range{0, 0};
  v[token::kNav2Signal] = nav2 != nullptr ? 1 : 0;
  v[token::kNav2Distance] = dme2.miles;
  v[token::kNav2DmeSpeed] = dme2.knots;
  v[token::kNav2Bearing] =  // relative to the nose
      nav2 != nullptr ? heading_in_turn(nav::bearing(a.at, nav2->at) - a.heading) : 0;

  const nav::Station* ndb = nav::adf_received(tuned.adf, a.at);
  v[token::kAdfReception] = ndb != nullptr ? 1 : 0;
  v[token::kAdfBearing] = ndb != nullptr ? heading_in_turn(nav::bearing(a.at, ndb->at) - a.heading) : 0;
  v[token::kMarkerBeacon] = on_water ? 0 : nav::marker(a.at);
}

}  // namespace host::flight
