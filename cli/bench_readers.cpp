/*
 * Builds synthetic texts of growing size in memory and times a reader on each beside a cheaper
 * floor for the same input. A text is made once per size, outside the timed work, so building it
 * is not measured. Both times come from timed() as medians and are appended to the caller's list
 * under the group "readers".
 */
#include "cli/bench_readers.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli/median.h"
#include "host/drawing/layout.h"
#include "host/flight_files/flight_reader.h"
#include "support/json/json_reader.h"

namespace cli {

namespace {

// The median time of `runs` runs of `work`.
double timed(int runs, const std::function<void()>& work) {
  std::vector<double> samples;
  for (int i = 0; i < runs; ++i) {
    const Clock::time_point start = Clock::now();
    work();
    // The clock is read before push_back runs, so growth of the vector is not counted in the
    // sample.
    samples.push_back(seconds_since(start));
  }
  return median(samples);
}

// The separator goes before every object but the first, as JSON allows no trailing comma: a count
// of 2 gives {"list": [{}, {}]}.
std::string empty_objects(size_t count) {
  std::string text = R"({"list": [)";
  for (size_t i = 0; i < count; ++i) text += i ? ", {}" : "{}";
  return text + "]}";
}

// Keyframes stand a quarter second apart and the values wrap: i = 5 gives a "t" of 1.250000, and i
// = 400 gives 40 for both tokens (400 % 180 and 400 % 360).
std::string keyframes(size_t count) {
  std::string text = R"({"keyframes": [)";
  for (size_t i = 0; i < count; ++i)
    text += (i ? ", " : "") + std::string(R"({"t": )") + std::to_string(double(i) / 4) +
            R"(, "tokens": {"61": )" + std::to_string(i % 180) + R"(, "84": )" + std::to_string(i % 360) +
            "}}";
  return text + "]}";
}

// The one section gives time_readers a first window to load. Its entries run gauge0=Not_built_0,
// gauge1=Not_built_1 and so on; the floor there looks for the same names, so the two must change
// together.
std::string missing_modules(size_t count) {
  std::string text = "[Window00]\nsize_mm=100,100\n";
  for (size_t i = 0; i < count; ++i)
    text += "gauge" + std::to_string(i) + "=Not_built_" + std::to_string(i) + ", 0,0\n";
  return text;
}

}  // namespace

void time_readers(const std::string& gauges_dir, int runs, std::vector<Figure>* figures) {
  const char* plain = "the JSON library's plain parse of the same text";
  for (const size_t count : {50000, 100000, 200000}) {
    const std::string text = empty_objects(count);
    figures->push_back({"readers", "JSON, " + std::to_string(count) + " empty objects",
                        timed(runs, [&] { sink = sink + host::read_json(text).size(); }),
                        timed(runs, [&] { sink = sink + nlohmann::json::parse(text).size(); }), plain});
  }
  for (const size_t count : {65000, 130000, 260000}) {
    const std::string text = keyframes(count);
    figures->push_back(
        {"readers", "flight, " + std::to_string(count) + " keyframes",
         timed(runs, [&] { sink = sink + host::flight::parse(text, "bench.flight.json").tracks.size(); }),
         timed(runs, [&] { sink = sink + nlohmann::json::parse(text).size(); }), plain});
  }
  for (const size_t count : {25000, 50000, 100000}) {
    const std::string text = missing_modules(count);
    figures->push_back({"readers", "panel, " + std::to_string(count) + " missing modules",
                        timed(runs,
                              [&] {
                                // A new host for each run puts its setup into the time, and keeps
                                // one run's host from serving the next.
                                host::Host host({.gauges_dir = gauges_dir});
                                const host::Layout layout = host::parse_layout(text, "bench.cfg");
                                std::vector<std::string> problems;
                                host::load_window(host, layout, layout.windows.front(), &problems);
                                sink = sink + problems.size();
                              }),
                        timed(runs,
                              [&] {
                                for (size_t i = 0; i < count; ++i) {
                                  struct stat about {};
                                  const std::string path = (std::filesystem::path(gauges_dir) /
                                                            ("Not_built_" + std::to_string(i) + ".so"))
                                                               .string();
                                  // stat returns -1 for a missing file, which becomes the largest
                                  // size_t; the unsigned sum simply wraps, since the value only
                                  // has to be used.
                                  sink = sink + size_t(::stat(path.c_str(), &about));
                                }
                              }),
                        "a look for each missing module file"});
  }
}

}  // namespace cli
