// Plotter file and scheme file writing from the file menu, in a scratch
// directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frameplan/app/file_menu.h"
#include "frameplan/app/session.h"
#include "frameplan/view/view_transform.h"

namespace {

// Binary mode keeps the CR LF pairs as they are on disk, which the exact comparisons below rely
// on. A file that cannot be opened gives an empty string, not an error, so a missing output shows
// up as a failed comparison.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits at CR LF only. A tail without that ending is kept but marked, so "a\r\nb" gives "a" and
// "b<no CR LF>" and cannot match an expected line by accident. A closing CR LF adds no empty last
// line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

class Files : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/kalvora-app-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // The session and the plotter pen are globals shared by the tests, so both are set back here.
    // Otherwise the first pen number in a file would depend on which tests ran before.
    session = Session{};
    plotterStart();
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  // Elements name their nodes from 1, so this one joins (0, 0) to (10, 0). The diagrams are
  // switched off to leave only node marks, the element line and the deformed line in the plotter
  // output, which keeps line counts predictable.
  static void twoNodesOneElement() {
    ASSERT_TRUE(addNode(session.scheme, 0, 0));
    ASSERT_TRUE(addNode(session.scheme, 10, 0));
    session.scheme.elements.push_back(Element{1, 2, 0, 0, 0});
    DisplaySettings& d = session.display;
    d.showAxialDiagram = d.showShearDiagram = d.showMomentDiagram = 0;
  }
};

TEST(PlotterLine, FixedPointFieldsAndPen) {
  struct Case {
    float x, y;
    int16_t pen;
    const char* line;
  } cases[] = {
      {3.5f, -2.0f, 9, " 3.50 -2.00 9"},
      {123.456f, 1.5f, 0, "123.46  1.50 0"},
      {0, 0, 15, " 0.00  0.00 15"},
      {-1234.5f, 99999.0f, -1, "-1234.50 99999.00 -1"},
  };
  for (const Case& c : cases) EXPECT_EQ(plotterPointLine(c.x, c.y, c.pen), c.line);
}

TEST_F(Files, EmptySchemeGivesHeaderAndEndLineOnly) {
  ASSERT_EQ(writePlotterFile(dir + "/empty", "   X   Y  PeNo  Title"), "");
  // The end line has one decimal and no padding, so it differs from what a point line at the
  // origin would look like.
  EXPECT_EQ(readAll(dir + "/empty.UGF"), "   X   Y  PeNo  Title\r\n 0.0 0.0 -1\r\n");
}

TEST_F(Files, FirstOutputStartsWithPenNineThenTheElementLeavesFifteen) {
  twoNodesOneElement();
  ASSERT_EQ(writePlotterFile(dir + "/a", "h"), "");
  auto lines = linesOf(readAll(dir + "/a.UGF"));
  // header, 2 x 5 diamond points, element line (2), deformed line (2), end
  ASSERT_EQ(lines.size(), 1u + 10 + 4 + 1);
  EXPECT_EQ(lines[1], "-1.00  0.00 9");
  EXPECT_EQ(lines[2], " 0.00 -1.00 0");
  EXPECT_EQ(lines[5], "-1.00  0.00 0");
  EXPECT_EQ(lines[6], " 9.00  0.00 9");
  EXPECT_EQ(lines[11], " 0.00  0.00 15");
  EXPECT_EQ(lines[12], "10.00  0.00 0");
  EXPECT_EQ(lines[13], " 0.00  0.00 13");  // deformed line in pen 13
  EXPECT_EQ(lines[15], " 0.0 0.0 -1");
  // The deformed line's pen 13 does not remain as the current pen. The 15 carries over into the
  // next file, whose first diamond therefore starts with 15 instead of 9.
  EXPECT_EQ(plotterPen, 15);

  ASSERT_EQ(writePlotterFile(dir + "/b", "h"), "");
  lines = linesOf(readAll(dir + "/b.UGF"));
  EXPECT_EQ(lines[1], "-1.00  0.00 15");
}

TEST_F(Files, ArrowIsNinePointsWithNeckAndHead) {
  ASSERT_TRUE(addNode(session.scheme, 0, 0));
  nodalLoadRef(1, 1) = 320;  // arrow of length 32 along X
  ASSERT_EQ(writePlotterFile(dir + "/arrow", "h"), "");
  const auto lines = linesOf(readAll(dir + "/arrow.UGF"));
  ASSERT_EQ(lines.size(), 1u + 5 + 9 + 1);
  const std::vector<std::string> arrow(lines.begin() + 6, lines.begin() + 15);
  EXPECT_EQ(arrow, (std::vector<std::string>{" 0.00  0.00 9", " 0.00  1.00 0", "24.00  0.00 0",
                                              "24.00  2.00 0", "32.00  0.00 0", "24.00 -2.00 0",
                                              "24.00  0.00 0", " 0.00 -1.00 0", " 0.00  0.00 0"}));
}

