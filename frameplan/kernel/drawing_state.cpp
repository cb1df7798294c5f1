/*
 * Divides the screen into a view area on top and a status strip below it, and keeps the sizes,
 * colours and remembered status text that other code draws with. KernelStart comes first and fills
 * the device table with stubs; InitGraphics then needs the real device, because every size follows
 * from the screen size it reports. Routines that select an area change the device viewport, and
 * later drawing is relative to that viewport's corner. A repaint rebuilds the status strip from
 * the stored lines and then runs the stacked RepaintLayer objects. The vector routines at the end
 * share none of this state.
 */
#include "frameplan/kernel/drawing_state.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frameplan/device/dev_table.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"

int16_t ScreenWidth = 1, ScreenHeight = 1;
// These start at the values ComputeTextMetrics gives for its smallest character height: 7 + 6 = 13
// and 4 * 14 = 56.
int16_t CharHeight = 7, CharWidth = 7, LineHeight = 13, StatusHeight = 56, ColumnWidth = 0;
int16_t StatusTop = 0, Border = 1;
int16_t ViewLeft = 0, ViewTop = 0, ViewWidth = 1, ViewHeight = 1;
int16_t ViewCentreX = 0, ViewCentreY = 0;
float Aspect = 1.0f;
int16_t TextColour = 0, PanelColour = 7, HighlightColour = 15, ShadowColour = 0, FrameColour = 7;
int16_t CurrentColour = 15, CurrentLevel = 0;
int16_t ClickPause = 1;

namespace {
void noWorldWindow() {}

// Harmless device operations for the time before the device installs its own.
// A blank for the command reader, as menus expect; Enter for the plain key
// reader, so that a text input started before the device ends at once.
uint8_t stubCmd() { return 32; }
uint8_t stubKey() { return 13; }
bool stubFalse() { return false; }
// Writes nothing, so the caller's variables keep the values they had before the call.
void stubMouse(int16_t&, int16_t&, int16_t&) {}
void stubXY(int16_t, int16_t) {}
void stubNone() {}
void stubInt(int16_t) {}
int16_t stubZero() { return 0; }
void stubLineStyle(int16_t, uint16_t, int16_t) {}
void stubByte(uint8_t) {}
void stubRect(int16_t, int16_t, int16_t, int16_t) {}
void stubPixel(int16_t, int16_t, int16_t) {}
void stubPoly(int16_t, const int16_t*) {}
void stubFindFirst(int16_t, const std::string&, std::string&, std::string&, int16_t&) {}
void stubFindNext(std::string&, std::string&, int16_t&) {}
void stubFoundName(std::string&) {}

// The screen size as the device reports it; never 0, so divisions stay safe
// even with the stubs in place.
int16_t deviceWidth() { return std::max<int16_t>(1, DEV_MAXX()); }
int16_t deviceHeight() { return std::max<int16_t>(1, DEV_MAXY()); }
}  // namespace

void (*InitWorldWindowHook)() = noWorldWindow;

// Overwrites the table slots, so it has to run before the device installs its own operations.
void FillDeviceStubs() {
  DevTable& t = DEV_TABLE;
  t.readKey = stubKey;
  t.readCmd = stubCmd;
  t.keyPressed = stubFalse;
  t.mousePresent = stubFalse;
  t.mouseEvent = stubMouse;
  t.mouseState = stubMouse;
  t.setMousePos = stubXY;
  t.showPointer = stubNone;
  t.hidePointer = stubNone;
  t.captureMouse = stubInt;
  t.releaseMouse = stubNone;
  t.delay = stubInt;
  t.getColor = stubZero;
  t.setColor = stubInt;
  t.setXor = stubInt;
  t.setLineStyle = stubLineStyle;
  t.setBkground = stubByte;
  t.maxX = stubZero;
  t.maxY = stubZero;
  t.setView = stubRect;
  t.fullView = stubNone;
  t.clearView = stubNone;
  t.moveTo = stubXY;
  t.lineTo = stubXY;
  t.putPixel = stubPixel;
  t.line = stubRect;
  t.fillPoly = stubPoly;
  t.findFirst = stubFindFirst;
  t.findNext = stubFindNext;
  t.foundName = stubFoundName;
  t.close = stubNone;
}

