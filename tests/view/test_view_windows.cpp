// View windows: layouts, window switching, redraw order, Maximise and the
// view commands.
#include <algorithm>
#include "frameplan/view/view_windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/view_transform.h"
#include "test_viewa_device.h"

using viewa_test::keys;
using viewa_test::Op;
using viewa_test::ops;

namespace {

// Emptied by a test just before the step it checks, so what remains is the redraw order of that
// step alone.
std::vector<int16_t> drawn;  // CurrentWindow at every WID_RIS call
void RecordRedraw() { drawn.push_back(CurrentWindow); }

// Held in the order FixedExtents hands it out: umin, vmin, umax, vmax.
float granBox[4];
int granCalls = 0;
void FixedExtents(float& umin, float& vmin, float& umax, float& vmax) {
  ++granCalls;
  umin = granBox[0], vmin = granBox[1], umax = granBox[2], vmax = granBox[3];
}

// SetUp starts the fake view first and clears drawn afterwards, so redraws made during start-up,
// even through a hook left by an earlier test, are not counted. WID_GRAN is not set here; a test
// that maximises installs its own.
class ViewWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    viewa_test::StartFakeView();
    WID_RIS = RecordRedraw;
    drawn.clear();
    granCalls = 0;
  }
};

struct LayoutCase {
  int16_t n, left, top, width, height;
};

// Neighbouring windows are two pixels apart: window 2 ends at 398 and window 3 starts at 400, and
// 398 + 2 + 240 gives the full 640. The layouts use 423 of the 480 rows.
TEST_F(ViewWindows, LayoutsAt640x480) {
  const LayoutCase cases[] = {
      {1, 0, 0, 640, 423},  {2, 0, 0, 398, 423},   {3, 400, 0, 240, 423}, {4, 0, 0, 318, 210},
      {5, 320, 0, 320, 210}, {6, 0, 212, 318, 212}, {7, 320, 212, 320, 212},
  };
  for (const auto& c : cases) {
    int16_t l, t, w, h;
    ASSERT_TRUE(WindowLayout(c.n, l, t, w, h));
    EXPECT_EQ(l, c.left) << c.n;
    EXPECT_EQ(t, c.top) << c.n;
    EXPECT_EQ(w, c.width) << c.n;
    EXPECT_EQ(h, c.height) << c.n;
  }
  // The numbers just outside 1 to 7 must be refused with the outputs untouched, so the four fives
  // still add up to 20.
  int16_t l = 5, t = 5, w = 5, h = 5;
  EXPECT_FALSE(WindowLayout(0, l, t, w, h));
  EXPECT_FALSE(WindowLayout(8, l, t, w, h));
  EXPECT_EQ(l + t + w + h, 20);
}

// The centre is half the size less one in whole numbers: 240 / 2 - 1 = 119 and 423 / 2 - 1 = 210.
// The pan steps are a quarter of the size, cut down: 423 / 4 gives 105.
TEST_F(ViewWindows, SelectWindowSetsAreaCentrePanStepsAndView) {
  WindowViews[3].scaleX = 4;
  WindowViews[3].centreU = 77;
  SelectWindow(3);
  EXPECT_EQ(CurrentWindow, 3);
  EXPECT_EQ(ViewLeft, 400);
  EXPECT_EQ(ViewWidth, 240);
  EXPECT_EQ(ViewHeight, 423);
  EXPECT_EQ(ViewCentreX, 119);
  EXPECT_EQ(ViewCentreY, 210);
  EXPECT_EQ(PanStepX, 60);
  EXPECT_EQ(PanStepY, 105);
  EXPECT_EQ(ViewScaleX, 4);
  EXPECT_EQ(ViewCentreU, 77);

  // Window 1 has no view of its own: it keeps the current one.
  SelectWindow(1);
  EXPECT_EQ(CurrentWindow, 1);
  EXPECT_EQ(ViewWidth, 640);
  EXPECT_EQ(ViewScaleX, 4);

  // Unknown numbers keep the window and its view.
  SelectWindow(9);
  EXPECT_EQ(CurrentWindow, 1);
  EXPECT_EQ(ViewWidth, 640);
}

struct TabCase {
  uint8_t layout;  // '!', '@' or '$'
  std::vector<int16_t> order;  // current window after each TAB
};

