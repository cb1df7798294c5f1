// The device operation table. Everything above the device layer draws and
// reads input only through these slots. The drawing kernel fills every slot
// with a harmless stub at its start; DEV_INSTALL then stores the real
// operations of the active backend (SDL2 window or headless script).
//
// Coordinates are signed 16-bit pixels relative to the current viewport
// unless stated otherwise; colours are palette indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Scan codes queued after a 0 beyond the cursor and paging keys: F1 (the
// key help) and one notch of the mouse wheel, away from the user (zoom in)
// or towards the user (zoom out), about the pointer's last position.
inline constexpr uint8_t DEV_SCAN_F1 = 59;
inline constexpr uint8_t DEV_SCAN_WHEELUP = 200;
inline constexpr uint8_t DEV_SCAN_WHEELDOWN = 201;

struct DevTable {
  uint8_t (*readKey)();                    // DEV_READKEY: waits for the next key code
  uint8_t (*readCmd)();                    // DEV_READCMD: DEV_READKEY folded by DEV_FOLDKEY
  bool (*keyPressed)();                    // DEV_KEYPRESSED: pumps messages; true when a code waits
  bool (*mousePresent)();                  // DEV_MOUSEPRESENT
  void (*mouseEvent)(int16_t& x, int16_t& y, int16_t& button);  // client coords of the last mouse message
  void (*mouseState)(int16_t& x, int16_t& y, int16_t& button);  // pointer now, screen coords
  void (*setMousePos)(int16_t x, int16_t y);                    // screen coords
  void (*showPointer)();
  void (*hidePointer)();
  void (*captureMouse)(int16_t limit);
  void (*releaseMouse)();
  void (*delay)(int16_t ms);
  int16_t (*getColor)();
  void (*setColor)(int16_t index);
  void (*setXor)(int16_t mode);
  void (*setLineStyle)(int16_t style, uint16_t pattern, int16_t thickness);
  void (*setBkground)(uint8_t flag);
  int16_t (*maxX)();
  int16_t (*maxY)();
  void (*setView)(int16_t left, int16_t top, int16_t right, int16_t bottom);  // client coords
  void (*fullView)();
  void (*clearView)();
  void (*moveTo)(int16_t x, int16_t y);
  void (*lineTo)(int16_t x, int16_t y);
  void (*putPixel)(int16_t x, int16_t y, int16_t index);
  void (*line)(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  void (*fillPoly)(int16_t count, const int16_t* vertices);  // count passed negated
  // Directory search for the file chooser. name/ext are the display split
  // (name at most 8 characters, ext at most 4 with its dot, "." when none);
  // attributes is -1 when nothing more was found, 16 for a directory.
  void (*findFirst)(int16_t withDirectories, const std::string& mask, std::string& name,
                    std::string& ext, int16_t& attributes);
  void (*findNext)(std::string& name, std::string& ext, int16_t& attributes);
  // The full file-system name of the entry last returned by findFirst/findNext
  // (the display split may cut it); empty when there is none.
  void (*foundName)(std::string& fullName);
  void (*close)();                          // DEV_CLOSE: closes the window, ends the program (exit 0)
};

extern DevTable DEV_TABLE;

struct DevRgb {
  uint8_t r, g, b;
};
extern DevRgb DEV_PALETTE[144];
// The first 16 colours of the palette as DEV_START sets them.
extern const DevRgb DEV_FIRST_COLOURS[16];

// Latin capital of the same key on the Russian layout (CP866 codes).
uint8_t DEV_FOLDKEY(uint8_t code);

// Float -> screen position: nearest, ties to even; saturates to the int16
// range (NaN gives 0), so a far-away point never overflows.
int16_t DEV_TOPIXEL(double v);

// The pixels a line can still reach, left <= x < right and top <= y <
// bottom in the coordinates DEV_LINETO takes (the viewport's): the clip
// of the drawing context within the surface. False, with nothing set,
// while the drawing operations in DEV_TABLE are not the device's own (a
// stub, or a test's recorder), whose pixels the device does not know.
bool DEV_DRAWABLEBOX(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);

// What the next drawing operations start from: the viewport and the clip
// (absolute pixels, clip right and bottom outside), the pen position, the
// colour in hand, the write mode and the line style. DEV_DRAWINGSTATE
// gives false, with nothing set, like DEV_DRAWABLEBOX.
struct DevDrawingState {
  int32_t vpLeft = 0, vpTop = 0, vpRight = 0, vpBottom = 0;
  int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  int16_t x = 0, y = 0, colour = 0, writeMode = 0, lineStyle = 0;

