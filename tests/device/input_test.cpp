// Key queue, key-down translation, command-letter folding, mouse state and
// the headless script that drives them.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "device_fixture.h"
#include "frameplan/common/cp866.h"
#include "frameplan/device/backend.h"

namespace {

// Scratch files carry the process id: ctest runs each case as its own process,
// several at once, and they must not rewrite one another's files.
std::string scratch(const std::string& name) {
  return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

// Decodes a PNG written by snap.
bool readPng(const std::string& path, png_image& image, std::vector<uint8_t>& rgb) {
  // libpng's simplified API wants the whole struct cleared, so that its opaque pointer is null,
  // and the version set before the read begins; otherwise the begin call refuses the image.
  image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format has to be chosen between the two read calls, because PNG_IMAGE_SIZE works the
  // buffer size out from it: with three bytes a pixel a 64x48 picture needs 9216 bytes.
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, which is what lets the Snap test compare
  // this buffer with SCREEN_SURFACE.rgb as a whole.
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string, so
// equal results do not prove that the files exist; the Snap test decodes one of them first.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies the waiting bytes from the front of WND_KEYBUF without removing them and without running
// the script, so something else has to fill the queue beforehand.
std::vector<uint8_t> queued() { return std::vector<uint8_t>(WND_KEYBUF, WND_KEYBUF + WND_KEYCOUNT); }

TEST(FoldKey, LatinCapitalOfTheSameKey) {
  // Latin capital, Cyrillic capital and small on the same key (CP866).
  const uint8_t table[28][3] = {
      {65, 148, 228}, {66, 136, 168}, {67, 145, 225}, {68, 130, 162}, {69, 147, 227}, {70, 128, 160},
      {71, 143, 175}, {72, 144, 224}, {73, 152, 232}, {74, 142, 174}, {75, 139, 171}, {76, 132, 164},
      {77, 156, 236}, {78, 146, 226}, {79, 153, 233}, {80, 135, 167}, {81, 137, 169}, {82, 138, 170},
      {83, 155, 235}, {84, 133, 165}, {85, 131, 163}, {86, 140, 172}, {87, 150, 230}, {88, 151, 231},
      {89, 141, 173}, {90, 159, 239}, {91, 149, 229}, {93, 154, 234}};
  for (const auto& r : table) {
    // The code is streamed as an int because a uint8_t would be printed as a raw character.
    EXPECT_EQ(DEV_FOLDKEY(r[1]), r[0]) << int(r[1]);
    EXPECT_EQ(DEV_FOLDKEY(r[2]), r[0]) << int(r[2]);
  }
  for (uint8_t c = 'a'; c <= 'z'; ++c) EXPECT_EQ(DEV_FOLDKEY(c), c - 32);
  // Codes that must come back unchanged. 129 and 134 are CP866 Cyrillic capitals with no row in
  // the table, 72 and 75 double as arrow scan codes, and '[' is itself the result of folding 149
  // and 229.
  const uint8_t same[] = {0, 13, 27, 32, '0', '9', 'A', 'Z', '[', ']', 72, 75, 129, 134, 240, 255};
  for (uint8_t c : same) EXPECT_EQ(DEV_FOLDKEY(c), c) << int(c);
  // Folding sees one byte and cannot tell a scan code from a letter: 115 is both the second half
  // of Ctrl+Left and 's', so it becomes 115 - 32 = 83. Code that compares the result of
  // DEV_READCMD with a scan code has to expect the folded number.
  EXPECT_EQ(DEV_FOLDKEY(115), 83) << "scan code Ctrl-Left folds like s";
}

TEST(FoldKey, ReadCmdFoldsButKeepsTheExtendedPrefix) {
  openDevice(40, 30, "key a A Ф ф Х х\nkey Ctrl+Left\n");
  // The six letters give one code each. Ctrl+Left is queued as 0, 115 and takes two reads: the 0
  // passes unchanged, the 115 arrives as 83.
  const int want[] = {65, 65, 65, 65, 91, 91, 0, 83};
  for (int w : want) EXPECT_EQ(DEV_READCMD(), w);
}

// A script and the exact bytes it must leave in the queue after one poll. An empty list means that
// the keys are accepted by the script reader but queue nothing.
struct KeyCase {
  const char* script;
  std::vector<uint8_t> codes;
};

class KeyScriptTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyScriptTest, QueuesTheseCodes) {
  openDevice(40, 30, GetParam().script);
  // The poll is what runs the script, so it must come before queued(). It also has to stand left
  // of the ||: with the operands swapped, the cases that expect no codes would skip it and pass
  // without running anything.
  ASSERT_TRUE(DEV_KEYPRESSED() || GetParam().codes.empty());
  EXPECT_EQ(queued(), GetParam().codes) << GetParam().script;
}

// Rules worth knowing among these rows: key names ignore case, a wheel turn is cut to eight
// notches (100 gives sixteen bytes), Ctrl with a Latin letter gives its place in the alphabet
// (Ctrl+Z is 26, and Shift makes no difference), and # starts a comment at the head of a line but
// is an ordinary key after "key".
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyScriptTest,
    ::testing::Values(
        KeyCase{"key Left", {0, 75}}, KeyCase{"key Ctrl+Left", {0, 115}},
        KeyCase{"key Shift+Up", {0, 152}}, KeyCase{"key Ctrl+End Ctrl+Home", {0, 117, 0, 119}},
        KeyCase{"key PageUp PageDown Home End", {0, 73, 0, 81, 0, 71, 0, 79}},
        KeyCase{"key Ctrl+Shift+Left", {}}, KeyCase{"key Ctrl+PageUp", {}}, KeyCase{"key Shift+Home", {}},
        KeyCase{"key F1 Insert Delete", {0, 59}}, KeyCase{"key Ctrl+F1 Shift+F1 F2", {}},
        KeyCase{"wheel 2", {0, 200, 0, 200}}, KeyCase{"wheel -1", {0, 201}},
        KeyCase{"wheel 100", {0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200}}, KeyCase{"key Alt+Left Alt+x", {}},
        KeyCase{"key Esc Enter Tab Backspace Space", {27, 13, 9, 8, 32}},
        KeyCase{"key Ctrl+a Ctrl+Z Ctrl+Shift+d", {1, 26, 4}}, KeyCase{"key Shift+a Shift+ж", {'A', 134}},
        KeyCase{"key + [ Ф", {'+', '[', 148}}, KeyCase{"text Жук 1,5", {134, 227, 170, ' ', '1', ',', '5'}},
        KeyCase{"# only a comment\n\nkey 7", {'7'}}, KeyCase{"key # a", {'#', 'a'}},
        KeyCase{"key enter ctrl+left f1 SHIFT+UP", {13, 0, 115, 0, 59, 0, 152}},
        KeyCase{"key Ctrl+Enter Shift+Esc Ctrl+Space Ctrl+ж Ctrl+[ Ctrl+1", {13, 27, 32}},
        KeyCase{"\tkey\tPgUp PgDn\tEscape", {0, 73, 0, 81, 27}}));

TEST(KeyMap, EveryRowAsDefined) {
  // Each row is the virtual key, Ctrl, Shift and the expected scan code. For example {38, 0, 1,
  // 152} is Shift+Up, which must queue 0, 152.
  const uint8_t rows[18][4] = {{37, 0, 0, 75},  {39, 0, 0, 77},  {38, 0, 0, 72},  {40, 0, 0, 80},
                               {37, 1, 0, 115}, {39, 1, 0, 116}, {38, 1, 0, 141}, {40, 1, 0, 145},
                               {37, 0, 1, 155}, {39, 0, 1, 157}, {38, 0, 1, 152}, {40, 0, 1, 160},
                               {33, 0, 0, 73},  {34, 0, 0, 81},  {36, 0, 0, 71},  {35, 0, 0, 79},
                               {36, 1, 0, 119}, {35, 1, 0, 117}};
  WND_REGISTER();
  for (const auto& r : rows) {
    // The queue is global and keeps its content between calls, so without this reset the second
    // row would be compared with four bytes instead of two.
    WND_KEYCOUNT = 0;
    WND_KEYDOWN(r[0], r[1], r[2]);
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0, r[3]})) << int(r[0]) << " " << int(r[1]) << int(r[2]);
  }
  // Combinations outside the table must add nothing: Ctrl+Shift+Left, Ctrl+PageUp, Shift+Home, and
  // a plain letter key, whose character is queued through WND_CHAR instead.
  WND_KEYCOUNT = 0;
  WND_KEYDOWN(VK_LEFT, true, true);
  WND_KEYDOWN(VK_PRIOR, true, false);
  WND_KEYDOWN(VK_HOME, false, true);
  WND_KEYDOWN(65, false, false);
  EXPECT_EQ(WND_KEYCOUNT, 0);
}

