// The scenario runner and the panel command: the dump and describe formats,
// and one clear error with a non-zero exit for every kind of bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "host/scenario/scenario.h"
#include "tests/host_test_support.h"

using host_test::options;

namespace {

// What one run of the panel command left behind. The status stays -1 when there is no ordinary
// exit status to report, so it cannot be mistaken for success.
struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, not as an error, so tests that expect
// output must check for its text.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The process id keeps test processes running side by side out of each other's files. Within one
// process the same name gives the same path, which lets a test name a file it has not written.
std::filesystem::path temp_path(const std::string& name) {
  return std::filesystem::path(::testing::TempDir()) / ("panel_" + std::to_string(getpid()) + "_" + name);
}

// Replaces a file of the same name. The unnamed stream closes at the end of its statement, so the
// text is on disk before a command is started on it.
std::filesystem::path write_temp(const std::string& name, const std::string& text) {
  auto path = temp_path(name);
  std::ofstream(path) << text;
  return path;
}

// Runs the built panel command with `args`.
Output panel(const std::string& args) {
  // std::system hands back a status and no text, so both streams are sent to files and read
  // afterwards. The two paths are the same for each call, so calls must not overlap.
  const auto out = temp_path("stdout");
  const auto err = temp_path("stderr");
  // The arguments go to the shell unquoted and are split at spaces, so paths given to panel() must
  // hold no spaces or shell characters. Standard input is /dev/null, so a command that reads it
  // meets the end at once instead of waiting.
  const std::string command =
      std::string(PANEL_BINARY) + " " + args + " >" + out.string() + " 2>" + err.string() + " </dev/null";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code; WEXITSTATUS has a meaning only when
  // WIFEXITED holds. The members are initialized in order, and the files are read here before they
  // are removed below.
  Output result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

const std::string kFixtures = FIXTURES_DIR;

// A scenario driving the probe fixture through every kind of element.
const char* const kProbeScenario = R"({
  "modules": ["Test_probe"],
  "steps": [
    {"set": {"23": "0x1800", "561": 0.1, "562": "nan", "564": "-inf", "903": 1}},
    {"cycle": 2},
    {"click": {"module": "Test_probe", "rect": 2, "repeats": 1}},
    {"named": {"probe_word": -7}},
    {"cycle": 1},
    {"dump": "probe \"quoted\""},
    {"click_at": {"module": "Test_probe", "x": 10, "y": 59}},
    {"dump": "second"}
  ]
})";

// Compares two whole dump lines, spacing and field order included, so any change of the format
// shows here. The set values come back in the elements: 0x1800 is 6144, in the text of element 7
// and the value of element 12, and probe_word is -7 in element 10.
TEST(Scenario, DumpLinesInTheScenarioFormat) {
  host::HostOptions o = options();
  // The probe is among the fixtures, not in the gauges folder the options normally name.
  o.gauges_dir = kFixtures;
  std::ostringstream out;
  host::run_scenario(kProbeScenario, o, out);
  // Not-a-number and the infinities are no JSON numbers, so the dump writes them as strings.
  // Element 7 is an ordinary literal among raw ones because raw strings do not interpret \xC2\xB0,
  // the UTF-8 bytes of the degree sign.
  const std::string elements =
      R"([{"i": 1, "kind": "static", "hidden": false, "bright": false}, )"
      R"({"i": 2, "kind": "icon", "hidden": false, "bright": false, "value": 1}, )"
      R"({"i": 3, "kind": "needle", "hidden": false, "bright": false, "value": "nan"}, )"
      R"({"i": 4, "kind": "slider", "hidden": false, "bright": false, "x": 1, "y": 2}, )"
      R"({"i": 5, "kind": "sprite", "hidden": false, "bright": false, "x": 3, "y": 4, "rot": 5}, )"
      R"({"i": 6, "kind": "moving", "hidden": false, "bright": false, "x": 6, "y": "-inf"}, )"
      "{\"i\": 7, \"kind\": \"string\", \"hidden\": false, \"bright\": false, \"text\": \"6144\xC2\xB0\"}, "
      R"({"i": 8, "kind": "icon", "hidden": true, "bright": true, "value": 1}, )"
      R"({"i": 9, "kind": "icon", "hidden": false, "bright": false, "value": 6}, )"
      R"({"i": 10, "kind": "icon", "hidden": false, "bright": false, "value": -7}, )"
      R"({"i": 11, "kind": "icon", "hidden": false, "bright": false, "value": 1}, )"
      R"({"i": 12, "kind": "icon", "hidden": false, "bright": false, "value": 6144}, )"
      R"({"i": 13, "kind": "icon", "hidden": false, "bright": false, "value": 0}, )"
      R"({"i": 14, "kind": "icon", "hidden": false, "bright": false, "value": 0.1}])";
  // Both lines share the same elements, since no cycle runs between the dumps. The events differ
  // because a dump takes those sent since the one before. "repeats": 1 is the press and one
  // repeat, so two events of rectangle 2. The point (10, 59) lies in the last row of rectangle 1,
  // whose box starts at y 20 and is 40 high.
  const std::string expected =
      R"({"label": "probe \"quoted\"", "gauges": {"Test_probe": )" + elements +
      R"(}, "events": [[70002, -2], [70002, -2]], "named": {"probe_word": -7}, "sound": {"terminate_calls": 0}})"
      "\n" +
      R"({"label": "second", "gauges": {"Test_probe": )" + elements +
      R"(}, "events": [[70001, 1]], "named": {"probe_word": -7}, "sound": {"terminate_calls": 0}})"
      "\n";
  EXPECT_EQ(out.str(), expected);
}

