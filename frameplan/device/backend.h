// Choice of the window backend and the operations a backend provides to the
// window shell. The SDL2 window is the default; `--script FILE` selects the
// headless backend, which reads its input from a script (tests/e2e/README.md)
// and never opens a window.
#pragma once

#include <cstdint>
#include <string>

// Exit codes of the device layer besides the normal end (0).
inline constexpr int DEV_EXIT_NO_DISPLAY = 1;     // no display to open the window on
inline constexpr int DEV_EXIT_SCRIPT_ENDED = 3;   // headless script ran out while input was awaited
inline constexpr int DEV_EXIT_BAD_SCRIPT = 4;     // bad device option, unreadable or malformed script
inline constexpr int DEV_EXIT_SNAP_FAILED = 5;    // a snapshot PNG could not be written

// Reads the device options from the command line: `--script FILE` (headless
// backend with that input script) and `--size WxH` (headless surface size,
// default 640x480; only with --script). Other parameters are left alone and
// counted in otherParams (argv[0] not counted). Returns false with a message
// (file name and line number for a script error) when an option is wrong or
// the script cannot be read or parsed; the caller prints it and ends with
// DEV_EXIT_BAD_SCRIPT. Call before DEV_INSTALL.
bool DEV_CONFIGURE(int argc, char** argv, int& otherParams, std::string& error);

// What a backend does for the window shell (window_shell.cpp calls these).
struct WndBackend {
  void (*create)();                         // open the window / surface; size the surface
  void (*pump)();                           // deliver every pending event to the WND_ handlers, no wait
  void (*wait)();                           // block until an event may be pending (short timeout)
  void (*idle)();                           // called by a pump that found nothing: lets a polling loop rest
  void (*present)();                        // show the surface if it changed
  void (*setCursor)(int16_t x, int16_t y);  // warp the pointer (client coordinates)
  void (*confine)(bool on, int16_t left, int16_t top, int16_t right, int16_t bottom);
  void (*showPointer)(bool visible);
  void (*delay)(int16_t ms);                // sleep (window) or advance the virtual clock (headless)
  void (*destroy)();                        // close the window before the program ends
};

// The backend in use; set by DEV_CONFIGURE / HEADLESS_OPEN, the window
// backend loaded on demand otherwise.
extern const WndBackend* WND_BACKEND;

// The SDL2 window backend is the module WND_MODULE_FILE in the program's own
// directory, loaded only when a window is opened, so that batch runs and the
// headless backend never map SDL and the many libraries it pulls in. The
// module exports one C function of this name and type; it returns its table
// when it was built for this layout of WndBackend (WND_BACKEND_ABI), else null.
inline constexpr int WND_BACKEND_ABI = 1;
inline constexpr char WND_MODULE_FILE[] = "libframeplan-sdl.so";
inline constexpr char WND_MODULE_ENTRY[] = "frameplan_window_backend";
extern "C" {
typedef const WndBackend* WndModuleEntry(int abi);
}

// The default backend: its create loads the module through WND_MODULELOADER
// and hands over to it. A module or an SDL library that cannot be loaded
// ends the program with a message and DEV_EXIT_NO_DISPLAY, as a window that
// cannot be opened does.
extern const WndBackend WND_ON_DEMAND;

// Loads the module once and returns its table; null with the reason (file
// and loader message) when it cannot be loaded. Later calls give the same.
// (window_module.cpp: only a dynamically linked program can load it.)
const WndBackend* WND_LOADMODULE(std::string& error);
// The loader WND_ON_DEMAND uses: WND_LOADMODULE in a program that loads
// the module itself, null in one that hands a window over (below).
extern const WndBackend* (*WND_MODULELOADER)(std::string& error);

// A statically linked program starts at once but cannot load the module: it
// names here the program of its own directory that opens its windows (the
// same program, linked dynamically). Null in the program that loads the
// module itself.
extern const char* WND_WINDOWPROGRAM;
// When a window is going to be used (WND_ON_DEMAND still the backend after
// DEV_CONFIGURE) and WND_WINDOWPROGRAM is set, the window program replaces
// this process, with the same arguments, before anything else is done;
// one that cannot be started ends the program as WND_NOWINDOW. Otherwise
// it returns at once.
void WND_HANDOFF(char** argv);
// Ends the program for a window that cannot be had: the reason, what a
// window needs, and that the batch works without it; DEV_EXIT_NO_DISPLAY.
[[noreturn]] void WND_NOWINDOW(const std::string& why);

// The directory of the running program, from the kernel's own link (the
// program may have been started through a symbolic link or from PATH).
std::string WND_PROGRAMDIRECTORY();
