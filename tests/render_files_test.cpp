// Bitmap files, a module's bitmap list, palette quantisation, panel
// layout files and flight files: what is read back exactly, and the one-line errors for bad
// input, the renderer's check of replaced bitmaps included.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "art/art.h"
#include "art/palette.h"
#include "host/core/host.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"
#include "host/flight_files/flight_reader.h"
#include "support/files/bounded_file.h"

namespace {

namespace fs = std::filesystem;

// Checks the readers and writers behind rendering in-process: bitmaps, a module's bitmap list,
// palettes, layouts and the size limits on files. Most tests write a file into a TempDir, read it
// back, and compare the value or the text of the exception, which must name the file and stay on
// one line. CopiedParkbrake adds a real module to such a folder, so a test can spoil its bitmaps
// and see what draw() returns. The folder's path depends only on the process id and goes with its
// TempDir, so only one may be alive at a time.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("render_files_test_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// A file that cannot be opened gives an empty vector and no error.
std::vector<uint8_t> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Opening for output empties the file first, so a shorter content leaves no tail of an earlier
// one.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each pixel encodes its place: x 2, y 1 gives (80, 60, 3), so swapped rows, columns or channels
// show up in a comparison. At 8 bits every pixel gets a palette entry of its own, so w * h must
// not exceed 256; 6x4 makes 24 entries.
art::Image gradient(int w, int h, int bits) {
  art::Image image{.width = w, .height = h, .bits = bits};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.pixels.push_back({uint8_t(x * 40), uint8_t(y * 60), uint8_t(x + y)});
  }
  if (bits == 8) {
    image.palette = image.pixels;
    for (size_t i = 0; i < image.pixels.size(); ++i) image.indices.push_back(uint8_t(i));
  }
  return image;
}

TEST(Bmp, EightAndTwentyFourBitFilesReadBackExactly) {
  TempDir dir;
  for (int bits : {8, 24}) {
    // Width 5 needs padding at both depths (5 bytes to 8, 15 to 16), width 4 at neither, and width
    // 1 is padded from 1 or 3 bytes to 4.
    for (auto [w, h] : {std::pair{5, 3}, std::pair{4, 4}, std::pair{1, 7}}) {  // rows padded to 4 bytes
      const art::Image image = gradient(w, h, bits);
      const std::string path = dir.file("image.bmp");
      art::write_bmp(path, image);
      const art::Image back = art::read_bmp(path);
      EXPECT_EQ(back.width, w);
      EXPECT_EQ(back.height, h);
      EXPECT_EQ(back.bits, bits);
      EXPECT_EQ(back.pixels, image.pixels) << bits << "-bit " << w << "x" << h;
      // The raw bytes are checked as well, since a writer and a reader that share a mistake would
      // still agree with each other. Byte 28 holds the bit depth and bytes 22 to 25 the height,
      // lowest byte first.
      const std::vector<uint8_t> file = bytes_of(path);
      EXPECT_EQ(file[28], bits);
      EXPECT_GT(int32_t(file[22] | file[23] << 8 | file[24] << 16 | file[25] << 24), 0)
          << "rows are bottom-up";
    }
  }
  // The first row in the file is the bottom row of the picture.
  const art::Image image = gradient(2, 2, 24);
  art::write_bmp(dir.file("rows.bmp"), image);
  const std::vector<uint8_t> file = bytes_of(dir.file("rows.bmp"));
  // The pixels start after 54 bytes of headers and are stored blue, green, red, so the next byte
  // is green. It is 60 for the lower row and 0 for the upper, which tells the two orders apart.
  EXPECT_EQ(file[54 + 1], image.at(0, 1).g);
  EXPECT_EQ(art::bitmap_file_name(0x1100), "0x1100.bmp");
  // Ids shorter than four hex digits are filled up with zeros.
  EXPECT_EQ(art::bitmap_file_name(0x100), "0x0100.bmp");
}

