// The scene: the camera held by the program (rotation, centre, scale), the
// drawing of the logs as eight-sided prisms and the fitting to the window.
// Every point is transformed here; OpenGL gets view-space vertices only.
#pragma once

#include <string>

#include "houseview/tbb_file.h"

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Rotation from model space into view space (x right, y up, z to the viewer).
extern double VIEW_ROT[3][3];
// Point of the rotated, unscaled model space placed at the view origin.
extern Vec3 VIEW_CENTRE;
// View units per model unit.
extern float VIEW_SCALE;
// Sine and cosine of the 15 degree turn step.
extern double TURN_SIN;
extern double TURN_COS;

// The start orientation: z up the screen, tilted toward the viewer.
void resetCamera();

// V(p) = (VIEW_ROT * p - VIEW_CENTRE) * VIEW_SCALE.
Vec3 VIEW_POINT(const Vec3& p);

Vec3 cross(const Vec3& a, const Vec3& b);
float length(const Vec3& a);
Vec3 normalise(const Vec3& a);  // a zero vector stays zero

// Turns p about the line from a to b by theta (radians).
Vec3 ROTATE(const Vec3& p, const Vec3& a, const Vec3& b, float theta);

// The axis of a log record: true for kinds 1 (along y) and 2 (along x).
bool logAxis(const LogRecord& rec, Vec3& p1, Vec3& p2);

// Sets the OpenGL state and resets the camera; w, h: client area.
void VIEW_INIT(int w, int h);
// The viewport follows the window; the orthographic box of VIEW_INIT stays.
void VIEW_RESIZE(int w, int h);
// Clears, reads the model file afresh and draws every log. On a read error
// nothing of the model is drawn and the error is returned.
TbbResult VIEW_DRAW(const std::string& modelFile);
// One log as an n-sided prism without end faces, in the current colour.
void LOG_DRAW(const Vec3& p1, const Vec3& p2, float r, int n);
// Centres and scales the model to the client area w x h. A model without
// logs, or whose box has no width and no height, keeps the previous camera.
TbbResult VIEW_FIT(const std::string& modelFile, int w, int h);
// VIEW_ROT := T * VIEW_ROT, a turn about the screen's horizontal (axis 1)
// or vertical (axis 2) axis with the sine sigma and the cosine TURN_COS.
void VIEW_TURN(int axis, double sigma);
