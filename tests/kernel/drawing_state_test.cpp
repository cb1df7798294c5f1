/*
 * Checks the state the drawing kernel keeps in globals: metrics derived from the window size,
 * colour scheme, viewports, the overlays to be repainted, and the small vector routines. Most
 * tests call startFake, which rebuilds the kernel on the recording device, then read the globals
 * or compare the logged operations. One test leaves the fake out and runs on the kernel's own
 * stubs. Since the globals outlive a test, changes to the colours are undone at the end of the
 * test that makes them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fake_device.h"

namespace {

struct MetricsCase {
  int16_t w, h;
  int16_t charH, charW, lineH, statusH, column, viewH, centreX, centreY;
};

class Metrics : public testing::TestWithParam<MetricsCase> {};

// For 640 by 480 the status area is 4 * 13 + 4 = 56 high, the view 480 - 56 = 424, a column (640 -
// 56) / 3 = 194, and the centre (640 / 2 - 1, 424 / 2 - 1) = (319, 211). The other rows fit the
// same sums. The 1 by 1 row shows that negative quotients are cut towards zero: -55 / 3 gives -18
// and -55 / 2 - 1 gives -28.
TEST_P(Metrics, FollowTheWindowSize) {
  const MetricsCase& c = GetParam();
  startFake(c.w, c.h);
  EXPECT_EQ(ScreenWidth, c.w);
  EXPECT_EQ(ScreenHeight, c.h);
  EXPECT_EQ(CharHeight, c.charH);
  EXPECT_EQ(CharWidth, c.charW);
  EXPECT_EQ(LineHeight, c.lineH);
  EXPECT_EQ(StatusHeight, c.statusH);
  EXPECT_EQ(ColumnWidth, c.column);
  EXPECT_EQ(StatusTop, c.h - c.statusH);
  EXPECT_EQ(ViewLeft, 0);
  EXPECT_EQ(ViewTop, 0);
  EXPECT_EQ(ViewWidth, c.w);
  EXPECT_EQ(ViewHeight, c.viewH);
  EXPECT_EQ(ViewCentreX, c.centreX);
  EXPECT_EQ(ViewCentreY, c.centreY);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Metrics,
    testing::Values(MetricsCase{640, 480, 7, 7, 13, 56, 194, 424, 319, 211},
                    MetricsCase{1024, 768, 13, 10, 19, 80, 314, 688, 511, 343},
                    MetricsCase{800, 499, 7, 7, 13, 56, 248, 443, 399, 220},    // width 800 keeps 7
                    MetricsCase{801, 550, 9, 10, 15, 64, 245, 486, 399, 242},
                    MetricsCase{1, 1, 7, 7, 13, 56, -18, -55, -1, -28}));     // minimised window

TEST(DrawingState, AspectOf640By480) {
  startFake(640, 480);
  EXPECT_NEAR(Aspect, 0.99231f, 0.00001f);
  startFake(1024, 768);
  // Both sizes are 4:3, so this formula also gives the 0.99231 expected above.
  EXPECT_NEAR(Aspect, (172.0f / 1024) / (130.0f / 768), 1e-6f);
}

TEST(DrawingState, StubsBeforeTheDeviceAreHarmless) {
  ResetMenuHooks();
  // Emptying the table first proves that KernelStart supplies the stubs; otherwise the fake's
  // functions from an earlier test could still be there.
  DEV_TABLE = DevTable{};
  KernelStart();
  // No slot is left empty.
  const DevTable& t = DEV_TABLE;
  const void* slots[] = {
      reinterpret_cast<const void*>(t.readKey),      reinterpret_cast<const void*>(t.readCmd),
      reinterpret_cast<const void*>(t.keyPressed),   reinterpret_cast<const void*>(t.mousePresent),
      reinterpret_cast<const void*>(t.mouseEvent),   reinterpret_cast<const void*>(t.mouseState),
      reinterpret_cast<const void*>(t.setMousePos),  reinterpret_cast<const void*>(t.showPointer),
      reinterpret_cast<const void*>(t.hidePointer),  reinterpret_cast<const void*>(t.captureMouse),
      reinterpret_cast<const void*>(t.releaseMouse), reinterpret_cast<const void*>(t.delay),
      reinterpret_cast<const void*>(t.getColor),     reinterpret_cast<const void*>(t.setColor),
      reinterpret_cast<const void*>(t.setXor),       reinterpret_cast<const void*>(t.setLineStyle),
      reinterpret_cast<const void*>(t.setBkground),  reinterpret_cast<const void*>(t.maxX),
      reinterpret_cast<const void*>(t.maxY),         reinterpret_cast<const void*>(t.setView),
      reinterpret_cast<const void*>(t.fullView),     reinterpret_cast<const void*>(t.clearView),
      reinterpret_cast<const void*>(t.moveTo),       reinterpret_cast<const void*>(t.lineTo),
      reinterpret_cast<const void*>(t.putPixel),     reinterpret_cast<const void*>(t.line),
      reinterpret_cast<const void*>(t.fillPoly),     reinterpret_cast<const void*>(t.findFirst),
      reinterpret_cast<const void*>(t.findNext),     reinterpret_cast<const void*>(t.foundName),
      reinterpret_cast<const void*>(t.close)};
  // Compares the size of the list with the size of the table, so a slot added to DevTable but not
  // listed here stops the build.
  static_assert(sizeof slots / sizeof slots[0] * sizeof(void*) == sizeof(DevTable), "a slot is not checked");
  for (const void* slot : slots) EXPECT_NE(slot, nullptr);
  // The key stubs return at once with a blank or Enter, which is what lets the menu and the
  // prompts further down finish.
  EXPECT_EQ(DEV_READCMD(), 32);
  EXPECT_EQ(DEV_READKEY(), 13);
  EXPECT_FALSE(DEV_KEYPRESSED());
  EXPECT_FALSE(DEV_MOUSEPRESENT());
  EXPECT_EQ(DEV_GETCOLOR(), 0);
  EXPECT_EQ(DEV_MAXX(), 0);
  EXPECT_EQ(DEV_MAXY(), 0);
  // Three different values make it visible if a mouse stub writes to its arguments or swaps them.
  int16_t x = 11, y = 22, b = 33;
  DEV_MOUSEEVENT(x, y, b);
  DEV_MOUSESTATE(x, y, b);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 22);
  EXPECT_EQ(b, 33);
  std::string name = "keep", ext = "x";
  int16_t attr = 5;
  DEV_FINDFIRST(1, "*.*", name, ext, attr);
  EXPECT_EQ(name, "keep");
  EXPECT_EQ(attr, 5);
  // Every drawing routine runs on the stubs without harm.
  InitGraphics();
  StatusLine(0, "text");
  DrawText("abc", 10, 10, 7, 7);
  DEV_CLOSE();
  EXPECT_EQ(ScreenWidth, 1);  // the stub size 0 is taken as 1
  // Menus and prompts end instead of waiting for ever.
  uint8_t key = 0;
  Menu(3, key);
  EXPECT_EQ(key, 32);
  float value = 2;
  int16_t result = 5;
  InputReal("v", value, result);
  EXPECT_EQ(result, 0);  // a blank ends the input with nothing typed
  EXPECT_EQ(value, 2);
  std::string text = "t";
  // A blank would be typed text in this prompt, so it is the Enter from the readKey stub that ends
  // it.
  InputText("p", text);
  EXPECT_EQ(text, "t");
}

TEST(DrawingState, ColourSchemeToggles) {
  startFake();
  const int16_t coloured[5] = {0, 7, 15, 0, 7};
  const int16_t plain[5] = {15, 0, 9, 9, 9};
  // Gathers the five globals in the order of the two lists above, so one comparison covers the
  // whole scheme.
  auto now = [] { return std::array<int16_t, 5>{TextColour, PanelColour, HighlightColour, ShadowColour, FrameColour}; };
  EXPECT_EQ(now(), std::to_array(coloured));
  ToggleColourScheme();
  EXPECT_EQ(now(), std::to_array(plain));
  ToggleColourScheme();
  EXPECT_EQ(now(), std::to_array(coloured));
  // The toggle goes by TextColour: 0 leads to the plain scheme, 15 to the coloured one, and
  // another value changes nothing.
  TextColour = 4;  // neither scheme: left alone
  ToggleColourScheme();
  EXPECT_EQ(TextColour, 4);
  EXPECT_EQ(PanelColour, 7);
  TextColour = 0;
}

TEST(DrawingState, ViewportsAndPanel) {
  startFake();
  SelectViewArea();
  SelectViewInterior();
  ClearStatusArea();
  // The fake logs a fill as its count argument, the first x and the third point, so {'F', -4, 0,
  // 640, 56} reaches the panel's far corner (640, 56). Clearing ends with colour 0, the text
  // colour.
  const std::vector<FakeOp> want = {
      {'V', 0, 0, 640, 423}, {'V', 1, 1, 639, 423}, {'V', 0, 424, 640, 480}, {'K', 0, 0, 0, 0},
      {'C', 7, 0, 0, 0},     {'F', -4, 0, 640, 56}, {'C', 0, 0, 0, 0}};
  EXPECT_EQ(fake.ops, want);
}

TEST(DrawingState, ResetScreenDrawsFrameAndIndicator) {
  startFake();
  ResetScreen();
  const auto s = strokes();
  // The view frame (FrameColour 7) through the four corners.
  const std::vector<FakeOp> frame = {
      {'M', 0, 0, 0, 0}, {'L', 638, 0, 0, 0}, {'L', 638, 421, 0, 0}, {'L', 0, 421, 0, 0}, {'L', 0, 0, 0, 0}};
  ASSERT_GE(s.size(), frame.size());
  EXPECT_EQ(std::vector<FakeOp>(s.begin(), s.begin() + 5), frame);
  // Indicator: nine black rows of 24 pixels, eight rows of the colour swatch.
  int black = 0, swatch = 0;
  // For a line() entry, c is the x where the line ends; rows ending at 25 belong to the black part
  // and the others to the swatch.
  for (const FakeOp& o : fake.ops)
    if (o.op == 'S') (o.c == 25 ? black : swatch)++;
  EXPECT_EQ(black, 9);
  EXPECT_EQ(swatch, 8);
}

// The pen strokes drawn by draw, from a clean record.
std::vector<FakeOp> strokesOf(void (*draw)()) {
  // Cleared before and after, so neither earlier drawing nor this one leaks into the next
  // comparison.
  fake.ops.clear();
  draw();
  std::vector<FakeOp> out = strokes();
  fake.ops.clear();
  return out;
}

TEST(Repaint, DrawsTheStatusLinesWrittenSinceTheAreaWasCleared) {
  startFake();
  const auto twoLines = strokesOf([] {
    StatusLine(0, "first");
    StatusLine(2, "third");
  });
  // Without this check, two empty lists would compare equal and the test would prove nothing.
  ASSERT_FALSE(twoLines.empty());
  EXPECT_EQ(strokesOf(RepaintOverlays), twoLines);

  // Line 0 starts the area afresh; clearing the area forgets every line.
  const auto oneLine = strokesOf([] { StatusLine(0, "again"); });
  EXPECT_EQ(strokesOf(RepaintOverlays), oneLine);
  ClearStatusArea();
  EXPECT_TRUE(strokesOf(RepaintOverlays).empty());
}

// A layer is registered for the lifetime of its object. The first repaint runs 1 then 2, the
// second runs 1 because inner has gone, and the third runs nothing.
TEST(Repaint, LayersAreDrawnOutermostFirstWhileTheyLast) {
  startFake();
  std::vector<int> order;
  {
    RepaintLayer outer([&] { order.push_back(1); });
    {
      RepaintLayer inner([&] { order.push_back(2); });
      RepaintOverlays();
    }
    RepaintOverlays();
  }
  RepaintOverlays();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
}

TEST(Vectors, NormalizeAndCross) {
  float x = 3, y = 0, z = 4, len = -1;
  Normalize3(x, y, z, len);
  EXPECT_FLOAT_EQ(len, 5);
  EXPECT_FLOAT_EQ(x, 0.6f);
  EXPECT_FLOAT_EQ(z, 0.8f);
  // A zero vector has no direction: the length comes back as 0 and the components stay 0 instead
  // of being divided by it.
  x = y = z = 0;
  Normalize3(x, y, z, len);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(x, 0);
  float cx, cy, cz;
  Cross3(1, 0, 0, 0, 1, 0, cx, cy, cz);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 0);
  EXPECT_EQ(cz, 1);
  // By components: 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6, 1 * 5 - 2 * 4 = -3.
  Cross3(1, 2, 3, 4, 5, 6, cx, cy, cz);
  EXPECT_EQ(cx, -3);
  EXPECT_EQ(cy, 6);
  EXPECT_EQ(cz, -3);
}

TEST(Vectors, TurnAboutAxis) {
  struct Case {
    float a[3], b[3], angle, p[3], want[3];
  };
  const float q = static_cast<float>(M_PI / 2);
  // The axis runs from a to b, and a positive angle turns against the right-hand rule: a quarter
  // turn about +z takes (1, 0, 0) to (0, -1, 0). The third row has an axis away from the origin
  // and of length 5: the point 2 to the right of x = 1 ends 2 to the left, at -1.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, q, {1, 0, 0}, {0, -1, 0}},
      {{0, 0, 0}, {0, 0, 1}, -q, {1, 0, 0}, {0, 1, 0}},
      {{1, 1, 0}, {1, 1, 5}, static_cast<float>(M_PI), {3, 1, 2}, {-1, 1, 2}},
      {{0, 0, 0}, {0, 0, 1}, q, {0, 0, 7}, {0, 0, 7}},  // a point on the axis stays
  };
  for (const Case& c : cases) {
    float x = c.p[0], y = c.p[1], z = c.p[2];
    TurnAboutAxis(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2], c.angle, x, y, z);
    EXPECT_NEAR(x, c.want[0], 1e-5f);
    EXPECT_NEAR(y, c.want[1], 1e-5f);
    EXPECT_NEAR(z, c.want[2], 1e-5f);
  }
}

}  // namespace
