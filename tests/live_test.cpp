// The live session and its HTTP server: clicks and holds through the
// session's hand-over points, the routes, and what the server does with bad
// requests and path escapes.
#include "host/live/live.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "host/aircraft/default_flight.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "host/drawing/layout.h"
#include "host/drawing/picture_encoding.h"
#include "host/drawing/render.h"
#include "host/flight_files/flight_reader.h"
#include "host/flight_files/interpolation.h"
#include "host/flight_files/recorder.h"
#include "host/live/call_records.h"
#include "host/live/live_server.h"
#include "host/live/picture_frames.h"
#include "host/sources/flight_source.h"
#include "tests/host_test_support.h"

namespace key_event = host::key_event;

namespace {

using nlohmann::json;

constexpr const char* kPanel = R"([Window00]
size_mm=400,200
gauge00=Veltrix_trimpanel, 0,0
gauge01=Veltrix_parkbrake, 250,10
gauge02=Veltrix_NotBuilt, 300,100
)";

host::live::Options session_options() {
  host::live::Options options;
  options.host = host_test::options(false);
  options.layout = host::parse_layout(kPanel, "test.cfg");
  options.source = std::make_unique<host::FlightSource>(
      host::flight::parse(R"({"keyframes": [{"t": 0, "set": {"323": 0}}, {"t": 60}]})", "test"));
  return options;
}

// The session's report of a module, after it has been asked for once.
json report(host::live::Session& session, const std::string& module) {
  session.inspect(module);
  session.step();
  return json::parse(session.inspect(module));
}

TEST(LiveSession, MissingModuleLeavesItsPlaceEmpty) {
  host::live::Session session(session_options());
  ASSERT_EQ(session.places().size(), 6u) << "three placed, then each alone in a window of its own";
  EXPECT_TRUE(session.places()[0].problem.empty());
  EXPECT_NE(session.places()[2].problem.find("Veltrix_NotBuilt is not built"), std::string::npos);
  EXPECT_EQ(session.problems().size(), 1u);
  EXPECT_EQ(session.places()[1].tooltip, "Parking Brake");
  // The brake's rectangle in window pixels: its box moved by the placement.
  EXPECT_EQ(session.places()[1].rects.at(0).x, 257);
  EXPECT_EQ(session.places()[1].rects.at(0).y, 16);
  session.watch(0, 0);
  session.step();
  const auto snapshot = session.snapshot();
  EXPECT_TRUE(snapshot->pictures[0].picture && snapshot->pictures[1].picture);
  EXPECT_FALSE(snapshot->pictures[2].picture);
  EXPECT_FALSE(snapshot->pictures[4].picture) << "a gauge's own window is drawn once a page shows it";

  // Each placed gauge's own window: the gauge alone at its size, its
  // rectangles moved with it; the missing one marked as in its window.
  ASSERT_EQ(session.layout_windows(), 1);
  ASSERT_EQ(session.windows().size(), 4u);
  const struct {
    int place;
    const char* address;
  } alone[] = {
      {0, "/gauge/Veltrix_trimpanel"}, {1, "/gauge/Veltrix_parkbrake"}, {2, "/gauge/Veltrix_NotBuilt"}};
  for (const auto& a : alone) {
    const host::live::WindowInfo& w = session.windows()[size_t(a.place) + 1];
    const host::live::PlacedGauge& of = session.places()[size_t(a.place)];
    EXPECT_EQ(w.address, a.address);
    EXPECT_EQ(w.gauge, a.place);
    EXPECT_EQ(w.from_window, 0);
    ASSERT_EQ(w.places.size(), 1u);
    const host::live::PlacedGauge& copy = session.places()[size_t(w.places[0])];
    EXPECT_EQ(copy.window, w.index);
    EXPECT_EQ(copy.problem, of.problem);
    if (!of.problem.empty()) continue;
    EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(of.width, of.height)) << a.address;
    EXPECT_EQ(std::make_pair(copy.x, copy.y), std::make_pair(0, 0));
    ASSERT_EQ(copy.rects.size(), of.rects.size());
    for (size_t r = 0; r < of.rects.size(); ++r)
      EXPECT_EQ(std::make_pair(copy.rects[r].x, copy.rects[r].y),
                std::make_pair(of.rects[r].x - of.x, of.rects[r].y - of.y));
  }
  // A click there reaches the gauge as one on the panel does.
  EXPECT_TRUE(session.mouse(2, 20, 20, host::live::MouseAction::kPress, 1));
  EXPECT_FALSE(session.mouse(4, 20, 20, host::live::MouseAction::kPress, 1));
}

// The viewer keeps the limits every drawing keeps: a gauge too large to draw
// is marked and left out, as a missing one is; a window too large is refused.
TEST(LiveSession, PicturesTooLargeAreLeftOutOrRefused) {
  // After the trim panel: the lines placing a parking brake too large alone,
  // or with the trim panel, in another window.
  const struct {
    std::string lines;
    std::string where;  // the line left out
    std::string reason;
  } cases[] = {
      {"gauge01=Veltrix_parkbrake, 0,0, 40000,100", "test.cfg:4: ", "the picture would be 40000x100 pixels"},
      {"gauge01=Veltrix_parkbrake, 0,0, 9000,9000", "test.cfg:4: ", "the picture would be 9000x9000 pixels"},
      // As large as the panel's gauges may be, but the trim panel in the first window took part.
      {"[Window01]\ngauge00=Veltrix_parkbrake, 0,0, 4096,4096",
       "test.cfg:5: ", "the panel's gauges would be"},
  };
  for (const auto& c : cases) {
    host::live::Options options = session_options();
    options.layout = host::parse_layout(
        "[Window00]\nsize=400,200\ngauge00=Veltrix_trimpanel, 0,0\n" + c.lines, "test.cfg");
    host::live::Session session(std::move(options));
    // The layout's places (the trim panel, then the brake), before the gauges' own windows'.
    const std::vector<host::live::PlacedGauge> places(session.places().begin(), session.places().begin() + 2);
    EXPECT_TRUE(places[0].problem.empty()) << places[0].problem;
    EXPECT_NE(places[1].problem.find(c.reason), std::string::npos) << places[1].problem;
    ASSERT_EQ(session.problems().size(), 1U);
    EXPECT_NE(session.problems()[0].find(c.where + "Veltrix_parkbrake left out: " + c.reason),
              std::string::npos)
        << session.problems()[0];
    session.watch(0, 0);
    session.step();
    EXPECT_TRUE(session.snapshot()->pictures[0].picture);
    EXPECT_FALSE(session.snapshot()->pictures[1].picture);
  }
  host::live::Options options = session_options();
  options.layout =
      host::parse_layout("[Window00]\nsize=40000,100\ngauge00=Veltrix_trimpanel, 0,0\n", "test.cfg");
  try {
    host::live::Session session(std::move(options));
    ADD_FAILURE() << "a window of 40000x100 must be refused";
  } catch (const host::RenderError& e) {
    EXPECT_NE(std::string(e.what()).find("test.cfg: [Window00]: the picture would be 40000x100"),
              std::string::npos)
        << e.what();
  }
}

