// The bindings file of encoders and button boxes: what it may hold, each
// fault told with the binding at fault, and its bindings as the page reads
// them back.
#include "host/live/bindings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using host::live::bindings_json;
using host::live::parse_bindings;
using host::live::read_bindings;

// Parsing and then writing out again is checked in one comparison, so a field lost on either side
// shows up as a difference in the text.
TEST(BindingsFile, EveryControlAndActionReadsBackAsWritten) {
  const std::string text = R"({"bindings": [
    {"key": "KeyH", "knob": "Veltrix_Autopilot", "rect": 13, "steps": 1},
    {"key": "BracketRight", "knob": "pointer", "steps": -2},
    {"gamepad": 1, "button": 4, "click": "Brimhaven_Radiostack", "rect": 8},
    {"axis": 1, "direction": -1, "knob": "pointer", "steps": 1},
    {"button": 0, "event": 65791},
    {"key": "F5", "event": 65842, "value": 3}]})";
  // The comparison is of exact text, so it also fixes the order of the fields and the spacing; the
  // line breaks of the input are not kept.
  EXPECT_EQ(bindings_json(parse_bindings(text, "b.json")),
            R"({"bindings": [{"key": "KeyH", "knob": "Veltrix_Autopilot", "rect": 13, "steps": 1}, )"
            R"({"key": "BracketRight", "knob": "pointer", "steps": -2}, )"
            R"({"gamepad": 1, "button": 4, "click": "Brimhaven_Radiostack", "rect": 8}, )"
            R"({"axis": 1, "direction": -1, "knob": "pointer", "steps": 1}, )"
            R"({"button": 0, "event": 65791, "value": 0}, {"key": "F5", "event": 65842, "value": 3}]})");
  // An empty list is a valid file, not a fault.
  EXPECT_EQ(bindings_json(parse_bindings(R"({"bindings": []})", "b.json")), R"({"bindings": []})");
}

TEST(BindingsFile, FaultsNameTheFileAndTheBinding) {
  const struct {
    const char* text;
    // The whole message, starting with the file name passed to the parser. Bindings count from 1,
    // so a fault in the second entry says "binding 2". The byte of a JSON fault counts from 1 too:
    // the first text is 14 characters long and breaks off, which is reported at byte 15.
    const char* error;
  } cases[] = {
      {"{\"bindings\": [", "b.json: not JSON (at byte 15)"},
      {"[]", "b.json: a bindings file is {\"bindings\": [...]}"},
      {R"({"bindings": [], "more": 1})", "b.json: a bindings file is {\"bindings\": [...]}"},
      {R"({"bindings": [3]})", "b.json: binding 1: a binding is an object"},
      {R"({"bindings": [{"key": "KeyA", "knob": "pointer", "step": 1}]})",
       "b.json: binding 1: unknown field \"step\""},
      {R"({"bindings": [{"knob": "pointer", "steps": 1}]})",
       "b.json: binding 1: give one control: \"key\", \"button\" or \"axis\""},
      {R"({"bindings": [{"key": "KeyA", "button": 1, "knob": "pointer", "steps": 1}]})",
       "b.json: binding 1: give one control: \"key\", \"button\" or \"axis\""},
      {R"({"bindings": [{"key": "Key A", "knob": "pointer", "steps": 1}]})",
       "b.json: binding 1: \"key\" must be a key's code, as \"KeyH\", \"ArrowUp\" or \"F5\""},
      {R"({"bindings": [{"button": 64, "knob": "pointer", "steps": 1}]})",
       "b.json: binding 1: \"button\" must be a whole number from 0 to 63"},
      {R"({"bindings": [{"axis": 0, "knob": "pointer", "steps": 1}]})",
       "b.json: binding 1: an axis needs \"direction\": 1 or -1"},
      {R"({"bindings": [{"axis": 0, "direction": 0, "knob": "pointer", "steps": 1}]})",
       "b.json: binding 1: \"direction\" must be 1 or -1"},
      {R"({"bindings": [{"key": "KeyA", "knob": "pointer", "steps": 1}, {"key": "KeyB"}]})",
       "b.json: binding 2: give one action: \"knob\", \"click\" or \"event\""},
      {R"({"bindings": [{"key": "KeyA", "knob": "../x", "rect": 1, "steps": 1}]})",
       "b.json: binding 1: \"knob\" must name a module (letters, digits, '_' and '-')"},
      {R"({"bindings": [{"key": "KeyA", "knob": "Veltrix_Autopilot", "steps": 1}]})",
       "b.json: binding 1: a module's knob needs \"rect\", one of its halves"},
      {R"({"bindings": [{"key": "KeyA", "knob": "pointer", "steps": 0}]})",
       "b.json: binding 1: \"steps\" must not be 0"},
      {R"({"bindings": [{"key": "KeyA", "knob": "pointer", "steps": 1.5}]})",
       "b.json: binding 1: \"steps\" must be a whole number from -100 to 100"},
      {R"({"bindings": [{"key": "KeyA", "click": "Brimhaven_Radiostack", "rect": 8, "steps": 1}]})",
       "b.json: binding 1: \"click\" takes no \"steps\""},
      {R"({"bindings": [{"key": "KeyA", "click": "Brimhaven_Radiostack", "rect": 0}]})",
       "b.json: binding 1: \"rect\" must be a whole number from 1 to 1000"},
      {R"({"bindings": [{"key": "KeyA", "event": 12345}]})",
       "b.json: binding 1: \"event\" must be a key event of the panel (key_event_table.cpp)"},
      {R"({"bindings": [{"key": "KeyA", "event": -65791}]})",
       "b.json: binding 1: \"event\" must be a key event of the panel (key_event_table.cpp)"},
  };
  for (const auto& c : cases) {
    try {
      parse_bindings(c.text, "b.json");
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const std::runtime_error& e) {
      // An exception of another type is not caught here and fails the test.
      EXPECT_EQ(std::string(e.what()), c.error) << c.text;
    }
  }
}

