// The drawing of a scheme of a thousand loaded bars on the real device:
// passing over what lies outside the window, and putting back the kept
// picture of an unchanged view, leave exactly the pixels of drawing every
// item of the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frameplan/app/main_program.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/session.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/figures/readers.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

namespace {

// 30 storeys of 20 bays (unless told), a load on every beam (every third
// varying), made-up results: 1,230 bars, a list of some 200,000 points.
void loadedFrame(int storeys = 30, int bays = 20) {
  session = Session{};
  Scheme& s = session.scheme;
  auto at = [storeys](int c, int r) { return c * (storeys + 1) + r + 1; };
  for (int c = 0; c <= bays; ++c)
    for (int r = 0; r <= storeys; ++r) s.nodes.push_back(Node{400.0f * c, 300.0f * r});
  for (int c = 0; c <= bays; ++c)
    for (int r = 0; r < storeys; ++r) s.elements.push_back(Element{at(c, r), at(c, r + 1), 1, 100, 10000});
  for (int r = 1; r <= storeys; ++r)
    for (int c = 0; c < bays; ++c) s.elements.push_back(Element{(c % 4 ? 1 : -1) * at(c, r), at(c + 1, r), 1, 100, 10000});
  for (int c = 0; c <= bays; ++c) s.supports.push_back(Support{at(c, 0), 1 + c % 3});
  fitLoadCases(s);
  for (int e = (bays + 1) * storeys + 1; e <= s.elementCount(); ++e)
    addMemberLoad(s, 1, e, 0, -10, 0, e % 3 ? -10 : -25);
  fitResults(session.results, s);
  CaseResults& v = session.results.cases[0];
  for (int p = 1; p <= s.nodeCount(); ++p) {
    s.loadCase(1).nodalLoads[static_cast<std::size_t>(p - 1)] = {15.0f + p % 7, -20.0f, 900.0f * (p % 3)};
    v.displacements[static_cast<std::size_t>(p - 1)] = {0.02 * (p % 31), -0.01 * (p % 17), 0};
  }
  for (int e = 1; e <= s.elementCount(); ++e) {
    ElementForces& f = v.elements[static_cast<std::size_t>(e - 1)];
    f.n = 40.0 + e % 53;
    f.n1 = f.n - 3;
    f.n2 = f.n + 4;
    f.q = -8.0 + e % 17;
    f.q1 = f.q + 12;
    f.q2 = f.q - 9;
    f.m = 2000.0 - 35.0 * (e % 61);
    f.m1 = f.m - 700;
    f.m2 = f.m + 400;
  }
  for (int k = 1; k <= s.supportCount(); ++k) v.reactions[static_cast<std::size_t>(k - 1)] = 50.0 * k;
  session.display.forceScale = 2;
  session.display.momentScale = 0.05f;
  session.display.supportSize = 60;
}

// The picture drawn item by item, as the window draws a list without
// passing over anything and without a kept picture (its points merged as
// the window merges them, or every point).
// plainPen false: every line handed to the device, none left out for
// ending on the pixel the pen stands on.
void everyItem(bool everyPoint = false, bool plainPen = true) {
  LayoutScreen();
  DisplayList list;
  windowSchemeList(list);
  ScreenOptions o = windowScreenOptions(list);
  if (everyPoint) o.mergeWithin = 0;
  if (!plainPen) o.plainPen = false;
  drawOnScreen(list, ScreenDevice{ProjectToScreen, DEV_MOVETO, DEV_LINETO, DEV_SETCOLOR}, o);
}

// Pixels of `a` whose colour no pixel of `b` within `reach` has.
long strayPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h, int reach) {
  auto at = [&](const std::vector<uint8_t>& s, int x, int y) {
    const uint8_t* p = &s[(static_cast<std::size_t>(y) * w + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  };
  long stray = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = at(a, x, y);
      if (c == at(b, x, y)) continue;
      bool near = false;
      for (int v = std::max(0, y - reach); v <= std::min(h - 1, y + reach) && !near; ++v)
        for (int u = std::max(0, x - reach); u <= std::min(w - 1, x + reach) && !near; ++u) near = at(b, u, v) == c;
      stray += near ? 0 : 1;
    }
  return stray;
}

class LargeDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelStart();
    WND_REGISTER();
    DEV_START();
    ViewStart();
    HEADLESS_OPEN(800, 600, "");
    DEV_INSTALL();
    WID_INIT();
    WID_RIS = schemePicture;
    WID_GRAN = schemeExtents;
    GridFlag = 0;
    loadedFrame();
  }
  void TearDown() override {
    session = Session{};
    KernelStart();
  }
  static void fit() {
    float a, b, c, d;
    schemeExtents(a, b, c, d);
    SetWorldWindow(a, b, c, d);
  }
};

