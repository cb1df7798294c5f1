#include <gtest/gtest.h>

#include <cfloat>

#include "fake_device.h"
#include "frameplan/common/cp866.h"
#include "frameplan/view/button_panel.h"

namespace {

// What the view layer's hooks were asked to do.
struct HookLog {
  // commands holds the keys passed to viewCommand, scans the extended codes passed to viewScanKey,
  // and steps the values given to setGridStep.
  std::vector<int> commands, scans;
  std::vector<float> steps;
  int erased = 0, drawn = 0;
};
// Global because the recording lambdas below capture nothing.
HookLog hooks;

void installRecorders() {
  hooks = HookLog{};
  MENU_HOOKS.viewCommand = [](uint8_t k) { hooks.commands.push_back(k); };
  MENU_HOOKS.viewScanKey = [](uint8_t s) { hooks.scans.push_back(s); };
  // A fixed current step of 10, which the grid prompt is expected to keep when Enter is pressed
  // with nothing typed.
  MENU_HOOKS.gridStep = [] { return 10.0f; };
  MENU_HOOKS.eraseGrid = [] { ++hooks.erased; };
  MENU_HOOKS.setGridStep = [](float s) { hooks.steps.push_back(s); };
  MENU_HOOKS.drawGrid = [] { ++hooks.drawn; };
  InstallButtonPanel();
}

int countOps(char op) {
  int n = 0;
  for (const FakeOp& o : fake.ops) n += o.op == op;
  return n;
}

class Menus : public testing::Test {
 protected:
  void SetUp() override {
    // startFake resets the menu hooks, so the recorders have to be installed after it.
    startFake();
    installRecorders();
    // The item texts are global too; setting all ten removes what an earlier test left.
    for (int i = 0; i <= 9; ++i) MenuSetItem(static_cast<int16_t>(i), "item");
  }
};

TEST_F(Menus, SetItemCutsAtFifty) {
  MenuSetItem(3, std::string(70, 'x'));
  EXPECT_EQ(MenuItems[3], std::string(50, 'x'));
  // Indexes outside 0..9 are ignored, so the last item keeps its text.
  MenuSetItem(10, "ignored");
  MenuSetItem(-1, "ignored");
  EXPECT_EQ(MenuItems[9], "item");
}

TEST_F(Menus, ReturnsTheChosenOrEndingKey) {
  struct Case {
    std::vector<int> keys;
    int want, draws;
  };
  // In the first row 6, 7, 8, 9 and 0 are no choices in a menu of five. Each causes one more
  // drawing after the initial one, which makes six, and 3 then ends the menu.
  const Case cases[] = {
      {{'6', '7', '8', '9', '0', '3'}, '3', 6},  // digits beyond 5 and "0" redraw
      {{'5'}, '5', 1},
      {{27}, 27, 1},
      {{'['}, '[', 1},
      {{']'}, ']', 1},
      {{13}, 13, 1},
      {{'Q'}, 'Q', 1},
      {{26}, 26, 1},            // Ctrl-Z goes through the view commands and comes back
      {{'R', '1'}, '1', 2},      // redraw inside the menu, then the menu again
      {{0, 73, '2'}, '2', 1},    // PgUp zooms; the menu keeps waiting without a redraw
      {{'X', 27, '4'}, '4', 2},  // grid step prompt cancelled
  };
  for (const Case& c : cases) {
    fake.ops.clear();
    fake.keys.clear();
    for (int k : c.keys) fake.keys.push_back(static_cast<uint8_t>(k));
    uint8_t key = 0;
    Menu(5, key);
    EXPECT_EQ(key, c.want);
    EXPECT_TRUE(fake.keys.empty());
    // Each drawing of the menu draws the left chevron of the pad once.
    int draws = 0;
    for (const FakeOp& o : fake.ops) draws += o == FakeOp{'M', 596, 22, 0, 0};
    EXPECT_EQ(draws, c.draws) << "first key " << c.keys.front();
    EXPECT_EQ(fake.colour, 15);
    EXPECT_EQ(fake.ops.back(), (FakeOp{'C', 15, 0, 0, 0}));
  }
  // The log runs over all the rows: Ctrl-Z and R reach viewCommand, and the code after the 0 byte
  // goes to viewScanKey. X does not appear, since it opens the grid prompt instead.
  EXPECT_EQ(hooks.commands, (std::vector<int>{26, 'R'}));
  EXPECT_EQ(hooks.scans, (std::vector<int>{73}));
}

TEST_F(Menus, ClicksBecomeButtonKeys) {
  struct Case {
    int16_t x, y;
    int want;
    std::vector<int> scans;
  };
  // A click is a blank key read while the mouse is at x, y. Where the click itself ends the menu,
  // the queued 7 stays unread and is dropped at the start of the next row; where the menu goes on
  // waiting, the 7 ends it.
  const Case cases[] = {
      {200, 455, '5', {}},      // menu item 5
      {590, 450, '7', {75}},    // pad Left cell, then "7" typed by the script
      {300, 100, 32, {}},       // a click in the view area comes back as a blank
      {10, 430, 32, {}},        // the title row is never matched
      {390, 430, 'F', {}},      // letter button F
      {610, 450, '7', {}},      // pad R cell: a redraw, then "7"
  };
  for (const Case& c : cases) {
    hooks.scans.clear();
    fake.keys.clear();
    fake.mouseX = c.x;
    fake.mouseY = c.y;
    fake.keys.push_back(32);
    fake.keys.push_back('7');
    uint8_t key = 0;
    Menu(9, key);
    EXPECT_EQ(key, c.want) << c.x << "," << c.y;
    EXPECT_EQ(hooks.scans, c.scans);
  }
  // One R from the pad cell over the whole table; letter F was returned to the caller and not
  // passed to the view.
  EXPECT_EQ(hooks.commands, (std::vector<int>{'R'}));
}

TEST_F(Menus, DrawMenuLaysOutTitleItemsAndChevrons) {
  MenuSetItem(0, "T");
  MenuSetItem(1, "1");
  MenuCount = 1;
  DrawMenu();
  const auto s = strokes();
  // Without the button panel the items are placed where the panel puts them.
  fake.ops.clear();
  // Resetting the hooks removes the button panel, so DrawMenu has to place the items itself.
  ResetMenuHooks();
  DrawMenu();
  const auto bare = strokes();
  // Looks for the strokes as an unbroken run, which ties the lines to their starting move.
  auto bareHas = [&](std::vector<FakeOp> seq) {
    return std::search(bare.begin(), bare.end(), seq.begin(), seq.end()) != bare.end();
  };
  EXPECT_TRUE(bareHas({{'M', 11, 17, 0, 0}, {'L', 12, 15, 0, 0}, {'L', 12, 22, 0, 0}}));
  auto has = [&](std::vector<FakeOp> seq) { return std::search(s.begin(), s.end(), seq.begin(), seq.end()) != s.end(); };
  // a = 18, c = 582, d = 4 at 640 x 480.
  EXPECT_TRUE(has({{'M', 596, 22, 0, 0}, {'L', 586, 26, 0, 0}, {'L', 596, 32, 0, 0}}));  // left
  // The arrow stays d inside its cell: 582 + 2 * 18 + 4 = 622 and 582 + 3 * 18 - 4 = 632.
  EXPECT_TRUE(has({{'M', 622, 22, 0, 0}, {'L', 632, 26, 0, 0}, {'L', 622, 32, 0, 0}}));  // right
  EXPECT_TRUE(has({{'M', 604, 14, 0, 0}, {'L', 608, 4, 0, 0}, {'L', 614, 14, 0, 0}}));   // up
  EXPECT_TRUE(has({{'M', 604, 40, 0, 0}, {'L', 608, 52, 0, 0}, {'L', 614, 40, 0, 0}}));  // down
  // Title "T" at (70, 10): its stem from (73, 10) up to (73, 3).
  EXPECT_TRUE(has({{'M', 73, 10, 0, 0}, {'L', 73, 3, 0, 0}}));
  // Item " 1 1" at (1, 22): the first "1" at origin 8, the second at 22.
  EXPECT_TRUE(has({{'M', 11, 17, 0, 0}, {'L', 12, 15, 0, 0}, {'L', 12, 22, 0, 0}}));
  // Characters are 7 apart starting at x = 1, so the item's own text is the fourth, at 1 + 3 * 7 =
  // 22, and its first stroke starts 3 further on.
  EXPECT_TRUE(has({{'M', 25, 17, 0, 0}, {'L', 26, 15, 0, 0}, {'L', 26, 22, 0, 0}}));
  EXPECT_EQ(fake.ops.back(), (FakeOp{'C', 15, 0, 0, 0}));
  // DrawMenu must finish by selecting the inside of the view and then restoring the colour, or
  // later view drawing would land in the status panel.
  EXPECT_EQ(fake.ops[fake.ops.size() - 2], (FakeOp{'V', 1, 1, 639, 423}));
}

// The corner text ends one character before the letter buttons (2 x 194
// at 640 x 480); it is left out when the title holds it or when the whole
// of it does not fit beside the title.
TEST_F(Menus, CornerTextAtTheEndOfTheTitleBox) {
  static std::string corner;
  MENU_CORNER = [] { return corner; };
  auto drawn = [](const std::string& title, const std::string& text) {
    corner = text;
    MenuSetItem(0, title);
    MenuCount = 1;
    fake.ops.clear();
    DrawMenu();
    return strokes();
  };
  const auto plain = drawn("ab", "");
  const auto with = drawn("ab", "T");
  // "T" at x = 381 - 7: its stem from (377, 10) up to (377, 3).
  const std::vector<FakeOp> stem = {{'M', 377, 10, 0, 0}, {'L', 377, 3, 0, 0}};
  EXPECT_NE(std::search(with.begin(), with.end(), stem.begin(), stem.end()), with.end());
  EXPECT_EQ(std::search(plain.begin(), plain.end(), stem.begin(), stem.end()), plain.end());
  EXPECT_EQ(drawn("aTb", "T"), drawn("aTb", ""));
  EXPECT_EQ(drawn("ab", std::string(41, 'x')), plain);  // (381 - 98) / 7 = 40 characters of room
  EXPECT_NE(drawn("ab", std::string(40, 'x')), plain);
  MENU_CORNER = [] { return std::string(); };
}

TEST_F(Menus, GridStepKey) {
  struct Case {
    std::string typed;
    std::vector<float> steps;
  };
  // A step is applied when it is greater than zero. Esc, 0 and -3 leave the grid alone, so nothing
  // is erased or drawn; a bare Enter applies the current step of 10 again.
  const Case cases[] = {
      {"2.5\r", {2.5f}}, {"\x1b", {}}, {"0\r", {}}, {"-3\r", {}}, {"\r", {10.0f}}};
  for (const Case& c : cases) {
    hooks = HookLog{};
    fake.keys.clear();
    fake.keys.push_back('X');
    typeText(c.typed);
    uint8_t key = 0;
    GetCommandKey(key);
    // X comes back as '0', the key a menu answers by drawing itself again, which covers up the
    // prompt.
    EXPECT_EQ(key, '0');
    EXPECT_EQ(hooks.steps, c.steps) << c.typed;
    EXPECT_EQ(hooks.erased, static_cast<int>(c.steps.size()));
    EXPECT_EQ(hooks.drawn, static_cast<int>(c.steps.size()));
  }
}

TEST_F(Menus, PollOnlyWhenAKeyWaits) {
  uint8_t key = 'k';
  PollCommandKey(key);
  EXPECT_EQ(key, 'k');
  // Polling must not read when nothing waits: a read could block on a real device, and here it
  // would return Enter and overwrite key.
  EXPECT_EQ(fake.keyReads, 0);
  typeText("Q");
  PollCommandKey(key);
  EXPECT_EQ(key, 'Q');
}

TEST_F(Menus, ViewCommandKeysGoToTheView) {
  const int viewKeys[] = {2, 4, 9, 14, 18, 22, 33, 36, 44, 46, 59, 60, 62, 64, 66, 69, 71, 82, 86, 90,
                          98, 101, 103, 114, 118, 122};
  for (int k : viewKeys) {
    fake.keys.push_back(static_cast<uint8_t>(k));
    uint8_t key = 0;
    GetCommandKey(key);
    // A key the view has handled is replaced by '0', so the caller does not act on it a second
    // time.
    EXPECT_EQ(key, '0') << k;
  }
  EXPECT_EQ(hooks.commands, std::vector<int>(std::begin(viewKeys), std::end(viewKeys)));
  // These keys come back unchanged. Code 5 counts as a click, but the fake mouse is at (0, 0),
  // over no button, so it is not translated.
  for (int k : {5, int{'A'}, int{'Q'}, int{'F'}, 1, 13}) {
    fake.keys.push_back(static_cast<uint8_t>(k));
    uint8_t key = 0;
    GetCommandKey(key);
    EXPECT_EQ(key, k);
  }
  EXPECT_EQ(hooks.commands.size(), std::size(viewKeys));
}

// Numeric input.
struct RealCase {
  std::vector<int> keys;
  // 1 means a value was accepted, 0 that the input ended empty, and -1 that it was cancelled.
  // value is replaced only with result 1.
  int result;
  float value;
};

class InputRealCases : public testing::TestWithParam<RealCase> {};

TEST_P(InputRealCases, Parses) {
  startFake();
  const RealCase& c = GetParam();
  for (int k : c.keys) fake.keys.push_back(static_cast<uint8_t>(k));
  // 7 and 99 are markers: rows that expect 7 with result 0 or -1 prove the value was left alone,
  // and no row expects 99.
  float value = 7.0f;
  int16_t result = 99;
  InputReal("V", value, result);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(value, c.value);
  EXPECT_TRUE(fake.keys.empty());
  // The prompt captures the mouse with the top row of the status area, 424, as its limit. It must
  // release the mouse and select the view again however it ends, including on Esc.
  EXPECT_EQ(fake.captureLimit, 424);
  EXPECT_TRUE(fake.released);
  EXPECT_EQ(fake.ops.back(), (FakeOp{'V', 1, 1, 639, 423}));
}

// Turns text into key codes. A script with a 0 byte is written as a list instead, because a string
// literal passed here would stop at that byte.
std::vector<int> keys(std::string_view s) { return {s.begin(), s.end()}; }

// Leading commas are skipped and reading stops at the first character that does not fit, so
// ",-12.5*3" gives -12.5 and "3-4" gives 3. Text without a usable number, such as "A" or "+-3", is
// accepted as 0. Enter, a blank and ] accept; Esc and [ cancel. "1" followed by Backspace is empty
// again and gives result 0, and sixty nines are held at FLT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Typed, InputRealCases,
    testing::Values(RealCase{keys(",-12.5*3\r"), 1, -12.5f}, RealCase{keys("-.5\r"), 1, -0.5f},
                    RealCase{keys("5.\r"), 1, 5.0f}, RealCase{keys("A\r"), 1, 0.0f},
                    RealCase{keys("- "), 1, 0.0f}, RealCase{keys("\r"), 0, 7.0f},
                    RealCase{keys("\x1b"), -1, 7.0f}, RealCase{keys("12["), -1, 7.0f},
                    RealCase{keys("12\b3]"), 1, 13.0f}, RealCase{keys("\b\b4\r"), 1, 4.0f},
                    RealCase{keys("+3\r"), 1, 3.0f}, RealCase{keys("+-3\r"), 1, 0.0f},
                    RealCase{keys(",,7\r"), 1, 7.0f}, RealCase{keys("3-4\r"), 1, 3.0f},
                    RealCase{keys("0.125 "), 1, 0.125f}, RealCase{keys("1\b\r"), 0, 7.0f},
                    RealCase{{0, 72, '9', 13}, 1, 9.0f},
                    RealCase{keys(std::string(60, '9') + "\r"), 1, FLT_MAX}));

