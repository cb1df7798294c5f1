/*
 * Keeps the program's picture in memory as packed RGB, three bytes a pixel in rows from the top
 * without padding, and turns pictures into PNG data. Sizing and pixel writes raise the changed
 * flag, which the window backend clears when it presents. Both encoders check their input first
 * and then share writeRows, which lets libpng append to a string. A libpng error jumps back into
 * writeRows, and its text travels to the caller through PngErrorState. The file on disk is touched
 * only once the whole picture has been encoded.
 */
#include "frameplan/device/surface.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frameplan/common/safe_file.h"

Surface SCREEN_SURFACE;

// The old picture is discarded, not scaled or kept, and pointers into rgb must not be held across
// a call. A negative side counts as 0, because the cast to size_t below would turn it into a huge
// size.
void resizeSurface(int16_t width, int16_t height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  SCREEN_SURFACE.width = width;
  SCREEN_SURFACE.height = height;
  const uint8_t r = (SURFACE_BACKGROUND >> 16) & 0xFF, g = (SURFACE_BACKGROUND >> 8) & 0xFF,
                b = SURFACE_BACKGROUND & 0xFF;
  // The cast comes first so that the product is not formed in int: 32767 x 32767 x 3 is
  // 3221028867, beyond a 32-bit int.
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  if (r == g && g == b) {
    SCREEN_SURFACE.rgb.assign(bytes, r);  // a grey: one pass over the bytes
  } else {
    SCREEN_SURFACE.rgb.assign(bytes, 0);
    for (size_t i = 0; i < bytes; i += 3) {
      SCREEN_SURFACE.rgb[i] = r;
      SCREEN_SURFACE.rgb[i + 1] = g;
      SCREEN_SURFACE.rgb[i + 2] = b;
    }
  }
  SCREEN_SURFACE.changed = true;
}

// Outside the surface the result is 0, which a caller cannot tell from a black pixel.
uint32_t surfacePixel(int16_t x, int16_t y) {
  if (x < 0 || y < 0 || x >= SCREEN_SURFACE.width || y >= SCREEN_SURFACE.height) return 0;
  // With a width of 100, pixel (5, 2) starts at byte (2 * 100 + 5) * 3 = 615.
  const uint8_t* p = &SCREEN_SURFACE.rgb[(static_cast<size_t>(y) * SCREEN_SURFACE.width + x) * 3];
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// Points outside are dropped, so callers need not clip. The top byte of rgb is ignored, and
// changed is raised even when the colour stays the same.
void setSurfacePixel(int16_t x, int16_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= SCREEN_SURFACE.width || y >= SCREEN_SURFACE.height) return;
  uint8_t* p = &SCREEN_SURFACE.rgb[(static_cast<size_t>(y) * SCREEN_SURFACE.width + x) * 3];
  p[0] = (rgb >> 16) & 0xFF;
  p[1] = (rgb >> 8) & 0xFF;
  p[2] = rgb & 0xFF;
  SCREEN_SURFACE.changed = true;
}

namespace {

struct PngErrorState {
  char message[256];
};

// libpng requires that its error handler never returns. The text is copied, cut to 255 characters,
// before the jump abandons the frames in between.
[[noreturn]] void pngError(png_structp png, png_const_charp msg) {
  auto* st = static_cast<PngErrorState*>(png_get_error_ptr(png));
  std::snprintf(st->message, sizeof st->message, "%s", msg);
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Only ever appends, so the string has to be empty when encoding starts; both encoders clear it.
void pngAppend(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// Has to exist although there is nothing to flush: given a null flush function, libpng would use
// its own, which takes the io pointer for a FILE.
void pngFlush(png_structp) {}

// Everything libpng touches after setjmp lives here, so a longjmp back
// leaves no local in an indeterminate state. The picture is made in memory
// and then written as a whole, so a failed or interrupted write never leaves
// a half picture in place of the earlier one.
bool writeRows(std::string& out, PngErrorState& st, const PalettePicture* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, pngError, pngWarning);
  if (!png) {
    std::snprintf(st.message, sizeof st.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(st.message, sizeof st.message, "out of memory");
    return false;
  }
  // Reached a second time, with a nonzero result, when pngError jumps. Both pointers were set
  // before and not changed since, so they can still be freed; the partial output is left for the
  // caller to clear.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, pngAppend, pngFlush);
  if (palette) {
    const PalettePicture& p = *palette;
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), p.depth,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    const size_t count = std::min<size_t>(p.colours.size(), 256);
    // The narrowing casts keep the low byte: 0x123456 gives 0x12, 0x34 and 0x56.
    for (size_t i = 0; i < count; ++i)
      colours[i] = png_color{static_cast<png_byte>(p.colours[i] >> 16), static_cast<png_byte>(p.colours[i] >> 8),
                             static_cast<png_byte>(p.colours[i])};
    png_set_PLTE(png, info, colours, static_cast<int>(count));
    // Lines on a plain ground: no row filter (a palette picture gains
    // nothing from one) and run-length matches, which find the long runs of
    // one colour at a small part of the full search's cost.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    // The rows are already packed at p.depth bits a pixel; rowBytes is only the stride and may
    // exceed what libpng reads.
    for (int16_t y = 0; y < p.height; ++y)
      png_write_row(png, &p.rows[static_cast<size_t>(y) * p.rowBytes]);
  } else {
    png_set_IHDR(png, info, static_cast<png_uint_32>(SCREEN_SURFACE.width),
                 static_cast<png_uint_32>(SCREEN_SURFACE.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int16_t y = 0; y < SCREEN_SURFACE.height; ++y)
      png_write_row(png, &SCREEN_SURFACE.rgb[static_cast<size_t>(y) * SCREEN_SURFACE.width * 3]);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool encodePng(std::string& bytes, std::string& error) {
  bytes.clear();
  if (SCREEN_SURFACE.width <= 0 || SCREEN_SURFACE.height <= 0) {
    error = "the picture is empty";
    return false;
  }
  PngErrorState st{};
  if (!writeRows(bytes, st, nullptr)) {
    error = st.message;
    bytes.clear();
    return false;
  }
  return true;
}

// Checks everything writeRows relies on before it indexes rows. At depth 4, a width of 10 needs 40
// bits, so rowBytes must be at least 5, and at most 16 colours are allowed.
bool encodePalettePng(const PalettePicture& p, std::string& bytes, std::string& error) {
  bytes.clear();
  const int depth = p.depth;
  const bool depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8;
  if (p.width <= 0 || p.height <= 0 || !depthOk || p.colours.empty() || p.colours.size() > (size_t{1} << depth) ||
      p.rowBytes * 8 < static_cast<size_t>(p.width) * static_cast<size_t>(depth) ||
      p.rows.size() < p.rowBytes * static_cast<size_t>(p.height)) {
    error = "the picture is empty";
    return false;
  }
  PngErrorState st{};
  if (!writeRows(bytes, st, &p)) {
    error = st.message;
    bytes.clear();
    return false;
  }
  return true;
}

bool writePng(const std::string& path, std::string& error) {
  std::string bytes;
  if (!encodePng(bytes, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  // The result is an errno value, with 0 for success.
  if (const int err = writeFileSafely(path, bytes); err != 0) {
    error = "cannot write " + path + ": " + std::strerror(err);
    return false;
  }
  return true;
}
