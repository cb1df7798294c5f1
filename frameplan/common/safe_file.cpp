#include "frameplan/common/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Named temporaries in the making, removed by a signal handler. Plain
// arrays: a handler may not allocate or lock.
constexpr int kSlots = 8;
constexpr std::size_t kPathMax = 4096;
char slotPath[kSlots][kPathMax];
volatile std::sig_atomic_t slotUsed[kSlots];

int takeSlot(const std::string& path) {
  if (path.size() >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i)
    if (slotUsed[i] == 0) {
      std::memcpy(slotPath[i], path.c_str(), path.size() + 1);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      slotUsed[i] = 1;
      return i;
    }
  return -1;
}

void freeSlot(int& slot) {
  if (slot >= 0) slotUsed[slot] = 0;
  slot = -1;
}

void endBySignal(int sig) {
  safeRemoveTemporaries();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Once: the three signals that end a program from outside remove the
// temporaries first, unless the program handles them itself.
void installCleanup() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction sa {};
    sa.sa_handler = endBySignal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

// A name that stands for an open descriptor of this process (standard output
// and the like): what it names is written as it is, never replaced.
bool namesDescriptor(const std::string& t) {
  if (t == "/dev/stdout" || t == "/dev/stderr" || t.rfind("/dev/fd/", 0) == 0) return true;
  if (t.rfind("/proc/", 0) != 0) return false;
  const auto fd = t.find("/fd/");
  return fd != std::string::npos;
}

int writeAll(int fd, const std::string& content) {
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::string dirOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A named temporary beside the target, registered for removal on a signal.
int createNamed(SafeFile& f, mode_t mode) {
  installCleanup();
  std::string pattern = dirOf(f.target) + "/." + baseOf(f.target) + ".XXXXXX";
  // The ending signals wait while the file is made and its name registered.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &before);
  f.slot = takeSlot(pattern);
  const int fd = mkstemp(pattern.data());
  const int err = errno;
  if (fd >= 0 && f.slot >= 0) std::memcpy(slotPath[f.slot], pattern.c_str(), pattern.size() + 1);
  if (fd < 0) freeSlot(f.slot);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) return err;
  fchmod(fd, mode);
  f.temp = pattern;
  f.fd = fd;
  return 0;
}

// Gives the finished unnamed file the target's name: directly when the name
// is free, else under a fresh name that is at once renamed over the target.
int linkUnnamed(SafeFile& f) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", f.fd);
  struct stat st {};
  if (lstat(f.target.c_str(), &st) != 0 && errno == ENOENT) {
    if (linkat(AT_FDCWD, proc, AT_FDCWD, f.target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  installCleanup();
  const std::string stem = dirOf(f.target) + "/." + baseOf(f.target) + ".";
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "%d.%u", static_cast<int>(getpid()), ++counter);
    const std::string name = stem + tail;
    f.slot = takeSlot(name);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int err = errno;
      freeSlot(f.slot);
      if (err == EEXIST) continue;
      return err;
    }
    f.temp = name;
    if (std::rename(name.c_str(), f.target.c_str()) != 0) return errno;
    freeSlot(f.slot);
    f.temp.clear();
    return 0;
  }
  return EEXIST;
}

}  // namespace

int safeCreate(SafeFile& f, const std::string& target) {
  f = SafeFile{};
  if (namesDescriptor(target)) {
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    f.target = target;
    f.fd = fd;
    f.inPlace = true;
    return 0;
  }
  std::string real = target;
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* r = realpath(target.c_str(), nullptr)) {
      real = r;
      std::free(r);
    }
  }
  const bool exists = stat(real.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, a FIFO, a socket: written in place as any program would.
    const int fd = open(real.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    f.target = real;
    f.fd = fd;
    f.inPlace = true;
    return 0;
  }
  if (exists && access(real.c_str(), W_OK) != 0) return errno;
  const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();
  f.target = real;
  const int fd = open(dirOf(real).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    fchmod(fd, mode);
    f.fd = fd;
    f.unnamed = true;
    return 0;
  }
  // Older file systems have no unnamed files: a named temporary then (also
  // for any other refusal, whose reason the named way then gives).
  return createNamed(f, mode);
}

void safeAbandon(SafeFile& f) {
  if (f.fd >= 0) close(f.fd);
  if (!f.temp.empty()) unlink(f.temp.c_str());
  freeSlot(f.slot);
  f.fd = -1;
  f.temp.clear();
}

int safeFinish(SafeFile& f, const std::string& content) {
  int err = writeAll(f.fd, content);
  if (f.inPlace) {
    const int fd = f.fd;
    f.fd = -1;
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    return err;
  }
  if (err == 0 && fsync(f.fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  if (err == 0 && f.unnamed) {
    err = linkUnnamed(f);
    if (err == ENOENT || err == EPERM || err == EXDEV) {
      // No /proc to name the file by: write it again as a named temporary.
      const mode_t mode = [&] {
        struct stat st {};
        return fstat(f.fd, &st) == 0 ? (st.st_mode & 07777) : newFileMode();
      }();
      close(f.fd);
      f.fd = -1;
      f.unnamed = false;
      err = createNamed(f, mode);
      if (err == 0) err = writeAll(f.fd, content);
      if (err == 0 && fsync(f.fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    }
  }
  if (err == 0) {
    const int fd = f.fd;
    f.fd = -1;
    if (close(fd) != 0) err = errno;
  }
  if (err == 0 && !f.unnamed && std::rename(f.temp.c_str(), f.target.c_str()) != 0) err = errno;
  if (err != 0) {
    safeAbandon(f);
    return err;
  }
  freeSlot(f.slot);
  f.temp.clear();
  return 0;
}

int writeFileSafely(const std::string& target, const std::string& content) {
  SafeFile f;
  const int err = safeCreate(f, target);
  return err != 0 ? err : safeFinish(f, content);
}

int writeNewFile(const std::string& path, const std::string& content) {
  const mode_t mode = newFileMode();
  int fd = open(dirOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    fchmod(fd, mode);
    int err = writeAll(fd, content);
    if (err == 0 && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (err == 0 && linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) err = errno;
    close(fd);
    if (err != ENOENT && err != EPERM && err != EXDEV) return err;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return errno;
  }
  // No unnamed files here: the name itself, removed again if the write fails.
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  int err = writeAll(fd, content);
  if (err == 0 && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) unlink(path.c_str());
  return err;
}

void safeRemoveTemporaries() {
  for (int i = 0; i < kSlots; ++i)
    if (slotUsed[i] != 0) unlink(slotPath[i]);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
