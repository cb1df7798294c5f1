// Cursor, grid and picking: the grid density rules, the cursor moves on the
// step lattice, refused moves, mouse following, the window-corner cursor and
// the zoom window pick.
#include "frameplan/view/cursor_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"
#include "test_viewb_device.h"

using namespace viewb_test;

namespace {

int cursorGridRedraws = 0;
void CountCursorGridRedraw() { ++cursorGridRedraws; }

class CursorGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    StartFakeView();
    WID_RIS = CountCursorGridRedraw;
    cursorGridRedraws = 0;
    RotateMode = 0;
  }
};

// ---- grid -------------------------------------------------------------------------

struct GridCase {
  float unitsPerPixel;
  int columns;  // 0: no grid
  int rows;
};

class GridDensity : public CursorGrid, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridDensity, DotsCloserThanFourPixelsOrTooManyColumnsAreNotDrawn) {
  const GridCase& c = GetParam();
  ViewScaleX = ViewScaleY = c.unitsPerPixel;
  SetGridStep(10);
  DrawGrid(15);
  std::set<int16_t> columns;
  for (const Pixel& p : pixels) {
    columns.insert(p.x);
    EXPECT_EQ(p.colour, 15);
  }
  EXPECT_EQ(static_cast<int>(columns.size()), c.columns);
  EXPECT_EQ(static_cast<int>(pixels.size()), c.columns * c.rows);
}

// 640 x 424 view, grid step 10: 4 x 2.6 >= 10; round(640 x 2 / 10 x 1.2) = 154 > 80;
// at 0.2 round(15.36) = 15 columns and round(10.18) = 10 rows.
INSTANTIATE_TEST_SUITE_P(Scales, GridDensity,
                         ::testing::Values(GridCase{2.6f, 0, 0}, GridCase{2.0f, 0, 0},
                                           GridCase{0.2f, 15, 10}));

TEST_F(CursorGrid, GridDotsSitOnTheLatticeAroundTheViewCentre) {
  ViewScaleX = ViewScaleY = 0.2f;
  SetGridStep(10);
  DrawGrid(15);
  ASSERT_FALSE(pixels.empty());
  // First dot: user (-60, -40): screen (319 - 300, 211 + 200).
  EXPECT_EQ(pixels.front().x, 19);
  EXPECT_EQ(pixels.front().y, 411);
  // Erasing paints the same dots black.
  std::vector<Pixel> drawn = pixels;
  pixels.clear();
  DrawGrid(0);
  ASSERT_EQ(pixels.size(), drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(pixels[i].x, drawn[i].x);
    EXPECT_EQ(pixels[i].y, drawn[i].y);
    EXPECT_EQ(pixels[i].colour, 0);
  }
}

TEST_F(CursorGrid, GridStopsAfterTheColumnInWhichAKeyArrived) {
  ViewScaleX = ViewScaleY = 0.2f;
  SetGridStep(10);
  Keys({'a'});
  DrawGrid(15);
  EXPECT_EQ(pixels.size(), 10u);  // one column of ten dots
}

TEST_F(CursorGrid, GridSwitchedOffOrWithoutAPositiveStepDrawsNothing) {
  ViewScaleX = ViewScaleY = 0.2f;
  for (float step : {0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()}) {
    SetGridStep(step);
    DrawGrid(15);
    EXPECT_TRUE(pixels.empty()) << step;
  }
  SetGridStep(10);
  GridFlag = 0;
  DrawGrid(15);
  EXPECT_TRUE(pixels.empty());
}

