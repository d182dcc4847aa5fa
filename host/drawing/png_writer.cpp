/*
 * Encodes premultiplied Cairo pixels as a PNG held in a string, through libpng. The surface form
 * checks the format and hands its rows to the row form, which owns the buffers and libpng's
 * structures. write_rows makes the calls that can fail and converts one row at a time into a
 * reused line buffer. A failure jumps back into write_rows and comes out as false, so the
 * structures are freed before the exception is thrown.
 */
#include "host/drawing/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <stdexcept>
#include <vector>

#include "host/drawing/picture_encoding.h"

namespace host {

namespace {

// libpng hands over each finished piece here, with the string that png_set_write_fn registered as
// its I/O pointer.
void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// The bytes go straight into a string, so there is nothing to flush.
void flush(png_structp) {}

void ignore_warning(png_structp, png_const_charp) {}

// Writes the rows, each through `line` (one row of RGBA); false when libpng
// gave up (its errors jump back here, so nothing with a destructor lives in
// this frame).
bool write_rows(png_structp png, png_infop info, std::string* bytes, const PngRows* rows, png_byte* line,
                int width, int height) {
  // Must precede the libpng calls below: an error in any of them returns here a second time with a
  // nonzero value.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, bytes, append, flush);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  // The filter stores each row as its difference from the row above, so repeated rows become
  // zeros, which run-length matching shrinks quickly.
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    to_straight_rgba((*rows)(y), width, line);
    png_write_row(png, line);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::string encode_png(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    throw std::runtime_error("encode_png: not an ARGB32 image");
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  return encode_png(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                    [&](int y) { return data + static_cast<size_t>(y) * stride; });
}

std::string encode_png(int width, int height, const PngRows& rows) {
  // The buffers live in this frame, not in write_rows, so that libpng's jump passes over no
  // destructor.
  std::vector<png_byte> line(static_cast<size_t>(width) * 4);
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignore_warning);
  // If either structure cannot be made, info is null and write_rows is not called.
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool written = info != nullptr && write_rows(png, info, &bytes, &rows, line.data(), width, height);
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("encode_png: cannot encode the image");
  return bytes;
}

}  // namespace host
