// Base64 for the pictures the page is sent inside JSON text.
#pragma once

#include <string>

namespace host::live {

// Appends `bytes` in base64 to `out`, in place: a gauge's picture may be as
// large as the panel, and is not copied once more to be sent.
void append_base64(const std::string& bytes, std::string& out);

}  // namespace host::live