// Windows on parts of the frame, at several zooms, in the plan and in a
// turned view, labels off and on: what is passed over did not show.
TEST_F(LargeDrawing, PassingOverWhatIsOutsideTheWindowLeavesThePicture) {
  fit();
  float a, b, c, d;
  schemeExtents(a, b, c, d);
  const float w = c - a, h = d - b;
  struct Window {
    float u0, v0, u1, v1;  // parts of the extents
  } windows[] = {{0, 0, 1, 1},           {0, 0, 0.1f, 0.1f},    {0.45f, 0.45f, 0.55f, 0.55f},
                 {0.9f, 0.8f, 1, 1},     {0.3f, 0, 0.32f, 0.03f}, {1.5f, 1.5f, 2, 2},
                 {-0.01f, 0.5f, 0.01f, 0.52f}};
  for (int turned : {0, 1})
    for (int labels : {0, 1})
      for (const Window& win : windows) {
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            ViewRotation[i][j] = turned ? StandardViews[5][i][j] : static_cast<double>(i == j);
        session.display.labelsShown = static_cast<int16_t>(labels);
        SetWorldWindow(a + win.u0 * w, b + win.v0 * h, a + win.u1 * w, b + win.v1 * h);
        schemePicture();
        const std::vector<uint8_t> drawn = SCREEN_SURFACE.rgb;
        DevDrawingState left, leftByAll;  // the pen and the colour in hand after it
        ASSERT_TRUE(DEV_DRAWINGSTATE(left));
        everyItem();
        ASSERT_TRUE(DEV_DRAWINGSTATE(leftByAll));
        EXPECT_TRUE(drawn == SCREEN_SURFACE.rgb)
            << "turned " << turned << " labels " << labels << " window " << win.u0 << "," << win.v0;
        EXPECT_TRUE(left == leftByAll) << "turned " << turned << " labels " << labels << " window " << win.u0;
      }
}

// The kept picture put back is the picture drawn again, over the cleared
// window and over pixels that differ (then it is drawn, not put back).
TEST_F(LargeDrawing, TheKeptPictureIsThePictureDrawnAgain) {
  fit();
  for (int labels : {0, 1}) {
    session.display.labelsShown = static_cast<int16_t>(labels);
    schemePicture();  // drawn, and kept
    const std::vector<uint8_t> first = SCREEN_SURFACE.rgb;
    schemePicture();  // put back
    EXPECT_TRUE(first == SCREEN_SURFACE.rgb) << "labels " << labels;
    everyItem();
    EXPECT_TRUE(first == SCREEN_SURFACE.rgb) << "labels " << labels;
    // Over a changed pixel in the window: the drawing over it.
    const int16_t inHand = DEV_GETCOLOR();
    DEV_SETCOLOR(12);
    DEV_LINE(3, 3, 40, 200);
    DEV_SETCOLOR(inHand);
    const std::vector<uint8_t> under = SCREEN_SURFACE.rgb;
    drawScheme();
    const std::vector<uint8_t> over = SCREEN_SURFACE.rgb;
    SCREEN_SURFACE.rgb = under;
    session.scheme.title += "x";  // a new list: nothing kept to put back
    drawScheme();
    EXPECT_TRUE(over == SCREEN_SURFACE.rgb) << "labels " << labels;
  }
}

