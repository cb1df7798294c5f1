/*
 * Presses keys on a camera held in global variables and checks what moves, turns or zooms and
 * which action is returned. A table drives the main test: each row starts from the same camera,
 * goes through the plain or the Alt key handler, and is compared with the expected centre, scale
 * and rotation. The expected rotation comes from calling VIEW_TURN directly, so a row tests the
 * key's axis and amount rather than the turn arithmetic. Smaller tests cover the IROT switch,
 * moves at several zooms and zooming back, and the last one maps SDL key events to view keys.
 */
#include <gtest/gtest.h>

#include "houseview/scene.h"
#include "houseview/view_keys.h"

namespace {

struct KeyCase {
  const char* name;
  ViewKey key;
  // alt selects the handler: VIEW_SYSKEYDOWN when set, otherwise VIEW_KEYDOWN, which also receives
  // ctrl. The Alt handler takes no ctrl argument.
  bool ctrl, alt;
  int32_t irot;
  ViewAction action;
  // Dividing by the scale gives the world distance. At scale 0.02 a dx of 0.4 is 20 units, so
  // Ctrl+Left takes the centre's x from 10 to 30.
  float dx, dy;   // change of the centre, times the scale
  float scale;    // factor on the scale
  int turnAxis;   // 0: no turn
  double sigma;
};

// Rotations are compared with EXPECT_EQ, without tolerance, so this has to match the handler's own
// amount to the last digit that affects the matrix.
constexpr double S = 0.25881904736704425;

std::vector<KeyCase> keyCases() {
  using K = ViewKey;
  using A = ViewAction;
  // Ctrl moves by 0.4 sideways but 0.3 up and down, while Alt with irot 1 moves by 0.4 both ways.
  // With irot 0 the Alt arrows turn just as the plain arrows do.
  return {
      {"PageUpEnlarges", K::PageUp, false, false, 0, A::Redraw, 0, 0, 1.5f, 0, 0},
      {"PageDownReduces", K::PageDown, false, false, 0, A::Redraw, 0, 0, 1 / 1.5f, 0, 0},
      {"LeftTurns", K::Left, false, false, 0, A::Redraw, 0, 0, 1, 2, S},
      {"RightTurns", K::Right, false, false, 0, A::Redraw, 0, 0, 1, 2, -S},
      {"UpTurns", K::Up, false, false, 0, A::Redraw, 0, 0, 1, 1, -S},
      {"DownTurns", K::Down, false, false, 0, A::Redraw, 0, 0, 1, 1, S},
      {"CtrlLeftMoves", K::Left, true, false, 0, A::Redraw, 0.4f, 0, 1, 0, 0},
      {"CtrlRightMoves", K::Right, true, false, 0, A::Redraw, -0.4f, 0, 1, 0, 0},
      {"CtrlUpMoves", K::Up, true, false, 0, A::Redraw, 0, -0.3f, 1, 0, 0},
      {"CtrlDownMoves", K::Down, true, false, 0, A::Redraw, 0, 0.3f, 1, 0, 0},
      {"CtrlKeyDoesNothing", K::Ctrl, true, false, 0, A::None, 0, 0, 1, 0, 0},
      {"EscapeQuits", K::Escape, false, false, 0, A::Quit, 0, 0, 1, 0, 0},
      {"BFits", K::Fit, false, false, 0, A::FitAndRedraw, 0, 0, 1, 0, 0},
      {"OtherKeyRedraws", K::Other, false, false, 0, A::Redraw, 0, 0, 1, 0, 0},
      {"CtrlOtherKeyRedraws", K::Other, true, false, 1, A::Redraw, 0, 0, 1, 0, 0},
      {"AltUpTurnsWithIrot0", K::Up, false, true, 0, A::Redraw, 0, 0, 1, 1, -S},
      {"AltLeftTurnsWithIrot0", K::Left, false, true, 0, A::Redraw, 0, 0, 1, 2, S},
      {"AltUpMovesWithIrot1", K::Up, false, true, 1, A::Redraw, 0, -0.4f, 1, 0, 0},
      {"AltDownMovesWithIrot1", K::Down, false, true, 1, A::Redraw, 0, 0.4f, 1, 0, 0},
      {"AltLeftMovesWithIrot1", K::Left, false, true, 1, A::Redraw, 0.4f, 0, 1, 0, 0},
      {"AltRightMovesWithIrot1", K::Right, false, true, 1, A::Redraw, -0.4f, 0, 1, 0, 0},
      {"AltWithOtherKeyDoesNothing", K::PageUp, false, true, 1, A::None, 0, 0, 1, 0, 0},
      {"AltEscapeDoesNotQuit", K::Escape, false, true, 0, A::None, 0, 0, 1, 0, 0},
  };
}

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, ActOnTheCamera) {
  const KeyCase& c = GetParam();
  resetCamera();
  VIEW_SCALE = 0.02f;
  VIEW_CENTRE = Vec3{10, 20, 30};
  IROT = c.irot;
  double want[3][3];
  // For rows without a turn the expected rotation is the one resetCamera leaves, which proves the
  // key did not touch it.
  std::copy(&VIEW_ROT[0][0], &VIEW_ROT[0][0] + 9, &want[0][0]);
  // The reference turn works on the same global camera, so its result is saved and the camera
  // reset before the key is pressed; otherwise the two turns would add up. IROT is not set again
  // here; the rows with a turn have irot 0.
  if (c.turnAxis) {
    VIEW_TURN(c.turnAxis, c.sigma);
    std::copy(&VIEW_ROT[0][0], &VIEW_ROT[0][0] + 9, &want[0][0]);
    resetCamera();
    VIEW_SCALE = 0.02f;
    VIEW_CENTRE = Vec3{10, 20, 30};
  }
  ViewAction act = c.alt ? VIEW_SYSKEYDOWN(c.key) : VIEW_KEYDOWN(c.key, c.ctrl);
  EXPECT_EQ(act, c.action);
  EXPECT_FLOAT_EQ(VIEW_CENTRE.x, 10 + c.dx / 0.02f);
  EXPECT_FLOAT_EQ(VIEW_CENTRE.y, 20 + c.dy / 0.02f);
  // No key in the table moves the centre in depth.
  EXPECT_EQ(VIEW_CENTRE.z, 30);
  EXPECT_FLOAT_EQ(VIEW_SCALE, 0.02f * c.scale);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(VIEW_ROT[i][j], want[i][j]) << i << j;
  EXPECT_EQ(IROT, c.irot);
}

