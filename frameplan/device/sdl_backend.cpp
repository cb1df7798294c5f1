#include "frameplan/device/sdl_backend.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"

namespace {

SDL_Window* window = nullptr;
bool sizePending = false;
bool exposed = false;
bool lastPumpHadEvents = false;
bool lastPresentDrew = false;
uint32_t quietSince = 0, lastIdle = 0;
uint32_t lastPresentAt = 0;
// Modifier state of the latest key event taken from the queue: the state in
// which the following text was typed, even when the keys have changed since
// (text typed ahead while the program was busy is not lost to a Ctrl that is
// held by the time the queue is read).
uint16_t keyEventMod = KMOD_NONE;

int16_t clamp16(int v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "frameplan: %s\n", what);
  std::exit(DEV_EXIT_NO_DISPLAY);
}

void syncSurfaceToWindow() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  resizeSurface(clamp16(w), clamp16(h));
}

const char* noDisplay =
    "no display to open the window on (DISPLAY is not set); run it in a graphical "
    "session, or use --script FILE for a run without a window";

bool isSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

void sdlCreate() {
  // Without any display named there is nothing to open; say so plainly
  // before SDL probes its drivers and prints messages of its own.
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) fatal(noDisplay);
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the window shell handles SIGTERM and SIGINT
  // The window's class is the program's name whichever of its two files
  // opened it (frameplan hands a window over to frameplan-window); a class
  // the user set is kept.
  setenv("SDL_VIDEO_X11_WMCLASS", "frameplan", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "frameplan", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::string msg = std::string("cannot open the window: ") + SDL_GetError();
    fatal(msg.c_str());
  }
  // SDL falls back to an invisible driver when the display cannot be used.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !isSet("SDL_VIDEODRIVER")) {
    SDL_Quit();
    std::string msg = std::string("no display to open the window on (cannot use DISPLAY=") +
                      (isSet("DISPLAY") ? std::getenv("DISPLAY") : "") +
                      "); run it in a graphical session, or use --script FILE for a run without a window";
    fatal(msg.c_str());
  }
  window = SDL_CreateWindow(WND_TITLE.c_str(), 0, 0, 639, 479, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window) {
    std::string msg = std::string("cannot create the window: ") + SDL_GetError();
    SDL_Quit();
    fatal(msg.c_str());
  }
  SDL_ShowWindow(window);
  if (WND_SHOWMAXIMISED) {
    SDL_MaximizeWindow(window);
    // A window manager maximises asynchronously; without one nothing
    // happens, and the window is made as large as the usable screen.
    int w = 639, h = 479;
    for (uint32_t start = SDL_GetTicks(); SDL_GetTicks() - start < 300;) {
      SDL_PumpEvents();
      SDL_GetWindowSize(window, &w, &h);
      if (w != 639 || h != 479) break;
      SDL_Delay(10);
    }
    if (w == 639 && h == 479) {
      SDL_Rect usable;
      if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) == 0) {
        SDL_SetWindowPosition(window, usable.x, usable.y);
        SDL_SetWindowSize(window, usable.w, usable.h);
        SDL_PumpEvents();
      }
    }
  }
  SDL_StartTextInput();
  syncSurfaceToWindow();
}

void presentNow() {
  if (!window) return;
  if (!SCREEN_SURFACE.changed && !exposed) return;
  exposed = false;
  SCREEN_SURFACE.changed = false;
  lastPresentAt = SDL_GetTicks();
  SDL_Surface* dst = SDL_GetWindowSurface(window);
  if (!dst || SCREEN_SURFACE.width <= 0 || SCREEN_SURFACE.height <= 0) return;
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(SCREEN_SURFACE.rgb.data(), SCREEN_SURFACE.width,
                                                        SCREEN_SURFACE.height, 24, SCREEN_SURFACE.width * 3,
                                                        SDL_PIXELFORMAT_RGB24);
  if (!src) return;
  SDL_BlitSurface(src, nullptr, dst, nullptr);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(window);
}

