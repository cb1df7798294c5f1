// World -> view plane -> screen mappings, the working plane, and the
// keyboard operations that change the view.
#include "frameplan/view/view_transform.h"

#include "frameplan/figures/display_list.h"

#include <cmath>
#include <limits>
#include <string>

#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/view_windows.h"

// The rows are the view axes in world coordinates: row 0 gives u (screen right), row 1 gives v
// (screen up), row 2 is the viewing direction. ViewUnproject inverts the matrix by using its
// transpose, so the rows must stay unit length and perpendicular to each other.
double ViewRotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// World units per pixel, so a larger value shows more of the drawing: at scale 2, 100 pixels span
// 200 units.
float ViewScaleX = 1, ViewScaleY = 1;
float ViewCentreU = 0, ViewCentreV = 0;
// Rows of UcsAxes are the user axes in world coordinates, the third being the normal of the
// working plane. UcsDepth is the distance of that plane from the world origin along the normal. It
// must agree with UcsOrigin, because ScreenToUser intersects with the depth and then converts with
// the origin.
float UcsOrigin[3] = {0, 0, 0};
float UcsDepth = 0;
double UcsAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
float LastPoint[3] = {0, 0, 0};
float LastPointU = 0, LastPointV = 0;
// 0 makes the plain arrows pan and the Ctrl-arrows turn; any other value swaps the two roles.
int16_t RotateMode = 1;
double ViewAngleSin = std::sin(ViewStep15), ViewAngleCos = std::cos(ViewStep15);
int16_t PanStepX = 160, PanStepY = 106;

#define IDENTITY_VIEW {1, 1, 0, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}
// Entry 0 is out of reach of StoreView and RecallView, which accept 1..9 here and 1..7 for
// WindowViews.
ViewRecord StoredViews[10] = {IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW,
                              IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW};
ViewRecord WindowViews[8] = {IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW,
                             IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW, IDENTITY_VIEW};
#undef IDENTITY_VIEW

// Same row layout as ViewRotation. Entry 2, for example, has the rows (0,0,1) and (0,1,0), so
// world z runs to the right and world y upwards.
const float StandardViews[10][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // unused
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{0.707107f, 0, 0.707107f}, {0.5f, 0.707107f, -0.5f}, {-0.5f, 0.707107f, 0.5f}},
    {{0.866025f, 0, 0.5f}, {0.25f, 0.866025f, -0.433013f}, {-0.433013f, 0.5f, 0.75f}},
    {{0.866025f, 0, -0.5f}, {-0.25f, 0.866025f, -0.433013f}, {0.433013f, 0.5f, 0.75f}},
    {{0.707107f, 0.707107f, 0}, {-0.5f, 0.5f, 0.707107f}, {0.5f, -0.5f, 0.707107f}},
    {{0.866025f, 0.5f, 0}, {-0.25f, 0.433013f, 0.866025f}, {0.433013f, -0.75f, 0.5f}},
    {{0.866025f, -0.5f, 0}, {0.25f, 0.433013f, 0.866025f}, {-0.433013f, -0.75f, 0.5f}},
};

