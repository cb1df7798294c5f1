// Numbered menus, the key reader every menu and prompt uses, numeric prompts
// and the text input with its Cyrillic typing mode. Every routine here leaves
// the viewport on the view interior when it returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Menu slots: 0 is the title, 1..9 the items; each cut at 50 characters.
inline constexpr std::size_t kMenuItemLength = 50;
extern std::string MenuItems[10];
extern int16_t MenuCount;  // item count of the current menu, for DrawMenu

// Cyrillic typing mode of InputText, toggled by Ctrl-A.
extern bool CyrillicInput;
// Latin key -> Russian-layout character (CP866) for codes 31..126 (entry = code - 31).
extern const std::array<uint8_t, 96> CyrillicKeyMap;

// Slots the upper layers fill so that menus can reach them without a link
// dependency. Each does nothing until filled.
struct MenuHookTable {
  // View layer: the one-key view command (zoom, redraw, layouts, ";", ...).
  void (*viewCommand)(uint8_t key);
  // View layer: the reaction to an extended key (scan code) in a menu.
  void (*viewScanKey)(uint8_t scan);
  // View layer, grid step: current step, erase the grid, set the step and
  // switch the grid on, draw the grid.
  float (*gridStep)();
  void (*eraseGrid)();
  void (*setGridStep)(float step);
  void (*drawGrid)();
  // Button panel (filled by InstallButtonPanel, frameplan/view/button_panel.h):
  // lay out the standard panel, draw all its buttons, translate a click.
  void (*defineButtons)();
  void (*drawButtons)();
  void (*hitButton)(uint8_t& key, uint8_t& extended);
  // Rectangle of button i relative to the status area; false when there is none.
  // The default gives the standard places of the menu items 1..9.
  bool (*buttonRect)(int16_t i, int16_t& left, int16_t& top, int16_t& right, int16_t& bottom);
};
extern MenuHookTable MENU_HOOKS;
// Puts the do-nothing defaults back into every slot.
void ResetMenuHooks();

// The close prompt of the window (installed by KernelStart as WND_ASKCLOSE):
// "Закончить работу?" as a menu of two items, 1 "Да" and 2 "Нет", over the
// picture; 1, Y or Enter answer yes, 2, N, Esc or "[" no (either keyboard
// layout), other keys are passed over. The menu slots are kept.
bool AskCloseInWindow();
// A question of the same kind with `count` (1..9) items of its own: the
// item's digit answers it (returns 1..count), Esc or "[" (and N, when
// `noItem` names the item for "no") answer 0 or `noItem`; other keys are
// passed over. The menu slots are kept.
int16_t AskChoiceInWindow(std::string_view title, const std::string* items, int16_t count, int16_t noItem);

// The program's edit history reaches the menus here. Before a menu is shown
// MENU_SETTLED runs (an edit is complete once a menu is back); a key the
// menu read is offered to MENU_EDITKEY first, and a key it took (true) only
// shows the menu again. Both do nothing until the program fills them.
extern void (*MENU_SETTLED)();
extern bool (*MENU_EDITKEY)(uint8_t key);
// The text of the item chosen last in any menu (empty before the first).
extern std::string MenuChosen;
// A note shown once in place of the title of the next menu drawn, cleared
// by the next key (what was undone, what was saved).
extern std::string MenuNote;
// The text every menu shows at the end of its title's box (what the picture
// shows, when the program has more than one thing to show), unless the
// title holds it already; empty until the program fills the slot, and then
// nothing is drawn there.
extern std::string (*MENU_CORNER)();

void MenuSetItem(int16_t slot, std::string_view text);
void Menu(int16_t count, uint8_t& key);
void DrawMenu();
void GetCommandKey(uint8_t& key);
void PollCommandKey(uint8_t& key);
// result: 1 value entered, 0 empty input (value unchanged), -1 cancelled (unchanged).
void InputReal(std::string_view prompt, float& value, int16_t& result);
// As InputReal for a 16-bit integer; typed values beyond -32768..32767 are
// clamped to that range.
void InputInt(std::string_view prompt, int16_t& value, int16_t& result);
// Edits text (up to 255 characters) in place; ends with Enter only.
void InputText(std::string_view prompt, std::string& text);

// Fixed-point text of v in at least `width` characters with `decimals`
// decimals, right-aligned; independent of the user's locale.
std::string FormatFixed(double v, int width, int decimals);