TEST(InputReal, DrawsPromptTypedTextAndValue) {
  startFake();
  typeText("1\b2\r");
  float value = 0;
  int16_t result = 0;
  InputReal("Ab", value, result);
  // base = 2 + 19, step 8. "1" drawn at 22 * 8, erased there in the panel colour,
  // "2" drawn there again; the whole text at 25 * 8, the value at 30 * 8.
  std::vector<int> oneMoves, colours;
  for (std::size_t i = 0; i < fake.ops.size(); ++i)
    if (fake.ops[i].op == 'M' && fake.ops[i].b == 8) oneMoves.push_back(fake.ops[i].a);
  EXPECT_EQ(value, 2.0f);
  const auto s = strokes();
  auto has = [&](std::vector<FakeOp> seq) { return std::search(s.begin(), s.end(), seq.begin(), seq.end()) != s.end(); };
  // The character starts at 22 * 8 = 176, and its first stroke 3 further right, at 179.
  EXPECT_TRUE(has({{'M', 179, 8, 0, 0}, {'L', 180, 6, 0, 0}, {'L', 180, 13, 0, 0}}));  // "1"
  // Erased in PanelColour 7, then TextColour 0 again.
  bool erased = false;
  // Erasing means drawing the same strokes again in the panel colour, so the colour change has to
  // come directly before the move to 179.
  for (std::size_t i = 0; i + 1 < fake.ops.size(); ++i)
    erased |= fake.ops[i] == FakeOp{'C', 7, 0, 0, 0} && fake.ops[i + 1] == FakeOp{'M', 179, 8, 0, 0};
  EXPECT_TRUE(erased);
  std::vector<int> delays;
  for (const FakeOp& o : fake.ops)
    if (o.op == 'D') delays.push_back(o.a);
  EXPECT_EQ(delays, (std::vector<int>{100, 300}));
  EXPECT_EQ(countOps('K'), 1);
}

