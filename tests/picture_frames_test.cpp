// The viewer's pictures as sent: the encoding gives back the pixels drawn,
// and the stream's frames carry each page what it lacks, in a format read
// back byte for byte.
#include "host/live/picture_frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/drawing/picture_encoding.h"
#include "host/live/gauge_picture.h"

namespace {

using nlohmann::json;

// Premultiplied ARGB32 pixels of every kind a layer holds: opaque, clear,
// and every alpha with colours up to it.
std::vector<uint32_t> all_kinds(int width, int height) {
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t a = i % 7 == 0 ? 255 : i % 11 == 0 ? 0 : uint32_t(i * 37 % 256);
    auto channel = [&](uint32_t seed) { return a == 0 ? 0 : uint32_t(i * seed % (a + 1)); };
    pixels[i] = a << 24 | channel(13) << 16 | channel(29) << 8 | channel(53);
  }
  return pixels;
}

uint32_t premultiplied(const unsigned char* rgba) {
  const uint32_t a = rgba[3];
  auto times_alpha = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | times_alpha(rgba[0]) << 16 | times_alpha(rgba[1]) << 8 | times_alpha(rgba[2]);
}

TEST(PictureEncoding, GivesBackThePixelsDrawnOncePremultipliedAgain) {
  const int width = 97, height = 41;
  const std::vector<uint32_t> pixels = all_kinds(width, height);
  auto rows = [&](int y) {
    return reinterpret_cast<const unsigned char*>(pixels.data() + size_t(y) * width);
  };
  const std::string bytes = host::deflate_picture(width, height, rows);
  EXPECT_LT(bytes.size(), pixels.size() * 4 + 64);
  const std::vector<unsigned char> rgba = host::inflate_picture(bytes, width, height);
  ASSERT_EQ(rgba.size(), pixels.size() * 4);
  // Straight RGBA, as a page's ImageData holds it, the byte the converter gives...
  std::vector<unsigned char> straight(size_t(width) * 4);
  for (int y = 0; y < height; ++y) {
    host::to_straight_rgba(rows(y), width, straight.data());
    ASSERT_EQ(std::memcmp(straight.data(), rgba.data() + size_t(y) * size_t(width) * 4, straight.size()), 0)
        << y;
  }
  // ...and premultiplied again (as a canvas keeps it) every pixel as drawn.
  int differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += premultiplied(rgba.data() + i * 4) != pixels[i];
  EXPECT_EQ(differing, 0);
}

TEST(PictureEncoding, APictureTooLargeToCopyWholeComesBackToo) {
  // Past 16 MiB of pixels it is compressed row by row: the same format.
  const int width = 2048, height = 2049;
  const std::vector<uint32_t> stripe = all_kinds(width, 3);
  auto rows = [&](int y) {
    return reinterpret_cast<const unsigned char*>(stripe.data() + size_t(y % 3) * size_t(width));
  };
  const std::vector<unsigned char> rgba =
      host::inflate_picture(host::deflate_picture(width, height, rows), width, height);
  std::vector<unsigned char> straight(size_t(width) * 4);
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    host::to_straight_rgba(rows(y), width, straight.data());
    differing +=
        std::memcmp(straight.data(), rgba.data() + size_t(y) * straight.size(), straight.size()) != 0;
  }
  EXPECT_EQ(differing, 0);
}

TEST(PictureEncoding, RefusesBytesThatAreNotAPictureOfThatSize) {
  const std::vector<uint32_t> pixels = all_kinds(16, 16);
  const std::string bytes = host::deflate_picture(
      16, 16, [&](int y) { return reinterpret_cast<const unsigned char*>(pixels.data() + size_t(y) * 16); });
  const struct {
    std::string bytes;
    int width, height;
  } cases[] = {
      {bytes, 16, 15},                              // more pixels than the size
      {bytes, 16, 17},                              // fewer
      {bytes.substr(0, bytes.size() / 2), 16, 16},  // cut short
      {"not deflate at all", 16, 16},
      {bytes, -1, 16},
  };
  for (const auto& c : cases)
    EXPECT_THROW(host::inflate_picture(c.bytes, c.width, c.height), std::runtime_error)
        << c.width << "x" << c.height;
  // An empty picture too comes back as it went.
  EXPECT_TRUE(host::inflate_picture(host::deflate_picture(0, 0, [](int) { return nullptr; }), 0, 0).empty());
}

