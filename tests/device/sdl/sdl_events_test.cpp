// The SDL2 backend's translation of window events, on SDL's dummy video
// driver (no display needed): synthetic events go through the real pump.
// The backend is the window module, loaded on demand as in the program.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "frameplan/device/dev_table.h"
#include "frameplan/device/backend.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"

namespace {

// This program loads the window module itself, as the window program does.
const bool moduleLoader = (WND_MODULELOADER = WND_LOADMODULE, true);

// All cases of a suite share one window, one key queue and one mouse state. What a case leaves
// behind is therefore visible to the next, apart from what SetUp clears.
class SdlEvents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to be set before the backend starts SDL video, since SDL picks its driver at that
    // moment; the 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WND_BACKEND = &WND_ON_DEMAND;
    WND_REGISTER();
    DEV_START();
    DEV_INSTALL();
  }
  void SetUp() override {
    // Every key let go: no modifier of an earlier case is still in force.
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.mod = KMOD_NONE;
    SDL_PushEvent(&up);
    WND_PUMP();
    // Cleared after the pump, so that codes from events an earlier case left unread are thrown
    // away as well.
    WND_KEYCOUNT = 0;
  }
  // Returns everything in the queue, not just what this pump added. Cases that call it several
  // times therefore expect growing lists, such as 32 and then 32, 13.
  static std::vector<uint8_t> pumped() {
    WND_PUMP();
    return std::vector<uint8_t>(WND_KEYBUF, WND_KEYBUF + WND_KEYCOUNT);
  }
};

SDL_Event keyDown(SDL_Keycode sym, uint16_t mod, SDL_Scancode sc = SDL_SCANCODE_UNKNOWN) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = sc;
  // The modifiers travel inside the event; SDL's live modifier state is not touched by building or
  // pushing it.
  e.key.keysym.mod = mod;
  return e;
}

// The name becomes part of the test name, so it has to be unique and made of letters and digits.
struct KeyCase {
  const char* name;
  SDL_Keycode sym;
  uint16_t mod;
  SDL_Scancode scancode;
  std::vector<uint8_t> codes;
};

class SdlKeys : public SdlEvents, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SdlKeys, KeyDownQueues) {
  SDL_Event e = keyDown(GetParam().sym, GetParam().mod, GetParam().scancode);
  SDL_PushEvent(&e);
  EXPECT_EQ(pumped(), GetParam().codes);
}

constexpr SDL_Scancode kNone = SDL_SCANCODE_UNKNOWN;