// A picture as the viewer sends it, its pixels premultiplied again as
// Cairo keeps them (as a page's canvas does), rounded to nearest.
cairo_surface_t* decode(const std::string& bytes, int width, int height) {
  const std::vector<unsigned char> rgba = host::inflate_picture(bytes, width, height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
      const uint32_t a = p[3];
      auto times_alpha = [a](uint32_t c) { return (c * a + 127) / 255; };
      reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride))[x] =
          a << 24 | times_alpha(p[0]) << 16 | times_alpha(p[1]) << 8 | times_alpha(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

uint32_t pixel(const unsigned char* data, int stride, int x, int y) {
  return reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
}

TEST(LiveSession, PartOfALayerChangedGoesOutAsAPatchThatMakesTheNewPicture) {
  host::live::Options options = session_options();
  // The parking brake is pulled a moment after the start.
  options.source = std::make_unique<host::FlightSource>(host::flight::parse(
      R"({"keyframes": [{"t": 0, "set": {"323": 0}}, {"t": 0.2, "set": {"323": 30000}}, {"t": 60}]})",
      "test"));
  host::live::Session session(std::move(options));
  session.watch(0, 0);
  session.step();
  const host::live::PictureVersion before = session.snapshot()->pictures[1];
  ASSERT_TRUE(before.picture);
  EXPECT_FALSE(before.patch);  // the first picture is whole
  for (int i = 0; i < 10 && session.snapshot()->pictures[1].version == before.version; ++i) session.step();
  const host::live::PictureVersion after = session.snapshot()->pictures[1];
  ASSERT_EQ(after.version, before.version + 1);
  ASSERT_TRUE(after.patch);
  ASSERT_FALSE(after.patch->pieces.empty());
  const host::live::GaugePicture& old_picture = *before.picture;
  const host::live::GaugePicture& new_picture = *after.picture;
  const int stride = new_picture.stride();
  // The old picture with each piece of the patch put in place is the new one.
  std::vector<unsigned char> patched;
  for (int y = 0; y < old_picture.height(); ++y)
    patched.insert(patched.end(), old_picture.row(y), old_picture.row(y) + old_picture.stride());
  cairo_surface_t* packed = decode(after.patch->bytes, after.patch->width, after.patch->height);
  ASSERT_EQ(cairo_surface_status(packed), CAIRO_STATUS_SUCCESS);
  const int packed_width = cairo_image_surface_get_width(packed),
            packed_height = cairo_image_surface_get_height(packed);
  size_t piece_pixels = 0;
  for (const host::live::PicturePatch::Piece& piece : after.patch->pieces) {
    ASSERT_GE(piece.x, 0);
    ASSERT_GE(piece.y, 0);
    ASSERT_LE(piece.x + piece.width, new_picture.width());
    ASSERT_LE(piece.y + piece.height, new_picture.height());
    ASSERT_GE(piece.from_x, 0);
    ASSERT_GE(piece.from_y, 0);
    ASSERT_LE(piece.from_x + piece.width, packed_width);
    ASSERT_LE(piece.from_y + piece.height, packed_height);
    piece_pixels += size_t(piece.width) * size_t(piece.height);
    for (int y = 0; y < piece.height; ++y) {
      for (int x = 0; x < piece.width; ++x) {
        reinterpret_cast<uint32_t*>(patched.data() + size_t(piece.y + y) * size_t(stride))[piece.x + x] =
            pixel(cairo_image_surface_get_data(packed), cairo_image_surface_get_stride(packed),
                  piece.from_x + x, piece.from_y + y);
      }
    }
  }
  cairo_surface_destroy(packed);
  // Only what changed goes out, not the whole handle's box.
  EXPECT_LT(piece_pixels, size_t(new_picture.width()) * size_t(new_picture.height()));
  int differing = 0;
  for (int y = 0; y < new_picture.height(); ++y) {
    for (int x = 0; x < new_picture.width(); ++x) {
      const uint32_t want = reinterpret_cast<const uint32_t*>(new_picture.row(y))[x];
      const uint32_t got = pixel(patched.data(), stride, x, y);
      if (got != want) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  // A page that has nothing yet gets the whole picture: the same pixels.
  cairo_surface_t* whole = decode(new_picture.encoded(), new_picture.width(), new_picture.height());
  differing = 0;
  for (int y = 0; y < new_picture.height(); ++y) {
    for (int x = 0; x < new_picture.width(); ++x) {
      const uint32_t want = reinterpret_cast<const uint32_t*>(new_picture.row(y))[x];
      if (pixel(cairo_image_surface_get_data(whole), cairo_image_surface_get_stride(whole), x, y) != want)
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  cairo_surface_destroy(whole);
}

// A picture's pixels, row by row, for comparing pictures.
std::vector<unsigned char> picture_bytes(const host::live::GaugePicture& picture) {
  std::vector<unsigned char> bytes;
  for (int y = 0; y < picture.height(); ++y)
    bytes.insert(bytes.end(), picture.row(y), picture.row(y) + size_t(picture.width()) * 4);
  return bytes;
}

// While no page shows a window its gauges run on but nothing of them is
// drawn or encoded; the page that comes back gets the pictures as they
// stand, the same as those of a session shown all along.
// The snapshots are filled again once no one holds them: one a page still
// holds stays as it was through the updates after, and each update's own
// holds that update's frame, tokens and events, not those of the one it
// was before.
TEST(LiveSession, ASnapshotHeldStaysAsItWasAndEachUpdateHandsOutItsOwn) {
  host::live::Session session(session_options());
  session.watch(0, 0);
  session.step();
  const auto held = session.snapshot();
  const uint64_t held_frame = held->frame;
  const std::map<uint32_t, double> held_tokens = held->tokens;
  const std::vector<uint64_t> held_versions = {held->pictures[0].version, held->pictures[1].version};
  session.key_event(key_event::kParkingBrakeHandle, 0);
  for (int i = 1; i <= 6; ++i) {
    session.step();
    const auto now = session.snapshot();
    ASSERT_NE(now, held);
    EXPECT_EQ(now->frame, held_frame + uint64_t(i));
    EXPECT_EQ(now->tokens.at(host::token::kUpdateCounter), held_tokens.at(host::token::kUpdateCounter) + i);
    ASSERT_EQ(now->events.size(), 1U) << "the key event sent once, at the update after it was asked";
    EXPECT_EQ(now->events[0].id, key_event::kParkingBrakeHandle);
    ASSERT_EQ(now->pictures.size(), session.places().size());
  }
  EXPECT_EQ(held->frame, held_frame);
  EXPECT_EQ(held->tokens, held_tokens);
  EXPECT_TRUE(held->events.empty());
  EXPECT_EQ(held->pictures[0].version, held_versions[0]);
  EXPECT_EQ(held->pictures[1].version, held_versions[1]);
  ASSERT_TRUE(held->pictures[1].picture);
}

TEST(LiveSession, AWindowNoPageShowsIsNotDrawnAndCatchesUpWhenShownAgain) {
  const auto brake_pulled_at = [](double t) {
    host::live::Options options = session_options();
    options.source = std::make_unique<host::FlightSource>(
        host::flight::parse(R"({"keyframes": [{"t": 0, "set": {"323": 0}}, {"t": )" + std::to_string(t) +
                                R"(, "set": {"323": 30000}}, {"t": 60}]})",
                            "test"));
    return options;
  };
  host::live::Session shown_all_along(brake_pulled_at(0.5));
  host::live::Session left_alone(brake_pulled_at(0.5));
  EXPECT_EQ(left_alone.drawing_work().layer_updates, 0u) << "nobody watches from the start";
  shown_all_along.watch(0, 0);
  const uint64_t first_view = left_alone.watch(0, 0);
  shown_all_along.step();
  left_alone.step();
  const auto first = left_alone.snapshot();
  ASSERT_TRUE(first->pictures[1].picture);
  EXPECT_GE(first->views, first_view);

  left_alone.forget(first_view);
  const host::live::DrawingWork before = left_alone.drawing_work();
  for (int i = 0; i < 30; ++i) shown_all_along.step(), left_alone.step();  // the brake is pulled meanwhile
  const host::live::DrawingWork after = left_alone.drawing_work();
  EXPECT_EQ(after.layer_updates, before.layer_updates);
  EXPECT_EQ(after.pictures, before.pictures);
  EXPECT_EQ(after.patches, before.patches);
  EXPECT_EQ(left_alone.snapshot()->pictures[1].version, first->pictures[1].version);
  EXPECT_GT(shown_all_along.drawing_work().patches, 0u) << "the pulled brake drew a patch where it was shown";

  const uint64_t second_view = left_alone.watch(0, 0);
  shown_all_along.step();
  left_alone.step();
  const auto caught_up = left_alone.snapshot();
  EXPECT_GE(caught_up->views, second_view);
  for (const size_t id : {0, 1}) {
    SCOPED_TRACE(id);
    const host::live::PictureVersion& mine = caught_up->pictures[id];
    const host::live::PictureVersion& theirs = shown_all_along.snapshot()->pictures[id];
    ASSERT_TRUE(mine.picture && theirs.picture);
    EXPECT_EQ(picture_bytes(*mine.picture), picture_bytes(*theirs.picture));
  }
  EXPECT_NE(picture_bytes(*caught_up->pictures[1].picture), picture_bytes(*first->pictures[1].picture))
      << "the brake pulled while nobody watched";
}

// The inspector's records, per gauge: what it refreshed at its last update
// (each update replaces the last one's) and the last key events it sent.
// An event sent while no module is being called belongs to no gauge.
TEST(CallRecords, KeepEachGaugesLastUpdateAndLastEvents) {
  host::CallRecords records;
  host::Host host(host_test::options(false));
  host.set_call_observer(&records);
  host::Gauge& brake = host.load("Veltrix_parkbrake");
  host::Gauge& trim = host.load("Veltrix_trimpanel");
  host.start();
  host.cycle();
  const std::vector<const ModuleVar*> refreshed = records.of(brake).refreshed;
  ASSERT_FALSE(refreshed.empty());
  host.cycle(2);
  EXPECT_EQ(records.of(brake).refreshed, refreshed);
  EXPECT_TRUE(records.of(brake).sent.empty());

  for (int i = 0; i < 70; ++i) host.click(brake, 1);
  host.on_key_event(70001, 5);
  EXPECT_EQ(records.of(brake).sent.size(), host::CallRecords::kSentKept);
  EXPECT_EQ(records.of(brake).sent.back(),
            (host::KeyEvent{key_event::kParkingBrakeHandle, 0}));  // the brake handle
  EXPECT_TRUE(records.of(trim).sent.empty());
}

TEST(CallRecords, KeepWhatEachRectanglesLastClickSent) {
  host::CallRecords records;
  host::Host host(host_test::options(false));
  host.set_call_observer(&records);
  host::Gauge& brake = host.load("Veltrix_parkbrake");
  host.start();
  host.cycle();
  EXPECT_TRUE(records.of(brake).clicked.empty()) << "not clicked yet";
  host.click(brake, 1);
  const Box& box = brake.children[0]->box;
  ASSERT_TRUE(host.click_at(brake, box.x + 1, box.y + 1));
  const std::vector<host::KeyEvent> last{{key_event::kParkingBrakeHandle, 0}};
  EXPECT_EQ(records.of(brake).clicked.at(1), last) << "the last click's events, not every click's";
  host.on_key_event(70001, 5);  // outside any click
  EXPECT_EQ(records.of(brake).clicked.at(1), last);
  host.kill();
}

// The overlay of a layer as the session hands it out, as a picture.
std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> overlay_picture(
    const host::live::OverlayPicture& overlay) {
  struct Reading {
    const std::string& png;
    size_t at = 0;
  } reading{overlay.png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reading*>(closure);
        if (r->png.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->png.data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reading);
  return {s, cairo_surface_destroy};
}

// The parking brake's overlay at 250,10 of the window: drawn once a page
// asks, kept while nothing changes, drawn anew at the scale the window is
// drawn at, its click rectangle's left edge red where the window has it.
TEST(LiveSession, EachLayersOverlayIsDrawnOnceAskedAndAgainAtANewScale) {
  host::live::Session session(session_options());
  session.watch(0, 0);  // a page shows the window
  EXPECT_EQ(session.overlay(1), nullptr) << "drawn at the update after a page asked";
  session.step();
  const auto first = session.overlay(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(session.overlay(2), nullptr) << "an empty place has none";
  session.step();
  session.step();
  EXPECT_EQ(session.overlay(1), first) << "the same picture while the gauge and scale stand";
  session.watch(0, 2);
  session.step();
  const auto second = session.overlay(1);
  ASSERT_NE(second, nullptr);
  EXPECT_GT(second->version, first->version);
  for (const auto& overlay : {first, second}) {
    SCOPED_TRACE(overlay->scale);
    const auto picture = overlay_picture(*overlay);
    ASSERT_EQ(cairo_surface_status(picture.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(picture.get()), overlay->width);
    const host::live::RectInfo& handle = session.places()[1].rects.at(0);  // in window pixels
    const double scale = overlay->scale;
    const int x = int(std::round(handle.x * scale)) - overlay->left;
    const int y = int(std::round((handle.y + handle.height / 2) * scale)) - overlay->top;
    cairo_surface_flush(picture.get());
    const auto* row =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture.get()) +
                                          size_t(y) * size_t(cairo_image_surface_get_stride(picture.get())));
    EXPECT_EQ(row[x], 0xFFFF3030u) << "the rectangle's left edge";
    EXPECT_EQ(row[x + 4] >> 24, 0u) << "and nothing drawn inside it";
  }
}

// The overlays, like the pictures, are drawn for the windows a page shows:
// the layout's window, and the parking brake's own window (2, its place 4).
TEST(LiveSession, OverlaysAreDrawnOnlyForTheWindowsAPageShows) {
  host::live::Session session(session_options());
  ASSERT_EQ(session.windows().at(2).gauge, 1);
  ASSERT_EQ(session.windows()[2].places, std::vector<int>{4});
  session.overlay(1);
  session.step();
  EXPECT_EQ(session.overlay(1), nullptr) << "no page shows the layout's window";
  EXPECT_EQ(session.overlay(4), nullptr) << "nor the brake's own";
  const uint64_t layout_view = session.watch(0, 0);
  session.step();
  const auto shown = session.overlay(1);
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(session.overlay(4), nullptr) << "the brake's own window is still not shown";
  session.forget(layout_view);
  session.watch(2, 0);
  session.step();
  EXPECT_NE(session.overlay(4), nullptr);
  EXPECT_EQ(session.overlay(1), shown) << "the overlay of a window no page shows stays as it was";
}

// A place whose gauge is another (a module swapped in: a new identity)
// gets its overlay drawn anew; the same gauge at the same scale does not.
TEST(OverlayPictures, DrawnAgainOnlyForAnotherGaugeOrScale) {
  host::Host host(host_test::options(false));
  host::Gauge& brake = host.load("Veltrix_parkbrake");
  host::Renderer renderer;
  host::live::OverlayPictures overlays;
  const host::Placement place{.module = "Veltrix_parkbrake", .x = 250, .y = 10};
  overlays.update(0, renderer, &brake, place, {400, 200}, 1);
  const auto first = overlays.pictures().at(0);
  ASSERT_NE(first, nullptr);
  overlays.update(0, renderer, &brake, place, {400, 200}, 1);
  EXPECT_EQ(overlays.pictures().at(0), first);
  brake.identity = host::GaugeIdentity();
  overlays.update(0, renderer, &brake, place, {400, 200}, 1);
  ASSERT_NE(overlays.pictures().at(0), first);
  EXPECT_GT(overlays.pictures().at(0)->version, first->version);
  overlays.update(0, renderer, nullptr, place, {400, 200}, 1);
  EXPECT_EQ(overlays.pictures().at(0), nullptr) << "an empty place has none";
}

// A flood of clicks and key events waits for the next update only up to the
// queue's bound; the bar's commands are kept past it, and all come out in
// the order they went in, once.
TEST(CommandQueue, DropsClicksPastItsBoundButNeverTheBarsCommands) {
  using host::live::Command;
  host::live::CommandQueue queue;
  for (int i = 0; i < int(host::live::CommandQueue::kQueued) + 10; ++i)
    queue.offer({.kind = Command::kMouse, .pointer = i});
  queue.push({.kind = Command::kPause, .flag = true});
  queue.offer({.kind = Command::kKeyEvent, .event = key_event::kParkingBrakeHandle});
  const std::vector<Command> taken = queue.take();
  ASSERT_EQ(taken.size(), host::live::CommandQueue::kQueued + 1);
  for (size_t i = 0; i + 1 < taken.size(); ++i) ASSERT_EQ(taken[i].pointer, int(i));
  EXPECT_EQ(taken.back().kind, Command::kPause);
  EXPECT_TRUE(queue.take().empty());
  queue.offer({.kind = Command::kKeyEvent, .event = key_event::kParkingBrakeHandle});
  EXPECT_EQ(queue.take().size(), 1u) << "room again once taken";
}

// The parking brake (91 x 65 at 250,10 of a 400 x 200 window) as a page
// showing its window at `scale` gets it: the picture's size, where its corner
// lies in the window drawn at that scale, and whether it came whole.
std::string brake_picture(host::live::Session& session) {
  session.step();
  const host::live::PictureVersion& image = session.snapshot()->pictures[1];
  return std::to_string(image.picture->width()) + "x" + std::to_string(image.picture->height()) + " at " +
         std::to_string(image.left) + "," + std::to_string(image.top) + " scale " +
         (std::ostringstream() << image.scale).str() + (image.patch ? " patch" : " whole");
}

TEST(LiveSession, EachWindowIsDrawnAtTheLargestScaleItsPagesAskFor) {
  host::live::Session session(session_options());
  const uint64_t unsaid = session.watch(0, 0);
  ASSERT_NE(unsaid, 0u);
  EXPECT_EQ(brake_picture(session), "91x65 at 250,10 scale 1 whole") << "no page has said: its own size";
  session.forget(unsaid);
  const uint64_t large = session.watch(0, 2), small = session.watch(0, 1.5);
  ASSERT_NE(large, 0u);
  ASSERT_NE(small, 0u);
  EXPECT_EQ(brake_picture(session), "182x130 at 500,20 scale 2 whole") << "the largest asked for, drawn anew";
  session.forget(large);
  // 250 x 1.5 = 375 and (250 + 91) x 1.5 = 511.5: the whole pixels round it.
  EXPECT_EQ(brake_picture(session), "137x98 at 375,15 scale 1.5 whole") << "the page that went is forgotten";
  session.forget(small);
  EXPECT_EQ(brake_picture(session), "137x98 at 375,15 scale 1.5 whole") << "kept while no page watches";
  const uint64_t huge = session.watch(0, 1000);
  EXPECT_EQ(brake_picture(session), "364x260 at 1000,40 scale 4 whole") << "at most the largest scale";
  session.forget(huge);
  // The brake's own window fills a screen with it: drawn larger, within the
  // pixel limit, from when a page shows it.
  const int own = session.windows()[2].places.at(0);
  ASSERT_EQ(session.windows()[2].gauge, 1);
  EXPECT_EQ(session.snapshot()->pictures[size_t(own)].picture, nullptr);
  const uint64_t screen = session.watch(2, 20);
  session.step();
  const host::live::PictureVersion& alone = session.snapshot()->pictures[size_t(own)];
  ASSERT_NE(alone.picture, nullptr);
  EXPECT_EQ(alone.scale, host::live::kMaxGaugeScale);
  EXPECT_EQ(std::make_pair(alone.picture->width(), alone.picture->height()),
            std::make_pair(91 * 16, 65 * 16));
  EXPECT_EQ(brake_picture(session), "364x260 at 1000,40 scale 4 whole") << "its window's picture as it was";
  session.forget(screen);
  // Pages that say nothing usable are not heard.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const int past = int(session.windows().size());
  for (const auto& [window, scale] : std::vector<std::pair<int, double>>{
           {past, 2}, {-1, 2}, {0, -1}, {0, kNaN}, {0, std::numeric_limits<double>::infinity()}})
    EXPECT_EQ(session.watch(window, scale), 0u) << window << " " << scale;
}

TEST(LiveSession, DrawnScaleKeepsTheWindowWithinItsLimits) {
  using host::live::drawn_scale;
  EXPECT_EQ(drawn_scale(2151 * 1093, 1.785), 1.785);
  EXPECT_EQ(drawn_scale(2151 * 1093, 0.1), host::live::kMinDrawnScale);
  EXPECT_EQ(drawn_scale(100 * 100, 9), host::live::kMaxDrawnScale);
  // A large window is drawn no larger than the pixel limit allows.
  const double scale = drawn_scale(4000 * 3000, 3);
  EXPECT_LT(scale, 3);
  EXPECT_NEAR(4000 * scale * 3000 * scale, host::kMaxPanelPixels, 1);
}

// Gauges stacked on one spot hold more pixels than their window: the
// window is drawn at the scale that keeps its layers together in the limit.
TEST(LiveSession, StackedLayersAreDrawnWithinThePanelLimit) {
  host::live::Options options = session_options();
  std::string panel = "[Window00]\nsize_mm=512,512\n";
  for (int i = 0; i < 8; ++i) panel += "gauge0" + std::to_string(i) + "=Veltrix_parkbrake, 0,0, 512,512\n";
  options.layout = host::parse_layout(panel, "stacked.cfg");
  host::live::Session session(std::move(options));
  ASSERT_NE(session.watch(0, 4), 0u);
  session.step();
  double pixels = 0;
  for (const int id : session.windows()[0].places) {
    const host::live::PictureVersion& image = session.snapshot()->pictures[size_t(id)];
    ASSERT_NE(image.picture, nullptr);
    EXPECT_NEAR(image.scale, std::sqrt(2.0) * 2, 1e-9);  // 8 x 512 x 512 at 2.83 is 16 Mi pixels
    pixels += double(image.picture->width()) * image.picture->height();
  }
  EXPECT_LE(pixels, host::kMaxPanelPixels * 1.01);  // each side rounded out to whole pixels
}

TEST(LiveSession, HeldKnobRepeatsAndSpringsBackAfterRelease) {
  host::live::Session session(session_options());
  const auto& knob = session.places()[0].rects.at(1);  // RUD knob, right half
  session.mouse(0, knob.x + 2, knob.y + 2, host::live::MouseAction::kPress, 7);
  for (int i = 0; i < 40; ++i) {
    if (i % 4 == 0) session.mouse(0, 0, 0, host::live::MouseAction::kHold, 7);
    session.step();
  }
  json r = report(session, "Veltrix_trimpanel");
  EXPECT_EQ(r["elements"][2]["value"], 2);  // still turned right after 40 updates
  EXPECT_GE(r["events"].size(), 10u);
  EXPECT_EQ(r["events"][0]["id"], key_event::kRudderTrimRight);
  session.mouse(0, 0, 0, host::live::MouseAction::kRelease, 7);
  for (int i = 0; i < 14; ++i) session.step();
  r = report(session, "Veltrix_trimpanel");
  EXPECT_EQ(r["elements"][2]["value"], 0);
}

TEST(LiveSession, HoldWithoutNewsFromItsPageEnds) {
  host::live::Session session(session_options());
  const auto& knob = session.places()[0].rects.at(1);
  session.mouse(0, knob.x + 2, knob.y + 2, host::live::MouseAction::kPress, 1);
  for (int i = 0; i < 60; ++i) session.step();  // no "hold" for over three seconds
  const size_t sent = report(session, "Veltrix_trimpanel")["events"].size();
  for (int i = 0; i < 20; ++i) session.step();
  EXPECT_EQ(report(session, "Veltrix_trimpanel")["events"].size(), sent);
}

TEST(LiveSession, ButtonClickReachesTheSimAndPowerSwitchesTheAvionics) {
  host::live::Session session(session_options());
  const auto& brake = session.places()[1].rects.at(0);
  session.mouse(0, brake.x + 5, brake.y + 5, host::live::MouseAction::kPress, 1);
  session.step();
  session.mouse(0, 0, 0, host::live::MouseAction::kRelease, 1);
  session.step();
  EXPECT_EQ(report(session, "Veltrix_parkbrake")["elements"][1]["value"], 1);  // pulled
  const auto events = session.snapshot()->events;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 65752u);
  EXPECT_EQ(events[0].role, "parking brake handle");
  session.power(false);
  session.pause(true);
  session.speed(4);
  session.step();
  EXPECT_FALSE(session.snapshot()->power);
  EXPECT_TRUE(session.snapshot()->paused);
  EXPECT_EQ(session.snapshot()->speed, 4);
  EXPECT_FALSE(session.speed(1000));
}

// --- The source of state ----------------------------------------------------------

// A source of the test's own, as a recording or another simulator would be
// one: a clock moved by advance, the parking brake's token written from its
// own state, which the brake's key event turns over, and a log of what the
// session asked of it, in order.
class BrakeSource : public host::StateSource {
 public:
  std::vector<std::string> calls;

  void restart(host::Host& /*host*/) override {
    time_ = 0;
    calls.emplace_back("restart");
  }
  void advance(host::Host& /*host*/, double seconds) override {
    time_ += seconds;
    calls.emplace_back("advance");
  }
  void write(host::Host& host) override {
    host.set_token(323, pulled_ ? 32767 : 0);
    calls.emplace_back("write");
  }
  void answer(host::Host& /*host*/, uint32_t event, int32_t value) override {
    if (event == kBrake) pulled_ = !pulled_;
    calls.push_back("answer " + std::to_string(event) + " " + std::to_string(value));
  }
  const char* role(uint32_t event) const override { return event == kBrake ? "the test's brake" : nullptr; }
  host::SourceStatus status() const override { return {time_, pulled_ ? "Parked" : "Rolling", "live"}; }
  host::SourceInfo info() const override {
    return {"brake test", "a source of the test's own", 90, {{0, "Rolling"}}};
  }

 private:
  static constexpr uint32_t kBrake = key_event::kParkingBrakeHandle;
  double time_ = 0;
  bool pulled_ = false;
};

// The session drives any source through the one interface: restart, advance
// (not while paused, by the speed over the rate), write before each cycle,
// each key event answered with its value as the module sends it, and the
// source's roles and status on the log, the inspector, the snapshot and the page.
TEST(LiveSession, ASourceOfItsOwnIsDrivenThroughTheInterfaceAlone) {
  host::live::Options options = session_options();
  auto owned = std::make_unique<BrakeSource>();
  BrakeSource& source = *owned;
  options.source = std::move(owned);
  host::live::Session session(std::move(options));
  EXPECT_EQ(source.calls, (std::vector<std::string>{"restart", "write", "advance", "write"}));
  EXPECT_EQ(session.snapshot()->source.time, 1.0 / 18);

  source.calls.clear();
  const auto& brake = session.places()[1].rects.at(0);
  session.mouse(0, brake.x + 5, brake.y + 5, host::live::MouseAction::kPress, 1);
  session.step();
  const auto events = session.snapshot()->events;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 65752u);
  EXPECT_EQ(events[0].role, "the test's brake");
  // The click is answered before the update's state is written, so the
  // gauge shows the answer in this same update.
  EXPECT_EQ(source.calls, (std::vector<std::string>{"answer 65752 " + std::to_string(events[0].value),
                                                    "advance", "write"}));
  EXPECT_EQ(session.snapshot()->tokens.at(323), 32767);
  EXPECT_EQ(session.snapshot()->source.phase, "Parked");
  EXPECT_EQ(session.snapshot()->source.connection, "live");
  EXPECT_EQ(report(session, "Veltrix_parkbrake")["elements"][1]["value"], 1);  // pulled
  EXPECT_EQ(report(session, "Veltrix_parkbrake")["events"][0]["role"], "the test's brake");

  source.calls.clear();
  session.pause(true);
  session.step();
  session.pause(false);
  session.speed(9);
  session.step();
  EXPECT_EQ(source.calls, (std::vector<std::string>{"write", "advance", "write"}));
  // Four updates at 1 (the reports' two among them), none paused, one at 9.
  EXPECT_NEAR(session.snapshot()->source.time, 4 / 18.0 + 0.5, 1e-12);
  session.restart();
  session.step();
  EXPECT_EQ(session.snapshot()->source.time, 0.5);

  // The page reads the source's status and what it is.
  host::live::Server server(session, WEB_DIR);
  const int port = server.bind("127.0.0.1", 0);
  std::thread serving([&] { server.serve(); });
  httplib::Client client("127.0.0.1", port);
  const auto state = client.Get("/api/state");
  const auto panel = client.Get("/api/panel");
  server.stop();
  serving.join();
  ASSERT_TRUE(state && panel);
  EXPECT_EQ(json::parse(state->body)["phase"], "Parked");
  EXPECT_EQ(json::parse(state->body)["feed"], "live");
  EXPECT_EQ(json::parse(panel->body)["flight"]["name"], "brake test");
  EXPECT_EQ(json::parse(panel->body)["flight"]["duration"], 90);
}

// --- HTTP --------------------------------------------------------------------------

class LiveServer : public ::testing::Test {
 protected:
  virtual const char* address() const { return "127.0.0.1"; }

  void SetUp() override {
    session_ = std::make_unique<host::live::Session>(session_options());
    server_ = std::make_unique<host::live::Server>(*session_, WEB_DIR);
    port_ = server_->bind(address(), 0);
    server_->allow_host("Panel.Local");
    session_->start();
    thread_ = std::thread([this] { server_->serve(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(5, 0);
    for (int i = 0; i < 100 && !client_->Get("/api/state"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  void TearDown() override {
    server_->stop();
    thread_.join();
    session_->stop();
  }

  int status(const std::string& path) {
    auto res = client_->Get(path);
    return res ? res->status : -1;
  }

  int post(const std::string& path, const std::string& body) {
    auto res = client_->Post(path, body, "application/json");
    return res ? res->status : -1;
  }

  // Sends raw bytes (HOST stands for the server's address) and returns the
  // status line of the answer, empty when the server closes without one or
  // gives none within two seconds.
  std::string raw(std::string request) {
    for (size_t at; (at = request.find("HOST")) != std::string::npos;)
      request.replace(at, 4, "127.0.0.1:" + std::to_string(port_));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    const timeval patience{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      (void)!write(fd, request.data(), request.size());
      char buffer[256];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) answer.assign(buffer, size_t(n));
    }
    close(fd);
    return answer.substr(0, answer.find("\r\n"));
  }

  std::unique_ptr<host::live::Session> session_;
  std::unique_ptr<host::live::Server> server_;
  std::unique_ptr<httplib::Client> client_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(LiveServer, ServesThePageThePanelAndTheState) {
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("viewer.js"), std::string::npos);
  EXPECT_EQ(status("/window/0"), 200);
  EXPECT_EQ(status("/window/1"), 404) << "a gauge's own window has its own address";
  // Each placed gauge alone, by its module's name; the window it is placed in may be named.
  for (const char* path : {"/gauge/Veltrix_parkbrake", "/gauge/Veltrix_trimpanel?window=0",
                           "/gauge/Veltrix_parkbrake?window=0&copy=1", "/gauge/Veltrix_NotBuilt"})
    EXPECT_EQ(status(path), 200) << path;
  for (const char* path :
       {"/gauge/Veltrix_NoSuch", "/gauge/Veltrix_parkbrake?window=1", "/gauge/Veltrix_parkbrake?copy=2",
        "/gauge/Veltrix_parkbrake?window=x", "/gauge/", "/gauge/..%2fweb", "/gauge/Veltrix_parkbrake/x"})
    EXPECT_EQ(status(path), 404) << path;
  EXPECT_EQ(status("/static/viewer.css"), 200);
  auto panel = client_->Get("/api/panel");
  ASSERT_TRUE(panel);
  const json p = json::parse(panel->body);
  EXPECT_EQ(p["windows"][0]["layers"].size(), 3u);
  EXPECT_NE(p["windows"][0]["layers"][2]["problem"].get<std::string>(), "");
  // The trim panel's knob and two trim switches, the brake's lone button none.
  EXPECT_EQ(p["windows"][0]["layers"][0]["knobs"],
            json::parse(R"([{"decrease": 1, "increase": 2, "axis": "x"},
      {"decrease": 3, "increase": 4, "axis": "x"}, {"decrease": 6, "increase": 5, "axis": "y"}])"));
  EXPECT_EQ(p["windows"][0]["layers"][1]["knobs"], json::array());
  // Each page's address; a gauge's own window says which gauge it shows.
  ASSERT_EQ(p["windows"].size(), 4u);
  EXPECT_EQ(p["windows"][0]["address"], "/");
  EXPECT_FALSE(p["windows"][0].contains("gauge"));
  const json& brake = p["windows"][2];
  EXPECT_EQ(brake["address"], "/gauge/Veltrix_parkbrake");
  EXPECT_EQ(brake["gauge"], json::parse(R"({"module": "Veltrix_parkbrake", "window": 0, "copy": 1})"));
  EXPECT_EQ(std::make_pair(brake["width"], brake["height"]), std::make_pair(json(91), json(65)));
  ASSERT_EQ(brake["layers"].size(), 1u);
  EXPECT_EQ(std::make_pair(brake["layers"][0]["x"], brake["layers"][0]["y"]),
            std::make_pair(json(0), json(0)));
  EXPECT_EQ(json::parse(client_->Get("/api/state")->body)["power"], true);
  EXPECT_EQ(status("/api/inspect?module=Veltrix_parkbrake"), 200);
  EXPECT_EQ(status("/api/inspect?module=Veltrix_NotBuilt"), 404);
  EXPECT_EQ(status("/api/inspect?module=../x"), 404);
}

TEST_F(LiveServer, ServesEachLayersOverlayAndWhatEachRectangleSent) {
  session_->watch(0, 0);  // a page shows the window
  const json rect = json::parse(client_->Get("/api/panel")->body)["windows"][0]["layers"][1]["rects"][0];
  EXPECT_EQ(rect["i"], 1);
  EXPECT_EQ(rect["cursor_name"], "hand");
  EXPECT_EQ(rect["flags_name"], "click");
  EXPECT_EQ(rect["event"], 0) << "its handler decides";
  auto overlay = client_->Get("/api/overlay?layer=1");
  ASSERT_TRUE(overlay);
  ASSERT_EQ(overlay->status, 200) << overlay->body;
  const json o = json::parse(overlay->body);
  EXPECT_EQ(o["id"], 1);
  EXPECT_EQ(o["scale"], 1);
  EXPECT_EQ(o["png"].get<std::string>().substr(0, 8), "iVBORw0K") << "a PNG, in base64";
  for (const char* path :
       {"/api/overlay?layer=2", "/api/overlay?layer=9", "/api/overlay?layer=x", "/api/overlay"})
    EXPECT_EQ(status(path), 404) << path;

  EXPECT_EQ(post("/api/mouse", R"({"window": 0, "x": 260, "y": 20, "action": "press", "pointer": 1})"), 200);
  json clicks;
  for (int i = 0; i < 50 && clicks.empty(); ++i) {
    auto res = client_->Get("/api/inspect?module=Veltrix_parkbrake");
    if (res && res->status == 200) clicks = json::parse(res->body)["clicks"];
    if (clicks.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(clicks.contains("1")) << clicks.dump();
  EXPECT_EQ(clicks["1"][0]["id"], key_event::kParkingBrakeHandle);
}

// The frames of a picture stream's body received so far that carry
// something: each one's head, and the pictures of its layers.
struct StreamFrame {
  json head;
  std::vector<std::string> pictures;  // by layer, in the head's order
};
std::vector<StreamFrame> stream_frames(const std::string& received) {
  std::vector<StreamFrame> frames;
  host::live::Frame frame;
  for (size_t at = 0, used = 0; host::live::read_frame(std::string_view(received).substr(at), &frame, &used);
       at += used) {
    if (frame.head.empty()) continue;
    StreamFrame read{json::parse(frame.head), {}};
    size_t offset = 0;
    for (const json& layer : read.head["layers"]) {
      const size_t bytes = layer["bytes"].get<size_t>();
      read.pictures.emplace_back(frame.body.substr(std::min(offset, frame.body.size()), bytes));
      offset += bytes;
    }
    EXPECT_EQ(offset, frame.body.size()) << "the layers take the whole body";
    frames.push_back(std::move(read));
  }
  return frames;
}

TEST_F(LiveServer, StreamSendsEachLayerAgainOnlyWhenItChanged) {
  std::string received;
  client_->Get("/api/stream?window=0", [&](const char* data, size_t size) {
    received.append(data, size);
    return stream_frames(received).size() < 3;
  });
  const std::vector<StreamFrame> list = stream_frames(received);
  ASSERT_EQ(list.size(), 3u) << received.size();
  ASSERT_EQ(list[0].head["layers"].size(), 2u);  // both drawn gauges, the missing one has none
  // Each whole picture is its pixels, deflated, of the size the head gives.
  for (size_t i = 0; i < 2; ++i) {
    const json& layer = list[0].head["layers"][i];
    EXPECT_FALSE(layer.contains("pieces"));
    const int width = layer["width"], height = layer["height"];
    EXPECT_GT(width * height, 0);
    EXPECT_EQ(host::inflate_picture(list[0].pictures[i], width, height).size(), size_t(width * height) * 4);
  }
  // Nothing moves on this panel: later updates carry the state and no picture.
  EXPECT_EQ(list[2].head["layers"].size(), 0u);
  EXPECT_GT(list[2].head["state"]["frame"], list[0].head["state"]["frame"]);
  // The layout's window and each of its three gauges' own: 0 to 3.
  EXPECT_EQ(status("/api/stream?window=4"), 404);
}

TEST_F(LiveServer, StreamDrawsTheWindowAtTheScaleItsPageAsks) {
  std::string received;
  // Up to the first whole pictures at 2.
  auto scaled = [&] {
    for (const StreamFrame& frame : stream_frames(received)) {
      if (!frame.head["layers"].empty() && frame.head["layers"][0].value("scale", 0.0) == 2)
        return frame.head;
    }
    return json();
  };
  client_->Get("/api/stream?window=0&scale=2", [&](const char* data, size_t size) {
    received.append(data, size);
    return scaled().is_null();
  });
  const json message = scaled();
  ASSERT_FALSE(message.is_null()) << received.size();
  ASSERT_EQ(message["layers"].size(), 2u);
  const json& brake = message["layers"][1];
  EXPECT_EQ(brake["id"], 1);
  EXPECT_EQ(brake["scale"], 2);
  EXPECT_EQ(brake["left"], 500);
  EXPECT_EQ(brake["top"], 20);
  for (const char* scale : {"abc", "0", "-1", "inf", "nan", "2x", ""})
    EXPECT_EQ(status(std::string("/api/stream?window=0&scale=") + scale), 400) << scale;
}

TEST_F(LiveServer, StaticFilesComeOnlyFromTheWebFolder) {
  for (const char* path :
       {"/static/../CMakeLists.txt", "/static/%2e%2e/CMakeLists.txt", "/static/..%2fCMakeLists.txt",
        "/static/%2e%2e%2f%2e%2e%2fetc%2fpasswd", "/static//etc/passwd", "/static/.hidden", "/static/",
        "/static/no_such.js", "/../../etc/passwd", "/static/viewer.css%00.png"})
    EXPECT_EQ(status(path), 404) << path;
}

TEST_F(LiveServer, BadRequestsGetA4xxAndTheServerGoesOn) {
  EXPECT_EQ(post("/api/mouse", "not json"), 400);
  EXPECT_EQ(post("/api/mouse", "[1, 2]"), 400);
  EXPECT_EQ(post("/api/mouse", R"({"window": 0, "x": 1, "y": 2, "action": "wiggle"})"), 400);
  EXPECT_EQ(post("/api/mouse", R"({"window": 0, "x": "1", "y": 2, "action": "press"})"), 400);
  EXPECT_EQ(post("/api/mouse", R"({"window": 9, "x": 1, "y": 2, "action": "press"})"), 404);
  EXPECT_EQ(post("/api/control", R"({"action": "explode"})"), 400);
  EXPECT_EQ(post("/api/control", R"({"speed": 0})"), 400);
  EXPECT_EQ(post("/api/control", R"({"power": "off"})"), 400);
  EXPECT_EQ(post("/api/control", R"({})"), 400);
  EXPECT_EQ(post("/api/mouse", std::string(20000, ' ')), 413);  // bodies are bounded
  EXPECT_EQ(status("/" + std::string(9000, 'a')), 414);         // so are paths
  EXPECT_EQ(raw("GARBAGE\r\n\r\n"), "");  // no request line at all: the connection is closed
  EXPECT_EQ(status("/api/no_such_route"), 404);
  auto plain =
      client_->Post("/api/control", R"({"action": "pause"})", "text/plain");  // as another site's form
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 415);
  EXPECT_EQ(post("/api/control", R"({"action": "pause"})"), 200);
  EXPECT_EQ(post("/api/mouse", R"({"window": 0, "x": 260, "y": 20, "action": "press", "pointer": 1})"), 200);
  EXPECT_EQ(status("/api/state"), 200);  // still serving
}

// `body` sent in chunks of a thousand bytes.
std::string chunked(const std::string& body) {
  std::string out;
  for (size_t at = 0; at < body.size(); at += 1000) out += "3e8\r\n" + body.substr(at, 1000) + "\r\n";
  return out + "0\r\n\r\n";
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(LiveServer, HostileRequestsGetA4xxOfOneLineAndTheServerGoesOn) {
  auto post_raw = [](const std::string& body) {
    return "POST /api/mouse HTTP/1.1\r\nHost: HOST\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string deep = std::string(8000, '[') + std::string(8000, ']');
  const std::pair<std::string, const char*> cases[] = {
      {"GET /api/state HTTP/1.1\r\nHost: HOST\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n",
       "HTTP/1.1 400"},
      {std::string("\x00\x01\xFF / HTTP/1.1\r\n\r\n", 19), ""},  // not HTTP: no answer
      {"GET /\r\n\r\n", "HTTP/1.1 400"},
      {"POST /api/mouse HTTP/1.1\r\nHost: HOST\r\nContent-Type: application/json\r\n"
       "Transfer-Encoding: chunked\r\n\r\nZZZ\r\n{}\r\n0\r\n\r\n",
       "HTTP/1.1 400"},
      {"DELETE /api/state HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404"},
      {"GET /api/stream?window=-1 HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404"},
      {"GET /api/stream?window=99999999999 HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404"},
      {"GET /window/99999 HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404"},
      {"GET /api/inspect?module=" + std::string(7000, 'A') + " HTTP/1.1\r\nHost: HOST\r\n\r\n",
       "HTTP/1.1 404"},
      {"GET /api/inspect?module=Veltrix_parkbrake%00 HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404"},
      {post_raw(deep), "HTTP/1.1 400"},
      // Numbers far out reach no rectangle; an absurd pointer is still a pointer.
      {post_raw(R"({"window": 0, "x": 1e308, "y": -1e308, "action": "press", "pointer": 1e300})"),
       "HTTP/1.1 200"},
      {post_raw(R"({"window": 0, "x": 1, "y": 1, "action": "press", "pointer": 99999999999999999999999})"),
       "HTTP/1.1 200"},
      {post_raw(R"({"window": 18446744073709551615, "x": 1, "y": 1, "action": "press"})"), "HTTP/1.1 404"},
      // A body in chunks is bounded as one with a length is.
      {"POST /api/control HTTP/1.1\r\nHost: HOST\r\nContent-Type: application/json\r\n"
       "Transfer-Encoding: chunked\r\n\r\n" +
           chunked(std::string(20000, '[')),
       "HTTP/1.1 413"},
      {"POST /api/control HTTP/1.1\r\nHost: HOST\r\nContent-Type: application/json\r\n"
       "Content-Length: 99999999999\r\n\r\n[[[",
       "HTTP/1.1 413"},
      // So is the number of headers, however short each is.
      {"GET /api/state HTTP/1.1\r\nHost: HOST\r\n" + repeated("X: 1\r\n", 5000) + "\r\n", "HTTP/1.1 431"},
  };
  for (const auto& [request, status] : cases)
    EXPECT_EQ(raw(request).substr(0, 12), status) << request.substr(0, 80);
  EXPECT_EQ(status("/api/state"), 200);  // still serving
}

TEST_F(LiveServer, AFloodOfClicksIsAnsweredAndLeavesTheSessionWorking) {
  // Four pages pressing and releasing as fast as they can: every request is
  // answered, the clicks beyond what one update takes are dropped, and the
  // viewer still serves and updates with its event log bounded.
  std::vector<std::thread> pages;
  std::atomic<int> answered{0};
  for (int page = 0; page < 4; ++page) {
    pages.emplace_back([&, page] {
      httplib::Client client("127.0.0.1", port_);
      for (int i = 0; i < 300; ++i) {
        const std::string body = R"({"window": 0, "x": 260, "y": 20, "action": ")" +
                                 std::string(i % 2 ? "release" : "press") + R"(", "pointer": )" +
                                 std::to_string(page) + "}";
        auto res = client.Post("/api/mouse", body, "application/json");
        if (res && res->status == 200) ++answered;
      }
    });
  }
  for (std::thread& page : pages) page.join();
  EXPECT_EQ(answered, 1200);
  const uint64_t frame = session_->snapshot()->frame;
  const auto later = session_->wait_for_frame(frame, 2000);
  EXPECT_GT(later->frame, frame);
  EXPECT_LE(later->events.size(), 200u);
  EXPECT_EQ(status("/api/state"), 200);
}

TEST_F(LiveServer, OnlyRequestsToItsOwnAddressOrAnAllowedNameAreServed) {
  EXPECT_TRUE(server_->access_key().empty());  // loopback needs no key
  const std::string port = std::to_string(port_);
  const std::pair<std::string, const char*> cases[] = {
      {"Host: 127.0.0.1:" + port, "HTTP/1.1 200"},
      {"Host: localhost:" + port, "HTTP/1.1 200"},
      {"Host: LocalHost:" + port, "HTTP/1.1 200"},
      {"Host: [::1]:" + port, "HTTP/1.1 200"},
      {"Host: panel.local", "HTTP/1.1 200"},
      {"Host: panel.local:" + port, "HTTP/1.1 200"},
      // A name made to point at this machine (DNS rebinding) is not this server.
      {"Host: rebound.example:" + port, "HTTP/1.1 403"},
      {"Host: 127.0.0.1:" + port + ".rebound.example", "HTTP/1.1 403"},
      {"Host: 127.0.0.1", "HTTP/1.1 403"},
      {"Host: 127.0.0.1:1", "HTTP/1.1 403"},
      {"Host: 127.0.0.2:" + port, "HTTP/1.1 403"},
      {"Host: panel.local:1", "HTTP/1.1 403"},
      {"X-No-Host: 1", "HTTP/1.1 403"},
  };
  for (const auto& [host, status] : cases)
    EXPECT_EQ(raw("GET /api/state HTTP/1.1\r\n" + host + "\r\n\r\n").substr(0, 12), status) << host;
  // Nor can such a page press a button.
  const std::string body = R"({"action": "pause"})";
  EXPECT_EQ(raw("POST /api/control HTTP/1.1\r\nHost: rebound.example:" + port +
                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body)
                .substr(0, 12),
            "HTTP/1.1 403");
  auto page = client_->Get("/", {{"Host", "rebound.example:" + port}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
  EXPECT_NE(json::parse(page->body)["error"].get<std::string>().find("own address"), std::string::npos);
  EXPECT_EQ(page->body.find('\n'), page->body.size() - 1);  // one line
  EXPECT_FALSE(session_->wait_for_frame(session_->snapshot()->frame, 1000)->paused);
}

// Bound to every address of the machine, so beyond loopback: the API needs the key.
class KeyedServer : public LiveServer {
 protected:
  const char* address() const override { return "0.0.0.0"; }

  int with_key(const std::string& path, const std::string& key) {
    auto res = client_->Get(path, {{"X-Panel-Key", key}});
    return res ? res->status : -1;
  }
};

TEST_F(KeyedServer, TheApiAndTheStreamNeedTheKeyThePageDoesNot) {
  const std::string key = server_->access_key();
  ASSERT_EQ(key.size(), 48u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  host::live::Server other(*session_, WEB_DIR);
  other.bind("0.0.0.0", 0);
  EXPECT_NE(other.access_key(), key);  // drawn afresh
  EXPECT_EQ(status("/"), 200);         // so that it can say how to get in
  EXPECT_EQ(status("/static/viewer.js"), 200);
  auto refused = client_->Get("/api/state");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_NE(json::parse(refused->body)["error"].get<std::string>().find("key"), std::string::npos);
  EXPECT_EQ(with_key("/api/state", key), 200);
  EXPECT_EQ(status("/api/state?key=" + key), 200);
  std::string wrong = key;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  for (const std::string& bad : {wrong, key.substr(0, 47), key + "0", std::string(), key.substr(0, 1)})
    EXPECT_EQ(with_key("/api/state", bad), 403) << bad;
  EXPECT_EQ(raw("GET /api/stream?window=0 HTTP/1.1\r\nHost: HOST\r\n\r\n").substr(0, 12), "HTTP/1.1 403");
  EXPECT_EQ(raw("GET /api/stream?window=0&key=" + key + " HTTP/1.1\r\nHost: HOST\r\n\r\n").substr(0, 12),
            "HTTP/1.1 200");
  // No button moves without it.
  auto pause = client_->Post("/api/control", R"({"action": "pause"})", "application/json");
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->status, 403);
  EXPECT_FALSE(session_->wait_for_frame(session_->snapshot()->frame, 1000)->paused);
  pause = client_->Post("/api/control", {{"X-Panel-Key", key}}, R"({"action": "pause"})", "application/json");
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->status, 200);
  EXPECT_TRUE(session_->wait_for_frame(session_->snapshot()->frame, 1000)->paused);
}

// --- The serve command -----------------------------------------------------------

struct PanelRun {
  int status;
  std::string output;  // standard error (and output), as one text
};

PanelRun run_panel(const std::string& arguments) {
  const std::string command = std::string(PANEL_BINARY) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[512];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ServeCommand, BadInputStopsItWithOneLine) {
  const std::string bad_flight = ::testing::TempDir() + "/bad_" + std::to_string(getpid()) + ".flight.json";
  FILE* file = std::fopen(bad_flight.c_str(), "w");
  std::fputs(R"({"keyframes": [{"t": 0, "tokens": {"61": "fast"}}]})", file);
  std::fclose(file);
  const std::pair<std::string, std::string> cases[] = {
      {"serve --flight " + bad_flight, "keyframe 1: token 61: bad token value \"fast\""},
      {"serve --flight /no/such.flight.json", "/no/such.flight.json: cannot read the flight file"},
      {"serve --port 70000", "--port needs a whole number from 0 to 65535"},
      {"serve --panel /no/such.cfg", "/no/such.cfg: cannot read the panel file"},
      {"serve --colour red", "unknown argument \"--colour\""},
      {"serve --bind 192.0.2.1 --port 0", "cannot listen on 192.0.2.1:0"},  // not an address of this machine
      {"serve --record /no/such/folder/r.json",
       "/no/such/folder/r.json: cannot write the recording: No such file"},
      {"serve --record /dev/null", "/dev/null: is not a regular file (a device, FIFO or socket)"},
  };
  for (const auto& [arguments, expected] : cases) {
    const PanelRun run = run_panel(arguments);
    EXPECT_EQ(run.status, 1) << arguments;
    EXPECT_NE(run.output.find(expected), std::string::npos) << arguments << ": " << run.output;
    EXPECT_EQ(run.output.find("Serving"), std::string::npos) << arguments;
  }
  std::remove(bad_flight.c_str());
}

}  // namespace

// An hour of the built-in flight at 64 times its speed, recorded: the file
// stays small, and flying it gives the gauges what the flight gave them at
// every update, within the tolerance, through five loops of the flight. The
// recording's clock runs on from the first update where the flight's starts
// over at each loop.
TEST(LiveSession, HourOfTheBuiltInFlightRecordedAndFlownAgain) {
  const std::string file = ::testing::TempDir() + "hour_" + std::to_string(getpid()) + ".flight.json";
  const std::string panel = "[Window00]\nsize_mm=100,100\ngauge00=Veltrix_parkbrake, 0,0\n";
  const int updates = int(std::ceil(3600 / (64.0 / 18)));
  std::vector<std::map<uint32_t, double>> fed;
  {
    host::live::Options options;
    options.host = host_test::options(false);
    options.layout = host::parse_layout(panel, "hour.cfg");
    options.source =
        std::make_unique<host::FlightSource>(host::flight::default_flight(), host::flight::default_path());
    options.recorder = std::make_unique<host::flight::Recorder>(file, host::flight::Recorder::Settings{});
    host::live::Session session(std::move(options));
    ASSERT_TRUE(session.speed(64));
    for (int i = 0; i < updates; ++i) {
      session.step();
      fed.push_back(session.snapshot()->tokens);
    }
    session.stop();
  }
  const auto bytes = std::filesystem::file_size(file);
  std::cout << "an hour of the built-in flight at speed 64: " << bytes << " bytes\n";
  EXPECT_LT(bytes, 512u * 1024);  // measured: 276 KB

  host::live::Options options;
  options.host = host_test::options(false);
  options.layout = host::parse_layout(panel, "hour.cfg");
  options.source = std::make_unique<host::FlightSource>(host::flight::load(file));
  host::live::Session replay(std::move(options));
  ASSERT_TRUE(replay.speed(64));
  const double loop = host::flight::default_flight().duration;
  for (size_t update = 0; update < fed.size(); ++update) {
    replay.step();
    const std::map<uint32_t, double>& flown = replay.snapshot()->tokens;
    const bool looped = double(update + 1) * 64 / 18 >= loop;
    for (const auto& [token, value] : fed[update]) {
      const bool clock = token == host::token::kSeconds || token == host::token::kLocalMinutes ||
                         token == host::token::kLocalHours || token == host::token::kZuluMinutes ||
                         token == host::token::kZuluHours;
      if (token == host::token::kUpdateCounter || (clock && looped)) continue;
      const double turn = host::flight::full_turn(token);
      const double off = turn > 0 ? std::remainder(flown.at(token) - value, turn) : flown.at(token) - value;
      ASSERT_LE(std::fabs(off), host::flight::tolerance(token) + 1e-9 * std::max(1.0, std::fabs(value)))
          << "update " << update << ", token " << token << ": " << flown.at(token) << " for " << value;
    }
  }
  std::filesystem::remove(file);
}
