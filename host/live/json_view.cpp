/*
 * Turns the session's snapshots, events and panel facts into JSON values, and those values into
 * the text that is sent. Small private builders make the nested pieces (colours, rectangles,
 * knobs, layers, windows), and the public functions put them together into whole answers. The
 * functions keep no state and read only their arguments and constant tables. Doubles that may not
 * be finite go through number, and text does the final serialising, where odd bytes are dealt
 * with.
 */
#include "host/live/json_view.h"

#include <cmath>
#include <cstdio>

#include "host/core/element_kind.h"
#include "host/core/key_event_table.h"
#include "host/drawing/overlay.h"
#include "host/live/base64.h"

namespace host::live::view {

namespace {

// The state of the source's link ("feed" on the page), null without one.
Json connection(const Snapshot& s) {
  // An empty connection string means there is no link; a default-made Json is null, so the page
  // gets null and not an empty string.
  return s.source.connection.empty() ? Json() : Json(s.source.connection);
}

Json colour(art::Rgb c) {
  // Eight bytes hold exactly the hash sign, six digits and the terminator: 255, 128, 0 gives
  // #ff8000.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
  return hex;
}

// The overlay's colours, for the page's legend: each element kind's, then the rectangles'.
Json overlay_legend() {
  // Starting from an explicit array matters here and in the lists below: a default Json left
  // without entries would be sent as null, not as [].
  Json legend = Json::array();
  for (const ElementKindRow& row : kElementKinds)
    legend.push_back({{"name", row.name}, {"colour", colour(overlay_colour(row.kind))}});
  legend.push_back({{"name", "click rectangle"}, {"colour", colour(kOverlayRectColour)}});
  return legend;
}

// A click rectangle in window pixels, and what its definition says, for the
// overlay's hover: its number (from 1, as in `panel describe`), cursor and
// flags by name, and its event where the definition names one.
Json rect(size_t index, const RectInfo& r) {
  // Event 0 stands for no event and is not looked up. An event that the table does not know also
  // leaves the pointer null, and event_control is then empty while the number is still sent.
  const key_event::Meaning* event = r.event != 0 ? key_event::find(r.event) : nullptr;
  return {{"x", r.x},           {"y", r.y},
          {"width", r.width},   {"height", r.height},
          {"cursor", r.cursor}, {"repeat", (r.flags & kMouseRepeat) != 0},
          {"i", index + 1},     {"cursor_name", cursor_name(r.cursor)},
          {"flags", r.flags},   {"flags_name", mouse_flags_name(r.flags)},
          {"event", r.event},   {"event_control", event != nullptr ? event->control : ""}};
}

// A layer's knobs: the numbers of their halves among the layer's "rects"
// and the axis the halves lie along.
Json knobs(const std::vector<Knob>& list) {
  Json out = Json::array();
  for (const Knob& k : list)
    out.push_back(
        {{"decrease", k.decrease}, {"increase", k.increase}, {"axis", k.axis == KnobAxis::kX ? "x" : "y"}});
  return out;
}

Json layer(const PlacedGauge& l) {
  Json rects = Json::array();
  // The order of the gauge's rectangles is kept, since each one's number comes from its position
  // here.
  for (size_t r = 0; r < l.rects.size(); ++r) rects.push_back(rect(r, l.rects[r]));
  return {{"id", l.id},
          {"module", l.module},
          {"x", l.x},
          {"y", l.y},
          {"width", l.width},
          {"height", l.height},
          {"tooltip", l.tooltip},
          {"problem", l.problem},
          {"rects", std::move(rects)},
          {"knobs", knobs(l.knobs)}};
}

// The window refers to its gauges by id, and an id is an index into places, so places must be the
// full list in id order. The at calls throw std::out_of_range for an id outside it.
Json window(const WindowInfo& w, const std::vector<PlacedGauge>& places) {
  Json out = {{"index", w.index},
              {"title", w.title},
              {"width", w.width},
              {"height", w.height},
              {"background", {w.background[0], w.background[1], w.background[2]}},
              {"address", w.address}};
  // A negative gauge marks a window that belongs to no placed gauge; the "gauge" member is then
  // left out altogether, not sent as null.
  if (w.gauge >= 0)
    out["gauge"] = {
        {"module", places.at(size_t(w.gauge)).module}, {"window", w.from_window}, {"copy", w.copy}};
  Json layers = Json::array();
  for (int id : w.places) layers.push_back(layer(places.at(size_t(id))));
  out["layers"] = std::move(layers);
  return out;
}

}  // namespace

// JSON has no literal for NaN or infinity, and the library would write them as null, which would
// lose the difference between them.
Json number(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

Json heard(const audio::Heard& heard) {
  Json idents = Json::array();
  for (const audio::Ident& i : heard.idents) idents.push_back({{"receiver", i.receiver}, {"ident", i.ident}});
  return {{"marker", heard.marker}, {"idents", std::move(idents)}, {"alert", heard.alert}};
}

// Everything comes from one snapshot, so the frame, time and audio told together belong to the
// same update.
Json state(const Snapshot& s) {
  return {{"frame", s.frame},        {"time", number(s.source.time)},
          {"phase", s.source.phase}, {"paused", s.paused},
          {"power", s.power},        {"speed", number(s.speed)},
          {"feed", connection(s)},   {"layout", s.layout},
          {"audio", heard(s.audio)}};
}

Json tokens(const Snapshot& s) {
  // An explicit object, so that a snapshot without tokens gives {} and not null.
  Json values = Json::object();
  // JSON member names must be strings, so a token's number is written in decimal as its key.
  for (const auto& [token, value] : s.tokens) values[std::to_string(token)] = number(value);
  return {{"feed", connection(s)}, {"tokens", std::move(values)}};
}

Json event(const EventRecord& e) {
  return {{"seq", e.sequence},
          {"id", e.id},
          {"value", e.value},
          {"time", number(e.flight_time)},
          {"role", e.role}};
}

Json notice(const ReloadNotice& n) {
  return {{"seq", n.sequence}, {"module", n.module}, {"reloaded", n.reloaded}, {"message", n.message}};
}

// The windows and phases are built first and then moved into the answer, which saves copying the
// nested lists.
Json panel(const PanelFacts& facts) {
  // The layout's version first: a gauge reloaded after it is read again by the page.
  Json windows = Json::array();
  for (const WindowInfo& w : facts.windows) windows.push_back(window(w, facts.places));
  Json phases = Json::array();
  for (const SourcePhase& p : facts.source.phases)
    phases.push_back({{"time", number(p.time)}, {"name", p.name}});
  return {{"rate", number(facts.rate)},
          {"layout", facts.layout},
          {"windows", std::move(windows)},
          {"flight",
           {{"name", facts.source.name},
            {"description", facts.source.description},
            {"duration", number(facts.source.duration)},
            {"phases", std::move(phases)}}},
          {"overlay_legend", overlay_legend()},
          {"problems", facts.problems}};
}

Json overlay(int layer, const OverlayPicture& overlay) {
  std::string png;
  // The PNG is binary and a JSON string holds text, hence base64; the encoder appends, so png
  // starts empty.
  append_base64(overlay.png, png);
  return {{"id", layer},          {"version", overlay.version}, {"scale", number(overlay.scale)},
          {"left", overlay.left}, {"top", overlay.top},         {"png", std::move(png)}};
}

// The double braces make an object of one member; a single pair would give a two-element array.
Json error(std::string_view message) { return {{"error", message}}; }

// An indent of -1 keeps the text on one line, and the false leaves non-ASCII characters as UTF-8
// instead of escaping them. The library's default error handler would throw on invalid UTF-8;
// replace lets the answer go out.
std::string text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace host::live::view
