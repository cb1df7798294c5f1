/*
 * Turns log records into eight-sided prisms and holds the camera that places them. Vertices are
 * computed here from the global rotation, centre and scale and sent through the GL table, which
 * must be loaded first. Fitting builds the same prisms as drawing, measures them with a neutral
 * centre and scale, and then sets both; turning changes only the rotation. VIEW_INIT resets the
 * camera, so fits and turns have to follow it. The model file is read anew for each draw and each
 * fit.
 */
#include "houseview/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "houseview/gl_api.h"

// All zeros until resetCamera runs; before that VIEW_POINT sends every point to the same place.
double VIEW_ROT[3][3];
Vec3 VIEW_CENTRE;
float VIEW_SCALE = 0.001f;
double TURN_SIN = 0.25881904736704425;
double TURN_COS = 0.965925825682291;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSides = 8;

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The first rim point of a log and everything its rim is built from
// (steps shared by the drawing and the fitting).
struct Prism {
  Vec3 P1, P2, D, u, Q;
  float step;
};

// The end points go through the camera, but the radius needs only the scale, since a rotation
// keeps lengths.
Prism prismStart(const Vec3& p1, const Vec3& p2, float r, int n) {
  Prism m;
  m.P1 = VIEW_POINT(p1);
  m.P2 = VIEW_POINT(p2);
  m.D = m.P2 - m.P1;
  float rs = r * VIEW_SCALE;
  Vec3 a = normalise(m.D);
  // The cross product with the x axis gives a direction square to the log. It vanishes for a log
  // along view x, and the y axis is taken instead. A log of length zero leaves u zero, so its rim
  // collapses into P1.
  m.u = cross(a, Vec3{1, 0, 0});
  float len = length(m.u);
  if (len == 0)
    m.u = normalise(cross(a, Vec3{0, 1, 0}));
  else
    m.u = Vec3{m.u.x / len, m.u.y / len, m.u.z / len};
  m.step = 2 * kPi / static_cast<float>(n);
  m.Q = m.P1 + m.u * rs;
  return m;
}

// Reads the whole file first, so that a malformed file draws nothing at all.
TbbResult readLogs(const std::string& modelFile, std::vector<LogRecord>& logs) {
  logs.clear();
  return readTbbFile(modelFile, [&](const LogRecord& rec) {
    // Records of other kinds are dropped here, which is why the callers may ignore the result of
    // logAxis.
    if (rec.kind == 1 || rec.kind == 2) logs.push_back(rec);
  });
}

}  // namespace

void resetCamera() {
  // Held in single precision and widened, as the orientation was always stored.
  static const float start[3][3] = {{0.866024971f, 0.5f, 0.0f},
                                    {-0.25f, 0.433012992f, 0.866024971f},
                                    {0.433012992f, -0.75f, 0.5f}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) VIEW_ROT[i][j] = static_cast<double>(start[i][j]);
  VIEW_CENTRE = Vec3{0, 0, 0};
  VIEW_SCALE = 0.001f;
  TURN_SIN = 0.25881904736704425;
  TURN_COS = 0.965925825682291;
}

