// The stations of the bay the built-in flight flies over, and what the
// receivers make of the aircraft's position against them. Positions are in
// nautical miles east and north of where the flight starts on the water.
//
//   station        frequency   where            what it gives
//   VOR/DME        NAV 113.00  10.9 E, 15.4 N   course deviation (10° full scale), DME
//   ILS            NAV 109.00  landing lane 080 localizer (2.5° full scale) from the lane's
//                                               far end (its back course beyond), glide
//                                               path 3° to the touchdown
//                                               point (0.7° full scale), DME at the
//                                               touchdown point, markers at 3.3, 0.55
//                                               and 0.15 nm before it
//   VOR/DME        NAV 111.50  6 W, 14 N        NAV 2's distance and bearing
//   NDB            ADF 345     4 E, 2 N         the ADF's bearing
//   GPS waypoint   —           the touchdown point (11.65 E, 8.51 N): distance, cross-track
//
// A NAV receiver tuned to none of these frequencies has no signal.
#pragma once

#include <cstdint>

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

inline constexpr Point kVorDme{10.9, 15.4};
inline constexpr Point kNav2Station{-6, 14};
inline constexpr Point kBeacon{4, 2};
inline constexpr Point kWaypoint = kTouchdown;

// Full-scale deviations of the NAV 1 needle (127): a VOR's 10 degrees, a
// localizer's 2.5, the glide path's 0.7.
inline constexpr double kVorFullScale = 10;
inline constexpr double kLocalizerFullScale = 2.5;
inline constexpr double kGlidePathFullScale = 0.7;
inline constexpr double kFullDeflection = 127;

// NAV frequencies as the radio stack's binary-coded words (109.00 is 0x1090).
inline constexpr uint32_t kIlsFrequency = 0x1090;
inline constexpr uint32_t kVorDmeFrequency = 0x1130;
inline constexpr uint32_t kNav2Frequency = 0x1150;
inline constexpr uint32_t kBeaconFrequency = 0x0345;

// What a NAV receiver is tuned to.
enum class Station { kNone, kVorDme, kIls, kNav2Vor };
Station station_on(uint32_t frequency_word);
// Where the station's DME (or the VOR) stands; the ILS's is at the touchdown point.
Point position(Station station);

// A course needle: an angle off the course as the needle shows it, ±127.
double deviation(double off_course_deg, double full_scale);

// What the NAV 1 needles aim at from `at`, `altitude_ft` above the water, on
// the selected `course`: a VOR's deviation from the course through it (the
// course line to the station), or the localizer's and the glide path's
// (fixed beams, whatever course is selected). Positive with the course to
// the right and the glide path below.
struct Needles {
  double course = 0;
  double glide = 0;
};
Needles aim(Station station, Point at, double altitude_ft, double course);

// The wind over the bay: calm on the water, growing to 18 kt from 100 at
// 1000 ft and above.
inline constexpr double kWindFrom = 100;
double wind_speed(double altitude_ft);

// The marker beacon over which an aircraft in the air flies: 1 outer,
// 2 middle, 3 inner, 0 for none.
int marker(Point at);

}  // namespace host::nav