TEST_F(Files, PlotterFollowsTheViewRotation) {
  ASSERT_TRUE(addNode(session.scheme, 3, 4));
  double saved[3][3];
  std::copy(&ViewRotation[0][0], &ViewRotation[0][0] + 9, &saved[0][0]);
  // quarter turn: screen x = world y, screen y = -world x
  const double turn[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  std::copy(&turn[0][0], &turn[0][0] + 9, &ViewRotation[0][0]);
  const std::string r = writePlotterFile(dir + "/turned", "h");
  // Restored before the result is asserted, since a failing ASSERT returns at once and would leave
  // the turned matrix in place.
  std::copy(&saved[0][0], &saved[0][0] + 9, &ViewRotation[0][0]);
  ASSERT_EQ(r, "");
  const auto lines = linesOf(readAll(dir + "/turned.UGF"));
  EXPECT_EQ(lines[1], " 3.00 -3.00 9");  // (u - 1, v) with u = 4, v = -3
}

// The limit of eight applies to the part after the last slash, not to the directory, and the
// extension is added after the cut.
TEST_F(Files, PlotterNameIsCutToEightCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"abcdefghijk", "abcdefgh"}, {"short", "short"}, {"sub/abcdefghijk", "sub/abcdefgh"}, {"", ""}};
  for (const auto& [typed, cut] : cases) EXPECT_EQ(plotterFileName(typed), cut) << typed;
  ASSERT_EQ(writePlotterFile(dir + "/abcdefghijk", "h"), "");
  struct stat st;
  EXPECT_EQ(stat((dir + "/abcdefgh.UGF").c_str(), &st), 0);
}

TEST_F(Files, SaveWritesTheGivenTitleAndKeepsTheModelTitle) {
  twoNodesOneElement();
  session.scheme.title = "Old title";
  ASSERT_EQ(saveSchemeFile(dir + "/s", "New title"), "");
  const auto lines = linesOf(readAll(dir + "/s.RMA"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "New title");
  EXPECT_EQ(session.scheme.title, "Old title");

  std::string message;
  // With the nodes cleared and the old title still in the model, the two nodes and "New title"
  // found after loading can only have come from the file.
  session.scheme.nodes.clear();
  fitLoadCases(session.scheme);
  // Reading a scheme leaves the display settings as they are.
  session.display.forceScale = 0.25f;
  session.display.showMomentDiagram = 1;
  EXPECT_EQ(loadSchemeFile(dir + "/s", message), 0);
  EXPECT_EQ(session.scheme.nodeCount(), 2);
  EXPECT_EQ(session.scheme.title, "New title");
  EXPECT_EQ(session.display.forceScale, 0.25f);
  EXPECT_EQ(session.display.showMomentDiagram + session.display.showAxialDiagram, 1);
}

TEST_F(Files, FailedSaveReportsAndLeavesNoTrace) {
  twoNodesOneElement();
  // A directory under a regular file cannot be created, not even by root.
  std::ofstream(dir + "/plain") << "x";
  // Both writers return an empty string on success and a reason on failure.
  EXPECT_NE(saveSchemeFile(dir + "/plain/s", "t"), "");
  EXPECT_NE(writePlotterFile(dir + "/plain/p", "t"), "");

  // The target is a directory: the rename fails, the old content stays and
  // no temporary file is left behind.
  ASSERT_EQ(mkdir((dir + "/busy.RMA").c_str(), 0755), 0);
  std::ofstream(dir + "/busy.RMA/keep") << "keep";
  const std::string reason = saveSchemeFile(dir + "/busy", "t");
  EXPECT_NE(reason, "");
  EXPECT_EQ(readAll(dir + "/busy.RMA/keep"), "keep");
  const std::string listing = dir + "/listing";
  // The shell creates the listing file before ls runs, so it appears in its own output. The -A
  // option includes dot files, so a hidden temporary file would be noticed too.
  std::system(("ls -A '" + dir + "' > '" + listing + "'").c_str());
  EXPECT_EQ(readAll(listing), "busy.RMA\nlisting\nplain\n");
}

TEST_F(Files, ReplacingKeepsPermissionsAndFollowsLinks) {
  twoNodesOneElement();
  std::ofstream(dir + "/m.RMA") << "old";
  ASSERT_EQ(chmod((dir + "/m.RMA").c_str(), 0640), 0);
  ASSERT_EQ(saveSchemeFile(dir + "/m", "t"), "");
  struct stat st;
  ASSERT_EQ(stat((dir + "/m.RMA").c_str(), &st), 0);
  // The mask drops the file type bits and leaves only the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(linesOf(readAll(dir + "/m.RMA"))[0], "t");

  // A link to the scheme stays a link; the file it names gets the scheme.
  ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
  std::ofstream(dir + "/real/l.RMA") << "old";
  ASSERT_EQ(symlink((dir + "/real/l.RMA").c_str(), (dir + "/l.RMA").c_str()), 0);
  ASSERT_EQ(saveSchemeFile(dir + "/l", "linked"), "");
  // lstat examines the link itself; stat would follow it and could not tell whether it had been
  // replaced by a regular file.
  ASSERT_EQ(lstat((dir + "/l.RMA").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(linesOf(readAll(dir + "/real/l.RMA"))[0], "linked");
}

TEST_F(Files, MalformedSchemeKeepsTheModel) {
  twoNodesOneElement();
  session.scheme.title = "Kept";
  // Gives the results room for both nodes before a displacement of the second one is set as a
  // marker.
  fitResults(session.results, session.scheme);
  session.results.cases[0].displacements[1][1] = -0.5;
  const std::string before = currentSchemeText();
  // The bad text comes only on the third line, by which point a reader that filled the model as it
  // went would already have replaced the title.
  std::ofstream(dir + "/bad.RMA", std::ios::binary) << "Title\r\n header\r\n     2  x\r\n";
  std::string message;
  EXPECT_EQ(loadSchemeFile(dir + "/bad", message), 2);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(session.scheme.nodeCount(), 2);
  EXPECT_EQ(session.scheme.title, "Kept");
  EXPECT_EQ(session.results.cases[0].displacements[1][1], -0.5);
  EXPECT_EQ(currentSchemeText(), before);
  // A file that is not there gives 1, distinct from 2 for malformed content and 0 for success, and
  // it too leaves the model unchanged.
  EXPECT_EQ(loadSchemeFile(dir + "/missing", message), 1);
  EXPECT_EQ(currentSchemeText(), before);
}

}  // namespace
