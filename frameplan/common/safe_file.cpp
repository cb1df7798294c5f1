#include "frameplan/common/safe_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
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

// Not an errno value: the target is to be rewritten in place instead.
constexpr int kOverwriteInstead = -1;
// Not an errno value: an unnamed file that cannot be named (no /proc).
constexpr int kCannotName = -2;
// Up to this size the earlier content of a file rewritten in place is kept
// in memory, to be put back when the write fails.
constexpr off_t kKeepLimit = 64 * 1024 * 1024;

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

// The ending signals wait while a named temporary is made and registered.
struct EndingSignalsHeld {
  sigset_t before;
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
};

int writeAll(int fd, const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return 0;
}

int writeAt(int fd, const char* data, std::size_t size, off_t at) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A write into a pipe or a device with SIGPIPE held back: a reader that has
// gone is the error EPIPE, and the signal it raised is taken away again.
int writeStream(int fd, const std::string& content) {
  sigset_t pipeSet, before, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &before);
  const bool wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  const int err = writeAll(fd, content.data(), content.size());
  if (err == EPIPE && !wasPending) {
    const struct timespec now {0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return err;
}

int syncFile(int fd) { return fsync(fd) != 0 && errno != EINVAL && errno != EROFS ? errno : 0; }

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

// Letters and digits from the system's random source (or, without one, from
// the clock and a counter: the names are taken with O_EXCL either way).
std::string randomPart(std::size_t n) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char raw[16] = {};
  if (n > sizeof raw) n = sizeof raw;
  if (getrandom(raw, n, GRND_NONBLOCK) != static_cast<ssize_t>(n)) {
    static std::uint64_t counter = 0;
    struct timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    std::uint64_t x = static_cast<std::uint64_t>(t.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32) ^ ++counter;
    for (std::size_t i = 0; i < n; ++i) {
      x += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
      raw[i] = static_cast<unsigned char>(z ^ (z >> 31));
    }
  }
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += kChars[raw[i] % (sizeof kChars - 1)];
  return out;
}

// ".NAME.", the target's name shortened (on a character boundary) so that
// with six more characters it stays within NAME_MAX.
std::string tempStem(const std::string& target) {
  std::string base = baseOf(target);
  const std::size_t room = NAME_MAX - 8;
  if (base.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return dirOf(target) + "/." + base + ".";
}

// The name a write to `path` reaches: symbolic links followed, also to a
// target that does not exist yet (made there, as a shell's `>` would).
int followLinks(const std::string& path, std::string& out) {
  std::string p = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      out = p;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = p;
      return 0;
    }
    char buf[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), buf, sizeof buf);
    if (n < 0) return errno;
    if (n == 0) return ENOENT;
    if (static_cast<std::size_t>(n) >= sizeof buf) return ENAMETOOLONG;
    const std::string link(buf, static_cast<std::size_t>(n));
    p = link[0] == '/' ? link : dirOf(p) + "/" + link;
  }
  return ELOOP;
}

// The descriptor N in /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N
// or /proc/PID/fd/N with this process's PID; -1 for any other name.
int descriptorInName(const std::string& t) {
  if (t == "/dev/stdout") return 1;
  if (t == "/dev/stderr") return 2;
  std::string number;
  for (const std::string& prefix :
       {std::string("/dev/fd/"), std::string("/proc/self/fd/"), "/proc/" + std::to_string(getpid()) + "/fd/"})
    if (t.size() > prefix.size() && t.compare(0, prefix.size(), prefix) == 0) number = t.substr(prefix.size());
  if (number.empty() || number.size() > 9) return -1;
  for (char c : number)
    if (c < '0' || c > '9') return -1;
  return std::atoi(number.c_str());
}

// The descriptor of this process, open for writing, that the existing file
// `st` (reached by `name`) is: the one the name gives, else standard output
// or error; -1 when none.
int ownDescriptor(const std::string& name, const struct stat& st) {
  auto is = [&st](int fd) {
    struct stat o {};
    if (fd < 0 || fstat(fd, &o) != 0 || o.st_dev != st.st_dev || o.st_ino != st.st_ino) return false;
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
  };
  const int named = descriptorInName(name);
  if (is(named)) return named;
  for (int fd : {1, 2})
    if (is(fd)) return fd;
  return -1;
}