// Frames, read back.
std::vector<host::live::Frame> frames_of(const std::string& bytes) {
  std::vector<host::live::Frame> frames;
  host::live::Frame frame;
  size_t at = 0, used = 0;
  while (host::live::read_frame(std::string_view(bytes).substr(at), &frame, &used)) {
    frames.push_back(frame);
    at += used;
  }
  EXPECT_EQ(at, bytes.size()) << "nothing is left over";
  return frames;
}

// A layer's picture of one colour.
std::shared_ptr<const host::live::GaugePicture> picture(int width, int height, uint32_t colour) {
  static std::vector<uint32_t> pixels;
  pixels.assign(size_t(width) * size_t(height), colour);
  return std::make_shared<const host::live::GaugePicture>(
      reinterpret_cast<const unsigned char*>(pixels.data()), width, height, width * 4);
}

TEST(PictureFrames, CarryEachPageWhatItLacksWholeOrAsThePatch) {
  std::vector<host::live::PictureVersion> pictures(3);
  pictures[0] = {.version = 4, .picture = picture(20, 10, 0xFF102030), .scale = 1.5, .left = 3, .top = 7};
  pictures[1] = {.version = 2, .picture = picture(8, 8, 0x80402010)};
  auto patch = std::make_shared<host::live::PicturePatch>();
  patch->width = 4;
  patch->height = 2;
  patch->pieces = {{1, 2, 3, 2, 0, 0}, {5, 5, 1, 1, 3, 0}};
  const std::vector<uint32_t> packed(8, 0xFF00FF00);
  patch->bytes = host::deflate_picture(
      4, 2, [&](int y) { return reinterpret_cast<const unsigned char*>(packed.data() + size_t(y) * 4); });
  pictures[1].patch = patch;
  // Placed gauge 2 has no picture (not drawn); the page shows 0, 1 and 2.
  const std::vector<int> places = {0, 1, 2};

  // A new page: every picture whole. One that has version 1 of gauge 1 and
  // the latest of gauge 0: gauge 1's patch alone.
  std::vector<uint64_t> fresh(3, 0), behind = {4, 1, 0};
  const std::string first = host::live::picture_frame(R"("state": {"frame": 9})", pictures, places, &fresh);
  const std::string next = host::live::picture_frame(R"("state": {"frame": 9})", pictures, places, &behind);
  EXPECT_EQ(fresh, (std::vector<uint64_t>{4, 2, 0}));
  EXPECT_EQ(behind, (std::vector<uint64_t>{4, 2, 0}));

  const std::vector<host::live::Frame> whole = frames_of(first);
  ASSERT_EQ(whole.size(), 1u);
  const json head = json::parse(whole[0].head);
  EXPECT_EQ(head["state"]["frame"], 9);
  ASSERT_EQ(head["layers"].size(), 2u);
  EXPECT_EQ(head["layers"][0], json::parse(R"({"id": 0, "width": 20, "height": 10, "scale": 1.5, "left": 3,
                                              "top": 7, "bytes": )" +
                                           std::to_string(pictures[0].picture->encoded().size()) + "}"));
  EXPECT_FALSE(head["layers"][1].contains("pieces"));
  // The body is the pictures' bytes, one after another.
  EXPECT_EQ(whole[0].body, pictures[0].picture->encoded() + pictures[1].picture->encoded());

  const std::vector<host::live::Frame> patched = frames_of(next);
  ASSERT_EQ(patched.size(), 1u);
  const json patch_head = json::parse(patched[0].head);
  ASSERT_EQ(patch_head["layers"].size(), 1u);
  EXPECT_EQ(patch_head["layers"][0], json::parse(R"({"id": 1, "width": 4, "height": 2, "bytes": )" +
                                                 std::to_string(patch->bytes.size()) +
                                                 R"(, "pieces": [1, 2, 3, 2, 0, 0, 5, 5, 1, 1, 3, 0]})"));
  EXPECT_EQ(patched[0].body, patch->bytes);
  const std::vector<unsigned char> rgba = host::inflate_picture(patched[0].body, 4, 2);
  EXPECT_EQ(rgba[0], 0);  // straight green
  EXPECT_EQ(rgba[1], 255);

  // Up to date: a frame of the state alone.
  const std::string again = host::live::picture_frame(R"("state": {})", pictures, places, &fresh);
  const std::vector<host::live::Frame> none = frames_of(again);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(json::parse(none[0].head)["layers"].size(), 0u);
  EXPECT_TRUE(none[0].body.empty());
}

