#include "frameplan/kernel/menus.h"

#include <algorithm>
#include <cstdlib>
#include <charconv>
#include <cmath>
#include <limits>

#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/stroke_font.h"

std::string MenuItems[10];
int16_t MenuCount = 0;
bool CyrillicInput = false;

namespace {

constexpr std::size_t kMaxText = 255;

// Russian-layout characters on the keys 32..126 of a Latin keyboard.
constexpr std::string_view kRussianKeys =
    " !Э/$:.э?%;+б-ю/0123456789ЖжБ=Ю|\"ФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯх\\ъ,_юфисвуапршолдьтщзйкыегмцчняХ1Ъ ";

consteval std::array<uint8_t, 96> buildKeyMap() {
  std::array<uint8_t, 96> m{};
  m[0] = 31;  // code 31 is not a typing key; it maps to itself
  std::size_t i = 0, e = 1;
  while (i < kRussianKeys.size()) {
    const int code = cp866::fromUnicode(cp866::decodeUtf8(kRussianKeys, i));
    if (code < 0 || e >= m.size()) throw "bad Cyrillic key map";
    m[e++] = static_cast<uint8_t>(code);
  }
  if (e != m.size()) throw "the Cyrillic key map needs 95 characters";
  return m;
}

void noKey(uint8_t) {}
float noGridStep() { return 10.0f; }
void noAction() {}
void noStep(float) {}
void noHit(uint8_t&, uint8_t&) {}
// Until the button panel is installed, menu items still go where the standard
// panel puts them: three columns of three rows below the title row.
bool standardItemRect(int16_t i, int16_t& left, int16_t& top, int16_t& right, int16_t& bottom) {
  if (i < 1 || i > 9) return false;
  const int column = (i - 1) / 3, row = (i - 1) % 3;
  left = static_cast<int16_t>(column * ColumnWidth);
  right = static_cast<int16_t>((column + 1) * ColumnWidth);
  top = static_cast<int16_t>((row + 1) * LineHeight + row);
  bottom = static_cast<int16_t>((row + 2) * LineHeight + row + 1);
  return true;
}

bool isViewCommand(uint8_t k) {
  switch (k) {
    case 2: case 4: case 9: case 14: case 18: case 22: case 26: case 33: case 36: case 44:
    case 46: case 59: case 60: case 62: case 64:
    case 'B': case 'E': case 'G': case 'R': case 'V': case 'Z':
    case 'b': case 'e': case 'g': case 'r': case 'v': case 'z':
      return true;
    default:
      return false;
  }
}

int16_t sat16(long v) {
  return static_cast<int16_t>(std::clamp<long>(v, std::numeric_limits<int16_t>::min(),
                                               std::numeric_limits<int16_t>::max()));
}

void chevron(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
  DEV_MOVETO(x1, y1);
  DEV_LINETO(x2, y2);
  DEV_LINETO(x3, y3);
}

// The number parser of InputReal: leading blanks and commas skipped, an
// optional sign directly followed by digits, an optional fraction; the first
// character that does not fit ends the number.
float parseReal(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
  long double sign = 1;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    if (s[i] == '-') sign = -1;
    ++i;
  }
  long double v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
  if (i < s.size() && s[i] == '.') {
    ++i;
    long double f = 0.1L;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      v += (s[i++] - '0') * f;
      f *= 0.1L;
    }
  }
  v *= sign;
  // "-" alone, or a minus before zero, is zero: never -0, which shows as "-0.0".
  if (v == 0) v = 0;
  // A number beyond the float range is held at the largest float rather
  // than becoming infinite.
  const long double big = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(v, -big, big));
}

}  // namespace

constinit const std::array<uint8_t, 96> CyrillicKeyMap = buildKeyMap();

MenuHookTable MENU_HOOKS = {noKey, noKey, noGridStep, noAction, noStep, noAction,
                            noAction, noAction, noHit, standardItemRect};

void ResetMenuHooks() {
  MENU_HOOKS = {noKey, noKey, noGridStep, noAction, noStep, noAction, noAction, noAction, noHit, standardItemRect};
}

