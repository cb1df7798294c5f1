/*
 * Replaces a file's content so that the old one stays whole until the new one is completely
 * written: the bytes go to a temporary file beside the target, and a rename then puts it in place.
 * safeCreate must return 0 before safeFinish may use the SafeFile; safeFinish writes, syncs,
 * closes and renames, and on failure calls safeAbandon to drop the temporary file. Results are
 * errno values, 0 for success, which fileErrorText turns into words.
 */
#include "frameplan/app/safe_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int safeCreate(SafeFile& f, const std::string& target) {
  std::string real = target;
  struct stat st {};
  // A rename onto a symbolic link would replace the link itself, so the link is followed first and
  // the file behind it becomes the target.
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* r = realpath(target.c_str(), nullptr)) {
      real = r;
      std::free(r);
    }
  }
  const bool exists = stat(real.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  if (exists && access(real.c_str(), W_OK) != 0) return errno;
  const auto slash = real.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : real.substr(0, slash);
  const std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
  // The temporary file shares the target's directory because rename cannot cross file systems.
  std::string pattern = dir + "/." + base + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return errno;
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is put back at once; a mask of 022 gives a new
    // file mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  f.target = real;
  f.temp = pattern;
  f.fd = fd;
  return 0;
}

void safeAbandon(SafeFile& f) {
  if (f.fd >= 0) close(f.fd);
  if (!f.temp.empty()) unlink(f.temp.c_str());
  f.fd = -1;
  f.temp.clear();
}

int safeFinish(SafeFile& f, const std::string& content) {
  int err = 0;
  for (std::size_t done = 0; done < content.size() && err == 0;) {
    const ssize_t n = write(f.fd, content.data() + done, content.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (err == 0 && fsync(f.fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  if (err == 0) {
    // The descriptor is forgotten before close, so that safeAbandon after a failed close does not
    // close the same number twice.
    const int fd = f.fd;
    f.fd = -1;
    if (close(fd) != 0) err = errno;
  }
  if (err == 0 && std::rename(f.temp.c_str(), f.target.c_str()) != 0) err = errno;
  if (err != 0) {
    safeAbandon(f);
    return err;
  }
  f.temp.clear();
  return 0;
}

int writeFileSafely(const std::string& target, const std::string& content) {
  SafeFile f;
  const int err = safeCreate(f, target);
  return err != 0 ? err : safeFinish(f, content);
}

const char* fileErrorText(int err) {
  switch (err) {
    case ENOENT: return "нет такого файла или каталога";
    case EACCES: return "нет доступа";
    case EPERM: return "операция не разрешена";
    case EROFS: return "файловая система только для чтения";
    case ENOSPC: return "нет места на диске";
    case EDQUOT: return "превышена дисковая квота";
    case EISDIR: return "это каталог, а не файл";
    case ENOTDIR: return "часть пути не является каталогом";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case EIO: return "ошибка ввода-вывода";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    default: return std::strerror(err);
  }
}