TEST(Scenario, NumbersReadBackExactly) {
  host::HostOptions o = options();
  o.gauges_dir = kFixtures;
  // Fractions without an exact binary form, very small and very large numbers, and whole ones, so
  // both the plain and the exponent form of printing are used.
  for (double value : {0.1, 1.0 / 3, 527.6, -2.5e-300, 1e21, 123456789012.0, 2.0}) {
    std::ostringstream value_text;
    // Seventeen significant digits identify any double, so the scenario hands the host exactly
    // this value and a difference found below comes from the host's reading or printing.
    value_text.precision(17);
    value_text << value;
    std::ostringstream out;
    host::run_scenario(R"({"modules": ["Test_probe"], "steps": [{"set": {"561": )" + value_text.str() +
                           R"(}}, {"cycle": 1}, {"dump": ""}]})",
                       o, out);
    const std::string line = out.str();
    // Element 14 shows token 561. The search goes by its full beginning, because other icons in
    // the line have a "value" field too.
    const auto at = line.find(R"({"i": 14, "kind": "icon", "hidden": false, "bright": false, "value": )");
    ASSERT_NE(at, std::string::npos);
    // The 9 is the length of "value": with its quotes, the colon and the space, so start is the
    // first character of the number. The number runs up to the closing brace of the element.
    const auto start = line.find("\"value\": ", at) + 9;
    const std::string printed = line.substr(start, line.find('}', start) - start);
    // Exact equality on purpose: a dump that lost the last bit would pass a comparison with a
    // tolerance.
    EXPECT_EQ(std::stod(printed), value) << printed;
    // For 0.1 the 17-digit text is 0.10000000000000001, and the dump must not be longer than that.
    // For 1e21 the limit is the five characters of 1e+21, so printing all the zeros would fail.
    EXPECT_LE(printed.size(), value_text.str().size()) << printed;  // the shortest form
  }
}

// Runs the same steps with the two switches given and then left out. Together the runs show the
// defaults: sound on, so the service call is counted, and sim off, so the click does not change
// the brake.
TEST(Scenario, SoundAndSimSwitches) {
  std::ostringstream out;
  host::run_scenario(R"({"modules": ["Veltrix_parkbrake"], "sound": false, "sim": true, "steps": [
      {"click": {"module": "Veltrix_parkbrake", "rect": 1}}, {"cycle": 1},
      {"service": {"module": "Veltrix_parkbrake", "id": 12}}, {"dump": "a"}]})",
                     options(), out);
  // The closing brackets in the searched text tie the value to the last element of the last gauge,
  // which here is the brake's icon.
  EXPECT_NE(out.str().find(R"("value": 1}]})"), std::string::npos) << out.str();  // the sim pulled the brake
  EXPECT_NE(out.str().find(R"("sound": {"terminate_calls": 0}})"), std::string::npos) << out.str();
  // Empties the stream before the second run. Otherwise the first run's line would still be there,
  // and the searches could find their text in it.
  out.str("");
  host::run_scenario(R"({"modules": ["Veltrix_parkbrake"], "steps": [
      {"click": {"module": "Veltrix_parkbrake", "rect": 1}}, {"cycle": 1},
      {"service": {"module": "Veltrix_parkbrake", "id": 12}}, {"dump": "a"}]})",
                     options(), out);
  EXPECT_NE(out.str().find(R"("value": 0}]})"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(R"("sound": {"terminate_calls": 1}})"), std::string::npos) << out.str();
}