TEST_F(CursorGrid, SetCursorStepIgnoresStepsOfZeroOrBelow) {
  SetGridStep(25);
  EXPECT_EQ(GridStepX, 25);
  EXPECT_EQ(GridStepY, 25);
  EXPECT_EQ(CursorStepZ, 25);
  SetGridStep(-5);  // stored as given, the cursor keeps its step
  EXPECT_EQ(GridStep, -5);
  EXPECT_EQ(CursorStep, 25);
  EXPECT_EQ(CursorStepX, 25);
  SetCursorStep(0);
  SetCursorStep(std::numeric_limits<float>::infinity());
  SetCursorStep(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(CursorStep, 25);
  EXPECT_EQ(CursorStepY, 25);
}

// X in a menu reaches the grid through the menu hooks the view fills: a
// step of zero or below is refused with a message and a key wait, and the
// grid and cursor keep theirs.
TEST_F(CursorGrid, GridStepCommandOfTheMenus) {
  struct Case {
    std::string typed;
    float step;
    bool refused;
  };
  const Case cases[] = {{"25\r", 25, false}, {"0\r", 10, true}, {"-4\r", 10, true}, {"\x1b", 10, false}};
  for (const Case& c : cases) {
    SetGridStep(10);
    events.clear();
    Keys({'X'});
    Text(c.typed);
    Keys({'#'});
    uint8_t key = 0;
    GetCommandKey(key);
    EXPECT_EQ(key, '0') << c.typed;
    EXPECT_EQ(GridStep, c.step) << c.typed;
    EXPECT_EQ(CursorStep, c.step) << c.typed;
    if (c.refused) {
      EXPECT_TRUE(events.empty()) << "the refusal's wait takes the next key";
    } else {
      EXPECT_EQ(events.size(), 1u) << "the menu key after the prompt is left";
    }
  }
}

// ---- the crosshair --------------------------------------------------------------------

TEST_F(CursorGrid, CrossSpansTheViewAlongBothUserAxes) {
  DrawCursorCross(10, 20, 0);
  ASSERT_EQ(lines.size(), 2u);  // plan view: no stalk
  // L = 640 world units: x from -630 to 650 at y 20 (screen 191).
  EXPECT_EQ(lines[0].x1, -630 + 319);
  EXPECT_EQ(lines[0].x2, 650 + 319);
  EXPECT_EQ(lines[0].y1, 191);
  EXPECT_EQ(lines[0].y2, 191);
  EXPECT_EQ(lines[1].x1, 329);
  EXPECT_EQ(lines[1].y1, 211 + 620);
  EXPECT_EQ(lines[1].y2, 211 - 660);
}

TEST_F(CursorGrid, CrossAboveThePlaneHasAStalkWhenTheViewShowsDepth) {
  RecallView(0, 3);  // front view: z up
  DrawCursorCross(10, 0, 30);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].x1, 329);
  EXPECT_EQ(lines[0].y1, 211);
  EXPECT_EQ(lines[0].x2, 329);
  EXPECT_EQ(lines[0].y2, 181);
}

TEST_F(CursorGrid, PanelsSitAtTheRightEndOfTheStatusAreaAndGiveTheViewBack) {
  struct View {
    int16_t l, t, r, b;
  };
  static std::vector<View> views;
  views.clear();
  DEV_TABLE.setView = [](int16_t l, int16_t t, int16_t r, int16_t b) { views.push_back({l, t, r, b}); };
  ShowPointPanel(1, 2, 3);
  ShowPlanePanel(1, 2);
  ASSERT_EQ(views.size(), 4u);
  EXPECT_EQ(views[0].l, 640 - (7 * 12 + 12));
  EXPECT_EQ(views[0].t, 424);
  EXPECT_EQ(views[0].r, 640);
  EXPECT_EQ(views[0].b, 480);
  EXPECT_EQ(views[2].l, 560);
  EXPECT_EQ(views[2].t, 424);
  for (int i : {1, 3}) {  // the view interior again
    EXPECT_EQ(views[i].l, 1);
    EXPECT_EQ(views[i].t, 1);
    EXPECT_EQ(views[i].r, 639);
    EXPECT_EQ(views[i].b, 423);
  }
}

// ---- GetPoint -------------------------------------------------------------------------------

struct GetPointCase {
  const char* name;
  float start[3];  // LastPoint
  std::vector<Event> input;
  float expect[3];
  uint8_t key;
};

Event K(uint8_t k) { return {true, k, 0, 0, 0}; }
Event M(int16_t x, int16_t y, int16_t b = 0) { return {false, 0, x, y, b}; }

