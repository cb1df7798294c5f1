// Window layouts, redraw, decorations, view hooks and the view commands.
#include "frameplan/view/view_windows.h"

#include <cmath>
#include <string>

#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/button_panel.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/view_transform.h"

// Splits the area above the status line into one, two or four windows, draws the picture with its
// axes icon and grid, and carries out the one-key view commands. One view is current at a time;
// StoreView(2, n) keeps it for window n and SelectWindow recalls it, so a command that changes
// window through Tab, '!', '$' or '@' stores the current view first. ViewStart installs the
// default hooks and the menu callbacks, and InitView sets the start values. Redraw gets the
// picture from WID_RIS and Maximise gets its extents from WID_GRAN.
int16_t CurrentWindow = 1;
int16_t AxesIconOn = 1;

namespace {

void MissingRis() { MissingHook("WID_RIS"); }
void MissingDelLast() { MissingHook("WID_DELLAST"); }
// Leaves all four outputs unwritten, so Maximise still finds its NaN marks and keeps the view.
void MissingGran(float&, float&, float&, float&) { MissingHook("WID_GRAN"); }
void NoCtrlZ() {}
void NoHelp() {}

void UnitWorldWindow() {
  ViewScaleX = ViewScaleY = 1;
  ViewCentreU = ViewCentreV = 0;
}

// Grid-step command of the menus: a step of zero or below would make the
// grid and the nearest-node snap divide by it, so it is refused.
float CurrentGridStep() { return GridStep; }
void EraseGrid() { DrawGrid(0); }
void SetMenuGridStep(float step) {
  // Written as a negated test so that a NaN step is refused too; step <= 0 would let it through.
  if (!(step > 0)) return;
  SetGridStep(step);
  GridFlag = 1;
}
void DrawMenuGrid() { DrawGrid(15); }

// The other windows of the current layout, in order.
int16_t LayoutFirst() { return CurrentWindow >= 4 ? 4 : 2; }
// Window 5 gives the range 4 to 7 and window 3 gives 2 to 3. Window 1 would also give 2 to 3, so
// EveryWindow checks the number before asking.
int16_t LayoutLast() { return CurrentWindow >= 4 ? 7 : 3; }

// Ctrl-B and Ctrl-R: every window of a split layout, then the current one.
void EveryWindow(void (*action)()) {
  // Saved because SelectWindow overwrites CurrentWindow on each pass of the loop.
  const int16_t current = CurrentWindow;
  if (current >= 2 && current <= 7) {
    const int16_t first = LayoutFirst(), last = LayoutLast();
    for (int16_t w = first; w <= last; ++w) {
      SelectWindow(w);
      action();
    }
  }
  // The current window is done again at the end so that it is left selected: from window 5 the
  // order is 4, 5, 6, 7, 5. In the single window the loop is skipped and the action runs once.
  SelectWindow(current);
  action();
}

// The area above the status area, cleared for a new split layout.
void ClearSplitArea() {
  DEV_SETVIEW(0, 0, ScreenWidth, StatusTop);
  DEV_SETBKGROUND(0);
  DEV_CLEARVIEW();
}

void WindowZoom() {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint8_t key = ' ';
  PickWindow(x1, y1, x2, y2, key);
  // Leaving with one of these keys changes nothing: no new world window, no store, no redraw.
  if (key == 13 || key == 27 || key == '[' || key == ']') return;
  SetWorldWindow(x1, y1, x2, y2);
  // Without this, the next SelectWindow of this window would recall the view from before the zoom.
  StoreView(2, CurrentWindow);
  Redraw();
}

}  // namespace

void (*WID_INIT)() = InitView;
void (*WID_RIS)() = MissingRis;
void (*WID_DELLAST)() = MissingDelLast;
void (*WID_DECOR)() = DrawDecorations;
void (*WID_CTRLZ)() = NoCtrlZ;
void (*WID_HELP)() = NoHelp;
void (*WID_GRAN)(float&, float&, float&, float&) = MissingGran;
void (*WID_CURSOR)(float, float, float) = DrawCursorCross;

void MissingHook(const std::string& name) {
  StatusLine(0, std::string("Не определена процедура "_cp) + name);
  DEV_READCMD();
}

