// View transform: mappings, drawing in world coordinates, fitting, zoom,
// pan, rotation, stored views and the view dialogues.
#include "frameplan/view/view_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "frameplan/kernel/drawing_state.h"
#include "frameplan/view/view_windows.h"
#include "test_viewa_device.h"

using viewa_test::keys;
using viewa_test::Op;
using viewa_test::ops;

namespace {

// Counts the calls of the redraw hook; SetUp sets it back to zero for each test.
int redraws = 0;
void CountRedraw() { ++redraws; }

class ViewTransform : public ::testing::Test {
 protected:
  void SetUp() override {
    viewa_test::StartFakeView();
    // Set after StartFakeView so that the counting hook is the one in force during the test.
    WID_RIS = CountRedraw;
    redraws = 0;
  }
};

// Compares a double matrix with a float table. A tolerance of 0 asks for exact equality, which can
// hold because widening a float to double loses nothing.
void ExpectRotation(const double a[3][3], const float b[3][3], double tol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}

// The pan steps are a quarter of the view, 640 / 4 = 160 and 424 / 4 = 106. The centre pixel is
// rounded down: 639 / 2 gives 319 and 423 / 2 gives 211.
TEST_F(ViewTransform, StartStateIsPlanViewAtOneUnitPerPixel) {
  EXPECT_EQ(ViewWidth, 640);
  EXPECT_EQ(ViewHeight, 424);
  EXPECT_EQ(ViewCentreX, 319);
  EXPECT_EQ(ViewCentreY, 211);
  EXPECT_FLOAT_EQ(ViewScaleX, 1);
  EXPECT_FLOAT_EQ(ViewScaleY, 1);
  EXPECT_EQ(PanStepX, 160);
  EXPECT_EQ(PanStepY, 106);
  EXPECT_EQ(RotateMode, 1);
  ExpectRotation(ViewRotation, StandardViews[1], 0);
  // Window 7 holds the axonometric view 4.
  ExpectRotation(ViewRotation, WindowViews[1].rotation, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(WindowViews[7].rotation[i][j], StandardViews[4][i][j]);
}

struct ScreenCase {
  int view;
  float x, y, z;
  int16_t sx, sy;
};

// Screen y grows downward, so world (10, 20) lands at 319 + 10 and 211 - 20. The rounding is done
// before the centre is added: 1.5 gives 2 and -2.5 gives -2, hence (321, 213). Values such as 1e30
// must be limited before the conversion to an integer, which is undefined outside the range.
TEST_F(ViewTransform, ProjectToScreen) {
  const ScreenCase cases[] = {
      {1, 10, 20, 5, 329, 191},   // plan view ignores z
      {1, 0, 0, 0, 319, 211},
      {1, 0.5f, 0, 0, 319, 211},  // ties go to even
      {1, 1.5f, -2.5f, 0, 321, 213},
      {1, 2.5f, 0, 0, 321, 211},
      {1, 1e9f, -1e9f, 0, 32767, 32767},  // far away saturates
      {1, -1e30f, 1e30f, 0, -32768, -32768},
      {2, 0, 0, 100, 419, 211},  // side view: z to the right
      {2, 0, 100, 0, 319, 111},  //            y up
      {2, 100, 0, 0, 319, 211},  //            x towards the viewer
      {3, 100, 0, 0, 419, 211},  // front view: x to the right
      {3, 0, 0, 100, 319, 111},  //             z up
      {3, 0, 100, 0, 319, 211},
  };
  for (const auto& c : cases) {
    // Kind 0 recalls a standard view and changes the rotation only, so scale 1 and centre 0 hold
    // for every row of the table.
    RecallView(0, static_cast<int16_t>(c.view));
    int16_t sx, sy;
    ProjectToScreen(c.x, c.y, c.z, sx, sy);
    EXPECT_EQ(sx, c.sx) << "view " << c.view << " at " << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(sy, c.sy) << "view " << c.view << " at " << c.x << "," << c.y << "," << c.z;
  }
}

// Rounding to whole pixels loses up to half a pixel. The scale is in world units per pixel, so the
// round trip may be off by half the scale; the 1e-3 on top allows for float rounding.
TEST_F(ViewTransform, ScreenToWorldInvertsWorldToScreen) {
  SetWorldWindow(0, -50, 1000, 1050);
  const float pts[][2] = {{500, 500}, {0, -50}, {1000, 1050}, {123.4f, 987.6f}};
  for (const auto& p : pts) {
    int16_t sx, sy;
    WorldToScreen(p[0], p[1], sx, sy);
    float u, v;
    ScreenToWorld(sx, sy, u, v);
    EXPECT_NEAR(u, p[0], ViewScaleX / 2 + 1e-3) << p[0];
    EXPECT_NEAR(v, p[1], ViewScaleY / 2 + 1e-3) << p[1];
  }
  float u, v;
  // The centre pixel has no rounding loss and must give the middle of the window: (0 + 1000) / 2
  // and (-50 + 1050) / 2.
  ScreenToWorld(ViewCentreX, ViewCentreY, u, v);
  EXPECT_FLOAT_EQ(u, 500);
  EXPECT_FLOAT_EQ(v, 500);
}

// The fit uses seven pixels less than the view in each direction, 417 of 424 and 633 of 640. Here
// the height decides, since 1100 / 417 = 2.64 is more than 1000 / 633 = 1.58; the other scale then
// follows through Aspect, which keeps squares square.
TEST_F(ViewTransform, SetWorldWindowKeepsUnitsSquare) {
  SetWorldWindow(0, -50, 1000, 1050);
  EXPECT_NEAR(ViewScaleY, 1100.0 / 417.0, 1e-6);
  EXPECT_NEAR(ViewScaleY, 2.6379, 5e-5);
  EXPECT_NEAR(ViewScaleX, 2.6176, 5e-5);
  EXPECT_FLOAT_EQ(ViewScaleX, ViewScaleY * Aspect);
  EXPECT_FLOAT_EQ(ViewCentreU, 500);
  EXPECT_FLOAT_EQ(ViewCentreV, 500);

  // A wide rectangle is fitted by its width.
  SetWorldWindow(-3000, 0, 3000, 10);
  EXPECT_NEAR(ViewScaleX, 6000.0 / 633.0, 1e-5);
  EXPECT_NEAR(ViewScaleY * Aspect, ViewScaleX, 1e-5);

  // A point gives one unit per pixel vertically.
  SetWorldWindow(7, 8, 7, 8);
  EXPECT_FLOAT_EQ(ViewScaleY, 1);
  EXPECT_FLOAT_EQ(ViewScaleX, Aspect);
  EXPECT_FLOAT_EQ(ViewCentreU, 7);
  EXPECT_FLOAT_EQ(ViewCentreV, 8);
}

TEST_F(ViewTransform, SetWorldWindowInATinyViewStaysFinite) {
  // Taking seven pixels off a view of 3 by 2 leaves negative sizes, so without a lower limit the
  // scales would come out negative.
  ViewWidth = 3;
  ViewHeight = 2;
  SetWorldWindow(0, 0, 100, 100);
  EXPECT_TRUE(std::isfinite(ViewScaleX) && ViewScaleX > 0);
  EXPECT_TRUE(std::isfinite(ViewScaleY) && ViewScaleY > 0);
}

TEST_F(ViewTransform, ZoomInThenOutRestoresTheScale) {
  // The start-up window and one unit per pixel come back exactly; any scale
  // comes back to within one float step (both are rounded to float each time).
  SetWorldWindow(0, -50, 1000, 1050);
  // Kept as floats and compared with EXPECT_EQ below: for this window the round trip has to be
  // exact to the last bit.
  const float fitX = ViewScaleX, fitY = ViewScaleY;
  // Scan 73 zooms in by making the scale smaller, and 81 zooms out again.
  ViewScanKey(73);
  ViewScanKey(81);
  EXPECT_EQ(ViewScaleX, fitX);
  EXPECT_EQ(ViewScaleY, fitY);
  const float starts[] = {1.0f, 0.001f, 12345.6f, 7.0f, 3e-6f};
  for (float s : starts) {
    ViewScaleY = s;
    ViewScaleX = s * Aspect;
    const float x0 = ViewScaleX, y0 = ViewScaleY;
    ViewScanKey(73);
    EXPECT_LT(ViewScaleX, x0);
    ViewScanKey(81);
    // The distance from x0 to the next larger float is the one step allowed; it grows with the
    // scale, so one check serves 3e-6 as well as 12345.6.
    EXPECT_LE(std::fabs(ViewScaleX - x0), std::nextafter(x0, 1e30f) - x0) << s;
    EXPECT_LE(std::fabs(ViewScaleY - y0), std::nextafter(y0, 1e30f) - y0) << s;
    // Only the vertical scale is exactly one here; the horizontal one is Aspect.
    if (s == 1.0f) {
      EXPECT_EQ(ViewScaleY, 1.0f);
    }
  }
}

TEST_F(ViewTransform, FiveZoomStepsDivideByTheFifthPowerOfOneAndAHalf) {
  SetWorldWindow(0, -50, 1000, 1050);
  const float x0 = ViewScaleX, y0 = ViewScaleY;
  for (int i = 0; i < 5; ++i) ViewScanKey(73);
  // 1.5 to the fifth power is 7.59375. The tolerance is relative, one millionth of that value.
  EXPECT_NEAR(x0 / ViewScaleX, 7.59375, 7.59375 * 1e-6);
  EXPECT_NEAR(y0 / ViewScaleY, 7.59375, 7.59375 * 1e-6);
  // Every extended key stores the view into the window's slot and redraws.
  EXPECT_EQ(redraws, 5);
  // Window 1 is the current one in these tests, so its slot follows each key.
  EXPECT_EQ(WindowViews[1].scaleX, ViewScaleX);
}

// The limit is tested before the step and the result is not clamped. At 0.000001 the key does
// nothing, while 0.0000012 is still above the limit and goes to 0.0000008, below it.
TEST_F(ViewTransform, ZoomInStopsAtTheSmallestScale) {
  ViewScaleX = ViewScaleY = 0.000001f;
  ViewScanKey(73);
  EXPECT_EQ(ViewScaleX, 0.000001f);
  ViewScaleX = ViewScaleY = 0.0000012f;
  ViewScanKey(73);
  EXPECT_LT(ViewScaleX, 0.000001f);
}

TEST_F(ViewTransform, ZoomOutStaysFinite) {
  // 1.5 to the power 300 is far beyond the range of a float, so the zoom has to stop by itself on
  // the way.
  for (int i = 0; i < 300; ++i) ViewScanKey(81);
  EXPECT_TRUE(std::isfinite(ViewScaleX));
  EXPECT_TRUE(std::isfinite(ViewScaleY));
  EXPECT_GT(ViewScaleX, 1e29f);
  float u, v;
  // The top row lies 211 pixels from the centre; the scale must stop early enough that this
  // product stays finite too.
  ScreenToWorld(ViewCentreX, 0, u, v);
  EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));
}

