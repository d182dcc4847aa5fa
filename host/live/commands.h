// What the pages hand in: clicks, held buttons and the bar's commands,
// queued by any thread and carried out by the cycle thread at the start of
// the next update.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace host::live {

enum class MouseAction { kPress, kHold, kRelease };

struct Command {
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

class CommandQueue {
 public:
  // A click or a key event: a flood of them waits for the next update, and
  // past kQueued, they are dropped.
  void offer(const Command& command);
  // One of the bar's commands, always kept.
  void push(const Command& command);
  // The commands queued since the last call, in order.
  std::vector<Command> take();

  static constexpr size_t kQueued = 256;

 private:
  std::mutex mutex_;
  std::vector<Command> commands_;
};

}  // namespace host::live