  bool operator==(const DevDrawingState&) const = default;
};
bool DEV_DRAWINGSTATE(DevDrawingState& state);

// Device start: palette, colour 15, show mode maximised, window title.
// A solid line in copy mode from (x1, y1) to (x2, y2), viewport
// coordinates, in palette colour `colour`.
struct DevSegment {
  int16_t x1, y1, x2, y2, colour;
};
// Draws the segments of `parts` (one part after the other) as setting each
// one's colour and drawing it with DEV_LINE would, in copy mode with a
// solid pen: the same pixels; the pen and the colour in hand are left as
// they were. A long list is drawn by several threads, each over a band of
// rows, every pixel by the segment that would draw it last. False, drawing
// nothing, unless this device is installed in copy mode with a solid pen.
struct DevSegments {
  const DevSegment* first;
  std::size_t count;
};
bool DEV_DRAWSEGMENTS(const DevSegments* parts, std::size_t partCount);

void DEV_START();
// Installation: stores the real operations into DEV_TABLE and creates the window.
void DEV_INSTALL();

// Call-through helpers with the operations' own names.
inline uint8_t DEV_READKEY() { return DEV_TABLE.readKey(); }
inline uint8_t DEV_READCMD() { return DEV_TABLE.readCmd(); }
inline bool DEV_KEYPRESSED() { return DEV_TABLE.keyPressed(); }
inline bool DEV_MOUSEPRESENT() { return DEV_TABLE.mousePresent(); }
inline void DEV_MOUSEEVENT(int16_t& x, int16_t& y, int16_t& b) { DEV_TABLE.mouseEvent(x, y, b); }
inline void DEV_MOUSESTATE(int16_t& x, int16_t& y, int16_t& b) { DEV_TABLE.mouseState(x, y, b); }
inline void DEV_SETMOUSEPOS(int16_t x, int16_t y) { DEV_TABLE.setMousePos(x, y); }
inline void DEV_SHOWPOINTER() { DEV_TABLE.showPointer(); }
inline void DEV_HIDEPOINTER() { DEV_TABLE.hidePointer(); }
inline void DEV_CAPTUREMOUSE(int16_t limit) { DEV_TABLE.captureMouse(limit); }
inline void DEV_RELEASEMOUSE() { DEV_TABLE.releaseMouse(); }
inline void DEV_DELAY(int16_t ms) { DEV_TABLE.delay(ms); }
inline int16_t DEV_GETCOLOR() { return DEV_TABLE.getColor(); }
inline void DEV_SETCOLOR(int16_t i) { DEV_TABLE.setColor(i); }
inline void DEV_SETXOR(int16_t m) { DEV_TABLE.setXor(m); }
inline void DEV_SETLINESTYLE(int16_t s, uint16_t p, int16_t t) { DEV_TABLE.setLineStyle(s, p, t); }
inline void DEV_SETBKGROUND(uint8_t f) { DEV_TABLE.setBkground(f); }
inline int16_t DEV_MAXX() { return DEV_TABLE.maxX(); }
inline int16_t DEV_MAXY() { return DEV_TABLE.maxY(); }
inline void DEV_SETVIEW(int16_t l, int16_t t, int16_t r, int16_t b) { DEV_TABLE.setView(l, t, r, b); }
inline void DEV_FULLVIEW() { DEV_TABLE.fullView(); }
inline void DEV_CLEARVIEW() { DEV_TABLE.clearView(); }
inline void DEV_MOVETO(int16_t x, int16_t y) { DEV_TABLE.moveTo(x, y); }
inline void DEV_LINETO(int16_t x, int16_t y) { DEV_TABLE.lineTo(x, y); }
inline void DEV_PUTPIXEL(int16_t x, int16_t y, int16_t i) { DEV_TABLE.putPixel(x, y, i); }
inline void DEV_LINE(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { DEV_TABLE.line(x1, y1, x2, y2); }
inline void DEV_FILLPOLY(int16_t n, const int16_t* v) { DEV_TABLE.fillPoly(n, v); }
inline void DEV_FINDFIRST(int16_t d, const std::string& m, std::string& n, std::string& e, int16_t& a) {
  DEV_TABLE.findFirst(d, m, n, e, a);
}
inline void DEV_FINDNEXT(std::string& n, std::string& e, int16_t& a) { DEV_TABLE.findNext(n, e, a); }
inline void DEV_FOUNDNAME(std::string& full) { DEV_TABLE.foundName(full); }
inline void DEV_CLOSE() { DEV_TABLE.close(); }
