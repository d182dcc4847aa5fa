#include "host/aircraft/flight_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "host/aircraft/nav_table.h"
#include "host/core/host.h"
#include "host/core/token_table.h"
#include "host/flight_files/player.h"
#include "support/units/air_data.h"

namespace host::flight {

namespace {

using namespace host::air;

constexpr double kSample = 0.5;       // seconds between the moments checked
constexpr int kDirectorLead = 12;     // samples: the 6 s the aircraft has to follow the bars
constexpr double kRetuneKnots = 600;  // a DME distance moving faster than this was retuned
constexpr double kNearStation = 1;    // nautical miles
constexpr double kGroundSpeedKnots = 4;
constexpr double kTrackDegrees = 3;
constexpr double kTurnRate = 0.3;     // degrees per second
constexpr double kVerticalSpeed = 2;  // feet per second
constexpr double kAltimeterFeet = 20;
constexpr double kRadarFeet = 5;
constexpr double kDirectorBank = 3;
constexpr double kDirectorPitch = 2;
constexpr double kDmeKnots = 5;
constexpr double kCrossTrackRate = 3;  // metres per second
constexpr double kRangeMargin = 1;     // nautical miles: an ILS's DME stands 0.6 nm from its localizer
constexpr double kOnCourseTrack = 5;   // degrees: flown along the course within this
constexpr double kNeedleMargin = 2;    // degrees
constexpr double kNeedleNear = 2;      // nautical miles: closer, the radial turns too fast to measure

constexpr uint32_t kRead[] = {token::kGroundSpeed,
                              token::kGpsTrack,
                              token::kMach,
                              token::kOutsideAirTemperature,
                              token::kHeading,
                              token::kWindSpeed,
                              token::kWindFrom,
                              token::kBank,
                              token::kPitch,
                              token::kVerticalSpeed,
                              token::kIndicatedAltitude,
                              token::kBaroSetting,
                              token::kRadarAltitude,
                              token::kOnGround,
                              token::kDirectorShown,
                              token::kDirectorBank,
                              token::kDirectorPitch,
                              token::kNav1DmeDistance,
                              token::kNav1DmeSpeed,
                              token::kNav2Distance,
                              token::kNav2DmeSpeed,
                              token::kVor1Gps,
                              token::kGpsCrossTrack,
                              token::kCourse,
                              token::kNav1Active,
                              token::kNav1Signal,
                              token::kNav1Deviation,
                              token::kNav2Active,
                              token::kNav2Signal,
                              token::kAdfFrequency,
                              token::kAdfReception};

// The tokens read at one moment, in the order of kRead.
struct Moment {
  std::array<double, std::size(kRead)> values{};
  double at(uint32_t token) const {
    return values.at(size_t(std::find(std::begin(kRead), std::end(kRead), token) - std::begin(kRead)));
  }
};

// A NAV word's frequency as the radio stack shows it, the leading 1 implied.
double megahertz(uint32_t word) {
  return 100 + (word >> 12 & 0xF) * 10 + (word >> 8 & 0xF) + (word >> 4 & 0xF) / 10.0 + (word & 0xF) / 100.0;
}

std::string text(const char* format, double a, double b) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}
std::string text(const char* format, double a) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

class Checker {
 public:
  Checker(double sea_level_pressure, std::vector<Moment> moments)
      : sea_level_pressure_(sea_level_pressure), m_(std::move(moments)) {}