// Each case gives a scenario and the start of its error. The rules checked for each: one line,
// under 300 characters however long the input is, and no dump printed, even when a valid dump step
// stands before the bad one.
TEST(Scenario, BadInputIsRefusedBeforeAnythingRuns) {
  struct Case {
    const char* scenario;
    const char* message;  // the start of the error
  };
  // Names and values echoed in a message are cut to a readable length.
  const std::string long_name = R"({"modules": [")" + std::string(100000, 'A') + R"("]})";
  // The quoted digits stand where a token value belongs. The message may show their beginning but
  // not four million of them.
  const std::string long_value =
      R"({"modules": [], "steps": [{"set": {"769": ")" + std::string(4000000, '9') + R"("}}]})";
  // Nesting a million deep is refused by the reader; a value nested a
  // little is named, not echoed. And text the parser stops in, which its
  // message would echo whole (a 4 MB string, bytes that are not UTF-8).
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  // The nesting is refused at a fixed depth of 64 instead of being followed down, and the place is
  // given as a shortened path and not as the nested text.
  const std::string deep_module = R"({"modules": [)" + deep + "]}";
  // The 14 characters up to and including the opening quote, plus four million letters, put the
  // end of the text at column 4000015, the column in the expected message.
  const std::string unterminated = R"({"modules": [")" + std::string(4000000, 'A');
  // Messages are compared by their beginning, so a case may stop where the rest does not matter.
  // Steps count from 1, as do rectangles. The cases hold pointers into the long strings above, so
  // those must stay alive and unchanged while the table is used. 0x1FFFFFFFF is refused because it
  // needs 33 bits.
  const Case cases[] = {
      {R"({"modules": ["Veltrix_parkbrake"], "steps": [{"cycle": 1},)", "malformed JSON: "},
      {deep_module.c_str(), "scenario: lists and objects are nested more than 64 deep, at /modules/0/0/0"},
      {R"({"modules": [[["A"]]]})",
       "scenario: \"modules\" must be a list of module names, not a nested list"},
      {R"({"modules": [], "steps": [{"set": {"769": [[1]]}}]})",
       "step 1 (set): bad token value for token 769: a nested list is not a number"},
      {R"({"modules": [], "steps": [{"cycle": [[1]]}]})",
       "step 1 (cycle): the cycle count must be a whole number from 0 to 1000000, not a nested"},
      // A key given twice: the parser alone would keep the last one.
      {R"({"modules": [], "steps": [{"set": {"769": 1, "561": 2, "769": 3}}]})",
       "scenario: key \"769\" is given twice in /steps/0/set"},
      {unterminated.c_str(),
       "malformed JSON: parse error at line 1, column 4000015: syntax error while parsing value - invalid "
       "string: missing closing quote; last read: '\"AAAA"},
      {"{\"modules\": [\"\xFF\xFE\"]}",
       "malformed JSON: parse error at line 1, column 15: syntax error while "
       "parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\\xFF'"},
      {R"({"modules": [], "steps": [{"cycle": 1e400}]})", "malformed JSON: number overflow parsing '1e400'"},
      {R"({"modules": [], "steps": [{"cycle": 1000001}]})",
       "step 1 (cycle): the cycle count must be a whole number from 0 to 1000000, not 1000001"},
      {R"({"modules": [], "steps": [{"cycle": 2147483647}]})", "step 1 (cycle): the cycle count must be"},
      {R"({"modules": [], "steps": [{"set": {"769": 1e308}}, {"cycle": 1e308}]})",
       "step 2 (cycle): the cycle count must be a whole number from 0 to 1000000, not 1e+308"},
      {R"({"modules": ["Veltrix_trimpanel"], "steps": [{"click": {"module": "Veltrix_trimpanel", "rect": 1, "repeats": 2147483647}}]})",
       "step 1 (click): \"repeats\" must be a whole number from 0 to 10000, not 2147483647"},
      {long_name.c_str(), "modules: bad module name \"AAAA"},
      {long_value.c_str(), "step 1 (set): bad token value for token 769: bad token value \"9999"},
      {R"([1, 2])", "scenario: expected a JSON object"},
      {R"({"steps": []})", "scenario: missing field \"modules\""},
      {R"({"modules": "Veltrix_parkbrake"})", "scenario: \"modules\" must be a list"},
      {R"({"modules": [], "sim": 1})", "scenario: \"sim\" must be true or false"},
      {R"({"modules": [], "speed": 2})", "scenario: unknown field \"speed\""},
      {R"({"modules": ["Veltrix_parkbrake"], "steps": [{"dump": "a"}, {"jump": 1}]})",
       "step 2 (jump): unknown step \"jump\""},
      {R"({"modules": [], "steps": [{"cycle": 1, "dump": "a"}]})",
       "step 1: a step is an object with one field"},
      {R"({"modules": ["Veltrix_Nope"], "steps": []})", "unknown module \"Veltrix_Nope\": no file "},
      {R"({"modules": ["../gauges/Veltrix_parkbrake"]})", "modules: bad module name"},
      {R"({"modules": ["Veltrix_parkbrake", "Veltrix_parkbrake"]})",
       "modules: module Veltrix_parkbrake is loaded"},
      {R"({"modules": ["Veltrix_parkbrake"], "steps": [{"click": {"module": "Veltrix_waterrudder", "rect": 1}}]})",
       "step 1 (click): unknown module \"Veltrix_waterrudder\": it is not among the scenario's modules"},
      {R"({"modules": ["Veltrix_parkbrake"], "steps": [{"dump": "a"}, {"click": {"module": "Veltrix_parkbrake", "rect": 2}}]})",
       "step 2 (click): rect 2 is out of range: Veltrix_parkbrake has 1 click rectangle"},
      {R"({"modules": ["Veltrix_parkbrake"], "steps": [{"click": {"module": "Veltrix_parkbrake", "rect": 0}}]})",
       "step 1 (click): rect 0 is out of range"},
      {R"({"modules": ["Veltrix_Background"], "steps": [{"click": {"module": "Veltrix_Background", "rect": 1}}]})",
       "step 1 (click): rect 1 is out of range: Veltrix_Background has 0 click rectangles"},
      {R"({"modules": ["Veltrix_parkbrake"], "steps": [{"click": {"module": "Veltrix_parkbrake", "rect": 1, "repeats": -1}}]})",
       "step 1 (click): \"repeats\" must be a whole number from 0"},
      {R"({"modules": ["Veltrix_parkbrake"], "steps": [{"click": {"module": "Veltrix_parkbrake", "rec": 1}}]})",
       "step 1 (click): unknown field \"rec\""},
      {R"({"modules": [], "steps": [{"set": {"769": "fast"}}]})",
       "step 1 (set): bad token value for token 769: "},
      {R"({"modules": [], "steps": [{"set": {"769": true}}]})",
       "step 1 (set): bad token value for token 769: "},
      {R"({"modules": [], "steps": [{"set": {"769": "0x1FFFFFFFF"}}]})",
       "step 1 (set): bad token value for token 769"},
      // Numbers are JSON numbers; only the four special forms are strings.
      {R"({"modules": [], "steps": [{"set": {"769": "1.5"}}]})",
       "step 1 (set): bad token value for token 769: bad token value \"1.5\""},
      {R"({"modules": [], "description": 5})", "scenario: \"description\" must be a string"},
      {R"({"modules": [], "steps": [{"set": {"23": 1.5}}]})",
       "step 1 (set): bad token value for token 23: it is a 32-bit"},
      {R"({"modules": [], "steps": [{"set": {"23": "nan"}}]})",
       "step 1 (set): bad token value for token 23: it is a 32-bit"},
      {R"({"modules": [], "steps": [{"set": {"speed": 1}}]})", "step 1 (set): bad token number \"speed\""},
      {R"({"modules": [], "steps": [{"set": {"0": 1}}]})", "step 1 (set): bad token number \"0\""},
      {R"({"modules": [], "steps": [{"named": {"testbutton": 1.5}}]})",
       "step 1 (named): named variable \"testbutton\" must be a whole number"},
      {R"({"modules": [], "steps": [{"cycle": -1}]})",
       "step 1 (cycle): the cycle count must be a whole number from 0"},
      {R"({"modules": [], "steps": [{"cycle": "3"}]})",
       "step 1 (cycle): the cycle count must be a whole number"},
      {R"({"modules": [], "steps": [{"dump": 3}]})", "step 1 (dump): \"dump\" takes a label string"},
      {R"({"modules": ["Veltrix_parkbrake"], "steps": [{"service": {"module": "Veltrix_parkbrake"}}]})",
       "step 1 (service): missing field \"id\""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    try {
      host::run_scenario(c.scenario, options(), out);
      // ADD_FAILURE records the failure and goes on, so one accepted scenario does not hide the
      // results of the cases after it.
      ADD_FAILURE() << "accepted: " << c.scenario;
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(c.message, 0), 0U) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
      // Guards the cutting of echoed input: a message that repeated a long name or value whole
      // would be thousands of characters long.
      EXPECT_LT(message.size(), 300U) << message;
    }
    // The stream must be untouched. The case with a dump as step 1 and an unknown step 2 shows
    // that the steps are checked as a whole before the first one runs.
    EXPECT_EQ(out.str(), "") << c.scenario;
  }
}

