/*
 * Decides where the window shell's calls go. WND_BACKEND starts at a placeholder table that has
 * nothing to show or deliver; its create obtains the real backend, stores it in WND_BACKEND and
 * forwards to it, and if none can be had the program ends. DEV_CONFIGURE comes first: it checks
 * the device options and, given a script, reads it whole under size limits and passes it to
 * HEADLESS_LOAD. WND_HANDOFF then acts only while the placeholder is still in place, so a headless
 * run stays in this process.
 */
#include "frameplan/device/backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frameplan/device/headless_backend.h"

const WndBackend* WND_BACKEND = &WND_ON_DEMAND;
const WndBackend* (*WND_MODULELOADER)(std::string& error) = nullptr;
const char* WND_WINDOWPROGRAM = nullptr;

std::string WND_PROGRAMDIRECTORY() {
  char path[4096];
  // readlink adds no terminating zero, so one byte is kept back for it.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  char* slash = std::strrchr(path, '/');
  if (!slash) return ".";
  *slash = 0;
  // For a program in the root directory, "/prog" is cut to an empty string, which has to become
  // "/".
  return path[0] ? std::string(path) : std::string("/");
}

namespace {

void sleepMs(long ms) {
  // 1500 ms becomes 1 s and 500000000 ns. nanosleep puts the unslept rest back into t, so a signal
  // does not lengthen the sleep.
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void onDemandCreate() {
  // This reason stands when no loader is set; a loader that fails puts its own in its place.
  std::string why = "this program opens no window itself";
  const WndBackend* b = WND_MODULELOADER ? WND_MODULELOADER(why) : nullptr;
  if (!b) WND_NOWINDOW(why);
  // Switched before create runs, so calls made through WND_BACKEND from there on reach the real
  // table. b is not null here, as WND_NOWINDOW does not return.
  WND_BACKEND = b;
  b->create();
}

// Until a window exists nothing is pending and there is nothing to show.
void onDemandNothing() {}
// The pause keeps a loop around wait from spinning.
void onDemandWait() { sleepMs(100); }
void onDemandCursor(int16_t, int16_t) {}
void onDemandConfine(bool, int16_t, int16_t, int16_t, int16_t) {}
void onDemandPointer(bool) {}
void onDemandDelay(int16_t ms) {
  if (ms > 0) sleepMs(ms);
}

// "WxH" with sides from 1 to 4096; `tooLarge` tells a well-formed size with
// a larger side from a malformed one.
bool parseSize(const char* text, int16_t& w, int16_t& h, bool& tooLarge) {
  long vw = 0, vh = 0;
  const char* p = text;
  auto number = [&p, &tooLarge](long& v) {
    if (*p < '0' || *p > '9') return false;
    for (; *p >= '0' && *p <= '9'; ++p) {
      // Growth stops once v passes 4096, so it never exceeds 40969 and cannot overflow; the
      // remaining digits are still consumed so that the syntax check goes on.
      if (v <= 4096) v = v * 10 + (*p - '0');
      if (v > 4096) tooLarge = true;
    }
    return true;
  };
  tooLarge = false;
  if (!number(vw) || *p++ != 'x' || !number(vh) || *p != 0) {
    // A malformed text such as "5000x" has already set the flag, and must be reported as
    // malformed.
    tooLarge = false;
    return false;
  }
  if (tooLarge || vw < 1 || vh < 1) return false;
  w = static_cast<int16_t>(vw);
  h = static_cast<int16_t>(vh);
  return true;
}

// A script is a few hundred short lines; anything far beyond that is no
// script and is refused as soon as it shows, before it fills the memory.
constexpr std::size_t kMaxScriptBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxScriptLine = 64 * 1024;

bool readScript(const char* path, std::string& text, std::string& error) {
  const std::string name = std::string("the input script ") + path;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = "cannot read " + name + ": it is a directory";
    return false;
  }
  // An early refusal for regular files only; a pipe has no size to ask for, so the running total
  // below covers it.
  if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > kMaxScriptBytes) {
    ::close(fd);
    error = name + " is larger than 16 MiB";
    return false;
  }
  char buf[65536];
  std::size_t lineStart = 0;
  int line = 1;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved because close may change errno.
      const int err = errno;
      ::close(fd);
      error = "cannot read " + name + ": " + std::strerror(err);
      return false;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      text.push_back(buf[i]);
      if (buf[i] == '\n') {
        lineStart = text.size();
        // A line is measured without its newline: 65536 bytes pass, one more is refused.
        ++line;
      } else if (text.size() - lineStart > kMaxScriptLine) {
        ::close(fd);
        error = name + ", line " + std::to_string(line) + ": longer than 64 KiB";
        return false;
      }
    }
    if (text.size() > kMaxScriptBytes) {
      ::close(fd);
      error = name + ", line " + std::to_string(line) + ": the script is larger than 16 MiB";
      return false;
    }
  }
  ::close(fd);
  return true;
}

}  // namespace

