// Reading the JSON a user writes (flights, scenarios) strictly and within
// bounds: a key given twice in one object is refused (a plain parse keeps
// the last one silently), and so is nesting deeper than any file of ours
// needs (each level costs memory, and a hostile file may nest millions deep).
// Time and memory grow in step with the text.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace host {

constexpr size_t kJsonDepthLimit = 64;  // lists and objects inside one another

// The reader's refusal, as one line without the file's name.
struct JsonReadError : std::runtime_error {
  JsonReadError(const std::string& what, bool syntax) : std::runtime_error(what), syntax(syntax) {}
  bool syntax;  // the text is no JSON at all (the message is the parser's)
};

// The text as JSON; throws JsonReadError.
nlohmann::json read_json(const std::string& text);

}  // namespace host
