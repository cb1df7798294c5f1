/*
 * Checks the camera and the drawing of log models by recording OpenGL calls instead of rendering
 * them. The camera is global state, VIEW_ROT, VIEW_CENTRE and VIEW_SCALE, and outlives a test, so
 * tests that depend on it first put it into a known state. The checks climb from single functions
 * such as ROTATE, normalise and LOG_DRAW to whole model files, where VIEW_FIT derives centre and
 * scale from a file and VIEW_DRAW then draws that file with the resulting camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "fake_gl.h"
#include "houseview/gl_api.h"
#include "houseview/scene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Makes view coordinates equal model coordinates, so expected values can be written straight from
// a log's own numbers.
void setIdentityCamera() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) VIEW_ROT[i][j] = i == j ? 1 : 0;
  VIEW_CENTRE = Vec3{0, 0, 0};
  VIEW_SCALE = 1;
}

float dot3(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Needs a call with at least three arguments, such as Vertex3f or Normal3f. The cast back to float
// loses nothing, since the recorder widened these values from float.
Vec3 vecOf(const GlCall& c) { return {float(c.args[0]), float(c.args[1]), float(c.args[2])}; }

// The running test's name as one file name part ("Suite/Case" has a slash).
std::string testName() {
  std::string n = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : n)
    if (c == '/') c = '_';
  return n;
}

// A model file in a scratch directory, removed with the fixture.
class SceneFile : public ::testing::Test {
 protected:
  // Neither the call record nor the camera is cleared between tests by itself. A test that wants
  // another orientation sets it after this has run.
  void SetUp() override {
    installFakeGl();
    resetCamera();
    // Process id and test name together keep apart tests that run at the same time in different
    // processes.
    dir = std::filesystem::temp_directory_path() /
          ("hv_scene_" + std::to_string(::getpid()) + "_" + testName());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string model(const std::string& text) {
    std::string path = (dir / "m.TBB").string();
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the caller opens the path. A second call in the same test replaces the first model.
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path dir;
};

// ---- VIEW_INIT and VIEW_RESIZE -------------------------------------------

struct InitCase {
  int w, h;
  // The box expected from Ortho. The longer window side spans -1 to 1 and the other is scaled by
  // short/long, so 800 x 600 gives 600/800 = 0.75 vertically.
  double left, right, bottom, top;
};

class ViewInit : public ::testing::TestWithParam<InitCase> {};

TEST_P(ViewInit, SetsStateInOrderAndResetsCamera) {
  const InitCase& c = GetParam();
  installFakeGl();
  // Values the start camera does not have, so a part that VIEW_INIT left alone would show up
  // below.
  VIEW_SCALE = 7;
  VIEW_CENTRE = Vec3{1, 2, 3};
  VIEW_ROT[0][0] = 42;
  VIEW_INIT(c.w, c.h);
  // Order matters as much as the values: OpenGL transforms a light position by the modelview
  // matrix current at the call, and LoadIdentity would wipe out an Ortho or Translatef issued
  // before it. Both of those run in GL_MODELVIEW mode, so the box lives in that matrix. After the
  // shift by -5, near 3 and far 10 keep view depths from 2 down to -5 visible.
  const std::vector<GlCall> want = {
      {"ClearColor", {0, 0, 0.5, 1}},
      {"Color3f", {1, 1, 1}},
      {"Clear", {double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)}},
      {"Enable", {double(GL_DEPTH_TEST)}},
      {"Enable", {double(GL_LIGHTING)}},
      {"Enable", {double(GL_LIGHT0)}},
      {"Lightfv", {double(GL_LIGHT0), double(GL_POSITION), 1, 2, 1, 1}},
      {"Lightf", {double(GL_LIGHT0), double(GL_SPOT_EXPONENT), 4}},
      {"Enable", {double(GL_NORMALIZE)}},
      {"Enable", {double(GL_COLOR_MATERIAL)}},
      {"MatrixMode", {double(GL_MODELVIEW)}},
      {"LoadIdentity", {}},
      {"Viewport", {0, 0, double(c.w), double(c.h)}},
      {"Ortho", {c.left, c.right, c.bottom, c.top, 3, 10}},
      {"Translatef", {0, 0, -5}},
  };
  ASSERT_EQ(glCalls.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(glCalls[i].name, want[i].name);
    ASSERT_EQ(glCalls[i].args.size(), want[i].args.size());
    for (size_t k = 0; k < want[i].args.size(); ++k) EXPECT_NEAR(glCalls[i].args[k], want[i].args[k], 1e-6);
  }
  EXPECT_FLOAT_EQ(VIEW_SCALE, 0.001f);
  EXPECT_EQ(VIEW_CENTRE.x, 0);
  EXPECT_EQ(VIEW_CENTRE.y, 0);
  EXPECT_EQ(VIEW_CENTRE.z, 0);
  // The start matrix holds the float constant widened to double; the plain double literal would
  // not compare equal.
  EXPECT_EQ(VIEW_ROT[0][0], double(0.866024971f));
  EXPECT_EQ(VIEW_ROT[1][0], -0.25);
  EXPECT_EQ(VIEW_ROT[2][1], -0.75);
}

INSTANTIATE_TEST_SUITE_P(ClientAreas, ViewInit,
                         ::testing::Values(InitCase{800, 600, -1, 1, -0.75, 0.75},
                                           InitCase{600, 800, -0.75, 0.75, -1, 1},
                                           InitCase{500, 500, -1, 1, -1, 1},
                                           // no client area at all: a square box, never one without width
                                           InitCase{0, 500, -1, 1, -1, 1},
                                           InitCase{500, 0, -1, 1, -1, 1},
                                           InitCase{0, 0, -1, 1, -1, 1}));

// The identity goes into the projection matrix, so the box that VIEW_INIT put into the modelview
// matrix survives a resize. The matrix mode is left at GL_PROJECTION.
TEST(ViewResize, ViewportFollowsAndProjectionIsIdentity) {
  installFakeGl();
  VIEW_RESIZE(1024, 700);
  ASSERT_EQ(glCalls.size(), 3u);
  EXPECT_EQ(glCalls[0].name, "Viewport");
  EXPECT_EQ(glCalls[0].args, (std::vector<double>{0, 0, 1024, 700}));
  EXPECT_EQ(glCalls[1].name, "MatrixMode");
  EXPECT_EQ(glCalls[1].args[0], double(GL_PROJECTION));
  EXPECT_EQ(glCalls[2].name, "LoadIdentity");
}

// ---- ROTATE and LOG_DRAW ---------------------------------------------------

struct RotateCase {
  // p is turned about the infinite line through a and b, not just the segment between them; theta
  // is in radians.
  Vec3 p, a, b;
  float theta;
  Vec3 want;
};

class Rotate : public ::testing::TestWithParam<RotateCase> {};

// In the third case the line is x = 1, y = 1 and the foot for (3, 1, 7) is (1, 1, 7), beyond b.
// The offset (2, 0, 0) turns into (0, -2, 0), which gives (1, -1, 7). In the second case b lies
// five units from a: the direction of the line counts, its length does not.
TEST_P(Rotate, TurnsAboutTheLine) {
  const RotateCase& c = GetParam();
  Vec3 r = ROTATE(c.p, c.a, c.b, c.theta);
  EXPECT_NEAR(r.x, c.want.x, 1e-5);
  EXPECT_NEAR(r.y, c.want.y, 1e-5);
  EXPECT_NEAR(r.z, c.want.z, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rotate,
    ::testing::Values(
        // v = w x d: a quarter turn about +z takes +x to -y
        RotateCase{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, float(kPi / 2), {0, -1, 0}},
        RotateCase{{1, 0, 0}, {0, 0, 0}, {0, 0, 5}, float(kPi), {-1, 0, 0}},
        // a line away from the origin, the foot of the perpendicular is kept
        RotateCase{{3, 1, 7}, {1, 1, 0}, {1, 1, 2}, float(kPi / 2), {1, -1, 7}},
        RotateCase{{2, 3, 4}, {0, 0, 0}, {1, 1, 1}, 0, {2, 3, 4}},
        // a point on the line stays
        RotateCase{{0, 0, 4}, {0, 0, 0}, {0, 0, 1}, 1.0f, {0, 0, 4}}));

TEST(LogDraw, LogAlongScreenXTakesRimFromCrossWithY) {
  installFakeGl();
  setIdentityCamera();
  const float r = 0.5f;
  LOG_DRAW(Vec3{0, 0, 0}, Vec3{2, 0, 0}, r, 8);
  // Eight sides of seven calls each: the normal, Begin, four vertices, End. The block for side k
  // therefore starts at index k * 7.
  ASSERT_EQ(glCalls.size(), 8u * 7);
  const double step = 2 * kPi / 8;
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const GlCall* c = &glCalls[k * 7];
    EXPECT_EQ(c[0].name, "Normal3f");
    EXPECT_EQ(c[1].name, "Begin");
    EXPECT_EQ(c[1].args[0], double(GL_QUADS));
    for (int v = 2; v < 6; ++v) EXPECT_EQ(c[v].name, "Vertex3f");
    EXPECT_EQ(c[6].name, "End");
    // a x (1,0,0) is zero; u = (0,0,1) and the rim turns from +z toward +y
    double mid = (k + 0.5) * step, a0 = k * step, a1 = (k + 1) * step;
    // One normal serves the whole side and is taken half a step on, at its middle. For k = 0 that
    // is 22.5°, about (0, -0.383, -0.924), while the corners sit at 0° and 45°: (0, 0, 0.5), (2,
    // 0, 0.5), (2, 0.354, 0.354) and (0, 0.354, 0.354).
    EXPECT_NEAR(c[0].args[0], 0, 1e-6);
    EXPECT_NEAR(c[0].args[1], -std::sin(mid), 1e-5);
    EXPECT_NEAR(c[0].args[2], -std::cos(mid), 1e-5);
    const double want[4][3] = {{0, r * std::sin(a0), r * std::cos(a0)},
                               {2, r * std::sin(a0), r * std::cos(a0)},
                               {2, r * std::sin(a1), r * std::cos(a1)},
                               {0, r * std::sin(a1), r * std::cos(a1)}};
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[2 + v].args[i], want[v][i], 1e-5) << "vertex " << v;
  }
}

struct PrismCase {
  Vec3 p1, p2;
  float r;
};

class LogDrawPrism : public ::testing::TestWithParam<PrismCase> {};

// Under the start orientation and a small scale: every rim vertex at r*s from
// the axis, the first one at P1 + r*s*normalise(a x (1,0,0)), every normal a
// unit vector across the axis pointing inward at the middle of its side.
TEST_P(LogDrawPrism, RimAndNormalsFollowTheAxis) {
  const PrismCase& c = GetParam();
  installFakeGl();
  resetCamera();
  VIEW_SCALE = 0.25f;
  VIEW_CENTRE = Vec3{0.5f, -1, 2};
  LOG_DRAW(c.p1, c.p2, c.r, 8);
  // Axis and start direction are recomputed from the transformed end points because the rim is
  // built in view space: the fixed (1, 0, 0) is the screen's x axis, not the model's.
  Vec3 P1 = VIEW_POINT(c.p1), P2 = VIEW_POINT(c.p2), D = sub(P2, P1);
  // The radius scales with the view just as lengths do; the first case gives 0.25 * 0.25 = 0.0625.
  float rs = c.r * VIEW_SCALE;
  Vec3 a = normalise(D);
  Vec3 u0 = normalise(cross(a, Vec3{1, 0, 0}));
  std::vector<GlCall> verts = callsNamed("Vertex3f"), normals = callsNamed("Normal3f");
  ASSERT_EQ(verts.size(), 32u);
  ASSERT_EQ(normals.size(), 8u);
  Vec3 first = vecOf(verts[0]);
  EXPECT_NEAR(first.x, P1.x + rs * u0.x, 1e-6);
  EXPECT_NEAR(first.y, P1.y + rs * u0.y, 1e-6);
  EXPECT_NEAR(first.z, P1.z + rs * u0.z, 1e-6);
  for (size_t i = 0; i < verts.size(); ++i) {
    Vec3 v = vecOf(verts[i]);
    Vec3 base = (i % 4 == 1 || i % 4 == 2) ? P2 : P1;  // start rim, end rim, end rim, start rim
    Vec3 off = sub(v, base);
    // No part along the axis and a length of rs: together these put the vertex on the rim circle
    // of its own end.
    EXPECT_NEAR(dot3(off, a), 0, 1e-6) << i;
    EXPECT_NEAR(length(off), rs, 1e-6) << i;
  }
  for (int k = 0; k < 8; ++k) {
    Vec3 n = vecOf(normals[k]);
    Vec3 mid = sub(vecOf(verts[k * 4]), P1);
    Vec3 next = sub(vecOf(verts[k * 4 + 3]), P1);
    // Vertices 0 and 3 of a quad are neighbouring corners of the start rim. Their offsets are
    // equally long, so the sum points at the middle of the side, and a dot product of -1 with the
    // normal means the normal points exactly the other way.
    Vec3 towardSide{mid.x + next.x, mid.y + next.y, mid.z + next.z};
    EXPECT_NEAR(length(n), 1, 1e-5) << k;
    EXPECT_NEAR(dot3(n, a), 0, 1e-5) << k;
    EXPECT_NEAR(dot3(n, normalise(towardSide)), -1, 1e-5) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Axes, LogDrawPrism,
                         ::testing::Values(PrismCase{{0, 0, 0}, {6, 0, 0}, 0.25f},
                                           PrismCase{{1, 2, 3}, {1, -2, 3}, 0.5f},
                                           PrismCase{{-3, 0, 1}, {4, 5, 6}, 1.0f}));

// Normalising divides by the length; a multiplication by its reciprocal is
// off in the last bit for these vectors.
TEST(Normalise, DividesEachComponentByTheLength) {
  for (Vec3 v : {Vec3{1, 3, 1}, Vec3{1, 6, 0}, Vec3{-1, 6, 2}, Vec3{0.5f, 0, 0}}) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    Vec3 n = normalise(v);
    EXPECT_EQ(n.x, v.x / len) << v.x << ' ' << v.y << ' ' << v.z;
    EXPECT_EQ(n.y, v.y / len) << v.x << ' ' << v.y << ' ' << v.z;
    EXPECT_EQ(n.z, v.z / len) << v.x << ' ' << v.y << ' ' << v.z;
  }
  // A zero vector has no direction; it comes back as zeros instead of the NaN that 0/0 would give.
  Vec3 zero = normalise(Vec3{0, 0, 0});
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.y, 0);
  EXPECT_EQ(zero.z, 0);
}

// The first rim point, bit for bit: u = a x (1,0,0) divided by its length.
TEST(LogDraw, FirstRimPointDividesByTheLength) {
  for (Vec3 end : {Vec3{1, 3, 1}, Vec3{1, 1, 6}, Vec3{2, 1, -6}}) {
    installFakeGl();
    setIdentityCamera();
    // A start at the origin, radius 1 and scale 1 add no rounding of their own, so the vertex can
    // be compared with the unit vector exactly.
    LOG_DRAW(Vec3{0, 0, 0}, end, 1.0f, 8);
    Vec3 a = normalise(end);
    Vec3 u{0, a.z, -a.y};  // a x (1, 0, 0)
    float len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    std::vector<GlCall> verts = callsNamed("Vertex3f");
    ASSERT_FALSE(verts.empty());
    EXPECT_EQ(verts[0].args, (std::vector<double>{u.x / len, u.y / len, u.z / len}))
        << end.x << ' ' << end.y << ' ' << end.z;
  }
}

TEST(LogDraw, ZeroLengthLogCollapsesToItsStartPoint) {
  installFakeGl();
  setIdentityCamera();
  LOG_DRAW(Vec3{1, 2, 3}, Vec3{1, 2, 3}, 0.5f, 8);
  std::vector<GlCall> verts = callsNamed("Vertex3f");
  // The usual 32 vertices are still issued, but without an axis the radius of 0.5 has no effect.
  ASSERT_EQ(verts.size(), 32u);
  for (const GlCall& v : verts) {
    EXPECT_EQ(v.args, (std::vector<double>{1, 2, 3}));
  }
}

// ---- VIEW_TURN ---------------------------------------------------------------

double maxDiffFromStart() {
  // Takes the orientation found on entry, despite the name; the start values are what resetCamera
  // writes into VIEW_ROT afterwards. Calling this function therefore discards the turns made so
  // far and leaves the camera at its start.
  double start[3][3];
  std::copy(&VIEW_ROT[0][0], &VIEW_ROT[0][0] + 9, &start[0][0]);
  resetCamera();
  double m = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m = std::max(m, std::fabs(start[i][j] - VIEW_ROT[i][j]));
  return m;
}

TEST(ViewTurn, FourLeftThenFourRightRestore) {
  resetCamera();
  for (int i = 0; i < 4; ++i) VIEW_TURN(2, TURN_SIN);
  // Four steps of 15° make 60°. Axis 2 mixes rows 0 and 2, so the element becomes 0.866 * 0.5 -
  // 0.433 * 0.866, about 0.058, where 0.433 is the start value of VIEW_ROT[2][0].
  EXPECT_NEAR(VIEW_ROT[0][0], 0.866024971 * std::cos(kPi / 3) - 0.433012992 * std::sin(kPi / 3), 1e-7);
  for (int i = 0; i < 4; ++i) VIEW_TURN(2, -TURN_SIN);
  EXPECT_LT(maxDiffFromStart(), 1e-12);
}

TEST(ViewTurn, TwentyFourStepsMakeAFullTurnOnEitherAxis) {
  for (int axis : {1, 2}) {
    resetCamera();
    for (int i = 0; i < 12; ++i) VIEW_TURN(axis, TURN_SIN);
    // Measuring also resets the camera, so the 24 steps below begin afresh and make 24 * 15° =
    // 360°, not 36 steps in all.
    EXPECT_GT(maxDiffFromStart(), 0.5) << "half a turn";
    for (int i = 0; i < 24; ++i) VIEW_TURN(axis, TURN_SIN);
    // the stored sine and cosine are a consistent pair for 15° to within 1e-9
    EXPECT_LT(maxDiffFromStart(), 1e-6) << axis;
  }
}

TEST(ViewTurn, TurnsAreAboutTheScreenAxes) {
  resetCamera();
  VIEW_TURN(1, TURN_SIN);
  VIEW_TURN(2, -TURN_SIN);  // some present orientation
  double before[3][3];
  std::copy(&VIEW_ROT[0][0], &VIEW_ROT[0][0] + 9, &before[0][0]);
  VIEW_TURN(1, -TURN_SIN);  // about screen x: the view x row stays
  // Compared exactly: the row of the axis turned about takes no part in the arithmetic, so not
  // even rounding may show.
  for (int j = 0; j < 3; ++j) EXPECT_EQ(VIEW_ROT[0][j], before[0][j]);
  EXPECT_NE(VIEW_ROT[1][0], before[1][0]);
  // A fresh snapshot, since the turn about x has changed rows 1 and 2.
  std::copy(&VIEW_ROT[0][0], &VIEW_ROT[0][0] + 9, &before[0][0]);
  VIEW_TURN(2, TURN_SIN);  // about screen y: the view y row stays
  for (int j = 0; j < 3; ++j) EXPECT_EQ(VIEW_ROT[1][j], before[1][j]);
  // +sigma on axis 2 brings the view's x axis toward the viewer
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) VIEW_ROT[i][j] = i == j;
  VIEW_TURN(2, TURN_SIN);
  // Starting from the identity leaves bare sines and cosines, which pins the signs: row 0 becomes
  // cos * row 0 - sin * row 2, and row 2 becomes cos * row 2 + sin * row 0.
  EXPECT_DOUBLE_EQ(VIEW_ROT[2][0], TURN_SIN);
  EXPECT_DOUBLE_EQ(VIEW_ROT[0][2], -TURN_SIN);
  EXPECT_DOUBLE_EQ(VIEW_ROT[0][0], TURN_COS);
}

// ---- VIEW_FIT and VIEW_DRAW --------------------------------------------------

struct FitCase {
  const char* name;
  const char* record;  // one log, diameter 0.5, identity camera
  int w, h;
  Vec3 centre;
  float scale;
};

class ViewFit : public SceneFile, public ::testing::WithParamInterface<FitCase> {};

// The scale is 2 over the larger of width / ax and 1.1 * height / ay, where ax and ay are 1 for
// the longer window side and short/long for the other. HeightWins: 6 units along y at 800 x 600
// need 1.1 * 6 / 0.75 = 8.8, far more than the width of 0.5, so the scale is 2 / 8.8, about 0.227.
// TallWindowWidth: 6 / 0.75 = 8 gives 0.25.
TEST_P(ViewFit, CentresAndScalesTheBox) {
  const FitCase& c = GetParam();
  std::string path = model(std::string("a\nb\n0.5 0\n1\n") + c.record + "\n");
  setIdentityCamera();
  // A leftover scale that must not enter the result.
  VIEW_SCALE = 123;
  TbbResult res = VIEW_FIT(path, c.w, c.h);
  ASSERT_TRUE(res.ok) << res.message;
  // A negative length runs backwards from the given point: x = 10 with length -4 covers 6 to 10,
  // so the centre is 8 and the width 4.
  EXPECT_NEAR(VIEW_CENTRE.x, c.centre.x, 1e-5);
  EXPECT_NEAR(VIEW_CENTRE.y, c.centre.y, 1e-5);
  EXPECT_NEAR(VIEW_CENTRE.z, c.centre.z, 1e-5);
  EXPECT_NEAR(VIEW_SCALE, c.scale, 1e-5);
  std::vector<GlCall> vp = callsNamed("Viewport");
  // SetUp emptied the record, so this one viewport was set by VIEW_FIT itself.
  ASSERT_EQ(vp.size(), 1u);
  EXPECT_EQ(vp[0].args, (std::vector<double>{0, 0, double(c.w), double(c.h)}));
}

// A log along x from 0 to 6 has the box x 0..6, y and z -0.25..0.25.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ViewFit,
    ::testing::Values(FitCase{"WidthWins", "0 0 0 6 2", 800, 600, {3, 0, 0}, 2.0f / 6},
                      FitCase{"HeightWins", "0 0 0 6 1", 800, 600, {0, 3, 0}, 2 / (1.1f * 6 / 0.75f)},
                      FitCase{"TallWindowWidth", "0 0 0 6 2", 600, 800, {3, 0, 0}, 2 / (6 / 0.75f)},
                      FitCase{"TallWindowHeight", "0 0 0 6 1", 600, 800, {0, 3, 0}, 2 / (1.1f * 6)},
                      FitCase{"NegativeLengthOffCentre", "10 5 -2 -4 2", 1000, 1000, {8, 5, -2}, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFile, FittedCabinIsCentredAndFillsTheBox) {
  std::string path = (std::filesystem::path(KALVORA_SOURCE_DIR) / "examples" / "cabin.TBB").string();
  for (auto [w, h] : {std::pair{640, 480}, std::pair{300, 900}, std::pair{1500, 400}}) {
    SCOPED_TRACE(w);
    resetCamera();
    ASSERT_TRUE(VIEW_FIT(path, w, h).ok);
    // Drops the previous window's vertices too; otherwise the extremes below would mix two window
    // shapes.
    installFakeGl();
    ASSERT_TRUE(VIEW_DRAW(path).ok);
    // Starts inverted, so the first vertex replaces both corners.
    Vec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (const GlCall& v : callsNamed("Vertex3f")) {
      lo = {std::min(lo.x, float(v.args[0])), std::min(lo.y, float(v.args[1])), std::min(lo.z, float(v.args[2]))};
      hi = {std::max(hi.x, float(v.args[0])), std::max(hi.y, float(v.args[1])), std::max(hi.z, float(v.args[2]))};
    }
    float ax = h > w ? float(w) / h : 1, ay = h > w ? 1 : float(h) / w;
    EXPECT_NEAR(lo.x + hi.x, 0, 1e-4);
    EXPECT_NEAR(lo.y + hi.y, 0, 1e-4);
    EXPECT_NEAR(lo.z + hi.z, 0, 1e-4);
    // Each extent is measured against its side of the view box, and the tighter one must reach the
    // full span of 2. At 300 x 900 ax is 1/3, so the model may be at most 2/3 wide, or 2 / 1.1 =
    // 1.82 high.
    float fill = std::max((hi.x - lo.x) / ax, 1.1f * (hi.y - lo.y) / ay);
    EXPECT_NEAR(fill, 2, 1e-4);
  }
}

struct KeepCase {
  const char* name;
  const char* text;
  // Having nothing to fit still counts as success; the one row with false is the file that cannot
  // be read to its end.
  bool ok;
};

class FitKeepsCamera : public SceneFile, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(FitKeepsCamera, WhenThereIsNothingToFit) {
  const KeepCase& c = GetParam();
  std::string path = model(c.text);
  resetCamera();
  VIEW_TURN(2, TURN_SIN);
  VIEW_CENTRE = Vec3{1, 2, 3};
  VIEW_SCALE = 0.5f;
  // PointLikeLog has diameter 0 and length 0, so its box has no extent to divide by. Malformed
  // promises two records and holds one: the good first record must not move the camera either.
  EXPECT_EQ(VIEW_FIT(path, 800, 600).ok, c.ok);
  EXPECT_EQ(VIEW_CENTRE.x, 1);
  EXPECT_EQ(VIEW_CENTRE.y, 2);
  EXPECT_EQ(VIEW_CENTRE.z, 3);
  EXPECT_EQ(VIEW_SCALE, 0.5f);
  // and the scene still draws without faults
  installFakeGl();
  EXPECT_EQ(VIEW_DRAW(path).ok, c.ok);
  for (const GlCall& call : glCalls)
    for (double a : call.args) EXPECT_TRUE(std::isfinite(a)) << call.name;
}

INSTANTIATE_TEST_SUITE_P(
    Models, FitKeepsCamera,
    ::testing::Values(KeepCase{"NoLogs", "a\nb\n0.25 0\n0\n", true},
                      KeepCase{"OnlyOtherKinds", "a\nb\n0.25 0\n2\n0 0 0 5 3\n1 1 1 5 -1\n", true},
                      KeepCase{"PointLikeLog", "a\nb\n0 0\n1\n4 5 6 0 1\n", true},
                      KeepCase{"Malformed", "a\nb\n0.25 0\n2\n0 0 0 5 2\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFile, FitOfAThinBoxUsesTheOtherExtent) {
  // Diameter 0 and a log up the screen: no width, but the height is enough.
  std::string path = model("a\nb\n0 0\n1\n0 0 0 2 1\n");
  setIdentityCamera();
  ASSERT_TRUE(VIEW_FIT(path, 800, 800).ok);
  // The width of 0 loses to 1.1 * 2 = 2.2, so the scale is 2 / 2.2, about 0.909.
  EXPECT_NEAR(VIEW_SCALE, 2 / (1.1f * 2), 1e-6);
}

TEST_F(SceneFile, DrawColoursLogsByKindAndSkipsOtherKinds) {
  std::string path = model("a\nb\n0.25 0\n3\n0 0 0 6 2\n0 0 0 4 3\n0 0 0 4 1\n");
  installFakeGl();
  ASSERT_TRUE(VIEW_DRAW(path).ok);
  ASSERT_FALSE(glCalls.empty());
  EXPECT_EQ(glCalls.front().name, "Clear");
  EXPECT_EQ(glCalls.back().name, "Finish");
  std::vector<GlCall> colours = callsNamed("Color3f");
  // Two colours for three logs, in file order: kind 2 first, then kind 1. Kind 3 sets none.
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0].args, (std::vector<double>{1.0, double(0.8f), 0.0}));
  EXPECT_EQ(colours[1].args, (std::vector<double>{double(0.8f), 1.0, 0.0}));
  // Two drawn logs of eight sides, with one Begin for each side.
  EXPECT_EQ(callsNamed("Begin").size(), 16u);
}

TEST_F(SceneFile, MalformedFileDrawsNothingOfTheModel) {
  std::string path = model("a\nb\n0.25 0\n3\n0 0 0 6 2\n0 0 0 4 1\n0 0 x 4 1\n");
  installFakeGl();
  TbbResult res = VIEW_DRAW(path);
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.line, 7);
  EXPECT_TRUE(callsNamed("Begin").empty());
  EXPECT_TRUE(callsNamed("Color3f").empty());
}

}  // namespace