// The counterpart of the refusals above: named variables are registered by the modules, so this
// name is found missing when its step runs and not in the check before it. The steps before it
// have then already had their effect.
TEST(Scenario, UnknownNamedVariableStopsTheRunWithItsStep) {
  std::ostringstream out;
  try {
    host::run_scenario(
        R"({"modules": ["Veltrix_parkbrake"], "steps": [{"dump": "a"}, {"named": {"testbutton": 1}}, {"dump": "b"}]})",
        options(), out);
    ADD_FAILURE() << "accepted";
  } catch (const host::UsageError& error) {
    EXPECT_STREQ(error.what(), "step 2 (named): no module registered the named variable \"testbutton\"");
  }
  const std::string printed = out.str();
  // One line end means one dump: "a" was printed before the failing step, and "b" after it was not
  // reached.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);  // only the dump before it
}

TEST(PanelCommand, RunPrintsOneLinePerDump) {
  // Token 323 is set before the cycle, so the parking brake's icon shows 1 in both dumps; nothing
  // changes between them but the label.
  const auto file = write_temp("good.json", R"({"modules": ["Veltrix_parkbrake", "Veltrix_waterrudder"],
      "steps": [{"set": {"323": 25001}}, {"cycle": 1}, {"dump": "one"}, {"dump": "two"}]})");
  const Output run = panel("run " + file.string());
  EXPECT_EQ(run.status, 0);
  // A successful run leaves standard error empty, so a script can treat text there as a problem.
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  // An ASSERT, since the checks below index two lines.
  ASSERT_EQ(all.size(), 2U) << run.out;
  EXPECT_EQ(all[0].rfind(R"({"label": "one", "gauges": {"Veltrix_parkbrake": [)", 0), 0U) << all[0];
  EXPECT_NE(all[0].find(R"({"i": 2, "kind": "icon", "hidden": false, "bright": false, "value": 1}])"),
            std::string::npos);
  EXPECT_EQ(all[1].rfind(R"({"label": "two", )", 0), 0U);
  std::filesystem::remove(file);
}

