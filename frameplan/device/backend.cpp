#include "frameplan/device/backend.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "frameplan/device/headless_backend.h"
#include "frameplan/device/sdl_backend.h"

const WndBackend* WND_BACKEND = &SDL_BACKEND;

namespace {

bool parseSize(const char* text, int16_t& w, int16_t& h) {
  int vw = 0, vh = 0;
  const char* p = text;
  auto number = [&p](int& v) {
    if (*p < '0' || *p > '9') return false;
    for (; *p >= '0' && *p <= '9'; ++p) {
      v = v * 10 + (*p - '0');
      if (v > 4096) return false;
    }
    return true;
  };
  if (!number(vw) || *p++ != 'x' || !number(vh) || *p != 0 || vw < 1 || vh < 1) return false;
  w = static_cast<int16_t>(vw);
  h = static_cast<int16_t>(vh);
  return true;
}

}  // namespace

bool DEV_CONFIGURE(int argc, char** argv, int& otherParams, std::string& error) {
  otherParams = 0;
  const char* scriptPath = nullptr;
  const char* sizeText = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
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
    if (!scriptPath) {
      error = "--size is only used with --script";
      return false;
    }
    if (!parseSize(sizeText, w, h)) {
      error = std::string("bad --size \"") + sizeText + "\" (WxH with 1..4096 each expected)";
      return false;
    }
  }
  if (!scriptPath) return true;
  std::ifstream in(scriptPath, std::ios::binary);
  if (!in) {
    error = std::string("cannot read the input script ") + scriptPath + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = std::string("cannot read the input script ") + scriptPath;
    return false;
  }
  std::string why;
  if (!HEADLESS_LOAD(w, h, text.str(), why)) {
    error = std::string("input script ") + scriptPath + ", " + why;
    return false;
  }
  return true;
}