int16_t pointerX = 0, pointerY = 0;

TEST_F(ViewTransform, TheWheelZoomsAboutThePointerWhichKeepsItsPoint) {
  // The pointer's client position, as the device reports it.
  DEV_TABLE.mouseState = [](int16_t& x, int16_t& y, int16_t& b) {
    x = pointerX;
    y = pointerY;
    b = 0;
  };
  SetWorldWindow(0, -50, 1000, 1050);
  struct Case {
    int x, y;  // pointer, client pixels
    uint8_t scan;
    double factor;  // new scale / old scale
  };
  const Case cases[] = {{100, 80, DEV_SCAN_WHEELUP, 1 / 1.5}, {500, 300, DEV_SCAN_WHEELDOWN, 1.5},
                        {ViewLeft + Border + ViewCentreX, ViewTop + Border + ViewCentreY, DEV_SCAN_WHEELUP, 1 / 1.5},
                        {3, 400, DEV_SCAN_WHEELUP, 1 / 1.5}};
  for (const Case& c : cases) {
    pointerX = c.x;
    pointerY = c.y;
    const int16_t sx = static_cast<int16_t>(c.x - ViewLeft - Border), sy = static_cast<int16_t>(c.y - ViewTop - Border);
    float u0, v0;
    ScreenToWorld(sx, sy, u0, v0);
    const float scale = ViewScaleX;
    const int before = redraws;
    ViewScanKey(c.scan);
    EXPECT_NEAR(ViewScaleX / scale, c.factor, 1e-6) << c.x;
    EXPECT_EQ(redraws, before + 1);
    // The point under the pointer is under it still: it maps to the same pixel.
    int16_t px, py;
    WorldToScreen(u0, v0, px, py);
    EXPECT_EQ(px, sx) << c.x;
    EXPECT_EQ(py, sy) << c.y;
    float u1, v1;
    ScreenToWorld(sx, sy, u1, v1);
    EXPECT_NEAR(u1, u0, 1e-3 * scale) << c.x;
    EXPECT_NEAR(v1, v0, 1e-3 * scale) << c.y;
  }
  // Away from the centre the centre moves; PgUp, by contrast, keeps it.
  pointerX = 100;
  pointerY = 80;
  const float cu = ViewCentreU;
  ViewScanKey(DEV_SCAN_WHEELUP);
  EXPECT_NE(ViewCentreU, cu);
  const float cu2 = ViewCentreU;
  ViewScanKey(73);
  EXPECT_EQ(ViewCentreU, cu2);
}