TEST(BindingsFile, SizeAndCountAreBounded) {
  std::string many = R"({"bindings": [)";
  // Runs up to and including the limit, which makes one binding too many; only the first goes
  // without a leading comma.
  for (size_t i = 0; i <= host::live::kBindingsLimit; ++i)
    many += std::string(i ? "," : "") + R"({"button": 1, "knob": "pointer", "steps": 1})";
  many += "]}";
  // Keeps the text below the file's size limit, so that its size cannot be the reason it is
  // refused.
  ASSERT_LT(many.size(), host::live::kBindingsFileLimit);
  EXPECT_THROW(parse_bindings(many, "b.json"), std::runtime_error);

  const auto path = std::filesystem::temp_directory_path() / "bindings_test_large.json";
  {
    // The inner block closes the stream, so the whole file is written out before it is read.
    std::ofstream out(path);
    // Blanks between the list and the closing brace are legal JSON, which leaves the size as the
    // only fault: 15 bytes, the padding and 1 more come to the limit plus 16.
    out << R"({"bindings": [])" << std::string(host::live::kBindingsFileLimit, ' ') << "}";
  }
  try {
    read_bindings(path.string());
    ADD_FAILURE() << "a file past the limit was read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), path.string() + ": larger than 64 KiB");
  }
  // Neither check above leaves the test when it fails, so the file is removed then too.
  std::filesystem::remove(path);
  // A file that cannot be opened throws; it does not count as an empty list.
  EXPECT_THROW(read_bindings("/nonexistent/bindings.json"), std::runtime_error);
}

TEST(BindingsFile, TheSampleUnderPanelsReads) {
  // A fault in the sample would throw and fail the test by itself; the check adds that it holds at
  // least one binding. PROJECT_DIR must be a string literal, as it is joined to the path at
  // compile time.
  EXPECT_FALSE(read_bindings(PROJECT_DIR "/panels/bindings.json").empty());
}

}  // namespace
