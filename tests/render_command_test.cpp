// `panel render` as a user runs it: the default panel and single gauges
// become PNG files; gauges of a panel that cannot load are reported and left
// out; bad arguments, layouts and missing fonts give one clear line and a
// non-zero exit.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/bitmaps/bmp.h"

namespace {

namespace fs = std::filesystem;

// Runs the built `panel` binary through the shell and judges it from outside, by its exit status,
// its standard error and the PNG it leaves behind. panel() starts one run and gathers the first
// two in an Output; png_size() and png_pixel() open the picture again with cairo. Files the tests
// make carry the process id in their names, so test processes running side by side keep apart, and
// the tests remove their inputs as they finish. A status of -1 means that the run did not end in a
// normal exit.
struct Output {
  int status = -1;
  std::string err;
};

// The same name gives the same path throughout one process, so a test may name a file twice but
// two tests in one process must not both need it at once.
fs::path temp(const std::string& name) {
  return fs::temp_directory_path() / ("render_command_" + std::to_string(::getpid()) + "_" + name);
}

// The stream is a temporary that is flushed and closed at the end of its statement, so the text is
// on disk before a child process is given the path.
fs::path write_temp(const std::string& name, const std::string& text) {
  const fs::path path = temp(name);
  std::ofstream(path) << text;
  return path;
}

// `environment` holds NAME=value pairs that the shell applies to this one command. `args` goes in
// unquoted, so the shell splits it at spaces, which is how one string carries several arguments.
// The error text goes to a file of a fixed name, so runs must follow one another within a process.
Output panel(const std::string& args, const std::string& environment = "") {
  const fs::path err = temp("stderr");
  const std::string command =
      environment + " " + PANEL_BINARY + " " + args + " >/dev/null 2>" + err.string() + " </dev/null";
  // system() returns only when the command has ended, so the error file is complete when it is
  // read below.
  const int status = std::system(command.c_str());
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(err);
  // An exit code is 0 to 255, so -1 cannot be mistaken for one.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// The PNG's size, or 0x0 when it is not a readable PNG.
std::pair<int, int> png_size(const fs::path& path) {
  // On failure cairo returns a surface in an error state and not a null pointer, so the status can
  // be asked for and the surface destroyed in both cases.
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  std::pair<int, int> size{0, 0};
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
    size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  cairo_surface_destroy(s);
  return size;
}

TEST(RenderCommand, DrawsTheDefaultPanelAndSingleGaugesAtScale) {
  const fs::path out = temp("panel.png");
  const Output whole = panel("render --out " + out.string());
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(png_size(out), std::make_pair(2151, 1093)) << "the default panel window's size";

  // Writes over the panel picture of the first run; the new size below shows that the file was
  // really replaced.
  const Output one = panel("render --gauge Veltrix_parkbrake --scale 2 --out " + out.string());
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(png_size(out), std::make_pair(182, 130)) << "the 91x65 gauge at scale 2";
  fs::remove(out);
}

// Every window of a layout can be drawn; the default layout is the one that
// comes with the program, wherever --gauges finds the modules.
TEST(RenderCommand, DrawsAnyWindowOfALayoutAndFindsTheDefaultLayoutWithOtherGauges) {
  const std::string two_screens = std::string(PANELS_DIR) + "/two_screens.cfg";
  const fs::path out = temp("window.png");
  // The first row passes no --window at all and expects the same size as window 0, which makes the
  // first window the default.
  const struct {
    std::string window;
    std::pair<int, int> size;
  } windows[] = {{"", {790, 1093}}, {"--window 0", {790, 1093}}, {"--window 1", {1040, 700}}};
  for (const auto& w : windows) {
    const Output r = panel("render --panel " + two_screens + " " + w.window + " --out " + out.string());
    EXPECT_EQ(r.status, 0) << w.window << ": " << r.err;
    EXPECT_EQ(png_size(out), w.size) << w.window;
  }
  // Removed before the failing runs, so that the check for its absence further down proves that
  // none of them wrote a picture.
  fs::remove(out);
  // The layout has two windows, so 0 and 1 are the whole range: one number just above it, one just
  // below it and one word.
  for (const char* bad : {"--window 2", "--window -1", "--window one"}) {
    const Output r =
        panel("render --panel " + two_screens + " " + std::string(bad) + " --out " + out.string());
    EXPECT_NE(r.status, 0) << bad;
    EXPECT_NE(r.err.find("--window needs a whole number from 0 to 1"), std::string::npos)
        << bad << ": " << r.err;
  }
  // A single gauge has no windows to choose from, so the combination is refused although 1 would
  // be a valid number for the layout above.
  const Output with_gauge = panel("render --gauge Veltrix_parkbrake --window 1 --out " + out.string());
  EXPECT_NE(with_gauge.status, 0);
  EXPECT_NE(with_gauge.err.find("--window picks a window of a panel"), std::string::npos) << with_gauge.err;
  EXPECT_FALSE(fs::exists(out));

  // The modules copied to a folder with no panels/ beside it.
  const fs::path gauges = temp("elsewhere") / "modules";
  // The modules sit one level down, so their parent folder belongs to this test alone and can be
  // removed whole at the end.
  fs::create_directories(gauges);
  fs::copy(GAUGES_DIR, gauges, fs::copy_options::recursive);
  const Output elsewhere = panel("--gauges " + gauges.string() + " render --out " + out.string());
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_EQ(png_size(out), std::make_pair(2151, 1093)) << "the default panel window's size";
  fs::remove_all(gauges.parent_path());
  fs::remove(out);
}

TEST(RenderCommand, GaugesThatCannotLoadAreReportedAndLeftOut) {
  // The unknown gauge stands on the third line of the text, counting the section header as the
  // first; that is the 3 in the expected message.
  const fs::path cfg = write_temp("panel.cfg",
                                  "[Window00]\n"
                                  "gauge00=Veltrix_waterrudder, 0,0\n"
                                  "gauge01=Veltrix_NoSuchGauge, 40,0\n"
                                  "gauge02=Veltrix_parkbrake, 40,0, 182,130\n");
  const fs::path out = temp("partial.png");
  const Output r = panel("render --panel " + cfg.string() + " --out " + out.string());
  // A gauge left out is a warning and not a failure: the run still exits with 0 and writes the
  // rest of the panel.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(cfg.string() + ":3: Veltrix_NoSuchGauge left out"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // The parking brake starts at x 40 and is stretched to 182x130, so the picture reaches 40 + 182
  // = 222 across and 130 down.
  EXPECT_EQ(png_size(out), std::make_pair(222, 130)) << "sized to the gauges drawn, the scaled one included";
  fs::remove(cfg);
  fs::remove(out);
}

TEST(RenderCommand, BadInputGivesOneLineAndFails) {
  const fs::path bad_cfg = write_temp("bad.cfg", "[Window00]\ngauge00=Veltrix_parkbrake, 1\n");
  // At scale 16 the 3000 pixel width becomes 48000, beyond the limit of 32767 a side.
  const fs::path wide_cfg =
      write_temp("wide.cfg", "[Window00]\nsize=3000,100\ngauge00=Veltrix_parkbrake, 0,0\n");
  const fs::path scenario =
      write_temp("steps.json", R"({"modules": ["Veltrix_parkbrake"], "steps": [{"jump": 1}]})");
  const fs::path missing_module = write_temp("missing.json", R"({"modules": ["Veltrix_NoSuchGauge"]})");
  // Each side within bounds, the area far beyond any panel.
  const fs::path huge_cfg =
      write_temp("huge.cfg", "[Window00]\nsize_mm=32767,32767\ngauge00=Veltrix_parkbrake, 0,0\n");
  // At scale 16 a side becomes 2047 * 16 = 32752, just within the limit, but the area is about
  // 1073 million pixels against 67108864, so only the check of the area can refuse it.
  const fs::path square_cfg =
      write_temp("square.cfg", "[Window00]\nsize_mm=2047,2047\ngauge00=Veltrix_parkbrake, 0,0\n");
  const fs::path out = temp("never.png");
  // `message` is a part of the expected error line, not the whole of it.
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"render", "--out FILE.png is required"},
      {"render --out " + out.string() + " --scale 0", "--scale needs a number"},
      {"render --out " + out.string() + " --scale x2", "--scale needs a number"},
      {"render --out " + out.string() + " --scale 1e-300", "--scale needs a number from 1/16 (0.0625) to 16"},
      {"render --out " + out.string() + " --colour red", "unknown argument"},
      {"render --panel " + wide_cfg.string() + " --scale 16 --out " + out.string(), "at most 32767 a side"},
      {"render --gauge Veltrix_NoSuchGauge --out " + out.string(), "Veltrix_NoSuchGauge"},
      {"render --gauge ../etc --out " + out.string(), "bad module name"},
      {"render --panel " + bad_cfg.string() + " --out " + out.string(), bad_cfg.string() + ":2: "},
      {"render --panel /nonexistent.cfg --out " + out.string(), "cannot read the panel file"},
      {"render --gauge Veltrix_parkbrake --scenario " + scenario.string() + " --out " + out.string(),
       "step 1"},
      {"render --gauge Veltrix_parkbrake --out /nonexistent/dir/x.png", "cannot write PNG"},
      {"render --gauge Veltrix_parkbrake --scenario " + missing_module.string() + " --out " + out.string(),
       missing_module.string() + ": unknown module \"Veltrix_NoSuchGauge\""},
      {"render --panel " + huge_cfg.string() + " --out " + out.string(),
       huge_cfg.string() +
           ": [Window00]: the picture would be 32767x32767 pixels; at most 32767 a side and 67108864"},
      {"render --panel " + square_cfg.string() + " --scale 16 --out " + out.string(),
       "67108864 pixels in all"},
  };
  for (const auto& c : cases) {
    const Output r = panel(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    // One newline in all: the error is a single line, with no usage text or second message after
    // it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
  }
  // Looked at once after all the cases, which is enough because no case is meant to create the
  // file.
  EXPECT_FALSE(fs::exists(out));
  for (const fs::path& file : {bad_cfg, wide_cfg, scenario, missing_module, huge_cfg, square_cfg})
    fs::remove(file);
}

TEST(RenderCommand, AReplacedBitmapOfAnotherSizeIsOneLine) {
  // The parking brake with its handle-in frame replaced by a 10x10 picture.
  const fs::path gauges = temp("gauges");
  // A copy of its own, so that overwriting a bitmap leaves the built modules untouched for other
  // tests.
  fs::create_directories(gauges);
  fs::copy_file(fs::path(GAUGES_DIR) / "Veltrix_parkbrake.so", gauges / "Veltrix_parkbrake.so");
  fs::copy(fs::path(GAUGES_DIR) / "Veltrix_parkbrake", gauges / "Veltrix_parkbrake",
           fs::copy_options::recursive);
  // All 100 pixels use the one palette entry. The picture is 8-bit like the frame it replaces, so
  // the size is the only difference to report.
  art::Image small{
      .width = 10, .height = 10, .bits = 8, .pixels = std::vector<art::Rgb>(100, {255, 255, 255})};
  small.palette = {{255, 255, 255}};
  small.indices.assign(100, 0);
  const fs::path bitmap = gauges / "Veltrix_parkbrake" / "0x1100.bmp";
  art::write_bmp(bitmap.string(), small);
  const std::string message = bitmap.string() + " is 10x10, the module's bitmap is 91x65";
  const fs::path out = temp("small.png");

  const Output alone =
      panel("--gauges " + gauges.string() + " render --gauge Veltrix_parkbrake --out " + out.string());
  // When the gauge is the whole picture there is nothing left to draw, so the same fault that a
  // panel survives below ends this run with an error.
  EXPECT_NE(alone.status, 0);
  EXPECT_NE(alone.err.find("Veltrix_parkbrake: " + message), std::string::npos) << alone.err;
  EXPECT_EQ(std::count(alone.err.begin(), alone.err.end(), '\n'), 1) << alone.err;
  EXPECT_FALSE(fs::exists(out));

  const fs::path cfg = write_temp("small.cfg", "[Window00]\ngauge00=Veltrix_parkbrake, 0,0\n");
  const Output in_panel =
      panel("--gauges " + gauges.string() + " render --panel " + cfg.string() + " --out " + out.string());
  // The same bitmap in a panel costs only its gauge; the report then starts with the layout file
  // and the line that names the gauge.
  EXPECT_EQ(in_panel.status, 0) << in_panel.err;
  EXPECT_NE(in_panel.err.find(cfg.string() + ":2: Veltrix_parkbrake left out: "), std::string::npos)
      << in_panel.err;
  EXPECT_NE(in_panel.err.find(message), std::string::npos) << in_panel.err;
  EXPECT_EQ(std::count(in_panel.err.begin(), in_panel.err.end(), '\n'), 1) << in_panel.err;
  fs::remove_all(gauges);
  fs::remove(cfg);
  fs::remove(out);
}

TEST(RenderCommand, AFontThatIsNotInstalledNamesItsPackage) {
  // A font configuration that knows no fonts at all.
  const fs::path conf = write_temp("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  const fs::path out = temp("clock.png");
  const Output r = panel("render --gauge Veltrix_Clock --out " + out.string(),
                         "FONTCONFIG_FILE=" + conf.string() + " HOME=/nonexistent");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("fonts-dseg"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  fs::remove(conf);
}

// A pixel of a PNG file as 0xAARRGGBB; 0 when it cannot be read.
uint32_t png_pixel(const fs::path& path, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  uint32_t argb = 0;
  // The stride counts bytes, so the row is found on the byte pointer before the cast, and x then
  // counts 4-byte pixels. x and y are not checked against the picture.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
    argb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                             size_t(y) * size_t(cairo_image_surface_get_stride(s)))[x];
  cairo_surface_destroy(s);
  return argb;
}

// The parking brake stands at 1590,714 of the default panel; its handle's
// rectangle is 73 x 54 at 7,6 of it.
TEST(RenderCommand, OverlayDrawsTheDefinitionsOverThePanelAndChangesNothingElse) {
  const fs::path plain = temp("plain.png"), over = temp("over.png");
  // An assertion that stops the test, since every later check compares against this picture.
  ASSERT_EQ(panel("render --out " + plain.string()).status, 0);
  const Output r = panel("render --overlay --out " + over.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(png_size(over), png_size(plain));
  constexpr uint32_t kRed = 0xFFFF3030;
  // Half-way down the left edge, 54 / 2 = 27 below its top: the point 1597, 747. The plain picture
  // must not be red there, or the overlay would prove nothing.
  EXPECT_EQ(png_pixel(over, 1590 + 7, 714 + 6 + 27), kRed) << "the rectangle's left edge";
  EXPECT_NE(png_pixel(plain, 1590 + 7, 714 + 6 + 27), kRed);
  // The first point is the middle of the same rectangle, so only its outline may be drawn and not
  // a filling; the other two lie elsewhere on the panel.
  for (const auto& [x, y] : {std::pair{1590 + 43, 714 + 33}, {2140, 1085}, {1200, 1000}})
    EXPECT_EQ(png_pixel(over, x, y), png_pixel(plain, x, y)) << "unmarked at " << x << ", " << y;
  fs::remove(plain);
  fs::remove(over);
}

TEST(RenderCommand, ScenarioStepsDecideThePicture) {
  // The handle pulled by the scenario differs from the cruise picture (handle in).
  const fs::path scenario =
      write_temp("pulled.json",
                 R"({"modules": ["Veltrix_parkbrake"], "steps": [{"set": {"323": 30000}}, {"cycle": 1}]})");
  const fs::path in = temp("in.png"), pulled = temp("pulled.png");
  ASSERT_EQ(panel("render --gauge Veltrix_parkbrake --out " + in.string()).status, 0);
  ASSERT_EQ(
      panel("render --gauge Veltrix_parkbrake --scenario " + scenario.string() + " --out " + pulled.string())
          .status,
      0);
  std::ifstream a(in, std::ios::binary), b(pulled, std::ios::binary);
  const std::string first((std::istreambuf_iterator<char>(a)), {}),
      second((std::istreambuf_iterator<char>(b)), {});
  // Without this, a missing first file would read as empty and differ from the second for the
  // wrong reason.
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second);
  fs::remove(scenario);
  fs::remove(in);
  fs::remove(pulled);
}

}  // namespace
