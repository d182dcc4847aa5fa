// The session's cycle-thread records, shared by the files that make up
// host::live::Session: the commands handed in, the held buttons, and the
// drawing of the gauges' pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/drawing/gauge_layer.h"
#include "host/drawing/render.h"
#include "host/live/live.h"

namespace host::live {

struct Session::Command {
  enum Kind { kMouse, kPause, kRestart, kPower, kSpeed, kKeyEvent } kind;
  int window = 0;
  double x = 0, y = 0;
  MouseAction action = MouseAction::kPress;
  int pointer = 0;
  bool flag = false;
  double number = 0;
  uint32_t event = 0;  // kKeyEvent: the event and its value
  int32_t value = 0;
};

struct Session::Hold {
  int pointer;
  Gauge* gauge;
  int x, y;  // gauge pixels
  uint64_t next_repeat;
  uint64_t expires;
};

struct Session::Drawing {
  Renderer renderer;
  // By placed gauge id: the layer each gauge is drawn in from frame to
  // frame, and the version of its picture handed out.
  std::vector<std::unique_ptr<GaugeLayer>> gauge_layers;
  std::vector<PictureVersion> versions;
  std::vector<double> scales;       // by window: the scale its pictures are drawn at
  std::vector<bool> shown;          // by window: whether a page shows it
  uint64_t views = 0;               // the newest view heard of
  std::vector<unsigned char> packed_pixels;  // where patches are packed
};

}  // namespace host::live