  std::vector<Broken> run() {
    for (size_t i = 1; i + 1 < m_.size(); ++i) {
      const double t = double(i) * kSample;
      const Moment& now = m_[i];
      const bool in_air = now.at(token::kOnGround) == 0;
      relation("ground speed", t, in_air ? ground_speed(i) : std::nullopt);
      relation("turn rate", t, in_air ? turn(i) : std::nullopt);
      relation("vertical speed", t, vertical_speed(i));
      relation("altimeter", t, in_air ? std::nullopt : altimeter(now));
      relation("flight director", t, now.at(token::kDirectorShown) != 0 ? director(i) : std::nullopt);
      relation("NAV 1 DME speed", t, dme(i, token::kNav1DmeDistance, token::kNav1DmeSpeed));
      relation("NAV 2 DME speed", t, dme(i, token::kNav2Distance, token::kNav2DmeSpeed));
      relation("GPS cross-track", t, now.at(token::kVor1Gps) == 1 ? cross_track(i) : std::nullopt);
      relation("NAV 1 signal", t,
               nav_signal(now, token::kNav1Active, token::kNav1Signal, token::kNav1DmeDistance));
      relation("NAV 2 signal", t,
               nav_signal(now, token::kNav2Active, token::kNav2Signal, token::kNav2Distance));
      relation("ADF signal", t, adf_signal(now));
      relation("NAV 1 course", t, now.at(token::kVor1Gps) == 0 ? vor_needle(i) : std::nullopt);
    }
    return broken_;
  }

 private:
  using Finding = std::optional<std::string>;  // what is wrong, or nothing

  // The rate of change of a token per second, across the moments around i.
  double rate(size_t i, uint32_t token, double turn = 0) const {
    double change = m_[i + 1].at(token) - m_[i - 1].at(token);
    if (turn > 0) change = std::remainder(change, turn);
    return change / (2 * kSample);
  }
  double true_airspeed(const Moment& m) const {
    return m.at(token::kMach) / kMachScale * speed_of_sound(m.at(token::kOutsideAirTemperature));
  }
  double true_altitude(const Moment& m) const {
    return m.at(token::kIndicatedAltitude) -
           altimeter_reading(0, m.at(token::kBaroSetting), sea_level_pressure_);
  }

  Finding ground_speed(size_t i) const {
    const Moment& m = m_[i];
    const GroundVector expected =
        over_ground(true_airspeed(m), m.at(token::kHeading), m.at(token::kWindSpeed), m.at(token::kWindFrom));
    const double speed = m.at(token::kGroundSpeed) / kMetresPerSecondPerKnot;
    if (std::fabs(speed - expected.speed_kt) > kGroundSpeedKnots)
      return text("ground speed %.1f kt, the airspeed and the wind give %.1f kt", speed, expected.speed_kt);
    const double track = heading_in_turn(degrees(m.at(token::kGpsTrack)));
    if (expected.speed_kt > 30 && std::fabs(turn_between(track, expected.track_deg)) > kTrackDegrees)
      return text("track %.1f, the heading and the wind give %.1f", track, expected.track_deg);
    return std::nullopt;
  }

  Finding turn(size_t i) const {
    // Bank in the table's sign (left wing down positive); rates to the right.
    const double expected = turn_rate(-m_[i].at(token::kBank), true_airspeed(m_[i]));
    const double measured = rate(i, token::kHeading, 360);
    if (std::fabs(measured - expected) > kTurnRate)
      return text("the heading turns %.2f degrees/s, the bank gives %.2f", measured, expected);
    return std::nullopt;
  }

  Finding vertical_speed(size_t i) const {
    const double measured = (true_altitude(m_[i + 1]) - true_altitude(m_[i - 1])) / (2 * kSample);
    const double shown = m_[i].at(token::kVerticalSpeed);
    // A change of the setting moves the altimeter, not the aircraft.
    if (m_[i + 1].at(token::kBaroSetting) != m_[i - 1].at(token::kBaroSetting)) return std::nullopt;
    if (std::fabs(measured - shown) > kVerticalSpeed)
      return text("vertical speed %.1f ft/s, the altitude changes %.1f ft/s", shown, measured);
    return std::nullopt;
  }

  Finding altimeter(const Moment& m) const {
    const double expected = altimeter_reading(0, m.at(token::kBaroSetting), sea_level_pressure_);
    if (std::fabs(m.at(token::kIndicatedAltitude) - expected) > kAltimeterFeet)
      return text("on the water the altimeter reads %.0f ft, the setting gives %.0f ft",
                  m.at(token::kIndicatedAltitude), expected);
    // The altimeter shows 3.28084 x 614 - 8 ft, 0 ft for anything down to 0 m.
    const double radar = m.at(token::kRadarAltitude) * kFeetPerMetre - 8;
    if (radar > kRadarFeet || m.at(token::kRadarAltitude) < 0)
      return text("on the water the radar altitude reads %.0f ft (%.0f m)", radar,
                  m.at(token::kRadarAltitude));
    return std::nullopt;
  }