std::vector<Event> Seq(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
const std::vector<Event> Up{K(0), K(72)}, Down{K(0), K(80)}, Left{K(0), K(75)},
    Right{K(0), K(77)}, ShiftUp{K(0), K(152)}, End{K(0), K(79)}, Space{K(' ')},
    Enter{K(13)};

class GetPointMoves : public CursorGrid, public ::testing::WithParamInterface<GetPointCase> {};

TEST_P(GetPointMoves, EndsWithTheKeyAtTheCursorPoint) {
  const GetPointCase& c = GetParam();
  LastPoint[0] = c.start[0];
  LastPoint[1] = c.start[1];
  LastPoint[2] = c.start[2];
  events.assign(c.input.begin(), c.input.end());
  float x = -1, y = -1, z = -1;
  uint8_t key = 0;
  GetPoint(x, y, z, key);
  EXPECT_EQ(key, c.key);
  EXPECT_FLOAT_EQ(x, c.expect[0]);
  EXPECT_FLOAT_EQ(y, c.expect[1]);
  EXPECT_FLOAT_EQ(z, c.expect[2]);
  EXPECT_EQ(LastPoint[0], x);
  EXPECT_EQ(LastPoint[1], y);
  EXPECT_EQ(LastPoint[2], z);
  EXPECT_EQ(LastPointU, x);  // plan view: (u, v) = (x, y)
  EXPECT_EQ(LastPointV, y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetPointMoves,
    ::testing::Values(
        // (13, 7, 0) is rounded to the step lattice in all three coordinates.
        GetPointCase{"RightSnapsToTheLattice", {3, 7, 0}, Seq({Right, Space}), {10, 10, 0}, ' '},
        GetPointCase{"UpUpLeft", {0, 0, 0}, Seq({Up, Up, Left, Space}), {-10, 20, 0}, ' '},
        // (25, 0, 0) lies halfway between two lattice points: the even multiple.
        GetPointCase{"HalfwayGoesToTheEvenMultiple", {15, 0, 0}, Seq({Right, Space}), {20, 0, 0},
                     ' '},
        GetPointCase{"DownOnce", {0, 0, 0}, Seq({Down, Enter}), {0, -10, 0}, 13},
        // Screen x 634 + 10 would leave the 640-pixel view: refused, not even rounded.
        GetPointCase{"MoveOutOfTheViewIsRefused", {315, 3, 0}, Seq({Right, Space}), {315, 3, 0},
                     ' '},
        GetPointCase{"ShiftUpRaisesZ", {0, 0, 0}, Seq({ShiftUp, Space}), {0, 0, 10}, ' '},
        GetPointCase{"EndReturnsToThePlane", {0, 0, 0}, Seq({ShiftUp, ShiftUp, End, Space}),
                     {0, 0, 0}, ' '},
        GetPointCase{"PlusQuadruplesTheStep", {3, 7, 0}, Seq({{K('+')}, Right, Space}), {40, 0, 0},
                     ' '},
        GetPointCase{"MinusQuartersTheStep", {3, 7, 0}, Seq({{K('-')}, Right, Space}),
                     {5, 7.5f, 0}, ' '},
        GetPointCase{"LeftButtonIsABlank", {3, 7, 0}, {M(330, 200, 1)}, {3, 7, 0}, ' '},
        GetPointCase{"RightButtonIsEnter", {3, 7, 0}, {M(330, 200, 2)}, {3, 7, 0}, 13},
        // The mouse moves the cursor on the plane without the step lattice
        // (mouse positions are window pixels: the view interior starts at 1, 1).
        GetPointCase{"CursorFollowsTheMouse", {3, 7, 0}, {M(333, 206), K(' ')}, {13, 6, 0}, ' '},
        GetPointCase{"MouseAtTheCornerIsClampedToOne", {3, 7, 0}, {M(0, 0), K(' ')},
                     {-318, 210, 0}, ' '},
        // A start point off the view puts the cursor under the view centre (320, 212).
        GetPointCase{"StartOffTheViewGoesToTheCentre", {5000, 0, 0}, {K(' ')}, {1, -1, 0}, ' '},
        GetPointCase{"TypedCursorStep", {3, 7, 0}, Seq({{K('x'), K('2'), K('5'), K(13)}, Right,
                                                       Space}),
                     {25, 0, 0}, ' '},
        GetPointCase{"TypedZeroCursorStepIsRefused", {3, 7, 0},
                     Seq({{K('X'), K('0'), K(13)}, Right, Space}), {10, 10, 0}, ' '},
        GetPointCase{"TypedNegativeCursorStepIsRefused", {3, 7, 0},
                     Seq({{K('X'), K('-'), K('5'), K(13)}, Right, Space}), {10, 10, 0}, ' '},
        GetPointCase{"PickingKeysEndThePick", {3, 7, 0}, {K('e')}, {3, 7, 0}, 'E'},
        GetPointCase{"EscEndsThePick", {3, 7, 0}, {K(27)}, {3, 7, 0}, 27}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CursorGrid, ViewKeysAndOtherExtendedKeysRedrawAndKeepTheCursor) {
  struct Case {
    std::vector<Event> input;
    float scale;
  };
  const Case cases[] = {
      {{K('R'), K(' ')}, 1.0f},                  // redraw
      {{K(0), K(71), K(' ')}, 1.0f},             // Home: nothing but the redraw
      {{K(0), K(73), K(' ')}, 1.0f / 1.5f},      // PgUp zooms in
      {{K(0), K(81), K(' ')}, 1.5f},             // PgDn zooms out
  };
  for (const Case& c : cases) {
    ViewScaleX = ViewScaleY = 1;
    cursorGridRedraws = 0;
    LastPoint[0] = 20;
    LastPoint[1] = 30;
    LastPoint[2] = 0;
    events.assign(c.input.begin(), c.input.end());
    float x, y, z;
    uint8_t key;
    GetPoint(x, y, z, key);
    EXPECT_EQ(cursorGridRedraws, 1);
    EXPECT_FLOAT_EQ(ViewScaleX, c.scale);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(key, ' ');
  }
}

TEST_F(CursorGrid, CtrlArrowsPanInTheCursorLoopWhateverTheMode) {
  RotateMode = 1;
  events = {K(0), K(115), K(' ')};  // Ctrl-Left
  float x, y, z;
  uint8_t key;
  GetPoint(x, y, z, key);
  EXPECT_FLOAT_EQ(ViewCentreU, PanStepX * 1.0f);
  events = {K(0), K(141), K(' ')};  // Ctrl-Up
  GetPoint(x, y, z, key);
  EXPECT_FLOAT_EQ(ViewCentreV, -PanStepY * 1.0f);
}

// The zoom and the Ctrl-arrow pans of the cursor loop give exactly the view
// the view keys of the menus give (PgUp, PgDn, and in pan mode the plain
// arrows), whatever the rotate mode.
TEST_F(CursorGrid, ZoomAndPanInTheCursorLoopMatchTheViewKeys) {
  struct Case {
    uint8_t cursorScan, viewScan;
    float centre, scale;
  };
  const Case cases[] = {
      {115, 75, 100, 1.0f / 3}, {116, 77, 7, 0.1f},      {141, 72, 7, 0.1f},
      {145, 80, 123.456f, 0.3f}, {141, 72, 100, 2.6176f}, {73, 73, 5, 0.7f},
      {81, 81, 5, 1.7f},
  };
  for (const Case& c : cases) {
    RotateMode = 0;
    ViewCentreU = ViewCentreV = c.centre;
    ViewScaleX = ViewScaleY = c.scale;
    ViewScanKey(c.viewScan);
    const float u = ViewCentreU, v = ViewCentreV, sx = ViewScaleX, sy = ViewScaleY;
    for (int16_t mode : {int16_t(0), int16_t(1)}) {
      RotateMode = mode;
      ViewCentreU = ViewCentreV = c.centre;
      ViewScaleX = ViewScaleY = c.scale;
      events = {K(0), K(c.cursorScan), K(' ')};
      float x, y, z;
      uint8_t key;
      GetPoint(x, y, z, key);
      EXPECT_EQ(ViewCentreU, u) << int(c.cursorScan) << " mode " << mode;
      EXPECT_EQ(ViewCentreV, v) << int(c.cursorScan) << " mode " << mode;
      EXPECT_EQ(ViewScaleX, sx) << int(c.cursorScan);
      EXPECT_EQ(ViewScaleY, sy) << int(c.cursorScan);
    }
  }
}

// Two hundred presses of PgDn stop short of an infinite scale, so the point under
// the mouse stays a number.
TEST_F(CursorGrid, ZoomingOutInTheCursorLoopKeepsThePointsFinite) {
  for (float scale : {1.0f, 1e30f}) {
    ViewScaleX = ViewScaleY = scale;
    ViewCentreU = ViewCentreV = 0;
    LastPoint[0] = LastPoint[1] = LastPoint[2] = 0;
    events.clear();
    for (int i = 0; i < 200; ++i) {
      events.push_back(K(0));
      events.push_back(K(81));
    }
    events.push_back(M(100, 100));
    events.push_back(K(' '));
    float x, y, z;
    uint8_t key;
    GetPoint(x, y, z, key);
    EXPECT_TRUE(std::isfinite(ViewScaleX)) << scale;
    EXPECT_TRUE(std::isfinite(ViewScaleY)) << scale;
    EXPECT_GE(ViewScaleX, 1e30f) << scale;
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) << scale;
  }
}

// In a split layout the zoom and pan of the cursor loop stay with the
// window: redrawing every window (Ctrl-R) or going round them with TAB
// recalls the windows' own views.
TEST_F(CursorGrid, ZoomAndPanInTheCursorLoopStayWithTheWindow) {
  struct Case {
    uint8_t scan, viewKey;
  };
  const Case cases[] = {{73, 18}, {81, 18}, {115, 18}, {145, 18}, {116, 9}};
  for (const Case& c : cases) {
    StartFakeView();
    WID_RIS = CountCursorGridRedraw;
    SelectWindow(5);
    ViewScaleX = ViewScaleY = 2;
    ViewCentreU = ViewCentreV = 10;
    StoreView(2, 5);
    std::vector<Event> input{K(0), K(c.scan)};
    if (c.viewKey == 9) input.insert(input.end(), {K(9), K(9), K(9), K(9)});  // 5 -> 6 -> 7 -> 4 -> 5
    else input.push_back(K(c.viewKey));
    input.push_back(K(' '));
    events.assign(input.begin(), input.end());
    float x, y, z;
    uint8_t key;
    GetPoint(x, y, z, key);
    ASSERT_EQ(CurrentWindow, 5);
    const bool zoom = c.scan == 73 || c.scan == 81;
    EXPECT_EQ(ViewScaleX != 2, zoom) << int(c.scan) << " " << int(c.viewKey);
    EXPECT_EQ(ViewCentreU != 10 || ViewCentreV != 10, !zoom) << int(c.scan) << " " << int(c.viewKey);
  }
}

TEST_F(CursorGrid, ThePointerSitsUnderTheCursorInASplitWindow) {
  SelectWindow(5);  // top right of four: the view interior starts at (321, 1)
  ASSERT_EQ(ViewLeft, 320);
  float x, y, z;
  uint8_t key;
  events = {K(' ')};
  GetPoint(x, y, z, key);
  EXPECT_EQ(mouseX, ViewCentreX + 321);
  EXPECT_EQ(mouseY, ViewCentreY + 1);
  // The mouse ten pixels to the right of the cursor puts it ten units on.
  events = {M(static_cast<int16_t>(mouseX + 10), mouseY), K(' ')};
  GetPoint(x, y, z, key);
  EXPECT_FLOAT_EQ(x, 10);
  EXPECT_FLOAT_EQ(y, 0);
  float px = 0, py = 0;
  events = {M(static_cast<int16_t>(ViewCentreX + 321 - 20), static_cast<int16_t>(ViewCentreY + 1)),
            K(' ')};
  key = ' ';
  PickScreenPoint(px, py, key);
  EXPECT_FLOAT_EQ(px, -20);
  EXPECT_FLOAT_EQ(py, 0);
}

TEST_F(CursorGrid, AClickEndsAfterTheClickPause) {
  events = {M(330, 200, 1)};
  float x, y, z;
  uint8_t key;
  GetPoint(x, y, z, key);
  EXPECT_EQ(delayed, ClickPause + 200);
}

TEST_F(CursorGrid, AnOldClickStillReportedByTheDeviceDoesNotEndTheNextPick) {
  stickyButton = true;
  mouseButton = 1;  // the click that ended the previous pick
  LastPoint[0] = 3;
  LastPoint[1] = 7;
  // The first poll finds no key and the old button, at the cursor (322, 204)
  // of the view interior, window pixel (323, 205).
  events = {M(323, 205, 1), K(0), K(77), K(' ')};
  float x, y, z;
  uint8_t key;
  GetPoint(x, y, z, key);
  EXPECT_EQ(key, ' ');
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  // A new press of the other button does count; (13, 7) lies at (333, 205).
  LastPoint[0] = 13;
  events = {M(333, 205, 2)};
  GetPoint(x, y, z, key);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(x, 13);

  mouseButton = 1;
  events = {M(320, 212, 1), K(0), K(77), K(' ')};
  float px = 0, py = 0;
  key = ' ';
  PickScreenPoint(px, py, key);
  EXPECT_FLOAT_EQ(px, 16);
}

TEST_F(CursorGrid, AStepWornDownByMinusNeverReachesZero) {
  for (int i = 0; i < 200; ++i) events.push_back(K('-'));
  events.push_back(K(0));
  events.push_back(K(77));
  events.push_back(K(' '));
  LastPoint[0] = 3;
  float x, y, z;
  uint8_t key;
  GetPoint(x, y, z, key);
  EXPECT_GT(CursorStepX, 0);
  EXPECT_TRUE(std::isfinite(x));
  EXPECT_TRUE(std::isfinite(y));
  EXPECT_NEAR(x, 3, 1e-3);
}

TEST_F(CursorGrid, AZeroCursorStepStartsAgainAtTen) {
  CursorStep = CursorStepX = CursorStepY = CursorStepZ = 0;
  LastPoint[0] = 3;
  LastPoint[1] = 7;
  events = {K(0), K(77), K(' ')};
  float x, y, z;
  uint8_t key;
  GetPoint(x, y, z, key);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(CursorStep, 10);
}

// ---- PickScreenPoint and PickWindow ------------------------------------------------------

TEST_F(CursorGrid, CornerStepGrowsToAtMost128AndShrinksToAtLeast1) {
  struct Case {
    int16_t start;
    std::vector<Event> keys;
    int16_t expect;
  };
  const Case cases[] = {
      {16, {K('+')}, 64},      {16, {K('+'), K('=')}, 128}, {16, {K('+'), K('+'), K('+')}, 128},
      {1, {K('-')}, 1},        {128, {K('_')}, 32},         {16, {K('-'), K('-'), K('-')}, 1},
  };
  for (const Case& c : cases) {
    CornerStep = c.start;
    events.assign(c.keys.begin(), c.keys.end());
    events.push_back(K(' '));
    float x = 0, y = 0;
    uint8_t key = ' ';
    PickScreenPoint(x, y, key);
    EXPECT_EQ(CornerStep, c.expect) << c.start;
  }
}

TEST_F(CursorGrid, PickScreenPointMovesByTheCornerStepAndStaysInTheView) {
  struct Case {
    std::vector<Event> input;
    float x, y;
    uint8_t key;
  };
  // Start (0, 0) is the point (319, 211) of the view interior, window pixel (320, 212).
  const Case cases[] = {
      {Seq({Right, Space}), 16, 0, ' '},
      {Seq({Up, Up, Enter}), 0, 32, 13},
      {Seq({{K('+'), K('+')}, Left, Left, Left, Space}), 1 - 319, 0, ' '},  // clamped to 1
      {Seq({{K('+'), K('+')}, Down, Down, Space}), 0, 211 - 423, ' '},      // to ViewHeight - 1
      {{M(321, 213), K(' ')}, 0, 0, ' '},   // one pixel of mouse jitter is ignored
      {{M(322, 212), K(' ')}, 2, 0, ' '},   // more follows the mouse
      {{M(330, 200, 2)}, 0, 0, 13},         // right button
      {{K('q')}, 0, 0, 'Q'},
  };
  for (const Case& c : cases) {
    CornerStep = 16;
    events.assign(c.input.begin(), c.input.end());
    float x = 0, y = 0;
    uint8_t key = ' ';
    PickScreenPoint(x, y, key);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
    EXPECT_EQ(key, c.key);
  }
}

// A start point far off the view puts the pointer towards it, saturated,
// never wrapped round to the other side of the window.
TEST_F(CursorGrid, ThePointerForAPointFarOffTheViewGoesToItsSide) {
  struct Case {
    float x, y;
    bool right, down;
  };
  const Case cases[] = {{1e9f, 0, true, false}, {-1e9f, 0, false, false}, {0, -1e9f, false, true},
                        {0, 1e9f, false, false}};
  for (const Case& c : cases) {
    events = {K(' ')};
    float x = c.x, y = c.y;
    uint8_t key = ' ';
    PickScreenPoint(x, y, key);
    EXPECT_EQ(mouseX > 320, c.right) << c.x << " " << c.y << ": " << mouseX;
    EXPECT_EQ(mouseY > 212, c.down) << c.x << " " << c.y << ": " << mouseY;
  }
}

TEST_F(CursorGrid, PickScreenPointLeavesTheScreenAsItWas) {
  // Marker and box are drawn in XOR: every line drawn is drawn twice.
  for (uint8_t mode : {uint8_t(' '), uint8_t('Z')}) {
    lines.clear();
    events = {K(0), K(77), K(0), K(80), K(' ')};
    float x = 0, y = 0;
    uint8_t key = mode;
    PickScreenPoint(x, y, key);
    std::multiset<std::vector<int16_t>> drawn;
    for (const Line& l : lines) {
      std::vector<int16_t> k{l.x1, l.y1, l.x2, l.y2};
      auto it = drawn.find(k);
      if (it != drawn.end())
        drawn.erase(it);
      else
        drawn.insert(k);
    }
    EXPECT_TRUE(drawn.empty()) << "mode " << int(mode);
    EXPECT_EQ(lines.size() % 2, 0u);
    EXPECT_GT(lines.size(), 0u);
  }
}

// The cursors are drawn dotted; the coordinate panels and prompts drawn
// while they are up are text in solid strokes, and the pick leaves the
// line style solid.
TEST_F(CursorGrid, TextWhileACursorIsUpIsDrawnSolid) {
  const std::vector<Event> moves = Seq({Right, Down, {M(300, 200)}, Up, Space});
  for (int pick = 0; pick < 4; ++pick) {
    events.assign(moves.begin(), moves.end());
    strokes = dottedStrokes = 0;
    float x = 0, y = 0, z = 0, x2 = 0, y2 = 0;
    uint8_t key = pick == 1 ? 'Z' : ' ';
    if (pick <= 1) PickScreenPoint(x, y, key);
    if (pick == 2) GetPoint(x, y, z, key);
    if (pick == 3) PickWindow(x, y, x2, y2, key);
    EXPECT_GT(strokes, 0) << pick;
    EXPECT_EQ(dottedStrokes, 0) << pick;
    EXPECT_EQ(lineStyle, 0) << pick;
  }
}

TEST_F(CursorGrid, PickWindowOrdersTheCorners) {
  // First corner (32, 0); the box then starts there and goes down and left.
  const std::vector<Event> input = Seq({Right, Right, Space, Down, Left, Left, Left, Space});
  events.assign(input.begin(), input.end());
  float x1 = 99, y1 = 99, x2 = 99, y2 = 99;
  uint8_t key = 0;
  PickWindow(x1, y1, x2, y2, key);
  EXPECT_EQ(key, ' ');
  EXPECT_FLOAT_EQ(x1, -16);
  EXPECT_FLOAT_EQ(x2, 32);
  EXPECT_FLOAT_EQ(y1, -16);
  EXPECT_FLOAT_EQ(y2, 0);
}

TEST_F(CursorGrid, PickWindowEndedAtTheFirstCornerReturnsAtOnce) {
  for (uint8_t k : {uint8_t(13), uint8_t(27), uint8_t('['), uint8_t(']')}) {
    events = {K(k), K(' '), K(' ')};
    float x1 = 99, y1 = 99, x2 = 99, y2 = 99;
    uint8_t key = 0;
    PickWindow(x1, y1, x2, y2, key);
    EXPECT_EQ(key, k);
    EXPECT_EQ(x1, 99);
    EXPECT_EQ(x2, 99);
    EXPECT_EQ(events.size(), 2u) << "the second corner is not asked";
  }
}

TEST_F(CursorGrid, PickWindowWithTheRightButtonOnTheSecondCornerReturnsEnter) {
  events = {K(' '), M(400, 300, 2)};
  float x1, y1, x2, y2;
  uint8_t key = 0;
  PickWindow(x1, y1, x2, y2, key);
  EXPECT_EQ(key, 13);
}

}  // namespace
