/*
 * Checks the clickable buttons of the status panel on the fake 640 by 480 device: their places,
 * the keys they yield, the size of the table and how they are drawn. startFake comes first, since
 * it sets the screen metrics, and DefineButtons then fills the global Buttons table. HitButton and
 * DrawButton both work from that table, in window and panel coordinates respectively; the panel
 * begins at window row 424.
 */
#include <gtest/gtest.h>

#include "fake_device.h"
#include "frameplan/view/button_panel.h"

namespace {

TEST(ButtonPanel, StandardLayoutAt640By480) {
  startFake();
  DefineButtons();
  // ButtonCount is the highest index in use, not the number of buttons: 30 means 0 to 30.
  ASSERT_EQ(ButtonCount, 30);
  struct Case {
    int i, left, right, top, bottom, key, ext;
    const char* label;
  };
  // Items 1 to 9 fill three columns downwards: 5 is second in the second column, 194..388 by
  // 451..465. Letter buttons step by 16, so number 21 starts at 388 + 11 * 16 = 564. Pad cells are
  // 18 square from x = 582.
  const Case cases[] = {
      {0, 0, 388, 423, 437, 13, 0, ""},      {1, 0, 194, 437, 451, '1', 0, ""},
      {3, 0, 194, 465, 479, '3', 0, ""},     {5, 194, 388, 451, 465, '5', 0, ""},
      {9, 388, 582, 465, 479, '9', 0, ""},   {10, 388, 404, 423, 437, 'F', 0, "F"},
      {21, 564, 580, 423, 437, ';', 0, ";"}, {22, 582, 600, 424, 442, 'B', 0, "B"},
      {23, 600, 618, 424, 442, 0, 72, ""},   {24, 618, 636, 424, 442, 0, 73, "Up"},
      {25, 582, 600, 442, 460, 0, 75, ""},   {26, 600, 618, 442, 460, 'R', 0, "R"},
      {27, 618, 636, 442, 460, 0, 77, ""},   {28, 582, 600, 460, 478, 'Z', 0, "Z"},
      {29, 600, 618, 460, 478, 0, 80, ""},   {30, 618, 636, 460, 478, 0, 81, "Dn"},
  };
  for (const Case& c : cases) {
    const Button& b = Buttons[c.i];
    EXPECT_EQ(b.left, c.left) << c.i;
    EXPECT_EQ(b.right, c.right) << c.i;
    EXPECT_EQ(b.top, c.top) << c.i;
    EXPECT_EQ(b.bottom, c.bottom) << c.i;
    EXPECT_EQ(b.key, c.key) << c.i;
    EXPECT_EQ(b.extended, c.ext) << c.i;
    EXPECT_EQ(b.label, c.label) << c.i;
  }
  std::string letters;
  for (int i = 10; i <= 21; ++i) letters += static_cast<char>(Buttons[i].key);
  EXPECT_EQ(letters, "FPLAMSNTWQJ;");
}

TEST(ButtonPanel, HitTest) {
  startFake();
  DefineButtons();
  struct Case {
    int16_t x, y;
    int keyIn, keyOut, extOut;
  };
  // Right edges lie outside: x = 636 misses the pad cell 618..636. Position (581, 430) falls in
  // the gap between 580 and 582.
  const Case cases[] = {
      {194, 451, 32, '5', 0}, {387, 464, 32, '5', 0},  // the corners of button 5
      {581, 430, 32, 32, 0},                           // between buttons: the blank stays
      {200, 465, 32, '6', 0},  {200, 455, 5, '5', 0},  // Ctrl-E counts as a click
      {200, 455, 'A', 'A', 0},                         // other keys are not translated
      {100, 430, 32, 32, 0},                           // title row: never matched
      {390, 430, 32, 'F', 0},  {605, 430, 32, 0, 72},  {630, 470, 32, 0, 81},
      {610, 450, 32, 'R', 0},  {636, 450, 32, 32, 0},  {300, 100, 32, 32, 0},
  };
  for (const Case& c : cases) {
    fake.mouseX = c.x;
    fake.mouseY = c.y;
    // ext starts at 99 so that the cases expecting 0 prove HitButton writes it even when nothing
    // is hit.
    uint8_t key = static_cast<uint8_t>(c.keyIn), ext = 99;
    HitButton(key, ext);
    EXPECT_EQ(key, c.keyOut) << c.x << "," << c.y;
    EXPECT_EQ(ext, c.extOut) << c.x << "," << c.y;
  }
  // When buttons overlap, the last one defined wins.
  DefineButton(20, 30, 190, 200, 'K', 0, "K");
  // This point is in button 5 and in the new button: 195 lies in 190..200, and 451 - 424 = 27 lies
  // in 20..30.
  fake.mouseX = 195;
  fake.mouseY = 451;
  uint8_t key = 32, ext = 0;
  HitButton(key, ext);
  EXPECT_EQ(key, 'K');
}

TEST(ButtonPanel, AtMostThirtyThreeButtons) {
  startFake();
  DefineButtons();
  DefineButton(0, 5, 0, 5, 'a', 0, "abc");
  DefineButton(0, 5, 0, 5, 'b', 0, "b");
  ASSERT_EQ(ButtonCount, 32);
  EXPECT_EQ(Buttons[31].label, "ab");  // labels hold two characters
  DefineButton(0, 5, 0, 5, 'c', 0, "c");
  // The call beyond index 32 is dropped and leaves the last button as it was; DefineButtons then
  // starts the table again.
  EXPECT_EQ(ButtonCount, 32);
  EXPECT_EQ(Buttons[32].key, 'b');
  DefineButtons();
  EXPECT_EQ(ButtonCount, 30);
}

TEST(ButtonPanel, DrawnRaisedOrFlat) {
  startFake();
  DefineButtons();
  DrawButton(5);
  // Button 5 spans 27..41 in panel rows (451 - 424 to 465 - 424). The raised edges are drawn one
  // pixel inside that, light at left and top and dark at right and bottom; the flat frame below
  // uses the full rectangle.
  const std::vector<FakeOp> raised = {{'C', 15, 0, 0, 0}, {'M', 195, 40, 0, 0}, {'L', 195, 28, 0, 0},
                                      {'L', 387, 28, 0, 0}, {'C', 0, 0, 0, 0},  {'M', 387, 28, 0, 0},
                                      {'L', 387, 40, 0, 0}, {'L', 195, 40, 0, 0}, {'C', 0, 0, 0, 0}};
  EXPECT_EQ(fake.ops, raised);
  ToggleColourScheme();
  fake.ops.clear();
  DrawButton(5);
  const std::vector<FakeOp> flat = {{'C', 9, 0, 0, 0},   {'M', 194, 41, 0, 0}, {'L', 194, 27, 0, 0},
                                    {'L', 388, 27, 0, 0}, {'C', 9, 0, 0, 0},   {'M', 388, 27, 0, 0},
                                    {'L', 388, 41, 0, 0}, {'L', 194, 41, 0, 0}, {'C', 15, 0, 0, 0}};
  EXPECT_EQ(fake.ops, flat);
  ToggleColourScheme();
  // A label is drawn at (left + 4, bottom - 4): "R" at (604, 32).
  fake.ops.clear();
  DrawButton(26);
  const auto s = strokes();
  ASSERT_GT(s.size(), 6u);
  // The two edge paths take six strokes, a move and two lines each, so the label starts at index
  // 6.
  EXPECT_EQ(s[6], (FakeOp{'M', 605, 32, 0, 0}));  // R's stem starts at u 10, v 0
  DrawButton(99);  // no such button: nothing, no crash
}

}  // namespace
