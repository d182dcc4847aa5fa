// Reading a file a user names (a flight, a scenario, a panel layout) within
// a size limit, whatever it turns out to be: a regular file is measured
// before a byte is read, and a stream (a pipe, standard input, a device such
// as /dev/zero) is read no further than one byte past the limit.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Which files a reader takes: any but a folder (a scenario on standard
// input), or regular files only, opened without waiting (a file a program
// is handed by another, where a FIFO in its place would hold the open
// until a writer came).
enum class FileKinds { kFilesAndStreams, kRegularOnly };

// The whole file at `path` into `text`; false, with why in `error` (one
// phrase without the file's name: the system's reason, "it is a folder",
// "it is not a regular file (…)" or "it is larger than 16 MiB"), for a file
// that cannot be opened or read, one of a kind not taken, or one larger
// than `limit` bytes.
bool read_bounded_file(const std::string& path, uint64_t limit, std::string* text, std::string* error,
                       FileKinds kinds = FileKinds::kFilesAndStreams);

// "16 MiB", "512 KiB", or a number of bytes.
std::string size_text(uint64_t bytes);

}  // namespace host