// The row names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, Keys, ::testing::ValuesIn(keyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keys, IrotKeysSetAndAskForTheMessage) {
  IROT = 0;
  EXPECT_EQ(VIEW_KEYDOWN(ViewKey::IrotOn, false), ViewAction::ShowIrot);
  EXPECT_EQ(IROT, 1);
  EXPECT_EQ(VIEW_KEYDOWN(ViewKey::IrotOff, false), ViewAction::ShowIrot);
  EXPECT_EQ(IROT, 0);
}

// The centre moves by 0.4 / s in world units, 400 at s = 0.001 and 0.01 at s = 40, and the viewed
// point shifts by -0.4 each time.
TEST(Keys, MoveIsTheSameScreenDistanceAtAnyZoom) {
  for (float s : {0.001f, 0.3f, 40.0f}) {
    resetCamera();
    VIEW_SCALE = s;
    Vec3 p{1, 2, 3};
    Vec3 before = VIEW_POINT(p);
    VIEW_KEYDOWN(ViewKey::Left, true);
    Vec3 after = VIEW_POINT(p);
    EXPECT_NEAR(after.x - before.x, -0.4f, 1e-4) << s;
    EXPECT_NEAR(after.y - before.y, 0, 1e-6) << s;
  }
}

TEST(Keys, PageUpThenPageDownRestoresTheScale) {
  resetCamera();
  VIEW_KEYDOWN(ViewKey::PageUp, false);
  VIEW_KEYDOWN(ViewKey::PageDown, false);
  // 0.001 is the scale after a reset; multiplying by 1.5 and by 1 / 1.5 may leave a rounding
  // error, hence the tolerance.
  EXPECT_NEAR(VIEW_SCALE, 0.001f, 1e-9);
}

}  // namespace

#include <SDL2/SDL.h>

#include "houseview/viewer_window.h"

namespace {

// The row with a Cyrillic symbol needs the scancode to find the key, since its symbol is not
// SDLK_b. Num Lock changes the meaning of keypad keys but not of the separate arrow and page keys,
// which appear here with KMOD_NUM.
TEST(Keys, SdlKeysMapToViewKeys) {
  struct {
    int32_t sym;
    int scancode;
    uint16_t mod;
    ViewKey key;
  } table[] = {
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, ViewKey::Ctrl},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, ViewKey::Ctrl},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, ViewKey::Escape},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, ViewKey::PageUp},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NUM, ViewKey::PageDown},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, ViewKey::Left},
      {SDLK_UP, SDL_SCANCODE_UP, KMOD_LCTRL, ViewKey::Up},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NUM, ViewKey::Right},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, ViewKey::Down},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, ViewKey::IrotOn},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, ViewKey::IrotOff},
      {SDLK_b, SDL_SCANCODE_B, KMOD_NONE, ViewKey::Fit},
      {SDLK_b, SDL_SCANCODE_B, KMOD_LSHIFT, ViewKey::Fit},
      {0x0438 /* и on a Russian layout */, SDL_SCANCODE_B, KMOD_NONE, ViewKey::Fit},
      {SDLK_r, SDL_SCANCODE_R, KMOD_NONE, ViewKey::Other},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, ViewKey::Other},
      {SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, ViewKey::Other},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, ViewKey::Other},
      // the keypad with Num Lock off: the keys it is labelled with
      {SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, ViewKey::Left},
      {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_LCTRL, ViewKey::Up},
      {SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_NONE, ViewKey::Right},
      {SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NONE, ViewKey::Down},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NONE, ViewKey::PageUp},
      {SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_NONE, ViewKey::PageDown},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, ViewKey::IrotOn},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, ViewKey::IrotOff},
      {SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, ViewKey::Other},
      // with Num Lock on they are digits: any other key
      {SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NUM, ViewKey::Other},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM, ViewKey::Other},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, ViewKey::Other},
  };
  for (const auto& t : table)
    EXPECT_EQ(viewKeyOf(t.sym, t.scancode, t.mod), t.key) << SDL_GetKeyName(t.sym) << " mod " << t.mod;
}

}  // namespace