// After every pump; at most about 60 times a second, so an operation that
// polls the keyboard between many small drawing steps is not slowed down by
// copying the whole picture each time. Before any wait the picture is shown
// at once (sdlWait, sdlIdle, sdlDelay).
void sdlPresent() {
  lastPresentDrew = SCREEN_SURFACE.changed;
  if (!exposed && SDL_GetTicks() - lastPresentAt < 16) return;
  presentNow();
}

void keyDown(const SDL_KeyboardEvent& k) {
  const uint16_t mod = k.keysym.mod;
  if (mod & KMOD_ALT) return;  // Alt combinations never reach the queue
  const bool ctrl = (mod & KMOD_CTRL) != 0, shift = (mod & KMOD_SHIFT) != 0;
  switch (k.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: WND_PUTKEY(13); return;
    case SDLK_ESCAPE: WND_PUTKEY(27); return;
    case SDLK_BACKSPACE: WND_PUTKEY(8); return;
    case SDLK_TAB: WND_PUTKEY(9); return;
    case SDLK_LEFT: WND_KEYDOWN(VK_LEFT, ctrl, shift); return;
    case SDLK_RIGHT: WND_KEYDOWN(VK_RIGHT, ctrl, shift); return;
    case SDLK_UP: WND_KEYDOWN(VK_UP, ctrl, shift); return;
    case SDLK_DOWN: WND_KEYDOWN(VK_DOWN, ctrl, shift); return;
    case SDLK_PAGEUP: WND_KEYDOWN(VK_PRIOR, ctrl, shift); return;
    case SDLK_PAGEDOWN: WND_KEYDOWN(VK_NEXT, ctrl, shift); return;
    case SDLK_HOME: WND_KEYDOWN(VK_HOME, ctrl, shift); return;
    case SDLK_END: WND_KEYDOWN(VK_END, ctrl, shift); return;
    case SDLK_F1: WND_KEYDOWN(VK_F1, ctrl, shift); return;
    default: break;
  }
  // The keypad's cursor keys when Num Lock is off.
  if (!(mod & KMOD_NUM)) {
    static constexpr struct {
      SDL_Keycode sym;
      uint8_t vk;
    } kPad[] = {{SDLK_KP_4, VK_LEFT}, {SDLK_KP_6, VK_RIGHT}, {SDLK_KP_8, VK_UP},   {SDLK_KP_2, VK_DOWN},
                {SDLK_KP_9, VK_PRIOR}, {SDLK_KP_3, VK_NEXT},  {SDLK_KP_7, VK_HOME}, {SDLK_KP_1, VK_END}};
    for (const auto& p : kPad)
      if (k.keysym.sym == p.sym) {
        WND_KEYDOWN(p.vk, ctrl, shift);
        return;
      }
  }
  // Ctrl with a letter gives 1..26: the letter of the active Latin layout
  // (Ctrl+A is 1 on an AZERTY keyboard too), and on a layout without Latin
  // letters (Russian) the Latin letter of the same key.
  if (!ctrl) return;
  const SDL_Keycode sym = k.keysym.sym;
  // Ctrl+Space is still the blank (it gives no text event).
  if (sym == SDLK_SPACE) {
    WND_PUTKEY(32);
    return;
  }
  const SDL_Scancode sc = k.keysym.scancode;
  if (sym >= SDLK_a && sym <= SDLK_z)
    WND_PUTKEY(static_cast<uint8_t>(sym - SDLK_a + 1));
  else if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    WND_PUTKEY(static_cast<uint8_t>(sc - SDL_SCANCODE_A + 1));
}