std::string FormatFixed(double v, int width, int decimals) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::clamp(decimals, 0, 40));
  std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

void MenuSetItem(int16_t slot, std::string_view text) {
  if (slot < 0 || slot > 9) return;
  MenuItems[slot] = text.substr(0, kMenuItemLength);
}

std::string noCorner() { return {}; }
std::string (*MENU_CORNER)() = noCorner;

namespace {

// The corner text right-aligned at the end of the title's box (the letter
// buttons follow it), clear of the title by two characters; not drawn
// where the row is too short for the whole of it (a word cut short could
// be read as another), nor when the title names it.
void drawCorner(const std::string& title) {
  const std::string text = MENU_CORNER();
  if (text.empty() || CharWidth <= 0 || title.find(text) != std::string::npos) return;
  const long first = 70 + static_cast<long>(title.size() + 2) * CharWidth;
  const long last = 2L * ColumnWidth - CharWidth;
  if (last <= first) return;
  const auto room = static_cast<std::size_t>((last - first) / CharWidth);
  if (text.size() > room) return;
  const long x = last - static_cast<long>(text.size()) * CharWidth;
  DrawText(text, sat16(x), static_cast<int16_t>(LineHeight - 3), CharHeight, CharWidth);
}

}  // namespace

void DrawMenu() {
  MENU_HOOKS.defineButtons();
  ClearStatusArea();
  PanelBox(0, 0, ScreenWidth, StatusHeight);
  MENU_HOOKS.drawButtons();
  DEV_SETCOLOR(TextColour);
  const int16_t a = static_cast<int16_t>(StatusHeight / 3);
  const int16_t c = sat16(3L * ColumnWidth);
  const int16_t d = static_cast<int16_t>(a / 4);
  const int16_t h = StatusHeight;
  chevron(c + a - d, a + d, c + d, a + 2 * d, c + a - d, 2 * a - d);                   // left
  chevron(c + 2 * a + d, a + d, c + 3 * a - d, a + 2 * d, c + 2 * a + d, 2 * a - d);   // right
  chevron(c + a + d, a - d, c + a + 2 * d, d, c + 2 * a - d, a - d);                   // up
  chevron(c + a + d, 2 * a + d, c + a + 2 * d, h - d, c + 2 * a - d, 2 * a + d);       // down
  DrawText(MenuItems[0].substr(0, kMenuItemLength), 70, static_cast<int16_t>(LineHeight - 3),
           CharHeight, CharWidth);
  drawCorner(MenuItems[0].substr(0, kMenuItemLength));
  for (int16_t i = 1; i <= std::min<int16_t>(MenuCount, 9); ++i) {
    int16_t left, top, right, bottom;
    if (!MENU_HOOKS.buttonRect(i, left, top, right, bottom)) continue;
    std::string item = " ";
    item += static_cast<char>('0' + i);
    item += ' ';
    item += MenuItems[i].substr(0, kMenuItemLength);
    // An item longer than its box must not run over the frame lines of the
    // next box, where its characters could not be read (a value 100.00 seen
    // as 00.00). When the box to its right holds no item, the two boxes are
    // joined for it; what still does not fit is drawn narrower.
    const long length = static_cast<long>(item.size());
    long room = long{right} - left - 2;
    int16_t nl, nt, nr, nb;
    if (length * CharWidth > room && i <= 6 && i + 3 > std::min<int16_t>(MenuCount, 9) &&
        MENU_HOOKS.buttonRect(static_cast<int16_t>(i + 3), nl, nt, nr, nb) && std::abs(nl - right) <= 1 &&
        nt == top && nb == bottom) {
      // The frame lines of a box lie k pixels inside it.
      const int16_t k = TextColour == 0 ? 1 : 0;
      const int16_t x1 = static_cast<int16_t>(right - 2), x2 = static_cast<int16_t>(right + 2);
      const int16_t y1 = static_cast<int16_t>(top + k), y2 = static_cast<int16_t>(bottom - k);
      DEV_SETCOLOR(PanelColour);
      for (int16_t x = x1; x <= x2; ++x) DEV_LINE(x, static_cast<int16_t>(y1 + 1), x, static_cast<int16_t>(y2 - 1));
      DEV_SETCOLOR(HighlightColour);
      DEV_LINE(x1, y1, x2, y1);
      DEV_SETCOLOR(ShadowColour);
      DEV_LINE(x1, y2, x2, y2);
      DEV_SETCOLOR(TextColour);
      room = long{nr} - left - 2;
    }
    const int16_t width =
        length * CharWidth > room ? static_cast<int16_t>(std::max(1L, room / length)) : CharWidth;
    DrawText(item, static_cast<int16_t>(left + 1), static_cast<int16_t>(bottom - 5), CharHeight, width);
  }
  SelectViewInterior();
  DEV_SETCOLOR(15);
}

