/*
 * Keeps a table of rectangles that each carry a key code, draws them as bevelled buttons and turns
 * a mouse click into the key of the button it fell on. DefineButtons fills the table through
 * DefineButton; until then ButtonCount is -1, so drawing and hit testing find nothing. Rows are
 * stored in window pixels, which suits the hit test, and buttonRect takes StatusTop off again for
 * drawing. InstallButtonPanel passes these functions to the menus through MENU_HOOKS.
 */
#include "frameplan/view/button_panel.h"

#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"

Button Buttons[kMaxButtons];
int16_t ButtonCount = -1;

namespace {
int16_t i16(long v) { return static_cast<int16_t>(v); }

// ButtonCount is the last valid index, not a count, so i may equal it. On false the four outputs
// are left unset.
bool buttonRect(int16_t i, int16_t& left, int16_t& top, int16_t& right, int16_t& bottom) {
  if (i < 0 || i > ButtonCount) return false;
  const Button& b = Buttons[i];
  left = b.left;
  right = b.right;
  top = i16(b.top - StatusTop);
  bottom = i16(b.bottom - StatusTop);
  return true;
}
}  // namespace

void DefineButton(int16_t top, int16_t bottom, int16_t left, int16_t right, uint8_t key,
                  uint8_t extended, std::string_view label) {
  // Index 32 is the last slot of the 33, so a further button is dropped.
  if (ButtonCount >= kMaxButtons - 1) return;
  ++ButtonCount;
  Buttons[ButtonCount] = Button{left, right, i16(long{top} + StatusTop), i16(long{bottom} + StatusTop), key,
                                extended, std::string(label.substr(0, 2))};
}

void DefineButtons() {
  ButtonCount = -1;
  // The integer division comes first, so twelve buttons of width w never exceed one column: C =
  // 100 gives w = 8 and a row of 96 pixels.
  const long H = LineHeight, C = ColumnWidth, w = 2 * (C / 24), b = StatusHeight / 3;
  DefineButton(-1, i16(H), 0, i16(2 * C), 13, 0, "");
  // Menu items 1..9: three columns of three rows.
  for (long column = 0; column < 3; ++column)
    for (long row = 0; row < 3; ++row)
      DefineButton(i16((row + 1) * H + row), i16((row + 2) * H + row + 1), i16(column * C), i16((column + 1) * C),
                   static_cast<uint8_t>('1' + column * 3 + row), 0, "");
  // Letter buttons along the title row.
  const std::string_view letters = "FPLAMSNTWQJ;";
  for (long k = 1; k <= 12; ++k)
    DefineButton(-1, i16(H), i16(2 * C + (k - 1) * w), i16(2 * C + k * w),
                 static_cast<uint8_t>(letters[static_cast<std::size_t>(k - 1)]), 0, letters.substr(k - 1, 1));
  // Navigation pad: 3 x 3 cells of side b from x = 3C.
  struct Cell {
    uint8_t key, extended;
    const char* label;
  };
  // Cells with key 0 give a scan code instead, the same codes GetPoint reads as arrows, PgUp and
  // PgDn.
  static constexpr Cell pad[9] = {{'B', 0, "B"}, {0, 72, ""}, {0, 73, "Up"}, {0, 75, ""}, {'R', 0, "R"},
                                  {0, 77, ""},   {'Z', 0, "Z"}, {0, 80, ""}, {0, 81, "Dn"}};
  for (long row = 0; row < 3; ++row)
    for (long column = 0; column < 3; ++column) {
      const Cell& c = pad[row * 3 + column];
      DefineButton(i16(row * b), i16((row + 1) * b), i16(3 * C + column * b), i16(3 * C + (column + 1) * b), c.key,
                   c.extended, c.label);
    }
}

void DrawButton(int16_t i) {
  int16_t left, top, right, bottom;
  if (!buttonRect(i, left, top, right, bottom)) return;
  // Black text moves the bevel one pixel inward.
  const int16_t k = TextColour == 0 ? 1 : 0;
  DEV_SETCOLOR(HighlightColour);
  DEV_MOVETO(i16(left + k), i16(bottom - k));
  DEV_LINETO(i16(left + k), i16(top + k));
  DEV_LINETO(i16(right - k), i16(top + k));
  DEV_SETCOLOR(ShadowColour);
  DEV_MOVETO(i16(right - k), i16(top + k));
  DEV_LINETO(i16(right - k), i16(bottom - k));
  DEV_LINETO(i16(left + k), i16(bottom - k));
  DEV_SETCOLOR(TextColour);
  DrawText(Buttons[i].label, i16(left + 4), i16(bottom - 4), CharHeight, CharWidth);
}

void DrawButtons() {
  for (int16_t i = 0; i <= ButtonCount; ++i) DrawButton(i);
}

void HitButton(uint8_t& key, uint8_t& extended) {
  extended = 0;
  if (key != 32 && key != 5) return;
  int16_t x = 0, y = 0, button = 0;
  DEV_MOUSEEVENT(x, y, button);
  int16_t hit = -1;
  // Starts at 1, so the title row must stay the first button defined. Without a break, the later
  // of two overlapping buttons wins.
  for (int16_t i = 1; i <= ButtonCount; ++i) {
    const Button& b = Buttons[i];
    if (b.left <= x && x < b.right && b.top <= y && y < b.bottom) hit = i;
  }
  if (hit < 0) return;
  key = Buttons[hit].key;
  extended = Buttons[hit].extended;
}

void InstallButtonPanel() {
  MENU_HOOKS.defineButtons = DefineButtons;
  MENU_HOOKS.drawButtons = DrawButtons;
  MENU_HOOKS.hitButton = HitButton;
  MENU_HOOKS.buttonRect = buttonRect;
}
