/*
 * Turns key presses into changes of the shared camera state and returns what the caller must do
 * next; nothing is drawn here. Both handlers pass arrows to the same turn and move helpers. IROT,
 * set in the plain handler, persists between presses and picks the helper for Alt arrows.
 */
#include "houseview/view_keys.h"

#include "houseview/scene.h"

int32_t IROT = 0;

namespace {

// The turns: Left and Down with +sin 15°, Right and Up with -sin 15°.
void turnFor(ViewKey key) {
  switch (key) {
    case ViewKey::Left: VIEW_TURN(2, TURN_SIN); break;
    case ViewKey::Right: VIEW_TURN(2, -TURN_SIN); break;
    case ViewKey::Up: VIEW_TURN(1, -TURN_SIN); break;
    case ViewKey::Down: VIEW_TURN(1, TURN_SIN); break;
    default: break;
  }
}

// Moves divide by the scale, so a step is the same screen distance at any zoom.
void moveFor(ViewKey key, float vertical) {
  // At scale 2 Left adds 0.2 to VIEW_CENTRE.x, at scale 4 only 0.1. VIEW_SCALE must not be zero.
  switch (key) {
    case ViewKey::Left: VIEW_CENTRE.x = VIEW_CENTRE.x + 0.4f / VIEW_SCALE; break;
    case ViewKey::Right: VIEW_CENTRE.x = VIEW_CENTRE.x - 0.4f / VIEW_SCALE; break;
    case ViewKey::Up: VIEW_CENTRE.y = VIEW_CENTRE.y - vertical / VIEW_SCALE; break;
    case ViewKey::Down: VIEW_CENTRE.y = VIEW_CENTRE.y + vertical / VIEW_SCALE; break;
    default: break;
  }
}

bool isArrow(ViewKey key) {
  return key == ViewKey::Left || key == ViewKey::Up || key == ViewKey::Right || key == ViewKey::Down;
}

}  // namespace

ViewAction VIEW_KEYDOWN(ViewKey key, bool ctrlHeld) {
  switch (key) {
    case ViewKey::Ctrl: return ViewAction::None;
    case ViewKey::Escape: return ViewAction::Quit;
    // Zoom goes by factors: two presses from 1 give 2.25, and PageDown undoes one, up to rounding.
    case ViewKey::PageUp: VIEW_SCALE = VIEW_SCALE * 1.5f; return ViewAction::Redraw;
    case ViewKey::PageDown: VIEW_SCALE = VIEW_SCALE / 1.5f; return ViewAction::Redraw;
    case ViewKey::Left:
    case ViewKey::Up:
    case ViewKey::Right:
    case ViewKey::Down:
      // Ctrl alone decides here; IROT is not consulted.
      if (ctrlHeld)
        moveFor(key, 0.3f);
      else
        turnFor(key);
      return ViewAction::Redraw;
    case ViewKey::IrotOn: IROT = 1; return ViewAction::ShowIrot;
    case ViewKey::IrotOff: IROT = 0; return ViewAction::ShowIrot;
    case ViewKey::Fit: return ViewAction::FitAndRedraw;
    case ViewKey::Other: break;
  }
  return ViewAction::Redraw;
}

ViewAction VIEW_SYSKEYDOWN(ViewKey key) {
  // Without this early return, other keys would change nothing yet still request a redraw.
  if (!isArrow(key)) return ViewAction::None;
  if (IROT == 1)
    moveFor(key, 0.4f);
  else
    turnFor(key);
  return ViewAction::Redraw;
}
