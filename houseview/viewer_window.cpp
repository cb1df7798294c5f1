#include "houseview/viewer_window.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include "houseview/gl_api.h"
#include "houseview/png_out.h"
#include "houseview/scene.h"
#include "houseview/view_keys.h"

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;

void say(const std::string& text) { std::fprintf(stderr, "houseview: %s\n", text.c_str()); }

// Client area in pixels as OpenGL sees it.
void clientArea(int& w, int& h) { SDL_GL_GetDrawableSize(window, &w, &h); }

#if defined(__SANITIZE_ADDRESS__)
// The leak checker runs at exit, after SDL has unloaded the OpenGL driver;
// it could then not name the driver's libraries, whose own leaks it is told
// to pass over by name. Keep every library loaded so far until the end.
void keepLibrariesLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0] == '/') dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void keepLibrariesLoaded() {}
#endif

// Video subsystem and the OpenGL library, loaded by name.
bool startVideo(bool offscreen, std::string& error) {
  if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("графика не запускается: ") + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!offscreen && driver && std::strcmp(driver, "offscreen") == 0) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked || std::strcmp(asked, "offscreen") != 0) {
      const char* display = SDL_getenv("DISPLAY");
      error = display && *display
                  ? std::string("нет дисплея: дисплей ") + display + " недоступен, окно открыть негде"
                  : std::string("нет дисплея: не задана переменная DISPLAY, окно открыть негде");
      error += "; картинку в файл рисует houseview --render";
      return false;
    }
  }
  if (SDL_GL_LoadLibrary("libGL.so.1") != 0) {
    error = std::string("библиотека OpenGL libGL.so.1 не загружается: ") + SDL_GetError();
    return false;
  }
  return true;
}

void stopVideo() {
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  SDL_GL_UnloadLibrary();
  SDL_Quit();
}

// Creates the window with a single-buffered 24-bit RGB, 32-bit depth
// context; a depth of 24 bits is taken when 32 are refused.
bool createWindow(int w, int h, Uint32 flags, std::string& error) {
  for (int depth : {32, 24}) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    window = SDL_CreateWindow("KLV", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                              flags | SDL_WINDOW_OPENGL);
    if (window && VIEW_SETUP(error)) {
      keepLibrariesLoaded();
      return true;
    }
    if (!window) error = std::string("окно не создаётся: ") + SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
  }
  return false;
}

// Handles one window message; false ends the message loop.
bool dispatch(const SDL_Event& e, const std::string& modelFile, int& exitCode);

// Handles window messages while the window manager sizes the window: up to
// ms milliseconds for a first change of the client area, then until it has
// stayed the same for a tenth of a second. changed: the size did change.
bool settle(const std::string& modelFile, Uint32 ms, bool& changed, int& exitCode) {
  int w, h;
  clientArea(w, h);
  changed = false;
  const Uint32 start = SDL_GetTicks();
  Uint32 lastChange = start;
  for (;;) {
    Uint32 now = SDL_GetTicks();
    if (!changed && SDL_TICKS_PASSED(now, start + ms)) break;
    if (changed && (SDL_TICKS_PASSED(now, lastChange + 100) || SDL_TICKS_PASSED(now, start + ms + 2000))) break;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 20) && !dispatch(e, modelFile, exitCode)) return false;
    int cw, ch;
    clientArea(cw, ch);
    if (cw != w || ch != h) {
      changed = true;
      lastChange = SDL_GetTicks();
      w = cw;
      h = ch;
    }
  }
  return true;
}

bool drawOrFail(const std::string& modelFile, int& exitCode) {
  TbbResult res = VIEW_DRAW(modelFile);
  if (res.ok) return true;
  say(res.message);
  exitCode = EXIT_MODEL_ERROR;
  return false;
}

bool fitOrFail(const std::string& modelFile, int& exitCode) {
  int w, h;
  clientArea(w, h);
  TbbResult res = VIEW_FIT(modelFile, w, h);
  if (res.ok) return true;
  say(res.message);
  exitCode = EXIT_MODEL_ERROR;
  return false;
}

bool dispatch(const SDL_Event& e, const std::string& modelFile, int& exitCode) {
  switch (e.type) {
    case SDL_QUIT:
      exitCode = 0;
      return false;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        exitCode = 0;
        return false;
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        int w, h;
        clientArea(w, h);
        VIEW_RESIZE(w, h);
        return drawOrFail(modelFile, exitCode);  // the content of a resized buffer is gone
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) return drawOrFail(modelFile, exitCode);
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) return drawOrFail(modelFile, exitCode);
      return true;
    case SDL_KEYDOWN: {
      ViewKey key = viewKeyOf(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
      ViewAction act;
      if (e.key.keysym.mod & KMOD_ALT) {
        if (e.key.keysym.sym == SDLK_F4) {  // Alt+F4 closes the window, with or without a window manager
          exitCode = 0;
          return false;
        }
        act = VIEW_SYSKEYDOWN(key);
      } else {
        act = VIEW_KEYDOWN(key, (e.key.keysym.mod & KMOD_CTRL) != 0);
      }
      switch (act) {
        case ViewAction::None: return true;
        case ViewAction::Redraw: return drawOrFail(modelFile, exitCode);
        case ViewAction::FitAndRedraw:
          return fitOrFail(modelFile, exitCode) && drawOrFail(modelFile, exitCode);
        case ViewAction::Quit: exitCode = 0; return false;
        case ViewAction::ShowIrot: {
          const char* text = IROT == 1 ? "IROT=1" : "IROT=0";
          SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, text, text, window);
          return true;
        }
      }
      return true;
    }
    default: return true;
  }
}

}  // namespace

