/*
 * Turns one update's token values into what the speaker plays: a marker tone, station idents and
 * the autopilot's disconnect alert. heard() keeps nothing between calls and looks the tuned
 * stations up in the navigation table. It leaves the alert field false, because that needs
 * history: DisconnectAlert carries it from one update to the next.
 */
#include "host/sources/audio_panel.h"

#include <algorithm>

#include "host/aircraft/nav_table.h"
#include "host/core/host.h"
#include "host/core/token_table.h"

namespace host::audio {

namespace {

double value(const std::map<uint32_t, double>& tokens, uint32_t token) {
  // A token missing from the map reads as 0, so its button counts as unlit.
  const auto found = tokens.find(token);
  return found != tokens.end() ? found->second : 0;
}

bool lit(const std::map<uint32_t, double>& tokens, uint32_t token) { return value(tokens, token) == 1; }

uint32_t word(const std::map<uint32_t, double>& tokens, uint32_t token) {
  return uint32_t(integer_token_word(value(tokens, token)));
}

// The NDB on the ADF's frequency: the main word and the thousands digit of
// the extension (bits 8 … 11 of token 18) together.
const nav::Station* ndb_on(uint32_t adf_word, uint32_t extension) {
  for (const nav::Station& s : nav::stations()) {
    if (s.kind != nav::Kind::kNdb) continue;
    // Whole thousands only: 1230 gives 1, matched by an extension of 0x0100, while 350 gives 0.
    const auto thousands = uint32_t(s.frequency / 1000);
    if (nav::word_of(s) == adf_word && (extension >> 8 & 0xF) == thousands) return &s;
  }
  return nullptr;
}

bool has_dme(const nav::Station* s) {
  return s != nullptr && (s->kind == nav::Kind::kVorDme || s->kind == nav::Kind::kIls);
}

}  // namespace

Heard heard(const std::map<uint32_t, double>& tokens) {
  Heard out;
  if (!lit(tokens, token::kNavigationPower)) return out;
  const int marker = int(value(tokens, token::kMarkerBeacon));
  if (lit(tokens, token::kAudioMarker) && marker >= 1 && marker <= 3) out.marker = marker;

  // Each receiver keys the ident of the station its signal flag says it
  // receives on the frequency it is tuned to; the DME is NAV 1's.
  const nav::Station* nav1 =
      value(tokens, token::kNav1Signal) != 0 ? nav::station_on(word(tokens, token::kNav1Active)) : nullptr;
  const nav::Station* nav2 =
      value(tokens, token::kNav2Signal) != 0 ? nav::station_on(word(tokens, token::kNav2Active)) : nullptr;
  const nav::Station* ndb =
      value(tokens, token::kAdfReception) != 0
          ? ndb_on(word(tokens, token::kAdfFrequency), word(tokens, token::kAdfFrequencyExtension))
          : nullptr;
  // Table order is the order of the idents returned. The DME borrows NAV 1's station, so losing
  // that signal silences both.
  const struct {
    const char* receiver;
    uint32_t button;
    const nav::Station* station;
  } receivers[] = {
      {"NAV1", token::kAudioNav1, nav1},
      {"NAV2", token::kAudioNav2, nav2},
      {"DME", token::kAudioDme, has_dme(nav1) ? nav1 : nullptr},
      {"ADF", token::kAudioAdf, ndb},
  };
  for (const auto& r : receivers)
    if (lit(tokens, r.button) && r.station != nullptr && *r.station->ident != '\0')
      out.idents.push_back({r.receiver, r.station->ident});
  return out;
}

bool DisconnectAlert::update(const std::map<uint32_t, double>& tokens, double seconds) {
  const bool engaged = value(tokens, token::kAutopilotEngaged) == 1;
  // With updates 0.5 s apart, left_ runs 2, 1.5, 1, 0.5, 0. Engaging again does not cut the alert
  // short. engaged_ must still hold the previous update's state here.
  left_ = engaged_ && !engaged ? kAlertSeconds : std::max(0.0, left_ - seconds);
  engaged_ = engaged;
  return left_ > 0;
}

void DisconnectAlert::reset() {
  // With this false, a first update with the autopilot off raises no alert.
  engaged_ = false;
  left_ = 0;
}

}  // namespace host::audio