TEST(InputInt, RoundsAndClamps) {
  struct Case {
    std::string typed;
    int result, value;
  };
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Results outside
  // the 16-bit range are held at 32767 or -32768 instead of wrapping round, and an empty or
  // cancelled input keeps the 5.
  const Case cases[] = {{"123\r", 1, 123},      {"2.5\r", 1, 2},        {"3.5\r", 1, 4},
                        {"-2.5\r", 1, -2},      {"40000\r", 1, 32767},  {"-40000\r", 1, -32768},
                        {"32767\r", 1, 32767},  {"-32768\r", 1, -32768}, {"\r", 0, 5},
                        {"\x1b", -1, 5},        {"99999999999\r", 1, 32767}};
  for (const Case& c : cases) {
    startFake();
    typeText(c.typed);
    int16_t value = 5, result = 9;
    InputInt("N", value, result);
    EXPECT_EQ(result, c.result) << c.typed;
    EXPECT_EQ(value, c.value) << c.typed;
  }
}

TEST(FormatFixed, WidthAndDecimals) {
  EXPECT_EQ(FormatFixed(7, 12, 6), "    7.000000");
  EXPECT_EQ(FormatFixed(-12.5, 10, 3), "   -12.500");
  // The width is a minimum: a number that needs more room is printed in full, and shorter ones are
  // padded on the left.
  EXPECT_EQ(FormatFixed(123456789.0, 5, 1), "123456789.0");
  EXPECT_EQ(FormatFixed(0.0005, 6, 3), " 0.001");
}