TEST(KeyQueue, FullQueueDropsTheOldest) {
  WND_REGISTER();
  // Fills the queue to its capacity of 64 with the values 1 to 64, so that each value tells its
  // original place.
  for (int c = 1; c <= 64; ++c) WND_PUTKEY(static_cast<uint8_t>(c));
  EXPECT_EQ(WND_KEYCOUNT, 64);
  WND_CHAR(65);
  ASSERT_EQ(WND_KEYCOUNT, 64);
  // The 65th byte pushes out the 1 and moves the rest one place forward: slot 0 now holds 2, slot
  // 62 holds 64, and the new byte takes slot 63.
  for (int i = 0; i < 63; ++i) EXPECT_EQ(WND_KEYBUF[i], i + 2);
  EXPECT_EQ(WND_KEYBUF[63], 65);
}

TEST(KeyQueue, ExtendedKeyIsReadAsZeroThenScanCode) {
  openDevice(40, 30, "key Right\n");
  EXPECT_EQ(DEV_READKEY(), 0);
  // The whole script line is used up by the first read, so the second read has to be served from
  // the queue. If it asked the script instead, the process would end with code 3.
  EXPECT_EQ(HEADLESS_REMAINING(), 0);
  EXPECT_EQ(DEV_READKEY(), 77) << "second half comes without another key";
  EXPECT_FALSE(DEV_KEYPRESSED());
}