TEST_F(ViewTransform, TheWheelStopsAtTheZoomLimits) {
  DEV_TABLE.mouseState = [](int16_t& x, int16_t& y, int16_t& b) { x = 50, y = 60, b = 0; };
  ViewScaleX = ViewScaleY = 0.000001f;
  const float cu = ViewCentreU, cv = ViewCentreV;
  ViewScanKey(DEV_SCAN_WHEELUP);
  EXPECT_EQ(ViewScaleX, 0.000001f);
  EXPECT_EQ(ViewCentreU, cu);
  EXPECT_EQ(ViewCentreV, cv);
  for (int i = 0; i < 300; ++i) ViewScanKey(DEV_SCAN_WHEELDOWN);
  EXPECT_TRUE(std::isfinite(ViewScaleX) && std::isfinite(ViewCentreU) && std::isfinite(ViewCentreV));
}

// Which scan codes pan depends on the mode: 72, 75, 77 and 80 do so in mode 0 but turn the view in
// mode 1.
struct PanCase {
  int16_t mode;
  uint8_t scan;
  int dx, dy;  // movement of the drawing on screen
};

TEST_F(ViewTransform, PanMovesTheDrawingTheWayTheArrowPoints) {
  const PanCase cases[] = {
      {0, 75, -160, 0}, {0, 77, 160, 0}, {0, 72, 0, -106}, {0, 80, 0, 106},
      {1, 115, -160, 0}, {1, 116, 160, 0}, {1, 141, 0, -106}, {1, 145, 0, 106},
  };
  for (const auto& c : cases) {
    RotateMode = c.mode;
    // Each pan moves the centre, so it is put back before every case.
    ViewCentreU = ViewCentreV = 0;
    // Scale 2 shows that the step is measured in pixels: 160 pixels are 320 world units here, yet
    // the drawing moves by 160 on screen.
    ViewScaleX = ViewScaleY = 2;
    int16_t x0, y0, x1, y1;
    ProjectToScreen(100, 100, 0, x0, y0);
    ViewScanKey(c.scan);
    ProjectToScreen(100, 100, 0, x1, y1);
    EXPECT_EQ(x1 - x0, c.dx) << "mode " << c.mode << " scan " << int(c.scan);
    EXPECT_EQ(y1 - y0, c.dy) << "mode " << c.mode << " scan " << int(c.scan);
    ExpectRotation(ViewRotation, StandardViews[1], 0);
  }
}