// Text input.
struct TextCase {
  std::string start;
  std::vector<int> keys;
  std::string want;
};

TEST(InputText, Edits) {
  // Code 1 switches between Latin and Cyrillic typing. The cursor starts behind the text: with
  // "abc", two Lefts put it after a, so X gives "aXbc", and one Left followed by Backspace removes
  // b.
  const TextCase cases[] = {
      {"", {1, 'g', 'h', 'b', 'd', 't', 'n', 13}, std::string("привет"_cp)},
      {"", {1, 'G', 'h', 'b', 'd', 't', 'n', 1, ' ', 'o', 'k', 13}, std::string("Привет ok"_cp)},
      {"", {1, ';', '~', '1', ',', '.', '"', '[', ']', '{', '}', 1, 13}, std::string("ж 1бюЭхъХЪ"_cp)},
      {"abc", {0, 75, 0, 75, 'X', 13}, "aXbc"},
      {"abc", {0, 75, 0, 75, 'X', 8, 13}, "abc"},
      {"abc", {0, 75, 8, 13}, "ac"},
      {"abc", {0, 77, 0, 77, 'd', 13}, "abcd"},           // Right stops after the last character
      {"ab", {0, 75, 0, 75, 0, 75, 8, 'Z', 13}, "Zab"},  // Left stops at the first; Backspace there does nothing
      {"ab", {27, 0, 72, 13}, "ab\x1b"},                 // Esc is stored; other extended keys ignored
  };
  for (const TextCase& c : cases) {
    // The typing mode outlives a prompt, and the first row ends in Cyrillic. The second row's
    // leading 1 switches to Cyrillic only because startFake has gone back to Latin.
    startFake();
    for (int k : c.keys) fake.keys.push_back(static_cast<uint8_t>(k));
    std::string text = c.start;
    InputText("T", text);
    EXPECT_EQ(text, c.want);
    EXPECT_TRUE(fake.keys.empty());
  }
}

