// What the cockpit's speaker plays, from the tokens the gauges are fed: the
// radio stack's audio panel selects the receivers heard (tokens 874 … 881,
// each 1 while its button is lit), and a selected receiver is heard only
// with navigation power and while it receives its station. The host works
// this out once an update and every page of the panel plays it, so that
// they all agree.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host::audio {

// A receiver's Morse ident, heard while its audio button is lit.
struct Ident {
  std::string receiver;  // "NAV1", "NAV2", "DME", "ADF"
  std::string ident;     // as the station table gives it
};

struct Heard {
  int marker = 0;  // the marker beacon heard: 1 outer, 2 middle, 3 inner, 0 none
  std::vector<Ident> idents;
  bool alert = false;  // the autopilot's disconnect alert sounds
};

// The marker and the idents of the tokens of one update.
Heard heard(const std::map<uint32_t, double>& tokens);

// The disconnect alert: it sounds for kAlertSeconds from the update at which
// the autopilot, engaged at the update before, is no longer (token 103 going
// from 1 to 0, whether by the AP button, the OFF button's timed disconnect or
// the autopilot's own logic). It needs the updates in order, so it keeps the
// last one's state.
class DisconnectAlert {
 public:
  static constexpr double kAlertSeconds = 2;
  // Takes one update `seconds` after the one before; true while it sounds.
  bool update(const std::map<uint32_t, double>& tokens, double seconds);
  void reset();  // forgets the autopilot's state (a restarted flight)

 private:
  bool engaged_ = false;
  double left_ = 0;  // seconds still to sound
};

}  // namespace host::audio