// Every case must give a failing status, nothing on standard output, and one line on standard
// error that begins with "panel: " and, for a scenario file, its path.
TEST(PanelCommand, BadInputGivesOneLineOnStandardErrorAndAFailingStatus) {
  const auto bad_json = write_temp("bad.json", R"({"modules": [)");
  const auto bad_step = write_temp("step.json", R"({"modules": [], "steps": [{"jump": 1}]})");
  const auto bad_rect = write_temp(
      "rect.json",
      R"({"modules": ["Veltrix_parkbrake"], "steps": [{"click": {"module": "Veltrix_parkbrake", "rect": 3}}]})");
  const auto bad_token = write_temp("token.json", R"({"modules": [], "steps": [{"set": {"769": "one"}}]})");
  const auto bad_module = write_temp("module.json", R"({"modules": ["Veltrix_Nope"]})");
  // A well-formed scenario whose module is refused. Its case points --gauges at the fixtures, and
  // the error then names two files: the scenario first and the module file after it.
  const auto refused = write_temp("refused.json", R"({"modules": ["Fixture_wrong_id"]})");
  struct Case {
    std::string args;
    std::string message;
  };
  // Paths are built when the table is, from the files written above; missing.json is deliberately
  // not written. The parent of temp_path("") is the temporary folder itself, which stands for a
  // folder given in place of a file.
  const Case cases[] = {
      {"run " + bad_json.string(), bad_json.string() + ": malformed JSON: "},
      {"run " + temp_path("missing.json").string(), temp_path("missing.json").string() + ": cannot read"},
      // A device that never ends is read no further than the limit; a folder is no scenario.
      {"run /dev/zero", "/dev/zero: cannot read the scenario file (it is larger than 16 MiB)"},
      {"run " + temp_path("").parent_path().string(),
       temp_path("").parent_path().string() + ": cannot read the scenario file (it is a folder)"},
      {"run " + bad_step.string(), bad_step.string() + ": step 1 (jump): unknown step"},
      {"run " + bad_rect.string(), bad_rect.string() + ": step 1 (click): rect 3 is out of range"},
      {"run " + bad_token.string(), bad_token.string() + ": step 1 (set): bad token value for token 769"},
      {"run " + bad_module.string(), bad_module.string() + ": unknown module \"Veltrix_Nope\""},
      {"--gauges " + kFixtures + " run " + refused.string(),
       refused.string() + ": " + kFixtures + "/Fixture_wrong_id.so: not a gauge module: module id 0x12"},
      {"run", "usage: panel run SCENARIO.json"},
      {"fly", "unknown command \"fly\""},
      {"describe Veltrix_Nope", "unknown module \"Veltrix_Nope\""},
      {"--gauges " + kFixtures + " describe Fixture_two_gauges",
       kFixtures + "/Fixture_two_gauges.so: not a gauge"},
  };
  for (const Case& c : cases) {
    const Output run = panel(c.args);
    EXPECT_NE(run.status, 0) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err.rfind("panel: " + c.message, 0), 0U) << c.args << "\n" << run.err;
    // The line end is counted as well, so a message without one fails just as a message of two
    // lines does.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  for (const auto& file : {bad_json, bad_step, bad_rect, bad_token, bad_module, refused})
    std::filesystem::remove(file);
}

// The help lists every option of every command, one line each under the
// command, and the usage line names it; each command reads exactly the
// options its help lists (it refuses to start otherwise), so an unknown
// argument is the error a command with options gives.
TEST(PanelCommand, HelpListsEveryOptionACommandReads) {
  // The command list is read out of the help text instead of being repeated here, so a new command
  // or option is checked without a change to this test, as long as the help keeps its layout.
  const Output help = panel("--help");
  ASSERT_EQ(help.status, 0) << help.err;
  struct Listed {
    std::string name;
    std::string usage;
    std::vector<std::string> options;
  };
  std::vector<Listed> commands;
  std::istringstream lines(help.out);
  // Stops at the heading of the options that go before the command; they would otherwise be
  // credited to the last command in the list.
  for (std::string line; std::getline(lines, line) && line != "before the command:";) {
    if (line.starts_with("panel ")) {
      // The name starts after the 6 characters of "panel ". In "panel run SCENARIO.json" the next
      // space is at 9, so three characters are taken: "run". If no space follows, the length is
      // huge and substr takes the rest of the line.
      const size_t name_end = line.find(' ', 6);
      commands.push_back({line.substr(6, name_end - 6), line, {}});
    } else if (line.starts_with("    --") && !commands.empty()) {
      // Skips the four spaces of the indent and takes the text up to the next space. In "
      // --feed X" that space is at 10, which gives the six characters of --feed.
      commands.back().options.push_back(line.substr(4, line.find(' ', 4) - 4));
    }
  }
  // Without this a change in the layout of the help could leave the list short or empty, and the
  // loops below would pass without checking anything.
  ASSERT_GE(commands.size(), 6U) << help.out;
  std::vector<std::string> listed;
  for (const Listed& command : commands) {
    for (const std::string& option : command.options) {
      EXPECT_NE(command.usage.find(option), std::string::npos) << command.usage << " leaves out " << option;
      listed.push_back(command.name + " " + option);
    }
    // Commands without options are not started: the error expected below is the one given by a
    // command that has some.
    if (command.options.empty()) continue;
    // The unknown option must be refused before the command begins its work. panel() waits for the
    // command to end, so one that went on running would hold up the test.
    const Output run = panel(command.name + " --no-such-option");
    EXPECT_EQ(run.status, 1) << command.name;
    EXPECT_EQ(run.err.rfind("panel: unknown argument \"--no-such-option\" (usage: panel " + command.name, 0),
              0U)
        << run.err;
  }
  // Known options looked up by name, to prove that the reading above finds real entries under the
  // right command.
  for (const char* option : {"serve --feed", "serve --record", "serve --rate", "serve --allow-host",
                             "render --scale", "render --scenario", "bench --frames"})
    EXPECT_TRUE(std::ranges::find(listed, option) != listed.end()) << option;
}

