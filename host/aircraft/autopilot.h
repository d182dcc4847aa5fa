// The aircraft's autopilot and flight director: the mode logic that answers
// the autopilot panel's key events, arms and captures, and commands the bank
// and the climb the flight model then flies. Its lights are its state: the
// tokens the autopilot panel, the PFD and the HSI read are written from it.
//
// The modes, as a light turboprop's autopilot has them. The modes run while
// the autopilot (AP, token 103) or the flight director (FD, 792) is on; with
// both off no mode is lit. One lateral and one vertical mode are active at a
// time; engaging one clears the other of its group.
//
//   lateral   light  engaged by                     flies
//   LVL       104    AP or FD on, the LVL button,   wings level
//                    a mode cancelled
//   HDG       106    HDG (again: back to LVL)       the heading bug (107), a
//                                                   standard-rate turn the short way
//   NAV       105    NAV (again: cancelled)         armed (light flashing) while HDG or
//                                                   LVL flies, captured within 3/4 of full
//                                                   scale: the selected course (854) to
//                                                   the VOR on NAV 1 and on from it past
//                                                   the station, or with GPS (848 = 1)
//                                                   the desired track to the waypoint;
//                                                   wings level while NAV 1 receives nothing
//   APR      112     APR (again: cancelled)         as NAV on the localizer of an ILS
//                                                   (its own course, whatever is selected),
//                                                   and arms the glideslope
//   B/C      113     B/C (again: cancelled)         the localizer's back course, outbound
//                                                   from it, no glideslope
//
//   vertical  light  engaged by                     flies
//   pitch     —      AP or FD on, ALT off, IAS or   the flight path it had at engagement
//                    MCH hold off
//   ALT       108    ALT, or the vertical-speed     armed: the selected vertical speed
//                    knob turned (ALT again: back   (120) toward the selected altitude (109),
//                    to pitch; holding the          level while it leads away from it;
//                    selected altitude, the knob    captured where the round-off begins: eases
//                    only preselects the speed)     onto the altitude and holds it. A target
//                                                   preselected while it holds waits for the
//                                                   VS knob, IAS or MCH
//   IAS       115    IAS hold on                    the airspeed target (116) by pitch,
//                                                   toward the selected altitude at up to
//                                                   1000 ft/min up and 1500 down, then ALT;
//                                                   engaged at the altitude it keeps it, lit
//   MCH       117    MCH hold on                    likewise for the Mach target (118)
//   GS        —      APR's glideslope, captured     the glide path down to the water at the
//                    when the path comes down to    approach speed; ALT goes out. Alighting
//                    the aircraft (from below)      ends it: AP, FD and every mode go out
//
// The altitudes are the altimeter's readings. The ALT light stays lit while
// armed as well as while holding: the altimeter shows the selected altitude
// and vertical speed only while it is lit.
//
//   switch    light  does
//   AP on     103    engages; the modes the FD shows, LVL and pitch when it shows none
//   AP off    103    disengages; with the FD on its modes stay and the bars keep
//                    commanding them, with it off every mode goes out
//   FD        792    on: shows the commands of the modes (LVL and pitch when none);
//                    off: only while the autopilot is off (the autopilot flies the
//                    director's commands), every mode out
//   a mode button with AP and FD off turns the FD on with that mode
//
// The OFF button's disconnect series thus leaves the flight director as the
// pilot set it: its FD event comes while the autopilot is still engaged, then
// AP off, then airspeed and Mach hold off (pitch); its other events change
// nothing. Y/D (114) is the yaw damper's own switch, apart from the modes.
#pragma once

#include <cstdint>

#include "host/aircraft/nav_table.h"

namespace host {
class Host;
}

namespace host::autopilot {

enum class Lateral { kNone, kLevel, kHeading, kNav, kApproach, kBackCourse };
enum class Vertical { kNone, kPitch, kAltitudeArmed, kAltitudeHold, kAirspeed, kMach, kGlideslope };

// What the guidance reads of the aircraft at one moment.
struct Situation {
  nav::Point at{0, 0};
  double height = 0;            // feet above the water
  double reading = 0;           // what the altimeter reads, feet
  double vs = 0;                // feet per minute
  double heading = 0;           // degrees
  double track = 0;             // degrees over the ground
  double tas = 0;               // knots
  double ground_speed = 0;      // knots
  double speed_of_sound = 661;  // knots, for the Mach target
  double airspeed_per_tas = 1;  // indicated over true airspeed
};

// What the modes command: bank right wing down positive, degrees; the
// vertical speed in feet per minute; the airspeed to fly (0 or less: as it
// is), the airspeed target (the Mach target's in MCH) while the modes run.
struct Commands {
  double bank = 0;
  double vs = 0;
  double airspeed = 0;
};

class Autopilot {
 public:
  // Takes the modes the lights show (a script's or a scenario's): a lit
  // NAV, APR or B/C beside a lit HDG or LVL is armed, alone it is captured.
  void adopt(const Host& host);
  // Answers one key event of the autopilot panel; false for the others.
  bool press(Host& host, uint32_t event);
  // Arms and captures from where the aircraft is, and gives the commands
  // of the active modes.
  Commands guide(Host& host, const Situation& s);
  // Alighting on the water ends the approach and disconnects the autopilot:
  // AP, the director and every mode go out.
  void alight() {
    engaged_ = director_ = false;
    clear();
  }
  // Writes the lights: armed lateral modes flash, lit in the first half of
  // every second of `time`.
  void write(Host& host, double time) const;

  bool on() const { return engaged_ || director_; }
  bool engaged() const { return engaged_; }
  Lateral lateral() const { return lateral_; }
  Lateral armed() const { return armed_; }
  Vertical vertical() const { return vertical_; }

 private:
  void clear();
  void select_lateral(Lateral mode);
  void select_vertical(Vertical mode, const Host& host);

  bool engaged_ = false;
  bool director_ = false;
  Lateral lateral_ = Lateral::kNone;
  Lateral armed_ = Lateral::kNone;  // NAV, APR or B/C waiting for its course
  Vertical vertical_ = Vertical::kNone;
  bool glideslope_armed_ = false;
  bool below_glide_path_ = false;  // seen below the glide path since the glideslope armed
  double held_path_ = 0;           // pitch mode: the flight path, degrees
  double held_target_ = 0;         // ALT hold: the selected altitude it captured
  bool speed_mode_away_ = false;   // IAS or MCH: has flown away from the selected altitude
};

// The guidance laws the modes fly by (the built-in flight's script flies its
// legs by them too). Bank right wing down positive, degrees.
//   a heading or track `to_go` degrees off: 2.5 degrees of bank per degree,
//   up to a standard-rate turn (3°/s) and at most 25 degrees
double bank_to(double to_go, double tas_kt);
//   the track to fly to a course line through `through`: the course plus 60
//   degrees per mile off the line, up to a 30 degree intercept
double intercept(nav::Point at, nav::Point through, double course);
//   the vertical speed, ft/min, that closes on a height `to_go` feet away
//   (the glide path, the script's legs): the height to go in 12 s
double capture_vs(double to_go);
//   the flare over the water, below kFlareHeight
inline constexpr double kFlareHeight = 40;  // feet
double flare_vs(double height_ft);

}  // namespace host::autopilot
