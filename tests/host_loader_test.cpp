// Loading module files: the checks of the module descriptor, one clear error
// per refused file, and the other modules of a panel still loading.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "host/core/host.h"
#include "host/core/module_file.h"
#include "tests/host_test_support.h"

using host::Host;
using host_test::fixture;
using host_test::options;

namespace {

// Turns the outcome of a load into one string, so a table of cases can compare texts. Only
// host::LoadError is turned into a text; a UsageError or any other exception passes through and
// fails the calling test. After "(loaded)" the module stays in the host.
std::string load_error(Host& host, const std::string& path) {
  try {
    host.load_file(path);
  } catch (const host::LoadError& error) {
    return error.what();
  }
  return "(loaded)";
}

TEST(Loader, RefusesFilesThatAreNotGaugeModulesNamingTheFile) {
  struct Case {
    const char* fixture;
    const char* reason;
  };
  // Each reason is the text right after "<path>: ". The defects are made one per fixture, so a
  // fixture that is refused for another reason fails its case on the text.
  const Case cases[] = {
      {"Fixture_no_linkage", "not a gauge module: it exports no Linkage"},
      {"Fixture_wrong_id", "not a gauge module: module id 0x12, expected 0x13"},
      {"Fixture_wrong_version", "not a gauge module: module version 0x700, expected 0x800"},
      {"Fixture_no_gauge", "not a gauge module: it holds no gauge"},
      {"Fixture_two_gauges", "not a gauge module: it holds 2 gauges, expected exactly one"},
      {"Fixture_wrong_header_version", "not a gauge module: gauge header version 0x300, expected 0x320"},
      {"Fixture_const_import_table", "not a gauge module: its ImportTable is read-only"},
      {"Fixture_small_linkage", "not a gauge module: its Linkage is 4 bytes, not a module descriptor"},
      {"Fixture_no_service", "not a gauge module: its gauge has no service callback"},
      {"Fixture_string_without_callback", "not a gauge module: element 2 is a string without a callback"},
      {"Fixture_rect_without_handler", "not a gauge module: child rectangle 1 has no click handler"},
      {"Fixture_not_a_library", "cannot be loaded: it is not a shared library (no ELF header)"},
  };
  Host host(options());
  for (const Case& c : cases) {
    const std::string path = fixture(c.fixture);
    const std::string message = load_error(host, path);
    // rfind with position 0 can match at the start of the message and nowhere else, so 0 means
    // "begins with" and npos means it does not.
    EXPECT_EQ(message.rfind(path + ": " + c.reason, 0), 0U) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  // The refusals share one host, so this also shows that a refused file leaves no half-loaded
  // gauge in the list. The same host must then still accept the good fixture.
  EXPECT_TRUE(host.gauges().empty());
  // The same file without its defect loads.
  EXPECT_EQ(load_error(host, fixture("Fixture_good")), "(loaded)");
}

// A copy of a built module, cut to `size` bytes or with bytes changed.
std::string damaged_copy(const std::filesystem::path& dir, const std::string& name, size_t size,
                         std::initializer_list<std::pair<size_t, char>> changes = {}) {
  std::ifstream in(std::string(GAUGES_DIR) + "/Veltrix_parkbrake.so", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The min keeps a size beyond the end of the file from padding the copy with zero bytes; such a
  // size gives the whole file.
  bytes.resize(std::min(size, bytes.size()));
  // Changes go in after the cut, and at() throws for an offset the cut has removed, so a wrong
  // case stops the test instead of writing outside the string.
  for (auto [offset, value] : changes) bytes.at(offset) = value;
  const std::string path = (dir / (name + ".so")).string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(Loader, RefusesDamagedFilesBeforeTheDynamicLoaderSeesThem) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "loader_damaged";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The later cuts are taken from the real size of the built module, so they hold when a rebuild
  // changes it. One byte less is already enough to lose the end of the section table.
  const auto whole = std::filesystem::file_size(std::string(GAUGES_DIR) + "/Veltrix_parkbrake.so");
  // The changes overwrite single bytes of the copy. {18, char(183)} and {19, 0} write the 16-bit
  // machine number 183 low byte first. These cases keep the full size, so the length checks pass
  // and the header fields decide.
  struct Case {
    size_t size;
    // The list refers to an array that lives as long as the cases table it is written in. The loop
    // therefore takes its case by reference and does not store the list elsewhere.
    std::initializer_list<std::pair<size_t, char>> changes;
    const char* reason;
  };
  // Offsets in the ELF header: 4 the class, 18 the machine (little-endian).
  const Case cases[] = {
      {10, {}, "the file is cut short (10 bytes, not even a whole ELF header)"},
      {1000, {}, "the file is cut short: it holds 1000 bytes, and its segments reach to byte "},
      {3000, {}, "the file is cut short: it holds 3000 bytes"},
      {whole / 2, {}, "the file is cut short"},
      {whole - 1, {}, "the file is cut short: its section table lies past its "},
      {whole, {{18, char(183)}, {19, 0}}, "it is built for AArch64; this host runs on x86-64"},
      {whole, {{4, ELFCLASS32}}, "it is built for 32-bit code; this host runs 64-bit code"},
  };
  Host host(options());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A name of its own for each case, Damaged_0 and so on, so no case meets the file or the
    // module name of the one before it.
    const std::string path = damaged_copy(dir, "Damaged_" + std::to_string(i), c.size, c.changes);
    const std::string message = load_error(host, path);
    EXPECT_EQ(message.rfind(path + ": cannot be loaded: " + c.reason, 0), 0U) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  EXPECT_TRUE(host.gauges().empty());
  std::filesystem::remove_all(dir);
}

// A module's sections read back from its file, under the same checks as
// loading it: its string literals in its read-only data.
TEST(ModuleFile, HandsBackASectionsBytesOfACheckedFile) {
  const std::string module = std::string(GAUGES_DIR) + "/Veltrix_parkbrake.so";
  const std::string read_only = host::section_bytes(module, ".rodata");
  // The length 14 is the 13 characters of the text and its terminating zero byte. Without the
  // length the string would end before the zero, and a longer text beginning the same way would
  // match too.
  EXPECT_NE(read_only.find(std::string("Parking Brake\0", 14)), std::string::npos);
  // A section the file does not have gives an empty string, not an error; a damaged file throws,
  // as below.
  EXPECT_EQ(host::section_bytes(module, ".no_such_section"), "");

  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "module_file_sections";
  std::filesystem::create_directories(dir);
  const auto whole = std::filesystem::file_size(module);
  // One missing byte is enough for a refusal even though just one section is asked for: the whole
  // file is checked before any bytes are handed back.
  EXPECT_THROW(host::section_bytes(damaged_copy(dir, "Cut_short", whole - 1), ".rodata"), host::LoadError);
  std::filesystem::remove_all(dir);
}

TEST(Loader, OtherModulesOfThePanelStillLoad) {
  // A gauges folder holding good and bad modules side by side.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "loader_panel";
  // Needed before the links are made: create_symlink throws when the name exists, as it would
  // after a run that stopped halfway.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* good : {"Veltrix_parkbrake", "Veltrix_waterrudder"})
    std::filesystem::create_symlink(std::string(GAUGES_DIR) + "/" + good + ".so",
                                    dir / (std::string(good) + ".so"));
  for (const char* bad : {"Fixture_two_gauges", "Fixture_no_linkage"})
    std::filesystem::create_symlink(fixture(bad), dir / (std::string(bad) + ".so"));

  damaged_copy(dir, "Cut_short", 3000);
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a host
  // that opened it that way would hang the test.
  ASSERT_EQ(mkfifo((dir / "Fifo.so").c_str(), 0600), 0);  // opened without waiting for a writer

  host::HostOptions o = options();
  o.gauges_dir = dir.string();
  Host host(o);
  // A module placed twice is loaded (or refused) once.
  const auto errors =
      host.load_each({"Fixture_two_gauges", "Veltrix_parkbrake", "Fixture_no_linkage", "Cut_short",
                      "Veltrix_waterrudder", "Missing", "Veltrix_parkbrake", "Missing", "Fifo"});
  // Nine names are asked for, seven of them different: two load and five are refused. The second
  // "Missing" adds no second error, and the second parking brake is not reported as loaded
  // already.
  ASSERT_EQ(errors.size(), 5U);
  // Errors come in the order in which the names are first asked for. The texts are searched inside
  // the message, because the folder stands before the file name.
  const std::pair<const char*, const char*> expected[] = {
      {"Fixture_two_gauges", "Fixture_two_gauges.so: not a gauge module"},
      {"Fixture_no_linkage", "Fixture_no_linkage.so: not a gauge module"},
      {"Cut_short", "Cut_short.so: cannot be loaded: the file is cut short"},
      {"Missing", "unknown module \"Missing\""},
      {"Fifo", "Fifo.so: cannot be loaded: it is not a regular file"}};
  for (size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(errors[i].module, expected[i].first);
    EXPECT_NE(errors[i].error.find(expected[i].second), std::string::npos) << errors[i].error;
  }
  // An ASSERT, because the lines below index both gauges and would read past the end of a shorter
  // list.
  ASSERT_EQ(host.gauges().size(), 2U);
  EXPECT_EQ(host.gauges()[0]->name, "Veltrix_parkbrake");
  EXPECT_EQ(host.gauges()[1]->name, "Veltrix_waterrudder");

  // The loaded ones work.
  host.start();
  // The tokens are set before the cycle because the elements take their values during it. Index 1
  // is the second element, the icon that follows the static image.
  host.set_token(323, 25001);
  host.set_token(903, 1);
  host.cycle();
  EXPECT_EQ(host.gauges()[0]->elements[1].value, 1);
  EXPECT_EQ(host.gauges()[1]->elements[1].value, 1);
  host.kill();
  std::filesystem::remove_all(dir);
}

TEST(Loader, DefinitionRecordsHaveTheirFixedShape) {
  Host host(options());
  for (const char* name : {"Veltrix_parkbrake", "Veltrix_waterrudder", "Veltrix_Background"}) {
    SCOPED_TRACE(name);
    const host::Gauge& gauge = host.load(name);
    const ModuleLinkage& linkage = *gauge.linkage;
    EXPECT_NE(linkage.module_init, nullptr);
    EXPECT_NE(linkage.module_deinit, nullptr);
    EXPECT_EQ(linkage.flags, 0U);
    EXPECT_EQ(linkage.priority, 0U);
    EXPECT_STREQ(gauge.header->name, name);
    EXPECT_EQ(gauge.header->width, 100U);
    EXPECT_EQ(gauge.header->height, 0U);
    EXPECT_EQ(gauge.elements.front().element->kind, kStaticImage);
    for (const host::ElementState& state : gauge.elements) {
      const Element& e = *state.element;
      EXPECT_EQ(e.image_flags, kImageDefinitionFlags);
      EXPECT_EQ(e.special_flags, 0U);
      // Every failure list is the terminator only.
      ASSERT_NE(e.failures, nullptr);
      // An entry with key 0 ends the list, so a zero in the first entry means the list is empty.
      EXPECT_EQ(e.failures[0].key, 0U);
      EXPECT_EQ(e.failures[0].action, 0U);
    }
    // Parent with an empty box and no cursor, an optional tooltip whose
    // argument list is empty, the children, end of parent, end.
    const MouseRect* rect = gauge.header->mouse_rects;
    // The rectangles are one flat array without a length, walked here by pointer. With a tooltip
    // and one child the order is parent 0, tooltip 1, child 2, end of parent 3, end 4.
    EXPECT_EQ(rect->kind, kRectParent);
    EXPECT_EQ(rect->cursor, kCursorNone);
    // The OR of the four numbers is zero exactly when each of them is zero, so one comparison
    // covers the box.
    EXPECT_EQ(rect->box.width | rect->box.height | rect->box.x | rect->box.y, 0);
    ++rect;
    if (rect->kind == kRectTooltip) {
      ASSERT_NE(rect->arguments, nullptr);
      EXPECT_EQ(*static_cast<const uintptr_t*>(rect->arguments), 0U);
      ++rect;
    }
    // Skips as many entries as the host counted children. If the host's count and the table
    // disagree, the two end markers are not found where they are expected.
    rect += gauge.children.size();
    EXPECT_EQ(rect[0].kind, kRectEndParent);
    EXPECT_EQ(rect[1].kind, kRectEnd);
  }
}

TEST(Loader, ModuleNamesStayInsideTheGaugesFolder) {
  Host host(options());
  // A way up to another folder, an absolute path, a name with its extension, an empty name and a
  // name with a space: they are refused as wrong use, not as files that fail to load.
  for (const char* name : {"../gauges/Veltrix_parkbrake", "/tmp/x", "Veltrix_parkbrake.so", "", "a b"})
    EXPECT_THROW(host.load(name), host::UsageError) << name;
  host.load("Veltrix_parkbrake");
  EXPECT_THROW(host.load("Veltrix_parkbrake"), host::UsageError);  // loaded already
  // The file exists in the gauges folder, but gauge() looks among the loaded modules and does not
  // load one on demand.
  EXPECT_THROW(host.gauge("Veltrix_waterrudder"), host::UsageError);
}

}  // namespace
