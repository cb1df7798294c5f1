// View windows: the one-, two- and four-window layouts of the view area,
// the redraw cycle, the view decorations (axes icon, grid), the view hooks
// through which the view layer calls the application, and ViewCommand, the
// dispatcher of the one-key view commands.
#pragma once

#include <cstdint>
#include <string>

// 1: single full window; 2, 3: left and right of the two-window layout;
// 4..7: the four-window layout (4 top left, 5 top right, 6 bottom left,
// 7 bottom right).
extern int16_t CurrentWindow;

// Axes icon drawn by DrawDecorations when non-zero (on at start).
extern int16_t AxesIconOn;

// ---- view hooks ----------------------------------------------------------------
// Defaults (installed by ViewStart): WID_INIT = InitView; WID_RIS, WID_DELLAST
// and WID_GRAN report themselves through MissingHook; WID_DECOR =
// DrawDecorations; WID_CTRLZ and WID_HELP do nothing; WID_CURSOR = DrawCursorCross.
extern void (*WID_INIT)();
extern void (*WID_RIS)();      // draws the whole picture of the current window
extern void (*WID_DELLAST)();  // Ctrl-D
extern void (*WID_DECOR)();    // Ctrl-N
extern void (*WID_CTRLZ)();    // Ctrl-Z
// F1: the key help; on return the window shows again what it showed before.
// Does nothing until the application installs its help.
extern void (*WID_HELP)();
// Extents of the picture as a view-plane rectangle. A hook with nothing to
// report leaves the four outputs untouched; Maximise then keeps the view.
extern void (*WID_GRAN)(float& umin, float& vmin, float& umax, float& vmax);
// Draws (and, called again, erases) the cursor at a point in user coordinates.
extern void (*WID_CURSOR)(float x, float y, float z);

// "Не определена процедура " + name on status line 0, then waits for a key.
void MissingHook(const std::string& name);

// ---- layouts and redraw ----------------------------------------------------------

// View area of window n (1..7) from the layout table; false for other n.
bool WindowLayout(int16_t n, int16_t& left, int16_t& top, int16_t& width, int16_t& height);
void SelectWindow(int16_t n);
void LayoutScreen();
void Redraw();
void DrawDecorations();
void DrawAxesIcon(int16_t x, int16_t y, int16_t length);
void Maximise();

// ---- commands ----------------------------------------------------------------------

// Performs the view command of an ordinary key; keys that are not view
// commands do nothing.
void ViewCommand(uint8_t key);

// The default WID_INIT: graphics start and the view's start values.
void InitView();
