// The built-in flight of the live viewer: nine and a half minutes from a
// cold engine on the water to a landing back on it, looping. Keyframes are
// written in the units a pilot reads (knots, feet, degrees Celsius, psi) and
// turned into the tokens the gauges read by the helpers below, so that
// related tokens (airspeed, Mach, ground speed; altitude, radar altitude,
// air temperature) always agree.
#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>

#include "flight.h"

namespace host::flight {

namespace {

constexpr double kPi = 3.14159265358979323846;

using Values = std::map<uint32_t, double>;

// Degrees Celsius as the simulator delivers temperatures (Rankine).
constexpr double rankine(double celsius) { return celsius / 0.5556 + 32.0 + 459.7; }
// Pounds per square inch as delivered (pounds per square foot).
constexpr double psf(double psi) { return psi / 0.00694; }

// The aircraft in the air or on the water.
struct Air {
  double ias;        // knots
  double altitude;   // feet above the water
  double vs;         // feet per minute
  double heading;    // degrees
  double pitch = 0;  // degrees, nose up positive
  double bank = 0;   // degrees, right wing down positive
  double aoa = 0;    // angle-of-attack dial, 0 … 100
};

void add_air(Values& v, const Air& a) {
  const double tas = a.ias * (1 + 0.02 * a.altitude / 1000);
  const double oat = 15 - 2 * a.altitude / 1000;
  v[61] = a.ias;
  v[64] = tas / 661.5 * 20480;  // Mach, scaled by 20480
  v[832] = tas / 1.943844;      // ground speed, metres per second (the wind is light)
  v[74] = a.altitude;
  v[614] = (a.altitude + 8) / 3.28084;  // radar altitude, metres: reads 0 ft on the water
  v[556] = a.vs / 60;                   // feet per second
  v[84] = a.heading;
  v[78] = a.pitch;
  v[80] = a.bank;
  v[69] = -a.bank * 0.15;                       // a little slip in turns
  v[351] = 624 / std::cos(a.bank * kPi / 180);  // load factor x 624
  v[349] = (1 - a.aoa / 100) * 32767;           // angle of attack
  v[800] = oat;                                 // outside air, Celsius
  v[350] = (oat + tas * tas / 10000) / 256;     // total air temperature / 256
  v[343] = a.altitude > 500 ? 18 : 12;          // wind speed, knots
  v[344] = a.altitude > 500 ? 260 : 240;        // wind from
}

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

void add_engine(Values& v, const Engine& e) {
  v[626] = e.n1;
  v[627] = e.n1 > 1 ? std::min(104.0, e.n1 + 3) : 0;  // N2
  v[128] = e.n1 > 80 ? 15500 : e.n1 * 150;            // N1 marker
  v[631] = rankine(e.itt);
  v[567] = rankine(e.itt > 100 ? e.itt - 70 : e.itt);  // EGT
  v[700] = e.rpm;
  v[404] = e.torque;
  v[638] = e.flow;
  v[561] = rankine(e.oil_c);
  v[562] = psf(e.oil_psi);
  v[761] = e.gen_v;
  v[762] = e.gen_a;
  v[752] = e.batt_v;
  v[751] = e.load_a;
  v[732] = psf(e.hyd_psi);
}

constexpr Engine kOff{0, 15, 0, 0, 0, 15, 0, 0, 0, 24.2, -4, 0};
constexpr Engine kIdle{52, 540, 1000, 600, 180, 40, 55, 28.2, 60, 27.8, 14, 2900};
constexpr Engine kTaxi{60, 560, 1200, 1200, 230, 45, 58, 28.2, 45, 28.0, 6, 2900};
constexpr Engine kTakeOff{97, 780, 2000, 6800, 560, 52, 62, 28.2, 40, 28.0, 4, 2900};
constexpr Engine kClimb{94, 740, 1950, 6000, 480, 55, 60, 28.2, 40, 28.0, 3, 2900};
constexpr Engine kCruise{90, 705, 1900, 5200, 380, 56, 58, 28.2, 38, 28.0, 2, 2900};
constexpr Engine kDescent{78, 620, 1900, 3200, 280, 55, 56, 28.2, 38, 28.0, 2, 2900};
constexpr Engine kApproach{82, 650, 2000, 3800, 310, 55, 57, 28.2, 40, 28.0, 2, 2900};

// Keyframe builder: tokens and selections at one time.
struct Frame {
  double t;
  const char* phase = nullptr;
  Values tokens;
  Values set;
};

class Script {
 public:
  Frame& at(double t, const char* phase = nullptr) {
    frames_.push_back(Frame{t, phase, {}, {}});
    return frames_.back();
  }
  Flight build(double duration) {
    Flight flight;
    flight.name = "default";
    flight.description =
        "From a cold engine on the water: start-up, take-off run, climb, autopilot cruise with HDG and ALT, "
        "a VOR/DME leg, a GPS leg, an ILS approach with the marker beacons and a landing on the water.";
    flight.duration = duration;
    flight.sea_level_pressure = 30.05;
    std::map<uint32_t, Track> tracks;
    for (const Frame& f : frames_) {
      if (f.phase) flight.phases.push_back({f.t, f.phase});
      for (const auto& [token, value] : f.tokens) {
        tracks[token].token = token;
        tracks[token].keys.push_back({f.t, value});
      }
      for (const auto& [token, value] : f.set) flight.selections.push_back({f.t, token, value});
    }
    for (auto& [token, track] : tracks) flight.tracks.push_back(std::move(track));
    prepare(flight);
    return flight;
  }

