#include "frameplan/device/dev_table.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frameplan/common/cp866.h"
#include "frameplan/device/backend.h"
#include "frameplan/device/line_steps.h"
#include "frameplan/device/side_by_side.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"

// Empty until the kernel puts its stubs in and DEV_INSTALL the real operations.
DevTable DEV_TABLE{};
DevRgb DEV_PALETTE[144];

namespace {

// Device state.
int32_t vpLeft = 0, vpTop = 0, vpRight = 0, vpBottom = 0;  // viewport, inclusive
int16_t curX = 0, curY = 0;                                 // current position, viewport-relative
int16_t colorIndex = 15;
uint32_t curColor = 0xFFFFFF;
int16_t writeMode = 0;
int16_t lineStyle = 0;
uint8_t background = 0;
// Clip of the drawing context: right and bottom are outside.
int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
int setViewCount = 0;
int pointerCount = 0;  // display count of the pointer; shown while >= 0

uint32_t paletteRgb(int16_t index) {
  if (index < 0 || index >= 144) return 0;
  const DevRgb& c = DEV_PALETTE[index];
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

void refreshClient() {
  WND_CLIENTLEFT = 0;
  WND_CLIENTTOP = 0;
  WND_CLIENTRIGHT = SCREEN_SURFACE.width;
  WND_CLIENTBOTTOM = SCREEN_SURFACE.height;
}

// One pixel through the context clip, in copy or exclusive-or mode.
void plot(int32_t x, int32_t y, uint32_t rgb, bool xorMode) {
  if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom) return;
  if (x < 0 || y < 0 || x >= SCREEN_SURFACE.width || y >= SCREEN_SURFACE.height) return;
  auto sx = static_cast<int16_t>(x), sy = static_cast<int16_t>(y);
  setSurfacePixel(sx, sy, xorMode ? (surfacePixel(sx, sy) ^ rgb) : rgb);
}

// The ends of a line put so that it runs along its longer axis from the end
// stepLine starts at (growing along that axis); dx, dy from there. True
// when that axis is X.
bool fromStart(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, int64_t& dx, int64_t& dy) {
  dx = x2 - x1;
  dy = y2 - y1;
  const bool alongX = std::llabs(dx) >= std::llabs(dy);
  if ((alongX && dx < 0) || (!alongX && dy < 0)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    dx = -dx;
    dy = -dy;
  }
  return alongX;
}

// A solid line: the pixels stepLine visits (y1 + (x - x1) * dy / dx
// truncated toward zero, stepped here without a division) that lie inside
// the clip and the surface, each written once, so the order of the writes
// does not matter even in exclusive-or mode. A line wholly inside is
// written without a test per pixel. A redraw of a large scheme draws
// hundreds of thousands of such lines.
void solidLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t rgb, bool xorMode) {
  const int64_t left = std::max<int64_t>(clipLeft, 0), top = std::max<int64_t>(clipTop, 0);
  const int64_t right = std::min<int64_t>(clipRight, SCREEN_SURFACE.width);
  const int64_t bottom = std::min<int64_t>(clipBottom, SCREEN_SURFACE.height);
  if (left >= right || top >= bottom) return;
  const bool inside =
      std::min(x1, x2) >= left && std::max(x1, x2) < right && std::min(y1, y2) >= top && std::max(y1, y2) < bottom;
  int64_t dx, dy;
  const bool alongX = fromStart(x1, y1, x2, y2, dx, dy);
  const int64_t n = alongX ? dx : dy;  // > 0: a point is drawn by the caller
  const int64_t d = alongX ? dy : dx;  // |d| <= n
  const int64_t side = d >= 0 ? 1 : -1;
  const auto width = static_cast<int64_t>(SCREEN_SURFACE.width);
  const uint8_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  auto write = [&](uint8_t* p) {
    if (xorMode) {
      p[0] ^= r;
      p[1] ^= g;
      p[2] ^= b;
    } else {
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  };
  // The offset across is t * d / n truncated toward zero: rem is the
  // remainder of t * d, of its sign.
  int64_t rem = 0;
  if (inside && !xorMode) {
    // The common case, a copy: the remainder kept positive (one compare
    // for a step across), a row or a column stepped without one.
    const int64_t stepMain = alongX ? 3 : 3 * width, stepSide = (alongX ? 3 * width : 3) * side;
    const int64_t across = d * side;  // 0 <= across <= n
    uint8_t* p = &SCREEN_SURFACE.rgb[static_cast<size_t>((y1 * width + x1) * 3)];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    if (across == 0) {  // a row or a column: no step across
      for (int64_t t = 0; t < n; ++t) {
        p += stepMain;
        p[0] = r;
        p[1] = g;
        p[2] = b;
      }
    } else {
      for (int64_t t = 0; t < n; ++t) {
        rem += across;
        const bool over = rem >= n;
        rem -= over ? n : 0;
        p += stepMain + (over ? stepSide : 0);
        p[0] = r;
        p[1] = g;
        p[2] = b;
      }
    }
  } else if (inside) {
    const int64_t stepMain = alongX ? 3 : 3 * width, stepSide = (alongX ? 3 * width : 3) * side;
    uint8_t* p = &SCREEN_SURFACE.rgb[static_cast<size_t>((y1 * width + x1) * 3)];
    for (int64_t t = 0;; ++t) {
      write(p);
      if (t == n) break;
      p += stepMain;
      rem += d;
      if (rem * side >= n) {
        rem -= side * n;
        p += stepSide;
      }
    }
  } else {
    int64_t x = x1, y = y1;
    bool any = false;
    for (int64_t t = 0;; ++t) {
      if (x >= left && x < right && y >= top && y < bottom) {
        write(&SCREEN_SURFACE.rgb[static_cast<size_t>((y * width + x) * 3)]);
        any = true;
      }
      if (t == n) break;
      (alongX ? x : y) += 1;
      rem += d;
      if (rem * side >= n) {
        rem -= side * n;
        (alongX ? y : x) += side;
      }
    }
    if (!any) return;
  }
  SCREEN_SURFACE.changed = true;
}

uint8_t devReadKey() { return WND_READKEY(); }
uint8_t devReadCmd() { return DEV_FOLDKEY(WND_READKEY()); }
bool devKeyPressed() { return WND_PUMP(); }
bool devMousePresent() { return true; }

void devMouseEvent(int16_t& x, int16_t& y, int16_t& button) {
  x = WND_MOUSEX;
  y = WND_MOUSEY;
  button = WND_MOUSEBUTTON;
}

void devMouseState(int16_t& x, int16_t& y, int16_t& button) { WND_GETCURSOR(x, y, button); }
void devSetMousePos(int16_t x, int16_t y) { WND_SETCURSOR(x, y); }

void applyPointerCount() {
  if (WND_CREATED) WND_BACKEND->showPointer(pointerCount >= 0);
}

void devShowPointer() {
  ++pointerCount;
  applyPointerCount();
}

void devHidePointer() {
  --pointerCount;
  applyPointerCount();
}

void devCaptureMouse(int16_t limit) {
  WND_CLIENTBOTTOM = limit;
  if (WND_CREATED) WND_BACKEND->confine(true, WND_CLIENTLEFT, WND_CLIENTTOP, WND_CLIENTRIGHT, WND_CLIENTBOTTOM);
  devHidePointer();
  refreshClient();
}

void devReleaseMouse() {
  devShowPointer();
  if (WND_CREATED) WND_BACKEND->confine(false, 0, 0, 0, 0);
}

void devDelay(int16_t ms) {
  if (!WND_CREATED) return;
  // What was drawn before the pause must be visible during it.
  WND_BACKEND->present();
  if (ms > 0) WND_BACKEND->delay(ms);
}

int16_t devGetColor() { return colorIndex; }

void devSetColor(int16_t index) {
  colorIndex = index;
  curColor = paletteRgb(index);
}

void devSetXor(int16_t mode) { writeMode = mode; }
void devSetLineStyle(int16_t style, uint16_t, int16_t) { lineStyle = style; }
void devSetBkground(uint8_t flag) { background = flag; }

int16_t devMaxX() {
  refreshClient();
  return WND_CLIENTRIGHT == 0 ? 1 : WND_CLIENTRIGHT;
}

int16_t devMaxY() {
  refreshClient();
  return WND_CLIENTBOTTOM == 0 ? 1 : WND_CLIENTBOTTOM;
}

void devSetView(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  ++setViewCount;
  refreshClient();
  vpLeft = left;
  vpTop = top;
  vpRight = right;
  vpBottom = bottom;
  // A fresh context clips to the client area; intersect with the viewport.
  clipLeft = std::max<int32_t>(0, left);
  clipTop = std::max<int32_t>(0, top);
  clipRight = std::min<int32_t>(WND_CLIENTRIGHT, right);
  clipBottom = std::min<int32_t>(WND_CLIENTBOTTOM, bottom);
}

void devFullView() {
  refreshClient();
  devSetView(WND_CLIENTLEFT, WND_CLIENTTOP, WND_CLIENTRIGHT, WND_CLIENTBOTTOM);
}

// Filled rectangle as the platform draws it: right and bottom edges outside,
// one-pixel black outline, interior in the brush colour.
void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t brush) {
  // Only the part that can show is visited, however large the rectangle.
  const int32_t y0 = std::max({top, clipTop, 0}), y1 = std::min({bottom, clipBottom, int32_t{SCREEN_SURFACE.height}});
  const int32_t x0 = std::max({left, clipLeft, 0}), x1 = std::min({right, clipRight, int32_t{SCREEN_SURFACE.width}});
  if (x0 >= x1 || y0 >= y1) return;
  // Written row by row straight into the surface: clearing a large window
  // pixel by pixel was the slowest part of a redraw.
  const uint8_t br = (brush >> 16) & 0xFF, bg = (brush >> 8) & 0xFF, bb = brush & 0xFF;
  const size_t run = static_cast<size_t>(x1 - x0) * 3;
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* row = &SCREEN_SURFACE.rgb[(static_cast<size_t>(y) * SCREEN_SURFACE.width + x0) * 3];
    if (y == top || y == bottom - 1 || brush == 0) {
      std::memset(row, 0, run);
    } else {
      for (uint8_t* p = row; p < row + run; p += 3) {
        p[0] = br;
        p[1] = bg;
        p[2] = bb;
      }
    }
    // The outline's left and right columns, where they are visible.
    if (left >= x0 && left < x1) std::memset(row + static_cast<size_t>(left - x0) * 3, 0, 3);
    if (right - 1 >= x0 && right - 1 < x1) std::memset(row + static_cast<size_t>(right - 1 - x0) * 3, 0, 3);
  }
  SCREEN_SURFACE.changed = true;
}