// The sign is applied to the sine handed to RotateView; the cosine is the same for both
// directions.
struct TurnCase {
  int16_t mode;
  uint8_t scan;
  int16_t axis;
  int sign;
};

// Compares each key with a direct RotateView call from the same start. Both go through the same
// arithmetic, so the match must be exact.
TEST_F(ViewTransform, RotationKeysInBothModes) {
  const TurnCase cases[] = {
      {0, 141, 1, -1}, {0, 145, 1, 1}, {0, 115, 2, 1}, {0, 116, 2, -1},
      {1, 72, 1, -1},  {1, 80, 1, 1},  {1, 75, 2, 1},  {1, 77, 2, -1},
      {0, 152, 3, 1},  {1, 155, 3, 1}, {0, 157, 3, -1}, {1, 160, 3, -1},
  };
  for (const auto& c : cases) {
    RecallView(0, 5);
    RotateMode = c.mode;
    ViewScanKey(c.scan);
    // A copy is needed because the second RecallView and RotateView overwrite ViewRotation.
    double got[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) got[i][j] = ViewRotation[i][j];
    RecallView(0, 5);
    RotateView(c.axis, c.sign * ViewAngleSin, ViewAngleCos);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(got[i][j], ViewRotation[i][j]) << "mode " << c.mode << " scan " << int(c.scan);
  }
}

// With sine 1 and cosine 0 a point 100 units out moves by whole pixels, which makes the sense of
// each turn readable from the screen: 211 - 100 = 111 is up, 319 - 100 = 219 left and 211 + 100 =
// 311 down. The plan view is recalled between turns because rotations add up.
TEST_F(ViewTransform, RotateViewTurnsAboutTheScreenAxes) {
  const double s = 1, c = 0;  // a quarter turn
  RotateView(3, s, c);        // about the viewing direction
  int16_t sx, sy;
  ProjectToScreen(100, 0, 0, sx, sy);  // world x now points up the screen
  EXPECT_EQ(sx, 319);
  EXPECT_EQ(sy, 111);
  RecallView(0, 1);
  RotateView(2, s, c);  // about screen y: world z comes to the left
  ProjectToScreen(0, 0, 100, sx, sy);
  EXPECT_EQ(sx, 219);
  EXPECT_EQ(sy, 211);
  RecallView(0, 1);
  RotateView(1, s, c);  // about screen x: world z goes down
  ProjectToScreen(0, 0, 100, sx, sy);
  EXPECT_EQ(sx, 319);
  EXPECT_EQ(sy, 311);
}

TEST_F(ViewTransform, TwentyFourTurnsComeBackAndTwelveTurnHalfRound) {
  RecallView(0, 4);
  // Holds the start rotation, since each key multiplies ViewRotation in place.
  double start[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) start[i][j] = ViewRotation[i][j];
  for (int k = 1; k <= 24; ++k) {
    // The starting step is 15 degrees, so 24 keys make 360 and 12 make 180.
    ViewScanKey(152);
    if (k == 12)  // half round about the viewing direction: rows 1 and 2 flip
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(ViewRotation[0][j], -start[0][j], 1e-6);
        EXPECT_NEAR(ViewRotation[1][j], -start[1][j], 1e-6);
        // The third row is the turning axis and takes no part in the turn, hence the much tighter
        // tolerance.
        EXPECT_NEAR(ViewRotation[2][j], start[2][j], 1e-12);
      }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(ViewRotation[i][j], start[i][j], 1e-6);
}

TEST_F(ViewTransform, RotationStepKeys) {
  SetRotateStep(ViewStep5);
  EXPECT_EQ(RotateMode, 1);
  EXPECT_NEAR(ViewAngleSin, std::sin(5 * M_PI / 180), 1e-7);
  // 72 steps of 5 degrees make a full turn; the looser tolerance below leaves room for the
  // rounding of 72 products.
  for (int k = 0; k < 72; ++k) ViewScanKey(157);
  ExpectRotation(ViewRotation, StandardViews[1], 1e-5);
}

// Slanted axes and an origin away from zero make an error in either the turning or the shifting
// visible.
TEST_F(ViewTransform, UserCoordinatesRoundTrip) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) UcsAxes[i][j] = StandardViews[5][i][j];
  UcsOrigin[0] = 10, UcsOrigin[1] = -20, UcsOrigin[2] = 30;
  const float pts[][3] = {{0, 0, 0}, {1, 2, 3}, {-100, 50, 7.5f}};
  for (const auto& p : pts) {
    float wx, wy, wz, x, y, z;
    UserToWorld(p[0], p[1], p[2], wx, wy, wz);
    WorldToUser(wx, wy, wz, x, y, z);
    EXPECT_NEAR(x, p[0], 1e-3);
    EXPECT_NEAR(y, p[1], 1e-3);
    EXPECT_NEAR(z, p[2], 1e-3);
  }
  float wx, wy, wz;
  // The user origin must land exactly on UcsOrigin, so that array is in world coordinates and is
  // not turned by the axes.
  UserToWorld(0, 0, 0, wx, wy, wz);
  EXPECT_FLOAT_EQ(wx, 10);
  EXPECT_FLOAT_EQ(wy, -20);
  EXPECT_FLOAT_EQ(wz, 30);
}

