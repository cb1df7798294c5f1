// Point input: every key of the key table, the statuses, the remembered
// typed values and the offsets from the previous point.
#include "frameplan/view/point_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/view_transform.h"
#include "test_viewb_device.h"

using namespace viewb_test;

namespace {

class PointInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartFakeView();
    // Replaces the redraw hook by one that does nothing, since these tests look only at the
    // values.
    WID_RIS = [] {};
    // Clears the remembered points and offsets; the key table counts on PreviousPoint being zero
    // at the start.
    InitPointInput();
    SetGridStep(100);
  }
  // Runs PointInput with the cursor starting at (x, y, z) and the given input.
  void Run(float x, float y, float z, const std::string& input) {
    // LastPoint is where the cursor starts. PreviousPoint, TypedPoint and TypedOffset are left
    // alone, so several Runs in one test build on each other.
    LastPoint[0] = x;
    LastPoint[1] = y;
    LastPoint[2] = z;
    Text(input);
    // Zeroed so that a result of (3, 4, 0) must have been written by PointInput, also when the
    // input is cancelled.
    X = Y = Z = 0;
    key = 0;
    PointInput(key, X, Y, Z, status);
  }
  float X = 0, Y = 0, Z = 0;
  uint8_t key = 0;
  // 99 is a status that no case expects, so a forgotten assignment shows up.
  int32_t status = 99;
};

struct KeyCase {
  const char* name;
  float cursor[3];
  float gridStep;
  std::string input;  // the key that ends the cursor, then the typed answers
  // 0 means a point was given, -1 that the input ended without one, -2 that it was cancelled.
  int32_t status;
  float point[3];
  // Letters come back as capitals: typing "e" gives 'E'.
  uint8_t key;
};

class PointInputKeys : public PointInputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PointInputKeys, GiveTheirStatusAndPoint) {
  const KeyCase& c = GetParam();
  SetGridStep(c.gridStep);
  Run(c.cursor[0], c.cursor[1], c.cursor[2], c.input);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(key, c.key);
  EXPECT_FLOAT_EQ(X, c.point[0]);
  EXPECT_FLOAT_EQ(Y, c.point[1]);
  EXPECT_FLOAT_EQ(Z, c.point[2]);
  // -50 / 100 rounds to -0, and the float comparison above takes -0 and 0 as equal, so the sign
  // needs its own check.
  EXPECT_FALSE(std::signbit(Z) && Z == 0) << "no negative zero";
  // Only a given point becomes the previous one; with a negative status the zeros from
  // InitPointInput must still be there.
  if (status >= 0) {
    EXPECT_EQ(PreviousPoint.X, X);
    EXPECT_EQ(PreviousPoint.Y, Y);
    EXPECT_EQ(PreviousPoint.Z, Z);
  } else {
    EXPECT_EQ(PreviousPoint.X, 0);
    EXPECT_EQ(PreviousPoint.Y, 0);
    EXPECT_EQ(PreviousPoint.Z, 0);
  }
}

// With step 10, 25 is 2.5 steps and goes to 20, while 35 is 3.5 steps and goes to 40. K and D ask
// for two values, G and O for three. The offset cases start the cursor at (40, 40) to show that it
// is not the base.
INSTANTIATE_TEST_SUITE_P(
    Table, PointInputKeys,
    ::testing::Values(
        KeyCase{"EscCancels", {3, 4, 0}, 100, "\x1b", -2, {3, 4, 0}, 27},
        KeyCase{"BracketCancels", {3, 4, 0}, 100, "[", -2, {3, 4, 0}, '['},
        KeyCase{"EnterFinishes", {3, 4, 0}, 100, "\r", -1, {3, 4, 0}, 13},
        KeyCase{"ClosingBracketFinishes", {3, 4, 0}, 100, "]", -1, {3, 4, 0}, ']'},
        KeyCase{"BlankGivesTheCursor", {3, 4, 0}, 100, " ", 0, {3, 4, 0}, ' '},
        // 1.499 rounds to 1, 1.5 to 2, -0.5 to 0 (halves to even).
        KeyCase{"NearestGridNode", {149.9f, 150, -50}, 100, "E", 0, {100, 200, 0}, 'E'},
        KeyCase{"NearestGridNodeLowerCase", {149.9f, 150, -50}, 100, "e", 0, {100, 200, 0}, 'E'},
        KeyCase{"NegativeGridStepGivesTheSameLattice", {149.9f, 150, -50}, -100, "E", 0,
                {100, 200, 0}, 'E'},
        KeyCase{"HalvesGoToEvenMultiples", {25, 35, 0}, 10, "E", 0, {20, 40, 0}, 'E'},
        // A zero grid step is never divided by: the cursor point stays.
        KeyCase{"ZeroGridStepKeepsTheCursor", {149.9f, 150, -50}, 0, "E", 0, {149.9f, 150, -50},
                'E'},
        KeyCase{"TypedCoordinatesKeepTheCursorZ", {1, 2, 3}, 100, "K5\r7\r", 0, {5, 7, 3}, 'K'},
        KeyCase{"TypedCoordinatesWithZ", {1, 2, 3}, 100, "G5\r7\r-2\r", 0, {5, 7, -2}, 'G'},
        KeyCase{"FirstOffsetIsFromTheOrigin", {40, 40, 0}, 100, "D10\r5\r", 0, {10, 5, 0}, 'D'},
        KeyCase{"OffsetWithDepth", {40, 40, 0}, 100, "O1\r2\r3\r", 0, {1, 2, 3}, 'O'},
        KeyCase{"ObjectSnapGivesNoPoint", {3, 4, 0}, 100, "P", -1, {3, 4, 0}, 'P'},
        KeyCase{"NodeKeyIsLeftToTheCaller", {3, 4, 0}, 100, "q", -1, {3, 4, 0}, 'Q'},
        KeyCase{"AnyOtherKeyGivesNoPoint", {3, 4, 0}, 100, "9", -1, {3, 4, 0}, '9'}),
    [](const auto& info) { return std::string(info.param.name); });

