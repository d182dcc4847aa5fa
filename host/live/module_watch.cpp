/*
 * Polls each watched file's stamp, starts its wait afresh at every difference and reports the file
 * once its new stamp has lasted long enough.
 */
#include "host/live/module_watch.h"

namespace host::live {

void ModuleWatch::add(const std::string& path) {
  const std::optional<FileStamp> now = file_stamp(path);
  files_.push_back({path, now, now, Clock::now()});
}

std::vector<std::string> ModuleWatch::changed(Clock::time_point now) {
  std::vector<std::string> changed;
  for (File& file : files_) {
    const std::optional<FileStamp> stamp = file_stamp(file.path);
    if (stamp != file.seen) {
      file.seen = stamp;
      file.since = now;
    }
    // Put back to its known stamp, a file is not reported.
    if (!stamp || stamp == file.known || now - file.since < quiet_) continue;
    file.known = stamp;
    changed.push_back(file.path);
  }
  return changed;
}

}  // namespace host::live