// The point lies 12 above the plane; only that part along the normal is removed, so x and y stay.
TEST_F(ViewTransform, ProjectOntoPlaneDropsTheNormalPart) {
  UcsOrigin[2] = 5;  // working plane z = 5 in the plan axes
  float x = 3, y = 4, z = 17;
  ProjectOntoPlane(x, y, z);
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_FLOAT_EQ(y, 4);
  EXPECT_FLOAT_EQ(z, 5);
}

TEST_F(ViewTransform, ScreenToUserHitsThePlaneUnderTheScreenPoint) {
  // An oblique view over a working plane at depth 20.
  RecallView(0, 4);
  SetWorldWindow(-100, -100, 100, 100);
  // In plan axes a depth of 20 is the same as origin z = 20; the two variables describe one plane
  // and have to be set together.
  UcsDepth = 20;
  UcsOrigin[2] = 20;
  const int16_t pts[][2] = {{319, 211}, {100, 50}, {600, 400}};
  for (const auto& p : pts) {
    // zu is the height above the working plane in user coordinates, and it comes back as z.
    // Projecting the result again may miss the screen point by one pixel through rounding.
    for (float zu : {0.0f, 15.0f}) {
      float x, y, z;
      ScreenToUser(p[0], p[1], zu, x, y, z);
      EXPECT_NEAR(z, zu, 1e-3);
      int16_t sx, sy;
      UserToScreen(x, y, z, sx, sy);
      EXPECT_NEAR(sx, p[0], 1);
      EXPECT_NEAR(sy, p[1], 1);
    }
  }
}

TEST_F(ViewTransform, ScreenToUserWhenLookingAlongThePlane) {
  // Plan view over the side-view working plane, exactly and nearly along it:
  // the plane cannot be hit, the point stays on the screen ray and finite.
  for (double tilt : {0.0, 0.005}) {
    // Keeps the axes at unit length for any tilt. The third row is the plane's normal, and its
    // part along the viewing direction is just the tilt.
    const double c = std::sqrt(1 - tilt * tilt);
    const double axes[3][3] = {{tilt, 0, c}, {0, 1, 0}, {-c, 0, tilt}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) UcsAxes[i][j] = axes[i][j];
    UcsOrigin[0] = 1, UcsOrigin[1] = 2, UcsOrigin[2] = 0;
    float x, y, z;
    // 319 + 10 and 211 - 10 at scale 1.
    ScreenToUser(329, 201, 0, x, y, z);  // screen point of world (10, 10)
    float wx, wy, wz;
    UserToWorld(x, y, z, wx, wy, wz);
    EXPECT_NEAR(wx, 10, 1e-4) << tilt;
    EXPECT_NEAR(wy, 10, 1e-4) << tilt;
    EXPECT_TRUE(std::isfinite(wz)) << tilt;
    // At tilt 0.005 the true meeting point would lie near z = 9 / 0.005 = 1800. Expecting 0 shows
    // that nearly parallel counts as parallel, not only the exact case.
    EXPECT_NEAR(wz, 0, 1e-4) << tilt;
  }
}

TEST_F(ViewTransform, ViewWorldWidth) {
  SetWorldWindow(0, -50, 1000, 1050);
  // The width covers all 640 pixels, not the 633 used for fitting.
  EXPECT_FLOAT_EQ(ViewWorldWidth(), 640 * ViewScaleX);
}

TEST_F(ViewTransform, MarkersAndWorldLines) {
  struct Case {
    int16_t kind;
    std::vector<Op> want;
  };
  // World (10, 20) is pixel (329, 191), and the arms reach two pixels out. Each marker ends with a
  // move back to its centre, so drawing can go on from there. Kinds 0 and 7 give the same diamond,
  // the shape for a number without its own marker.
  const Case cases[] = {
      {1, {{'M', 327, 189}, {'L', 331, 193}, {'M', 327, 193}, {'L', 331, 189}, {'M', 329, 191}}},
      {2, {{'M', 327, 189}, {'L', 331, 189}, {'L', 331, 193}, {'L', 327, 193}, {'L', 327, 189},
           {'M', 329, 191}}},
      {0, {{'M', 327, 191}, {'L', 329, 189}, {'L', 331, 191}, {'L', 329, 193}, {'L', 327, 191},
           {'M', 329, 191}}},
      {7, {{'M', 327, 191}, {'L', 329, 189}, {'L', 331, 191}, {'L', 329, 193}, {'L', 327, 191},
           {'M', 329, 191}}},
  };
  for (const auto& c : cases) {
    ops.clear();
    MarkerAt(c.kind, 10, 20, 5);
    EXPECT_EQ(ops, c.want) << "kind " << c.kind;
  }
  ops.clear();
  MoveToWorld(10, 20, 0);
  LineToWorld(-10, -20, 0);
  EXPECT_EQ(ops, (std::vector<Op>{{'M', 329, 191}, {'L', 309, 231}}));
  // At the edge of the int16 range the marker saturates instead of wrapping.
  ops.clear();
  MarkerAt(1, 1e9f, 0, 0);
  // The centre is limited to 32767, and adding 2 in 16 bits would wrap to a negative number.
  for (const auto& op : ops) EXPECT_GT(op.x1, 0);
}

