// Draws kernel pictures on the headless device and writes them as PNG files,
// for the golden pictures of the end-to-end tests:
//   kernel_pictures font OUT.png         every glyph at 7, 20 and 48 pixels with its code
//   kernel_pictures menu OUT.png         a menu in the coloured scheme
//   kernel_pictures menu-plain OUT.png   the same menu in the plain scheme
//   kernel_pictures menu-large OUT.png   the menu in a 1024 x 768 window
//   kernel_pictures input OUT.png        a number prompt after typing
#include <cstdio>
#include <string>

#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/button_panel.h"

namespace {

void start(int16_t w, int16_t h, const std::string& script, bool plain) {
  WND_REGISTER();
  KernelStart();
  DEV_START();
  HEADLESS_OPEN(w, h, script);
  DEV_INSTALL();
  InstallButtonPanel();
  if (plain) ToggleColourScheme();
  InitGraphics();
}

void fontSheet() {
  constexpr int kColumns = 10, kCellW = 100, kCellH = 80;
  DEV_FULLVIEW();
  DEV_SETBKGROUND(0);
  DEV_CLEARVIEW();
  int cell = 0;
  for (int code = 0; code < 256; ++code) {
    if (GlyphLength[code] == 0 && code != ' ') continue;
    const int16_t x = static_cast<int16_t>((cell % kColumns) * kCellW);
    const int16_t y = static_cast<int16_t>((cell / kColumns) * kCellH);
    ++cell;
    DEV_SETCOLOR(8);
    DEV_MOVETO(x, y);
    DEV_LINETO(static_cast<int16_t>(x + kCellW - 1), y);
    DEV_MOVETO(x, y);
    DEV_LINETO(x, static_cast<int16_t>(y + kCellH - 1));
    DEV_SETCOLOR(14);
    DrawText(std::to_string(code), static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 10), 7, 7);
    DEV_SETCOLOR(15);
    const std::string glyph(1, static_cast<char>(code));
    DrawText(glyph, static_cast<int16_t>(x + 6), static_cast<int16_t>(y + 30), 7, 7);
    DrawText(glyph, static_cast<int16_t>(x + 16), static_cast<int16_t>(y + 36), 20, 20);
    DrawText(glyph, static_cast<int16_t>(x + 44), static_cast<int16_t>(y + 64), 48, 48);
    // The same glyph in a word at 7 pixels, as the status line shows it.
    DrawText(glyph + glyph + glyph, static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 48), 7, 7);
  }
  // Running text at the status line size and at 20 pixels.
  const std::string_view lines[] = {
      "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдежзийклмнопрстуфхцчшщъыьэюя"_cp,
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789"_cp,
      "Расчет плоской рамы методом конечных элементов. Число узлов до 100"_cp,
      "Шаг сетки = -12.500 (X, Y) [1/2] Объем: 3,5% #7 \\ @"_cp,
  };
  const int16_t top = static_cast<int16_t>(((cell + kColumns - 1) / kColumns) * kCellH + 14);
  for (int i = 0; i < 4; ++i) {
    DEV_SETCOLOR(15);
    DrawText(lines[i], 4, static_cast<int16_t>(top + i * 12), 7, 7);
  }
  for (int i = 0; i < 4; ++i)
    DrawText(lines[i].substr(0, 48), 4, static_cast<int16_t>(top + 72 + i * 30), 20, 20);
}

void sampleMenu() {
  MenuSetItem(0, "Расчет плоской рамы методом конечных элементов"_cp);
  MenuSetItem(1, "Схема"_cp);
  MenuSetItem(2, "Расчет"_cp);
  MenuSetItem(3, "Результаты"_cp);
  MenuSetItem(4, "Файл"_cp);
  MenuSetItem(5, "Эпюра M на сжатых волокнах"_cp);
  uint8_t key = 0;
  Menu(5, key);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kernel_pictures font|menu|menu-plain|menu-large|input OUT.png\n");
    return 2;
  }
  const std::string mode = argv[1], out = argv[2];
  if (mode == "font") {
    // The script's snap runs at the key wait after the sheet is drawn.
    start(1000, 1500, "snap " + out + "\nkey Enter\n", false);
    fontSheet();
    return DEV_READKEY() == 13 ? 0 : 1;
  }
  if (mode == "menu" || mode == "menu-plain" || mode == "menu-large") {
    const bool large = mode == "menu-large";
    start(large ? 1024 : 640, large ? 768 : 480, "snap " + out + "\nkey Esc\n", mode == "menu-plain");
    sampleMenu();
    return 0;
  }
  if (mode == "input") {
    start(640, 480, "text ,-12.5\nsnap " + out + "\nkey Enter\n", false);
    float value = 3.25f;
    int16_t result = 0;
    InputReal("Шаг сетки"_cp, value, result);
    return result == 1 && value == -12.5f ? 0 : 1;
  }
  std::fprintf(stderr, "kernel_pictures: unknown picture %s\n", mode.c_str());
  return 2;
}