void KernelStart() {
  Border = 1;
  ClickPause = 1;
  CyrillicInput = false;
  FillDeviceStubs();
  StrokeFontStart();
  WND_ASKCLOSE = AskCloseInWindow;
  TextColour = 0;
  PanelColour = 7;
  HighlightColour = 15;
  ShadowColour = 0;
  FrameColour = 7;
}

void KernelStop() { FreeStrokeFont(); }

// Border is subtracted because SelectViewInterior moves the viewport origin in by that much: a
// ViewWidth of 1000 with Border 1 gives 499 in interior coordinates.
void UpdateViewCentre() {
  ViewCentreX = static_cast<int16_t>(ViewWidth / 2 - Border);
  ViewCentreY = static_cast<int16_t>(ViewHeight / 2 - Border);
}

// The order matters, as each value builds on earlier ones. A 1000 by 700 screen gives CharHeight
// 12, CharWidth 10, LineHeight 18, StatusHeight 76, ColumnWidth 308 and StatusTop 624. Taking
// StatusHeight off the width before dividing by three leaves a square at the right end, where
// DrawMenu puts its arrows.
void ComputeTextMetrics() {
  ScreenWidth = deviceWidth();
  ScreenHeight = deviceHeight();
  CharHeight = static_cast<int16_t>(std::max(7, ScreenHeight / 50 - 2));
  CharWidth = ScreenWidth > 800 ? 10 : 7;
  LineHeight = static_cast<int16_t>(CharHeight + 6);
  StatusHeight = static_cast<int16_t>(4 * (LineHeight + 1));
  ColumnWidth = static_cast<int16_t>((ScreenWidth - StatusHeight) / 3);
  StatusTop = static_cast<int16_t>(ScreenHeight - StatusHeight);
}

void InitGraphics() {
  DEV_FULLVIEW();
  ComputeTextMetrics();
  ViewLeft = 0;
  ViewTop = 0;
  ViewWidth = ScreenWidth;
  ViewHeight = static_cast<int16_t>(ScreenHeight - StatusHeight);
  UpdateViewCentre();
  // A 1000 by 700 screen gives 0.172 / 0.1857, about 0.926. Neither divisor can be zero, since the
  // screen sizes are held at 1 or more.
  Aspect = static_cast<float>((172.0L / ScreenWidth) / (130.0L / ScreenHeight));
  ResetScreen();
  InitWorldWindowHook();
  CurrentColour = 15;
  CurrentLevel = 0;
  CyrillicInput = false;
  ClickPause = 1;
}

// Rereads the screen size but keeps StatusHeight and the character sizes, so ComputeTextMetrics
// must have run for the current window. Returns with the view interior selected.
void ResetScreen() {
  ScreenWidth = deviceWidth();
  ScreenHeight = deviceHeight();
  StatusTop = static_cast<int16_t>(ScreenHeight - StatusHeight);
  ViewLeft = 0;
  ViewTop = 0;
  ViewWidth = ScreenWidth;
  ViewHeight = StatusTop;
  UpdateViewCentre();
  ClearAndFrameViewArea(0);
  SelectViewInterior();
  ShowAttributes();
}

void ClearAndFrameViewArea(int16_t inset) {
  SelectViewArea();
  DEV_SETBKGROUND(0);
  DEV_CLEARVIEW();
  DEV_SETCOLOR(FrameColour);
  DEV_SETLINESTYLE(0, 0, 3);
  // The far corner moves with inset too, so the frame is shifted rather than shrunk: a 1000 by 624
  // view spans 0..998 by 0..621 for inset 0, and 1..999 by 1..622 for inset 1.
  const int16_t r = static_cast<int16_t>(ViewWidth - 2 + inset), b = static_cast<int16_t>(ViewHeight - 3 + inset);
  DEV_MOVETO(inset, inset);
  DEV_LINETO(r, inset);
  DEV_LINETO(r, b);
  DEV_LINETO(inset, b);
  DEV_LINETO(inset, inset);
  DEV_SETLINESTYLE(0, 0, 1);
}