void ViewStart() {
  // All eight hooks are overwritten here, so an application has to install its own after
  // ViewStart.
  WID_INIT = InitView;
  WID_RIS = MissingRis;
  WID_DELLAST = MissingDelLast;
  WID_DECOR = DrawDecorations;
  WID_CTRLZ = NoCtrlZ;
  WID_HELP = NoHelp;
  WID_GRAN = MissingGran;
  WID_CURSOR = DrawCursorCross;
  ViewAngleSin = std::sin(ViewStep15);
  ViewAngleCos = std::cos(ViewStep15);
  CurrentWindow = 1;
  InitWorldWindowHook = UnitWorldWindow;
  MENU_HOOKS.viewCommand = ViewCommand;
  MENU_HOOKS.viewScanKey = ViewScanKey;
  MENU_HOOKS.gridStep = CurrentGridStep;
  MENU_HOOKS.eraseGrid = EraseGrid;
  MENU_HOOKS.setGridStep = SetMenuGridStep;
  MENU_HOOKS.drawGrid = DrawMenuGrid;
  InstallButtonPanel();
}

// ---- layouts and redraw ------------------------------------------------------------

bool WindowLayout(int16_t n, int16_t& left, int16_t& top, int16_t& width, int16_t& height) {
  // With W = 640 and T = 400, window 2 is 398 wide and window 3 starts at 400 with width 240;
  // window 4 is 318 by 198 and window 7 starts at 320, 200.
  const int W = ScreenWidth, T = StatusTop;
  int l, t, w, h;
  switch (n) {
    case 1: l = 0, t = 0, w = W, h = T - 1; break;
    case 2: l = 0, t = 0, w = 5 * W / 8 - 2, h = T - 1; break;
    case 3: l = 5 * W / 8, t = 0, w = 3 * W / 8, h = T - 1; break;
    case 4: l = 0, t = 0, w = W / 2 - 2, h = T / 2 - 2; break;
    case 5: l = W / 2, t = 0, w = W / 2, h = T / 2 - 2; break;
    case 6: l = 0, t = T / 2, w = W / 2 - 2, h = T / 2; break;
    case 7: l = W / 2, t = T / 2, w = W / 2, h = T / 2; break;
    // The outputs stay as they were, which lets callers pass the view globals directly.
    default: return false;
  }
  left = static_cast<int16_t>(l);
  top = static_cast<int16_t>(t);
  width = static_cast<int16_t>(w);
  height = static_cast<int16_t>(h);
  return true;
}

void SelectWindow(int16_t n) {
  // Erase the attribute indicator of the window being left.
  SelectViewArea();
  DEV_SETCOLOR(0);
  for (int16_t y = static_cast<int16_t>(Border + 1); y <= Border + 9; ++y)
    DEV_LINE(static_cast<int16_t>(Border + 1), y, static_cast<int16_t>(Border + 24), y);
  DEV_SETCOLOR(CurrentColour);

  // Overwrites the view rectangle, so the erasing above, which needs the old window's area, has to
  // come first.
  const bool known = WindowLayout(n, ViewLeft, ViewTop, ViewWidth, ViewHeight);
  UpdateViewCentre();
  // Back to a quarter of the window on every selection, so the finer step set by '>' does not
  // outlast a change of window.
  PanStepX = static_cast<int16_t>(ViewWidth / 4);
  PanStepY = static_cast<int16_t>(ViewHeight / 4);
  SelectViewInterior();
  // A window number outside the layouts keeps the current window and view.
  if (!known) return;
  // Window 1 recalls nothing and goes on with the view in force, so '!' shows the view of the
  // window just left at full size.
  if (n != 1) RecallView(2, n);
  CurrentWindow = n;
}

void LayoutScreen() {
  ComputeTextMetrics();  // reads the device size
  // SelectWindow starts by drawing in the area the globals describe, so they are first given the
  // full window at the current device size.
  WindowLayout(1, ViewLeft, ViewTop, ViewWidth, ViewHeight);
  UpdateViewCentre();
  SelectWindow(CurrentWindow);
  ClearAndFrameViewArea(1);
  SelectViewInterior();
  ShowAttributes();
}