// A Latin key symbol decides a Ctrl code, so Ctrl+A on AZERTY is 1 although the key sits at the Q
// position; with a Cyrillic symbol the scan code stands in. Plain letters and the blank queue
// nothing here because their text event brings them, and a second code would double them. Keypad 4
// is Left or a digit depending on KMOD_NUM.
INSTANTIATE_TEST_SUITE_P(
    Keys, SdlKeys,
    ::testing::Values(
        KeyCase{"Left", SDLK_LEFT, KMOD_NONE, kNone, {0, 75}},
        KeyCase{"CtrlLeft", SDLK_LEFT, KMOD_LCTRL, kNone, {0, 115}},
        KeyCase{"RightCtrlRight", SDLK_RIGHT, KMOD_RCTRL, kNone, {0, 116}},
        KeyCase{"ShiftDown", SDLK_DOWN, KMOD_RSHIFT, kNone, {0, 160}},
        KeyCase{"CtrlShiftLeft", SDLK_LEFT, KMOD_LCTRL | KMOD_LSHIFT, kNone, {}},
        KeyCase{"AltLeft", SDLK_LEFT, KMOD_LALT, kNone, {}},
        KeyCase{"CtrlPageUp", SDLK_PAGEUP, KMOD_LCTRL, kNone, {}},
        KeyCase{"PageDown", SDLK_PAGEDOWN, KMOD_NONE, kNone, {0, 81}},
        KeyCase{"ShiftHome", SDLK_HOME, KMOD_LSHIFT, kNone, {}},
        KeyCase{"CtrlEnd", SDLK_END, KMOD_LCTRL, kNone, {0, 117}},
        KeyCase{"Enter", SDLK_RETURN, KMOD_NONE, kNone, {13}},
        KeyCase{"KeypadEnter", SDLK_KP_ENTER, KMOD_NUM, kNone, {13}},
        KeyCase{"Escape", SDLK_ESCAPE, KMOD_NONE, kNone, {27}},
        KeyCase{"Backspace", SDLK_BACKSPACE, KMOD_NONE, kNone, {8}},
        KeyCase{"Tab", SDLK_TAB, KMOD_LSHIFT, kNone, {9}},
        KeyCase{"CtrlA", SDLK_a, KMOD_LCTRL, SDL_SCANCODE_A, {1}},
        KeyCase{"CtrlShiftZ", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, SDL_SCANCODE_Z, {26}},
        KeyCase{"CtrlOnCyrillicLayout", 0x0444 /* ф */, KMOD_LCTRL, SDL_SCANCODE_A, {1}},
        KeyCase{"CtrlAOnAzerty", SDLK_a, KMOD_LCTRL, SDL_SCANCODE_Q, {1}},
        KeyCase{"CtrlQOnAzerty", SDLK_q, KMOD_RCTRL, SDL_SCANCODE_A, {17}},
        KeyCase{"CtrlDigitNothing", SDLK_1, KMOD_LCTRL, SDL_SCANCODE_1, {}},
        KeyCase{"CtrlSpaceIsTheBlank", SDLK_SPACE, KMOD_LCTRL, SDL_SCANCODE_SPACE, {32}},
        KeyCase{"PlainSpaceComesAsText", SDLK_SPACE, KMOD_NONE, SDL_SCANCODE_SPACE, {}},
        KeyCase{"AltCtrlA", SDLK_a, KMOD_LCTRL | KMOD_LALT, SDL_SCANCODE_A, {}},
        KeyCase{"PlainLetterComesAsText", SDLK_a, KMOD_NONE, SDL_SCANCODE_A, {}},
        KeyCase{"F1", SDLK_F1, KMOD_NONE, kNone, {0, 59}},
        KeyCase{"CtrlF1", SDLK_F1, KMOD_LCTRL, kNone, {}},
        KeyCase{"F2", SDLK_F2, KMOD_NONE, kNone, {}},
        KeyCase{"Insert", SDLK_INSERT, KMOD_NONE, kNone, {}},
        KeyCase{"Delete", SDLK_DELETE, KMOD_NONE, kNone, {}},
        KeyCase{"KeypadLeftNumLockOff", SDLK_KP_4, KMOD_NONE, kNone, {0, 75}},
        KeyCase{"KeypadCtrlHomeNumLockOff", SDLK_KP_7, KMOD_LCTRL, kNone, {0, 119}},
        KeyCase{"KeypadDigitNumLockOn", SDLK_KP_4, KMOD_NUM, kNone, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlEvents, TextInputIsConvertedToCp866) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Ж becomes 134 and ё becomes 241; the euro sign is left out without stopping the characters
  // after it.
  SDL_strlcpy(e.text.text, "Жa€ё1", sizeof e.text.text);
  SDL_PushEvent(&e);
  EXPECT_EQ(pumped(), (std::vector<uint8_t>{134, 'a', 241, '1'})) << "no CP866 code for the euro sign";
}

TEST_F(SdlEvents, TextCountsWithTheModifiersItWasTypedWith) {
  auto text = [](const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, t, sizeof e.text.text);
    SDL_PushEvent(&e);
  };
  // Alt+x: the text that follows the key goes nowhere.
  SDL_Event k = keyDown(SDLK_x, KMOD_LALT, SDL_SCANCODE_X);
  SDL_PushEvent(&k);
  text("x");
  // Typed ahead without modifiers, read while Ctrl is held down by now.
  k = keyDown(SDLK_b, KMOD_NONE, SDL_SCANCODE_B);
  SDL_PushEvent(&k);
  text("b");
  // Changes the live state after the events were queued. A translation that looked at it during
  // the pump would take b for a Ctrl combination and lose it.
  SDL_SetModState(KMOD_LCTRL);
  EXPECT_EQ(pumped(), (std::vector<uint8_t>{'b'}));
  // The live state is global to SDL, so it is released for the cases that follow.
  SDL_SetModState(KMOD_NONE);
}

