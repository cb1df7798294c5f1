#include "houseview/png_out.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>
#include <sys/stat.h>

namespace {

// Removes a half-written picture, but only the regular file this program
// opened under that very name: never a device, a pipe or a symbolic link
// named as the output (removing /dev/full or a link would be worse than
// the failed write).
void removeHalfWritten(const std::string& path, const struct stat& opened) {
  struct stat now;
  if (S_ISREG(opened.st_mode) && ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
      now.st_dev == opened.st_dev && now.st_ino == opened.st_ino)
    std::remove(path.c_str());
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "Файл " + path + " не создаётся: " + std::strerror(errno);
    return false;
  }
  struct stat opened {};
  if (::fstat(fileno(f), &opened) != 0) opened.st_mode = 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    error = "Недостаточно памяти для записи " + path;
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    removeHalfWritten(path, opened);  // no half-written picture is left behind
    error = "Ошибка записи файла " + path;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // A full disk shows only when the buffered data is written out.
  if (std::fflush(f) != 0 || std::ferror(f)) {
    error = "Ошибка записи файла " + path + ": " + std::strerror(errno);
    std::fclose(f);
    removeHalfWritten(path, opened);
    return false;
  }
  if (std::fclose(f) != 0) {
    error = "Ошибка записи файла " + path + ": " + std::strerror(errno);
    removeHalfWritten(path, opened);
    return false;
  }
  return true;
}
