// What the server tells the page, as JSON: the panel, the state, the tokens,
// the key events, the reload notices, an overlay, what the speaker plays.
// Pure functions of the session's facts and snapshots, so that each answer
// can be checked without a server; the server only sends their text.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/live/live.h"

namespace host::live::view {

// Members keep the order they are written in, as the page's readers see them.
using Json = nlohmann::ordered_json;

// The facts /api/panel tells, read from the session as they stand.
struct PanelFacts {
  double rate = 0;      // updates per second
  uint64_t layout = 0;  // Session::layout_version, read before the places
  std::vector<WindowInfo> windows;
  std::vector<PlacedGauge> places;  // by id, each as it stands now
  SourceInfo source;
  std::vector<std::string> problems;
};

// A finite number as a number; the others as the strings "nan", "inf" and
// "-inf", as every JSON line of the host writes them.
Json number(double value);

// As the page plays it: {"marker": 1, "idents": [{"receiver": "NAV1", "ident": "BAY"}], "alert": false}
Json heard(const audio::Heard& heard);
// GET /api/state: frame, flight time, phase, pause, power, speed, feed, layout version, audio.
Json state(const Snapshot& s);
// GET /api/tokens: what the panel is fed, as of the last update.
Json tokens(const Snapshot& s);
Json event(const EventRecord& e);
Json notice(const ReloadNotice& n);
// GET /api/panel: the windows and their layers, the source, the overlay's legend, the problems.
Json panel(const PanelFacts& facts);
// GET /api/overlay: layer `layer`'s overlay, its picture in base64.
Json overlay(int layer, const OverlayPicture& overlay);
// {"error": message}
Json error(std::string_view message);

// The text sent: one line; bytes that are not UTF-8 (a file name in a
// problem) become U+FFFD, so the text is always JSON.
std::string text(const Json& value);

}  // namespace host::live::view