// Gives a temporary the target's owner, group and permissions; false when
// they cannot all be given.
bool giveAttributes(const SafeFile& f, int fd) {
  if (!f.existed) {
    fchmod(fd, f.mode);
    return true;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  if ((st.st_uid != f.uid || st.st_gid != f.gid) && fchown(fd, f.uid, f.gid) != 0) return false;
  // (after the owner: a change of owner clears the set-ID bits)
  if (fchmod(fd, f.mode) != 0 || fstat(fd, &st) != 0) return false;
  return (st.st_mode & 07777) == f.mode;
}

// A named temporary beside the target, registered for removal on a signal.
int createNamed(SafeFile& f) {
  installCleanup();
  std::string name = tempStem(f.target) + "XXXXXX";
  int fd, err;
  {
    EndingSignalsHeld held;
    fd = mkostemp(name.data(), O_CLOEXEC);
    err = errno;
    if (fd >= 0) f.slot = takeSlot(name);
  }
  if (fd < 0) return err;
  f.temp = name;
  f.fd = fd;
  f.unnamed = false;
  return 0;
}

// Gives the finished unnamed file a name: the target's own when it is free,
// else a fresh temporary name (in f.temp) to be renamed over the target.
int nameUnnamed(SafeFile& f) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", f.fd);
  auto cannot = [](int err) { return err == ENOENT || err == EPERM || err == EXDEV ? kCannotName : err; };
  struct stat st {};
  if (lstat(f.target.c_str(), &st) != 0 && errno == ENOENT) {
    if (linkat(AT_FDCWD, proc, AT_FDCWD, f.target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return cannot(errno);
  }
  installCleanup();
  const std::string stem = tempStem(f.target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + randomPart(6);
    EndingSignalsHeld held;
    if (linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return cannot(errno);
    }
    f.slot = takeSlot(name);
    f.temp = name;
    return 0;
  }
  return EEXIST;
}

// Rewrites an open regular file in place with the whole content: the space
// reserved first (a full disk then changes nothing), the earlier content
// kept and put back if the write fails.
int overwriteWhole(int fd, bool readable, const std::string& content) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  const off_t oldSize = st.st_size;
  const off_t newSize = static_cast<off_t>(content.size());
  if (newSize > oldSize && fallocate(fd, FALLOC_FL_KEEP_SIZE, oldSize, newSize - oldSize) != 0 &&
      (errno == ENOSPC || errno == EDQUOT))
    return errno;
  std::string before;
  bool kept = false;
  if (readable && oldSize <= kKeepLimit) {
    before.resize(static_cast<std::size_t>(oldSize));
    std::size_t got = 0;
    while (got < before.size()) {
      const ssize_t n = pread(fd, before.data() + got, before.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    kept = got == before.size();
  }
  int err = writeAt(fd, content.data(), content.size(), 0);
  if (err == 0 && oldSize > newSize && ftruncate(fd, newSize) != 0) err = errno;
  if (err == 0) err = syncFile(fd);
  if (err != 0 && kept && writeAt(fd, before.data(), before.size(), 0) == 0 && ftruncate(fd, oldSize) == 0)
    syncFile(fd);
  return err;
}

// Opens the existing regular target to be rewritten in place.
int openOverwrite(SafeFile& f) {
  int fd = open(f.target.c_str(), O_RDWR | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  f.readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = open(f.target.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  f.fd = fd;
  f.way = SafeFile::Way::overwrite;
  f.unnamed = false;
  return 0;
}

int finishOverwrite(SafeFile& f, const std::string& content) {
  int err = overwriteWhole(f.fd, f.readable, content);
  const int fd = f.fd;
  f.fd = -1;
  if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  return err;
}

// The replacement's last steps: written, named, renamed over the target.
// Cleans up after itself on every failure; kOverwriteInstead when the
// target is to be rewritten in place after all.
int finishReplace(SafeFile& f, const std::string& content) {
  int err = writeAll(f.fd, content.data(), content.size());
  if (err == 0) err = syncFile(f.fd);
  if (err == 0 && f.unnamed) {
    err = nameUnnamed(f);
    if (err == 0 && f.temp.empty()) {  // linked as the target itself
      const int fd = f.fd;
      f.fd = -1;
      return close(fd) != 0 && errno != EINTR ? errno : 0;
    }
    if (err == kCannotName) {
      // No /proc to name the file by: written again as a named temporary.
      close(f.fd);
      f.fd = -1;
      err = createNamed(f);
      if (err == 0 && !giveAttributes(f, f.fd)) err = kOverwriteInstead;
      if (err == 0) err = writeAll(f.fd, content.data(), content.size());
      if (err == 0) err = syncFile(f.fd);
    }
  }
  if (err == 0) {
    const int fd = f.fd;
    f.fd = -1;
    if (close(fd) != 0 && errno != EINTR) err = errno;
  }
  if (err == 0 && rename(f.temp.c_str(), f.target.c_str()) != 0) {
    err = errno;
    // A folder that lets us make files but not replace this one (a sticky
    // folder, another owner's file): the file is rewritten in place.
    if (f.existed && (err == EPERM || err == EACCES)) err = kOverwriteInstead;
  }
  if (err != 0) {
    safeAbandon(f);
    return err;
  }
  freeSlot(f.slot);
  f.temp.clear();
  return 0;
}

// The length of the UTF-8 character at s[i] (not overlong, no surrogate,
// within Unicode, no C1 control character), or 0.
std::size_t utf8CharAt(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t len;
  std::uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  const std::uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
  const bool ok = cp >= least && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF && !(cp >= 0x80 && cp <= 0x9F);
  return ok ? len : 0;
}

}  // namespace

int safeCreate(SafeFile& f, const std::string& target) {
  f = SafeFile{};
  f.target = target;
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  const int statError = errno;
  // (a descriptor that is not open is no file to be made)
  if (!exists && (statError != ENOENT || descriptorInName(target) >= 0)) return statError;
  if (exists) {
    if (const int own = ownDescriptor(target, st); own >= 0) {
      f.fd = own;
      f.way = SafeFile::Way::descriptor;
      return 0;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) {
      // A device, a FIFO, a socket: written in place as any program would.
      const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return errno;
      f.fd = fd;
      f.way = SafeFile::Way::device;
      return 0;
    }
  }
  if (const int err = followLinks(target, f.target); err != 0) return err;
  f.existed = exists;
  if (exists) {
    if (access(f.target.c_str(), W_OK) != 0) return errno;
    f.uid = st.st_uid;
    f.gid = st.st_gid;
    f.mode = st.st_mode & 07777;
    // The other names of the file would keep the old content, and a folder
    // we may not write takes no new file: the file itself is rewritten.
    if (st.st_nlink > 1 || access(dirOf(f.target).c_str(), W_OK | X_OK) != 0) return openOverwrite(f);
  } else {
    f.mode = newFileMode();
  }
  const int fd = open(dirOf(f.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    f.fd = fd;
    f.unnamed = true;
  } else if (const int err = createNamed(f); err != 0) {
    // Older file systems have no unnamed files: a named temporary then
    // (also for any other refusal, whose reason the named way then gives).
    return err;
  }
  if (!giveAttributes(f, f.fd)) {
    safeAbandon(f);
    return openOverwrite(f);
  }
  return 0;
}

void safeAbandon(SafeFile& f) {
  if (f.fd >= 0 && f.way != SafeFile::Way::descriptor) close(f.fd);
  if (!f.temp.empty()) unlink(f.temp.c_str());
  freeSlot(f.slot);
  f.fd = -1;
  f.temp.clear();
}

int safeFinish(SafeFile& f, const std::string& content) {
  switch (f.way) {
    case SafeFile::Way::descriptor: {
      // Whatever the program has buffered for it goes first.
      if (f.fd == 1) std::fflush(stdout);
      if (f.fd == 2) std::fflush(stderr);
      const int err = writeStream(f.fd, content);
      f.fd = -1;
      return err;
    }
    case SafeFile::Way::device: {
      int err = writeStream(f.fd, content);
      const int fd = f.fd;
      f.fd = -1;
      if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
      return err;
    }
    case SafeFile::Way::overwrite: return finishOverwrite(f, content);
    case SafeFile::Way::replace: break;
  }
  const int err = finishReplace(f, content);
  if (err != kOverwriteInstead) return err;
  if (const int open = openOverwrite(f); open != 0) return open;
  return finishOverwrite(f, content);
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
    int err = writeAll(fd, content.data(), content.size());
    if (err == 0) err = syncFile(fd);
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
  int err = writeAll(fd, content.data(), content.size());
  if (err == 0) err = syncFile(fd);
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

bool sameTarget(const std::string& a, const std::string& b) {
  if (sameFile(a, b)) return true;
  // Where each would be made: links followed, the folder resolved.
  auto place = [](const std::string& name, std::string& out) {
    std::string end;
    if (followLinks(name, end) != 0) return false;
    char* dir = realpath(dirOf(end).c_str(), nullptr);
    if (!dir) return false;
    out = std::string(dir) + "/" + baseOf(end);
    std::free(dir);
    return true;
  };
  std::string pa, pb;
  return place(a, pa) && place(b, pb) && pa == pb;
}

bool namesDescriptor(const std::string& name, int fd) {
  struct stat sn {}, sd {};
  return stat(name.c_str(), &sn) == 0 && fstat(fd, &sd) == 0 && sn.st_dev == sd.st_dev && sn.st_ino == sd.st_ino;
}

std::string printableName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    std::size_t len = c >= 0x20 && c < 0x7F ? 1 : c >= 0x80 ? utf8CharAt(name, i) : 0;
    if (len > 0) {
      out.append(name.substr(i, len));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      len = 1;
    }
    i += len;
  }
  return out;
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