  Finding director(size_t i) const {
    if (i + kDirectorLead >= m_.size()) return std::nullopt;
    // The bars give the attitude still to go: the aircraft reaches the
    // commanded one within the lead.
    const auto commanded = [&](uint32_t attitude, uint32_t to_go) {
      return m_[i].at(attitude) + m_[i].at(to_go);
    };
    const auto follows = [&](uint32_t attitude, uint32_t to_go, double within) {
      for (size_t j = i; j <= i + kDirectorLead; ++j)
        if (std::fabs(m_[j].at(attitude) - commanded(attitude, to_go)) <= within) return true;
      return false;
    };
    if (!follows(token::kBank, token::kDirectorBank, kDirectorBank))
      return text("the bars command %.1f degrees of bank, the aircraft holds %.1f",
                  commanded(token::kBank, token::kDirectorBank), m_[i].at(token::kBank));
    if (!follows(token::kPitch, token::kDirectorPitch, kDirectorPitch))
      return text("the bars command %.1f degrees of pitch, the aircraft holds %.1f",
                  commanded(token::kPitch, token::kDirectorPitch), m_[i].at(token::kPitch));
    return std::nullopt;
  }

  Finding dme(size_t i, uint32_t distance, uint32_t speed) const {
    const double measured = std::fabs(rate(i, distance)) * 3600;
    // Passing the station the distance turns within the second measured.
    if (measured > kRetuneKnots || m_[i].at(distance) < kNearStation) return std::nullopt;
    if (std::fabs(measured - m_[i].at(speed)) > kDmeKnots)
      return text("DME speed %.0f kt, the distance changes %.0f kt", m_[i].at(speed), measured);
    return std::nullopt;
  }

  Finding cross_track(size_t i) const {
    const Moment& m = m_[i];
    if (std::fabs(m.at(token::kGpsCrossTrack)) >= 3000) return std::nullopt;  // beyond the display
    const double across = radians(m.at(token::kCourse)) - m.at(token::kGpsTrack);
    const double expected = m.at(token::kGroundSpeed) * std::sin(across);
    const double measured = rate(i, token::kGpsCrossTrack);
    if (std::fabs(measured - expected) > kCrossTrackRate)
      return text("the cross-track deviation changes %.1f m/s, the track gives %.1f m/s", measured, expected);
    return std::nullopt;
  }

  static uint32_t word(const Moment& m, uint32_t token) { return uint32_t(integer_token_word(m.at(token))); }
  // The distance over the water to a DME `slant` nautical miles away.
  double across(const Moment& m, double slant) const {
    const double up = std::max(0.0, true_altitude(m)) / kFeetPerNauticalMile;
    return std::sqrt(std::max(0.0, slant * slant - up * up));
  }

  // A NAV receiver shows a signal only on a station's frequency and within its range.
  Finding nav_signal(const Moment& m, uint32_t active, uint32_t signal, uint32_t dme) const {
    if (m.at(signal) == 0) return std::nullopt;
    const uint32_t tuned = word(m, active);
    const nav::Station* station = nav::station_on(tuned);
    if (station == nullptr) return text("a signal on %.2f MHz, where no station sends", megahertz(tuned));
    const double miles = across(m, m.at(dme));
    if (miles > station->range + kRangeMargin)
      return text("a signal %.1f nm from the station, beyond its %.0f nm", miles, station->range);
    return std::nullopt;
  }

  Finding adf_signal(const Moment& m) const {
    if (m.at(token::kAdfReception) == 0) return std::nullopt;
    for (const nav::Station& s : nav::stations())
      if (s.kind == nav::Kind::kNdb && nav::word_of(s) == word(m, token::kAdfFrequency)) return std::nullopt;
    const uint32_t w = word(m, token::kAdfFrequency);
    return text("a bearing on %.0f kHz, where no beacon sends",
                double((w >> 8 & 0xF) * 100 + (w >> 4 & 0xF) * 10 + (w & 0xF)));
  }