// '@' starts in window 2 and '$' in window 4, so the first TAB already moves on to 3 or 5. After
// the last window the walk wraps round, 7 back to 4.
TEST_F(ViewWindows, TabWalksTheWindowsOfTheLayout) {
  const TabCase cases[] = {
      {'!', {1, 1}},
      {'@', {3, 2, 3}},
      {'$', {5, 6, 7, 4, 5}},
  };
  for (const auto& c : cases) {
    ViewCommand(c.layout);
    // The layout command redraws its own windows, so the log is emptied before the TABs are
    // counted.
    drawn.clear();
    for (int16_t want : c.order) {
      ViewCommand(9);
      EXPECT_EQ(CurrentWindow, want) << c.layout;
    }
    if (c.layout == '!')
      EXPECT_TRUE(drawn.empty());  // nothing to switch to, nothing redrawn
    else
      EXPECT_EQ(drawn, c.order);
  }
}

TEST_F(ViewWindows, TabKeepsEachWindowsOwnView) {
  ViewCommand('@');
  EXPECT_EQ(CurrentWindow, 2);
  SetWorldWindow(0, 0, 100, 100);
  const float scale2 = ViewScaleX;
  ViewCommand(9);
  // Shows that TAB really loaded another view; without this, the final check would also pass if
  // TAB never touched the scale.
  EXPECT_NE(ViewScaleX, scale2);
  ViewCommand(9);
  EXPECT_EQ(CurrentWindow, 2);
  EXPECT_EQ(ViewScaleX, scale2);
}

TEST_F(ViewWindows, CtrlRRedrawsEveryWindowThenTheCurrentOne) {
  ViewCommand('@');
  ViewCommand(9);  // window 3 current
  drawn.clear();
  ViewCommand(18);
  // Windows are redrawn in number order, and the one that was current is then drawn again, which
  // leaves it current. A single window is drawn just once, as the last case shows.
  EXPECT_EQ(drawn, (std::vector<int16_t>{2, 3, 3}));
  EXPECT_EQ(CurrentWindow, 3);

  ViewCommand('$');
  drawn.clear();
  ViewCommand(18);
  EXPECT_EQ(drawn, (std::vector<int16_t>{4, 5, 6, 7, 4}));

  ViewCommand('!');
  drawn.clear();
  ViewCommand(18);
  EXPECT_EQ(drawn, (std::vector<int16_t>{1}));
}

TEST_F(ViewWindows, FourWindowsShowPlanSideFrontAndAxonometric) {
  drawn.clear();
  ViewCommand('$');
  EXPECT_EQ(drawn, (std::vector<int16_t>{4, 5, 6, 7}));
  EXPECT_EQ(CurrentWindow, 4);
  // Window w takes standard view w - 3, so windows 4 to 7 use entries 1 to 4.
  for (int16_t w = 4; w <= 7; ++w)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(WindowViews[w].rotation[i][j], StandardViews[w - 3][i][j]) << w;
  // The live rotation must agree with the stored one of window 4, the current window.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(ViewRotation[i][j], StandardViews[1][i][j]);
}

TEST_F(ViewWindows, OneWindowAfterTwoShowsTheCurrentWindowsView) {
  ViewCommand('@');
  ViewCommand(9);  // window 3
  SetWorldWindow(0, 0, 50, 50);
  const float scale = ViewScaleX;
  drawn.clear();
  ViewCommand('!');
  EXPECT_EQ(CurrentWindow, 1);
  EXPECT_EQ(ViewWidth, 640);
  EXPECT_EQ(ViewScaleX, scale);
  // Leaving window 3 must store its view as well as carry it over into window 1.
  EXPECT_EQ(WindowViews[3].scaleX, scale);
  EXPECT_EQ(drawn, (std::vector<int16_t>{1}));
}

TEST_F(ViewWindows, MaximiseFitsTheExtents) {
  WID_GRAN = FixedExtents;
  // The box is 1000 wide and 1100 high, with its centre at (500, 500).
  granBox[0] = 0, granBox[1] = -50, granBox[2] = 1000, granBox[3] = 1050;
  ViewCommand('B');
  EXPECT_EQ(granCalls, 1);
  // Spoils the scale so that the lower-case key has to work it out again.
  ViewScaleX = 1;
  ViewCommand('b');
  // The box fills the view but for a margin of three character heights
  // (and the few pixels every fitted window keeps) on its tighter side,
  // and at least that margin on the other.
  int16_t x0, y0, x1, y1;
  WorldToScreen(0, -50, x0, y0);
  WorldToScreen(1000, 1050, x1, y1);
  const int m = 3 * CharHeight;
  const int left = std::min(x0, x1), right = ViewWidth - std::max(x0, x1);
  const int top = std::min(y0, y1), bottom = ViewHeight - std::max(y0, y1);
  for (int margin : {left, right, top, bottom}) EXPECT_GE(margin, m);
  // Takes the wider margin on each axis, then the smaller of the two, which belongs to the axis
  // that limits the fit. The test thus need not know whether width or height is the tighter.
  EXPECT_LE(std::min(std::max(left, right), std::max(top, bottom)), m + 5);
  EXPECT_FLOAT_EQ(ViewCentreU, 500);
  EXPECT_FLOAT_EQ(ViewCentreV, 500);
  EXPECT_EQ(WindowViews[1].scaleX, ViewScaleX);
  EXPECT_EQ(drawn.size(), 2u);
}