TEST(Mouse, ClicksQueueKeysAndButtonStaysUntilTheNextMove) {
  openDevice(200, 100, "click 10 20\nrclick 30 40\nmove 50 60\n");
  int16_t x, y, b;
  // A left click arrives as the blank (32) and a right click as Enter (13), so a program that
  // reads keys alone still notices them; DEV_MOUSEEVENT then tells where the click was and which
  // button, 1 or 2.
  EXPECT_EQ(DEV_READKEY(), 32);
  DEV_MOUSEEVENT(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{10, 20, 1}));
  EXPECT_EQ(DEV_READKEY(), 13);
  DEV_MOUSEEVENT(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{30, 40, 2}));
  DEV_MOUSESTATE(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{30, 40, 2}));
  // This poll is what carries out the move line. Before it the state would still be 30, 40 with
  // button 2; the movement sets the new position and clears the button.
  EXPECT_FALSE(DEV_KEYPRESSED());  // the move: no key
  DEV_MOUSESTATE(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{50, 60, 0}));
}

TEST(Mouse, AWarpIsAMovementAtTheNextPump) {
  openDevice(200, 100, "click 10 20\nkey a\nkey b\n");
  int16_t x, y, b;
  EXPECT_EQ(DEV_READKEY(), 32);
  // Because this warp changes nothing, the pump inside the next read has no movement to report,
  // and button 1 of the click survives it.
  DEV_SETMOUSEPOS(10, 20);  // where the pointer already is: no movement
  EXPECT_EQ(DEV_READKEY(), 'a');
  DEV_MOUSEEVENT(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{10, 20, 1}));
  DEV_SETMOUSEPOS(70, 80);
  // The position changes as soon as the pointer is set, but the button is cleared by the movement,
  // which is reported at the next pump. Hence 70, 80 with button 1 here and with button 0 after
  // the poll below.
  DEV_MOUSESTATE(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{70, 80, 1})) << "pointer moved, not yet reported";
  EXPECT_TRUE(DEV_KEYPRESSED());
  DEV_MOUSEEVENT(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y, b}), (std::vector<int>{70, 80, 0}));
  EXPECT_EQ(DEV_READKEY(), 'b');
}

