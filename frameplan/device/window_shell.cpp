#include "frameplan/device/window_shell.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "frameplan/device/backend.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/surface.h"

uint8_t WND_KEYBUF[64];
int16_t WND_KEYCOUNT = 0;
int16_t WND_MOUSEX = 0, WND_MOUSEY = 0, WND_MOUSEBUTTON = 0;
int16_t WND_POINTERX = 0, WND_POINTERY = 0;
int16_t WND_CLIENTLEFT = 0, WND_CLIENTTOP = 0, WND_CLIENTRIGHT = 0, WND_CLIENTBOTTOM = 0;
std::string WND_TITLE;
bool WND_SHOWMAXIMISED = false;
bool WND_CREATED = false;

// Kept and given back around the close prompt (dev_table.cpp).
void DEV_KEEPDRAWING();
void DEV_GIVEBACKDRAWING();

namespace {
void paintNothing() {}

volatile std::sig_atomic_t endSignal = 0;

// A second signal while the first still waits for the next pump ends the
// program at once (a program that no longer pumps can still be stopped).
void noteEndSignal(int sig) {
  if (endSignal != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  endSignal = sig;
}

void endBySignal(int sig) {
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

bool closePending = false;
bool askingClose = false;

// Without the program's prompt the next key is the answer.
bool answerWithNextKey() {
  const uint8_t k = WND_READKEY();
  return k == 'Y' || k == 'y' || k == '1' || k == 13;
}

void askClose() {
  closePending = false;
  askingClose = true;
  DEV_KEEPDRAWING();
  const bool yes = WND_ASKCLOSE();
  askingClose = false;
  if (yes) WND_EXIT();
  // The question has covered part of the picture.
  WND_PAINTNOW(SCREEN_SURFACE.width, SCREEN_SURFACE.height);
  DEV_GIVEBACKDRAWING();
  WND_BACKEND->present();
}
}  // namespace

void (*WND_ENDSIGNALLED)(int signal) = endBySignal;

void WND_CATCHENDSIGNALS() {
  struct sigaction sa {};
  sa.sa_handler = noteEndSignal;
  sigemptyset(&sa.sa_mask);
  // A signal the program was started to ignore (nohup, a background job)
  // stays ignored.
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

void (*WND_PAINT)() = paintNothing;
bool (*WND_ASKCLOSE)() = answerWithNextKey;

// Cursor and paging keys become 0 + the scan code of the old keyboard
// interface; the first row whose key, Ctrl and Shift all match wins.
const WndKeyRow WND_KEYMAP[18] = {
    {VK_LEFT, 0, 0, 75},   {VK_RIGHT, 0, 0, 77}, {VK_UP, 0, 0, 72},    {VK_DOWN, 0, 0, 80},
    {VK_LEFT, 1, 0, 115},  {VK_RIGHT, 1, 0, 116}, {VK_UP, 1, 0, 141},  {VK_DOWN, 1, 0, 145},
    {VK_LEFT, 0, 1, 155},  {VK_RIGHT, 0, 1, 157}, {VK_UP, 0, 1, 152},  {VK_DOWN, 0, 1, 160},
    {VK_PRIOR, 0, 0, 73},  {VK_NEXT, 0, 0, 81},   {VK_HOME, 0, 0, 71}, {VK_END, 0, 0, 79},
    {VK_HOME, 1, 0, 119},  {VK_END, 1, 0, 117},
};

// Set when a paint changed the current drawing context, so the device can
// restore its own clip afterwards (dev_table.cpp).
void DEV_BEGINPAINT(int16_t width, int16_t height);
void DEV_ENDPAINT();

void WND_REGISTER() {
  WND_PAINT = paintNothing;
  closePending = askingClose = false;
  WND_KEYCOUNT = 0;
  std::memset(WND_KEYBUF, 0, sizeof WND_KEYBUF);
  WND_MOUSEX = WND_MOUSEY = WND_MOUSEBUTTON = 0;
  WND_POINTERX = WND_POINTERY = 0;
}

void WND_CREATE() {
  if (WND_CREATED) return;
  WND_BACKEND->create();
  WND_CREATED = true;
  // The window has been painted once when creation returns.
  WND_PAINTNOW(SCREEN_SURFACE.width, SCREEN_SURFACE.height);
  WND_BACKEND->present();
}

void WND_PUTKEY(uint8_t code) {
  if (WND_KEYCOUNT < 64) {
    WND_KEYBUF[WND_KEYCOUNT++] = code;
    return;
  }
  std::memmove(WND_KEYBUF, WND_KEYBUF + 1, 63);
  WND_KEYBUF[63] = code;
}

bool WND_PUMP() {
  if (!WND_CREATED) return WND_KEYCOUNT > 0;
  WND_BACKEND->pump();
  WND_BACKEND->present();
  if (const int sig = endSignal; sig != 0) {
    endSignal = 0;
    WND_ENDSIGNALLED(sig);
    endBySignal(sig);  // the hook did not end the program
  }
  if (closePending && !askingClose) askClose();
  if (WND_KEYCOUNT > 0) return true;
  WND_BACKEND->idle();
  return WND_KEYCOUNT > 0;
}

uint8_t WND_READKEY() {
  // Blocks on the window system between pumps instead of spinning.
  while (!WND_PUMP()) WND_BACKEND->wait();
  uint8_t code = WND_KEYBUF[0];
  --WND_KEYCOUNT;
  std::memmove(WND_KEYBUF, WND_KEYBUF + 1, static_cast<size_t>(WND_KEYCOUNT));
  return code;
}

void WND_GETCURSOR(int16_t& x, int16_t& y, int16_t& button) {
  x = WND_POINTERX;
  y = WND_POINTERY;
  button = WND_MOUSEBUTTON;
}

void WND_SETCURSOR(int16_t x, int16_t y) {
  WND_POINTERX = x;
  WND_POINTERY = y;
  if (WND_CREATED) WND_BACKEND->setCursor(x, y);
}

void WND_EXIT() {
  if (WND_CREATED) {
    WND_BACKEND->destroy();
    WND_CREATED = false;
  }
  std::exit(0);
}

void WND_KEYDOWN(uint8_t virtualKey, bool ctrl, bool shift) {
  for (const WndKeyRow& row : WND_KEYMAP) {
    if (row.key == virtualKey && (row.ctrl != 0) == ctrl && (row.shift != 0) == shift) {
      WND_PUTKEY(0);
      WND_PUTKEY(row.code);
      return;
    }
  }
  if (virtualKey == VK_F1 && !ctrl && !shift) {
    WND_PUTKEY(0);
    WND_PUTKEY(DEV_SCAN_F1);
  }
}

void WND_WHEEL(int16_t notches) {
  // A flick of the wheel is many notches; a few zoom steps are enough, and
  // the queue keeps room for the keys typed with it.
  int n = notches < 0 ? -notches : notches;
  if (n > 8) n = 8;
  for (int i = 0; i < n; ++i) {
    WND_PUTKEY(0);
    WND_PUTKEY(notches > 0 ? DEV_SCAN_WHEELUP : DEV_SCAN_WHEELDOWN);
  }
}

void WND_CHAR(uint8_t code) { WND_PUTKEY(code); }

void WND_MOUSEMOVE(int16_t x, int16_t y) {
  WND_MOUSEX = x;
  WND_MOUSEY = y;
  WND_MOUSEBUTTON = 0;
  WND_POINTERX = x;
  WND_POINTERY = y;
}

void WND_BUTTONDOWN(int16_t button, int16_t x, int16_t y) {
  WND_MOUSEX = x;
  WND_MOUSEY = y;
  WND_POINTERX = x;
  WND_POINTERY = y;
  WND_MOUSEBUTTON = button;
  WND_PUTKEY(button == 1 ? 32 : 13);
}

void WND_CLOSEREQUEST() {
  if (!askingClose) closePending = true;
}

void WND_PAINTNOW(int16_t width, int16_t height) {
  WND_CLIENTLEFT = 0;
  WND_CLIENTTOP = 0;
  WND_CLIENTRIGHT = width;
  WND_CLIENTBOTTOM = height;
  DEV_BEGINPAINT(width, height);
  WND_PAINT();
  DEV_ENDPAINT();
}