TEST_F(ViewWindows, MaximiseWithoutExtentsKeepsTheView) {
  // The default hook reports itself and sets nothing.
  SetWorldWindow(10, 20, 30, 40);
  const float sx = ViewScaleX, sy = ViewScaleY, cu = ViewCentreU, cv = ViewCentreV;
  viewa_test::readCount = 0;
  WID_GRAN = [](float&, float&, float&, float&) { MissingHook("WID_GRAN"); };
  Maximise();
  // The key queue is empty, so nextKey returns Esc but still counts the read.
  EXPECT_EQ(viewa_test::readCount, 1);  // the missing hook waited for a key
  // Exact comparison is meant here: the view must be left alone, not worked out again to nearly
  // the same values.
  EXPECT_EQ(ViewScaleX, sx);
  EXPECT_EQ(ViewScaleY, sy);
  EXPECT_EQ(ViewCentreU, cu);
  EXPECT_EQ(ViewCentreV, cv);
  EXPECT_EQ(drawn.size(), 1u);
  // Nor does an empty picture that leaves the box alone.
  WID_GRAN = [](float&, float&, float&, float&) {};
  Maximise();
  EXPECT_EQ(ViewScaleX, sx);
  EXPECT_EQ(ViewCentreU, cu);
}

TEST_F(ViewWindows, CtrlBMaximisesEveryWindow) {
  WID_GRAN = FixedExtents;
  granBox[0] = 0, granBox[1] = 0, granBox[2] = 100, granBox[3] = 100;
  ViewCommand('$');
  ViewCommand(9);  // window 5
  drawn.clear();
  ViewCommand(2);
  EXPECT_EQ(drawn, (std::vector<int16_t>{4, 5, 6, 7, 5}));
  // Four windows in turn, then window 5 once more on the return to it.
  EXPECT_EQ(granCalls, 5);
  for (int16_t w = 4; w <= 7; ++w) EXPECT_EQ(WindowViews[w].centreU, 50) << w;
  EXPECT_EQ(CurrentWindow, 5);
}

TEST_F(ViewWindows, WindowZoomCancelledLeavesTheView) {
  const float sx = ViewScaleX, cu = ViewCentreU;
  for (uint8_t k : {uint8_t(27), uint8_t(13), uint8_t('['), uint8_t(']')}) {
    keys = {k};
    drawn.clear();
    ViewCommand('Z');
    EXPECT_EQ(ViewScaleX, sx);
    EXPECT_EQ(ViewCentreU, cu);
    EXPECT_TRUE(drawn.empty());
  }
}

TEST_F(ViewWindows, WindowZoomWithTheKeyboard) {
  // First corner at the start (0, 0), moved 4 x 16 pixels right; second
  // corner 2 x 16 pixels up from there; both confirmed with a blank.
  keys = {0, 77, 0, 77, 0, 77, 0, 77, ' ', 0, 72, 0, 72, ' '};
  ViewCommand('z');
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(drawn.size(), 1u);
  EXPECT_FLOAT_EQ(ViewCentreU, 64);
  EXPECT_FLOAT_EQ(ViewCentreV, 16);
  // The corners are (64, 0) and (64, 32), so the box has no width and its height sets the scale:
  // 32 units over 423 - 6 = 417 pixels.
  EXPECT_FLOAT_EQ(ViewScaleY, 32.0f / 417);
}

TEST_F(ViewWindows, ModeKeys) {
  struct Case {
    uint8_t key;
    int16_t mode, panX, panY;
    double step;
  };
  // Pan steps are a quarter or an eighth of the window, rounded to nearest: 423 / 4 = 105.75 gives
  // 106, where SelectWindow cuts it to 105. The rotate keys must leave the zeroed pan steps alone.
  const Case cases[] = {
      {'.', 0, 160, 106, 0}, {'>', 0, 80, 53, 0}, {',', 1, 0, 0, ViewStep15}, {'<', 1, 0, 0, ViewStep5},
  };
  for (const auto& c : cases) {
    PanStepX = PanStepY = 0;
    ViewCommand(c.key);
    EXPECT_EQ(RotateMode, c.mode) << c.key;
    EXPECT_EQ(PanStepX, c.panX) << c.key;
    EXPECT_EQ(PanStepY, c.panY) << c.key;
    // A step of 0 marks the pan cases, which have no angle to check.
    if (c.step > 0) {
      EXPECT_NEAR(std::asin(ViewAngleSin), c.step, 1e-9) << c.key;
    }
  }
}

