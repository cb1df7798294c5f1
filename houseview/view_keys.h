// The viewer's keys: what each key does to the camera and what the window
// has to do afterwards. Kept free of the window system so it can be tested.
#pragma once

#include <cstdint>

// 1: Alt with an arrow moves the model; otherwise Alt with an arrow turns it.
extern int32_t IROT;

enum class ViewKey {
  Other,     // any key without a meaning of its own: redraw
  Ctrl,      // the Ctrl key itself: nothing
  Escape,
  PageUp,
  PageDown,
  Left,
  Up,
  Right,
  Down,
  IrotOn,    // Insert: IROT := 1
  IrotOff,   // Delete: IROT := 0
  Fit,       // B
};

enum class ViewAction {
  None,
  Redraw,
  FitAndRedraw,
  Quit,          // release the context, end with code 0
  ShowIrot,      // IROT changed: show the message box "IROT=<value>"
};

// A key pressed without Alt; ctrlHeld: Ctrl was down at the time.
ViewAction VIEW_KEYDOWN(ViewKey key, bool ctrlHeld);
// A key pressed with Alt held: only the arrows act.
ViewAction VIEW_SYSKEYDOWN(ViewKey key);