// check-flight: a consistent flight passes with status 0; a broken one lists
// each finding with its time and fails; a file it cannot read is one line.
TEST(PanelCommand, CheckFlightListsWhatBreaksAndFails) {
  const Output built_in = panel("check-flight");
  EXPECT_EQ(built_in.status, 0) << built_in.out;
  // Just the beginning is compared, because the length of the built-in flight follows.
  EXPECT_EQ(built_in.out.rfind("the built-in flight: consistent over its ", 0), 0U) << built_in.out;
  // One keyframe holds for the full 20 s, so the altitude stays at 1000 while a vertical speed of
  // 10 is claimed, and the altimeter reads 1000 on the water. That makes two contradictions, and
  // the summary counts two findings.
  const auto broken = write_temp("broken.flight.json", R"({"duration": 20, "keyframes": [
      {"t": 0, "tokens": {"74": 1000, "556": 10}, "set": {"60": 1}}]})");
  const Output run = panel("check-flight " + broken.string());
  EXPECT_EQ(run.status, 1);
  // The findings are expected on standard output, with the indent and the time of each, while the
  // status is 1. A flight that cannot be read goes to standard error instead.
  EXPECT_NE(
      run.out.find("    0.5 s  vertical speed: vertical speed 10.0 ft/s, the altitude changes 0.0 ft/s\n"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("    0.5 s  altimeter: on the water the altimeter reads 1000 ft"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(broken.string() + ": 2 findings over its 20 s\n"), std::string::npos) << run.out;
  const Output missing = panel("check-flight " + temp_path("missing.flight.json").string());
  EXPECT_EQ(missing.status, 1);
  // Compared whole, including the system's own text for a missing file and the single line end.
  EXPECT_EQ(missing.err, "panel: " + temp_path("missing.flight.json").string() +
                             ": cannot read the flight file (No such file or directory)\n");
  std::filesystem::remove(broken);
}

// The full output is compared for two modules, so the layout, the order of the fields and the
// numbering from 1 are fixed here. A rebuilt gauge with other bitmaps or boxes needs these texts
// changed with it.
TEST(PanelCommand, DescribeARealModule) {
  const Output run = panel("describe Veltrix_parkbrake");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, R"({"name": "Veltrix_parkbrake",
 "tooltip": "Parking Brake",
 "vars": [323],
 "elements": [
  {"i": 1, "kind": "static", "bitmap": 256, "x": 0, "y": 0},
  {"i": 2, "kind": "icon", "bitmap": 4352, "x": 0, "y": 0, "frames": 2}
 ],
 "rects": [
  {"i": 1, "box": [7, 6, 73, 54], "cursor": 5, "flags": 536870912}
 ]}
)");
  // An icon with its own source token shows the icon fields only.
  const Output rudder = panel("describe Veltrix_waterrudder");
  EXPECT_EQ(rudder.status, 0);
  // The list of vars is empty here although the gauge has an icon with a value: the icon's token
  // belongs to the element and is not listed among the module's variables.
  EXPECT_EQ(rudder.out, R"({"name": "Veltrix_waterrudder",
 "tooltip": "Water Rudder",
 "vars": [],
 "elements": [
  {"i": 1, "kind": "static", "bitmap": 4864, "x": 0, "y": 0},
  {"i": 2, "kind": "icon", "bitmap": 8192, "x": 0, "y": 0, "frames": 2}
 ],
 "rects": [
  {"i": 1, "box": [1, 0, 26, 37], "cursor": 5, "flags": 536870912}
 ]}
)");
  // The background shows the two empty forms: a module without a tooltip gives null, not an empty
  // string, and one without rectangles gives an empty list on one line.
  const Output background = panel("describe Veltrix_Background");
  EXPECT_NE(background.out.find(R"("tooltip": null)"), std::string::npos) << background.out;
  EXPECT_NE(background.out.find(R"("rects": []})"), std::string::npos) << background.out;
}

TEST(PanelCommand, DescribeEveryKindOfElement) {
  // fixture() gives a path, so this also shows that describe takes a module file directly and not
  // just a name from the gauges folder.
  const Output run = panel("describe " + host_test::fixture("Test_probe"));
  EXPECT_EQ(run.status, 0) << run.err;
  // Elements 8 to 14 are described alike and differ in their number, so their seven lines are
  // generated. Each begins with the comma and line end that close the line before it, which is why
  // the text before them ends without a comma.
  std::string icons;
  for (int i = 8; i <= 14; ++i)
    icons += ",\n  {\"i\": " + std::to_string(i) +
             R"(, "kind": "icon", "bitmap": 1792, "x": 0, "y": 0, "frames": 2})";
  // Each kind shows its own fields: a needle its table, a slider and a sprite their scale, a
  // moving image its ranges, a string its box and font with a null bitmap. The probe also serves
  // the dump test, so a change to its elements alters both expected texts.
  EXPECT_EQ(run.out, R"({"name": "Test_probe",
 "tooltip": "Probe",
 "vars": [23, 561, 0],
 "elements": [
  {"i": 1, "kind": "static", "bitmap": 256, "x": 0, "y": 0},
  {"i": 2, "kind": "icon", "bitmap": 512, "x": 0, "y": 0, "frames": 2},
  {"i": 3, "kind": "needle", "bitmap": 768, "x": 50, "y": 50, "offset": [5, 2], "table": [[10, 50, 0], [90, 50, 100]]},
  {"i": 4, "kind": "slider", "bitmap": 1024, "x": 1, "y": 2, "scale": [0.5, -2]},
  {"i": 5, "kind": "sprite", "bitmap": 1280, "x": 3, "y": 4, "offset": [20, 30], "scale": [1, 2, 0.25]},
  {"i": 6, "kind": "moving", "bitmap": 1536, "x": 5, "y": 6, "range_x": [0, 0], "range_y": [100, -100]},
  {"i": 7, "kind": "string", "bitmap": null, "x": 7, "y": 8, "box": [95, 20], "font": "Quartz", "weight": 400, "color": 65535})" +
                         icons + R"(
 ],
 "rects": [
  {"i": 1, "box": [10, 20, 30, 40], "cursor": 5, "flags": 536870912},
  {"i": 2, "box": [40, 20, 10, 10], "cursor": 1, "flags": 538968064},
  {"i": 3, "box": [15, 25, 5, 5], "cursor": 2, "flags": 536870912},
  {"i": 4, "box": [100, 100, 10, 10], "cursor": 0, "flags": 536870912}
 ]}
)");
}

}  // namespace