TEST_F(SdlEvents, ButtonsQueueCodesAndKeepTheirStateUntilAMove) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 15;
  e.button.y = 25;
  SDL_PushEvent(&e);
  // The middle button adds no code and does not replace the left button in the mouse state, which
  // still reads 1 below.
  e.button.button = SDL_BUTTON_MIDDLE;
  SDL_PushEvent(&e);
  EXPECT_EQ(pumped(), (std::vector<uint8_t>{32}));
  int16_t x, y, b;
  DEV_MOUSEEVENT(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{15, 25, 1}));
  // The event struct is reused, so y stays 25 while the button and x change.
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 40000;  // saturates instead of wrapping
  SDL_PushEvent(&e);
  EXPECT_EQ(pumped(), (std::vector<uint8_t>{32, 13}));
  DEV_MOUSEEVENT(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{32767, 25, 2}));
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 7;
  m.motion.y = 8;
  SDL_PushEvent(&m);
  // Called for its pump alone; the movement queues nothing but clears the button.
  pumped();
  DEV_MOUSESTATE(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{7, 8, 0}));
}

TEST_F(SdlEvents, TheWheelQueuesOneZoomStepANotchWhicheverWayTheDeviceCounts) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 2;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
  EXPECT_EQ(pumped(), (std::vector<uint8_t>{0, 200, 0, 200}));
  e.wheel.y = 1;
  // A flipped device reports the opposite sign, so y = 1 counts as one notch back and adds 0, 201
  // behind the four bytes already queued.
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // "natural" scrolling: towards the user
  SDL_PushEvent(&e);
  EXPECT_EQ(pumped(), (std::vector<uint8_t>{0, 200, 0, 200, 0, 201}));
  e.wheel.y = 0;  // a sideways scroll adds nothing
  e.wheel.x = 3;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
  EXPECT_EQ(pumped(), (std::vector<uint8_t>{0, 200, 0, 200, 0, 201}));
}

TEST_F(SdlEvents, WindowShownAsLargeAsTheScreenWithTheTitle) {
  // SDL numbers windows from 1 in the order they are created, so this is the first window the
  // backend opened.
  SDL_Window* w = SDL_GetWindowFromID(1);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "САПР \"Kalvora\"");
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  EXPECT_EQ(SCREEN_SURFACE.width, usable.w);
  EXPECT_EQ(SCREEN_SURFACE.height, usable.h);
  EXPECT_EQ(DEV_MAXX(), usable.w);
}

TEST_F(SdlEvents, ResizeResizesTheSurfaceAndPaintsOnce) {
  // Statics again because the handler has no captures; they are set to zero for each run.
  static int paints;
  static int16_t paintW, paintH;
  paints = 0;
  WND_PAINT = [] {
    ++paints;
    paintW = DEV_MAXX();
    paintH = DEV_MAXY();
  };
  SDL_Window* w = SDL_GetWindowFromID(1);
  ASSERT_NE(w, nullptr);
  SDL_SetWindowSize(w, 500, 300);
  // Both changes are made before a single pump, which has to merge them: one paint, and at the
  // final 400x200 instead of at 500x300.
  SDL_SetWindowSize(w, 400, 200);
  WND_PUMP();
  EXPECT_EQ(paints, 1) << "one burst of size changes, one paint";
  EXPECT_EQ(paintW, 400);
  EXPECT_EQ(paintH, 200);
  EXPECT_EQ(SCREEN_SURFACE.width, 400);
  // The handler draws nothing, so this shows that the resized surface is filled with the
  // background before the paint.
  EXPECT_EQ(surfacePixel(10, 10), SURFACE_BACKGROUND);
  WND_PAINT = [] {};
  // Back to the size the window was shown with, for the cases after this one.
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  SDL_SetWindowSize(w, usable.w, usable.h);
  WND_PUMP();
}