TEST_F(ViewWindows, HooksCalledByTheirKeys) {
  // Static because the hooks are set from lambdas without captures, which can still reach static
  // variables. They are reset by hand so that a repeated run starts from zero.
  static int dellast, ctrlz, decor;
  dellast = ctrlz = decor = 0;
  WID_DELLAST = [] { ++dellast; };
  WID_CTRLZ = [] { ++ctrlz; };
  WID_DECOR = [] { ++decor; };
  ViewCommand(4);
  ViewCommand(26);
  ViewCommand(14);
  EXPECT_EQ(dellast, 1);
  EXPECT_EQ(ctrlz, 1);
  EXPECT_EQ(decor, 1);
  EXPECT_EQ(drawn.size(), 1u);  // Ctrl-N redraws
  ViewCommand('r');
  ViewCommand('R');
  EXPECT_EQ(drawn.size(), 3u);
  // Keys that are not view commands do nothing.
  for (uint8_t k : {uint8_t('A'), uint8_t('1'), uint8_t(13), uint8_t(0)}) ViewCommand(k);
  EXPECT_EQ(drawn.size(), 3u);
}

TEST_F(ViewWindows, ColourSchemeKeyTogglesTwiceBack) {
  const int16_t text = TextColour;
  ViewCommand(';');
  EXPECT_NE(TextColour, text);
  ViewCommand(';');
  EXPECT_EQ(TextColour, text);
}

TEST_F(ViewWindows, MenuKeysReachTheView) {
  // PgUp inside a menu zooms, and the menu goes on waiting.
  const float sx = ViewScaleX;
  keys = {0, 73};
  // Starts at 1 so that the 0 expected below must come from the call.
  uint8_t key = 1;
  GetCommandKey(key);
  EXPECT_EQ(key, 0);
  // The scale is world units per pixel, so zooming in makes it smaller.
  EXPECT_LT(ViewScaleX, sx);
  keys = {'R'};
  GetCommandKey(key);
  // This is the character '0', unlike the zero byte returned after PgUp.
  EXPECT_EQ(key, '0');
  // One redraw for the zoom and one for 'R'.
  EXPECT_EQ(drawn.size(), 2u);
}

TEST_F(ViewWindows, MenuGridStepRefusesZeroAndBelow) {
  for (const char* typed : {"0", "-5"}) {
    keys.assign(typed, typed + std::char_traits<char>::length(typed));
    keys.push_back(13);
    uint8_t key = 'X';
    // Goes in front of the typed digits, so the queue reads X, the number, Enter.
    keys.push_front('X');
    GetCommandKey(key);
    EXPECT_GT(GridStep, 0) << typed;
    // A refused entry keeps the start value of 10 set by InitView.
    EXPECT_EQ(GridStep, 10) << typed;
  }
  keys = {'X', '2', '5', 13};
  uint8_t key = 0;
  GetCommandKey(key);
  EXPECT_EQ(GridStep, 25);
  // The cursor step follows the grid step.
  EXPECT_EQ(CursorStep, 25);
}

TEST_F(ViewWindows, AxesIconInThePlanView) {
  ops.clear();
  DrawAxesIcon(50, 100, 40);
  std::vector<Op> lines;
  // Other moves and lines are logged too; the axes are the DEV_LINE segments, kind 'S'.
  for (const auto& op : ops)
    if (op.kind == 'S') lines.push_back(op);
  // X right, Y up, Z towards the viewer shrinks to a point.
  EXPECT_EQ(lines, (std::vector<Op>{{'S', 50, 100, 90, 100}, {'S', 50, 100, 50, 60}, {'S', 50, 100, 50, 100}}));
}

TEST_F(ViewWindows, InitViewStartValues) {
  // Each field is first given a value other than its start value, so a field that InitView skipped
  // would show.
  RotateMode = 0;
  AxesIconOn = 0;
  GridFlag = 0;
  UcsDepth = 3;
  LastPoint[0] = 9;
  StoredViews[4].scaleX = 8;
  InitView();
  EXPECT_EQ(RotateMode, 1);
  EXPECT_EQ(AxesIconOn, 1);
  EXPECT_EQ(GridFlag, 1);
  EXPECT_EQ(UcsDepth, 0);
  EXPECT_EQ(LastPoint[0], 0);
  EXPECT_EQ(StoredViews[4].scaleX, 1);
  EXPECT_EQ(GridStep, 10);
  EXPECT_EQ(CursorStep, 10);
  EXPECT_EQ(CornerStep, 16);
}

}  // namespace