void devClearView() {
  fillRect(vpLeft, vpTop, vpRight, vpBottom, background == 0 ? 0x000000 : 0xC0C0C0);
}

void devMoveTo(int16_t x, int16_t y) {
  curX = x;
  curY = y;
}

void devPutPixel(int16_t x, int16_t y, int16_t index) {
  int32_t px = x + vpLeft, py = y + vpTop;
  if (px < vpLeft || px > vpRight || py < vpTop || py > vpBottom) return;
  if (index < 0 || index >= 144) return;
  plot(px, py, paletteRgb(index), writeMode != 0);
}

void devLine(int16_t ax, int16_t ay, int16_t bx, int16_t by) {
  int64_t x1 = ax + vpLeft, y1 = ay + vpTop, x2 = bx + vpLeft, y2 = by + vpTop;
  if (!clipLine(x1, y1, x2, y2, vpLeft, vpTop, vpRight, vpBottom)) return;
  const bool xorMode = writeMode != 0;
  const uint32_t rgb = curColor;
  if (x1 == x2 && y1 == y2) {
    plot(static_cast<int32_t>(x1), static_cast<int32_t>(y1), rgb, xorMode);
    return;
  }
  const bool dashed = lineStyle != 0;
  if (!dashed) {
    solidLine(x1, y1, x2, y2, rgb, xorMode);
    return;
  }
  int counter = 0;
  stepLine(x1, y1, x2, y2, [&](int64_t x, int64_t y) {
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return;
    if (dashed) {
      ++counter;
      if (xorMode) {
        if (counter != 4) return;  // one on, three off
        counter = 0;
      } else if (counter == 7) {  // six on, one off
        counter = 0;
        return;
      }
    }
    plot(static_cast<int32_t>(x), static_cast<int32_t>(y), rgb, xorMode);
  });
}

