#include "support/json/json_reader.h"

#include <utility>
#include <vector>

#include "support/json/json_message.h"
#include "support/text/excerpt.h"

namespace host {

namespace {

using nlohmann::json;

// Builds the document from the parser's events, the way the library's own
// builder does, with the two checks added. Its own callback builder instead
// looks through the whole parent at the end of every object, which makes a
// long list of objects take time in the square of its length.
class StrictBuilder {
 public:
  explicit StrictBuilder(json* root) : root_(*root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(json::number_integer_t value) { return put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return put(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return put(value); }
  bool string(json::string_t& value) { return put(std::move(value)); }
  bool binary(json::binary_t& value) { return put(json::binary(std::move(value))); }
  bool start_object(size_t) { return open(json::object()); }
  bool start_array(size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    Level& level = levels_.back();
    if (level.value->contains(name))
      throw JsonReadError("key " + shown_json(name) + " is given twice" +
                              (levels_.size() > 1 ? " in " + excerpt(pointer(), 80) : ""),
                          false);
    level.key = std::move(name);
    return true;
  }

  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& error) {
    throw JsonReadError(json_parse_error(error), true);
  }

 private:
  // An open list or object, and the key its next member goes under.
  struct Level {
    json* value;
    std::string key;
  };

  // Where the next value goes. A list's earlier items and an object's other
  // members stay where they are: only the last item of a list moves, and
  // only once it is closed.
  json& next_place() {
    if (levels_.empty()) return root_;  // the document itself
    Level& level = levels_.back();
    if (level.value->is_array()) return level.value->emplace_back();
    return (*level.value)[level.key];
  }

  bool put(json value) {
    next_place() = std::move(value);
    return true;
  }

  bool open(json empty) {
    if (levels_.size() >= kJsonDepthLimit)
      throw JsonReadError("lists and objects are nested more than " + std::to_string(kJsonDepthLimit) +
                              " deep, at " + excerpt(pointer(), 80),
                          false);
    json& place = next_place();
    place = std::move(empty);
    levels_.push_back({&place, {}});
    return true;
  }

  bool close() {
    levels_.pop_back();
    return true;
  }

  // The place being read, as a JSON pointer ("/keyframes/2/tokens").
  std::string pointer() const {
    std::string at;
    for (size_t i = 0; i + 1 < levels_.size(); ++i) {
      const Level& level = levels_[i];
      at += "/" + (level.value->is_array() ? std::to_string(level.value->size() - 1) : level.key);
    }
    return at;
  }

  json& root_;
  std::vector<Level> levels_;
};

}  // namespace

json read_json(const std::string& text) {
  json root;
  StrictBuilder builder(&root);
  json::sax_parse(text, &builder);
  return root;
}

}  // namespace host
