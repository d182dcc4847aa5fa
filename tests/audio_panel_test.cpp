// What the speaker plays from the tokens the gauges are fed: the marker
// beacon and each selected receiver's ident, only with navigation power and
// a signal, and the autopilot's disconnect alert.
#include "host/sources/audio_panel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/core/token_table.h"
#include "host/live/json_view.h"
#include "support/units/radio_words.h"

namespace {

namespace token = host::token;
using host::audio::DisconnectAlert;
using host::audio::heard;
using Tokens = std::map<uint32_t, double>;

// Tuned to the bay's stations, each received, every audio button off.
Tokens tuned() {
  return {{token::kNavigationPower, 1}, {token::kNav1Active, host::radio::frequency_word(113.00)},
          {token::kNav1Signal, 1},      {token::kNav2Active, host::radio::frequency_word(114.50)},
          {token::kNav2Signal, 1},      {token::kAdfFrequency, host::radio::adf_word(345)},
          {token::kAdfReception, 1}};
}

Tokens with(Tokens tokens, const Tokens& changes) {
  for (const auto& [t, v] : changes) tokens[t] = v;
  return tokens;
}

TEST(AudioPanel, WhatEachSettingPlays) {
  const struct {
    const char* what;
    Tokens tokens;
    const char* heard;
  } cases[] = {
      {"all buttons off", with(tuned(), {{token::kMarkerBeacon, 1}}),
       R"({"marker": 0, "idents": [], "alert": false})"},
      {"MKR over each marker", with(tuned(), {{token::kAudioMarker, 1}, {token::kMarkerBeacon, 2}}),
       R"({"marker": 2, "idents": [], "alert": false})"},
      {"MKR with no marker below", with(tuned(), {{token::kAudioMarker, 1}, {token::kMarkerBeacon, 0}}),
       R"({"marker": 0, "idents": [], "alert": false})"},
      {"a marker value no beacon has", with(tuned(), {{token::kAudioMarker, 1}, {token::kMarkerBeacon, 4}}),
       R"({"marker": 0, "idents": [], "alert": false})"},
      {"every receiver selected",
       with(tuned(),
            {{token::kAudioNav1, 1}, {token::kAudioNav2, 1}, {token::kAudioDme, 1}, {token::kAudioAdf, 1}}),
       R"({"marker": 0, "idents": [{"receiver": "NAV1", "ident": "BAY"}, {"receiver": "NAV2", "ident": "WES"}, )"
       R"({"receiver": "DME", "ident": "BAY"}, {"receiver": "ADF", "ident": "BY"}], "alert": false})"},
      {"the ILS's ident and its DME's",
       with(tuned(), {{token::kNav1Active, host::radio::frequency_word(110.90)},
                      {token::kAudioNav1, 1},
                      {token::kAudioDme, 1}}),
       R"({"marker": 0, "idents": [{"receiver": "NAV1", "ident": "IBAY"}, {"receiver": "DME", "ident": "IBAY"}], "alert": false})"},
      {"NAV 1 out of range: no signal, neither it nor its DME",
       with(tuned(), {{token::kNav1Signal, 0}, {token::kAudioNav1, 1}, {token::kAudioDme, 1}}),
       R"({"marker": 0, "idents": [], "alert": false})"},
      {"NAV 2 on a channel no station sends on",
       with(tuned(), {{token::kNav2Active, host::radio::frequency_word(116.00)}, {token::kAudioNav2, 1}}),
       R"({"marker": 0, "idents": [], "alert": false})"},
      {"the ADF on the NDB's kilohertz a thousand up",
       with(tuned(), {{token::kAdfFrequencyExtension, 0x100}, {token::kAudioAdf, 1}}),
       R"({"marker": 0, "idents": [], "alert": false})"},
      {"no navigation power",
       with(tuned(), {{token::kNavigationPower, 0},
                      {token::kAudioMarker, 1},
                      {token::kMarkerBeacon, 1},
                      {token::kAudioNav1, 1}}),
       R"({"marker": 0, "idents": [], "alert": false})"},
  };
  // As the page reads it, from the server's view.
  for (const auto& c : cases)
    EXPECT_EQ(host::live::view::heard(heard(c.tokens)), host::live::view::Json::parse(c.heard)) << c.what;
}

// Sounds for its two seconds from the update the autopilot lets go, and
// only then: not while engaged, not when it was never engaged.
TEST(AudioPanel, DisconnectAlertSoundsWhenTheAutopilotLetsGo) {
  const Tokens off{{token::kAutopilotEngaged, 0}}, on{{token::kAutopilotEngaged, 1}};
  DisconnectAlert alert;
  EXPECT_FALSE(alert.update(off, 0.5));
  EXPECT_FALSE(alert.update(on, 0.5));
  EXPECT_FALSE(alert.update(on, 0.5));
  EXPECT_TRUE(alert.update(off, 0.5));  // let go
  EXPECT_TRUE(alert.update(off, 0.5));
  EXPECT_TRUE(alert.update(off, 0.5));
  EXPECT_TRUE(alert.update(off, 0.5));
  EXPECT_FALSE(alert.update(off, 0.5));  // two seconds on
  EXPECT_FALSE(alert.update(on, 0.5));
  alert.reset();  // a restart lets the autopilot go unheard
  EXPECT_FALSE(alert.update(off, 0.5));
}

}  // namespace