TEST(InputText, CyrillicModeToggles) {
  startFake();
  typeKeys({1, 'a', 13});
  std::string text;
  InputText("T", text);
  EXPECT_TRUE(CyrillicInput);
  // There is no restart here, so the first a is still Cyrillic and is added to the text from the
  // first prompt; after the switch, a is Latin.
  typeKeys({'a', 1, 'a', 13});
  InputText("T", text);
  EXPECT_FALSE(CyrillicInput);
  EXPECT_EQ(text, std::string("ффa"_cp));
}

TEST(InputText, CursorMarkColourAndLimit) {
  startFake();
  // A colour the prompt does not use itself, to show that it puts back the one it found.
  fake.colour = 12;
  typeKeys({13});
  std::string text;
  InputText("T", text);
  // col = 6; the mark "-" at (6 + 1) * 7 on baseline 27: its stroke from (50, 23) to (54, 23).
  const auto s = strokes();
  ASSERT_GE(s.size(), 2u);
  // The mark is drawn last, as one move and one line, so its move is the second stroke from the
  // end: 7 * 7 = 49, plus 1.
  EXPECT_EQ(s[s.size() - 2], (FakeOp{'M', 50, 23, 0, 0}));  // the empty text draws nothing
  EXPECT_EQ(fake.colour, 12);
  EXPECT_EQ(fake.ops.back(), (FakeOp{'V', 1, 1, 639, 423}));
  // Never longer than 255 characters.
  startFake();
  // 45 more keys than the text can hold; they must not make it grow.
  for (int i = 0; i < 300; ++i) fake.keys.push_back('w');
  fake.keys.push_back(13);
  text.clear();
  InputText("T", text);
  EXPECT_EQ(text.size(), 255u);
}