Vec3 VIEW_POINT(const Vec3& p) {
  // The centre is subtracted after the rotation, so it must be given in rotated, unscaled
  // coordinates. With the start camera (0, 0, 1000) rotates to about (0, 866, 500) and ends at (0,
  // 0.866, 0.5).
  float r[3];
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(VIEW_ROT[i][0] * p.x + VIEW_ROT[i][1] * p.y + VIEW_ROT[i][2] * p.z);
  return Vec3{(r[0] - VIEW_CENTRE.x) * VIEW_SCALE, (r[1] - VIEW_CENTRE.y) * VIEW_SCALE,
              (r[2] - VIEW_CENTRE.z) * VIEW_SCALE};
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(const Vec3& a) { return std::sqrt(dot(a, a)); }

Vec3 normalise(const Vec3& a) {
  float len = length(a);
  return len == 0 ? a : Vec3{a.x / len, a.y / len, a.z / len};
}

Vec3 ROTATE(const Vec3& p, const Vec3& a, const Vec3& b, float theta) {
  // c is the foot of the perpendicular from p to the line, and t the distance that the turn
  // preserves. With the line along +z, a positive theta turns +x toward -y. A point on the line
  // has t = 0 and stays where it is.
  Vec3 d = normalise(b - a);
  Vec3 c = a + d * dot(p - a, d);
  float t = length(p - c);
  Vec3 w = normalise(p - c);
  Vec3 v = cross(w, d);
  return c + (w * std::cos(theta) + v * std::sin(theta)) * t;
}

bool logAxis(const LogRecord& rec, Vec3& p1, Vec3& p2) {
  p1 = Vec3{rec.x, rec.y, rec.z};
  if (rec.kind == 1) {
    p2 = Vec3{rec.x, rec.y + rec.length, rec.z};
  } else if (rec.kind == 2) {
    p2 = Vec3{rec.x + rec.length, rec.y, rec.z};
  } else {
    return false;
  }
  return true;
}

void VIEW_INIT(int w, int h) {
  GL.ClearColor(0.0f, 0.0f, 0.5f, 1.0f);
  GL.Color3f(1.0f, 1.0f, 1.0f);
  GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  GL.Enable(GL_DEPTH_TEST);
  GL.Enable(GL_LIGHTING);
  GL.Enable(GL_LIGHT0);
  static const GLfloat lightPos[4] = {1.0f, 2.0f, 1.0f, 1.0f};
  GL.Lightfv(GL_LIGHT0, GL_POSITION, lightPos);  // model-view still the identity: eye space
  GL.Lightf(GL_LIGHT0, GL_SPOT_EXPONENT, 4.0f);
  // The box set below scales the model-view matrix and with it the normals; this makes OpenGL
  // bring them back to unit length.
  GL.Enable(GL_NORMALIZE);
  // With lighting on, Color3f would have no effect on the logs without this.
  GL.Enable(GL_COLOR_MATERIAL);

  GL.MatrixMode(GL_MODELVIEW);
  GL.LoadIdentity();
  GL.Viewport(0, 0, w, h);
  // The orthographic box goes into the model-view matrix; a degenerate client
  // area (never seen at creation) is taken as square.
  float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The longer side spans -1 to 1 and the shorter one proportionally less, so units are equal in
  // both directions: 640x480 gives y from -0.75 to 0.75.
  if (fw == 0 || fh == 0) {
    GL.Ortho(-1, 1, -1, 1, 3, 10);  // OpenGL refuses a box without width or height
  } else if (std::fabs(fh) > std::fabs(fw)) {
    float f = std::fabs(fw / fh);
    GL.Ortho(-f, f, -1, 1, 3, 10);
  } else {
    float f = std::fabs(fh / fw);
    GL.Ortho(-1, 1, -f, f, 3, 10);
  }
  // Moves the view origin between the planes at 3 and 10, so that view z from -5 to 2 is visible.
  GL.Translatef(0.0f, 0.0f, -5.0f);
  resetCamera();
}

// Only the projection matrix is reset; the box and the shift live in the model-view matrix and
// survive.
void VIEW_RESIZE(int w, int h) {
  GL.Viewport(0, 0, w, h);
  GL.MatrixMode(GL_PROJECTION);
  GL.LoadIdentity();
}

TbbResult VIEW_DRAW(const std::string& modelFile) {
  // Cleared before the file is read, so a failed read leaves the plain background instead of the
  // previous picture.
  GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  std::vector<LogRecord> logs;
  TbbResult res = readLogs(modelFile, logs);
  if (res.ok) {
    for (const LogRecord& rec : logs) {
      Vec3 p1, p2;
      logAxis(rec, p1, p2);
      if (rec.kind == 1)
        GL.Color3f(0.8f, 1.0f, 0.0f);
      else
        GL.Color3f(1.0f, 0.8f, 0.0f);
      LOG_DRAW(p1, p2, rec.radius, kSides);
    }
  }
  GL.Finish();  // single-buffered: nothing to swap
  return res;
}

void LOG_DRAW(const Vec3& p1, const Vec3& p2, float r, int n) {
  Prism m = prismStart(p1, p2, r, n);
  const Vec3 origin{0, 0, 0};
  // Normals are directions and turn about a line through the origin, whereas rim points turn about
  // the log's own axis. With eight sides the step is 45 degrees and this first turn 22.5.
  Vec3 u = ROTATE(m.u, origin, m.D, m.step / 2);  // toward the middle of the first side
  Vec3 Q = m.Q;
  for (int i = 0; i < n; ++i) {
    GL.Normal3f(-u.x, -u.y, -u.z);
    GL.Begin(GL_QUADS);
    GL.Vertex3f(Q.x, Q.y, Q.z);
    Vec3 QD = Q + m.D;
    GL.Vertex3f(QD.x, QD.y, QD.z);
    // The turned point closes this side and opens the next, so neighbouring sides share the same
    // edge values and leave no gap.
    Q = ROTATE(Q, m.P1, m.P2, m.step);
    u = ROTATE(u, origin, m.D, m.step);
    QD = Q + m.D;
    GL.Vertex3f(QD.x, QD.y, QD.z);
    GL.Vertex3f(Q.x, Q.y, Q.z);
    GL.End();
  }
}

TbbResult VIEW_FIT(const std::string& modelFile, int w, int h) {
  const Vec3 keptCentre = VIEW_CENTRE;
  const float keptScale = VIEW_SCALE;
  // With a neutral centre and scale the prisms are measured in the rotated, unscaled space in
  // which VIEW_CENTRE is expressed.
  VIEW_CENTRE = Vec3{0, 0, 0};
  VIEW_SCALE = 1.0f;

  constexpr float inf = std::numeric_limits<float>::infinity();
  // Starts inside out, so the first point sets all the limits.
  Vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  auto take = [&](const Vec3& p) {
    if (p.x < lo.x) lo.x = p.x;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.z > hi.z) hi.z = p.z;
  };
  std::vector<LogRecord> logs;
  TbbResult res = readLogs(modelFile, logs);
  for (const LogRecord& rec : logs) {
    Vec3 p1, p2;
    logAxis(rec, p1, p2);
    Prism m = prismStart(p1, p2, rec.radius, kSides);
    Vec3 Q = m.Q;
    for (int i = 0; i < kSides; ++i) {
      take(Q);
      take(Q + m.D);
      Q = ROTATE(Q, m.P1, m.P2, m.step);
    }
  }

  GL.Viewport(0, 0, w, h);
  float fw = static_cast<float>(w), fh = static_cast<float>(h);
  float ax = 1, ay = 1;
  if (std::fabs(fh) > std::fabs(fw))
    ax = std::fabs(fw / fh);
  else
    ay = std::fabs(fh / fw);
  float fx = (hi.x - lo.x) / ax;
  // The 1.1 leaves a margin in height. For a box 8000 by 6000 at 640x480, ay is 0.75, fx 8000 and
  // fy 8800; the scale 2 / 8800 makes the model about 1.36 high in a visible 1.5.
  float fy = 1.1f * (hi.y - lo.y) / ay;
  float f = fy > fx ? fy : fx;
  // No logs, a box without width and height, or no client area: there is no
  // scale to fit to, so the camera stays as it was.
  if (!res.ok || logs.empty() || !(f > 0) || !std::isfinite(f) || !std::isfinite(2 / f)) {
    VIEW_CENTRE = keptCentre;
    VIEW_SCALE = keptScale;
    return res;
  }
  VIEW_CENTRE = Vec3{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  VIEW_SCALE = 2 / f;
  return res;
}

void VIEW_TURN(int axis, double sigma) {
  // The cosine is the same for both directions, so the sign of sigma alone chooses the way. sigma
  // must be plus or minus TURN_SIN, or the matrix stops being a rotation.
  const double c = TURN_COS;
  double T[3][3];
  if (axis == 1) {
    const double t[3][3] = {{1, 0, 0}, {0, c, -sigma}, {0, sigma, c}};
    std::copy(&t[0][0], &t[0][0] + 9, &T[0][0]);
  } else {
    const double t[3][3] = {{c, 0, -sigma}, {0, 1, 0}, {sigma, 0, c}};
    std::copy(&t[0][0], &t[0][0] + 9, &T[0][0]);
  }
  // Built aside because each new row needs all the old rows of VIEW_ROT. VIEW_CENTRE is not turned
  // along, so an off-origin model shifts on the screen until VIEW_FIT runs again.
  double R[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      R[i][j] = T[i][0] * VIEW_ROT[0][j] + T[i][1] * VIEW_ROT[1][j] + T[i][2] * VIEW_ROT[2][j];
  std::copy(&R[0][0], &R[0][0] + 9, &VIEW_ROT[0][0]);
}