TEST(Bmp, BadFilesGiveOneLineNamingTheFile) {
  TempDir dir;
  art::write_bmp(dir.file("good.bmp"), gradient(6, 4, 24));
  const std::vector<uint8_t> good = bytes_of(dir.file("good.bmp"));
  art::write_bmp(dir.file("good8.bmp"), gradient(6, 4, 8));  // 24 palette entries
  const std::vector<uint8_t> good8 = bytes_of(dir.file("good8.bmp"));
  // Returns a copy of the 24-bit file, or of `from` when that is given, with some bytes
  // overwritten in place. The length stays the same, so only the changed header field is at fault;
  // `at` plus the new bytes must fit in the file.
  auto patched = [&](size_t at, std::vector<uint8_t> with, const std::vector<uint8_t>& from = {}) {
    std::vector<uint8_t> b = from.empty() ? good : from;
    std::copy(with.begin(), with.end(), b.begin() + at);
    return b;
  };
  // Header numbers are stored lowest byte first: A0 86 01 00 is 100000, 2C 01 is 300 colours, and
  // FA FF FF FF is -6. A height of 00 40 is 16384 rows, far more than the four present. With the
  // palette cut to 2 entries, the pixel indices, which run to 23, point beyond it.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty.bmp", {}, "truncated"},
      {"header.bmp", std::vector<uint8_t>(good.begin(), good.begin() + 30), "truncated"},
      {"pixels.bmp", std::vector<uint8_t>(good.begin(), good.end() - 10), "truncated"},
      {"png.bmp", patched(0, {0x89, 'P'}), "not a BMP"},
      {"16bit.bmp", patched(28, {16, 0}), "16-bit"},
      {"32bit.bmp", patched(28, {32, 0}), "32-bit"},
      {"rle.bmp", patched(30, {1, 0, 0, 0}), "compressed"},
      {"size.bmp", patched(18, {0, 0, 0, 0}), "bad BMP size"},
      // Headers that lie: enormous or negative sizes, data past the end, a
      // palette too large or cut short, pixels beyond the palette.
      {"enormous.bmp", patched(18, {0xA0, 0x86, 0x01, 0}), "bad BMP size 100000x4"},
      {"negative.bmp", patched(18, {0xFA, 0xFF, 0xFF, 0xFF}), "bad BMP size -6x4"},
      {"lowest.bmp", patched(22, {0, 0, 0, 0x80}), "bad BMP size 6x2147483648"},
      {"tall.bmp", patched(22, {0, 0x40, 0, 0}), "truncated BMP pixel data"},
      {"offset.bmp", patched(10, {0xFF, 0xFF, 0xFF, 0xFF}), "truncated BMP pixel data"},
      {"info.bmp", patched(14, {0xF0, 0xFF, 0xFF, 0xFF}, good8), "truncated BMP palette"},
      {"palette.bmp", patched(46, {0x2C, 0x01, 0, 0}, good8), "BMP palette of 300 colours"},
      {"indices.bmp", patched(46, {2, 0, 0, 0}, good8), "uses palette entry"},
      {"short8.bmp", std::vector<uint8_t>(good8.begin(), good8.begin() + 60), "truncated BMP palette"},
  };
  for (const auto& c : cases) {
    write_bytes(dir.file(c.name), c.bytes);
    try {
      art::read_bmp(dir.file(c.name));
      // Reached only when the reader accepted the file, since it should have thrown on the line
      // before.
      ADD_FAILURE() << c.name << " was read";
    } catch (const art::BmpError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(c.name), std::string::npos) << m;
      EXPECT_NE(m.find(c.reason), std::string::npos) << c.name << ": " << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
  }
  // A file that is not there raises the same exception type, so a caller needs a single handler.
  EXPECT_THROW(art::read_bmp(dir.file("missing.bmp")), art::BmpError);
}

// --- The list of a module's bitmaps ----------------------------------------------