TEST(Mouse, CaptureConfinesThePointerToTheClientAreaAboveTheLimit) {
  openDevice(200, 100, "move 500 500\nmove -5 30\n");
  EXPECT_TRUE(DEV_MOUSEPRESENT());
  DEV_CAPTUREMOUSE(80);
  // One poll carries out one move: 500, 500 is pulled back to 199, 79, the last column of a 200
  // wide area and the last row above the limit of 80. Had the second move run as well, x could not
  // be 199.
  DEV_KEYPRESSED();
  int16_t x, y, b;
  DEV_MOUSESTATE(x, y, b);
  EXPECT_EQ(x, 199);
  EXPECT_EQ(y, 79);
  // The limit holds for positions set by the program too, so row 90 becomes 79. After the release
  // the same call reaches row 90, which lies inside the height of 100.
  DEV_SETMOUSEPOS(20, 90);
  DEV_MOUSESTATE(x, y, b);
  EXPECT_EQ(y, 79);
  DEV_RELEASEMOUSE();
  DEV_SETMOUSEPOS(20, 90);
  DEV_MOUSESTATE(x, y, b);
  EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{20, 90}));
  // DEV_MAXY gives the height itself, 100, and not the last row, 99.
  EXPECT_EQ(DEV_MAXY(), 100) << "client rectangle refreshed after the capture";
}

TEST(Shell, CloseAnsweredNoChangesNothing) {
  openDevice(40, 30, "key q\nclose no\nkey w\n");
  DEV_SETCOLOR(12);
  DEV_LINE(0, 0, 5, 0);
  // A copy, not a reference: the surface is compared with it after the question has been put and
  // answered inside the second read.
  std::vector<uint8_t> before = SCREEN_SURFACE.rgb;
  EXPECT_EQ(DEV_READKEY(), 'q');
  EXPECT_EQ(DEV_READKEY(), 'w');
  EXPECT_EQ(SCREEN_SURFACE.rgb, before);
}

