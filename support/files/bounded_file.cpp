/*
 * Opens a path, judges it by its descriptor, then reads it in blocks under a byte limit. Every
 * check after the open only records a reason, so control reaches the single close before success
 * or failure is reported.
 */
#include "support/files/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

std::string size_text(uint64_t bytes) {
  // Only exact multiples get a unit, so no size is rounded: 1572864 gives "1536 KiB" and 1500
  // stays "1500 bytes".
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1 << 10) && bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

bool read_bounded_file(const std::string& path, uint64_t limit, std::string* text, std::string* error,
                       FileKinds kinds) {
  text->clear();
  const auto failed = [&](const std::string& why) {
    *error = why;
    text->clear();
    // Clearing alone may keep the capacity, which can be as large as the limit.
    text->shrink_to_fit();
    return false;
  };
  const auto system_error = [] { return std::string(std::strerror(errno)); };
  const bool regular_only = kinds == FileKinds::kRegularOnly;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
  if (fd < 0) return failed(system_error());
  struct stat about {};
  std::string why;
  if (fstat(fd, &about) != 0) {
    why = system_error();
  } else if (S_ISDIR(about.st_mode)) {
    why = "it is a folder";
  } else if (regular_only && !S_ISREG(about.st_mode)) {
    why = "it is not a regular file (a FIFO, a device or a socket)";
  } else if (S_ISREG(about.st_mode) && uint64_t(about.st_size) > limit) {
    why = "it is larger than " + size_text(limit) + " (" + std::to_string(about.st_size) + " bytes)";
  } else if (S_ISREG(about.st_mode)) {
    text->reserve(size_t(about.st_size));
  }
  // A reason found above skips the loop. The size is tested after each append, because streams
  // have no size beforehand and a file may grow, so the text passes the limit by at most one
  // block.
  for (char block[64 * 1024]; why.empty();) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) why = system_error();
    if (got <= 0) break;
    text->append(block, size_t(got));
    if (text->size() > limit) why = "it is larger than " + size_text(limit);
  }
  ::close(fd);
  if (!why.empty()) return failed(why);
  return true;
}

}  // namespace host