void textInput(const char* utf8) {
  if (keyEventMod & (KMOD_LALT | KMOD_CTRL)) return;
  std::string_view s = utf8;
  for (size_t i = 0; i < s.size();) {
    int code = cp866::fromUnicode(cp866::decodeUtf8(s, i));
    if (code > 0) WND_CHAR(static_cast<uint8_t>(code));
  }
}

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:  // a signal to end (SIGTERM, SIGINT)
      WND_EXIT();
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: sizePending = true; break;
        case SDL_WINDOWEVENT_EXPOSED: exposed = true; break;
        case SDL_WINDOWEVENT_CLOSE: WND_CLOSEREQUEST(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      keyEventMod = e.key.keysym.mod;
      keyDown(e.key);
      break;
    case SDL_KEYUP: keyEventMod = e.key.keysym.mod; break;
    case SDL_TEXTINPUT: textInput(e.text.text); break;
    case SDL_MOUSEMOTION: WND_MOUSEMOVE(clamp16(e.motion.x), clamp16(e.motion.y)); break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) WND_BUTTONDOWN(1, clamp16(e.button.x), clamp16(e.button.y));
      else if (e.button.button == SDL_BUTTON_RIGHT) WND_BUTTONDOWN(2, clamp16(e.button.x), clamp16(e.button.y));
      break;
    case SDL_MOUSEWHEEL: {
      // A "natural" scrolling device reports the other way round.
      const int32_t y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      WND_WHEEL(clamp16(y));
      break;
    }
    default: break;
  }
}

void sdlPump() {
  SDL_Event e;
  lastPumpHadEvents = false;
  while (SDL_PollEvent(&e)) {
    lastPumpHadEvents = true;
    handle(e);
  }
  if (sizePending) {
    // Several size changes in one burst give one repaint.
    sizePending = false;
    syncSurfaceToWindow();
    WND_PAINTNOW(SCREEN_SURFACE.width, SCREEN_SURFACE.height);
    exposed = true;
  }
}

void sdlWait() {
  presentNow();
  SDL_WaitEventTimeout(nullptr, 100);
}

// A loop that only polls the keyboard (the cursor loop waiting for the mouse
// or a key) rests on the window system once it has been quiet for a while,
// so it does not burn a core. Quiet means: no event, nothing drawn, and the
// polls come close together. A long operation that polls between its steps
// and shows its progress (the analysis) is not slowed down, nor is one that
// polls now and then.
void sdlIdle() {
  uint32_t now = SDL_GetTicks();
  if (lastPumpHadEvents || lastPresentDrew || now - lastIdle > 50) quietSince = now;
  lastIdle = now;
  if (now - quietSince > 100) {
    presentNow();
    SDL_WaitEventTimeout(nullptr, 10);
    lastIdle = SDL_GetTicks();
  }
}

void sdlSetCursor(int16_t x, int16_t y) {
  if (window) SDL_WarpMouseInWindow(window, x, y);
}

void sdlConfine(bool on, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (!window) return;
  if (on) {
    SDL_Rect r{left, top, right - left, bottom - top};
    if (r.w < 1) r.w = 1;
    if (r.h < 1) r.h = 1;
    SDL_SetWindowMouseRect(window, &r);
  } else {
    SDL_SetWindowMouseRect(window, nullptr);
  }
}

void sdlShowPointer(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void sdlDelay(int16_t ms) {
  presentNow();
  SDL_Delay(static_cast<uint32_t>(ms));
}

// The program ends right after this. SDL_Quit is not called: it would unload
// the X libraries it loaded, and the process exit closes the display anyway.
void sdlDestroy() {
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
}

}  // namespace

const WndBackend SDL_BACKEND = {sdlCreate, sdlPump, sdlWait, sdlIdle, sdlPresent,
                                sdlSetCursor, sdlConfine, sdlShowPointer, sdlDelay, sdlDestroy};

// The module's entry: the program finds the table by this name.
extern "C" __attribute__((visibility("default"))) const WndBackend* frameplan_window_backend(int abi) {
  return abi == WND_BACKEND_ABI ? &SDL_BACKEND : nullptr;
}
