/*
 * Both functions reduce JSON trouble to short text through excerpt, which escapes and cuts it.
 */
#include "support/json/json_message.h"

#include "support/text/excerpt.h"

namespace host {

std::string shown_json(const nlohmann::json& value) {
  if (value.is_structured()) {
    // Looking one level down is enough: without nested children, dump recurses no deeper than
    // that.
    for (const nlohmann::json& item : value) {
      if (item.is_structured()) return value.is_array() ? "a nested list" : "a nested object";
    }
  }
  return excerpt(value.dump());
}

std::string json_parse_error(const nlohmann::json::exception& error) {
  std::string reason = error.what();
  if (auto tag = reason.find("] "); tag != std::string::npos) reason = reason.substr(tag + 2);
  const std::string last_read = "; last read: '";
  const auto at = reason.find(last_read);
  if (at == std::string::npos) return excerpt(reason, 200);
  std::string token = reason.substr(at + last_read.size());
  // The closing quote is taken off before the cut and added back after it, so a shortened token
  // still ends quoted.
  if (!token.empty() && token.back() == '\'') token.pop_back();
  return excerpt(reason.substr(0, at), 200) + last_read + excerpt(token, 40) + "'";
}

}  // namespace host