void devLineTo(int16_t x, int16_t y) {
  devLine(curX, curY, x, y);
  curX = x;
  curY = y;
}

void devFillPoly(int16_t count, const int16_t* vertices) {
  int n = std::abs(static_cast<int>(count));
  if (n < 2 || vertices == nullptr) return;
  const uint32_t brush = colorIndex == 0 ? 0x000000 : colorIndex == 7 ? 0x808080 : 0x404040;
  // Work tables kept between calls: nothing is allocated per shape.
  static std::vector<int32_t> px, py;
  static std::vector<double> xs;
  px.resize(n);
  py.resize(n);
  int32_t minY = INT32_MAX, maxY = INT32_MIN;
  for (int i = 0; i < n; ++i) {
    px[i] = vertices[2 * i] + vpLeft;
    py[i] = vertices[2 * i + 1] + vpTop;
    minY = std::min(minY, py[i]);
    maxY = std::max(maxY, py[i]);
  }
  // Interior: pixel centres inside the polygon (alternate rule), which for
  // a rectangle leaves its right column and bottom row to the outline.
  minY = std::max(minY, std::max<int32_t>(clipTop, 0));
  maxY = std::min(maxY, std::min<int32_t>(clipBottom, SCREEN_SURFACE.height));
  for (int32_t y = minY; y < maxY; ++y) {
    double cy = y + 0.5;
    xs.clear();
    for (int i = 0; i < n; ++i) {
      int j = (i + 1) % n;
      double y0 = py[i], y1 = py[j];
      if ((y0 <= cy && y1 > cy) || (y1 <= cy && y0 > cy))
        xs.push_back(px[i] + (cy - y0) * (px[j] - px[i]) / (y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Pixels whose centre x + 0.5 lies in [xs[k], xs[k+1]).
      double from = std::ceil(xs[k] - 0.5), to = std::ceil(xs[k + 1] - 0.5);
      from = std::max(from, static_cast<double>(std::max<int32_t>(clipLeft, 0)));
      to = std::min(to, static_cast<double>(std::min<int32_t>(clipRight, SCREEN_SURFACE.width)));
      // The span is already inside the clip and the surface: write it straight.
      const auto x0 = static_cast<int32_t>(from), x1 = static_cast<int32_t>(to);
      if (x0 >= x1) continue;
      uint8_t* p = &SCREEN_SURFACE.rgb[(static_cast<size_t>(y) * SCREEN_SURFACE.width + x0) * 3];
      for (int32_t x = x0; x < x1; ++x, p += 3) {
        p[0] = (brush >> 16) & 0xFF;
        p[1] = (brush >> 8) & 0xFF;
        p[2] = brush & 0xFF;
      }
      SCREEN_SURFACE.changed = true;
    }
  }
  // Outline with the black one-pixel pen.
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    stepLine(px[i], py[i], px[j], py[j], [](int64_t x, int64_t y) {
      plot(static_cast<int32_t>(x), static_cast<int32_t>(y), 0x000000, false);
    });
  }
}

// Directory search. The entries of one search are read at once and sorted
// by name, so the listing order does not depend on the file system.
struct FoundEntry {
  std::string fsName;   // name in the directory, as the file system has it
  std::string path;     // what to open: directory part of the mask + name
  int16_t attributes;
};
std::vector<FoundEntry> found;
size_t foundNext = 0;
std::string lastFoundName;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard match, ASCII letters without regard to case: '*' any run, '?' one character.
bool maskMatches(const std::string& mask, const std::string& name) {
  if (mask == "*.*" || mask == "*") return true;
  size_t m = 0, s = 0, star = std::string::npos, mark = 0;
  while (s < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || lowerAscii(mask[m]) == lowerAscii(name[s]))) {
      ++m;
      ++s;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = s;
    } else if (star != std::string::npos) {
      m = star + 1;
      s = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

void splitForDisplay(const std::string& fsName, std::string& name, std::string& ext) {
  std::string shown = cp866::fromUtf8(fsName);
  size_t dot = shown.rfind('.');
  size_t end = shown.size();
  if (dot == std::string::npos) {
    ext = ".";
  } else {
    ext = shown.substr(dot, 4);
    end = dot;
  }
  size_t start = shown.find_last_of("\\:", end == 0 ? std::string::npos : end - 1);
  start = (start == std::string::npos || start >= end) ? 0 : start + 1;
  name = shown.substr(start, std::min<size_t>(end - start, 8));
}

void deliverFound(std::string& name, std::string& ext, int16_t& attributes) {
  name.clear();
  ext.clear();
  attributes = -1;
  lastFoundName.clear();
  if (foundNext >= found.size()) return;
  const FoundEntry& e = found[foundNext++];
  splitForDisplay(e.fsName, name, ext);
  attributes = e.attributes;
  lastFoundName = e.path;
}

void devFindFirst(int16_t withDirectories, const std::string& mask, std::string& name, std::string& ext,
                  int16_t& attributes) {
  found.clear();
  foundNext = 0;
  std::string dir, pattern;
  if (withDirectories) {
    pattern = "*.*";
  } else {
    size_t cut = mask.find_last_of("/\\");
    if (cut == std::string::npos) {
      pattern = mask;
    } else {
      dir = mask.substr(0, cut + 1);
      for (char& c : dir)
        if (c == '\\') c = '/';
      pattern = mask.substr(cut + 1);
    }
  }
  std::string where = dir.empty() ? "." : dir;
  if (DIR* d = opendir(where.c_str())) {
    while (dirent* ent = readdir(d)) {
      std::string n = ent->d_name;
      bool dotEntry = n == "." || n == "..";
      // Names starting with a dot are hidden files; "." and ".." are the
      // directory entries a directory listing shows.
      if (!dotEntry && n[0] == '.') continue;
      if (dotEntry && !withDirectories) continue;
      struct stat st{};
      if (stat((dir + n).c_str(), &st) != 0) continue;
      bool isDir = S_ISDIR(st.st_mode);
      if (!isDir && !S_ISREG(st.st_mode)) continue;
      if (isDir && !withDirectories) continue;
      if (!maskMatches(pattern, n)) continue;
      int16_t attr = isDir ? 16 : 32;
      if (!isDir && (st.st_mode & 0222) == 0) attr |= 1;  // read-only
      found.push_back({n, dir + n, attr});
    }
    closedir(d);
  }
  if (withDirectories) {
    // The root has no parent to go up to.
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) && std::string(cwd) == "/")
      std::erase_if(found, [](const FoundEntry& e) { return e.fsName == "." || e.fsName == ".."; });
  }
  std::sort(found.begin(), found.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.fsName < b.fsName; });
  deliverFound(name, ext, attributes);
}