// A list denser than the window's pixels is read with its points closer
// than a pixel merged: under one pixel in 200 differs from drawing every
// point, and under one in 1,000 has no pixel of its colour in the other
// picture within two pixels (both ways), in
// windows and zooms over the frame and in a turned view; a list of fewer
// points than a quarter of the window's pixels is drawn point by point.
TEST_F(LargeDrawing, MergedPointsKeepThePictureToWithinAPixel) {
  fit();
  float a, b, c, d;
  schemeExtents(a, b, c, d);
  const float w = c - a, h = d - b;
  struct Window {
    float u0, v0, u1, v1;
  } windows[] = {{0, 0, 1, 1}, {-0.5f, -0.5f, 1.5f, 1.5f}, {0.4f, 0.4f, 0.6f, 0.6f}, {0.3f, 0, 0.32f, 0.03f}};
  const int W = SCREEN_SURFACE.width, H = SCREEN_SURFACE.height;
  long differing = 0;
  for (int turned : {0, 1})
    for (const Window& win : windows) {
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          ViewRotation[i][j] = turned ? StandardViews[5][i][j] : static_cast<double>(i == j);
      SetWorldWindow(a + win.u0 * w, b + win.v0 * h, a + win.u1 * w, b + win.v1 * h);
      LayoutScreen();
      DisplayList list;
      windowSchemeList(list);
      ASSERT_GT(windowScreenOptions(list).mergeWithin, 0) << "a list denser than the window";
      everyItem(true);
      const std::vector<uint8_t> full = SCREEN_SURFACE.rgb;
      schemePicture();
      const std::vector<uint8_t> merged = SCREEN_SURFACE.rgb;
      // A line moved by a pixel can show a little of a colour it covered
      // before: such pixels stay rare.
      EXPECT_LT(strayPixels(merged, full, W, H, 2), W * H / 1000) << "turned " << turned << " window " << win.u0;
      EXPECT_LT(strayPixels(full, merged, W, H, 2), W * H / 1000) << "turned " << turned << " window " << win.u0;
      long here = 0;
      for (std::size_t k = 0; k < full.size(); k += 3)
        here += full[k] != merged[k] || full[k + 1] != merged[k + 1] || full[k + 2] != merged[k + 2];
      EXPECT_LT(here, W * H / 200) << "turned " << turned << " window " << win.u0 << "," << win.v0;
      differing += here;
    }
  EXPECT_GT(differing, 0) << "points were merged somewhere";
  DisplayList few;
  addColour(few, 9);
  beginPolyline(few, 0, 0);
  for (int k = 1; k < 1000; ++k) addPoint(few, 0.001f * static_cast<float>(k), 0);
  EXPECT_EQ(windowScreenOptions(few).mergeWithin, 0) << "1,000 points in 800 x 600 pixels";
}

// The lines a plain pen leaves out (of a curve or an arrow's outline, to
// the pixel the pen stands on) change no pixel: the same picture as every
// line drawn, from far out (short arrows) to close in, labels off and on.
TEST_F(LargeDrawing, LinesLeftOutByThePlainPenChangeNoPixel) {
  fit();
  float a, b, c, d;
  schemeExtents(a, b, c, d);
  const float w = c - a, h = d - b;
  const float windows[][4] = {{-8, -8, 9, 9}, {-1, -1, 2, 2}, {0, 0, 1, 1}, {0.4f, 0.4f, 0.5f, 0.5f}};
  for (int labels : {0, 1})
    for (const auto& win : windows) {
      session.display.labelsShown = static_cast<int16_t>(labels);
      SetWorldWindow(a + win[0] * w, b + win[1] * h, a + win[2] * w, b + win[3] * h);
      everyItem(true, true);
      const std::vector<uint8_t> plain = SCREEN_SURFACE.rgb;
      everyItem(true, false);
      EXPECT_TRUE(plain == SCREEN_SURFACE.rgb) << "labels " << labels << " window " << win[0] << "," << win[1];
    }
}