// (3, 4) plus (1, 1) gives (4, 5), and the repeated offset counts from there to give (5, 6); the
// cursor at (50, 50) plays no part.
TEST_F(PointInputTest, OffsetsFollowTheLastPointGiven) {
  Run(3, 4, 0, " ");
  ASSERT_EQ(status, 0);
  Run(50, 50, 0, "D1\r1\r");
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(X, 4);
  EXPECT_FLOAT_EQ(Y, 5);
  EXPECT_FLOAT_EQ(Z, 0);
  // Empty answers keep the values offered (the last ones typed).
  Run(50, 50, 0, "D\r\r");
  EXPECT_FLOAT_EQ(X, 5);
  EXPECT_FLOAT_EQ(Y, 6);
  EXPECT_EQ(TypedOffset.DX, 1);
  EXPECT_EQ(TypedOffset.DY, 1);
}

TEST_F(PointInputTest, CancelledAndFinishedInputKeepThePreviousPoint) {
  Run(3, 4, 0, " ");
  Run(70, 80, 0, "\x1b");
  EXPECT_EQ(status, -2);
  Run(70, 80, 0, "\r");
  EXPECT_EQ(status, -1);
  Run(70, 80, 0, "P");
  EXPECT_EQ(PreviousPoint.X, 3);
  EXPECT_EQ(PreviousPoint.Y, 4);
  // The offset still counts from (3, 4), although Esc, Enter and P all came with the cursor at
  // (70, 80).
  Run(70, 80, 0, "D1\r1\r");
  EXPECT_FLOAT_EQ(X, 4);
  EXPECT_FLOAT_EQ(Y, 5);
}

TEST_F(PointInputTest, TypedValuesAreOfferedAgainAndDResetsTheDepthOffset) {
  Run(0, 0, 0, "G5\r7\r2\r");
  // K takes its z from the cursor, here 9, and must leave the typed depth 2 in place for a later
  // G.
  Run(1, 1, 9, "K\r\r");  // empty answers: the typed point again, cursor z
  EXPECT_FLOAT_EQ(X, 5);
  EXPECT_FLOAT_EQ(Y, 7);
  EXPECT_FLOAT_EQ(Z, 9);
  EXPECT_EQ(TypedPoint.Z, 2);
  Run(0, 0, 0, "O0\r0\r4\r");
  EXPECT_EQ(TypedOffset.DZ, 4);
  // D asks for no depth, so the 4 left by O must be zeroed, or it would shift the point unseen.
  Run(0, 0, 0, "D\r\r");
  EXPECT_EQ(TypedOffset.DZ, 0);
}

TEST_F(PointInputTest, CancelledAnswerKeepsTheValueShown) {
  Run(0, 0, 0, "K5\r7\r");
  // One Esc for each of the two questions. Here Esc only keeps the offered value and a point is
  // still given, unlike Esc at the cursor, which gives -2.
  Run(0, 0, 0, "K\x1b\x1b");
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(X, 5);
  EXPECT_FLOAT_EQ(Y, 7);
}

}  // namespace