namespace {
void settledByDefault() {}
bool noEditKey(uint8_t) { return false; }

// The menu with the note, when there is one, in place of its title.
void drawMenuWithNote() {
  if (MenuNote.empty()) {
    DrawMenu();
    return;
  }
  const std::string title = MenuItems[0];
  MenuItems[0] = MenuNote.substr(0, kMenuItemLength);
  DrawMenu();
  MenuItems[0] = title;
}
}  // namespace

void (*MENU_SETTLED)() = settledByDefault;
bool (*MENU_EDITKEY)(uint8_t key) = noEditKey;
std::string MenuChosen;
std::string MenuNote;

void Menu(int16_t count, uint8_t& key) {
  MenuCount = count;
  MENU_HOOKS.defineButtons();
  RepaintLayer shown(DrawMenu);
  for (;;) {
    MENU_SETTLED();
    drawMenuWithNote();
    do GetCommandKey(key);
    while (key == 0);
    MenuNote.clear();
    if (MENU_EDITKEY(key)) continue;
    const int c = key - '0';
    if (c == 0 || (c > count && key < ':')) continue;
    if (c >= 1 && c <= count) MenuChosen = MenuItems[c];
    DEV_SETCOLOR(15);
    return;
  }
}

void GetCommandKey(uint8_t& key) {
  DEV_SHOWPOINTER();
  key = DEV_READCMD();
  uint8_t extended = 0;
  MENU_HOOKS.hitButton(key, extended);
  DEV_HIDEPOINTER();
  if (key != 0) {
    if (isViewCommand(key)) {
      MENU_HOOKS.viewCommand(key);
      if (key != 26) key = '0';
    } else if (key == 'X' || key == 'x') {
      float step = MENU_HOOKS.gridStep();
      int16_t result = 0;
      InputReal("Шаг сетки"_cp, step, result);
      // A step of zero or below would give a grid without end: it is refused.
      if (result != -1 && !(step > 0.0f)) {
        StatusLine(0, "Шаг сетки должен быть больше нуля - не изменен"_cp);
        StatusLine(1, "Нажмите любую клавишу"_cp);
        if (DEV_READCMD() == 0) DEV_READKEY();
      } else if (result != -1) {
        StatusLine(0, "SETKA");
        MENU_HOOKS.eraseGrid();
        StatusLine(1, "SETKA 0");
        MENU_HOOKS.setGridStep(step);
        StatusLine(2, "SETKA 0");
        MENU_HOOKS.drawGrid();
      }
      key = '0';
    }
    return;
  }
  const uint8_t scan = extended != 0 ? extended : DEV_READKEY();
  MENU_HOOKS.viewScanKey(scan);
  key = 0;
}

void PollCommandKey(uint8_t& key) {
  if (DEV_KEYPRESSED()) GetCommandKey(key);
}

