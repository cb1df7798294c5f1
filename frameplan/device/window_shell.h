// The window shell: the one window, its paint hook, the 64-code key queue
// fed by window events, the key-down translation into 0 + scan-code pairs,
// and the mouse state of the last mouse event. Events are handled only
// inside WND_PUMP and WND_READKEY.
#pragma once

#include <cstdint>
#include <string>

// Key queue: entry 0 is the oldest.
extern uint8_t WND_KEYBUF[64];
extern int16_t WND_KEYCOUNT;

// One row of the key-down translation.
struct WndKeyRow {
  uint8_t key;   // virtual-key code: Left 37, Up 38, Right 39, Down 40, PgUp 33, PgDn 34, End 35, Home 36
  uint8_t ctrl;  // 1 = Ctrl must be down, 0 = must be up
  uint8_t shift;
  uint8_t code;  // scan code queued after a 0
};
extern const WndKeyRow WND_KEYMAP[18];

// Virtual-key codes used by the keymap and by the backends.
enum : uint8_t {
  VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
  VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
  VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112
};

// Mouse state of the last mouse event (client coordinates); button 0 after a
// movement, 1 after a left press, 2 after a right press.
extern int16_t WND_MOUSEX, WND_MOUSEY, WND_MOUSEBUTTON;

// Paint hook; does nothing until the application sets it.
extern void (*WND_PAINT)();

// Client rectangle shared with the screen device: refreshed from the window
// by the device, set to the repainted area by a paint.
extern int16_t WND_CLIENTLEFT, WND_CLIENTTOP, WND_CLIENTRIGHT, WND_CLIENTBOTTOM;

// Window title (UTF-8, for the window system).
extern std::string WND_TITLE;

// The close prompt. A close request of the window is answered at the next
// pump (inside whatever key wait or keyboard poll the program is in) by
// this hook: true ends the program, false goes on and the window is
// painted again. The program's own prompt draws the question in the window
// and reads its answer key; until one is installed the answer is the next
// key: Y, y, 1 or Enter mean yes. A close request during the prompt is
// the same question and is not asked twice.
extern bool (*WND_ASKCLOSE)();

// Show mode: true = show maximised (set by DEV_START).
extern bool WND_SHOWMAXIMISED;

void WND_REGISTER();          // module start: paint hook to the empty procedure, queue and mouse state cleared
void WND_CREATE();            // creates and shows the window once, paints it once
bool WND_PUMP();              // handles pending events; true when a key code waits
uint8_t WND_READKEY();        // waits for a key code and takes it from the queue
void WND_PUTKEY(uint8_t code);  // appends a code; a full queue drops its oldest
void WND_GETCURSOR(int16_t& x, int16_t& y, int16_t& button);  // pointer now (client coords), last button
void WND_SETCURSOR(int16_t x, int16_t y);                      // moves the pointer (client coords)
[[noreturn]] void WND_EXIT(); // destroys the window if created, ends the program with exit code 0
                              // (std::exit, so atexit handlers run)

// Event handlers, called by the backends while pumping.
void WND_KEYDOWN(uint8_t virtualKey, bool ctrl, bool shift);  // keymap translation
void WND_CHAR(uint8_t code);                                  // character event
void WND_MOUSEMOVE(int16_t x, int16_t y);
void WND_BUTTONDOWN(int16_t button, int16_t x, int16_t y);    // 1 left (queues 32), 2 right (queues 13)
void WND_WHEEL(int16_t notches);  // > 0 away from the user: 0 DEV_SCAN_WHEELUP per notch (at most 8); < 0: DEV_SCAN_WHEELDOWN
void WND_CLOSEREQUEST();                                       // the window is asked to close
void WND_PAINTNOW(int16_t width, int16_t height);             // paint event for the whole client area

// Pointer position as the shell knows it (client coordinates), kept by the
// backends from mouse motion and warps.
extern int16_t WND_POINTERX, WND_POINTERY;

// True once WND_CREATE has run.
extern bool WND_CREATED;

// Hang-up, SIGTERM and SIGINT while the window is open: WND_CATCHENDSIGNALS
// installs handlers that only note the signal, and the next WND_PUMP (every
// key wait and poll goes through it) hands it to WND_ENDSIGNALLED, which must
// end the program. Without a hook set, the program ends by the same signal.
void WND_CATCHENDSIGNALS();
extern void (*WND_ENDSIGNALLED)(int signal);