void SelectViewArea() {
  // The bottom row stops one short so that a view ending at StatusTop does not reach into the
  // status area.
  DEV_SETVIEW(ViewLeft, ViewTop, static_cast<int16_t>(ViewLeft + ViewWidth),
              static_cast<int16_t>(ViewTop + ViewHeight - 1));
}

void SelectViewInterior() {
  DEV_SETVIEW(static_cast<int16_t>(ViewLeft + Border), static_cast<int16_t>(ViewTop + Border),
              static_cast<int16_t>(ViewLeft + ViewWidth - Border),
              static_cast<int16_t>(ViewTop + ViewHeight - Border));
}

// Leaves TextColour selected; callers such as InputReal draw text right after clearing the status
// area and rely on it.
void PanelBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  DEV_SETCOLOR(PanelColour);
  const int16_t v[10] = {x1, y1, x2, y1, x2, y2, x1, y2, x1, y1};
  DEV_FILLPOLY(-4, v);
  DEV_SETCOLOR(TextColour);
}

namespace {

std::string statusLines[4];
// Head of a linked stack of the live layers, joined through outer_; null when no routine is
// waiting with one.
RepaintLayer* innermostLayer = nullptr;

// Leaves the status viewport selected and statusLines untouched, because RepaintOverlays still has
// to draw them.
void blankStatusArea() {
  DEV_SETVIEW(0, StatusTop, ScreenWidth, ScreenHeight);
  DEV_CLEARVIEW();
  PanelBox(0, 0, ScreenWidth, StatusHeight);
}

}  // namespace

void ClearStatusArea() {
  for (std::string& line : statusLines) line.clear();
  blankStatusArea();
}

void RememberStatusLine(int16_t line, std::string_view text) {
  if (line == 0)
    for (std::string& l : statusLines) l.clear();
  if (line >= 0 && line < 4) statusLines[line] = text;
}

// outer_ takes the old head before the body replaces it. The stack holds this object's address,
// which is why layers cannot be copied.
RepaintLayer::RepaintLayer(std::function<void()> draw) : draw_(std::move(draw)), outer_(innermostLayer) {
  innermostLayer = this;
}

// Layers must end in the reverse order of their creation, as local objects do; otherwise the head
// would skip a live layer or point to a dead one.
RepaintLayer::~RepaintLayer() { innermostLayer = outer_; }

void RepaintOverlays() {
  blankStatusArea();
  DEV_SETCOLOR(TextColour);
  for (int16_t i = 0; i < 4; ++i)
    if (!statusLines[i].empty())
      DrawText(statusLines[i], 1, static_cast<int16_t>(i * (LineHeight + 1) + LineHeight), CharHeight, CharWidth);
  SelectViewInterior();
  std::vector<RepaintLayer*> layers;
  // The links run from the innermost layer outwards, so they are collected first and then walked
  // backwards.
  for (RepaintLayer* l = innermostLayer; l != nullptr; l = l->outer_) layers.push_back(l);
  for (auto l = layers.rbegin(); l != layers.rend(); ++l) (*l)->draw_();
}

// Expects the view interior to be selected, and leaves colour 15 set rather than CurrentColour.
void ShowAttributes() {
  const int16_t b = Border;
  DEV_SETCOLOR(0);
  for (int16_t y = static_cast<int16_t>(b + 1); y <= b + 9; ++y)
    DEV_LINE(static_cast<int16_t>(b + 1), y, static_cast<int16_t>(b + 24), y);
  DEV_SETCOLOR(CurrentColour);
  for (int16_t y = static_cast<int16_t>(b + 1); y <= b + 8; ++y)
    DEV_LINE(static_cast<int16_t>(b + 1), y, static_cast<int16_t>(b + 7), y);
  DEV_SETCOLOR(15);
  const int16_t at = static_cast<int16_t>(b + CharHeight + 1);
  DrawText(std::to_string(CurrentLevel), at, at, CharHeight, CharHeight);
}