namespace {
// The question as a menu of its own over the picture; `answer` maps a key
// to the answer (-1: passed over). The menu slots and what was shown are
// the waiting routine's and come back afterwards.
template <class Answer>
int16_t askInWindow(std::string_view title, const std::string* items, int16_t count, Answer answer) {
  std::string saved[10];
  for (int i = 0; i < 10; ++i) saved[i] = MenuItems[i];
  const int16_t savedCount = MenuCount;
  const int16_t savedColour = DEV_GETCOLOR();
  MenuSetItem(0, title);
  for (int16_t i = 1; i < 10; ++i) MenuItems[i] = i <= count ? items[i - 1].substr(0, kMenuItemLength) : std::string();
  MenuCount = count;
  MENU_HOOKS.defineButtons();
  int16_t result = 0;
  {
    RepaintLayer shown(DrawMenu);
    DrawMenu();
    for (;;) {
      DEV_SHOWPOINTER();
      uint8_t key = DEV_READCMD();
      uint8_t extended = 0;
      MENU_HOOKS.hitButton(key, extended);
      DEV_HIDEPOINTER();
      if (key == 0) {
        if (extended == 0) DEV_READKEY();  // a whole key: its scan code too
        continue;
      }
      result = answer(key);
      if (result >= 0) break;
    }
  }
  for (int i = 0; i < 10; ++i) MenuItems[i] = saved[i];
  MenuCount = savedCount;
  MENU_HOOKS.defineButtons();
  DEV_SETCOLOR(savedColour);
  return result;
}
}  // namespace

bool AskCloseInWindow() {
  const std::string items[2] = {std::string("Да"_cp), std::string("Нет"_cp)};
  return askInWindow("Закончить работу?"_cp, items, 2, [](uint8_t key) -> int16_t {
           if (key == '1' || key == 'Y' || key == 'y' || key == 13) return 1;
           if (key == '2' || key == 'N' || key == 'n' || key == 27 || key == '[') return 0;
           return -1;
         }) == 1;
}

int16_t AskChoiceInWindow(std::string_view title, const std::string* items, int16_t count, int16_t noItem) {
  count = std::clamp<int16_t>(count, 1, 9);
  return askInWindow(title, items, count, [count, noItem](uint8_t key) -> int16_t {
    if (key >= '1' && key < '1' + count) return static_cast<int16_t>(key - '0');
    if (key == 27 || key == '[') return noItem;
    if (noItem > 0 && (key == 'N' || key == 'n')) return noItem;
    return -1;
  });
}

void InputReal(std::string_view prompt, float& value, int16_t& result) {
  DEV_CAPTUREMOUSE(static_cast<int16_t>(ViewTop + ViewHeight));
  ClearStatusArea();
  // A small value is offered with the decimals it needs to be told from 0.
  int decimals = 6;
  if (value != 0 && std::isfinite(value))
    decimals = std::max(decimals, std::min(2 - static_cast<int>(std::floor(std::log10(std::fabs(value)))), 30));
  const std::string head = std::string(prompt) + " " + FormatFixed(value, 12, decimals) + " = ";
  DrawText(head, 5, LineHeight, CharHeight, CharWidth);
  const long base = static_cast<long>(std::min(prompt.size(), kMaxText)) + 19;
  std::string typed;
  long count = 0;
  bool cancelled = false;
  // A repaint during the wait draws the prompt and the characters typed so
  // far, with the metrics of the new window size, and leaves the status area
  // selected for the characters that follow.
  RepaintLayer shown([&] {
    ClearStatusArea();
    DEV_SETCOLOR(TextColour);
    DrawText(head, 5, LineHeight, CharHeight, CharWidth);
    for (long i = 1; i <= count; ++i)
      DrawText(typed.substr(static_cast<std::size_t>(i - 1), 1), sat16((base + i) * (CharWidth + 1)), LineHeight,
               CharHeight, CharWidth);
  });
  for (;;) {
    const long step = CharWidth + 1;
    const uint8_t k = DEV_READCMD();
    if (k == 0) {
      DEV_READKEY();
    } else if (k == 8) {
      if (count - 1 < 0) {
        count = 0;
        typed.clear();
      } else {
        --count;
        const std::string last(1, typed.back());
        typed.pop_back();
        DEV_SETCOLOR(PanelColour);
        DrawText(last, sat16((base + count + 1) * step), LineHeight, CharHeight, CharWidth);
        DEV_SETCOLOR(TextColour);
      }
    } else if (k == 13 || k == ']' || k == ' ') {
      break;
    } else if (k == 27 || k == '[') {
      cancelled = true;
      break;
    } else if (typed.size() < kMaxText) {
      typed.push_back(static_cast<char>(k));
      ++count;
      DrawText(std::string(1, static_cast<char>(k)), sat16((base + count) * step), LineHeight, CharHeight,
               CharWidth);
    }
  }
  const long step = CharWidth + 1;
  if (cancelled) {
    result = -1;
  } else {
    DrawText(typed, sat16((base + count + 3) * step), LineHeight, CharHeight, CharWidth);
    DEV_DELAY(100);
    if (typed.empty()) {
      result = 0;
    } else {
      value = parseReal(typed);
      result = 1;
      DrawText(FormatFixed(value, 10, 3), sat16((base + count + 8) * step), LineHeight, CharHeight, CharWidth);
      DEV_DELAY(300);
    }
  }
  SelectViewInterior();
  DEV_RELEASEMOUSE();
}