  // Flown along the selected course to or from a VOR, the needle shows the
  // course within the angle between the track and the radial flown along
  // (the DME's rate against the ground speed gives it): centred when flown
  // straight out along the course, inbound or outbound.
  Finding vor_needle(size_t i) const {
    const Moment& m = m_[i];
    const nav::Station* station = nav::station_on(word(m, token::kNav1Active));
    if (m.at(token::kNav1Signal) == 0 || station == nullptr || station->kind != nav::Kind::kVorDme)
      return std::nullopt;
    if (word(m_[i - 1], token::kNav1Active) != word(m, token::kNav1Active) ||
        word(m_[i + 1], token::kNav1Active) != word(m, token::kNav1Active))
      return std::nullopt;  // retuned
    const double ground = m.at(token::kGroundSpeed) / kMetresPerSecondPerKnot;
    const double track = heading_in_turn(degrees(m.at(token::kGpsTrack)));
    const double off_course = std::fabs(turn_between(m.at(token::kCourse), track));
    const double miles = across(m, m.at(token::kNav1DmeDistance));
    if (ground < 30 || off_course > kOnCourseTrack || miles < kNeedleNear) return std::nullopt;
    // The distance's rate over the water, from the DME's speed (the slant's
    // rate) less what the climb or descent may give of it: the least it can be.
    const double slant = m.at(token::kNav1DmeDistance);
    const double up = std::max(0.0, true_altitude(m)) / kFeetPerNauticalMile;
    const double climbing = std::fabs(m.at(token::kVerticalSpeed)) * 3600 / kFeetPerNauticalMile;  // knots
    const double closing = std::max(0.0, slant * m.at(token::kNav1DmeSpeed) - up * climbing) / miles;
    const double off_radial = degrees(std::acos(std::clamp(closing / ground, 0.0, 1.0)));
    const double most = off_course + off_radial + kNeedleMargin;
    const double shown = std::fabs(m.at(token::kNav1Deviation)) / nav::kFullDeflection * nav::kVorFullScale;
    if (most < nav::kVorFullScale && shown > most)
      return text(
          "flown along the course to or from the VOR, the needle shows %.1f degrees off, at most %.1f", shown,
          most);
    return std::nullopt;
  }

  // Reports a relation where it breaks, once for each stretch it stays broken.
  void relation(const std::string& name, double t, const Finding& finding) {
    bool& open = open_[name];
    if (finding && !open) broken_.push_back({t, name, *finding});
    open = finding.has_value();
  }

  double sea_level_pressure_;
  std::vector<Moment> m_;
  std::vector<Broken> broken_;
  std::map<std::string, bool> open_;  // relations broken at the moment before
};

}  // namespace

std::vector<Broken> check(const Flight& flight) {
  HostOptions options;
  options.sound = false;
  Host host(options);
  Player player(flight);
  player.restart(host);
  std::vector<Moment> moments;
  moments.reserve(size_t(flight.duration / kSample) + 1);
  for (double t = 0; t < flight.duration; t += kSample) {
    if (t > 0) player.advance(host, kSample);
    player.write(host);
    Moment m;
    for (size_t i = 0; i < std::size(kRead); ++i) m.values[i] = host.token(kRead[i]);
    moments.push_back(m);
  }
  return Checker(flight.sea_level_pressure, std::move(moments)).run();
}

std::vector<Broken> check(const std::vector<std::map<uint32_t, double>>& moments, double sea_level_pressure) {
  std::vector<Moment> read;
  read.reserve(moments.size());
  for (const std::map<uint32_t, double>& tokens : moments) {
    Moment m;
    for (size_t i = 0; i < std::size(kRead); ++i) {
      const auto value = tokens.find(kRead[i]);
      m.values[i] = value != tokens.end() ? value->second : 0;
    }
    read.push_back(m);
  }
  return Checker(sea_level_pressure, std::move(read)).run();
}

}  // namespace host::flight