TEST(PictureFrames, AreReadOnlyWhenWholeAndTheIdleOneCarriesNothing) {
  std::vector<host::live::PictureVersion> pictures(1);
  pictures[0] = {.version = 1, .picture = picture(300, 200, 0xFFFFFFFF)};
  std::vector<uint64_t> versions(1, 0);
  const std::string frame =
      host::live::picture_frame(R"("state": {})", pictures, {0}, &versions) + host::live::idle_frame();
  EXPECT_EQ(host::live::idle_frame(), std::string(8, '\0'));
  // The lengths are big-endian.
  const size_t head = size_t(uint8_t(frame[2])) << 8 | uint8_t(frame[3]);
  EXPECT_EQ(frame[8 + head - 1], '}');
  host::live::Frame read;
  size_t used = 0;
  const size_t first_size = frame.size() - 8;
  for (size_t cut = 0; cut < first_size; cut += 1 + cut / 3)
    EXPECT_FALSE(host::live::read_frame(std::string_view(frame).substr(0, cut), &read, &used)) << cut;
  ASSERT_TRUE(host::live::read_frame(std::string_view(frame).substr(0, first_size), &read, &used));
  EXPECT_EQ(used, first_size);
  ASSERT_TRUE(host::live::read_frame(std::string_view(frame).substr(used), &read, &used));
  EXPECT_EQ(used, 8u);
  EXPECT_TRUE(read.head.empty());
  EXPECT_TRUE(read.body.empty());
}

}  // namespace

// A picture's next version made from the pixels drawn again holds them all,
// and shares with the version before only the bands of rows that no changed
// pixel reaches, however much was drawn again round the change: here a box
// of the whole picture drawn again, one pixel changed at the foot of one
// band and a short run across the top of the last (shorter) band.
TEST(GaugePictures, AVersionSharesTheBandsNoChangeReaches) {
  constexpr int kWidth = 40, kHeight = 3 * host::live::GaugePicture::kBandRows + 5;
  const auto before = picture(kWidth, kHeight, 0xFF204060);
  std::vector<uint32_t> now(size_t(kWidth) * size_t(kHeight), 0xFF204060);
  const int changed_row = 2 * host::live::GaugePicture::kBandRows - 1, last_band_row = kHeight - 5;
  now[size_t(changed_row) * kWidth + 7] = 0xFFFFFFFF;
  for (int x = 30; x < 36; ++x) now[size_t(last_band_row) * kWidth + size_t(x)] = 0xFF000000;
  const auto* pixels = reinterpret_cast<const unsigned char*>(now.data());
  std::vector<unsigned char> packed;
  const auto patch =
      host::live::patch_between(*before, pixels, kWidth * 4, {{0, 0, kWidth, kHeight}}, &packed);
  ASSERT_NE(patch, nullptr);
  const host::live::GaugePicture next(pixels, kWidth, kHeight, kWidth * 4, before.get(), patch.get());
  for (int y = 0; y < kHeight; ++y) {
    ASSERT_EQ(std::memcmp(next.row(y), pixels + size_t(y) * kWidth * 4, kWidth * 4), 0) << "row " << y;
    const int band = y / host::live::GaugePicture::kBandRows;
    EXPECT_EQ(next.row(y) == before->row(y), band == 0 || band == 2) << "row " << y;
  }
  EXPECT_EQ(patch_between(next, pixels, kWidth * 4, {{0, 0, kWidth, kHeight}}, &packed), nullptr)
      << "nothing changed from the version made";
}