void devFindNext(std::string& name, std::string& ext, int16_t& attributes) {
  deliverFound(name, ext, attributes);
}

void devFoundName(std::string& fullName) { fullName = lastFoundName; }

void devClose() { WND_EXIT(); }

}  // namespace

// Paint: the paint context clips to the repainted area; when the paint hook
// did not choose a viewport of its own, the previous clip comes back after.
namespace {
int32_t savedClip[4];
int savedSetViewCount = 0;
}  // namespace

// The drawing state of a routine that a question of the window (the close
// prompt) interrupts: kept while the question is drawn in plain solid
// strokes, then given back, so the routine goes on as if nothing happened
// (the question may come in the middle of an XOR figure or a dotted grid).
namespace {
struct DrawingState {
  int32_t vpLeft, vpTop, vpRight, vpBottom;
  int16_t curX, curY, colorIndex;
  uint32_t curColor;
  int16_t writeMode, lineStyle;
  uint8_t background;
  int32_t clipLeft, clipTop, clipRight, clipBottom;
};
DrawingState keptDrawing{};
}  // namespace

void DEV_KEEPDRAWING() {
  keptDrawing = {vpLeft,     vpTop,    vpRight,  vpBottom,  curX,     curY,     colorIndex, curColor,
                 writeMode,  lineStyle, background, clipLeft, clipTop, clipRight, clipBottom};
  writeMode = 0;
  lineStyle = 0;
}

