#include "host/aircraft/autopilot.h"

#include <algorithm>
#include <cmath>

#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "support/units/air_data.h"

namespace host::autopilot {

namespace {

using namespace host::air;

// The autopilot panel's events the mode logic answers, by their names.
using namespace host::key_event;

// Gains and limits of the guidance.
constexpr double kBankPerDegree = 2.5;    // of bank per degree of heading or track to go
constexpr double kBankLimit = 25;         // degrees; less where a standard-rate turn needs less
constexpr double kStandardRate = 3;       // degrees per second
constexpr double kInterceptPerMile = 60;  // degrees of intercept per mile off the course line
constexpr double kInterceptLimit = 30;    // degrees
constexpr double kCaptureNeedle = 95;     // of 127: a course is captured within 3/4 of full scale
constexpr double kGpsCaptureMiles = 1;    // the GPS track is captured within a mile of it
constexpr double kCaptureSeconds = 12;    // glide path: vertical speed = height to go / this
// The round-off onto an altitude: the climb eased off at a steady vertical
// acceleration, led by the time the aircraft takes to answer, then the last
// feet closed at a short time constant; it ends at the altitude rather than
// creeping up to it.
constexpr double kRoundOffAcceleration = 1.6;  // ft/s², about 0.05 g
constexpr double kRoundOffLead = 1.5;          // seconds
constexpr double kFinalSeconds = 2;            // the last feet: vertical speed = feet to go / this
constexpr double kCaptureMargin = 20;          // feet
constexpr double kHoldBand = 150;              // feet: a lit ALT this far from its target is armed
constexpr double kHoldRate = 500;              // ft/min: the least rate ALT hold corrects with
constexpr double kSpeedModeClimb = 1000;       // ft/min: IAS and MCH toward the selected altitude
constexpr double kSpeedModeDescent = 1500;
constexpr double kGlideslopeCapture = 12;  // of 127: the glide path is captured this close to it
constexpr double kApproachSpeed = 90;      // knots: the glide path is flown at it, down to the water

double feet_per_minute(double knots) { return knots * kFeetPerNauticalMile / 60; }

bool lit(const Host& host, uint32_t token) { return host.token(token) == 1; }

bool is_line(Lateral mode) {
  return mode == Lateral::kNav || mode == Lateral::kApproach || mode == Lateral::kBackCourse;
}

// The course line a NAV, APR or B/C mode flies, and how close the aircraft is
// to capturing it.
struct Line {
  bool received = false;  // false: nothing to fly (no station tuned)
  nav::Point through{0, 0};
  double course = 0;
  bool capturable = false;
};

uint32_t nav1_word(const Host& host) { return uint32_t(integer_token_word(host.token(token::kNav1Active))); }

Line line_for(Lateral mode, const Host& host, const Situation& s) {
  const double selected = host.token(token::kCourse);
  if (host.token(token::kVor1Gps) == 1 && mode != Lateral::kBackCourse) {
    const bool near = std::fabs(nav::off_line(s.at, nav::kWaypoint, selected)) <= kGpsCaptureMiles;
    return {true, nav::kWaypoint, selected, near};
  }
  const nav::Station* station = nav::nav_received(nav1_word(host), s.at);
  if (station == nullptr) return {};  // off frequency or out of range: nothing to fly
  const double needle = std::fabs(nav::aim(station, s.at, s.height, selected).course);
  if (station->kind == nav::Kind::kIls) {
    const double course = station->course + (mode == Lateral::kBackCourse ? 180 : 0);
    return {true, nav::localizer(), course, needle <= kCaptureNeedle};
  }
  if (mode == Lateral::kBackCourse) return {};  // a VOR has no back course
  // The course line through the station: inbound to it, and after the
  // passage outbound from it on the same course.
  return {true, station->at, selected, needle <= kCaptureNeedle};
}

double bank_on_line(const Line& line, const Situation& s) {
  return bank_to(turn_between(s.track, intercept(s.at, line.through, line.course)), s.tas);
}

// NAV 1 tuned to an ILS, whose glide path APR arms.
bool receiving_glideslope(const Host& host) {
  const nav::Station* station = nav::station_on(nav1_word(host));
  return host.token(token::kVor1Gps) != 1 && station != nullptr && station->kind == nav::Kind::kIls;
}

// The flight path the aircraft flies now, degrees.
double flight_path(const Host& host) {
  const double tas =
      host.token(token::kMach) / kMachScale * speed_of_sound(host.token(token::kOutsideAirTemperature));
  return degrees(std::atan2(host.token(token::kVerticalSpeed) * 60, feet_per_minute(std::max(tas, 1.0))));
}

// The vertical speed, ft/min, that rounds off onto an altitude `to_go` feet
// away from `vs`, and the feet that round-off takes.
double level_off_vs(double to_go, double vs) {
  const double lead = to_go - vs * kRoundOffLead / 60;
  const double feet = std::fabs(lead);
  const double round_off = 60 * std::sqrt(2 * kRoundOffAcceleration * feet);
  return std::copysign(std::min(round_off, feet * 60 / kFinalSeconds), lead);
}

double level_off_feet(double vs) {
  const double per_second = std::fabs(vs) / 60;
  return per_second * per_second / (2 * kRoundOffAcceleration) + per_second * kRoundOffLead;
}

}  // namespace

double bank_to(double to_go, double tas_kt) {
  const double limit = std::min(kBankLimit, bank_for_rate(kStandardRate, tas_kt));
  return std::clamp(kBankPerDegree * to_go, -limit, limit);
}

double intercept(nav::Point at, nav::Point through, double course) {
  return course + std::clamp(nav::off_line(at, through, course) * kInterceptPerMile, -kInterceptLimit,
                             kInterceptLimit);
}

double capture_vs(double to_go) { return to_go * 60 / kCaptureSeconds; }

double flare_vs(double height_ft) { return -(100 + 10 * height_ft); }

void Autopilot::clear() {
  lateral_ = armed_ = Lateral::kNone;
  vertical_ = Vertical::kNone;
  glideslope_armed_ = below_glide_path_ = speed_mode_away_ = false;
}

void Autopilot::select_lateral(Lateral mode) {
  lateral_ = mode;
  if (is_line(mode)) armed_ = Lateral::kNone;
}

void Autopilot::select_vertical(Vertical mode, const Host& host) {
  if (mode == Vertical::kPitch) held_path_ = flight_path(host);
  if (mode == Vertical::kGlideslope) glideslope_armed_ = false;
  if (mode == Vertical::kAirspeed || mode == Vertical::kMach) speed_mode_away_ = false;
  vertical_ = mode;
}

void Autopilot::adopt(const Host& host) {
  engaged_ = lit(host, token::kAutopilotEngaged);
  director_ = lit(host, token::kDirectorShown);
  clear();
  if (!on()) return;
  const Lateral line = lit(host, token::kBackCourseMode) ? Lateral::kBackCourse
                       : lit(host, token::kApproachMode) ? Lateral::kApproach
                       : lit(host, token::kNavMode)      ? Lateral::kNav
                                                         : Lateral::kNone;
  const Lateral flying = lit(host, token::kHeadingHold) ? Lateral::kHeading : Lateral::kLevel;
  const bool beside = lit(host, token::kHeadingHold) || lit(host, token::kWingsLevelMode);
  lateral_ = line != Lateral::kNone && !beside ? line : flying;
  armed_ = line != Lateral::kNone && beside ? line : Lateral::kNone;
  glideslope_armed_ = line == Lateral::kApproach && receiving_glideslope(host);
  if (lit(host, token::kAltitudeHold)) {
    held_target_ = host.token(token::kAltitudeTarget);
    const double to_go = held_target_ - host.token(token::kIndicatedAltitude);
    vertical_ = std::fabs(to_go) <= kHoldBand ? Vertical::kAltitudeHold : Vertical::kAltitudeArmed;
  } else if (lit(host, token::kAirspeedHold)) {
    vertical_ = Vertical::kAirspeed;
  } else if (lit(host, token::kMachHold)) {
    vertical_ = Vertical::kMach;
  } else if (lateral_ == Lateral::kApproach && glideslope_armed_) {
    select_vertical(Vertical::kGlideslope, host);  // on the glide path: ALT went out at its capture
  } else {
    select_vertical(Vertical::kPitch, host);
  }
}

bool Autopilot::press(Host& host, uint32_t event) {
  const bool mode_button = event == kAutopilotLvlButton || event == kAutopilotHdgButton ||
                           event == kAutopilotNavButton || event == kAutopilotAprButton ||
                           event == kAutopilotBcButton || event == kAutopilotAltButton ||
                           event == kAirspeedHoldOn || event == kMachHoldOn;
  const auto defaults = [&] {
    if (lateral_ == Lateral::kNone) lateral_ = Lateral::kLevel;
    if (vertical_ == Vertical::kNone) select_vertical(Vertical::kPitch, host);
  };
  if (mode_button && !on()) {
    director_ = true;  // a mode selected with everything off shows on the director
    defaults();
  }
  // NAV, APR and B/C: arm the mode, or cancel it when it is armed or flying.
  const auto line_button = [&](Lateral mode) {
    const bool cancel = armed_ == mode || lateral_ == mode;
    if (is_line(lateral_)) lateral_ = Lateral::kLevel;
    armed_ = cancel ? Lateral::kNone : mode;
    glideslope_armed_ = !cancel && mode == Lateral::kApproach && receiving_glideslope(host);
    below_glide_path_ = false;
    if (vertical_ == Vertical::kGlideslope) select_vertical(Vertical::kPitch, host);
  };
  const bool altitude = vertical_ == Vertical::kAltitudeArmed || vertical_ == Vertical::kAltitudeHold;
  switch (event) {
    case kAutopilotOn:
      engaged_ = true;
      defaults();
      return true;
    case kAutopilotOff:
      engaged_ = false;
      if (!director_) clear();
      return true;
    case kFlightDirectorSwitch:
      if (!director_) {
        director_ = true;
        defaults();
      } else if (!engaged_) {
        director_ = false;
        clear();
      }
      return true;
    case kAutopilotLvlButton:
      select_lateral(Lateral::kLevel);
      armed_ = Lateral::kNone;
      glideslope_armed_ = false;
      return true;
    case kAutopilotHdgButton:
      select_lateral(lateral_ == Lateral::kHeading ? Lateral::kLevel : Lateral::kHeading);
      return true;
    case kAutopilotNavButton: line_button(Lateral::kNav); return true;
    case kAutopilotAprButton: line_button(Lateral::kApproach); return true;
    case kAutopilotBcButton: line_button(Lateral::kBackCourse); return true;
    case kAutopilotAltButton:
      select_vertical(altitude ? Vertical::kPitch : Vertical::kAltitudeArmed, host);
      return true;
    case kVerticalSpeedTargetUp:
    case kVerticalSpeedTargetDown:
      // The selected vertical speed is flown toward the selected altitude;
      // holding the selected altitude or a glide path, the knob only
      // preselects it.
      if (!on() || vertical_ == Vertical::kAltitudeArmed || vertical_ == Vertical::kGlideslope) return false;
      if (vertical_ == Vertical::kAltitudeHold &&
          std::fabs(host.token(token::kAltitudeTarget) - held_target_) <= kCaptureMargin)
        return false;
      select_vertical(Vertical::kAltitudeArmed, host);
      return true;
    case kAirspeedHoldOn: select_vertical(Vertical::kAirspeed, host); return true;
    case kMachHoldOn: select_vertical(Vertical::kMach, host); return true;
    case kAirspeedHoldOff:
    case kMachHoldOff:
      if (vertical_ != (event == kMachHoldOff ? Vertical::kMach : Vertical::kAirspeed)) return false;
      select_vertical(Vertical::kPitch, host);
      return true;
    default: return false;
  }
}

Commands Autopilot::guide(Host& host, const Situation& s) {
  Commands c;
  c.vs = s.vs;
  if (!on()) return c;  // no modes: wings level, the climb as it is

  // Lateral: capture an armed course, then fly the active mode.
  if (is_line(armed_)) {
    const Line line = line_for(armed_, host, s);
    if (line.received && line.capturable) select_lateral(armed_);
  }
  switch (lateral_) {
    case Lateral::kHeading:
      c.bank = bank_to(turn_between(s.heading, host.token(token::kHeadingBug)), s.tas);
      break;
    case Lateral::kNav:
    case Lateral::kApproach:
    case Lateral::kBackCourse:
      if (const Line line = line_for(lateral_, host, s); line.received) c.bank = bank_on_line(line, s);
      break;
    case Lateral::kLevel:
    case Lateral::kNone: break;
  }

  // Vertical: the glideslope from the localizer, altitude capture, then the active mode.
  const double target = host.token(token::kAltitudeTarget);
  const double to_go = target - s.reading;
  const double selected_vs = host.token(token::kVerticalSpeedTarget);
  const nav::Station* ils = nav::nav_received(nav1_word(host), s.at);
  if (glideslope_armed_ && lateral_ == Lateral::kApproach && receiving_glideslope(host) &&
      nav::glide_path_received(ils, s.at)) {
    // Captured from below: once the aircraft has been below the path, when the path comes down to it.
    const double glide = nav::aim(ils, s.at, s.height, 0).glide;
    below_glide_path_ = below_glide_path_ || glide < -kGlideslopeCapture;
    if (below_glide_path_ && std::fabs(glide) <= kGlideslopeCapture)
      select_vertical(Vertical::kGlideslope, host);
  }
  const auto hold = [&](double altitude) {
    vertical_ = Vertical::kAltitudeHold;
    held_target_ = altitude;
  };
  // Captured where the round-off from the vertical speed flown begins.
  const auto captured = [&] { return std::fabs(to_go) <= level_off_feet(s.vs) + kCaptureMargin; };
  const double speed_mode_vs = std::clamp(level_off_vs(to_go, s.vs), -kSpeedModeDescent, kSpeedModeClimb);
  switch (vertical_) {
    case Vertical::kAltitudeArmed:
      if (selected_vs * to_go <= 0 ? std::fabs(to_go) <= kCaptureMargin : captured()) hold(target);
      break;
    case Vertical::kAirspeed:
    case Vertical::kMach:
      // A speed mode captures the altitude it flew to; engaged at the
      // selected altitude it stays lit and keeps it.
      if (!captured())
        speed_mode_away_ = true;
      else if (speed_mode_away_)
        hold(target);
      break;
    default: break;
  }
  switch (vertical_) {
    case Vertical::kPitch: c.vs = feet_per_minute(s.tas) * std::tan(radians(held_path_)); break;
    case Vertical::kAltitudeArmed: c.vs = selected_vs * to_go > 0 ? selected_vs : 0; break;
    case Vertical::kAltitudeHold: {
      // The altitude it captured: a target preselected since waits for a
      // vertical mode (the VS knob, IAS or MCH) to fly to it.
      const double rate = std::max(std::fabs(s.vs), kHoldRate);
      c.vs = std::clamp(level_off_vs(held_target_ - s.reading, s.vs), -rate, rate);
      break;
    }
    case Vertical::kAirspeed:
    case Vertical::kMach: c.vs = speed_mode_vs; break;
    case Vertical::kGlideslope: {
      const double path =
          nav::glide_path_height(nav::along_line_to(s.at, nav::kTouchdown, nav::kLandingCourse));
      c.vs = s.height < kFlareHeight && path < kFlareHeight
                 ? flare_vs(s.height)
                 : -feet_per_minute(s.ground_speed) * std::tan(radians(nav::kGlidePath)) +
                       capture_vs(path - s.height);
      break;
    }
    case Vertical::kNone: break;
  }
  // The airspeed target, or in MCH the Mach target, on the glide path the
  // approach speed: by pitch in IAS and MCH, by the power otherwise.
  c.airspeed = vertical_ == Vertical::kMach
                   ? host.token(token::kMachTarget) * s.speed_of_sound * s.airspeed_per_tas
               : vertical_ == Vertical::kGlideslope ? kApproachSpeed
                                                    : host.token(token::kAirspeedTarget);
  return c;
}

void Autopilot::write(Host& host, double time) const {
  const bool flash_on = std::fmod(std::max(time, 0.0), 1.0) < 0.5;
  const auto line_light = [&](Lateral mode) { return lateral_ == mode || (armed_ == mode && flash_on); };
  const auto light = [&](uint32_t token, bool on) { host.set_token(token, on ? 1 : 0); };
  light(token::kAutopilotEngaged, engaged_);
  light(token::kDirectorShown, director_);
  light(token::kWingsLevelMode, lateral_ == Lateral::kLevel);
  light(token::kHeadingHold, lateral_ == Lateral::kHeading);
  light(token::kNavMode, line_light(Lateral::kNav));
  light(token::kApproachMode, line_light(Lateral::kApproach));
  light(token::kBackCourseMode, line_light(Lateral::kBackCourse));
  light(token::kAltitudeHold, vertical_ == Vertical::kAltitudeArmed || vertical_ == Vertical::kAltitudeHold);
  light(token::kAirspeedHold, vertical_ == Vertical::kAirspeed);
  light(token::kMachHold, vertical_ == Vertical::kMach);
}

}  // namespace host::autopilot