TEST(BitmapList, TheSheetListsEachBitmapItWrote) {
  TempDir dir;
  art::Sheet sheet;
  // Added out of id order on purpose of the check below: the list is written by rising id, so
  // 0x0100 comes first although it was added last. Without a fourth argument the depth is 8.
  sheet.add(0x1100, 5, 3);
  sheet.add(0x1a2b, 4, 7, 24);
  sheet.add(0x100, 1, 1);
  sheet.write(dir.path.string());
  const std::string list_path = dir.file(art::kBitmapListName);
  const art::BitmapList list = art::read_bitmap_list(list_path);
  const art::BitmapList want = {{0x100, {1, 1, 8}}, {0x1100, {5, 3, 8}}, {0x1a2b, {4, 7, 24}}};
  EXPECT_EQ(list, want);
  // Ties the list to the files: each bitmap on disk must have the size and depth its line claims.
  for (const auto& [id, size] : want) {
    const art::Image image = art::read_bmp(dir.file(art::bitmap_file_name(id)));
    EXPECT_EQ((art::BitmapSize{image.width, image.height, image.bits}), size) << art::bitmap_file_name(id);
  }
  std::ifstream in(list_path);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // rfind with position 0 looks only at the start of the string, so this means "begins with"; the
  // tests below use it the same way.
  EXPECT_EQ(first.rfind("# ", 0), 0U) << "a comment says what the file is: " << first;
  EXPECT_EQ(second, "0x0100 1 1 8");
}

TEST(BitmapList, ReadsCommentsBlankLinesAndWindowsLineEnds) {
  TempDir dir;
  const std::string path = dir.file("bitmaps.txt");
  // One text mixes the accepted variants: both kinds of line end, an empty line, leading spaces, a
  // tab as separator, and an id with a capital 0X and capital digits.
  std::ofstream(path) << "# hand-written\r\n\r\n  0x1100\t91 65 8\r\n0X00FF 2 3 24\n";
  const art::BitmapList want = {{0x1100, {91, 65, 8}}, {0xff, {2, 3, 24}}};
  EXPECT_EQ(art::read_bitmap_list(path), want);
}

TEST(BitmapList, BadLinesAreReportedAsFileAndLine) {
  TempDir dir;
  const std::string path = dir.file("bitmaps.txt");
  // A binary line is echoed as a short excerpt with its bytes escaped.
  const std::string binary = std::string(20000, '\x01') + "\xFF 91 65 8\n";
  const struct {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"# header\n0x1100 91 65\n", 2, "expected \"0xNNNN width height bits\""},
      {"1100 91 65 8\n", 1, "expected"},
      {"0x 91 65 8\n", 1, "expected"},
      {"0x11g0 91 65 8\n", 1, "expected"},
      {"0x1100 91 65 8 extra\n", 1, "expected"},
      {"0x1100 91 6.5 8\n", 1, "expected"},
      {"0x1100 0 65 8\n", 1, "bad bitmap size 0x65"},
      {"0x1100 91 99999 8\n", 1, "bad bitmap size"},
      {"0x1100 91 65 16\n", 1, "16 bits per pixel"},
      {"0x1100 91 65 8\n\n0x1100 91 65 8\n", 3, "0x1100.bmp is listed twice"},
      {binary.c_str(), 1, "got \"\\x01\\x01"},
  };
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.text;
    try {
      art::read_bitmap_list(path);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const art::BmpError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0U) << m;
      EXPECT_NE(m.find(c.reason), std::string::npos) << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << m;
      // Bounds the message even for the line of over 20000 bytes, so a binary file cannot flood
      // the output.
      EXPECT_LT(m.size(), path.size() + 200) << m;
    }
  }
}

// The built parking brake module copied into a gauges folder of its own,
// whose bitmaps a test may replace, loaded and drawn as `panel render
// --gauge` does it.
struct CopiedParkbrake {
  static constexpr const char* kName = "Veltrix_parkbrake";
  TempDir dir;
  // Initialised from `dir`, so it has to stay declared after it.
  fs::path folder = dir.path / kName;

