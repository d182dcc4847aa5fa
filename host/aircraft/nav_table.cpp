#include "host/aircraft/nav_table.h"

#include <algorithm>
#include <cmath>

#include "support/units/air_data.h"

namespace host::nav {

using namespace host::air;

double distance(Point a, Point b) { return std::hypot(b.east - a.east, b.north - a.north); }

double bearing(Point a, Point b) {
  return heading_in_turn(degrees(std::atan2(b.east - a.east, b.north - a.north)));
}

Point moved(Point p, double course, double miles) {
  return {p.east + miles * std::sin(radians(course)), p.north + miles * std::cos(radians(course))};
}

double off_line(Point p, Point through, double course) {
  const double east = p.east - through.east, north = p.north - through.north;
  return north * std::sin(radians(course)) - east * std::cos(radians(course));
}

double along_line_to(Point p, Point through, double course) {
  const double east = through.east - p.east, north = through.north - p.north;
  return east * std::sin(radians(course)) + north * std::cos(radians(course));
}

Point localizer() { return moved(kTouchdown, kLandingCourse, 0.6); }

double glide_path_height(double miles_to_touchdown) {
  return miles_to_touchdown * kFeetPerNauticalMile * std::tan(radians(kGlidePath));
}

Station station_on(uint32_t frequency_word) {
  switch (frequency_word) {
    case kIlsFrequency: return Station::kIls;
    case kVorDmeFrequency: return Station::kVorDme;
    case kNav2Frequency: return Station::kNav2Vor;
    default: return Station::kNone;
  }
}

Point position(Station station) {
  switch (station) {
    case Station::kIls: return kTouchdown;
    case Station::kVorDme: return kVorDme;
    case Station::kNav2Vor: return kNav2Station;
    case Station::kNone: break;
  }
  return {0, 0};
}

double deviation(double off_course_deg, double full_scale) {
  return std::clamp(off_course_deg / full_scale * kFullDeflection, -kFullDeflection, kFullDeflection);
}

Needles aim(Station station, Point at, double altitude_ft, double course) {
  switch (station) {
    case Station::kIls: {
      const double to_touchdown = along_line_to(at, kTouchdown, kLandingCourse) * kFeetPerNauticalMile;
      const double above_path = degrees(std::atan2(altitude_ft, std::max(to_touchdown, 1.0))) - kGlidePath;
      // The beam's sides are the land's: beyond the antenna (the back
      // course) the side that reads "course to the right" on the front reads
      // so too, which a pilot flying the back course meets as reverse sensing.
      const double to_antenna = bearing(at, localizer());
      const double off_front = turn_between(kLandingCourse, to_antenna);
      const double off =
          std::fabs(off_front) <= 90 ? off_front : -turn_between(kLandingCourse + 180, to_antenna);
      return {deviation(off, kLocalizerFullScale), deviation(above_path, kGlidePathFullScale)};
    }
    case Station::kVorDme:
    case Station::kNav2Vor:
      return {deviation(turn_between(course, bearing(at, position(station))), kVorFullScale), 0};
    case Station::kNone: break;
  }
  return {};
}

double wind_speed(double altitude_ft) { return 18 * std::clamp(altitude_ft / 1000, 0.0, 1.0); }

// The marker beacons on the final course, by distance before touchdown;
// each lights within half_width of it.
struct Marker {
  double miles;
  double half_width;
  int state;
};
constexpr Marker kMarkers[] = {{3.3, 0.2, 1}, {0.55, 0.08, 2}, {0.15, 0.03, 3}};

int marker(Point at) {
  if (std::fabs(off_line(at, kTouchdown, kLandingCourse)) > 0.5) return 0;
  const double to_go = along_line_to(at, kTouchdown, kLandingCourse);
  for (const Marker& beacon : kMarkers)
    if (std::fabs(to_go - beacon.miles) <= beacon.half_width) return beacon.state;
  return 0;
}

}  // namespace host::nav
