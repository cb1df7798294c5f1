/*
 * Encodes RGB rows into a PNG held wholly in memory, then passes the finished bytes to
 * writeWholeFile in one call. An encoding failure therefore returns before the output path is
 * touched. libpng hands over its output through the append callback, which adds each piece to the
 * string.
 */
#include "houseview/png_out.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

#include "houseview/file_out.h"

namespace {

void append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void noFlush(png_structp) {}

// The picture made in memory; false when libpng gave up.
bool encode(std::string& out, int width, int height, const uint8_t* rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Fatal libpng errors jump back here, so this must come before the calls below; out may then
  // hold a partial PNG, which writePng discards.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed without padding: at width 640, row 2 starts at byte 3840.
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error) {
  std::string bytes;
  if (!encode(bytes, width, height, rgb)) {
    error = "Недостаточно памяти для записи " + printableName(path);
    return false;
  }
  if (int err = writeWholeFile(path, bytes); err != 0) {
    error = "Файл " + printableName(path) + " не записан: " + std::strerror(err);
    return false;
  }
  return true;
}