  CopiedParkbrake() {
    // The library and the folder of bitmaps lie side by side under the same name, as in the built
    // gauges folder.
    fs::copy_file(fs::path(GAUGES_DIR) / (std::string(kName) + ".so"),
                  dir.path / (std::string(kName) + ".so"));
    fs::copy(fs::path(GAUGES_DIR) / kName, folder, fs::copy_options::recursive);
  }
  std::string file(const std::string& name) const { return (folder / name).string(); }
  // Changes the bitmap but not the module's list, so a picture of another size or depth now
  // contradicts the list.
  void replace(uint32_t id, const art::Image& image) const {
    art::write_bmp(file(art::bitmap_file_name(id)), image);
  }
  // The drawn gauge's pixels (0xAARRGGBB), or the renderer's error.
  struct Drawn {
    // After an error the size stays 0x0 and `argb` empty, so a test has to check `error` before it
    // looks at a pixel.
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    std::string error;
  };
  // Each call makes a new host and a new renderer, so a bitmap replaced between two calls is not
  // hidden by state they kept from the first.
  Drawn draw() const {
    host::Host host({.gauges_dir = dir.path.string(),
                     .sound = true,
                     .sound_library_path = PANEL_BUILD_DIR "/lib/GaugeSound.so"});
    host::Gauge& gauge = host.load(kName);
    // Set before the start and followed by two cycles, so the gauge is drawn with the handle frame
    // the tests replace.
    host.set_token(323, 0);  // handle in: frame 0x1100
    host.start();
    host.cycle(2);
    Drawn d;
    host::Renderer renderer;
    try {
      cairo_surface_t* s = renderer.draw_gauge(gauge);
      d.width = cairo_image_surface_get_width(s);
      d.height = cairo_image_surface_get_height(s);
      for (int y = 0; y < d.height; ++y) {
        // Rows may be longer in memory than the picture is wide, so each is found by the stride
        // and only `width` pixels are copied. Afterwards pixel x, y is at y * width + x.
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                            y * cairo_image_surface_get_stride(s));
        d.argb.insert(d.argb.end(), row, row + d.width);
      }
      // The surface belongs to the caller of draw_gauge.
      cairo_surface_destroy(s);
    } catch (const host::RenderError& e) {
      d.error = e.what();
    }
    // Runs after a drawing error as well, because the handler above has already turned that into
    // text.
    host.kill();
    return d;
  }
};

// A bitmap of one colour, at 8 bits with a one-colour palette or at 24.
art::Image plain(int w, int h, int bits, art::Rgb c) {
  art::Image image{.width = w, .height = h, .bits = bits};
  // The cast comes before the multiplication, so the product is computed as size_t and not as int.
  image.pixels.assign(static_cast<size_t>(w) * h, c);
  if (bits == 8) {
    image.palette = {c};
    image.indices.assign(image.pixels.size(), 0);
  }
  return image;
}