void InputInt(std::string_view prompt, int16_t& value, int16_t& result) {
  float f = value;
  InputReal(prompt, f, result);
  if (result == 1) {
    // Values beyond the 16-bit range are held at its ends instead of wrapping.
    const float r = std::nearbyint(f);
    value = r <= -32768.0f ? int16_t{-32768} : r >= 32767.0f ? int16_t{32767} : static_cast<int16_t>(r);
  }
}

void InputText(std::string_view prompt, std::string& text) {
  const int16_t savedColour = DEV_GETCOLOR();
  if (text.size() > kMaxText) text.resize(kMaxText);
  const std::string head = std::string(prompt) + "    :";
  ClearStatusArea();
  DrawText(head, 5, LineHeight, CharHeight, CharWidth);
  const long col = static_cast<long>(std::min(prompt.size(), kMaxText)) + 5;
  long p = static_cast<long>(text.size()) + 1;
  auto draw = [&](int16_t colour) {
    DEV_SETCOLOR(colour);
    DrawText(text, sat16((col + 1) * CharWidth), LineHeight, CharHeight, CharWidth);
    DrawText("-", sat16((col + p) * CharWidth), sat16(2L * LineHeight + 1), CharHeight, CharWidth);
  };
  draw(TextColour);
  // A repaint during the wait draws the prompt, the text and its mark again
  // and leaves the status area selected for the editing that follows.
  RepaintLayer shown([&] {
    ClearStatusArea();
    DrawText(head, 5, LineHeight, CharHeight, CharWidth);
    draw(TextColour);
  });
  for (;;) {
    uint8_t k = DEV_READKEY();
    const long len = static_cast<long>(text.size());
    if (k == 0) {
      const uint8_t scan = DEV_READKEY();
      if ((scan == 75 && p > 1) || (scan == 77 && p <= len)) {
        draw(PanelColour);
        p += scan == 75 ? -1 : 1;
        draw(TextColour);
      }
    } else if (k == 8) {
      if (p > 1) {
        draw(PanelColour);
        text.erase(static_cast<std::size_t>(p - 2), 1);
        --p;
        draw(TextColour);
      }
    } else if (k == 13) {
      DrawText(text, sat16((col + p + 3) * CharWidth), LineHeight, CharHeight, CharWidth);
      DEV_DELAY(100);
      DEV_SETCOLOR(savedColour);
      SelectViewInterior();
      return;
    } else if (k == 1) {
      CyrillicInput = !CyrillicInput;
    } else if (text.size() < kMaxText) {
      if (CyrillicInput && k >= 32 && k <= 126) k = CyrillicKeyMap[k - 31];
      draw(PanelColour);
      text.insert(static_cast<std::size_t>(p - 1), 1, static_cast<char>(k));
      ++p;
      draw(TextColour);
    }
  }
}