TEST(CyrillicKeyMap, Table) {
  const std::pair<char, std::string_view> cases[] = {
      {'A', "Ф"_cp}, {'Z', "Я"_cp}, {'a', "ф"_cp}, {'z', "я"_cp}, {'"', "Э"_cp}, {'#', "/"},  {'%', ":"},
      {'&', "."},    {'\'', "э"_cp}, {'(', "?"},   {')', "%"},    {'*', ";"},    {',', "б"_cp}, {'.', "ю"_cp},
      {':', "Ж"_cp}, {';', "ж"_cp}, {'<', "Б"_cp}, {'>', "Ю"_cp}, {'?', "|"},    {'@', "\""},   {'[', "х"_cp},
      {']', "ъ"_cp}, {'^', ","},    {'`', "ю"_cp}, {'{', "Х"_cp}, {'|', "1"},    {'}', "Ъ"_cp}, {'~', " "},
  };
  // The table starts at code 31, so 'A' (65) is entry 34. One byte per entry is enough because
  // each Cyrillic letter is a single byte in CP866.
  for (const auto& [from, to] : cases) EXPECT_EQ(CyrillicKeyMap[from - 31], static_cast<uint8_t>(to[0])) << from;
  // These characters stand for themselves in Cyrillic mode, so digits and blanks can be typed
  // without switching.
  for (char c : std::string_view(" !$+-/0123456789=\\_")) EXPECT_EQ(CyrillicKeyMap[c - 31], static_cast<uint8_t>(c));
}

}  // namespace