TEST_F(SdlEvents, DelaySleepsWithoutPumping) {
  SDL_Event e = keyDown(SDLK_ESCAPE, KMOD_NONE);
  SDL_PushEvent(&e);
  uint32_t t0 = SDL_GetTicks();
  DEV_DELAY(50);
  EXPECT_GE(SDL_GetTicks() - t0, 50u);
  // The Esc event was pushed before the delay. A delay that pumped would have queued its 27
  // already, and input would be handled in the middle of a pause.
  EXPECT_EQ(WND_KEYCOUNT, 0) << "events wait for the next pump";
  EXPECT_EQ(pumped(), (std::vector<uint8_t>{27}));
}

TEST_F(SdlEvents, ReadKeyWaitsForAnEventWithoutSpinning) {
  SDL_Event e = keyDown(SDLK_RETURN, KMOD_NONE);
  SDL_PushEvent(&e);
  EXPECT_EQ(DEV_READKEY(), 13);
  // Nothing queued: a blocking read gets a key pushed by a timer 150 ms later
  // and spends almost no processor time meanwhile.
  SDL_InitSubSystem(SDL_INIT_TIMER);
  // The callback runs on SDL's timer thread and may push from there because SDL's event queue is
  // thread-safe. Returning 0 makes the timer fire once.
  SDL_AddTimer(
      150,
      [](uint32_t, void*) -> uint32_t {
        SDL_Event k = keyDown(SDLK_TAB, KMOD_NONE);
        SDL_PushEvent(&k);
        return 0;
      },
      nullptr);
  // std::clock counts the processor time of the process, not elapsed time, so a read that spins
  // for 150 ms would exceed the 0.05 s allowed while one that sleeps stays far below.
  std::clock_t c0 = std::clock();
  uint32_t t0 = SDL_GetTicks();
  EXPECT_EQ(DEV_READKEY(), 9);
  // The limit is 140 and not 150 because the timer was started slightly before t0 was taken.
  EXPECT_GE(SDL_GetTicks() - t0, 140u);
  EXPECT_LT(double(std::clock() - c0) / CLOCKS_PER_SEC, 0.05) << "processor time while waiting";
}

// A quit event ends the program with 0 inside the read, without the question a window close asks.
// Exit code 7 would mean that the read returned.
TEST(SdlEventsDeathTest, QuitSignalEndsWithZero) {
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        WND_BACKEND = &WND_ON_DEMAND;
        WND_REGISTER();
        DEV_START();
        DEV_INSTALL();
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
        DEV_READKEY();
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

// A close request is a question the program asks in its own window, with
// keys (no window-system message box, which needs fonts the machine may
// lack): Esc is No and the program goes on with the next key, Enter is Yes.
TEST(SdlEventsDeathTest, CloseRequestIsAnsweredWithKeys) {
  struct Case {
    SDL_Keycode answer;
    int exitCode;
  };
  // After the close request come the answer and then Tab. With Esc the read must skip the answer
  // and return Tab (9), giving 7; an 8 would mean that another key, such as the answer itself,
  // leaked through to the program. With Enter the process ends with 0 before the Tab is read.
  for (const Case& c : {Case{SDLK_ESCAPE, 7}, Case{SDLK_RETURN, 0}}) {
    EXPECT_EXIT(
        {
          setenv("SDL_VIDEODRIVER", "dummy", 1);
          unsetenv("DISPLAY");
          unsetenv("WAYLAND_DISPLAY");
          WND_BACKEND = &WND_ON_DEMAND;
          WND_REGISTER();
          DEV_START();
          DEV_INSTALL();
          SDL_Event close{};
          close.type = SDL_WINDOWEVENT;
          close.window.event = SDL_WINDOWEVENT_CLOSE;
          close.window.windowID = 1;
          SDL_PushEvent(&close);
          SDL_Event answer = keyDown(c.answer, KMOD_NONE);
          SDL_PushEvent(&answer);
          SDL_Event next = keyDown(SDLK_TAB, KMOD_NONE);
          SDL_PushEvent(&next);
          if (DEV_READKEY() == 9) std::exit(7);
          std::exit(8);
        },
        ::testing::ExitedWithCode(c.exitCode), "");
  }
}

}  // namespace