TEST_F(ViewTransform, ArrowDividesTowardZero) {
  // A = (319, 211), B = (302, 220): dx = -17, dy = 9.
  ops.clear();
  // Scale 1 and centre 0 turn world (-17, -9) into pixel (302, 220). The odd negative difference
  // is chosen because rounding down would give -5, -2 and -3 for the three quotients instead of
  // -4, -1 and -2.
  ArrowWorld(0, 0, 0, -17, -9, 0);
  // dx div 4 = -4, dy div 4 = 2: M = (306, 218); dx div 16 = -1, dy div 16 = 0;
  // dx div 8 = -2, dy div 8 = 1.
  const std::vector<Op> want = {{'M', 319, 211}, {'L', 319, 210}, {'L', 306, 218}, {'L', 305, 216},
                                {'L', 302, 220}, {'L', 307, 220}, {'L', 306, 218}, {'L', 319, 212},
                                {'L', 319, 211}};
  // M is B minus a quarter of the difference: 302 + 4 and 220 - 2. The head corners lie an eighth
  // to either side of M with x and y exchanged, (305, 216) and (307, 220); the shaft leaves and
  // returns one pixel above and below A.
  EXPECT_EQ(ops, want);
}

TEST_F(ViewTransform, Extents) {
  float umin, vmin, umax, vmax;
  // The first point sets minimum and maximum alike, so ExtentStart must come before any ExtentAdd;
  // no made-up start values can then slip into the result.
  ExtentStart(5, 5, 0, umin, vmin, umax, vmax);
  ExtentAdd(-3, 8, 0, umin, vmin, umax, vmax);
  ExtentAdd(10, -1, 0, umin, vmin, umax, vmax);
  // A point inside the box must change nothing.
  ExtentAdd(2, 2, 0, umin, vmin, umax, vmax);
  EXPECT_EQ(umin, -3);
  EXPECT_EQ(umax, 10);
  EXPECT_EQ(vmin, -1);
  EXPECT_EQ(vmax, 8);
  // In the side view the extents are of (z, y).
  RecallView(0, 2);
  ExtentStart(1, 2, 30, umin, vmin, umax, vmax);
  EXPECT_EQ(umin, 30);
  EXPECT_EQ(vmin, 2);
}

TEST_F(ViewTransform, StoreAndRecallIgnoreNumbersOutOfRange) {
  SetWorldWindow(0, -50, 1000, 1050);
  // Gives the current view a rotation of its own, so that the stored copy can be told from a start
  // view by the 0.75 checked below.
  RecallView(0, 6);
  // Slots run from 1 to 9 for stored views and from 1 to 7 for windows, and 3 is no kind at all.
  // Each of these calls must return without writing, or it would land outside an array or in a
  // wrong slot.
  for (int16_t n : {0, 10, -1}) StoreView(1, n);
  for (int16_t n : {0, 8}) StoreView(2, n);
  StoreView(3, 1);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(StoredViews[n].scaleX, 1) << n;
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(WindowViews[n].scaleX, 1) << n;

  StoreView(1, 9);
  StoreView(2, 7);
  EXPECT_EQ(StoredViews[9].scaleX, ViewScaleX);
  EXPECT_EQ(StoredViews[9].centreU, 500);
  EXPECT_EQ(StoredViews[9].rotation[2][2], 0.75f);
  EXPECT_EQ(WindowViews[7].scaleY, ViewScaleY);

  // Slot 1 still holds the start view, so recalling it brings back scale, centre and rotation
  // together.
  RecallView(1, 1);
  EXPECT_EQ(ViewScaleX, 1);
  EXPECT_EQ(ViewCentreU, 0);
  ExpectRotation(ViewRotation, StandardViews[1], 0);
  RecallView(2, 7);
  EXPECT_EQ(ViewCentreV, 500);
  // A standard view changes the rotation only.
  RecallView(0, 3);
  EXPECT_EQ(ViewCentreV, 500);
  ExpectRotation(ViewRotation, StandardViews[3], 0);
  // Numbers outside the range must leave the current view as it is, here standard view 3.
  RecallView(0, 0);
  RecallView(0, 10);
  RecallView(1, 10);
  RecallView(2, 8);
  ExpectRotation(ViewRotation, StandardViews[3], 0);
}

struct DialogCase {
  std::vector<uint8_t> keys;
  int stored;  // which StoredViews slot gets the view, 0: none
  // True when the digit also names a window and its slot gets the view as well: '3' does, '9' does
  // not.
  bool window;
};

