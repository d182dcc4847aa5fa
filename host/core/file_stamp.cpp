/*
 * Turns a single stat call into a file's stamp.
 */
#include "host/core/file_stamp.h"

#include <sys/stat.h>

namespace host {

std::optional<FileStamp> file_stamp(const std::string& path) {
  struct stat about {};
  // Any failure of stat ends here, not just a missing file.
  if (::stat(path.c_str(), &about) != 0) return std::nullopt;
  // 2 s and 5 ns become 2000000005.
  return FileStamp{
      .device = about.st_dev,
      .inode = about.st_ino,
      .size = static_cast<int64_t>(about.st_size),
      .modified_ns = static_cast<int64_t>(about.st_mtim.tv_sec) * 1000000000 + about.st_mtim.tv_nsec};
}

}  // namespace host