namespace {

TEST_F(Menus, ChoiceInWindowAnswersWithItsDigitsAndKeepsTheMenu) {
  struct Case {
    std::vector<int> keys;
    int16_t noItem, want;
  };
  const Case cases[] = {
      {{'1'}, 2, 1},
      {{'3'}, 2, 3},
      {{'Y', 13, 'x', '4', '0', '2'}, 2, 2},  // no answers, then 2
      {{27}, 2, 2},
      {{'['}, 2, 2},
      {{'N'}, 2, 2},
      {{'n', '1'}, 0, 1},  // N is no answer without an item for "no"
      {{'N', 27}, 0, 0},
  };
  const std::string items[3] = {"save", "no", "leave"};
  for (const Case& c : cases) {
    MenuSetItem(0, "title");
    MenuCount = 7;
    fake.keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(AskChoiceInWindow("question", items, 3, c.noItem), c.want) << "first key " << c.keys.front();
    EXPECT_TRUE(fake.keys.empty()) << "first key " << c.keys.front();
    EXPECT_EQ(MenuItems[0], "title");
    EXPECT_EQ(MenuItems[3], "item");
    EXPECT_EQ(MenuCount, 7);
  }
}

// The edit history's slots: settled before every showing, a key it takes
// shows the menu again, the chosen item is named, a note replaces the title
// once.
std::vector<int> offered;
int settled = 0;

TEST_F(Menus, EditKeysSettleAndNote) {
  offered.clear();
  settled = 0;
  MENU_SETTLED = [] { ++settled; };
  MENU_EDITKEY = [](uint8_t k) {
    offered.push_back(k);
    return k == 21;
  };
  MenuSetItem(2, "second");
  MenuNote = "note";
  fake.keys.assign({21, 21, '2'});
  uint8_t key = 0;
  Menu(3, key);
  EXPECT_EQ(key, '2');
  EXPECT_EQ(offered, (std::vector<int>{21, 21, '2'}));
  EXPECT_EQ(settled, 3);
  EXPECT_EQ(MenuChosen, "second");
  EXPECT_TRUE(MenuNote.empty()) << "the note goes with the next key";
  fake.keys.assign({25});
  Menu(3, key);
  EXPECT_EQ(key, 25) << "a key not taken leaves the menu as before";
  MENU_SETTLED = [] {};
  MENU_EDITKEY = [](uint8_t) { return false; };
}

}  // namespace