void DEV_GIVEBACKDRAWING() {
  const DrawingState& k = keptDrawing;
  vpLeft = k.vpLeft, vpTop = k.vpTop, vpRight = k.vpRight, vpBottom = k.vpBottom;
  curX = k.curX, curY = k.curY, colorIndex = k.colorIndex, curColor = k.curColor;
  writeMode = k.writeMode, lineStyle = k.lineStyle, background = k.background;
  clipLeft = k.clipLeft, clipTop = k.clipTop, clipRight = k.clipRight, clipBottom = k.clipBottom;
}

void DEV_BEGINPAINT(int16_t width, int16_t height) {
  savedClip[0] = clipLeft;
  savedClip[1] = clipTop;
  savedClip[2] = clipRight;
  savedClip[3] = clipBottom;
  savedSetViewCount = setViewCount;
  clipLeft = 0;
  clipTop = 0;
  clipRight = width;
  clipBottom = height;
}

void DEV_ENDPAINT() {
  if (setViewCount != savedSetViewCount) return;
  clipLeft = savedClip[0];
  clipTop = savedClip[1];
  clipRight = savedClip[2];
  clipBottom = savedClip[3];
}

int16_t DEV_TOPIXEL(double v) {
  if (std::isnan(v)) return 0;
  double r = std::nearbyint(v);
  if (r <= -32768.0) return -32768;
  if (r >= 32767.0) return 32767;
  return static_cast<int16_t>(r);
}

uint8_t DEV_FOLDKEY(uint8_t code) {
  if (code >= 'a' && code <= 'z') return static_cast<uint8_t>(code - 'a' + 'A');
  // Latin capital, then the CP866 capital and small Cyrillic letter on that key.
  static constexpr uint8_t kFold[28][3] = {
      {65, 148, 228}, {66, 136, 168}, {67, 145, 225}, {68, 130, 162}, {69, 147, 227},
      {70, 128, 160}, {71, 143, 175}, {72, 144, 224}, {73, 152, 232}, {74, 142, 174},
      {75, 139, 171}, {76, 132, 164}, {77, 156, 236}, {78, 146, 226}, {79, 153, 233},
      {80, 135, 167}, {81, 137, 169}, {82, 138, 170}, {83, 155, 235}, {84, 133, 165},
      {85, 131, 163}, {86, 140, 172}, {87, 150, 230}, {88, 151, 231}, {89, 141, 173},
      {90, 159, 239}, {91, 149, 229}, {93, 154, 234},
  };
  for (const auto& row : kFold)
    if (code == row[1] || code == row[2]) return row[0];
  return code;
}

