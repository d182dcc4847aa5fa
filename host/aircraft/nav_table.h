// The stations of the bay the built-in flight flies over, and what the
// receivers make of the aircraft's position against them: one table
// (stations(), in nav_table.cpp) gives each station's frequency, position,
// kind, range and ident, and a receiver tuned to a frequency receives the
// station on it only within its range; on any other frequency, or out of
// range, it has no signal. Positions are in nautical miles east and north of
// where the flight starts on the water. Localizers sit on the odd tenths of
// 108.10 … 111.95, VORs on the even tenths below 112 and on any channel of
// 112.00 … 117.95. The GPS waypoint is the ILS's touchdown point.
#pragma once

#include <cstdint>
#include <span>

namespace host::nav {

struct Point {
  double east;
  double north;
};

double distance(Point a, Point b);
// The bearing from `a` to `b`, degrees [0, 360).
double bearing(Point a, Point b);
Point moved(Point p, double course, double miles);
// Signed distance of `p` from the line through `through` on `course`:
// positive when the line lies to the right of an aircraft flying the course.
double off_line(Point p, Point through, double course);
// Distance still to fly along the line on `course` to `through`.
double along_line_to(Point p, Point through, double course);

// The landing lane on the water: course 080, its glide path's touchdown
// point (also the ILS's DME and the GPS waypoint), its localizer at the far end.
inline constexpr Point kTouchdown{11.65, 8.51};
inline constexpr double kLandingCourse = 80;
inline constexpr double kGlidePath = 3;  // degrees
Point localizer();
// Feet above the water of the glide path this far before the touchdown.
double glide_path_height(double miles_to_touchdown);

inline constexpr Point kWaypoint = kTouchdown;
inline constexpr Point kVorDme{10.9, 15.4};  // where vor_dme() stands, for the flight's course lines

// Full-scale deviations of the NAV 1 needle (127): a VOR's 10 degrees, a
// localizer's 2.5, the glide path's 0.7.
inline constexpr double kVorFullScale = 10;
inline constexpr double kLocalizerFullScale = 2.5;
inline constexpr double kGlidePathFullScale = 0.7;
inline constexpr double kFullDeflection = 127;

// --- The stations -------------------------------------------------------------

enum class Kind {
  kVorDme,        // a VOR with a DME beside it: radial and distance
  kIls,           // localizer, glide path and a DME at the touchdown point
  kNdb,           // the ADF's bearing
  kOuterMarker,   // the marker beacons on the final course (75 MHz): the
  kMiddleMarker,  // receiver lights the one it flies over
  kInnerMarker,
};

struct Station {
  const char* ident;  // the Morse ident it keys (markers key their own dots and dashes)
  Kind kind;
  double frequency;  // megahertz; an NDB's in kilohertz
  Point at;          // the station; an ILS's touchdown point (its DME); a marker's point on the course
  double course;     // an ILS's localizer course
  double range;      // nautical miles over the ground; a marker's half width along the course
  const char* what;  // where it stands and what it serves, in words
};

// Every station of the bay, the one list the receivers, the built-in flight
// and the station table of docs/flying.md are made from.
std::span<const Station> stations();

// The radio stack's word of the station's frequency (NAV and ADF; 0 for a marker).
uint32_t word_of(const Station& station);
bool is_marker(const Station& station);

// The VOR/DME or ILS on a NAV frequency word, wherever the aircraft is;
// nullptr for a frequency no station sends on.
const Station* station_on(uint32_t nav_word);
// What a NAV receiver tuned to `nav_word` receives at `at`: the station on that frequency within its range
// (an ILS's localizer also only within 35 degrees of its front or back course), or nullptr: no signal.
const Station* nav_received(uint32_t nav_word, Point at);
// The glide path of a received ILS: only in front of its touchdown point,
// within 8 degrees of the front course and 10 miles; never on the back course.
bool glide_path_received(const Station* station, Point at);
// The NDB an ADF tuned to `adf_word` receives at `at`, or nullptr.
const Station* adf_received(uint32_t adf_word, Point at);

// The stations the built-in flight flies by.
const Station& vor_dme();  // NAV 1 en route, at kVorDme
const Station& ils();      // the landing lane's
const Station& nav2_vor();
const Station& beacon();

// A course needle: an angle off the course as the needle shows it, ±127.
double deviation(double off_course_deg, double full_scale);

// What the NAV 1 needles aim at from `at`, `altitude_ft` above the water, on
// the selected `course`, positive with the course to the right and the
// glide path below; 0 for what is not received.
//  - A VOR: the angle between the selected course and the radial the
//    aircraft is on, taken on the side of the station it is: TO while the
//    course leads toward the station, FROM past it, so that flown outbound
//    on the course the needle stays centred.
//  - An ILS: the localizer's and the glide path's fixed beams, whatever
//    course is selected.
struct Needles {
  double course = 0;
  double glide = 0;
};
Needles aim(const Station* station, Point at, double altitude_ft, double course);

// The wind over the bay: calm on the water, growing to 18 kt from 100 at
// 1000 ft and above.
inline constexpr double kWindFrom = 100;
double wind_speed(double altitude_ft);

// The marker beacon over which an aircraft in the air flies: 1 outer,
// 2 middle, 3 inner, 0 for none. A marker's fan reaches half a mile either
// side of the course and its range along it.
int marker(Point at);

}  // namespace host::nav