void Redraw() {
  DEV_HIDEPOINTER();
  WID_RIS();
  // Called directly, not through WID_DECOR: a replaced hook acts on Ctrl-N only.
  DrawDecorations();
  DEV_SHOWPOINTER();
}

void DrawDecorations() {
  if (AxesIconOn) {
    // In XOR mode a second drawing at the same place removes the icon; the mode is switched off
    // again before the grid is drawn.
    DEV_SETXOR(1);
    DEV_SETCOLOR(15);
    DrawAxesIcon(50, static_cast<int16_t>(ViewHeight - 50), 40);
    DEV_SETXOR(0);
  }
  DrawGrid(15);
}

void DrawAxesIcon(int16_t x, int16_t y, int16_t length) {
  // ViewScaleX is world units per pixel: 40 pixels at scale 0.5 give an axis of 20 units, with its
  // letter at 25.
  const float L = static_cast<float>(static_cast<long double>(length) * ViewScaleX);
  const float L5 = static_cast<float>(static_cast<long double>(L) * 1.25L);
  int16_t ox, oy;
  ProjectToScreen(0, 0, 0, ox, oy);
  // Sums of screen coordinates can leave the 16-bit range; they stop at its ends instead of
  // wrapping to the other side.
  auto clip = [](long v) -> int16_t {
    return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
  };
  static const char* const kLetters[3] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    float e[3] = {0, 0, 0};
    e[axis] = L;
    int16_t ex, ey;
    ProjectToScreen(e[0], e[1], e[2], ex, ey);
    // Subtracting the projected origin cancels the pan, so the icon turns with the view but stays
    // at x, y.
    DEV_LINE(x, y, clip(long{x} + ex - ox), clip(long{y} + ey - oy));
    e[axis] = L5;
    int16_t lx, ly;
    ProjectToScreen(e[0], e[1], e[2], lx, ly);
    DrawText(kLetters[axis], clip(long{x} + lx - ox - 2), clip(long{y} + ly - oy + 3), 7, 7);
  }
}

void Maximise() {
  // Extents the hook does not report stay NaN: the view is then kept.
  const float unset = std::nanf("");
  float umin = unset, vmin = unset, umax = unset, vmax = unset;
  WID_GRAN(umin, vmin, umax, vmax);
  if (std::isfinite(umin) && std::isfinite(vmin) && std::isfinite(umax) && std::isfinite(vmax)) {
    if (umin > umax) std::swap(umin, umax);
    if (vmin > vmax) std::swap(vmin, vmax);
    // Sets the scales for the bare box, which the margin formula below reads.
    SetWorldWindow(umin, vmin, umax, vmax);
    // A margin of a few character heights all round, so that nothing at the
    // edge (a symbol, an arrow head, a label) is cut by the frame: the box is
    // widened by the margin at the scale the widened box will have.
    const long double m = 3.0L * CharHeight;
    const long double w = ViewWidth - 7, h = ViewHeight - 7;
    // Keeps w - 2m above half of w, so the divisor is positive and the factor stays below 2. A
    // smaller window gets no margin.
    if (w > 4 * m && h > 4 * m) {
      // Widening the box also enlarges the scale, hence the factor w / (w - 2m). With w = 600, m =
      // 30 and scale 1 the margin is 33.3 units; the box grows to 666.7, the scale to 1.11, and
      // 33.3 units are again 30 pixels.
      const long double mu = m * ViewScaleX * w / (w - 2 * m);
      const long double mv = m * ViewScaleY * h / (h - 2 * m);
      const float u0 = static_cast<float>(umin - mu), u1 = static_cast<float>(umax + mu);
      const float v0 = static_cast<float>(vmin - mv), v1 = static_cast<float>(vmax + mv);
      // Extents near the float limit can overflow when widened; the bare box set above then stays.
      if (std::isfinite(u0) && std::isfinite(u1) && std::isfinite(v0) && std::isfinite(v1))
        SetWorldWindow(u0, v0, u1, v1);
    }
    StoreView(2, CurrentWindow);
  }
  Redraw();
}

// ---- commands ----------------------------------------------------------------------------