// TextColour tells which scheme is active; a value other than 0 or 15 changes nothing. Only the
// variables change, so the screen keeps its old colours until it is redrawn.
void ToggleColourScheme() {
  if (TextColour == 0) {
    TextColour = 15;
    PanelColour = 0;
    HighlightColour = 9;
    ShadowColour = 9;
    FrameColour = 9;
  } else if (TextColour == 15) {
    TextColour = 0;
    PanelColour = 7;
    HighlightColour = 15;
    ShadowColour = 0;
    FrameColour = 7;
  }
}

// Expressions are evaluated in the wider format and rounded when stored.
using Wide = long double;

// (3, 4, 0) becomes (0.6, 0.8, 0) with length 5. A zero vector stays as it is and reports length
// 0, which callers can test.
void Normalize3(float& x, float& y, float& z, float& length) {
  length = static_cast<float>(std::sqrt(Wide{x} * x + Wide{y} * y + Wide{z} * z));
  if (length != 0.0f) {
    x = static_cast<float>(Wide{x} / length);
    y = static_cast<float>(Wide{y} / length);
    z = static_cast<float>(Wide{z} / length);
  }
}

void UnitVector(float x, float y, float z, float& ux, float& uy, float& uz, float& length) {
  ux = x;
  uy = y;
  uz = z;
  Normalize3(ux, uy, uz, length);
}

// Computes (a, b, c) x (d, e, f). The inputs are copies, so the results may go into the same
// variables.
void Cross3(float a, float b, float c, float d, float e, float f, float& x, float& y, float& z) {
  x = static_cast<float>(Wide{b} * f - Wide{e} * c);
  y = static_cast<float>(Wide{c} * d - Wide{f} * a);
  z = static_cast<float>(Wide{e} * a - Wide{b} * d);
}

// Splits P into its foot on the axis and a radius, then turns the radius in the plane across the
// axis. A and B must differ, or there is no direction to turn about.
void TurnAboutAxis(float ax, float ay, float az, float bx, float by, float bz, float angle,
                   float& px, float& py, float& pz) {
  float ux, uy, uz, len;
  UnitVector(static_cast<float>(Wide{bx} - ax), static_cast<float>(Wide{by} - ay),
             static_cast<float>(Wide{bz} - az), ux, uy, uz, len);
  // Foot of P on the axis.
  const Wide t = (Wide{px} - ax) * ux + (Wide{py} - ay) * uy + (Wide{pz} - az) * uz;
  const float ox = static_cast<float>(ax + ux * t), oy = static_cast<float>(ay + uy * t),
              oz = static_cast<float>(az + uz * t);
  float rx, ry, rz, rho;
  UnitVector(static_cast<float>(Wide{px} - ox), static_cast<float>(Wide{py} - oy),
             static_cast<float>(Wide{pz} - oz), rx, ry, rz, rho);
  float nx, ny, nz;
  // Radius x axis, not axis x radius, sets the direction of turn: about the axis from (0, 0, 0) to
  // (0, 0, 1), an angle of pi/2 takes (1, 0, 0) to (0, -1, 0).
  Cross3(rx, ry, rz, ux, uy, uz, nx, ny, nz);
  // For a point on the axis rho is 0, so both terms vanish and P stays at its foot.
  const Wide c = rho * std::cos(Wide{angle}), s = rho * std::sin(Wide{angle});
  px = static_cast<float>(ox + c * rx + s * nx);
  py = static_cast<float>(oy + c * ry + s * ny);
  pz = static_cast<float>(oz + c * rz + s * nz);
}
