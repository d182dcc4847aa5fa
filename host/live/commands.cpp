/*
 * Collects commands under a mutex and hands them over in whole batches.
 */
#include "host/live/commands.h"

namespace host::live {

void CommandQueue::offer(const Command& command) {
  std::lock_guard lock(mutex_);
  // Pushed commands count towards the limit too, though push itself never checks it.
  if (commands_.size() < kQueued) commands_.push_back(command);
}

void CommandQueue::push(const Command& command) {
  std::lock_guard lock(mutex_);
  commands_.push_back(command);
}

std::vector<Command> CommandQueue::take() {
  std::vector<Command> commands;
  std::lock_guard lock(mutex_);
  commands.swap(commands_);
  return commands;
}

}  // namespace host::live