// The autopilot panel's HDG button (its rectangle, 1-based) and, by chain
// position, its heading bug readout and the lights of the modes below.
constexpr int kHdgButton = 14;
// Element positions count from 1, like the rectangles, but in a list of their own: the button's 14
// and the readout's 15 are not neighbours.
constexpr int kBugReadout = 15;
constexpr int kFdLight = 2, kHdgLight = 6;
// Pairs of an element position and the name used for it in a test's result. The result lists the
// lit names in this order.
constexpr std::pair<int, const char*> kLights[] = {{2, "FD"}, {3, "AP"}, {5, "NAV"}, {6, "HDG"}, {9, "LVL"}};

// A scenario's flight plays as the page plays it: in the air a press on the
// autopilot takes the script over, so that its later selections are not
// written and the flight model flies the mode the pilot selected; on the
// water the script plays on.
TEST(Scenario, APressInTheAirTakesTheFlightOver) {
  // The two cases differ in the value given to token 60 and in nothing else, so the different
  // outcome comes from being in the air or on the water.
  struct Case {
    const char* what;
    int on_water;
    bool taken_over;
  };
  for (const Case& c : {Case{"in the air", 0, true}, Case{"on the water", 1, false}}) {
    // Cruising east at 3000 ft with the bug on the heading; the script turns
    // south and sets the bug to 270 at 10 s.
    const auto flight = write_temp("cruise.flight.json", R"({"keyframes": [
        {"t": 0, "tokens": {"61": 150, "64": 0.235, "800": 9, "74": 3000, "556": 0, "84": 90},
         "set": {"60": )" + std::to_string(c.on_water) + R"(, "769": 1, "107": 90, "109": 3000}},
        {"t": 10, "set": {"107": 270}},
        {"t": 20, "tokens": {"84": 180}}, {"t": 30}]})");
    std::ostringstream out;
    // The kept form of the run hands back the host after the last step, so the test can read
    // tokens and elements that a dump would give as text. The press comes at 2 s, well before the
    // script's new bug at 10 s, and the run ends at 12 s.
    const std::unique_ptr<host::Host> host = host::run_scenario_kept(
        R"({"modules": ["Veltrix_Autopilot"], "flight": ")" + flight.string() + R"(", "sim": true,
            "steps": [{"fly": 2}, {"click": {"module": "Veltrix_Autopilot", "rect": )" +
            std::to_string(kHdgButton) + R"(}}, {"fly": 10}]})",
        options(false), nullptr, out);
    // The host owns the gauge, so this reference is good until the host is killed at the end of
    // the loop.
    host::Gauge& panel = host->gauge("Veltrix_Autopilot");
    // Either way the mode logic answers the press: HDG on the director.
    EXPECT_EQ(host_test::element(panel, kFdLight).value, 1) << c.what;
    EXPECT_EQ(host_test::element(panel, kHdgLight).value, 1) << c.what;
    const double heading = host->token(host::token::kHeading);
    if (c.taken_over) {
      EXPECT_EQ(host_test::element(panel, kBugReadout).text, "090") << "the script's bug not written";
      // The tolerance leaves room for the flight model's own small movements. It cannot hide the
      // script's turn, which at 12 s would be near 148.
      EXPECT_NEAR(heading, 90, 3) << "flown on the bug, not turned by the script";
    } else {
      EXPECT_EQ(host_test::element(panel, kBugReadout).text, "270") << "the script's bug at 10 s";
      // The turn from 90 to 180 lasts 20 s, so 12 s is 0.6 of it. A straight line would give 144,
      // outside the tolerance; the eased curve 3u²-2u³ gives 0.648, and 90 + 0.648 * 90 is 148.3.
      EXPECT_NEAR(heading, 148.3, 0.5) << "the script's turn at 12 s";
    }
    host->kill();
    std::filesystem::remove(flight);
  }
}

// The lights of a scenario's flight show what the mode logic makes of its
// selections, as on the page: with the autopilot and the director off no
// mode is lit, and the autopilot on with no lateral mode flies LVL.
TEST(Scenario, AFlightsLightsShowOneModeOfEachGroup) {
  // Two states a second apart, each sampled well inside its own stretch: the first dump is at 0.5
  // s and the second at 1.5 s, after the change at 1 s.
  const auto flight = write_temp("lights.flight.json", R"({"keyframes": [
      {"t": 0, "set": {"769": 1, "103": 0, "792": 0, "106": 1, "105": 1}},
      {"t": 1, "set": {"103": 1, "106": 0, "105": 0}}, {"t": 2}]})");
  std::ostringstream out;
  host::run_scenario(R"({"modules": ["Veltrix_Autopilot"], "flight": ")" + flight.string() + R"(",
      "steps": [{"fly": 0.5}, {"dump": "off"}, {"fly": 1}, {"dump": "on"}]})",
                     options(false), out);
  std::istringstream lines(out.str());
  // Gives the names of the lit modes, each with a space before it, so none lit is an empty string.
  // Parsing the line also shows that a dump is valid JSON.
  const auto lit = [](const std::string& line) {
    const nlohmann::json dump = nlohmann::json::parse(line);
    std::string shown;
    // Positions in kLights count from 1 and JSON lists from 0, so FD at 2 is read from index 1.
    for (const auto& [element, name] : kLights)
      if (dump["gauges"]["Veltrix_Autopilot"][element - 1]["value"] == 1) shown += std::string(" ") + name;
    return shown;
  };
  std::string off, on;
  // Both lines must be there before they are parsed: parsing an empty string would throw, and the
  // output would not be shown.
  ASSERT_TRUE(std::getline(lines, off) && std::getline(lines, on)) << out.str();
  // The script sets the HDG and NAV selections to 1 at the start, so copying the selections
  // straight to the lights would show two modes here.
  EXPECT_EQ(lit(off), "") << "the script's HDG and NAV with the autopilot and the director off";
  EXPECT_EQ(lit(on), " AP LVL");
  std::filesystem::remove(flight);
}

