// The view transform: world -> view plane -> screen, the user coordinate
// system (working plane) in which the cursor moves, and the operations that
// change the view from the keyboard (zoom, pan, rotation, fitting a
// rectangle, standard and stored views).
//
// World points are three 32-bit floats (x, y, z). Screen positions are
// 16-bit pixels relative to the current viewport; a float -> pixel
// conversion rounds to nearest, ties to even, and saturates to int16.
// Rotation matrices are row-major 3 x 3 of doubles, rows 0..2:
//   ViewRotation row 0 = screen x direction, row 1 = screen y (up),
//   row 2 = viewing direction, each in world coordinates.
#pragma once

#include <cstdint>

// ---- state ---------------------------------------------------------------

extern double ViewRotation[3][3];          // identity at start
extern float ViewScaleX, ViewScaleY;       // world units per pixel (1, 1)
extern float ViewCentreU, ViewCentreV;     // view-plane point shown at (ViewCentreX, ViewCentreY)
extern float UcsOrigin[3];                 // user system origin, world coordinates
extern float UcsDepth;                     // working plane offset along the third user axis
extern double UcsAxes[3][3];               // rows: user x, y, z axes in world coordinates
extern float LastPoint[3];                 // last picked point, world coordinates
extern float LastPointU, LastPointV;       // its projection on the view plane
extern int16_t RotateMode;                 // 0: arrows pan, Ctrl-arrows rotate; 1: the other way
extern double ViewAngleSin, ViewAngleCos;  // rotation step (15 degrees at start)
extern int16_t PanStepX, PanStepY;         // pan step in pixels

// One stored view: scales, centre and rotation, all as 32-bit floats.
struct ViewRecord {
  float scaleX, scaleY;
  float centreU, centreV;
  float rotation[3][3];
};
extern ViewRecord StoredViews[10];  // 1..9 used (index 0 unused)
extern ViewRecord WindowViews[8];   // 1..7 used, one per window layout slot

// The nine standard view directions, rows as in ViewRotation (index 0 unused).
extern const float StandardViews[10][3][3];

// Rotation steps of the "," and "<" keys, radians.
inline constexpr double ViewStep15 = 0.2617994;
inline constexpr double ViewStep5 = 0.0872665;

// ---- module start ----------------------------------------------------------

// The view module's own start (at program start, before WID_INIT): installs
// the view hook defaults, the 15 degree rotation step and CurrentWindow = 1,
// and fills the kernel's hook slots so that view keys work in every menu.
void ViewStart();

// ---- pixel conversion --------------------------------------------------------

// Nearest integer, ties to even, saturated to the int16 range (NaN -> 0).
int16_t ScreenRound(long double v);

// ---- mappings ------------------------------------------------------------------

void ViewProject(float x, float y, float z, float& u, float& v);
void ViewUnproject(float u, float v, float w, float& x, float& y, float& z);
void ProjectToScreen(float x, float y, float z, int16_t& sx, int16_t& sy);
// (x, y) taken directly as view-plane (u, v), no rotation.
void WorldToScreen(float x, float y, int16_t& sx, int16_t& sy);
// Screen point -> view-plane (u, v).
void ScreenToWorld(int16_t sx, int16_t sy, float& u, float& v);
void UserToWorld(float x, float y, float z, float& wx, float& wy, float& wz);
void WorldToUser(float wx, float wy, float wz, float& x, float& y, float& z);
void UserToScreen(float x, float y, float z, int16_t& sx, int16_t& sy);
// Moves the world point to its foot on the working plane.
void ProjectOntoPlane(float& x, float& y, float& z);
// The user point under the screen point on the plane where user z == zIn
// (when the view looks along the plane, a point on the screen ray through
// the screen point instead). x, y, z receive user coordinates.
void ScreenToUser(int16_t sx, int16_t sy, float zIn, float& x, float& y, float& z);
// ViewWidth * ViewScaleX.
float ViewWorldWidth();

// ---- drawing in world coordinates (current colour and viewport) ---------------

void MoveToWorld(float x, float y, float z);
void LineToWorld(float x, float y, float z);
// kind 1: diagonal cross, 2: square, anything else: diamond; 2 px half-size.
void MarkerAt(int16_t kind, float x, float y, float z);
void ArrowWorld(float x1, float y1, float z1, float x2, float y2, float z2);
void ExtentStart(float x, float y, float z, float& umin, float& vmin, float& umax, float& vmax);
void ExtentAdd(float x, float y, float z, float& umin, float& vmin, float& umax, float& vmax);

// ---- changing the view ------------------------------------------------------------

void SetWorldWindow(float umin, float vmin, float umax, float vmax);
// axis 1: screen x, 2: screen y, 3: viewing direction.
void RotateView(int16_t axis, double s, double c);
// kind 1, n 1..9: StoredViews; kind 2, n 1..7: WindowViews; else nothing.
void StoreView(int16_t kind, int16_t n);
// kind 0: rotation of StandardViews[n] only; 1: StoredViews; 2: WindowViews.
void RecallView(int16_t kind, int16_t n);
// Zooms in (both scales / 1.5, while ViewScaleX > 0.000001) or out (x 1.5,
// short of the float range) about the view-plane point (u, v): it stays
// where it is on the screen.
void ZoomAbout(float u, float v, bool in);
// Reaction to an extended key (scan code) in a menu: zoom, pan, rotate,
// then store into the current window's slot and redraw. The mouse wheel
// zooms about the pointer; F1 shows the key help (WID_HELP).
void ViewScanKey(uint8_t scan);
// Sets the rotation step (RotateMode 1) for the "," and "<" keys.
void SetRotateStep(double radians);

// ---- interactive commands -----------------------------------------------------------

// The nine thumbnails of kind 0 (standard) or 1 (stored) views in the status area.
void ShowViewThumbnails(int16_t kind);
void RecallViewDialog();   // V
void StoreViewDialog();    // Ctrl-V
void SetDepth();           // G
void AlignPlaneToView();   // E, Ctrl-E
