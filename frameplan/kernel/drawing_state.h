// Shared drawing state of frameplan: the division of the window into the view
// area and the status area, the text metrics derived from the window size, the
// five-colour interface scheme, the attribute indicator, graphics start-up and
// reset, and the few vector routines the frame application uses.
// Everything is drawn through DEV_TABLE; nothing here knows the window system.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// Screen metrics, recomputed by ComputeTextMetrics whenever the screen is laid out.
extern int16_t ScreenWidth;   // client width (DEV_MAXX)
extern int16_t ScreenHeight;  // client height (DEV_MAXY)
extern int16_t CharHeight;    // ScreenHeight div 50 - 2, at least 7
extern int16_t CharWidth;     // 7; 10 when ScreenWidth > 800
extern int16_t LineHeight;    // CharHeight + 6: pitch of one status text line
extern int16_t StatusHeight;  // 4 * (LineHeight + 1): four text lines
extern int16_t ColumnWidth;   // (ScreenWidth - StatusHeight) div 3: one menu column
extern int16_t StatusTop;     // ScreenHeight - StatusHeight
extern int16_t Border;        // 1: inset of the drawable interior inside the view frame

// The view area (window pixels) and the screen point of its centre.
extern int16_t ViewLeft, ViewTop, ViewWidth, ViewHeight;
extern int16_t ViewCentreX;  // ViewWidth div 2 - Border
extern int16_t ViewCentreY;  // ViewHeight div 2 - Border

// Pixel aspect ratio: (172 / ScreenWidth) / (130 / ScreenHeight).
extern float Aspect;

// The interface colour scheme (palette indices).
extern int16_t TextColour;       // 0 coloured, 15 plain
extern int16_t PanelColour;      // 7 coloured, 0 plain; also the colour that erases text
extern int16_t HighlightColour;  // 15 coloured, 9 plain
extern int16_t ShadowColour;     // 0 coloured, 9 plain
extern int16_t FrameColour;      // 7 coloured, 9 plain

// Attributes shown by the indicator in the corner of the view.
extern int16_t CurrentColour;  // current drawing colour, 15 at start
extern int16_t CurrentLevel;   // current level, 0 at start

// Milliseconds (plus 200) the cursor loops wait after a mouse click.
extern int16_t ClickPause;

// Filled by the view layer: sets the world window to centre (0, 0) with one
// world unit per pixel on both axes. Does nothing until filled.
extern void (*InitWorldWindowHook)();

// Module start, the first of all at start-up (before the window exists):
// Border, interaction settings, harmless stubs in every DEV_TABLE slot, the
// stroke font, the default colour scheme.
void KernelStart();
// Module shutdown: releases the font tables.
void KernelStop();
// Fills every DEV_TABLE slot with an operation that does nothing harmful.
void FillDeviceStubs();

void InitGraphics();
void ComputeTextMetrics();
void ResetScreen();
// Selects the view area, clears it to black and draws its thick frame in
// FrameColour, inset pixels in from the top left: 0 for the whole screen's
// view (ResetScreen), 1 for the laid-out window (LayoutScreen).
void ClearAndFrameViewArea(int16_t inset);
void SelectViewArea();
void SelectViewInterior();
void PanelBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ClearStatusArea();
void ShowAttributes();

// A window repaint draws only the picture; what the program shows over it
// while it waits (the status area, the figure of a pick) is drawn again by
// RepaintOverlays, which the paint hook calls after the picture.
//
// The base of it is the status area: the text lines that StatusLine wrote
// since the area was last cleared. A routine that waits with something else
// on the screen holds a RepaintLayer for the time of its wait; the layers are
// drawn after the status lines, the outermost first, so the innermost
// routine's drawing and the device state it leaves (viewport, colour) are
// those it expects when the wait returns.
class RepaintLayer {
 public:
  explicit RepaintLayer(std::function<void()> draw);
  ~RepaintLayer();
  RepaintLayer(const RepaintLayer&) = delete;
  RepaintLayer& operator=(const RepaintLayer&) = delete;

 private:
  friend void RepaintOverlays();
  std::function<void()> draw_;
  RepaintLayer* outer_;
};
void RepaintOverlays();
// Called by StatusLine: remembers line (0..3) of the status area; line 0
// starts the area afresh.
void RememberStatusLine(int16_t line, std::string_view text);
void ToggleColourScheme();
// Recomputes ViewCentreX/ViewCentreY from the view area.
void UpdateViewCentre();

// Vector routines on 32-bit floats.
void Normalize3(float& x, float& y, float& z, float& length);
void UnitVector(float x, float y, float z, float& ux, float& uy, float& uz, float& length);
void Cross3(float a, float b, float c, float d, float e, float f, float& x, float& y, float& z);
// Turns the point P about the axis through A and B by angle (radians).
void TurnAboutAxis(float ax, float ay, float az, float bx, float by, float bz, float angle,
                   float& px, float& py, float& pz);