namespace {

using Wide = long double;

// World units per pixel beyond which zooming out stops.
constexpr float kLargestScale = 1e30f;

int16_t Saturate(long v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

// Rounded pixel offset added to a centre pixel, saturated.
int16_t OffsetPixel(int16_t centre, Wide q, int sign) {
  if (std::isnan(q)) q = 0;
  Wide r = std::rint(q);  // as nearbyint in the rounding mode of the program, without its cost
  if (r > 100000) r = 100000;
  if (r < -100000) r = -100000;
  return Saturate(centre + sign * static_cast<long>(r));
}

void IdentityMatrix(double m[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

// The pixel offset of view-plane coordinate w from the centre c at scale
// `scale`, as OffsetPixel rounds (w - c) / scale formed wide. The quotient
// formed in double (times the reciprocal) differs from the wide one by a
// few parts in 1e16, so it
// rounds to the same whole pixel unless it lies that near a half pixel;
// then (and for what is not a plain finite number) the wide form decides.
// A redraw maps every point of the picture: the double form is the
// quicker by far.
// The reciprocal of a scale, found again only when the scale changes.
struct Reciprocal {
  float scale = std::numeric_limits<float>::quiet_NaN();  // never equal: found at the first use
  double inverse = 0;
  double of(float s) {
    if (s != scale) {
      scale = s;
      inverse = 1.0 / s;
    }
    return inverse;
  }
};

int16_t MapPixel(int16_t centre, float w, float c, float scale, Reciprocal& reciprocal, int sign) {
  const double q = (static_cast<double>(w) - c) * reciprocal.of(scale);
  if (std::fabs(q) < 99999) {
    const double r = std::rint(q);
    const double tie = std::fabs(std::fabs(q - r) - 0.5);
    if (tie > 1e-9) return Saturate(centre + sign * static_cast<long>(r));
  }
  return OffsetPixel(centre, (static_cast<Wide>(w) - c) / scale, sign);
}

void ScreenMap(float u, float v, int16_t& sx, int16_t& sy) {
  // Per thread: a drawing may map the parts of its list side by side.
  thread_local Reciprocal rx, ry;
  sx = MapPixel(ViewCentreX, u, ViewCentreU, ViewScaleX, rx, 1);
  sy = MapPixel(ViewCentreY, v, ViewCentreV, ViewScaleY, ry, -1);
}

// Callers add their pixel offsets in long and saturate only here, so a shape at the edge of the
// 16-bit range is flattened there instead of wrapping to the other side.
void Move(long x, long y) { DEV_MOVETO(Saturate(x), Saturate(y)); }
void Line(long x, long y) { DEV_LINETO(Saturate(x), Saturate(y)); }

// The record holds the rotation as float, so saving and loading rounds ViewRotation.
// ShowViewThumbnails keeps its own double copy for this reason.
void SaveView(ViewRecord& r) {
  r.scaleX = ViewScaleX;
  r.scaleY = ViewScaleY;
  r.centreU = ViewCentreU;
  r.centreV = ViewCentreV;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.rotation[i][j] = static_cast<float>(ViewRotation[i][j]);
}

void LoadView(const ViewRecord& r) {
  ViewScaleX = r.scaleX;
  ViewScaleY = r.scaleY;
  ViewCentreU = r.centreU;
  ViewCentreV = r.centreV;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ViewRotation[i][j] = r.rotation[i][j];
}

// One key for the view dialogues; an extended key's scan code is consumed
// with it, so that it does not reach the menu as a stray character.
uint8_t DialogKey() {
  uint8_t key = DEV_READCMD();
  if (key == 0) DEV_READKEY();
  return key;
}

}  // namespace

int16_t ScreenRound(long double v) {
  if (std::isnan(v)) return 0;
  long double r = std::rint(v);
  if (r > INT16_MAX) return INT16_MAX;
  if (r < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(r);
}

// ---- mappings ----------------------------------------------------------------

void ViewProject(float x, float y, float z, float& u, float& v) {
  const double(*r)[3] = ViewRotation;
  u = static_cast<float>(static_cast<Wide>(r[0][0]) * x + static_cast<Wide>(r[0][1]) * y +
                         static_cast<Wide>(r[0][2]) * z);
  v = static_cast<float>(static_cast<Wide>(r[1][0]) * x + static_cast<Wide>(r[1][1]) * y +
                         static_cast<Wide>(r[1][2]) * z);
}

void ViewUnproject(float u, float v, float w, float& x, float& y, float& z) {
  // The transpose serves as the inverse: the point is u times row 0 plus v times row 1 plus w
  // times row 2. w is the distance along the viewing direction, which ViewProject drops.
  const double(*r)[3] = ViewRotation;
  float* out[3] = {&x, &y, &z};
  for (int j = 0; j < 3; ++j)
    *out[j] = static_cast<float>(static_cast<Wide>(u) * r[0][j] + static_cast<Wide>(v) * r[1][j] +
                                 static_cast<Wide>(w) * r[2][j]);
}

namespace {

// A row of the rotation that takes one coordinate as it is or negated (an
// entry of 1 or -1, the others 0), as the plan and the standard
// elevations do: of finite coordinates its wide sum is that coordinate, or
// its negation, give or take the sign of a zero, which maps to the same
// pixel. The index of the coordinate, its sign; false for any other row.
bool axisRow(const double r[3], int& axis, float& sign) {
  int found = -1;
  for (int j = 0; j < 3; ++j) {
    if (r[j] == 0) continue;
    if (found >= 0 || (r[j] != 1 && r[j] != -1)) return false;
    found = j;
  }
  if (found < 0) return false;
  axis = found;
  sign = static_cast<float>(r[found]);
  return true;
}

}  // namespace

void ProjectToScreen(float x, float y, float z, int16_t& sx, int16_t& sy) {
  float u, v;
  int au, av;
  float su, sv;
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && axisRow(ViewRotation[0], au, su) &&
      axisRow(ViewRotation[1], av, sv)) {
    const float c[3] = {x, y, z};
    u = su * c[au];
    v = sv * c[av];
  } else {
    ViewProject(x, y, z, u, v);
  }
  ScreenMap(u, v, sx, sy);
}

void WorldToScreen(float x, float y, int16_t& sx, int16_t& sy) { ScreenMap(x, y, sx, sy); }

void ScreenToWorld(int16_t sx, int16_t sy, float& u, float& v) {
  // Inverse of ScreenMap up to pixel rounding: with centre pixel 320, ViewCentreU 0 and scale 0.5,
  // pixel 340 gives u = 10.
  u = static_cast<float>(static_cast<Wide>(sx - ViewCentreX) * ViewScaleX + ViewCentreU);
  v = static_cast<float>(ViewCentreV - static_cast<Wide>(sy - ViewCentreY) * ViewScaleY);
}

void UserToWorld(float x, float y, float z, float& wx, float& wy, float& wz) {
  const double(*a)[3] = UcsAxes;
  float* out[3] = {&wx, &wy, &wz};
  for (int j = 0; j < 3; ++j)
    *out[j] = static_cast<float>(static_cast<Wide>(UcsOrigin[j]) + static_cast<Wide>(x) * a[0][j] +
                                 static_cast<Wide>(y) * a[1][j] + static_cast<Wide>(z) * a[2][j]);
}

void WorldToUser(float wx, float wy, float wz, float& x, float& y, float& z) {
  // The origin is subtracted first; the dot products with the axes then undo UserToWorld, provided
  // the axes are unit length and perpendicular.
  const Wide d[3] = {static_cast<Wide>(wx) - UcsOrigin[0], static_cast<Wide>(wy) - UcsOrigin[1],
                     static_cast<Wide>(wz) - UcsOrigin[2]};
  float* out[3] = {&x, &y, &z};
  for (int i = 0; i < 3; ++i)
    *out[i] = static_cast<float>(d[0] * UcsAxes[i][0] + d[1] * UcsAxes[i][1] + d[2] * UcsAxes[i][2]);
}

void UserToScreen(float x, float y, float z, int16_t& sx, int16_t& sy) {
  float wx, wy, wz;
  UserToWorld(x, y, z, wx, wy, wz);
  ProjectToScreen(wx, wy, wz, sx, sy);
}

void ProjectOntoPlane(float& x, float& y, float& z) {
  // d is the signed distance from the plane along its unit normal, and removing it moves the point
  // straight onto the plane. With normal (0,0,1) and origin z 5, a point at z 8 has d = 3 and ends
  // at z 5.
  const double* a3 = UcsAxes[2];
  Wide d = a3[0] * (static_cast<Wide>(x) - UcsOrigin[0]) + a3[1] * (static_cast<Wide>(y) - UcsOrigin[1]) +
           a3[2] * (static_cast<Wide>(z) - UcsOrigin[2]);
  x = static_cast<float>(x - d * a3[0]);
  y = static_cast<float>(y - d * a3[1]);
  z = static_cast<float>(z - d * a3[2]);
}

// Casts a line through the pixel along the viewing direction and intersects it with the plane
// lying zIn above the working plane, then converts the hit to user coordinates.
void ScreenToUser(int16_t sx, int16_t sy, float zIn, float& x, float& y, float& z) {
  float u, v;
  ScreenToWorld(sx, sy, u, v);
  float q[3];
  ViewUnproject(u, v, 0, q[0], q[1], q[2]);
  const double* d = ViewRotation[2];
  const double* a3 = UcsAxes[2];
  // l is the cosine of the angle between the plane normal and the viewing direction, and it
  // becomes the divisor of the intersection.
  const Wide l = static_cast<Wide>(a3[0]) * d[0] + static_cast<Wide>(a3[1]) * d[1] +
                 static_cast<Wide>(a3[2]) * d[2];
  // At 0.01 the plane is within about 0.6 degrees of edge-on; dividing by a smaller l would throw
  // the hit more than a hundred times as far away as the distance being solved for.
  if (std::fabs(l) <= 0.01L) {
    // The view looks along the working plane: take the point at the depth
    // of the user origin along the viewing direction.
    const float m = static_cast<float>((static_cast<Wide>(q[0]) - UcsOrigin[0]) * d[0] +
                                       (static_cast<Wide>(q[1]) - UcsOrigin[1]) * d[1] +
                                       (static_cast<Wide>(q[2]) - UcsOrigin[2]) * d[2]);
    ViewUnproject(u, v, m, q[0], q[1], q[2]);
  } else {
    const Wide aq = a3[0] * static_cast<Wide>(q[0]) + a3[1] * static_cast<Wide>(q[1]) +
                    a3[2] * static_cast<Wide>(q[2]);
    // Solves normal · (q + m·d) = UcsDepth + zIn for m. Looking straight down on a plane at depth
    // 5 with zIn 2, aq is 0 and l is 1, so m = 7: world z 7, which is user z 2 when the origin is
    // at z 5.
    const Wide m = (static_cast<Wide>(UcsDepth) + zIn - aq) / l;
    for (int j = 0; j < 3; ++j) q[j] = static_cast<float>(q[j] + m * d[j]);
  }
  WorldToUser(q[0], q[1], q[2], x, y, z);
}

float ViewWorldWidth() { return static_cast<float>(static_cast<Wide>(ViewWidth) * ViewScaleX); }

// ---- drawing in world coordinates -------------------------------------------------

void MoveToWorld(float x, float y, float z) {
  int16_t sx, sy;
  ProjectToScreen(x, y, z, sx, sy);
  DEV_MOVETO(sx, sy);
}

void LineToWorld(float x, float y, float z) {
  int16_t sx, sy;
  ProjectToScreen(x, y, z, sx, sy);
  DEV_LINETO(sx, sy);
}

// Kind 1 is a diagonal cross, kind 2 a square, and every other value a diamond. The arms are 2
// pixels whatever the scale.
void MarkerAt(int16_t kind, float x, float y, float z) {
  int16_t px, py;
  ProjectToScreen(x, y, z, px, py);
  const long sx = px, sy = py;
  if (kind == 1) {
    Move(sx - 2, sy - 2);
    Line(sx + 2, sy + 2);
    Move(sx - 2, sy + 2);
    Line(sx + 2, sy - 2);
  } else if (kind == 2) {
    Move(sx - 2, sy - 2);
    Line(sx + 2, sy - 2);
    Line(sx + 2, sy + 2);
    Line(sx - 2, sy + 2);
    Line(sx - 2, sy - 2);
  } else {
    Move(sx - 2, sy);
    Line(sx, sy - 2);
    Line(sx + 2, sy);
    Line(sx, sy + 2);
    Line(sx - 2, sy);
  }
  // Leaves the device position at the marked point rather than at the last corner.
  Move(sx, sy);
}

void ArrowWorld(float x1, float y1, float z1, float x2, float y2, float z2) {
  int16_t ax16, ay16, bx16, by16;
  ProjectToScreen(x1, y1, z1, ax16, ay16);
  ProjectToScreen(x2, y2, z2, bx16, by16);
  // Whole pixels; C++ division truncates toward zero.
  long out[9][2];
  arrowOutline<long, 16, 8, false>(ax16, ay16, bx16, by16, [](long base, long off) { return base + off; }, out);
  Move(out[0][0], out[0][1]);
  for (int k = 1; k < 9; ++k) Line(out[k][0], out[k][1]);
}

// Has to run before ExtentAdd, which compares with the limits set here. The extent is in view
// plane coordinates, so it holds only for the current rotation.
void ExtentStart(float x, float y, float z, float& umin, float& vmin, float& umax, float& vmax) {
  float u, v;
  ViewProject(x, y, z, u, v);
  umin = umax = u;
  vmin = vmax = v;
}

void ExtentAdd(float x, float y, float z, float& umin, float& vmin, float& umax, float& vmax) {
  float u, v;
  ViewProject(x, y, z, u, v);
  // One else-if per axis is enough: minimum and maximum start equal, so a value below the minimum
  // cannot also exceed the maximum.
  if (u < umin)
    umin = u;
  else if (u > umax)
    umax = u;
  if (v < vmin)
    vmin = v;
  else if (v > vmax)
    vmax = v;
}

// ---- changing the view ---------------------------------------------------------------

void SetWorldWindow(float umin, float vmin, float umax, float vmax) {
  // A window too small for the 7-pixel margin is treated as one pixel wide,
  // so the scales stay positive and finite.
  const Wide w = ViewWidth - 7 >= 1 ? ViewWidth - 7 : 1;
  const Wide h = ViewHeight - 7 >= 1 ? ViewHeight - 7 : 1;
  ViewScaleX = static_cast<float>((static_cast<Wide>(umax) - umin) / w);
  ViewScaleY = static_cast<float>((static_cast<Wide>(vmax) - vmin) / h);
  // Takes the coarser of the two scales so that the whole rectangle fits, then ties them by
  // ViewScaleX = Aspect * ViewScaleY. With Aspect 1, w 640 and h 400, a 1280 by 400 window gives 2
  // and 1, and both become 2.
  if (static_cast<Wide>(Aspect) * ViewScaleY < ViewScaleX)
    ViewScaleY = static_cast<float>(static_cast<Wide>(ViewScaleX) / Aspect);
  // A rectangle shrunk to a point gives 0 for both scales, and the mappings divide by them.
  if (ViewScaleY == 0) ViewScaleY = 1;
  ViewScaleX = static_cast<float>(static_cast<Wide>(ViewScaleY) * Aspect);
  ViewCentreU = static_cast<float>((static_cast<Wide>(umin) + umax) / 2);
  ViewCentreV = static_cast<float>((static_cast<Wide>(vmin) + vmax) / 2);
}

// Multiplies the step matrix from the left, so the turn is about the view's own axes (1 right, 2
// up, 3 viewing direction), not the world axes. Any other axis leaves the view as it is.
void RotateView(int16_t axis, double s, double c) {
  double m[3][3];
  IdentityMatrix(m);
  if (axis == 1) {
    m[1][1] = m[2][2] = c;
    m[1][2] = -s;
    m[2][1] = s;
  } else if (axis == 2) {
    // The signs here are the reverse of the cyclic pattern of axes 1 and 3, so a positive s turns
    // in the opposite sense. The signs passed by ViewScanKey depend on this.
    m[0][0] = m[2][2] = c;
    m[0][2] = -s;
    m[2][0] = s;
  } else if (axis == 3) {
    m[0][0] = m[1][1] = c;
    m[0][1] = -s;
    m[1][0] = s;
  } else {
    return;
  }
  // Each new element needs a whole column of the old matrix, so the product is built aside and
  // copied afterwards.
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = static_cast<double>(static_cast<Wide>(m[i][0]) * ViewRotation[0][j] +
                                    static_cast<Wide>(m[i][1]) * ViewRotation[1][j] +
                                    static_cast<Wide>(m[i][2]) * ViewRotation[2][j]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ViewRotation[i][j] = r[i][j];
}

// Numbers out of range are ignored without a message; StoreViewDialog relies on this for keys that
// are not digits.
void StoreView(int16_t kind, int16_t n) {
  if (kind == 1 && n >= 1 && n <= 9)
    SaveView(StoredViews[n]);
  else if (kind == 2 && n >= 1 && n <= 7)
    SaveView(WindowViews[n]);
}

void RecallView(int16_t kind, int16_t n) {
  // A standard view replaces only the rotation and keeps scale and centre, whereas the stored
  // kinds bring back all of them.
  if (kind == 0 && n >= 1 && n <= 9) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ViewRotation[i][j] = StandardViews[n][i][j];
  } else if (kind == 1 && n >= 1 && n <= 9) {
    LoadView(StoredViews[n]);
  } else if (kind == 2 && n >= 1 && n <= 7) {
    LoadView(WindowViews[n]);
  }
}

void ZoomAbout(float u, float v, bool in) {
  const Wide s0x = ViewScaleX, s0y = ViewScaleY;
  if (in) {
    if (!(ViewScaleX > 0.000001f)) return;
    ViewScaleX = static_cast<float>(s0x / 1.5L);
    ViewScaleY = static_cast<float>(s0y / 1.5L);
  } else {
    if (!(ViewScaleX < kLargestScale && ViewScaleY < kLargestScale)) return;
    ViewScaleX = static_cast<float>(s0x * 1.5L);
    ViewScaleY = static_cast<float>(s0y * 1.5L);
  }
  // The point's distance from the centre, in pixels, stays the same.
  const float cu = static_cast<float>(u - (static_cast<Wide>(u) - ViewCentreU) * ViewScaleX / s0x);
  const float cv = static_cast<float>(v - (static_cast<Wide>(v) - ViewCentreV) * ViewScaleY / s0y);
  if (std::isfinite(cu) && std::isfinite(cv)) {
    ViewCentreU = cu;
    ViewCentreV = cv;
  }
}

void ViewScanKey(uint8_t scan) {
  if (scan == DEV_SCAN_F1) {
    WID_HELP();
    return;
  }
  if (scan == DEV_SCAN_WHEELUP || scan == DEV_SCAN_WHEELDOWN) {
    // The pointer's place in the client area, in the view's own pixels.
    int16_t mx = 0, my = 0, button = 0;
    DEV_MOUSESTATE(mx, my, button);
    float u = 0, v = 0;
    ScreenToWorld(static_cast<int16_t>(mx - ViewLeft - Border), static_cast<int16_t>(my - ViewTop - Border), u, v);
    ZoomAbout(u, v, scan == DEV_SCAN_WHEELUP);
  }
  const double s = ViewAngleSin, c = ViewAngleCos;
  auto pan = [](uint8_t dir) {
    switch (dir) {
      case 72: ViewCentreV = static_cast<float>(ViewCentreV - static_cast<Wide>(PanStepY) * ViewScaleY); break;
      case 80: ViewCentreV = static_cast<float>(ViewCentreV + static_cast<Wide>(PanStepY) * ViewScaleY); break;
      case 75: ViewCentreU = static_cast<float>(ViewCentreU + static_cast<Wide>(PanStepX) * ViewScaleX); break;
      case 77: ViewCentreU = static_cast<float>(ViewCentreU - static_cast<Wide>(PanStepX) * ViewScaleX); break;
    }
  };
  auto turn = [s, c](uint8_t dir) {
    switch (dir) {
      case 72: RotateView(1, -s, c); break;
      case 80: RotateView(1, s, c); break;
      case 75: RotateView(2, s, c); break;
      case 77: RotateView(2, -s, c); break;
    }
  };
  // Ctrl-arrows as the plain arrow they go with.
  uint8_t ctrlDir = 0;
  switch (scan) {
    case 141: ctrlDir = 72; break;
    case 145: ctrlDir = 80; break;
    case 115: ctrlDir = 75; break;
    case 116: ctrlDir = 77; break;
  }
  switch (scan) {
    case 81:
      // Zooming out stops short of the float range: an infinite scale would
      // turn every picked point into NaN.
      if (ViewScaleX < kLargestScale && ViewScaleY < kLargestScale) {
        ViewScaleX = static_cast<float>(static_cast<Wide>(ViewScaleX) * 1.5L);
        ViewScaleY = static_cast<float>(static_cast<Wide>(ViewScaleY) * 1.5L);
      }
      break;
    case 73:
      if (ViewScaleX > 0.000001f) {
        ViewScaleX = static_cast<float>(static_cast<Wide>(ViewScaleX) / 1.5L);
        ViewScaleY = static_cast<float>(static_cast<Wide>(ViewScaleY) / 1.5L);
      }
      break;
    case 72:
    case 80:
    case 75:
    case 77:
      if (RotateMode == 0)
        pan(scan);
      else
        turn(scan);
      break;
    case 141:
    case 145:
    case 115:
    case 116:
      if (RotateMode == 0)
        turn(ctrlDir);
      else
        pan(ctrlDir);
      break;
    case 152:
    case 155: RotateView(3, s, c); break;
    case 157:
    case 160: RotateView(3, -s, c); break;
  }
  StoreView(2, CurrentWindow);
  Redraw();
}

// Keeps the sine and cosine so that key presses need no trigonometry, and switches the plain
// arrows to turning.
void SetRotateStep(double radians) {
  ViewAngleSin = std::sin(radians);
  ViewAngleCos = std::cos(radians);
  RotateMode = 1;
}

// ---- interactive commands -----------------------------------------------------------------

void ShowViewThumbnails(int16_t kind) {
  for (int16_t i = 1; i <= 9; ++i) {
    // Nine places 70 pixels apart, from x = 20 to x = 580.
    const int16_t x = static_cast<int16_t>(70 * i - 50);
    DrawText(std::string(1, static_cast<char>('0' + i)), x, 18, 7, 14);
    ViewRecord saved;
    // RecallView overwrites the live view so that the icon can be drawn with it, hence the save
    // and restore on each pass. LoadView brings back scale and centre exactly; the loop after it
    // puts back the unrounded rotation.
    SaveView(saved);
    double rotation[3][3];  // kept at full precision, not through the float record
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rotation[r][c] = ViewRotation[r][c];
    RecallView(kind, i);
    DrawAxesIcon(x, 30, 12);
    LoadView(saved);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) ViewRotation[r][c] = rotation[r][c];
  }
}

namespace {

// The prompt of a view dialog with the thumbnails of one kind of view, and
// the key answering it; a repaint during the wait shows both again.
uint8_t ViewDialog(const std::string& prompt, int16_t kind) {
  auto draw = [&] {
    ClearStatusArea();
    DrawText(prompt, 1, 8, 7, 7);
    ShowViewThumbnails(kind);
  };
  draw();
  // Declared after draw, so it is destroyed before it, and it stays in force until DialogKey has
  // returned.
  RepaintLayer shown(draw);
  return DialogKey();
}

}  // namespace

void RecallViewDialog() {
  const uint8_t key = ViewDialog(std::string("Вызвать вид (0-Стандартный, 1...9) :"_cp), 1);
  // 0 leads to a second prompt for the standard views. A key other than a digit, in either prompt,
  // leaves the view unchanged.
  if (key == '0') {
    const uint8_t k2 = ViewDialog(std::string("Вызвать стандартный вид (1...9) :"_cp), 0);
    if (k2 >= '1' && k2 <= '9') RecallView(0, static_cast<int16_t>(k2 - '0'));
  } else if (key >= '1' && key <= '9') {
    RecallView(1, static_cast<int16_t>(key - '0'));
  }
  StoreView(2, CurrentWindow);
  SelectViewInterior();
}

void StoreViewDialog() {
  // '3' becomes 3, while Esc (27) becomes -21 and an extended key -48, both of which StoreView
  // ignores.
  const int16_t n = static_cast<int16_t>(ViewDialog(std::string("Запомнить вид (1...9) :"_cp), 1) - '0');
  StoreView(1, n);
  StoreView(2, n);
  SelectViewInterior();
}

void SetDepth() {
  float depth = UcsDepth;
  int16_t result = 0;
  InputReal(std::string("Глубина ="_cp), depth, result);
  // Input went into a local copy, so a cancelled prompt leaves plane and grid untouched.
  if (result == -1) return;
  // The erasing pass runs while the old depth and origin are still in force; the new grid is drawn
  // only after both have changed.
  DrawGrid(0);
  UcsDepth = depth;
  // Puts the origin at the foot of the normal from the world origin, which keeps it in agreement
  // with UcsDepth: normal (0,0,1) and depth 5 give (0,0,5). A sideways shift of the earlier origin
  // is lost.
  for (int j = 0; j < 3; ++j) UcsOrigin[j] = static_cast<float>(static_cast<Wide>(UcsDepth) * UcsAxes[2][j]);
  // GetPoint starts at LastPoint, so the point is carried over to the moved plane.
  ProjectOntoPlane(LastPoint[0], LastPoint[1], LastPoint[2]);
  DrawGrid(15);
}

void AlignPlaneToView() {
  // User x and y now run to the right and up on the screen, and the normal is the viewing
  // direction, so l in ScreenToUser becomes 1. The plane keeps these axes when the view is turned
  // later.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) UcsAxes[i][j] = ViewRotation[i][j];
  UcsOrigin[0] = UcsOrigin[1] = UcsOrigin[2] = 0;
  UcsDepth = 0;
  // Must follow the new axes and origin, which ProjectOntoPlane reads.
  ProjectOntoPlane(LastPoint[0], LastPoint[1], LastPoint[2]);
  Redraw();
}
