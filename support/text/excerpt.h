// Echoing what a user wrote in a one-line error message: a module name, a
// value or a line of a file may be any size and hold any bytes, so messages
// show a readable excerpt of it instead of the whole.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace host {

// `text` with bytes outside printable ASCII written as \xNN, cut after
// `limit` characters of that with "..." and the full length in bytes.
inline std::string excerpt(std::string_view text, size_t limit = 80) {
  std::string shown;
  size_t used = 0;
  for (; used < text.size() && shown.size() < limit; ++used) {
    const auto byte = static_cast<unsigned char>(text[used]);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  if (used < text.size()) shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

}  // namespace host
