// The on-screen button panel of the status area: menu items 1..9, the row of
// letter buttons, the navigation pad and the title row. A click becomes the
// key of the button under the mouse, so the rest of the program sees keys only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int16_t kMaxButtons = 33;

struct Button {
  int16_t left, right;   // covers left <= x < right (window pixels)
  int16_t top, bottom;   // covers top <= y < bottom (window pixels, StatusTop added)
  uint8_t key;           // key produced; 0 for an extended key
  uint8_t extended;      // scan code produced after 0
  std::string label;     // up to 2 characters
};

extern Button Buttons[kMaxButtons];
extern int16_t ButtonCount;  // number of the last button defined, -1 when empty

// Appends a button; top/bottom relative to the status area. Ignored when full.
void DefineButton(int16_t top, int16_t bottom, int16_t left, int16_t right, uint8_t key,
                  uint8_t extended, std::string_view label);
// Empties the table and defines the standard 31-button panel.
void DefineButtons();
// Draws button i into the status area (the caller selected it as viewport).
void DrawButton(int16_t i);
// Draws every defined button.
void DrawButtons();
// For a blank or Ctrl-E, the button under the last mouse event gives key and
// extended; otherwise extended is 0 and key is unchanged.
void HitButton(uint8_t& key, uint8_t& extended);
// Fills the button slots of MENU_HOOKS (frameplan/kernel/menus.h). The view
// module's start calls it.
void InstallButtonPanel();
