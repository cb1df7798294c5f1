#include "frameplan/view/cursor_grid.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"  // InputReal, FormatFixed
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

float GridStep = 10;
float GridStepX = 10, GridStepY = 10;
float CursorStep = 10;
float CursorStepX = 10, CursorStepY = 10, CursorStepZ = 10;
int16_t CornerStep = 16;
int16_t GridFlag = 1;

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kBlank = 32;
// Scan codes of the extended keys (after a 0).
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kPgUp = 73, kPgDn = 81,
                  kEnd = 79, kCtrlLeft = 115, kCtrlRight = 116, kCtrlUp = 141, kCtrlDown = 145,
                  kShiftUp = 152, kShiftDown = 160;
constexpr uint16_t kDotted = 0x7777;
constexpr int16_t kUserLineStyle = 4;
// Largest scale PgDn zooms out to, as in the view keys.
constexpr float kLargestScale = 1e30f;

bool isCursorViewKey(uint8_t k) {
  switch (k) {
    case 2: case 4: case 5: case 9: case 14: case 18: case 22: case 33: case 36: case 64:
    case 66: case 82: case 86: case 90: case 98: case 114: case 118: case 122:
      return true;
    default:
      return false;
  }
}

bool positiveFinite(float s) { return std::isfinite(s) && s > 0; }

// v rounded to the nearest multiple of step (halves to even). A step that is
// zero or not finite leaves v as it is rather than dividing by it.
float roundToStep(float v, float step) {
  if (!std::isfinite(step) || step == 0) return v;
  long double q = std::nearbyint(static_cast<long double>(v) / step);
  return static_cast<float>(q * step) + 0.0f;  // + 0 turns -0 into 0
}

bool insideView(int16_t sx, int16_t sy) {
  return sx >= 0 && sx <= ViewWidth && sy >= 0 && sy <= ViewHeight;
}

int16_t clampI(int16_t v, int16_t lo, int16_t hi) {
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

uint8_t buttonKey(int16_t button) { return button == 1 ? kBlank : kEnter; }

// The device reports the button of the last press until the mouse moves
// again, so a pick started right after a click would end at once with that
// old click (the second end of a bar on top of the first). Only a press
// seen during this pick counts; the click's own key in the queue ends the
// pick in the usual way.
// The pointer lives in window coordinates, the cursors in coordinates of the
// view interior; converting both ways keeps the (hidden) pointer exactly
// under the crosshair, so a click picks the point it was made on in every
// window of a split layout.
// A point far off the view saturates instead of wrapping round to the other
// side of the window.
int16_t saturated(int32_t v) {
  return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
}
void putPointer(int16_t sx, int16_t sy) {
  DEV_SETMOUSEPOS(saturated(int32_t{sx} + ViewLeft + Border), saturated(int32_t{sy} + ViewTop + Border));
}
void readPointer(int16_t& x, int16_t& y, int16_t& button) {
  DEV_MOUSESTATE(x, y, button);
  x = saturated(int32_t{x} - ViewLeft - Border);
  y = saturated(int32_t{y} - ViewTop - Border);
}

struct FreshButton {
  int16_t stale = 0;
  void start() {
    int16_t x, y;
    DEV_MOUSESTATE(x, y, stale);
  }
  bool pressed(int16_t button) {
    if (button == 0) {
      stale = 0;
      return false;
    }
    return button != stale;
  }
};

void clickPause() { DEV_DELAY(static_cast<int16_t>(ClickPause + 200)); }

// The XOR figure of a pick that is running (the cursor cross, the corner
// marker): whether it is on the screen, how to draw it, and the pick's
// coordinate panel. A window repaint draws a fresh picture without the
// figure; its repaint layer then draws it again, so that the next XOR erase
// takes it away instead of leaving a ghost, and shows the panel.
class XorFigure {
 public:
  XorFigure(std::function<void()> draw, std::function<void()> panel)
      : draw_(std::move(draw)), panel_(std::move(panel)), layer_([this] {
          if (shown_) draw_();
          panel_();
          SelectViewInterior();
        }) {}

  // Draws the figure, or erases it when it is shown.
  void toggle() {
    draw_();
    shown_ = !shown_;
  }
  // The picture was drawn afresh by the pick itself: the figure is gone.
  void wiped() { shown_ = false; }

 private:
  std::function<void()> draw_, panel_;
  bool shown_ = false;
  RepaintLayer layer_;
};

void endXorDrawing() {
  DEV_SETXOR(0);
  DEV_SETLINESTYLE(0, 0, 1);
}

// The rubber-band box (anchor to current point) or the full-view crosshair.
void cornerMarker(bool box, int16_t ax, int16_t ay, int16_t sx, int16_t sy) {
  DEV_SETCOLOR(15);
  DEV_SETXOR(1);
  DEV_SETLINESTYLE(kUserLineStyle, kDotted, 1);
  if (box) {
    DEV_LINE(ax, ay, sx, ay);
    DEV_LINE(sx, ay, sx, sy);
    DEV_LINE(sx, sy, ax, sy);
    DEV_LINE(ax, sy, ax, ay);
  } else {
    DEV_LINE(0, sy, ViewWidth, sy);
    DEV_LINE(sx, 0, sx, ViewHeight);
  }
  // Solid again: the panel text drawn next would otherwise come out dotted.
  endXorDrawing();
}

}  // namespace

