#include "host/aircraft/nav_table.h"

#include <algorithm>
#include <cmath>

#include "support/units/air_data.h"
#include "support/units/radio_words.h"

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

double glide_path_height(double miles_to_touchdown) {
  return miles_to_touchdown * kFeetPerNauticalMile * std::tan(radians(kGlidePath));
}

namespace {

constexpr double kLocalizerSector = 35;   // degrees either side of the front and back courses
constexpr double kGlidePathSector = 8;    // degrees either side of the front course
constexpr double kGlidePathRange = 10;    // nautical miles
constexpr double kMarkerFanAcross = 0.5;  // nautical miles either side of the course

// The points on the final course this far before the touchdown.
Point before_touchdown(double miles) { return moved(kTouchdown, kLandingCourse + 180, miles); }

// The table, made at its first use: its markers' points are worked out at
// run time, and a constant of another file made at start-up may read it.
std::span<const Station> table() {
  // clang-format off
  static const Station stations[] = {
      // ident   kind                 frequency  at                     course          range  what
      {"BAY",  Kind::kVorDme,       113.00,    kVorDme,               0,              40,    "north of the bay, NAV 1 en route"},
      {"IBAY", Kind::kIls,          110.90,    kTouchdown,            kLandingCourse, 18,    "the landing lane, course 080: localizer at its far end, glide path 3 degrees to the touchdown point, DME there"},
      {"WES",  Kind::kVorDme,       114.50,    {-6, 14},              0,              40,    "west of the bay, NAV 2"},
      {"BY",   Kind::kNdb,          345,       {4, 2},                0,              25,    "by the start on the water, the ADF's"},
      {"",     Kind::kOuterMarker,  75,        before_touchdown(3.3), kLandingCourse, 0.2,   "outer marker, 3.3 nm before the touchdown"},
      {"",     Kind::kMiddleMarker, 75,        before_touchdown(0.55), kLandingCourse, 0.08, "middle marker, 0.55 nm before the touchdown"},
      {"",     Kind::kInnerMarker,  75,        before_touchdown(0.15), kLandingCourse, 0.03, "inner marker, 0.15 nm before the touchdown"},
  };
  // clang-format on
  return stations;
}

bool is_nav(const Station& s) { return s.kind == Kind::kVorDme || s.kind == Kind::kIls; }

// The angle between the course and the bearing from the station to `at`
// (the radial), signed toward the right of the course.
double off_radial(const Station& s, Point at, double course) {
  return turn_between(course, bearing(s.at, at));
}

}  // namespace

std::span<const Station> stations() { return table(); }

uint32_t word_of(const Station& s) {
  if (s.kind == Kind::kNdb) return radio::adf_word(int(std::lround(s.frequency)));
  return is_nav(s) ? radio::frequency_word(s.frequency) : 0;
}

bool is_marker(const Station& s) {
  return s.kind == Kind::kOuterMarker || s.kind == Kind::kMiddleMarker || s.kind == Kind::kInnerMarker;
}

const Station* station_on(uint32_t nav_word) {
  for (const Station& s : table())
    if (is_nav(s) && word_of(s) == nav_word) return &s;
  return nullptr;
}

Point localizer() { return moved(kTouchdown, kLandingCourse, 0.6); }

const Station* nav_received(uint32_t nav_word, Point at) {
  const Station* s = station_on(nav_word);
  if (s == nullptr) return nullptr;
  if (s->kind == Kind::kIls) {
    const Point antenna = localizer();
    const double from_antenna = bearing(antenna, at);
    const bool in_sector = std::fabs(turn_between(s->course + 180, from_antenna)) <= kLocalizerSector ||
                           std::fabs(turn_between(s->course, from_antenna)) <= kLocalizerSector;
    return in_sector && distance(antenna, at) <= s->range ? s : nullptr;
  }
  return distance(s->at, at) <= s->range ? s : nullptr;
}

bool glide_path_received(const Station* s, Point at) {
  if (s == nullptr || s->kind != Kind::kIls) return false;
  const double to_go = along_line_to(at, s->at, s->course);
  return to_go > 0 && to_go <= kGlidePathRange &&
         std::fabs(turn_between(s->course + 180, bearing(s->at, at))) <= kGlidePathSector;
}

const Station* adf_received(uint32_t adf_word, Point at) {
  for (const Station& s : table())
    if (s.kind == Kind::kNdb && word_of(s) == adf_word && distance(s.at, at) <= s.range) return &s;
  return nullptr;
}

const Station& vor_dme() { return table()[0]; }
const Station& ils() { return table()[1]; }
const Station& nav2_vor() { return table()[2]; }
const Station& beacon() { return table()[3]; }

double deviation(double off_course_deg, double full_scale) {
  return std::clamp(off_course_deg / full_scale * kFullDeflection, -kFullDeflection, kFullDeflection);
}

Needles aim(const Station* s, Point at, double altitude_ft, double course) {
  if (s == nullptr) return {};
  if (s->kind == Kind::kIls) {
    Needles n;
    // The beam's sides are the land's: beyond the antenna (the back
    // course) the side that reads "course to the right" on the front reads
    // so too, which a pilot flying the back course meets as reverse sensing.
    const double to_antenna = bearing(at, localizer());
    const double off_front = turn_between(s->course, to_antenna);
    const double off = std::fabs(off_front) <= 90 ? off_front : -turn_between(s->course + 180, to_antenna);
    n.course = deviation(off, kLocalizerFullScale);
    if (glide_path_received(s, at)) {
      const double to_touchdown = along_line_to(at, s->at, s->course) * kFeetPerNauticalMile;
      const double above_path = degrees(std::atan2(altitude_ft, std::max(to_touchdown, 1.0))) - kGlidePath;
      n.glide = deviation(above_path, kGlidePathFullScale);
    }
    return n;
  }
  if (s->kind != Kind::kVorDme) return {};
  // TO: the course leads toward the station, the needle shows how far the
  // bearing to it lies off the course. FROM: past the station, how far the
  // course lies off the radial the aircraft is on.
  const double radial = off_radial(*s, at, course);
  const bool to = std::fabs(radial) > 90;
  const double off = to ? turn_between(course, bearing(at, s->at)) : -radial;
  return {deviation(off, kVorFullScale), 0};
}

double wind_speed(double altitude_ft) { return 18 * std::clamp(altitude_ft / 1000, 0.0, 1.0); }

int marker(Point at) {
  for (const Station& s : table()) {
    if (!is_marker(s)) continue;
    const double along = along_line_to(at, s.at, s.course);
    if (std::fabs(along) <= s.range && std::fabs(off_line(at, s.at, s.course)) <= kMarkerFanAcross)
      return s.kind == Kind::kOuterMarker ? 1 : s.kind == Kind::kMiddleMarker ? 2 : 3;
  }
  return 0;
}

}  // namespace host::nav