// A scenario flown from a recording: "fly" plays its tokens and selections
// update by update, and with "expect_events" the key events the gauges send
// must be the recording's, in order, every one of them up to where the
// scenario flies.
TEST(Scenario, FliesARecordingAndExpectsItsKeyEvents) {
  // The brake pulled at the start; the pilot's click at 2 s, and the brake
  // released by the simulator's answer an update later.
  const auto recording = write_temp("brake.flight.json", R"({"keyframes": [
      {"t": 0, "tokens": {"61": 0}, "set": {"323": 32767}},
      {"t": 2, "events": [[65752, 0]]},
      {"t": 2.05, "set": {"323": 0}},
      {"t": 4, "tokens": {"61": 20}}]})");
  // The flight is given by its bare file name; the scenario is written to the same folder. The
  // text stops inside the list of steps, so each case supplies its steps and the closing brackets.
  const std::string head = R"({"modules": ["Veltrix_parkbrake"], "flight": ")" +
                           recording.filename().string() + R"(", "expect_events": true, "steps": [)";
  struct Case {
    const char* steps;
    const char* error;  // empty: the run passes
  };
  // The recording expects one event, at 2 s. The first case clicks exactly then and flies on; the
  // second clicks twice, so its step 3 sends one too many; the third flies past without a click;
  // the last ends at 1 s, before the event is due. A surplus event is reported at its step, a
  // missing one at the end for the whole scenario.
  const Case cases[] = {
      {R"({"fly": 1}, {"dump": "pulled"}, {"fly": 1}, {"click": {"module": "Veltrix_parkbrake", "rect": 1}},
          {"fly": 1}, {"dump": "released"}, {"fly": "end"}]})",
       ""},
      {R"({"fly": 2}, {"click": {"module": "Veltrix_parkbrake", "rect": 1}},
          {"click": {"module": "Veltrix_parkbrake", "rect": 1}}]})",
       "step 3 (click): the gauges sent key event 65752 = 0 at 2 s of the flight, and the flight has no "
       "more"},
      {R"({"fly": 3}]})",
       "scenario: the flight's key event 65752 = 0 at 2 s of the flight was not sent (0 of its 1 were)"},
      {R"({"fly": 1}]})", ""},  // not flown to the click yet
  };
  for (const Case& c : cases) {
    const auto file = write_temp("flown.json", head + c.steps);
    const Output run = panel("run " + file.string());
    // Tests the first character: an empty error text marks a case that must pass.
    if (*c.error == 0) {
      EXPECT_EQ(run.status, 0) << c.steps << ": " << run.err;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.status, 0) << c.steps;
      // The whole text is compared, so a second message or an extra line would fail the case.
      EXPECT_EQ(run.err, "panel: " + file.string() + ": " + c.error + "\n") << c.steps;
    }
    // Picks out the case with the two dumps by its label; the others print none, and there would
    // be no lines to read.
    if (std::string(c.steps).find("released") != std::string::npos) {
      std::istringstream lines(run.out);
      std::string pulled, released;
      std::getline(lines, pulled);
      std::getline(lines, released);
      EXPECT_NE(pulled.find(R"("kind": "icon", "hidden": false, "bright": false, "value": 1})"),
                std::string::npos)
          << pulled;
      // The second dump is taken at 3 s, after the recording has released the brake at 2.05 s. The
      // click by itself is not what changes the value: the recording plays the simulator's answer.
      EXPECT_NE(released.find(R"("kind": "icon", "hidden": false, "bright": false, "value": 0})"),
                std::string::npos)
          << released;
    }
    std::filesystem::remove(file);
  }
  // A fly step needs a flight, and a flight that cannot be read is named.
  const auto no_flight = write_temp("no_flight.json", R"({"modules": [], "steps": [{"fly": 1}]})");
  // The list of modules is empty, so the missing flight is the one thing wrong. The error comes
  // from the step that needs a flight; a scenario without "fly" may leave it out.
  EXPECT_EQ(panel("run " + no_flight.string()).err,
            "panel: " + no_flight.string() +
                ": step 1 (fly): \"fly\" plays the scenario's \"flight\", and it names none\n");
  const auto missing =
      write_temp("missing.json", R"({"modules": [], "flight": "nowhere.json", "steps": []})");
  // Here no step flies, and the flight is still read and reported: naming a file that cannot be
  // read is an error in itself.
  EXPECT_NE(panel("run " + missing.string()).err.find("flight: "), std::string::npos);
  std::filesystem::remove(no_flight);
  std::filesystem::remove(missing);
  std::filesystem::remove(recording);
}