TEST_F(ViewTransform, StoreViewDialog) {
  const DialogCase cases[] = {
      {{'3'}, 3, true}, {{'9'}, 9, false}, {{'x'}, 0, false}, {{'0'}, 0, false}, {{27}, 0, false},
      {{0, 73}, 0, false},  // an extended key is taken whole
  };
  for (const auto& c : cases) {
    // Stored views last from case to case, so everything is started afresh inside the loop.
    viewa_test::StartFakeView();
    WID_RIS = CountRedraw;
    SetWorldWindow(0, -50, 1000, 1050);
    keys.assign(c.keys.begin(), c.keys.end());
    StoreViewDialog();
    // The second byte of an extended key must be taken too; a 73 left in the queue would be read
    // as a key of its own by the next reader.
    EXPECT_TRUE(keys.empty());
    for (int n = 1; n <= 9; ++n)
      EXPECT_EQ(StoredViews[n].scaleX, n == c.stored ? ViewScaleX : 1.0f) << "slot " << n;
    for (int n = 1; n <= 6; ++n)
      EXPECT_EQ(WindowViews[n].scaleX, c.window && n == c.stored ? ViewScaleX : 1.0f) << "window " << n;
  }
}

TEST_F(ViewTransform, RecallViewDialog) {
  SetWorldWindow(0, -50, 1000, 1050);
  StoreView(1, 5);
  const float fitted = ViewScaleX;
  // Changes the scale after slot 5 was filled, so a recall can be told from doing nothing.
  SetWorldWindow(0, 0, 10, 10);

  keys = {'x'};
  RecallViewDialog();
  EXPECT_NE(ViewScaleX, fitted);

  keys = {'5'};
  RecallViewDialog();
  EXPECT_EQ(ViewScaleX, fitted);
  EXPECT_EQ(WindowViews[1].scaleX, fitted);  // stored into the window's slot

  // A leading '0' switches to the standard views and the next digit picks one. Only the rotation
  // changes, so the fitted scale stays.
  keys = {'0', '2'};
  RecallViewDialog();
  ExpectRotation(ViewRotation, StandardViews[2], 0);
  EXPECT_EQ(ViewScaleX, fitted);

  // A wrong second key drops the whole choice, and both keys are used up.
  keys = {'0', 'q'};
  RecallViewDialog();
  ExpectRotation(ViewRotation, StandardViews[2], 0);
  EXPECT_TRUE(keys.empty());
}

TEST_F(ViewTransform, ThumbnailsLeaveTheViewAsItWas) {
  // 0.3 and the root of 1 - 0.09 are a matching sine and cosine. The result is no standard view,
  // so the thumbnails can pass only by putting back the real rotation.
  RotateView(1, 0.3, std::sqrt(1 - 0.09));
  SetWorldWindow(1, 2, 300, 400);
  double before[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) before[i][j] = ViewRotation[i][j];
  const float sx = ViewScaleX, cu = ViewCentreU;
  // Both kinds of thumbnails are drawn, since each needs other rotations set while it draws.
  ShowViewThumbnails(0);
  ShowViewThumbnails(1);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(ViewRotation[i][j], before[i][j]);
  EXPECT_EQ(ViewScaleX, sx);
  EXPECT_EQ(ViewCentreU, cu);
  // Thumbnail 1 of the standard views: the plan axes with 12-pixel arms
  // at (20, 30): X to the right, Y up.
  ViewScaleX = ViewScaleY = 1;
  ViewCentreU = ViewCentreV = 0;
  ops.clear();
  ShowViewThumbnails(0);
  bool xArm = false, yArm = false;
  for (const auto& op : ops) {
    // 'S' is one segment with both ends. The arms start at (20, 30) and run 12 pixels: to x = 32,
    // and up to y = 18.
    xArm = xArm || (op == Op{'S', 20, 30, 32, 30});
    yArm = yArm || (op == Op{'S', 20, 30, 20, 18});
  }
  EXPECT_TRUE(xArm);
  EXPECT_TRUE(yArm);
}

// The depth goes into UcsDepth and the origin, and the last point is dropped onto the moved plane:
// its z goes from 3 to 25 while x stays.
TEST_F(ViewTransform, SetDepthMovesTheWorkingPlane) {
  LastPoint[0] = 1, LastPoint[1] = 2, LastPoint[2] = 3;
  keys = {'2', '5', 13};
  SetDepth();
  EXPECT_FLOAT_EQ(UcsDepth, 25);
  EXPECT_FLOAT_EQ(UcsOrigin[2], 25);
  EXPECT_FLOAT_EQ(LastPoint[0], 1);
  EXPECT_FLOAT_EQ(LastPoint[2], 25);

  // A digit is typed before Esc, so the test shows that a half-entered number is thrown away.
  keys = {'7', 27};  // cancelled: nothing changes
  SetDepth();
  EXPECT_FLOAT_EQ(UcsDepth, 25);
  keys = {13};  // empty: the depth stays
  SetDepth();
  EXPECT_FLOAT_EQ(UcsDepth, 25);
  EXPECT_FLOAT_EQ(UcsOrigin[2], 25);
}