TEST(BitmapList, AReplacedBitmapOfAnotherSizeOrDepthIsOneLine) {
  // The message names just what differs: the size alone, the depth alone, or both when both are
  // wrong.
  const struct {
    art::Image image;
    const char* message;
  } cases[] = {
      {plain(10, 10, 8, art::kWhite), "0x1100.bmp is 10x10, the module's bitmap is 91x65"},
      {plain(91, 65, 24, art::kWhite), "0x1100.bmp is 24-bit, the module's bitmap is 8-bit"},
      {plain(65, 91, 24, art::kWhite), "0x1100.bmp is 65x91 24-bit, the module's bitmap is 91x65 8-bit"},
  };
  for (const auto& c : cases) {
    // A new copy for each case; the one before is destroyed with its folder at the end of the loop
    // body.
    CopiedParkbrake module;
    module.replace(0x1100, c.image);
    const std::string m = module.draw().error;
    EXPECT_EQ(m.rfind("Veltrix_parkbrake: " + module.folder.string() + "/", 0), 0U) << m;
    EXPECT_NE(m.find(c.message), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
}

TEST(BitmapList, AReplacementOfTheListedSizeAndDepthDraws) {
  CopiedParkbrake module;
  const CopiedParkbrake::Drawn before = module.draw();
  ASSERT_EQ(before.error, "");
  EXPECT_EQ(before.width, 91);
  EXPECT_EQ(before.height, 65);
  // The corner must not be white to begin with, or the white found after the replacement would
  // prove nothing.
  EXPECT_NE(before.argb[0], 0xFFFFFFFFu);
  module.replace(0x1100, plain(91, 65, 8, art::kWhite));
  const CopiedParkbrake::Drawn after = module.draw();
  ASSERT_EQ(after.error, "");
  EXPECT_EQ(after.argb[0], 0xFFFFFFFFu) << "the replacement is what is drawn";
  // The last pixel, 64 * 91 + 90 = 5914 of 0 to 5914, so the replacement covers the gauge from
  // corner to corner.
  EXPECT_EQ(after.argb[64 * 91 + 90], 0xFFFFFFFFu);
}

TEST(BitmapList, WithoutAListAnyReadableBitmapDraws) {
  CopiedParkbrake module;
  // With the list gone there is nothing to compare with, so a bitmap that differs in both size and
  // depth is accepted.
  fs::remove(module.file(art::kBitmapListName));
  module.replace(0x1100, plain(10, 10, 24, art::kWhite));
  const CopiedParkbrake::Drawn d = module.draw();
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.width, 91) << "the background still sets the size";
  EXPECT_EQ(d.argb[0], 0xFFFFFFFFu);
  // Pixel 10, 10 is the first on the diagonal outside the replacement, which covers 0 to 9 each
  // way and is not stretched.
  EXPECT_NE(d.argb[10 * 91 + 10], 0xFFFFFFFFu) << "only the 10x10 replacement is white";
}

TEST(BitmapList, AnUnlistedBitmapOrABadListIsOneLine) {
  // The first list is well formed but has no line for 0x1100; the second breaks off on its third
  // line, which the message must give.
  const struct {
    const char* list;
    std::string message;
  } cases[] = {
      {"# drawn\n0x0100 91 65 8\n0x1101 91 65 8\n", "0x1100.bmp is not in the module's bitmap list "},
      {"# drawn\n0x0100 91 65 8\n0x1100 91 65\n", "bitmaps.txt:3: expected \"0xNNNN width height bits\""},
  };
  for (const auto& c : cases) {
    CopiedParkbrake module;
    std::ofstream(module.file(art::kBitmapListName), std::ios::trunc) << c.list;
    const std::string m = module.draw().error;
    EXPECT_EQ(m.rfind("Veltrix_parkbrake: " + module.folder.string() + "/", 0), 0U) << m;
    EXPECT_NE(m.find(c.message), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
}

// A later icon frame the module's list does not name may be left out; one
// the list names must be there.
TEST(BitmapList, AnIconFrameLeftOutOfTheListMayBeAbsent) {
  {
    // The inner blocks matter: this copy has to be destroyed before the next is made, as both use
    // the same folder.
    CopiedParkbrake module;
    fs::remove(module.file("0x1101.bmp"));
    std::ofstream(module.file(art::kBitmapListName), std::ios::trunc) << "0x0100 91 65 8\n0x1100 91 65 8\n";
    EXPECT_EQ(module.draw().error, "");
  }
  {
    CopiedParkbrake listed;  // the list still names 0x1101
    // Here only the file goes. The list still promises the frame, so its absence is an error and
    // no longer a matter of choice.
    fs::remove(listed.file("0x1101.bmp"));
    const std::string m = listed.draw().error;
    EXPECT_NE(m.find("0x1101.bmp"), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
}

// A folder, a FIFO or a file far too large where a bitmap or the bitmap
// list should be: that gauge is left out with one line, as for a bad file,
// without waiting for a writer or reading the file, and nothing else goes down.
TEST(BitmapList, AFolderFifoOrHugeFileInPlaceOfABitmapOrTheListIsOneLine) {
  struct Case {
    const char* what;
    // Puts the obstacle at the given path. It returns nothing because a gtest assertion inside it
    // leaves by a plain return, which ends the lambda but not the test.
    std::function<void(const std::string&)> put;
    const char* says;
  };
  const Case cases[] = {
      {"folder", [](const std::string& at) { fs::create_directory(at); }, "(it is a folder)"},
      {"FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
       "(it is not a regular file (a FIFO, a device or a socket))"},
      {"huge file",
       [](const std::string& at) {
         // Creates an empty file, which is then stretched to one byte over the limit without any
         // content being written.
         std::ofstream{at};
         fs::resize_file(at, art::kMaxBitmapFileSize + 1);
       },
       "(it is larger than "},
  };
  for (const Case& c : cases) {
    // Each obstacle is tried in both places, since the bitmap and the list are read separately but
    // must be refused in the same words.
    for (const char* name : {"0x1100.bmp", art::kBitmapListName}) {
      SCOPED_TRACE(std::string(c.what) + " as " + name);
      CopiedParkbrake module;
      // The name has to be free, as neither a folder nor a FIFO can be made over an existing file.
      fs::remove(module.file(name));
      c.put(module.file(name));
      const std::string m = module.draw().error;
      EXPECT_NE(m.find(module.file(name) + ": cannot read the bitmap "), std::string::npos) << m;
      EXPECT_NE(m.find(c.says), std::string::npos) << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
  }
}

TEST(Palette, QuantisingKeepsBlackAndGlassExactAndMakesNoNewOnes) {
  // A smooth picture of far more than 256 colours with black and glass areas.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
  cairo_t* cr = cairo_create(s);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 64, 64);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.05, 0.9, 0.2);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.9, 0.1, 0.95);  // passes close to the glass colour
  cairo_set_source(cr, p);
  cairo_paint(cr);
  // Black fills the top left 10x10 pixels and the glass colour the bottom right ones, so both
  // occur exactly as well as in near misses along the gradient.
  art::fill_rect(cr, 0, 0, 10, 10, art::kBlack);
  art::fill_rect(cr, 54, 54, 10, 10, art::kGlass);
  cairo_destroy(cr);
  cairo_pattern_destroy(p);
  // The 24-bit picture of the same surface is the reference for the reduced one, compared pixel by
  // pixel.
  const art::Image source = art::to_image(s, 24);
  const art::Image image = art::to_image(s, 8);
  cairo_surface_destroy(s);
  ASSERT_LE(image.palette.size(), 256U);
  ASSERT_EQ(image.indices.size(), source.pixels.size());
  for (size_t i = 0; i < source.pixels.size(); ++i) {
    const art::Rgb want = source.pixels[i];
    const art::Rgb got = image.palette[image.indices[i]];
    // Compares two truths and so works both ways: a black pixel must stay black, and no other may
    // become black. The next line asks the same for the glass colour.
    EXPECT_EQ(want == art::kBlack, got == art::kBlack) << i;
    EXPECT_EQ(want == art::kGlass, got == art::kGlass) << i;
    // The differences of the three channels together may reach 24, for example 8 in each.
    EXPECT_LE(std::abs(want.r - got.r) + std::abs(want.g - got.g) + std::abs(want.b - got.b), 24) << i;
  }
}

// --- Layouts ---------------------------------------------------------------------

TEST(Layout, ReadsWindowsAndGaugesInNumberOrder) {
  // gauge01 is written before gauge00, so the order checked below can only come from the numbers.
  // The `ident` key and the [Views] section must pass without an error although nothing is read
  // from them here.
  const host::Layout layout = host::parse_layout(
      "[Window Titles]\nWindow00=Main Panel\n\n[Window00]\nsize_mm=800, 600 ; "
      "pixels\nbackground_color=10,20,30\n"
      "ident=MAIN_PANEL\ngauge01=Veltrix_Clock!Veltrix_Clock, 10,20, 170,64\ngauge00=Veltrix_Background, "
      "0,0\n"
      "[Views]\nanything=goes\n",
      "test.cfg");
  ASSERT_EQ(layout.windows.size(), 1U);
  const host::PanelWindow& w = layout.windows[0];
  EXPECT_EQ(w.title, "Main Panel");
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  EXPECT_EQ(w.background[2], 30);
  ASSERT_EQ(w.gauges.size(), 2U);
  EXPECT_EQ(w.gauges[0].module, "Veltrix_Background");
  // No size was given for this gauge, and 0 records that.
  EXPECT_EQ(w.gauges[0].width, 0);
  EXPECT_EQ(w.gauges[1].module, "Veltrix_Clock");
  EXPECT_EQ(w.gauges[1].x, 10);
  EXPECT_EQ(w.gauges[1].height, 64);
  // Lines are counted from 1 through the whole text, with the titles and the empty line included,
  // and kept with the gauge for later messages.
  EXPECT_EQ(w.gauges[1].line, 8);
}

TEST(Layout, BadLinesAreReportedAsFileAndLine) {
  // The value is 100000 letters plus ", 1", which makes the 100003 bytes in the expected message;
  // the message quotes only its start.
  const std::string long_value = "[Window00]\ngauge00=" + std::string(100000, 'A') + ", 1\n";
  std::string many_windows, many_gauges = "[Window00]\n";
  for (int i = 0; i < 300000; ++i) {
    many_windows += "[Window" + std::to_string(i) + "]\n";
    many_gauges += "gauge" + std::to_string(i) + "=A, 1, 2\n";
  }
  using namespace std::string_literals;
  const struct {
    // A std::string and not a C string, because one case has a zero byte in the middle that must
    // reach the parser.
    std::string text;
    // The start of the message. A fault of the whole file, such as having no window at all, has no
    // line number.
    const char* where;
    const char* reason;
  } cases[] = {
      {"[Window00]\ngauge00=Veltrix_Clock, 10\n", "bad.cfg:2: ", "Module, x, y"},
      {"[Window00]\n\ngauge00=Veltrix_Clock, 10, y\n", "bad.cfg:3: ", "whole pixels"},
      {"[Window00]\ngauge00=Veltrix_Clock, 1, 2, 0, 5\n", "bad.cfg:2: ", "positive"},
      {"[Window00]\ngauge00=../evil, 1, 2\n", "bad.cfg:2: ", "bad module name"},
      {"[Window00]\ngaugeX=Veltrix_Clock, 1, 2\n", "bad.cfg:2: ", "gaugeNN"},
      {"[Window00]\ngauge00=A, 1, 2\ngauge00=B, 3, 4\n", "bad.cfg:3: ", "twice"},
      {"[Window00]\nsize_mm=800\n", "bad.cfg:2: ", "width and a height"},
      {"[Window00]\nbackground_color=1,2,300\n", "bad.cfg:2: ", "0 to 255"},
      {"[Window00]\ncolour=red\n", "bad.cfg:2: ", "unknown key"},
      {"[Window00\n", "bad.cfg:1: ", "']'"},
      {"[Window00]\njust words\n", "bad.cfg:2: ", "key=value"},
      {"[Window00]\n[Window00]\n", "bad.cfg:2: ", "twice"},
      {"; nothing\n", "bad.cfg: ", "no [WindowNN]"},
      {long_value, "bad.cfg:2: ", "AAAA... (100003 bytes)\""},
      {"[Window00]\nsize_mm=-5,5\n", "bad.cfg:2: ", "width and a height in pixels, got \"-5,5\""},
      {"[Window00]\nsize_mm=99999999999999999999,5\n", "bad.cfg:2: ", "width and a height"},
      {"[Window00]\ngauge00=Veltrix_Clock, 1e9, 2\n", "bad.cfg:2: ", "whole pixels"},
      {"[Window00]\ngauge00=Veltrix_Clock, 1, 2, 99999999, 5\n", "bad.cfg:2: ", "positive whole pixels"},
      {"[Window00]\n\xFF\xFE\x01=1\n", "bad.cfg:2: ", "unknown key \"\\xFF\\xFE\\x01\""},
      {"[Window00]\ngauge00=Veltrix_Clock\x00, 1, 2\n"s,
       "bad.cfg:2: ", "bad module name \"Veltrix_Clock\\x00\""},
      // The last of many windows, or of many gauges, given twice: found as
      // soon, however many come before.
      {many_windows + "[Window0]\n", "bad.cfg:300001: ", "section [Window0] appears twice"},
      {many_gauges + "gauge0=A, 1, 2\n", "bad.cfg:300002: ", "gauge0 is given twice (also on line 2)"},
  };
  for (const auto& c : cases) {
    try {
      host::parse_layout(c.text, "bad.cfg");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const host::LayoutError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(c.where, 0), 0U) << m;
      EXPECT_NE(m.find(c.reason), std::string::npos) << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << m;
      // Holds for the 100000 letter value too, so what is quoted from the file has to be
      // shortened.
      EXPECT_LT(m.size(), 300U) << m;
    }
  }
  EXPECT_THROW(host::read_layout("/nonexistent/panel.cfg"), host::LayoutError);
}

// A flight or panel file is read no further than its limit: a source that
// does not end (a pipe) is cut off one block past it, a huge regular file
// (sparse here) is refused by its size before a byte is read, a folder by
// its kind.
TEST(FileReaders, EndlessSourcesHugeFilesAndFoldersAreRefusedAtTheLimit) {
  TempDir dir;
  // Once the reader has closed the pipe, the next write would raise SIGPIPE and end the whole test
  // program. Ignored, the signal turns into a failed write, on which the writer below stops.
  std::signal(SIGPIPE, SIG_IGN);
  struct Reader {
    const char* kind;
    uint64_t limit;
    std::function<void(const std::string&)> read;
    std::string refusal;  // after the file's name
  };
  const Reader readers[] = {
      {"flight", host::flight::kFlightFileLimit, [](const std::string& p) { host::flight::load(p); },
       ": cannot read the flight file ("},
      {"panel", host::kLayoutFileLimit, [](const std::string& p) { host::read_layout(p); },
       ": cannot read the panel file ("},
  };
  // Catches std::runtime_error, so one function serves the error types of both readers. A file
  // that is read without an error gives "accepted", which matches no expected message.
  auto message_of = [](const Reader& reader, const std::string& path) {
    try {
      reader.read(path);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.kind);
    const std::string pipe = dir.file(std::string("endless.") + reader.kind);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Three times the limit is endless enough for the check, yet it lets the writer finish if a
    // reader fails to stop.
    const uint64_t offered = 3 * reader.limit;
    // Changed by the writer thread and read here only after join(), so it needs no lock.
    uint64_t written = 0;
    std::thread writer([&] {
      // Opening a FIFO for writing waits until someone opens it for reading, so the writer needs a
      // thread of its own.
      const int fd = open(pipe.c_str(), O_WRONLY);
      const std::string block(size_t{64} * 1024, ' ');
      while (fd >= 0 && written < offered) {
        const ssize_t n = write(fd, block.data(), block.size());
        if (n <= 0) break;  // the reader has closed the pipe
        written += uint64_t(n);
      }
      // Closing the last writing end is what gives a reader its end of file, should it read
      // everything.
      if (fd >= 0) close(fd);
    });
    const std::string endless = message_of(reader, pipe);
    writer.join();
    EXPECT_EQ(endless, pipe + reader.refusal + "it is larger than " + host::size_text(reader.limit) + ")");
    // More than the limit may have been written, as the pipe buffers data and the reader takes
    // whole blocks; 1048576 bytes are allowed for that.
    EXPECT_LT(written, reader.limit + (1 << 20)) << "the reader went on past the limit";

    const std::string huge = dir.file(std::string("huge.") + reader.kind);
    std::ofstream{huge};
    fs::resize_file(huge, reader.limit + 1);
    // A regular file has a known size, so the message adds the exact byte count, which the one for
    // the pipe could not.
    EXPECT_EQ(message_of(reader, huge), huge + reader.refusal + "it is larger than " +
                                            host::size_text(reader.limit) + " (" +
                                            std::to_string(reader.limit + 1) + " bytes))");
    EXPECT_EQ(message_of(reader, dir.path.string()), dir.path.string() + reader.refusal + "it is a folder)");
  }
}

}  // namespace