// Entries go by position, and many slots share one signature, so a swapped pair would still
// compile.
const WndBackend WND_ON_DEMAND = {onDemandCreate, onDemandNothing, onDemandWait,   onDemandNothing,
                                  onDemandNothing, onDemandCursor, onDemandConfine, onDemandPointer,
                                  onDemandDelay,  onDemandNothing};

void WND_NOWINDOW(const std::string& why) {
  const std::string parts = WND_WINDOWPROGRAM ? std::string(WND_WINDOWPROGRAM) + " and " + WND_MODULE_FILE
                                              : std::string(WND_MODULE_FILE);
  std::fprintf(stderr,
               "frameplan: cannot open the window: %s\n"
               "frameplan: the window needs SDL2 (Debian: apt-get install libsdl2-2.0-0) and %s next to "
               "the program; --analyse and --script work without them\n",
               why.c_str(), parts.c_str());
  std::exit(DEV_EXIT_NO_DISPLAY);
}

void WND_HANDOFF(char** argv) {
  if (!WND_WINDOWPROGRAM || WND_BACKEND != &WND_ON_DEMAND) return;
  const std::string file = WND_PROGRAMDIRECTORY() + "/" + WND_WINDOWPROGRAM;
  ::execv(file.c_str(), argv);
  WND_NOWINDOW(file + ": " + std::strerror(errno));
}

bool DEV_CONFIGURE(int argc, char** argv, int& otherParams, std::string& error) {
  otherParams = 0;
  const char* scriptPath = nullptr;
  const char* sizeText = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // The fourth character tells the two options apart below: 'c' in --script, 'i' in --size. A
    // repeated option overrides the earlier one.
    if (std::strcmp(a, "--script") == 0 || std::strcmp(a, "--size") == 0) {
      if (i + 1 >= argc) {
        error = std::string(a) + " needs a value";
        return false;
      }
      (a[2] == 's' && a[3] == 'c' ? scriptPath : sizeText) = argv[++i];
    } else if (std::strncmp(a, "--script=", 9) == 0) {
      scriptPath = a + 9;
    } else if (std::strncmp(a, "--size=", 7) == 0) {
      sizeText = a + 7;
    } else {
      ++otherParams;
    }
  }
  int16_t w = 640, h = 480;
  if (sizeText) {
    // Checked after the loop, so the options may come in either order.
    if (!scriptPath) {
      error = "--size is only used with --script";
      return false;
    }
    bool tooLarge = false;
    if (!parseSize(sizeText, w, h, tooLarge)) {
      error = std::string("bad --size \"") + sizeText +
              (tooLarge ? "\": each side is at most 4096" : "\" (WxH with 1..4096 each expected)");
      return false;
    }
  }
  if (!scriptPath) return true;
  std::string text;
  if (!readScript(scriptPath, text, error)) return false;
  std::string why;
  if (!HEADLESS_LOAD(w, h, text, why)) {
    error = std::string("input script ") + scriptPath + ", " + why;
    return false;
  }
  return true;
}