TEST_F(ViewTransform, AlignPlaneToView) {
  RecallView(0, 3);
  // Depth and origin start away from zero so that the reset can be seen.
  UcsDepth = 9;
  UcsOrigin[2] = 9;
  LastPoint[0] = 5, LastPoint[1] = 6, LastPoint[2] = 7;
  AlignPlaneToView();
  ExpectRotation(UcsAxes, StandardViews[3], 0);
  EXPECT_EQ(UcsDepth, 0);
  EXPECT_EQ(UcsOrigin[2], 0);
  // The front view's working plane is the world XZ plane through the origin.
  EXPECT_FLOAT_EQ(LastPoint[0], 5);
  // The plane's normal is world y here, so only the 6 is dropped to 0.
  EXPECT_FLOAT_EQ(LastPoint[1], 0);
  EXPECT_FLOAT_EQ(LastPoint[2], 7);
  EXPECT_EQ(redraws, 1);
}

// The pixel of a view-plane point as the wide arithmetic forms it: the
// offset (w - c) / scale in long double, rounded to the nearest (ties to
// even), held at ±100000, NaN as 0, saturated to 16 bits.
int16_t widePixel(int16_t centre, float w, float c, float scale, int sign) {
  long double q = (static_cast<long double>(w) - c) / scale;
  if (std::isnan(q)) q = 0;
  long double r = std::rint(q);
  r = std::min<long double>(std::max<long double>(r, -100000), 100000);
  const long v = centre + sign * static_cast<long>(r);
  return static_cast<int16_t>(std::min<long>(std::max<long>(v, INT16_MIN), INT16_MAX));
}

// The screen mapping forms the offset in double where that cannot round otherwise:
// the same pixels as the wide arithmetic over random points, scales from
// tiny to huge, points exactly on half pixels (ties), far outside and
// not numbers.
TEST(ScreenMapping, MatchesTheWideArithmeticEverywhere) {
  std::mt19937 random(23);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 30), pixels(-120000, 120000);
  const float savedScale[2] = {ViewScaleX, ViewScaleY}, savedCentre[2] = {ViewCentreU, ViewCentreV};
  const int16_t savedPixel[2] = {ViewCentreX, ViewCentreY};
  long ties = 0;
  for (int i = 0; i < 400000; ++i) {
    ViewScaleX = std::ldexp(std::fabs(unit(random)) + 0.01f, exponent(random));
    ViewScaleY = i % 2 ? ViewScaleX : std::ldexp(std::fabs(unit(random)) + 0.01f, exponent(random));
    ViewCentreU = std::ldexp(unit(random), exponent(random));
    ViewCentreV = i % 3 ? ViewCentreU : std::ldexp(unit(random), exponent(random));
    ViewCentreX = static_cast<int16_t>(pixels(random) % 2000);
    ViewCentreY = static_cast<int16_t>(pixels(random) % 2000);
    float u, v;
    switch (i % 4) {
      case 0:  // anywhere
        u = std::ldexp(unit(random), exponent(random));
        v = std::ldexp(unit(random), exponent(random));
        break;
      case 1: {  // exactly on a half pixel: a scale of a power of two
        ViewScaleX = ViewScaleY = std::ldexp(1.0f, exponent(random));
        ViewCentreU = static_cast<float>(pixels(random) % 5000) * ViewScaleX;
        ViewCentreV = static_cast<float>(pixels(random) % 5000) * ViewScaleY;
        const float k = static_cast<float>(pixels(random) % 3000) + 0.5f;
        u = ViewCentreU + k * ViewScaleX;
        v = ViewCentreV - k * ViewScaleY;
        ties += (static_cast<long double>(u) - ViewCentreU) / ViewScaleX == k;
        break;
      }
      case 2:  // a pixel away from the centre, or far beyond the screen
        u = ViewCentreU + static_cast<float>(pixels(random)) * ViewScaleX;
        v = ViewCentreV + static_cast<float>(pixels(random)) * ViewScaleY * 0.999f;
        break;
      default: {
        const float odd[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 3e38f, -3e38f, 1e-45f};
        u = odd[i / 4 % 8];
        v = odd[(i / 32) % 8];
        if (i % 256 == 3) ViewScaleX = 0;  // a scale of nothing, and not a number
        if (i % 256 == 7) ViewScaleY = NAN;
        if (i % 128 == 11) u = ViewCentreU + 3.0f * ViewScaleX;
      }
    }
    int16_t sx, sy;
    WorldToScreen(u, v, sx, sy);  // the view-plane mapping itself
    ASSERT_EQ(sx, widePixel(ViewCentreX, u, ViewCentreU, ViewScaleX, 1))
        << u << " " << ViewCentreU << " " << ViewScaleX;
    ASSERT_EQ(sy, widePixel(ViewCentreY, v, ViewCentreV, ViewScaleY, -1))
        << v << " " << ViewCentreV << " " << ViewScaleY;
  }
  EXPECT_GT(ties, 10000);  // the half pixels were met
  ViewScaleX = savedScale[0];
  ViewScaleY = savedScale[1];
  ViewCentreU = savedCentre[0];
  ViewCentreV = savedCentre[1];
  ViewCentreX = savedPixel[0];
  ViewCentreY = savedPixel[1];
}

}  // namespace