const DevRgb DEV_FIRST_COLOURS[16] = {
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {128, 0, 0},   {0, 128, 128},   {128, 0, 128},
    {128, 128, 0},   {128, 128, 128}, {192, 192, 192}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

void DEV_START() {
  for (int i = 0; i < 16; ++i) DEV_PALETTE[i] = DEV_FIRST_COLOURS[i];
  for (int k = 0; k < 64; ++k) {
    auto v = static_cast<uint8_t>(63 + 3 * k);
    DEV_PALETTE[16 + k] = {0, v, v};
    DEV_PALETTE[80 + k] = {v, v, v};
  }
  colorIndex = 15;
  curColor = paletteRgb(15);
  writeMode = 0;
  lineStyle = 0;
  background = 0;
  pointerCount = 0;
  WND_SHOWMAXIMISED = true;
  WND_TITLE = "САПР \"Kalvora\"";
}

bool DEV_DRAWABLEBOX(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  if (DEV_TABLE.lineTo != devLineTo || DEV_TABLE.moveTo != devMoveTo) return false;
  left = std::max<int32_t>(clipLeft, 0) - vpLeft;
  top = std::max<int32_t>(clipTop, 0) - vpTop;
  right = std::min<int32_t>(clipRight, SCREEN_SURFACE.width) - vpLeft;
  bottom = std::min<int32_t>(clipBottom, SCREEN_SURFACE.height) - vpTop;
  return true;
}

namespace {

// The part of a solid copy line in the rows top..bottom - 1 (and columns
// left..right - 1) of the clip: the pixels solidLine writes there, found
// without stepping over the others. Along the main axis the line takes
// every step; across it the offset at step t is floor(t * across / n), so
// the steps whose offset lies in a range are found by division. True when
// it wrote a pixel.
bool bandLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t r, uint8_t g, uint8_t b, int64_t left,
              int64_t top, int64_t right, int64_t bottom) {
  const auto width = static_cast<int64_t>(SCREEN_SURFACE.width);
  if (x1 == x2 && y1 == y2) {
    if (x1 < left || x1 >= right || y1 < top || y1 >= bottom) return false;
    uint8_t* p = &SCREEN_SURFACE.rgb[static_cast<size_t>((y1 * width + x1) * 3)];
    p[0] = r, p[1] = g, p[2] = b;
    return true;
  }
  int64_t dx, dy;
  const bool alongX = fromStart(x1, y1, x2, y2, dx, dy);
  const int64_t n = alongX ? dx : dy, d = alongX ? dy : dx;
  const int64_t side = d >= 0 ? 1 : -1, across = d * side;
  const int64_t m1 = alongX ? x1 : y1, c1 = alongX ? y1 : x1;
  const int64_t mLo = alongX ? left : top, mHi = alongX ? right : bottom;  // the main axis: mLo <= m < mHi
  const int64_t cLo = alongX ? top : left, cHi = alongX ? bottom : right;  // across: cLo <= c < cHi
  const int64_t stepMain = alongX ? 3 : 3 * width, stepSide = (alongX ? 3 * width : 3) * side;
  // The pixel at (x, y), then `steps` more along the line, `rem` the
  // remainder of the offset across at the first.
  auto run = [&](int64_t x, int64_t y, int64_t rem, int64_t steps) __attribute__((always_inline)) {
    uint8_t* p = &SCREEN_SURFACE.rgb[static_cast<size_t>((y * width + x) * 3)];
    p[0] = r, p[1] = g, p[2] = b;
    for (int64_t t = 0; t < steps; ++t) {
      rem += across;
      const bool over = rem >= n;
      rem -= over ? n : 0;
      p += stepMain + (over ? stepSide : 0);
      p[0] = r, p[1] = g, p[2] = b;
    }
    return true;
  };
  // Wholly inside: every step, no division.
  if (std::min(x1, x2) >= left && std::max(x1, x2) < right && std::min(y1, y2) >= top && std::max(y1, y2) < bottom)
    return run(x1, y1, 0, n);
  int64_t t0 = std::max<int64_t>(0, mLo - m1), t1 = std::min<int64_t>(n, mHi - 1 - m1);
  // Offsets o = floor(t * across / n) that put c = c1 + side * o across in range.
  int64_t oLo = side > 0 ? cLo - c1 : c1 - (cHi - 1), oHi = side > 0 ? cHi - 1 - c1 : c1 - cLo;
  oLo = std::max<int64_t>(oLo, 0);
  oHi = std::min<int64_t>(oHi, across);
  if (oLo > oHi) return false;
  if (across == 0) {
    // o is 0 all along, and in range.
  } else {
    // The first step whose offset reaches k: ceil(k * n / across).
    auto firstAt = [&](int64_t k) { return k <= 0 ? int64_t{0} : (k * n + across - 1) / across; };
    t0 = std::max(t0, firstAt(oLo));
    t1 = std::min(t1, firstAt(oHi + 1) - 1);
  }
  if (t0 > t1) return false;
  int64_t o = across == 0 ? 0 : t0 * across / n;
  int64_t rem = across == 0 ? 0 : t0 * across - o * n;
  const int64_t m = m1 + t0, c = c1 + side * o;
  return run(alongX ? m : c, alongX ? c : m, rem, t1 - t0);
}

// Segments fewer than this are drawn by the calling thread alone.
constexpr std::size_t kBandedFrom = 20000;

}  // namespace

