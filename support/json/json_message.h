// Echoing JSON that a user wrote (a scenario, a flight, a request body) in a
// one-line message: values and parser messages cut to a readable excerpt.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace host {

// `value` as a message shows it: its text cut to a readable length (bytes
// outside printable ASCII escaped). A list or object that holds further
// lists or objects is named instead ("a nested list"): writing out a value
// nested a million deep would take the whole stack.
std::string shown_json(const nlohmann::json& value);

// The parser's message without its "[json.exception...]" tag, with the text
// it last read (which may be any size and hold any bytes) cut to an excerpt.
std::string json_parse_error(const nlohmann::json::exception& error);

}  // namespace host