 private:
  std::vector<Frame> frames_;
};

void engine(Frame& f, const Engine& e) { add_engine(f.tokens, e); }
void air(Frame& f, const Air& a) { add_air(f.tokens, a); }
void tokens(Frame& f, std::initializer_list<std::pair<const uint32_t, double>> values) {
  for (const auto& [token, value] : values) f.tokens[token] = value;
}
void set(Frame& f, std::initializer_list<std::pair<const uint32_t, double>> values) {
  for (const auto& [token, value] : values) f.set[token] = value;
}

// Navigation receivers: NAV 1 (course deviation, DME), NAV 2 and the ADF.
struct Nav {
  double cdi;        // localizer or VOR deviation, -127 … 127
  double dme;        // nautical miles
  double dme_speed;  // knots
  double nav2_dme;
  double nav2_bearing;  // relative to the nose
  double adf_bearing;
};

void nav(Frame& f, const Nav& n) {
  tokens(f, {{40, n.cdi},
             {31, n.dme},
             {32, n.dme_speed},
             {35, n.nav2_dme},
             {36, n.dme_speed - 5},
             {59, n.nav2_bearing},
             {39, n.adf_bearing}});
}

// GPS: distance to the waypoint in nautical miles, track in degrees, cross-track deviation.
void gps(Frame& f, double miles, double track, double cross_track) {
  tokens(f, {{835, miles / 0.0005399568}, {836, track * kPi / 180}, {837, cross_track}});
}

}  // namespace

Flight default_flight() {
  Script s;
  // The panel at the start of every loop: engine cold, parking brake set,
  // water rudder down, the door open, radios tuned for the trip.
  {
    Frame& f = s.at(0, "On the water, engine off");
    engine(f, kOff);
    air(f, {0, 0, 0, 350});
    nav(f, {-90, 22.0, 0, 14.0, 300, 40});
    gps(f, 25, 350, 0);
    tokens(f, {{907, 0},
               {304, 160},
               {303, 155},
               {791, 1400},
               {63, 175 * 128.0},
               {793, 0},
               {794, 0},
               {325, 0},
               {326, 0},
               {327, 0},
               {332, 0},
               {333, 0},
               {334, 0},
               {641, 0},
               {322, 0}});
    set(f, {{323, 32767},  {903, 1},      {868, 1},      {563, 0},     {566, 0},      {824, 0},
            {60, 1},       {848, 0},      {76, 29.92},   {328, 0},     {783, 0.02},   {787, 0},
            {785, 0},      {792, 0},      {103, 0},      {104, 0},     {105, 0},      {106, 0},
            {108, 0},      {112, 0},      {113, 0},      {114, 0},     {115, 0},      {117, 0},
            {107, 350},    {109, 3000},   {116, 160},    {118, 0.30},  {120, 0},      {854, 45},
            {49, 1},       {44, 0},       {58, 1},       {20, 1},      {354, 0},      {23, 0x2280},
            {617, 0x1895}, {870, 0x2345}, {871, 0x2110}, {24, 0x1130}, {872, 0x1090}, {27, 0x1150},
            {873, 0x0950}, {38, 0x1200},  {16, 0x0345},  {18, 0},      {874, 1},      {875, 0},
            {876, 0},      {877, 1},      {878, 0},      {879, 0},     {880, 0},      {881, 1},
            {887, 0},      {564, 0},      {382, 0},      {378, 0},     {904, 0},      {13, 0},
            {67, 0},       {68, 0}});
  }
  set(s.at(5), {{868, 0}});  // door closed
  {
    Frame& f = s.at(8, "Engine start");
    engine(f, kOff);
    set(f, {{563, 1}});
  }
  engine(s.at(14), {22, 380, 250, 150, 90, 16, 18, 0, 0, 22.8, -160, 900});
  engine(s.at(20), {44, 745, 700, 400, 150, 20, 40, 0, 0, 23.0, -120, 2200});
  set(s.at(22), {{824, 1}});
  {
    Frame& f = s.at(28);
    engine(f, {52, 600, 1000, 600, 180, 26, 55, 28.2, 90, 27.6, 25, 2900});
    set(f, {{563, 0}, {566, 1}});
  }
  {
    Frame& f = s.at(34, "Taxi on the water");
    engine(f, kIdle);
    air(f, {0, 0, 0, 350});
    set(f, {{323, 0}, {792, 1}});
  }
  {
    Frame& f = s.at(50);
    engine(f, kTaxi);
    air(f, {7, 0, 0, 350, 1, 0, 0});
    set(f, {{328, 4096}});  // flaps 10
  }
  tokens(s.at(51), {{907, 0}});
  tokens(s.at(56), {{907, 10}});
  {
    Frame& f = s.at(58, "Take-off run");
    engine(f, kTakeOff);
    air(f, {12, 0, 0, 350, 3, 0, 10});
    set(f, {{903, 0}});  // water rudder up
  }
  air(s.at(72), {50, 0, 0, 350, 4, 0, 25});  // on the step
  air(s.at(84), {82, 0, 0, 350, 7, 0, 55});
  {
    Frame& f = s.at(88, "Lift-off and climb");
    air(f, {86, 0, 0, 350, 8, 0, 60});
    tokens(f, {{793, 0}, {794, 0}});
    set(f, {{60, 0}});
  }
  {
    Frame& f = s.at(96);
    air(f, {100, 200, 1700, 350, 9, 0, 45});
    engine(f, kTakeOff);
    tokens(f, {{793, 3}});
  }
  {
    Frame& f = s.at(104);
    air(f, {112, 420, 1700, 350, 8, 0, 40});
    set(f, {{328, 0}});  // flaps up
  }
  tokens(s.at(105), {{907, 10}});
  tokens(s.at(111), {{907, 0}});
  {
    Frame& f = s.at(115, "Autopilot on, HDG");
    engine(f, kClimb);
    air(f, {118, 740, 1700, 350, 8, 0, 38});
    tokens(f, {{794, 0}});
    set(f, {{103, 1}, {106, 1}, {107, 20}, {108, 0}});
  }
  {
    Frame& f = s.at(122);
    air(f, {119, 940, 1700, 358, 8, 18, 38});
    tokens(f, {{794, 18}});
  }
  {
    Frame& f = s.at(134);
    air(f, {120, 1280, 1700, 16, 8, 16, 38});
    tokens(f, {{794, 4}});
  }
  {
    Frame& f = s.at(140);
    air(f, {120, 1450, 1700, 20, 8, 0, 38});
    tokens(f, {{794, 0}});
  }
  {
    Frame& f = s.at(170);
    air(f, {121, 2300, 1700, 20, 8, 0, 38});
    tokens(f, {{793, 3}});
  }
  {
    Frame& f = s.at(182, "Cruise: HDG and ALT");
    air(f, {135, 2880, 600, 20, 4, 0, 34});
    tokens(f, {{793, 0}});
    set(f, {{108, 1}});  // altitude captured
  }
  {
    Frame& f = s.at(192);
    air(f, {150, 3000, 0, 20, 1.5, 0, 30});
    engine(f, kCruise);
    set(f, {{116, 165}, {115, 1}});  // airspeed hold at 165 kt
  }
  {
    Frame& f = s.at(240);
    air(f, {165, 3000, 0, 20, 1.5, 0, 28});
    nav(f, {-70, 14.5, 160, 10.5, 295, 28});
    gps(f, 21, 20, 0);
  }
  {
    Frame& f = s.at(244, "VOR/DME leg: NAV 1, course 045");
    air(f, {165, 3000, 0, 20, 1.5, 0, 28});
    tokens(f, {{794, 0}});
    set(f, {{105, 1}, {106, 0}, {854, 45}, {107, 45}});
  }
  {
    Frame& f = s.at(250);
    air(f, {165, 3000, 0, 28, 1.5, 20, 28});
    tokens(f, {{794, 20}});
  }
  {
    Frame& f = s.at(262);
    air(f, {165, 3000, 0, 44, 1.5, 12, 28});
    nav(f, {-20, 13.9, 165, 9.8, 280, 16});
    tokens(f, {{794, 2}});
  }
  {
    Frame& f = s.at(270);
    air(f, {165, 3000, 0, 45, 1.5, 0, 28});
    nav(f, {0, 13.5, 165, 9.5, 276, 12});
    tokens(f, {{794, 0}});
  }
  {
    Frame& f = s.at(320);
    air(f, {165, 3000, 0, 45, 1.5, 0, 28});
    nav(f, {2, 11.2, 165, 7.6, 262, 6});
    gps(f, 17.5, 45, -300);
  }
  {
    Frame& f = s.at(326, "GPS leg: desired track 080, descent");
    air(f, {165, 3000, 0, 45, 1.5, 0, 28});
    set(f, {{848, 1}, {854, 80}, {105, 1}, {106, 0}, {109, 1800}, {107, 80}});
    gps(f, 17.2, 46, -300);
  }
  {
    Frame& f = s.at(332);
    air(f, {165, 3000, 0, 55, 1.5, 22, 28});
    tokens(f, {{794, 22}});
  }
  {
    Frame& f = s.at(342);
    air(f, {164, 2950, -900, 76, -1, 10, 26});
    engine(f, kDescent);
    tokens(f, {{794, 3}});
    gps(f, 16.5, 78, -120);
    set(f, {{108, 0}, {120, -1300}, {116, 150}});
  }
  {
    Frame& f = s.at(348);
    air(f, {163, 2820, -1300, 80, -2, 0, 26});
    tokens(f, {{794, 0}});
    gps(f, 16.2, 80, -60);
  }
  {
    Frame& f = s.at(388);
    air(f, {150, 1950, -1300, 80, -2, 0, 30});
    nav(f, {-60, 9.2, 150, 5.5, 230, 350});
    gps(f, 14.5, 80, 0);
  }
  {
    Frame& f = s.at(396, "ILS approach: localizer and glideslope");
    air(f, {140, 1800, 0, 80, 2, 0, 36});
    engine(f, kApproach);
    nav(f, {-50, 8.0, 140, 5.0, 225, 345});
    set(f, {{848, 0},
            {24, 0x1090},
            {872, 0x1130},
            {854, 80},
            {105, 0},
            {112, 1},
            {108, 1},
            {120, 0},
            {44, 1},
            {328, 8192},
            {116, 110}});  // NAV 1 on the ILS, approach mode, flaps 20
    tokens(f, {{41, -70}, {907, 10}});
  }
  tokens(s.at(402), {{907, 20}});
  {
    Frame& f = s.at(412);
    nav(f, {0, 7.0, 135, 4.4, 220, 342});
    tokens(f, {{41, -20}});
    air(f, {135, 1800, 0, 80, 2, 0, 38});
  }
  {
    Frame& f = s.at(418);
    tokens(f, {{41, 0}});
    air(f, {132, 1760, -650, 80, 0, 0, 40});
    set(f, {{354, 1}, {108, 0}});  // outer marker; glideslope captured
  }
  set(s.at(426), {{354, 0}});
  {
    Frame& f = s.at(470);
    air(f, {112, 500, -700, 80, -1, 0, 46});
    nav(f, {2, 1.6, 110, 1.9, 160, 330});
    tokens(f, {{41, 4}, {907, 20}});
    set(f, {{328, 12288}});  // flaps 30
  }
  tokens(s.at(476), {{907, 30}});
  set(s.at(480), {{354, 2}});                                // middle marker
  set(s.at(486), {{354, 0}, {103, 0}, {112, 0}, {115, 0}});  // autopilot off for the landing
  set(s.at(496), {{354, 3}});                                // inner marker
  {
    Frame& f = s.at(499);
    air(f, {90, 40, -400, 80, 4, 0, 58});
    engine(f, kApproach);
    set(f, {{354, 0}});
  }
  {
    Frame& f = s.at(505, "Landing on the water");
    air(f, {80, 0, 0, 80, 5, 0, 60});
    engine(f, kIdle);
    nav(f, {1, 0.6, 80, 1.8, 120, 320});
    tokens(f, {{41, 6}, {641, 0}});
    set(f, {{60, 1}, {44, 0}});
  }
  tokens(s.at(510), {{641, 0.6}});  // propeller in reverse
  {
    Frame& f = s.at(520);
    air(f, {20, 0, 0, 80, 1, 0, 8});
    tokens(f, {{641, 0}, {907, 30}});
    set(f, {{903, 1}, {328, 0}});  // water rudder down, flaps up
  }
  tokens(s.at(526), {{907, 0}});
  {
    Frame& f = s.at(530, "Taxi back");
    air(f, {6, 0, 0, 70, 0, 0, 0});
    engine(f, kTaxi);
  }
  {
    Frame& f = s.at(552, "Engine shut-down");
    air(f, {3, 0, 0, 350, 0, 0, 0});
    engine(f, kIdle);
    nav(f, {-90, 22.0, 0, 14.0, 300, 40});
    gps(f, 25, 350, 0);
    tokens(f, {{304, 150}, {303, 146}, {791, 1335}, {41, 0}});
    set(f, {{323, 32767}, {24, 0x1130}, {872, 0x1090}, {792, 0}});
  }
  {
    Frame& f = s.at(556);
    set(f, {{566, 0}});
  }
  {
    Frame& f = s.at(570);
    air(f, {0, 0, 0, 350});
    engine(f, kOff);
    tokens(f, {{304, 150}, {303, 146}, {791, 1335}});
  }
  return s.build(575);
}

}  // namespace host::flight