bool DEV_DRAWSEGMENTS(const DevSegments* parts, std::size_t partCount) {
  if (DEV_TABLE.lineTo != devLineTo || DEV_TABLE.moveTo != devMoveTo || DEV_TABLE.setColor != devSetColor ||
      DEV_TABLE.line != devLine || writeMode != 0 || lineStyle != 0)
    return false;
  const int64_t left = std::max<int64_t>(clipLeft, 0), top = std::max<int64_t>(clipTop, 0);
  const int64_t right = std::min<int64_t>(clipRight, SCREEN_SURFACE.width);
  const int64_t bottom = std::min<int64_t>(clipBottom, SCREEN_SURFACE.height);
  if (left >= right || top >= bottom) return true;
  // Runs of consecutive segments with the rows they reach, so that a band
  // passes over those that miss it: a drawing's lines lie near the ones
  // drawn before them.
  struct Chunk {
    const DevSegment* first;
    std::size_t count;
    int64_t lo, hi;  // rows, absolute
  };
  constexpr std::size_t kChunk = 64;
  static std::vector<Chunk> chunks;
  chunks.clear();
  std::size_t total = 0;
  for (std::size_t k = 0; k < partCount; ++k) {
    total += parts[k].count;
    for (std::size_t i = 0; i < parts[k].count; i += kChunk)
      chunks.push_back(Chunk{parts[k].first + i, std::min(kChunk, parts[k].count - i), 0, 0});
  }
  unsigned threads = total < kBandedFrom ? 1 : sideBySideThreads();
  threads = static_cast<unsigned>(std::min<int64_t>(threads, bottom - top));
  // The rows of each run, and the pixels each row is about to get (from
  // every fourth segment, spread over the rows it spans: a drawing's lines
  // seldom spread evenly), found side by side.
  const int64_t h = bottom - top;
  static std::vector<std::vector<double>> density;  // differences row to row, per thread
  density.resize(threads);
  runSideBySide(threads, [&](unsigned t) {
    std::vector<double>& d = density[t];
    d.assign(static_cast<std::size_t>(h) + 1, 0);
    for (std::size_t c = chunks.size() * t / threads; c < chunks.size() * (t + 1) / threads; ++c) {
      Chunk& ch = chunks[c];
      int64_t lo = INT64_MAX, hi = INT64_MIN;
      for (std::size_t i = 0; i < ch.count; ++i) {
        const DevSegment& sg = ch.first[i];
        const int64_t ya = std::min(sg.y1, sg.y2) + vpTop, yb = std::max(sg.y1, sg.y2) + vpTop;
        lo = std::min(lo, ya);
        hi = std::max(hi, yb);
        if (threads == 1 || i % 4 != 0) continue;
        const int64_t ra = std::clamp<int64_t>(ya - top, 0, h - 1), rb = std::clamp<int64_t>(yb - top, 0, h - 1);
        const double pixels = (std::max(std::abs(sg.x1 - sg.x2), std::abs(sg.y1 - sg.y2)) + 1.0) /
                              static_cast<double>(rb - ra + 1);
        d[static_cast<std::size_t>(ra)] += pixels;
        d[static_cast<std::size_t>(rb) + 1] -= pixels;
      }
      ch.lo = lo;
      ch.hi = hi;
    }
  });
  // Bands of about as many pixels each.
  std::vector<int64_t> bandTop(threads + 1);
  for (unsigned k = 0; k <= threads; ++k) bandTop[k] = top + h * static_cast<int64_t>(k) / threads;
  if (threads > 1) {
    double rate = 0, sum = 0;
    std::vector<double> upTo(static_cast<std::size_t>(h) + 1, 0);  // the pixels above each row
    for (int64_t y = 0; y < h; ++y) {
      for (unsigned t = 0; t < threads; ++t) rate += density[t][static_cast<std::size_t>(y)];
      sum += rate + 1e-3;  // every row some work
      upTo[static_cast<std::size_t>(y) + 1] = sum;
    }
    unsigned k = 1;
    for (int64_t y = 1; y < h && k < threads; ++y)
      while (k < threads && upTo[static_cast<std::size_t>(y)] >= sum * k / threads) bandTop[k++] = top + y;
    for (; k < threads; ++k) bandTop[k] = bottom;
  }
  // The rows of one band, every segment in order: its ends clipped to the
  // viewport as devLine clips them, then its pixels in the band.
  auto band = [&](int64_t rowFrom, int64_t rowTo) {
    bool wrote = false;
    for (const Chunk& ch : chunks) {
      if (ch.hi < rowFrom || ch.lo >= rowTo) continue;
      for (std::size_t i = 0; i < ch.count; ++i) {
        const DevSegment& sg = ch.first[i];
        int64_t x1 = sg.x1 + vpLeft, y1 = sg.y1 + vpTop, x2 = sg.x2 + vpLeft, y2 = sg.y2 + vpTop;
        // Wholly above or below the band: clipping only shortens a line.
        if (std::max(y1, y2) < rowFrom || std::min(y1, y2) >= rowTo) continue;
        if (!clipLine(x1, y1, x2, y2, vpLeft, vpTop, vpRight, vpBottom)) continue;
        if (std::max(y1, y2) < rowFrom || std::min(y1, y2) >= rowTo) continue;
        const uint32_t rgb = paletteRgb(sg.colour);
        wrote |= bandLine(x1, y1, x2, y2, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, left, rowFrom, right,
                          rowTo);
      }
    }
    return wrote;
  };
  std::vector<char> wrote(threads, 0);
  runSideBySide(threads, [&](unsigned k) { wrote[k] = band(bandTop[k], bandTop[k + 1]); });
  if (std::find(wrote.begin(), wrote.end(), 1) != wrote.end()) SCREEN_SURFACE.changed = true;
  return true;
}