void InitCursorGrid() {
  SetGridStep(10);
  CornerStep = 16;
  GridFlag = 1;
}

void SetGridStep(float s) {
  GridStep = GridStepX = GridStepY = s;
  SetCursorStep(s);
}

// A step that is not a finite number would freeze the cursor as surely as 0.
void SetCursorStep(float s) {
  if (positiveFinite(s)) CursorStep = CursorStepX = CursorStepY = CursorStepZ = s;
}

void DrawGrid(int16_t colour) {
  if (GridFlag == 0) return;
  // Dots closer than four pixels are not drawn (both tests on the x scale);
  // a step of zero or below gives no grid and is never divided by.
  if (!(4 * ViewScaleX < GridStepX && 4 * ViewScaleX < GridStepY)) return;
  if (!positiveFinite(GridStepX) || !positiveFinite(GridStepY) || !std::isfinite(GridStep) ||
      GridStep == 0)
    return;

  float cx, cy, cz;
  ScreenToUser(static_cast<int16_t>(ViewWidth / 2), static_cast<int16_t>(ViewHeight / 2), 0, cx,
               cy, cz);
  long double fx = static_cast<long double>(ViewWidth) * ViewScaleX / GridStepX * 1.2L;
  long double fy = static_cast<long double>(ViewHeight) * ViewScaleY / GridStepY * 1.2L;
  if (!(fx <= 80.5L) || !(fy < 32767.0L)) return;  // also refuses NaN
  int16_t nx = static_cast<int16_t>(std::nearbyint(fx));
  int16_t ny = static_cast<int16_t>(std::nearbyint(fy));
  if (nx > 80) return;

  long double kx = std::nearbyint(static_cast<long double>(cx) / GridStep);
  long double ky = std::nearbyint(static_cast<long double>(cy) / GridStep);
  if (!std::isfinite(kx) || !std::isfinite(ky)) return;
  float x0 = static_cast<float>((kx - nx / 2) * GridStepX);
  float y0 = static_cast<float>((ky - ny / 2) * GridStepY);

  if (colour != 0) DEV_SETXOR(1);
  for (int16_t i = 1; i <= nx; ++i) {
    float gx = static_cast<float>(x0 + static_cast<long double>(i) * GridStepX);
    for (int16_t j = 1; j <= ny; ++j) {
      float gy = static_cast<float>(y0 + static_cast<long double>(j) * GridStepY);
      int16_t sx, sy;
      UserToScreen(gx, gy, 0, sx, sy);
      DEV_PUTPIXEL(sx, sy, colour);
    }
    if (DEV_KEYPRESSED()) break;
  }
  DEV_SETXOR(0);
}

void DrawCursorCross(float x, float y, float z) {
  DEV_SETCOLOR(15);
  DEV_SETXOR(1);
  DEV_SETLINESTYLE(kUserLineStyle, kDotted, 1);
  int16_t px, py, sx, sy;
  UserToScreen(x, y, 0, px, py);
  UserToScreen(x, y, z, sx, sy);
  if (px != sx || py != sy) DEV_LINE(px, py, sx, sy);  // stalk from the working plane
  float l = static_cast<float>(static_cast<long double>(ViewWidth) * ViewScaleX);
  int16_t ax, ay, bx, by;
  UserToScreen(static_cast<float>(x - static_cast<long double>(l)), y, z, ax, ay);
  UserToScreen(static_cast<float>(x + static_cast<long double>(l)), y, z, bx, by);
  DEV_LINE(ax, ay, bx, by);
  UserToScreen(x, static_cast<float>(y - static_cast<long double>(l)), z, ax, ay);
  UserToScreen(x, static_cast<float>(y + static_cast<long double>(l)), z, bx, by);
  DEV_LINE(ax, ay, bx, by);
  endXorDrawing();
}