// EXPECT_EXIT runs the block in a child process, so the device opened there leaves this process
// untouched. The exit with 7 is reached if the read returns, which keeps that failure apart from
// the expected 0.
TEST(ShellDeathTest, CloseAnsweredYesEndsWithZero) {
  EXPECT_EXIT(
      {
        openDevice(40, 30, "close yes\nkey a\n");
        DEV_READKEY();
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ShellDeathTest, DevCloseEndsWithZero) {
  EXPECT_EXIT(
      {
        openDevice(40, 30);
        DEV_CLOSE();
      },
      ::testing::ExitedWithCode(0), "");
}

// The first read takes the last key. The second would block for ever with nothing left to supply
// one, so the headless device ends the process with code 3 and the message on stderr.
TEST(ShellDeathTest, ScriptEndedWhileWaitingForAKey) {
  EXPECT_EXIT(
      {
        openDevice(40, 30, "key a\n");
        DEV_READKEY();
        DEV_READKEY();
      },
      ::testing::ExitedWithCode(3), "input script ended while the program waits for input");
}

// The loop has no exit of its own; the device must end the process after enough fruitless polls.
// The next test sets the lower bound: 1000 polls on an empty script have to be tolerated.
TEST(ShellDeathTest, ScriptEndedWhileOnlyPolling) {
  EXPECT_EXIT(
      {
        openDevice(40, 30, "");
        for (;;) DEV_KEYPRESSED();
      },
      ::testing::ExitedWithCode(3), "input script ended");
}

TEST(Shell, PollingDoesNotEndAShortWaitEarly) {
  openDevice(40, 30, "");
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(DEV_KEYPRESSED());
}

TEST(Shell, SizeResizesAndPaints) {
  // The paint handler is a lambda without captures, so it reports through statics. They outlive
  // one run of the test, hence the reset before the device is opened.
  static int paints = 0;
  static int16_t paintW = 0;
  paints = 0;
  openDevice(40, 30, "size 100x50\nkey a\n");
  WND_PAINT = [] {
    ++paints;
    paintW = DEV_MAXX();
    DEV_FULLVIEW();
    DEV_SETCOLOR(12);
    DEV_LINE(0, 0, 200, 0);
  };
  EXPECT_EQ(DEV_READKEY(), 'a');
  EXPECT_EQ(paints, 1);
  // The handler already saw the new width, so the surface is resized before the paint call.
  EXPECT_EQ(paintW, 100);
  EXPECT_EQ(SCREEN_SURFACE.width, 100);
  EXPECT_EQ(SCREEN_SURFACE.height, 50);
  // The line runs to column 200 on a surface 100 wide and is clipped, which leaves the last
  // column, 99, red and row 1 in the background colour.
  EXPECT_EQ(surfacePixel(99, 0), 0xFF0000u);
  EXPECT_EQ(surfacePixel(50, 1), SURFACE_BACKGROUND);
  // The handler is global; an empty one keeps later tests in this process from drawing through
  // this one.
  WND_PAINT = [] {};
}

TEST(Shell, ScriptRunsOnlyWhenTheProgramWaitsWithAnEmptyQueue) {
  const std::string snap = scratch("device_snap_order.png");
  // A file left by an earlier run would make the check that the snap has not happened yet fail.
  std::remove(snap.c_str());
  openDevice(20, 10, "key a b\nsnap " + snap + "\nkey c\n");
  DEV_FULLVIEW();
  EXPECT_EQ(DEV_READKEY(), 'a');
  EXPECT_TRUE(DEV_KEYPRESSED()) << "b still waits";
  EXPECT_EQ(DEV_READKEY(), 'b');
  // Both keys came from one line; the snap and the last key line are still to run.
  EXPECT_EQ(HEADLESS_REMAINING(), 2);
  EXPECT_FALSE(std::ifstream(snap).good()) << "snap must wait for the next input request";
  DEV_SETCOLOR(12);
  DEV_LINE(0, 0, 19, 0);  // drawn after the keys, before the next wait
  EXPECT_EQ(DEV_READKEY(), 'c');
  png_image image;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(readPng(snap, image, rgb));
  EXPECT_EQ(rgb[0], 255) << "the snap shows the line drawn before the wait";
  EXPECT_EQ(rgb[1], 0);
}

TEST(Shell, IdleHoldsTheScriptWhileTheProgramWorksAndPolls) {
  openDevice(20, 10, "key a\nidle\nkey b\n");
  DEV_FULLVIEW();
  EXPECT_EQ(DEV_READKEY(), 'a');
  // A long operation that polls between drawing steps never gets the key.
  for (int16_t i = 0; i < 5000; ++i) {
    // Drawing between the polls is what marks the program as busy. The remainders keep the column
    // inside the 20 wide surface and the colour in 0 to 15: i = 37 draws column 17 in colour 5.
    DEV_PUTPIXEL(static_cast<int16_t>(i % 20), 0, static_cast<int16_t>(i % 16));
    ASSERT_FALSE(DEV_KEYPRESSED()) << "poll " << i;
  }
  // A loop that only polls is waiting for input: after a while the key comes.
  int polls = 0;
  while (!DEV_KEYPRESSED()) ASSERT_LT(++polls, 5000);
  // The counter grows on polls that find no key, so the shortest accepted wait is 999 misses and
  // then the hit, a thousand polls in a row without drawing.
  EXPECT_GE(polls, 999);
  EXPECT_EQ(DEV_READKEY(), 'b');
}

TEST(Shell, IdleIsPassedAtOnceByAKeyWait) {
  // A blocking read shows at once that the program waits, so it steps over an idle line, and over
  // two in succession, without the long run of polls needed above.
  openDevice(20, 10, "idle\nkey a\nidle\nidle\nkey b\n");
  EXPECT_EQ(DEV_READKEY(), 'a');
  EXPECT_EQ(DEV_READKEY(), 'b');
  EXPECT_EQ(HEADLESS_REMAINING(), 0);
}

TEST(Shell, DelayAdvancesTheVirtualClock) {
  openDevice(40, 30);
  DEV_DELAY(200);
  DEV_DELAY(10);
  DEV_DELAY(-5);
  // 200 + 10 = 210: the negative delay neither fails nor turns the clock back.
  EXPECT_EQ(HEADLESS_CLOCK(), 210);
}

struct BadScript {
  const char* text;
  const char* message;
};

class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

// Loading must fail as a whole and explain itself. The expected message is searched for as a part
// of the error text, so a row may give just its beginning.
TEST_P(BadScriptTest, RejectedWithTheLineNumber) {
  std::string error;
  EXPECT_FALSE(HEADLESS_LOAD(40, 30, GetParam().text, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BadScriptTest,
    ::testing::Values(BadScript{"key a\nkey Foo\n", "line 2: unknown key \"Foo\""},
                      BadScript{"jump 1 2", "line 1: unknown command \"jump\""},
                      BadScript{"\n\nmove 1", "line 3: expected \"move X Y\""},
                      BadScript{"click 1 y", "line 1: bad position"},
                      BadScript{"close maybe", "line 1: expected \"close yes\" or \"close no\""},
                      BadScript{"size 0x5", "line 1: bad size"}, BadScript{"size 10*5", "line 1: bad size"},
                      BadScript{"snap", "line 1: expected \"snap NAME\""},
                      BadScript{"idle 5", "line 1: expected \"idle\""},
                      BadScript{"wheel", "line 1: expected \"wheel N\""},
                      BadScript{"wheel 0", "line 1: bad wheel notches"}, BadScript{"wheel up", "line 1: bad wheel notches"},
                      BadScript{"key", "line 1: expected \"key NAME...\""},
                      BadScript{"text ☃", "line 1: character in text has no CP866 code"},
                      BadScript{"key Ctrl+", "line 1: unknown key"}));

// One line limit for LF and CR LF: the line end is not counted, and a line
// of 64 KiB or more is refused (a comment as well as a command).
TEST(Script, OneLineLimitForLfAndCrLf) {
  // The edge is 65536 bytes: "text " is 5 bytes, so 65530 letters make 65535 and pass, while one
  // more letter makes 65536 and is refused. The last case shows that a line of blanks is held to
  // the same limit.
  const struct {
    std::string line;
    bool ok;
  } cases[] = {
      {"text " + std::string(65530, 'a'), true},
      {"text " + std::string(65531, 'a'), false},
      {"#" + std::string(65534, ' '), true},
      {"#" + std::string(65535, ' '), false},
      {std::string(65536, ' '), false},
  };
  for (const auto& c : cases)
    for (const char* eol : {"\n", "\r\n", ""}) {
      std::string error;
      const std::string text = "key a" + std::string(eol[0] ? eol : "\n") + c.line + eol;
      const std::string what = std::to_string(c.line.size()) + " bytes, line end \"" + (eol[0] == '\r' ? "CR LF" : eol[0] ? "LF" : "none") + "\"";
      EXPECT_EQ(HEADLESS_LOAD(40, 30, text, error), c.ok) << what;
      if (c.ok) {
        // A text line is a command and remains beside "key a"; a comment leaves "key a" alone.
        EXPECT_EQ(HEADLESS_REMAINING(), c.line[0] == 't' ? 2 : 1) << what;
      } else {
        EXPECT_EQ(error, "line 2: 64 KiB or longer") << what;
      }
    }
}

TEST(Snap, WritesTheSurfaceAsTheSamePngEveryTime) {
  const std::string a = scratch("device_snap_a.png");
  const std::string b = scratch("device_snap_b.png");
  std::remove(a.c_str());
  std::remove(b.c_str());
  openDevice(64, 48, "snap " + a + "\nsnap " + b + "\nkey x\n");
  DEV_FULLVIEW();
  DEV_SETCOLOR(12);
  DEV_LINE(0, 0, 63, 47);
  DEV_SETCOLOR(10);
  DEV_PUTPIXEL(5, 40, 9);
  // Both snaps run inside this read, before the key and with no drawing between them, so the two
  // files must match byte for byte.
  EXPECT_EQ(DEV_READKEY(), 'x');
  png_image image;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(readPng(a, image, rgb));
  EXPECT_EQ(image.width, 64u);
  EXPECT_EQ(image.height, 48u);
  EXPECT_EQ(rgb, SCREEN_SURFACE.rgb);
  EXPECT_EQ(fileBytes(a), fileBytes(b));
}

TEST(Snap, RelativeNamesStayInTheStartDirectory) {
  namespace fs = std::filesystem;
  const fs::path start = fs::path(scratch("device_snap_start"));
  fs::remove_all(start);
  fs::create_directories(start / "elsewhere");
  const fs::path old = fs::current_path();
  // Entered before the device is opened, so that this is the directory the relative snap name has
  // to be resolved against.
  fs::current_path(start);
  openDevice(8, 8, "key a\nsnap rel.png\nkey b\n");
  EXPECT_EQ(DEV_READKEY(), 'a');
  fs::current_path(start / "elsewhere");  // as the file chooser may do
  EXPECT_EQ(DEV_READKEY(), 'b');
  // The working directory belongs to the whole process; it is put back before the checks and
  // before the scratch tree is removed.
  fs::current_path(old);
  EXPECT_TRUE(fs::exists(start / "rel.png"));
  EXPECT_FALSE(fs::exists(start / "elsewhere" / "rel.png"));
  fs::remove_all(start);
}

// An unwritable snap ends the run with 5, distinct from the 3 of an exhausted script, and the
// message names the script line.
TEST(SnapDeathTest, UnwritableSnapEndsWithItsOwnCode) {
  EXPECT_EXIT(
      {
        openDevice(8, 8, "snap /nonexistent-dir/x.png\nkey a\n");
        DEV_READKEY();
      },
      ::testing::ExitedWithCode(5), "snap at script line 1: cannot write /nonexistent-dir/x.png");
}

}  // namespace

namespace {

// BAD is likewise replaced, by a script with an unknown key in its second line. The field others
// is the expected number of arguments that are not device options and is checked on success; error
// is a part of the message and is checked on failure.
struct ConfigureCase {
  std::vector<std::string> args;  // after the program name; SCRIPT is replaced by a valid script file
  bool ok;
  int others;
  const char* error;
};

class ConfigureTest : public ::testing::TestWithParam<ConfigureCase> {};

TEST_P(ConfigureTest, ReadsTheDeviceOptions) {
  const std::string script = scratch("device_configure.txt");
  std::ofstream(script) << "key a\nmove 1 2\n";
  const std::string bad = scratch("device_configure_bad.txt");
  std::ofstream(bad) << "key a\nkey Nope\n";
  std::vector<std::string> args = {"frameplan"};
  for (const std::string& a : GetParam().args)
    args.push_back(a == "SCRIPT" ? script : a == "BAD" ? bad : a);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so they are collected after that vector is
  // complete; a later push_back could move the strings and leave them dangling.
  for (std::string& a : args) argv.push_back(a.data());
  // Starts at -1, a count no case expects, so a call that succeeds without setting it is noticed.
  int others = -1;
  std::string error;
  bool ok = DEV_CONFIGURE(static_cast<int>(argv.size()), argv.data(), others, error);
  EXPECT_EQ(ok, GetParam().ok) << error;
  if (ok) {
    EXPECT_EQ(others, GetParam().others);
  } else {
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  }
}

// Arguments the device does not know, "-v" included, are counted and not refused: "a --script
// SCRIPT --size 800x600 b" leaves 2. An option's value is not counted, and a fault inside the
// script file makes the configuration fail too.
INSTANTIATE_TEST_SUITE_P(
    Options, ConfigureTest,
    ::testing::Values(ConfigureCase{{}, true, 0, ""}, ConfigureCase{{"x.RMA", "-v"}, true, 2, ""},
                      ConfigureCase{{"--script", "SCRIPT"}, true, 0, ""},
                      ConfigureCase{{"a", "--script", "SCRIPT", "--size", "800x600", "b"}, true, 2, ""},
                      ConfigureCase{{"--size", "800x600"}, false, 0, "--size is only used with --script"},
                      ConfigureCase{{"--script", "SCRIPT", "--size", "800"}, false, 0, "bad --size \"800\""},
                      ConfigureCase{{"--script", "SCRIPT", "--size", "5000x10"}, false, 0, "bad --size"},
                      ConfigureCase{{"--script"}, false, 0, "--script needs a value"},
                      ConfigureCase{{"--script", "/no/such/file"}, false, 0,
                                    "cannot read the input script /no/such/file"},
                      ConfigureCase{{"--script", "BAD"}, false, 0, "line 2: unknown key \"Nope\""}));

TEST(Configure, SizeGivesTheSurfaceSize) {
  const std::string script = scratch("device_configure_size.txt");
  std::ofstream(script) << "key a\n";
  // Covers the form with an equals sign, where option and value share one argument; the table
  // above covers the form with two.
  std::string a0 = "frameplan", a1 = "--script=" + script, a2 = "--size=123x45";
  char* argv[] = {a0.data(), a1.data(), a2.data()};
  int others = -1;
  std::string error;
  ASSERT_TRUE(DEV_CONFIGURE(3, argv, others, error)) << error;
  WND_REGISTER();
  DEV_START();
  DEV_INSTALL();  // already installed by earlier tests: the new script starts over
  EXPECT_EQ(DEV_READKEY(), 'a');
  EXPECT_EQ(SCREEN_SURFACE.width, 123);
  EXPECT_EQ(SCREEN_SURFACE.height, 45);
}

}  // namespace