bool DEV_DRAWINGSTATE(DevDrawingState& state) {
  if (DEV_TABLE.lineTo != devLineTo || DEV_TABLE.moveTo != devMoveTo || DEV_TABLE.setColor != devSetColor) return false;
  state.vpLeft = vpLeft;
  state.vpTop = vpTop;
  state.vpRight = vpRight;
  state.vpBottom = vpBottom;
  state.clipLeft = clipLeft;
  state.clipTop = clipTop;
  state.clipRight = clipRight;
  state.clipBottom = clipBottom;
  state.x = curX;
  state.y = curY;
  state.colour = colorIndex;
  state.writeMode = writeMode;
  state.lineStyle = lineStyle;
  return true;
}

void DEV_INSTALL() {
  DEV_TABLE.readKey = devReadKey;
  DEV_TABLE.readCmd = devReadCmd;
  DEV_TABLE.keyPressed = devKeyPressed;
  DEV_TABLE.mousePresent = devMousePresent;
  DEV_TABLE.mouseEvent = devMouseEvent;
  DEV_TABLE.mouseState = devMouseState;
  DEV_TABLE.setMousePos = devSetMousePos;
  DEV_TABLE.showPointer = devShowPointer;
  DEV_TABLE.hidePointer = devHidePointer;
  DEV_TABLE.captureMouse = devCaptureMouse;
  DEV_TABLE.releaseMouse = devReleaseMouse;
  DEV_TABLE.delay = devDelay;
  DEV_TABLE.getColor = devGetColor;
  DEV_TABLE.setColor = devSetColor;
  DEV_TABLE.setXor = devSetXor;
  DEV_TABLE.setLineStyle = devSetLineStyle;
  DEV_TABLE.setBkground = devSetBkground;
  DEV_TABLE.maxX = devMaxX;
  DEV_TABLE.maxY = devMaxY;
  DEV_TABLE.setView = devSetView;
  DEV_TABLE.fullView = devFullView;
  DEV_TABLE.clearView = devClearView;
  DEV_TABLE.moveTo = devMoveTo;
  DEV_TABLE.lineTo = devLineTo;
  DEV_TABLE.putPixel = devPutPixel;
  DEV_TABLE.line = devLine;
  DEV_TABLE.fillPoly = devFillPoly;
  DEV_TABLE.findFirst = devFindFirst;
  DEV_TABLE.findNext = devFindNext;
  DEV_TABLE.foundName = devFoundName;
  DEV_TABLE.close = devClose;
  WND_CREATE();
  // Until the application chooses a viewport, draw on the whole client area.
  devFullView();
}