void ShowPointPanel(float x, float y, float z) {
  int16_t width = static_cast<int16_t>(CharWidth * 12 + 12);
  DEV_SETVIEW(static_cast<int16_t>(ScreenWidth - width), StatusTop, ScreenWidth, ScreenHeight);
  PanelBox(0, 0, width, StatusHeight);
  float wx, wy, wz;
  UserToWorld(x, y, z, wx, wy, wz);
  DrawText("X=" + FormatFixed(wx, 10, 4), 1, LineHeight, CharHeight, CharWidth);
  DrawText("Y=" + FormatFixed(wy, 10, 4), 1, static_cast<int16_t>(2 * LineHeight + 1), CharHeight,
           CharWidth);
  DrawText("Z=" + FormatFixed(wz, 10, 4), 1, static_cast<int16_t>(3 * LineHeight + 2), CharHeight,
           CharWidth);
  SelectViewInterior();
}

bool PointByClick = false;

void GetPoint(float& x, float& y, float& z, uint8_t& key) {
  PointByClick = false;
  SelectViewInterior();
  DEV_CAPTUREMOUSE(static_cast<int16_t>(ViewTop + ViewHeight));
  // A step worn down to nothing by "-" (or never set) would freeze the
  // cursor and make the lattice rounding divide by zero.
  if (!positiveFinite(CursorStep) || !positiveFinite(CursorStepX) ||
      !positiveFinite(CursorStepY) || !positiveFinite(CursorStepZ)) {
    CursorStep = 0;
    SetCursorStep(10);
  }

  WorldToUser(LastPoint[0], LastPoint[1], LastPoint[2], x, y, z);
  {
    int16_t sx, sy;
    UserToScreen(x, y, z, sx, sy);
    if (!insideView(sx, sy))
      ScreenToUser(static_cast<int16_t>(ViewWidth / 2), static_cast<int16_t>(ViewHeight / 2), z, x,
                   y, z);
  }

  XorFigure cursor([&] { WID_CURSOR(x, y, z); }, [&] { ShowPointPanel(x, y, z); });
  FreshButton fresh;
  fresh.start();
  bool drawCursor = true;  // step 3: draw the cursor before showing it
  for (;;) {
    if (drawCursor) cursor.toggle();
    drawCursor = false;

    // Put the (hidden) pointer under the cursor and show the panel.
    int16_t sx, sy, putX, putY, button;
    UserToScreen(x, y, z, sx, sy);
    if (insideView(sx, sy)) {
      putPointer(sx, sy);
      putX = sx;
      putY = sy;
    } else {
      readPointer(putX, putY, button);
    }
    ShowPointPanel(x, y, z);

    // Follow the mouse until a key waits.
    bool moved = false, clicked = false;
    while (!DEV_KEYPRESSED()) {
      int16_t mx, my;
      readPointer(mx, my, button);
      if (fresh.pressed(button)) {
        key = buttonKey(button);
        PointByClick = button == 1;
        clickPause();
        clicked = true;
        break;
      }
      if (mx == putX && my == putY) continue;
      cursor.toggle();
      mx = clampI(mx, 1, ViewWidth);
      my = clampI(my, 1, ViewHeight);
      ScreenToUser(mx, my, z, x, y, z);
      cursor.toggle();
      moved = true;
      break;
    }
    if (clicked) break;
    if (moved) continue;

    uint8_t k = DEV_READCMD();
    if (k == kBlank || k == kEnter) {
      // A click that came with its own pointer motion is read before that
      // motion was followed: it is taken where it was made, not at the
      // cursor's old place.
      int16_t mx = putX, my = putY;
      button = 0;
      readPointer(mx, my, button);
      PointByClick = k == kBlank && button == 1 && fresh.pressed(button);
      if (button != 0 && (mx != putX || my != putY)) {
        cursor.toggle();
        ScreenToUser(clampI(mx, 1, ViewWidth), clampI(my, 1, ViewHeight), z, x, y, z);
        cursor.toggle();
      }
    }
    if (isCursorViewKey(k)) {
      cursor.toggle();
      ViewCommand(k);
      drawCursor = true;
      continue;
    }
    if (k == '+' || k == '=' || k == '-' || k == '_') {
      const float f = (k == '+' || k == '=') ? 4.0f : 0.25f;
      const float before[4] = {CursorStep, CursorStepX, CursorStepY, CursorStepZ};
      CursorStep *= f;
      CursorStepX *= f;
      CursorStepY *= f;
      CursorStepZ *= f;
      // A step that would over- or underflow stays as it was.
      if (!positiveFinite(CursorStepX) || !positiveFinite(CursorStepY) ||
          !positiveFinite(CursorStepZ) || !positiveFinite(CursorStep)) {
        CursorStep = before[0];
        CursorStepX = before[1];
        CursorStepY = before[2];
        CursorStepZ = before[3];
      }
      continue;
    }
    if (k == 'X' || k == 'x') {
      float before = CursorStep;
      int16_t result;
      InputReal(std::string("Шаг курсора"_cp), CursorStep, result);
      if (!positiveFinite(CursorStep)) {
        CursorStep = before;
        StatusLine(0, std::string("Шаг курсора должен быть больше нуля"_cp));
      }
      SetCursorStep(CursorStep);
      continue;
    }
    if (k != 0) {
      key = k;
      break;
    }

    uint8_t scan = DEV_READKEY();
    if (scan == kUp || scan == kDown || scan == kLeft || scan == kRight || scan == kEnd ||
        scan == kShiftUp || scan == kShiftDown) {
      cursor.toggle();
      float nx = x, ny = y, nz = z;
      switch (scan) {
        case kUp: ny = y + CursorStepY; break;
        case kDown: ny = y - CursorStepY; break;
        case kLeft: nx = x - CursorStepX; break;
        case kRight: nx = x + CursorStepX; break;
        case kShiftUp: nz = z + CursorStepZ; break;
        case kShiftDown: nz = z - CursorStepZ; break;
        default: nz = 0; break;  // End: back to the working plane
      }
      int16_t tx, ty;
      UserToScreen(nx, ny, nz, tx, ty);
      if (insideView(tx, ty)) {
        x = roundToStep(nx, CursorStepX);
        y = roundToStep(ny, CursorStepY);
        z = roundToStep(nz, CursorStepZ);
      }
      cursor.toggle();
      ShowPointPanel(x, y, z);
      continue;
    }
    if (scan == DEV_SCAN_F1) {
      // The help takes the whole screen; the repaint after it brings the
      // picture back, and the cursor is drawn afresh.
      cursor.toggle();
      WID_HELP();
      drawCursor = true;
      continue;
    }
    if (scan == DEV_SCAN_WHEELUP || scan == DEV_SCAN_WHEELDOWN) {
      // About the cursor: its point stays under it, and so under the mouse.
      float wx, wy, wz, u, v;
      UserToWorld(x, y, z, wx, wy, wz);
      ViewProject(wx, wy, wz, u, v);
      ZoomAbout(u, v, scan == DEV_SCAN_WHEELUP);
    }
    // Zoom and pan as the view keys of the menus do: in the wider format,
    // zooming out stopping short of the float range (an infinite scale
    // would make every point under the mouse NaN), and the view kept in the
    // window's slot so that a redraw of every window does not undo it.
    using Wide = long double;
    switch (scan) {
      case kPgUp:
        if (ViewScaleX > 0.000001f) {
          ViewScaleX = static_cast<float>(static_cast<Wide>(ViewScaleX) / 1.5L);
          ViewScaleY = static_cast<float>(static_cast<Wide>(ViewScaleY) / 1.5L);
        }
        break;
      case kPgDn:
        if (ViewScaleX < kLargestScale && ViewScaleY < kLargestScale) {
          ViewScaleX = static_cast<float>(static_cast<Wide>(ViewScaleX) * 1.5L);
          ViewScaleY = static_cast<float>(static_cast<Wide>(ViewScaleY) * 1.5L);
        }
        break;
      case kCtrlLeft:
        ViewCentreU = static_cast<float>(ViewCentreU + static_cast<Wide>(PanStepX) * ViewScaleX);
        break;
      case kCtrlRight:
        ViewCentreU = static_cast<float>(ViewCentreU - static_cast<Wide>(PanStepX) * ViewScaleX);
        break;
      case kCtrlUp:
        ViewCentreV = static_cast<float>(ViewCentreV - static_cast<Wide>(PanStepY) * ViewScaleY);
        break;
      case kCtrlDown:
        ViewCentreV = static_cast<float>(ViewCentreV + static_cast<Wide>(PanStepY) * ViewScaleY);
        break;
      default: break;
    }
    StoreView(2, CurrentWindow);
    // The redraw clears the picture, cursor and all; a repaint in the middle
    // of it (the grid polls the keys) must not draw the cursor again.
    cursor.wiped();
    Redraw();
    drawCursor = true;
  }

  cursor.toggle();
  UserToWorld(x, y, z, LastPoint[0], LastPoint[1], LastPoint[2]);
  ViewProject(LastPoint[0], LastPoint[1], LastPoint[2], LastPointU, LastPointV);
  x = LastPoint[0];
  y = LastPoint[1];
  z = LastPoint[2];
  endXorDrawing();
  DEV_RELEASEMOUSE();
}

