/*
 * Encodes a picture as PNG in memory and then stores the bytes under the given path. Encoding
 * comes first, so a libpng failure is known before the file system is touched. For a regular or
 * new file the bytes go into a temporary in the same directory, which is renamed over the target
 * at the end. The temporary's name and its flag are global for the signal handler's sake, so two
 * writes must not run at once.
 */
#include "houseview/png_out.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // No error handler was given, so libpng reports a fatal error by jumping back here; this must
  // precede the calls that can fail. png and info are not changed afterwards, so both are still
  // valid for the clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // y is widened to size_t before the multiplication, so the offset is not computed in int. At
  // width 640, row 2 starts at byte 3840.
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// A named temporary (where the file system has no unnamed files), removed
// if the program is ended by a signal while it exists.
char tempName[4096];
volatile std::sig_atomic_t haveTemp = 0;

// Uses only calls allowed in a signal handler. Raising the signal again under its default action
// lets the parent process see which signal ended the program.
void removeTempAndEnd(int sig) {
  if (haveTemp) ::unlink(tempName);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// write may take fewer bytes than offered, so the loop continues from what was taken and repeats a
// call interrupted by a signal.
int writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  return 0;
}

// Writes the whole file or leaves the earlier one as it was: a regular file
// is replaced by a complete new one (an unnamed file linked in, or a
// temporary renamed over it); anything else (a device, a FIFO) is written
// in place and never removed. 0 or the errno value.
int writeWhole(const std::string& path, const std::string& bytes) {
  // Following symbolic links first means that the rename replaces the file a link points to, not
  // the link. For a file that does not exist yet realpath fails and the path is used as given.
  std::string real = path;
  if (char* r = ::realpath(path.c_str(), nullptr)) {
    real = r;
    std::free(r);
  }
  struct stat st {};
  const bool exists = ::stat(real.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  if (exists && !S_ISREG(st.st_mode)) {
    int fd = ::open(real.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = writeAll(fd, bytes);
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
  }
  // rename needs write permission only on the directory, so without this check a read-only file
  // would be replaced.
  if (exists && ::access(real.c_str(), W_OK) != 0) return errno;
  // The mask can only be read by setting it, so it is put back at once. With mask 022 a new file
  // gets 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~mask);
  size_t slash = real.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : real.substr(0, slash);
  std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
  std::string temp = dir + "/." + base + "." + std::to_string(::getpid());
  if (temp.size() >= sizeof tempName) return ENAMETOOLONG;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  const bool unnamed = fd >= 0;
  std::memcpy(tempName, temp.c_str(), temp.size() + 1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal that is ignored, as under nohup, or already handled keeps its setting.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) std::signal(sig, removeTempAndEnd);
  }
  // Set before the name can appear in the directory, so that a signal in between still removes it.
  haveTemp = 1;
  if (!unnamed) fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    haveTemp = 0;
    return err;
  }
  ::fchmod(fd, mode);
  int err = writeAll(fd, bytes);
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file. EINVAL means that this file cannot be synced and is no failure.
  if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
  if (err == 0 && unnamed) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    // linkat cannot replace an existing name, so the unnamed file first gets the temporary name
    // and the rename below does the replacing.
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) err = errno;
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(temp.c_str(), real.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  haveTemp = 0;
  return err;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error) {
  std::string bytes;
  if (!encode(bytes, width, height, rgb)) {
    error = "Недостаточно памяти для записи " + path;
    return false;
  }
  if (int err = writeWhole(path, bytes); err != 0) {
    error = "Файл " + path + " не записан: " + std::strerror(err);
    return false;
  }
  return true;
}
