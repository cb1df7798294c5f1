#include "houseview/file_out.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// The named temporary while it exists, removed if a signal ends the program.
char tempName[PATH_MAX];
volatile std::sig_atomic_t haveTemp = 0;

void removeTempAndEnd(int sig) {
  if (haveTemp) ::unlink(tempName);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void installCleanup() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO))
      std::signal(sig, removeTempAndEnd);
  }
}

// The ending signals wait while the temporary is made and registered.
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

void forgetTemp() {
  if (!haveTemp) return;
  ::unlink(tempName);
  haveTemp = 0;
}

int writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  return 0;
}

int writeAt(int fd, const char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  return 0;
}

// Into a pipe or a device with SIGPIPE held back: a reader that has gone is
// EPIPE, and the signal it raised is taken away again.
int writeStream(int fd, const std::string& bytes) {
  sigset_t pipeSet, before, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &before);
  const bool wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  const int err = writeAll(fd, bytes);
  if (err == EPIPE && !wasPending) {
    const struct timespec now {0, 0};
    while (::sigtimedwait(&pipeSet, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return err;
}

int syncFile(int fd) { return ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS ? errno : 0; }

std::string dirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.XXXXXX" beside the target, NAME shortened on a character boundary
// to stay within NAME_MAX; the X's become letters and digits from the
// system's random source (or the clock: the name is taken with O_EXCL).
std::string tempNameFor(const std::string& target) {
  std::string base = baseOf(target);
  const size_t room = NAME_MAX - 8;
  if (base.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char raw[6] = {};
  if (::getrandom(raw, sizeof raw, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof raw)) {
    static uint64_t counter = 0;
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    uint64_t x = static_cast<uint64_t>(t.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32) ^ ++counter;
    for (unsigned char& r : raw) {
      x += 0x9E3779B97F4A7C15ull;
      uint64_t z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
      r = static_cast<unsigned char>(z ^ (z >> 31));
    }
  }
  std::string name = dirOf(target) + "/." + base + ".";
  for (unsigned char r : raw) name += kChars[r % (sizeof kChars - 1)];
  return name;
}

// Symbolic links followed, also to a target that does not exist yet.
int followLinks(const std::string& path, std::string& out) {
  std::string p = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      out = p;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = p;
      return 0;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    if (n < 0) return errno;
    if (n == 0) return ENOENT;
    if (static_cast<size_t>(n) >= sizeof buf) return ENAMETOOLONG;
    std::string link(buf, static_cast<size_t>(n));
    p = link[0] == '/' ? link : dirOf(p) + "/" + link;
  }
  return ELOOP;
}

// Standard output or error when the file `st` is one of them (open for writing).
int ownDescriptor(const struct stat& st) {
  for (int fd : {1, 2}) {
    struct stat o {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &o) == 0 && o.st_dev == st.st_dev && o.st_ino == st.st_ino && flags >= 0 &&
        (flags & O_ACCMODE) != O_RDONLY)
      return fd;
  }
  return -1;
}

// The regular file rewritten in place: space reserved first (a full disk
// then changes nothing), the earlier content put back if the write fails.
int overwrite(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  const bool readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  const off_t oldSize = st.st_size, newSize = static_cast<off_t>(bytes.size());
  if (newSize > oldSize && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, oldSize, newSize - oldSize) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    int err = errno;
    ::close(fd);
    return err;
  }
  std::string before;
  bool kept = false;
  if (readable && oldSize <= 64 * 1024 * 1024) {
    before.resize(static_cast<size_t>(oldSize));
    size_t got = 0;
    while (got < before.size()) {
      ssize_t n = ::pread(fd, before.data() + got, before.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    kept = got == before.size();
  }
  int err = writeAt(fd, bytes.data(), bytes.size());
  if (err == 0 && oldSize > newSize && ::ftruncate(fd, newSize) != 0) err = errno;
  if (err == 0) err = syncFile(fd);
  if (err != 0 && kept && writeAt(fd, before.data(), before.size()) == 0 && ::ftruncate(fd, oldSize) == 0)
    syncFile(fd);
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  return err;
}

// Gives the new file the old one's owner, group and permissions; false when
// that is not possible.
bool giveAttributes(int fd, bool existed, const struct stat& old, mode_t newMode) {
  if (!existed) {
    ::fchmod(fd, newMode);
    return true;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if ((st.st_uid != old.st_uid || st.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
  const mode_t mode = old.st_mode & 07777;
  if (::fchmod(fd, mode) != 0 || ::fstat(fd, &st) != 0) return false;
  return (st.st_mode & 07777) == mode;
}

// Not an errno value: rewrite the file in place instead.
constexpr int kOverwrite = -1;

// Replacement through a new file; cleans up after itself on every failure.
int replace(const std::string& real, bool existed, const struct stat& old, const std::string& bytes) {
  installCleanup();
  mode_t mask = ::umask(0);
  ::umask(mask);
  const std::string dir = dirOf(real);
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  bool unnamed = fd >= 0;
  std::string temp;
  auto makeNamed = [&]() {
    // No unnamed files here: a fresh name, never one that is taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp = tempNameFor(real);
      if (temp.size() >= sizeof tempName) return ENAMETOOLONG;
      EndingSignalsHeld held;
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        std::memcpy(tempName, temp.c_str(), temp.size() + 1);
        haveTemp = 1;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  };
  if (!unnamed) {
    if (int err = makeNamed(); err != 0) return err;
  }
  auto fail = [&](int err) {
    if (fd >= 0) ::close(fd);
    forgetTemp();
    return err;
  };
  if (!giveAttributes(fd, existed, old, 0666 & ~mask)) return fail(kOverwrite);
  int err = writeAll(fd, bytes);
  if (err == 0) err = syncFile(fd);
  if (err != 0) return fail(err);
  if (unnamed) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    struct stat st {};
    if (::lstat(real.c_str(), &st) != 0 && errno == ENOENT) {
      if (::linkat(AT_FDCWD, proc, AT_FDCWD, real.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        const int closing = ::close(fd);
        return closing != 0 && errno != EINTR ? errno : 0;
      }
      if (errno != EEXIST && errno != ENOENT && errno != EPERM && errno != EXDEV) return fail(errno);
    }
    bool named = false;
    for (int attempt = 0; attempt < 100 && !named; ++attempt) {
      temp = tempNameFor(real);
      if (temp.size() >= sizeof tempName) return fail(ENAMETOOLONG);
      EndingSignalsHeld held;
      if (::linkat(AT_FDCWD, proc, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        std::memcpy(tempName, temp.c_str(), temp.size() + 1);
        haveTemp = 1;
        named = true;
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (!named) {
      // No /proc to name the file by: written again as a named temporary.
      ::close(fd);
      fd = -1;
      if ((err = makeNamed()) != 0) return fail(err);
      if (!giveAttributes(fd, existed, old, 0666 & ~mask)) return fail(kOverwrite);
      err = writeAll(fd, bytes);
      if (err == 0) err = syncFile(fd);
      if (err != 0) return fail(err);
    }
  }
  const int closing = ::close(fd);
  fd = -1;
  if (closing != 0 && errno != EINTR) return fail(errno);
  if (std::rename(temp.c_str(), real.c_str()) != 0) {
    err = errno;
    // A folder that lets us make files but not replace this one (sticky).
    return fail(existed && (err == EPERM || err == EACCES) ? kOverwrite : err);
  }
  haveTemp = 0;
  return 0;
}

// The length of the UTF-8 character at s[i] (not overlong, no surrogate,
// within Unicode, no C1 control character), or 0.
size_t utf8CharAt(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
  else return 0;
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
  const bool ok = cp >= least && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF && !(cp >= 0x80 && cp <= 0x9F);
  return ok ? len : 0;
}

}  // namespace

int writeWholeFile(const std::string& path, const std::string& bytes) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists) {
    if (int own = ownDescriptor(st); own >= 0) {
      std::fflush(own == 1 ? stdout : stderr);
      return writeStream(own, bytes);
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) {
      // A device, a FIFO: written in place as any program would.
      int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return errno;
      int err = writeStream(fd, bytes);
      if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
      return err;
    }
  }
  std::string real;
  if (int err = followLinks(path, real); err != 0) return err;
  if (exists) {
    if (::access(real.c_str(), W_OK) != 0) return errno;
    // Other names of the file, or a folder that takes no new file: the
    // file itself is rewritten.
    if (st.st_nlink > 1 || ::access(dirOf(real).c_str(), W_OK | X_OK) != 0) return overwrite(real, bytes);
  }
  const int err = replace(real, exists, st, bytes);
  return err == kOverwrite ? overwrite(real, bytes) : err;
}

bool sameTarget(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  auto place = [](const std::string& name, std::string& out) {
    std::string end;
    if (followLinks(name, end) != 0) return false;
    char* dir = ::realpath(dirOf(end).c_str(), nullptr);
    if (!dir) return false;
    out = std::string(dir) + "/" + baseOf(end);
    std::free(dir);
    return true;
  };
  std::string pa, pb;
  return place(a, pa) && place(b, pb) && pa == pb;
}

std::string printableName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    size_t len = c >= 0x20 && c < 0x7F ? 1 : c >= 0x80 ? utf8CharAt(name, i) : 0;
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
