// The server's parts on their own, without a server: the JSON view of the
// session's facts, the access checks, the accounting of connections and
// streams on a clock the test moves, the event stream's messages and pace,
// and the reading of escaped paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/live/access.h"
#include "host/live/connections.h"
#include "host/live/event_stream.h"
#include "host/live/json_view.h"
#include "host/live/picture_frames.h"
#include "host/live/routes.h"
#include "host/live/server_limits.h"
#include "tests/test_clock.h"

namespace {

namespace live = host::live;
using live::view::Json;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Every answer's text is JSON that reads back as the view it was made of.
Json sent(const Json& view) { return Json::parse(live::view::text(view)); }

TEST(JsonView, StateAndTokensAsThePageReadsThem) {
  live::Snapshot s;
  s.frame = 7;
  s.source = {.time = 12.5, .phase = "Climb", .connection = ""};
  s.speed = 2;
  s.layout = 3;
  s.tokens = {{323, 1}, {4, std::nan("")}, {100, -INFINITY}};
  s.audio.marker = 2;
  s.audio.idents = {{"NAV1", "BAY"}};
  const Json state = sent(live::view::state(s));
  EXPECT_EQ(state, Json::parse(R"({"frame": 7, "time": 12.5, "phase": "Climb", "paused": false, "power": true,
    "speed": 2.0, "feed": null, "layout": 3,
    "audio": {"marker": 2, "idents": [{"receiver": "NAV1", "ident": "BAY"}], "alert": false}})"));
  s.source.connection = "live";
  // Tokens by number, in order; values no JSON number holds as the host's other lines write them.
  EXPECT_EQ(live::view::text(live::view::tokens(s)),
            R"({"feed":"live","tokens":{"4":"nan","100":"-inf","323":1.0}})");
}

TEST(JsonView, PanelWindowsLayersRectanglesAndKnobs) {
  live::view::PanelFacts facts;
  facts.rate = 18;
  facts.layout = 2;
  live::PlacedGauge brake{.id = 0, .window = 0, .module = "Veltrix_parkbrake", .x = 250, .y = 10};
  brake.rects = {{257, 16, 30, 20, 2, kMouseRepeat | 1, 0}};
  brake.knobs = {{1, 2, host::KnobAxis::kY}};
  brake.tooltip = "Parking Brake";
  live::PlacedGauge copy = brake;
  copy.id = 1;
  copy.window = 1;
  // A file name in a problem need not be UTF-8; the answer still is JSON.
  copy.problem = "gauges/\xff.so: cannot be loaded";
  facts.places = {brake, copy};
  facts.windows = {{.index = 0,
                    .title = "Main",
                    .width = 400,
                    .height = 200,
                    .background = {1, 2, 3},
                    .places = {0},
                    .address = "/"},
                   {.index = 1,
                    .title = "Brake",
                    .width = 91,
                    .height = 65,
                    .background = {0, 0, 0},
                    .places = {1},
                    .gauge = 0,
                    .from_window = 0,
                    .copy = 1,
                    .address = "/gauge/Veltrix_parkbrake"}};
  facts.source = {.name = "default", .description = "hop", .duration = 90, .phases = {{0, "Parked"}}};
  facts.problems = {"one"};
  const Json panel = sent(live::view::panel(facts));
  EXPECT_EQ(panel["rate"], 18);
  EXPECT_EQ(panel["layout"], 2);
  ASSERT_EQ(panel["windows"].size(), 2u);
  EXPECT_FALSE(panel["windows"][0].contains("gauge"));
  EXPECT_EQ(panel["windows"][0]["background"], Json::parse("[1, 2, 3]"));
  EXPECT_EQ(panel["windows"][1]["gauge"],
            Json::parse(R"({"module": "Veltrix_parkbrake", "window": 0, "copy": 1})"));
  const Json& rect = panel["windows"][0]["layers"][0]["rects"][0];
  EXPECT_EQ(rect["i"], 1) << "numbered from 1, as panel describe numbers them";
  EXPECT_EQ(rect["repeat"], true);
  EXPECT_EQ(std::make_pair(rect["x"], rect["width"]), std::make_pair(Json(257), Json(30)));
  EXPECT_EQ(panel["windows"][0]["layers"][0]["knobs"],
            Json::parse(R"([{"decrease": 1, "increase": 2, "axis": "y"}])"));
  EXPECT_EQ(panel["windows"][1]["layers"][0]["problem"], "gauges/\xef\xbf\xbd.so: cannot be loaded");
  EXPECT_EQ(panel["flight"], Json::parse(R"({"name": "default", "description": "hop", "duration": 90,
    "phases": [{"time": 0, "name": "Parked"}]})"));
  EXPECT_EQ(panel["overlay_legend"].back(),
            Json::parse(R"({"name": "click rectangle", "colour": "#ff3030"})"));
  EXPECT_EQ(panel["problems"], Json::parse(R"(["one"])"));
}

// An overlay's picture in base64, padded as the page's decoder wants it.
TEST(JsonView, OverlayPictureInBase64) {
  const struct {
    std::string png;
    const char* base64;
  } cases[] = {{"", ""},
               {"M", "TQ=="},
               {"Ma", "TWE="},
               {"Man", "TWFu"},
               {std::string("\0\xff\x10\x80", 4), "AP8QgA=="}};
  for (const auto& c : cases) {
    live::OverlayPicture overlay{.version = 4, .png = c.png, .scale = 1.5, .left = 3, .top = 9};
    const Json o = sent(live::view::overlay(2, overlay));
    EXPECT_EQ(o["png"], c.base64) << c.png.size();
    EXPECT_EQ(o["id"], 2);
    EXPECT_EQ(std::make_tuple(o["version"], o["scale"], o["left"], o["top"]),
              std::make_tuple(Json(4), Json(1.5), Json(3), Json(9)));
  }
}

TEST(Access, HostSiteAndKey) {
  live::Access loopback;
  loopback.bind(8080, "");
  loopback.allow("Cockpit.Local");
  live::Access keyed;
  keyed.bind(80, "k3y");
  const struct {
    const live::Access* access;
    live::AccessRequest request;
    int status;  // 0: served
  } cases[] = {
      {&loopback, {.host = "127.0.0.1:8080", .path = "/api/state", .local_address = "127.0.0.1"}, 0},
      {&loopback, {.host = "LOCALHOST:8080", .path = "/api/state", .local_address = "127.0.0.1"}, 0},
      {&loopback, {.host = "[::1]:8080", .path = "/api/state", .local_address = "::ffff:127.0.0.1"}, 0},
      {&loopback, {.host = "cockpit.local", .path = "/api/state"}, 0},
      {&loopback, {.host = "127.0.0.1", .path = "/api/state", .local_address = "127.0.0.1"}, 403},
      {&loopback, {.host = "127.0.0.1:8080", .path = "/", .local_address = ""}, 403},
      {&loopback, {.host = "evil.example:8080", .path = "/", .local_address = "127.0.0.1"}, 403},
      {&loopback,
       {.host = "127.0.0.1:8080", .path = "/api/state", .local_address = "127.0.0.1", .site = "same-site"},
       403},
      {&loopback,
       {.host = "127.0.0.1:8080", .path = "/", .local_address = "127.0.0.1", .site = "cross-site"},
       0},
      {&loopback,
       {.host = "127.0.0.1:8080",
        .path = "/api/state",
        .local_address = "127.0.0.1",
        .origin = "HTTP://127.0.0.1:8080"},
       0},
      // Port 80 left out of Host, as browsers leave it; the key off loopback.
      {&keyed,
       {.host = "192.168.1.5", .path = "/api/state", .local_address = "192.168.1.5", .key = "k3y"},
       0},
      {&keyed, {.host = "192.168.1.5:80", .path = "/", .local_address = "192.168.1.5"}, 0},
      {&keyed, {.host = "192.168.1.5", .path = "/api/state", .local_address = "192.168.1.5"}, 403},
      {&keyed,
       {.host = "192.168.1.5", .path = "/api/state", .local_address = "192.168.1.5", .key = "k3"},
       403},
      {&keyed,
       {.host = "192.168.1.5", .path = "/api/state", .local_address = "192.168.1.5", .key = "k3yy"},
       403},
      {&keyed, {.host = "[fe80::1]", .path = "/api/state", .local_address = "fe80::1", .key = "k3y"}, 0},
  };
  for (const auto& c : cases) {
    const auto refusal = c.access->check(c.request);
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.request.host << " " << c.request.path;
  }
  EXPECT_TRUE(live::same_key("abc", "abc"));
  for (const char* other : {"", "ab", "abd", "abcd", "ABC"})
    EXPECT_FALSE(live::same_key(other, "abc")) << other;
  const std::string key = live::random_key();
  EXPECT_EQ(key.size(), 48u);
  EXPECT_NE(key, live::random_key());
}

TEST(Connections, ARequestsDeadlineOnTheClockAndAgainForTheNext) {
  host_test::TestClock time;  // moved on by hand
  live::Connections connections(time);
  auto* first = connections.open(-1, "127.0.0.2");
  time.advance(seconds(4));
  auto* second = connections.open(-1, "127.0.0.2");
  time.advance(live::kRequestDeadline - seconds(4));
  connections.sweep();
  EXPECT_FALSE(first->closing) << "at its deadline, not past it";
  time.advance(milliseconds(1));
  connections.sweep();
  EXPECT_TRUE(first->closing);
  EXPECT_FALSE(second->closing);
  connections.next_request(second);  // its next request starts the clock again
  time.advance(live::kRequestDeadline - milliseconds(1));
  connections.sweep();
  EXPECT_FALSE(second->closing);
  // A stream has no deadline.
  live::Connections::Seat seat;
  seat.address = "127.0.0.2";
  ASSERT_TRUE(connections.take_seat(seat, second));
  time.advance(seconds(60));
  connections.sweep();
  EXPECT_FALSE(second->closing);
  connections.leave_seat(seat);
  connections.closed(first);
  connections.closed(second);
}

// All connections taken: the oldest of the address that holds the most goes
// for a newcomer, while that address holds two more; else the newcomer does.
TEST(Connections, AllTakenMakeRoomForANewcomerFairly) {
  host_test::TestClock time;  // moved on by hand
  live::Connections connections(time);
  std::vector<live::Connections::Connection*> held;
  for (unsigned i = 0; i < live::kConnectionLimit; ++i)
    held.push_back(connections.open(-1, i < 1000 ? "10.0.0.1" : "10.0.0." + std::to_string(2 + i % 500)));
  auto* newcomer = connections.open(-1, "10.0.1.1");
  EXPECT_FALSE(newcomer->closing);
  EXPECT_TRUE(held[0]->closing) << "the oldest of the address of 1000";
  EXPECT_FALSE(held[1]->closing);
  // One more of the address that holds the most is the one turned away.
  auto* more = connections.open(-1, "10.0.0.1");
  EXPECT_TRUE(more->closing);
  EXPECT_FALSE(held[1]->closing);
  auto* level = connections.open(-1, "10.0.0.2");
  EXPECT_FALSE(level->closing) << "10.0.0.1 holds far more than its three";
  EXPECT_TRUE(held[1]->closing);
  for (auto* c : held) connections.closed(c);
  for (auto* c : {newcomer, more, level}) connections.closed(c);
}

TEST(Connections, StreamsPerAddressAndAllTakenMakeRoom) {
  live::Connections connections;
  std::vector<live::Connections::Connection*> opened;
  std::vector<std::unique_ptr<live::Connections::Seat>> seats;
  auto stream = [&](const std::string& address) {
    opened.push_back(connections.open(-1, address));
    seats.push_back(std::make_unique<live::Connections::Seat>());
    seats.back()->address = address;
    return connections.take_seat(*seats.back(), opened.back());
  };
  for (int i = 0; i < live::kStreamsPerAddress; ++i) ASSERT_TRUE(stream("10.0.0.1"));
  EXPECT_FALSE(stream("10.0.0.1")) << "past its address's streams";
  for (int i = live::kStreamsPerAddress; i < live::kStreamLimit; ++i)
    ASSERT_TRUE(stream("10.0.1." + std::to_string(i)));
  EXPECT_EQ(connections.streams(), live::kStreamLimit);
  EXPECT_TRUE(stream("10.0.2.1"));
  EXPECT_TRUE(seats[0]->dropped) << "the oldest of the address of eight";
  EXPECT_EQ(connections.streams(), live::kStreamLimit);
  // Until the newcomer's address holds as many as the one that holds the
  // most, less two: a newcomer never takes the place of one no better off.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(stream("10.0.2.1")) << i;  // 10.0.0.1 down to 4, 10.0.2.1 up to 4
  EXPECT_FALSE(stream("10.0.2.1"));
  EXPECT_EQ(std::count_if(seats.begin(), seats.end(), [](const auto& seat) { return seat->dropped.load(); }),
            4);
  for (auto& seat : seats) connections.leave_seat(*seat);
  for (auto* c : opened) connections.closed(c);
}

TEST(EventStream, MessagesWaitForTheDrawingAndAnEmptyFrameKeepsThePace) {
  live::EventStream page;
  page.places = {0};
  page.versions = {0};
  page.view = 5;
  const host::Clock::time_point start = std::chrono::steady_clock::now();
  page.last_sent = start;
  live::Snapshot snap;
  snap.frame = 1;
  snap.views = 4;  // drawn before the page's view began
  snap.pictures.resize(1);
  const unsigned char pixels[4 * 2 * 2] = {};
  snap.pictures[0] = {.version = 3,
                      .picture = std::make_shared<host::live::GaugePicture>(pixels, 2, 2, 8),
                      .scale = 2,
                      .left = 10,
                      .top = 20};
  snap.events = {{1, 65752, 1, 0.5, "brake"}};
  EXPECT_FALSE(live::next_message(page, snap, start + milliseconds(999)));
  ASSERT_TRUE(live::next_message(page, snap, start + seconds(1)));
  EXPECT_EQ(page.pending, live::idle_frame());
  snap.views = 5;
  ASSERT_TRUE(live::next_message(page, snap, start + seconds(1)));
  live::Frame frame;
  size_t used = 0;
  ASSERT_TRUE(live::read_frame(page.pending, &frame, &used));
  EXPECT_EQ(used, page.pending.size()) << "one whole frame";
  Json first = Json::parse(frame.head);
  ASSERT_EQ(first["layers"].size(), 1u);
  const Json& layer = first["layers"][0];
  EXPECT_EQ(layer["bytes"], frame.body.size()) << "the picture is the whole body";
  EXPECT_EQ(std::vector<int>({layer["width"], layer["height"], layer["scale"], layer["left"], layer["top"]}),
            std::vector<int>({2, 2, 2, 10, 20}));
  EXPECT_EQ(first["events"], Json::array()) << "a new page sees what comes from now on";
  EXPECT_EQ(first["state"]["frame"], 1);
  // Handed out a little at a time, as the library asks.
  const std::string whole = page.pending;
  char buffer[5];
  EXPECT_EQ(live::take_message(page, buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), whole.substr(0, 5));
  // The next update: the picture unchanged is not sent again; the event since is.
  snap.frame = 2;
  snap.events.push_back({2, 65753, 0, 0.6, ""});
  ASSERT_TRUE(live::next_message(page, snap, start + seconds(1)));
  ASSERT_TRUE(live::read_frame(page.pending, &frame, &used));
  const Json second = Json::parse(frame.head);
  EXPECT_EQ(second["layers"], Json::array());
  ASSERT_EQ(second["events"].size(), 1u);
  EXPECT_EQ(second["events"][0],
            Json::parse(R"({"seq": 2, "id": 65753, "value": 0, "time": 0.6, "role": ""})"));
}

// A page that opens its stream again (another scale) goes on with the key
// events after the newest it has, not from now; one that names an event the
// server never had (it was started again) begins from now.
TEST(EventStream, AStreamOpenedAgainGoesOnFromTheEventsThePageHas) {
  live::Snapshot snap;
  snap.frame = 1;
  snap.events = {{1, 65752, 1, 0.5, ""}, {2, 65753, 0, 0.6, ""}, {3, 65754, 0, 0.7, ""}};
  const auto events_of = [](const live::EventStream& page) {
    live::Frame frame;
    size_t used = 0;
    EXPECT_TRUE(live::read_frame(page.pending, &frame, &used));
    const Json head = Json::parse(frame.head);
    std::vector<int> seqs;
    for (const Json& e : head["events"]) seqs.push_back(e["seq"]);
    return seqs;
  };
  // The events of the first message and of the next, once event 4 came.
  const auto sent = [&](uint64_t since) {
    live::Snapshot now = snap;
    live::EventStream page;
    live::continue_events(page, now, since);
    EXPECT_TRUE(live::next_message(page, now, std::chrono::steady_clock::now()));
    const std::vector<int> first = events_of(page);
    now.frame = 2;
    now.events.push_back({4, 65755, 0, 0.8, ""});
    EXPECT_TRUE(live::next_message(page, now, std::chrono::steady_clock::now()));
    return std::pair(first, events_of(page));
  };
  using Seqs = std::vector<int>;
  EXPECT_EQ(sent(1), std::pair(Seqs{2, 3}, Seqs{4}));
  EXPECT_EQ(sent(3), std::pair(Seqs{}, Seqs{4}));
  EXPECT_EQ(sent(7), std::pair(Seqs{}, Seqs{4})) << "an event the server never had: from now on";
  uint64_t n = 0;
  EXPECT_TRUE(live::sequence_number("18446744073709551615", &n));
  EXPECT_EQ(n, UINT64_MAX);
  for (const char* bad : {"", "-1", "+1", "1e3", "18446744073709551616", " 1"})
    EXPECT_FALSE(live::sequence_number(bad, &n)) << bad;
}

TEST(RequestText, EscapesDecodedAndANulNeverCutsAName) {
  const std::pair<std::string, std::string> cases[] = {
      {"/static/%2e%2e%2fx", "/static/../x"},
      {"viewer.css%00.png", "viewer.css\x7f.png"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"%C3%A9", "\xc3\xa9"},
  };
  for (const auto& [escaped, decoded] : cases) {
    std::string text = escaped;
    const size_t length = live::unescape(text.data());
    EXPECT_EQ(text.substr(0, length), decoded) << escaped;
  }
}

}  // namespace
