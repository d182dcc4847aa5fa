#include "module_watch.h"

#include <sys/stat.h>

namespace host::live {

std::optional<ModuleWatch::Stamp> ModuleWatch::stamp_of(const std::string& path) {
  struct stat about {};
  if (::stat(path.c_str(), &about) != 0) return std::nullopt;
  return Stamp{
      .device = about.st_dev,
      .inode = about.st_ino,
      .size = static_cast<int64_t>(about.st_size),
      .modified_ns = static_cast<int64_t>(about.st_mtim.tv_sec) * 1000000000 + about.st_mtim.tv_nsec};
}

void ModuleWatch::add(const std::string& path) {
  const std::optional<Stamp> now = stamp_of(path);
  files_.push_back({path, now, now, Clock::now()});
}

std::vector<std::string> ModuleWatch::changed(Clock::time_point now) {
  std::vector<std::string> changed;
  for (File& file : files_) {
    const std::optional<Stamp> stamp = stamp_of(file.path);
    if (stamp != file.seen) {
      file.seen = stamp;
      file.since = now;
    }
    if (!stamp || stamp == file.known || now - file.since < kQuiet) continue;
    file.known = stamp;
    changed.push_back(file.path);
  }
  return changed;
}

}  // namespace host::live
