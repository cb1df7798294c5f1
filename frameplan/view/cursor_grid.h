// Graphic cursor, grid of dots and picking.
//
// GetPoint is the crosshair on the working plane (user coordinates of the
// view transform) that moves in cursor steps and returns a world point with
// the key that ended the pick; PickScreenPoint is the plain screen crosshair
// used for the corners of a zoom window. The snapping keys (E, K, D, ...)
// are returned to the caller, the point input.
#pragma once

#include <cstdint>

// Grid step as the user gives it; also the unit of the nearest-grid snap (E).
extern float GridStep;
// Spacing of the drawn grid dots.
extern float GridStepX, GridStepY;
// Cursor step as the user gives it, and the distance of one arrow press
// along each user axis.
extern float CursorStep;
extern float CursorStepX, CursorStepY, CursorStepZ;
// Pixels moved by one arrow press in PickScreenPoint, 1..128.
extern int16_t CornerStep;
// The grid is drawn while this is non-zero.
extern int16_t GridFlag;

// Start values: grid and cursor steps 10, corner step 16, grid on.
// Called by the view module's start (InitView).
void InitCursorGrid();

// GridStep = GridStepX = GridStepY = s, then SetCursorStep(s).
void SetGridStep(float s);
// When s > 0: CursorStep and the three axis steps = s; otherwise nothing.
void SetCursorStep(float s);

// Draws (colour != 0, XOR mode) or erases (colour 0, black dots) the grid.
// Stops early, column by column, when a key is waiting.
void DrawGrid(int16_t colour);

// Default of the WID_CURSOR hook: the crosshair through the user point
// (x, y, z) with its stalk to the working plane, XOR, so drawn twice erases.
void DrawCursorCross(float x, float y, float z);

// Coordinate panel of GetPoint at the right end of the status area
// (world coordinates of the user point).
void ShowPointPanel(float x, float y, float z);

// The crosshair pick. Starts at LastPoint (the incoming x, y, z are not
// used); returns the picked world point and the ending key (blank for the
// left button, Enter for the right one). Sets LastPoint.
void GetPoint(float& x, float& y, float& z, uint8_t& key);

// True when the last GetPoint was ended by a press of the left button (a
// click), not by the blank key; both hand back a blank.
extern bool PointByClick;

// Coordinate panel of PickScreenPoint.
void ShowPlanePanel(float x, float y);

// The screen crosshair pick in plane coordinates. key on entry: 'Z' gives
// the rubber-band box anchored at the start point, anything else the full
// crosshair; on return the key that ended the pick.
void PickScreenPoint(float& x, float& y, uint8_t& key);

// Picks two corners of a rectangle, returned ordered (x1 <= x2, y1 <= y2),
// with the key that ended the last pick. Enter, Esc, '[' or ']' at the
// first corner return at once with that key.
void PickWindow(float& x1, float& y1, float& x2, float& y2, uint8_t& key);