ViewKey viewKeyOf(int32_t sym, int scancode, uint16_t mod) {
  if (!(mod & KMOD_NUM)) {
    switch (sym) {
      case SDLK_KP_4: return ViewKey::Left;
      case SDLK_KP_8: return ViewKey::Up;
      case SDLK_KP_6: return ViewKey::Right;
      case SDLK_KP_2: return ViewKey::Down;
      case SDLK_KP_9: return ViewKey::PageUp;
      case SDLK_KP_3: return ViewKey::PageDown;
      case SDLK_KP_0: return ViewKey::IrotOn;
      case SDLK_KP_PERIOD: return ViewKey::IrotOff;
      default: break;
    }
  }
  switch (sym) {
    case SDLK_LCTRL:
    case SDLK_RCTRL: return ViewKey::Ctrl;
    case SDLK_ESCAPE: return ViewKey::Escape;
    case SDLK_PAGEUP: return ViewKey::PageUp;
    case SDLK_PAGEDOWN: return ViewKey::PageDown;
    case SDLK_LEFT: return ViewKey::Left;
    case SDLK_UP: return ViewKey::Up;
    case SDLK_RIGHT: return ViewKey::Right;
    case SDLK_DOWN: return ViewKey::Down;
    case SDLK_INSERT: return ViewKey::IrotOn;
    case SDLK_DELETE: return ViewKey::IrotOff;
    default: break;
  }
  // B by its place on the keyboard, so that it works with any layout.
  if (scancode == SDL_SCANCODE_B) return ViewKey::Fit;
  return ViewKey::Other;
}

bool VIEW_SETUP(std::string& error) {
  context = SDL_GL_CreateContext(window);
  if (!context) {
    error = std::string("контекст OpenGL не создаётся: ") + SDL_GetError();
    return false;
  }
  if (SDL_GL_MakeCurrent(window, context) != 0) {
    error = std::string("контекст OpenGL не становится текущим: ") + SDL_GetError();
    VIEW_RELEASE();
    return false;
  }
  std::string missing;
  if (!loadGlApi(SDL_GL_GetProcAddress, missing)) {
    error = "в библиотеке OpenGL нет функции " + missing;
    VIEW_RELEASE();
    return false;
  }
  return true;
}

void VIEW_RELEASE() {
  if (!context) return;
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  context = nullptr;
}

int runViewer(const std::string& modelFile) {
  std::string error;
  if (!startVideo(false, error)) {
    say(error);
    SDL_Quit();
    return EXIT_SYSTEM_ERROR;
  }
  // The default size has the proportions of the screen, so the box fixed at
  // creation keeps them when the window is maximised.
  SDL_Rect usable{0, 0, 800, 600};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) usable = {0, 0, 800, 600};
  if (!createWindow(usable.w * 3 / 4, usable.h * 3 / 4, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE, error)) {
    say(error);
    stopVideo();
    return EXIT_SYSTEM_ERROR;
  }
  int exitCode = 0;
  int w, h;
  clientArea(w, h);
  VIEW_INIT(w, h);
  bool running = drawOrFail(modelFile, exitCode);  // the first reading of the model
  if (running) {
    SDL_ShowWindow(window);
    SDL_MaximizeWindow(window);
    bool changed = false;
    running = settle(modelFile, 300, changed, exitCode);
    if (running && !changed) {
      // No window manager to maximise it: take the usable area ourselves.
      SDL_SetWindowPosition(window, usable.x, usable.y);
      SDL_SetWindowSize(window, usable.w, usable.h);
      running = settle(modelFile, 1000, changed, exitCode);
    }
  }
  running = running && fitOrFail(modelFile, exitCode) && drawOrFail(modelFile, exitCode);
  while (running) {
    SDL_Event e;
    if (!SDL_WaitEvent(&e)) {
      say(std::string("ошибка оконной системы: ") + SDL_GetError());
      exitCode = EXIT_SYSTEM_ERROR;
      break;
    }
    running = dispatch(e, modelFile, exitCode);
  }
  // The window, the context and SDL are left for the end of the process to
  // close with the display connection. Taken down here, the window is now
  // and then still sent an event after it is gone, and the X library ends
  // the program with exit code 1 and "BadWindow" instead of the exit code
  // the user chose.
  return exitCode;
}

int renderToPng(const std::string& modelFile, const std::string& pngFile, int width, int height) {
  std::string error;
  // A file that is no model is refused before the graphics start.
  if (TbbResult res = readTbbFile(modelFile, [](const LogRecord&) {}); !res.ok) {
    say(res.message);
    return EXIT_MODEL_ERROR;
  }
  if (!startVideo(true, error) || !createWindow(width, height, SDL_WINDOW_HIDDEN, error)) {
    say(error);
    stopVideo();
    return EXIT_SYSTEM_ERROR;
  }
  int w, h;
  clientArea(w, h);
  VIEW_INIT(w, h);
  VIEW_RESIZE(w, h);
  int exitCode = 0;
  if (!fitOrFail(modelFile, exitCode) || !drawOrFail(modelFile, exitCode)) {
    VIEW_RELEASE();
    stopVideo();
    return exitCode;
  }
  std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 3), topDown(bottomUp.size());
  GL.ReadBuffer(GL_FRONT);
  GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
  GL.ReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  GLenum glError = GL.GetError();
  VIEW_RELEASE();
  stopVideo();
  if (glError != GL_NO_ERROR) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", glError);
    say(std::string("картинка не читается из OpenGL, ошибка ") + code);
    return EXIT_SYSTEM_ERROR;
  }
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y)
    std::memcpy(topDown.data() + y * row, bottomUp.data() + (h - 1 - y) * row, row);
  if (!writePng(pngFile, w, h, topDown.data(), error)) {
    say(error);
    return EXIT_SYSTEM_ERROR;
  }
  return 0;
}