// Panned by a pixel, a few, a part of the view and back, labels off and
// on, the picture and the pen and colour after it are those of a fresh
// list drawn item by item: what a pan keeps (the list, the labels placed
// about the rounded centre) is what would be built for the new view; on
// the large frame (read in parts, drawn in bands) and on a small one.
TEST_F(LargeDrawing, APannedPictureIsThatOfAFreshList) {
  for (int storeys : {30, 2}) {
    loadedFrame(storeys, storeys == 30 ? 20 : 3);
    fit();
    if (storeys == 30) {
      DisplayList list;
      windowSchemeList(list);
      ASSERT_GE(list.items.size(), 20000u) << "large enough to be read in parts";
      ASSERT_GT(list.detail, 0) << "built for the pixel";
    }
    const float steps[] = {1, 1, -2, 3, 40, -41, 130, 250, -380, 0.5f};
    for (int labels : {0, 1}) {
      session.display.labelsShown = static_cast<int16_t>(labels);
      fit();
      schemePicture();
      for (float step : steps) {
        ViewCentreU += step * ViewScaleX;
        ViewCentreV -= step * 0.5f * ViewScaleY;
        schemePicture();
        const std::vector<uint8_t> drawn = SCREEN_SURFACE.rgb;
        DevDrawingState left, leftByAll;
        ASSERT_TRUE(DEV_DRAWINGSTATE(left));
        everyItem();
        ASSERT_TRUE(DEV_DRAWINGSTATE(leftByAll));
        EXPECT_TRUE(drawn == SCREEN_SURFACE.rgb) << "storeys " << storeys << " labels " << labels << " step " << step;
        EXPECT_TRUE(left == leftByAll) << "storeys " << storeys << " labels " << labels << " step " << step;
      }
    }
  }
}

// The frame's figures built for the window's pixel against the same in
// full detail, each read as the window reads it: few pixels differ, and
// next to none has no pixel of its colour within two pixels in the other
// picture (both ways), over the whole frame, parts of it and a turned view,
// where its load arrows are far longer than its bars.
TEST_F(LargeDrawing, FiguresBuiltForThePixelKeepThePicture) {
  fit();
  float a, b, c, d;
  schemeExtents(a, b, c, d);
  const float w = c - a, h = d - b;
  const int W = SCREEN_SURFACE.width, H = SCREEN_SURFACE.height;
  struct Window {
    float u0, v0, u1, v1;
    int turned;
  } windows[] = {{0, 0, 1, 1, 0}, {0.4f, 0.4f, 0.6f, 0.6f, 0}, {0.1f, 0.1f, 0.12f, 0.13f, 0}, {0, 0, 1, 1, 1}};
  for (const Window& win : windows) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        ViewRotation[i][j] = win.turned ? StandardViews[5][i][j] : static_cast<double>(i == j);
    SetWorldWindow(a + win.u0 * w, b + win.v0 * h, a + win.u1 * w, b + win.v1 * h);
    LayoutScreen();
    DisplayList list;
    windowSchemeList(list);
    ASSERT_GT(list.detail, 0);
    everyItem();
    const std::vector<uint8_t> built = SCREEN_SURFACE.rgb;
    clearList(list);
    schemeFigure(list, session.scheme, shownValues(), session.display);
    LayoutScreen();
    drawOnScreen(list, ScreenDevice{ProjectToScreen, DEV_MOVETO, DEV_LINETO, DEV_SETCOLOR}, windowScreenOptions(list));
    const std::vector<uint8_t> full = SCREEN_SURFACE.rgb;
    long differing = 0, ink = 0;
    for (std::size_t k = 0; k < full.size(); k += 3) {
      differing += full[k] != built[k] || full[k + 1] != built[k + 1] || full[k + 2] != built[k + 2];
      ink += full[k] != 0 || full[k + 1] != 0 || full[k + 2] != 0;
    }
    const long strayBuilt = strayPixels(built, full, W, H, 2), strayFull = strayPixels(full, built, W, H, 2);
    // A curve's chord within half a pixel, an arrow within two of one
    // drawn: a pixel here and there along the lines.
    EXPECT_GT(ink, 10000) << "window " << win.u0 << "," << win.v0;
    EXPECT_LT(differing, ink / 40) << "window " << win.u0 << "," << win.v0 << " turned " << win.turned;
    EXPECT_LT(strayBuilt, W * H / 1000) << "window " << win.u0 << "," << win.v0 << " turned " << win.turned;
    EXPECT_LT(strayFull, W * H / 1000) << "window " << win.u0 << "," << win.v0 << " turned " << win.turned;
  }
}

}  // namespace