void ShowPlanePanel(float x, float y) {
  DEV_SETVIEW(static_cast<int16_t>(ScreenWidth - 80), StatusTop, ScreenWidth, ScreenHeight);
  PanelBox(1, 0, 80, StatusHeight);
  DrawText("X=" + FormatFixed(x, 8, 3), 1, LineHeight, CharHeight, CharWidth);
  DrawText("Y=" + FormatFixed(y, 8, 3), 1, static_cast<int16_t>(2 * LineHeight + 1), CharHeight,
           CharWidth);
  SelectViewInterior();
}

void PickScreenPoint(float& x, float& y, uint8_t& key) {
  SelectViewInterior();
  DEV_CAPTUREMOUSE(static_cast<int16_t>(ViewTop + ViewHeight));
  int16_t sx, sy;
  WorldToScreen(x, y, sx, sy);
  const int16_t ax = sx, ay = sy;
  const bool box = key == 'Z';
  XorFigure marker([&] { cornerMarker(box, ax, ay, sx, sy); }, [&] { ShowPlanePanel(x, y); });
  marker.toggle();
  ShowPlanePanel(x, y);

  FreshButton fresh;
  fresh.start();
  const int16_t maxX = static_cast<int16_t>(ViewWidth - 1 < 1 ? 1 : ViewWidth - 1);
  const int16_t maxY = static_cast<int16_t>(ViewHeight - 1 < 1 ? 1 : ViewHeight - 1);
  for (;;) {
    putPointer(sx, sy);
    ScreenToWorld(sx, sy, x, y);
    ShowPlanePanel(x, y);

    bool done = false, moved = false;
    for (;;) {
      while (!DEV_KEYPRESSED()) {
        int16_t mx = sx, my = sy, button = 0;
        readPointer(mx, my, button);
        mx = clampI(mx, 1, maxX);
        my = clampI(my, 1, maxY);
        if (fresh.pressed(button)) {
          key = buttonKey(button);
          clickPause();
          done = true;
          break;
        }
        if (std::abs(mx - sx) > 1 || std::abs(my - sy) > 1) {
          marker.toggle();
          sx = mx;
          sy = my;
          marker.toggle();
          moved = true;
          break;
        }
      }
      if (done || moved) break;

      uint8_t k = DEV_READCMD();
      if (k == kBlank || k == kEnter) {
        // As in GetPoint: a click is taken where it was made.
        int16_t mx = sx, my = sy, button = 0;
        readPointer(mx, my, button);
        mx = clampI(mx, 1, maxX);
        my = clampI(my, 1, maxY);
        if (button != 0 && (mx != sx || my != sy)) {
          marker.toggle();
          sx = mx;
          sy = my;
          marker.toggle();
          ScreenToWorld(sx, sy, x, y);
        }
      }
      if (k == '+' || k == '=') {
        CornerStep = static_cast<int16_t>(CornerStep * 4 > 128 ? 128 : CornerStep * 4);
        continue;
      }
      if (k == '-' || k == '_') {
        CornerStep = static_cast<int16_t>(CornerStep / 4 < 1 ? 1 : CornerStep / 4);
        continue;
      }
      if (k != 0) {
        key = k;
        done = true;
        break;
      }
      uint8_t scan = DEV_READKEY();
      marker.toggle();
      int32_t nx = sx, ny = sy;
      switch (scan) {
        case kUp: ny -= CornerStep; break;
        case kDown: ny += CornerStep; break;
        case kLeft: nx -= CornerStep; break;
        case kRight: nx += CornerStep; break;
        default: break;
      }
      sx = static_cast<int16_t>(nx < 1 ? 1 : nx > maxX ? maxX : nx);
      sy = static_cast<int16_t>(ny < 1 ? 1 : ny > maxY ? maxY : ny);
      marker.toggle();
      moved = true;
      break;
    }
    if (done) break;
  }

  marker.toggle();
  endXorDrawing();
  DEV_RELEASEMOUSE();
}

void PickWindow(float& x1, float& y1, float& x2, float& y2, uint8_t& key) {
  key = kBlank;
  StatusLine(0, std::string("Окно. Укажите угол"_cp));
  float x = 0, y = 0;
  PickScreenPoint(x, y, key);
  if (key == kEnter || key == kEsc || key == '[' || key == ']') return;
  x1 = x;
  y1 = y;
  StatusLine(0, std::string("Окно. Укажите другой угол"_cp));
  key = 'Z';
  PickScreenPoint(x, y, key);
  x2 = x;
  y2 = y;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}