void ViewCommand(uint8_t key) {
  // Codes 1 to 26 are Ctrl with the letter of that number: 2 is Ctrl-B, 18 is Ctrl-R, and 9 is
  // Tab.
  switch (key) {
    case 2: EveryWindow(Maximise); break;
    case 4: WID_DELLAST(); break;
    case 5:
    case 'E':
    case 'e': AlignPlaneToView(); break;
    case 9:
      // Tab goes round within the layout, 2, 3, 2 or 4, 5, 6, 7, 4, and does nothing in the single
      // window.
      if (CurrentWindow >= 2 && CurrentWindow <= 7) {
        StoreView(2, CurrentWindow);
        int16_t next = static_cast<int16_t>(CurrentWindow + 1);
        if (CurrentWindow == 3) next = 2;
        if (CurrentWindow == 7) next = 4;
        SelectWindow(next);
        Redraw();
      }
      break;
    case 14:
      WID_DECOR();
      Redraw();
      break;
    case 18: EveryWindow(Redraw); break;
    case 22: StoreViewDialog(); break;
    case 26: WID_CTRLZ(); break;
    case '!':
      StoreView(2, CurrentWindow);
      SelectWindow(1);
      Redraw();
      break;
    case '$':
      ClearSplitArea();
      // Must precede the rotations below: if the current window is 4, 5 or 6, a later store would
      // put its old rotation back.
      StoreView(2, CurrentWindow);
      // Windows 4 to 6 take standard views 1 to 3, rotation only; their scale and centre are kept.
      // Window 7 keeps its whole stored view.
      for (int16_t w = 4; w <= 6; ++w)
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) WindowViews[w].rotation[i][j] = StandardViews[w - 3][i][j];
      for (int16_t w = 4; w <= 7; ++w) {
        SelectWindow(w);
        Redraw();
      }
      SelectWindow(4);
      ShowAttributes();
      break;
    case ',': SetRotateStep(ViewStep15); break;
    // '.' pans by a quarter of the window and '>' by an eighth: 99 or 49 pixels for a width of
    // 398.
    case '.':
      RotateMode = 0;
      PanStepX = static_cast<int16_t>(ViewWidth / 4);
      PanStepY = static_cast<int16_t>(ViewHeight / 4);
      break;
    case ';': ToggleColourScheme(); break;
    case '<': SetRotateStep(ViewStep5); break;
    case '>':
      RotateMode = 0;
      PanStepX = static_cast<int16_t>(ViewWidth / 8);
      PanStepY = static_cast<int16_t>(ViewHeight / 8);
      break;
    case '@':
      ClearSplitArea();
      StoreView(2, CurrentWindow);
      for (int16_t w = 2; w <= 3; ++w) {
        SelectWindow(w);
        Redraw();
      }
      SelectWindow(2);
      ShowAttributes();
      break;
    case 'B':
    case 'b': Maximise(); break;
    case 'G':
    case 'g': SetDepth(); break;
    case 'R':
    case 'r': Redraw(); break;
    case 'V':
    case 'v':
      RecallViewDialog();
      LayoutScreen();
      Redraw();
      break;
    case 'Z':
    case 'z': WindowZoom(); break;
    default: break;
  }
}

void InitView() {
  InitGraphics();
  UnitWorldWindow();
  // Slot 0 is not used; views are numbered from 1, as the windows are.
  for (int n = 1; n <= 9; ++n) StoredViews[n] = {1, 1, 0, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int n = 1; n <= 7; ++n) WindowViews[n] = {1, 1, 0, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  RecallView(0, 4);
  // Gives window 7 its starting view, since '$' sets rotations for windows 4 to 6 only.
  StoreView(2, 7);
  // Comes after the recall above, which went through the current view, so that the start is an
  // unrotated one.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ViewRotation[i][j] = UcsAxes[i][j] = i == j ? 1.0 : 0.0;
  PanStepX = static_cast<int16_t>(ViewWidth / 4);
  PanStepY = static_cast<int16_t>(ViewHeight / 4);
  UcsOrigin[0] = UcsOrigin[1] = UcsOrigin[2] = 0;
  UcsDepth = 0;
  LastPoint[0] = LastPoint[1] = LastPoint[2] = 0;
  LastPointU = LastPointV = 0;
  InitCursorGrid();
  RotateMode = 1;
  AxesIconOn = 1;
  GridFlag = 1;
}
