// What tells one version of a file from the next without reading it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The file's device, inode, size and modification time: a file written
// again, or another file renamed in its place, has another stamp.
struct FileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` (a link followed); none when there is no such file.
std::optional<FileStamp> file_stamp(const std::string& path);

}  // namespace host
