// Noticing the panel's module files replaced on disk (a gauge rebuilt while
// the panel flies), for `panel serve --watch`.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/core/file_stamp.h"

namespace host::live {

// Polls the stamps (device, inode, size, modification time) of the files it
// watches, a stat call each: cheap enough at every update for a panel's
// sixteen files, and it sees a file replaced however it is replaced (written
// in place, renamed over, or the target of a link rebuilt), where a watch of
// the folder's events would miss the last. A file that changed is reported
// once it has held still for kQuiet, so that one caught while its linker
// still writes it is taken whole; a file that is gone is reported when it is
// back and still. The time comes from the caller at each poll, so that a
// test can hand it any time it likes.
class ModuleWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kQuiet = std::chrono::milliseconds(250);

  // `quiet`: how long a changed file must hold still to be reported.
  explicit ModuleWatch(Clock::duration quiet = kQuiet) : quiet_(quiet) {}

  // Watches `path` from the state it is in now.
  void add(const std::string& path);
  // The watched files that changed since they were added or last reported
  // and have held still since, each reported once per change.
  std::vector<std::string> changed(Clock::time_point now);

 private:
  struct File {
    std::string path;
    std::optional<FileStamp> known;  // as last reported (or added)
    std::optional<FileStamp> seen;   // as the last poll found it
    Clock::time_point since;         // when the last poll's stamp was first seen
  };
  Clock::duration quiet_;
  std::vector<File> files_;
};

}  // namespace host::live
