// Directory search for the file chooser.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "device_fixture.h"
#include "frameplan/common/cp866.h"

namespace {

namespace fs = std::filesystem;

using Entry = std::tuple<std::string, std::string, int, std::string>;  // name, ext, attributes, full name

// The test directory becomes the current directory of the process, so the masks can be relative.
// Its name carries the process id, which keeps cases run at the same time apart.
class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    openDevice(40, 30);
    old_ = fs::current_path();
    dir_ = fs::path(testing::TempDir()) / ("device_find_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "DOCS");
    fs::create_directories(dir_ / "sub.d");
    fs::create_directories(dir_ / ".git");
    // The directories must exist by now, since a stream does not create sub.d for inner.Rma. Each
    // temporary stream closes its file at the end of the statement.
    for (const char* f : {"scheme.rma", "OTHER.RMA", "readme.txt", ".hidden.rma", "longfilename.rmax",
                          "noext", "схема.rma", "sub.d/inner.Rma"})
      std::ofstream(dir_ / f) << "x\r\n";
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before it is deleted, or the process would stand in one that no longer
    // exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  std::vector<Entry> list(int16_t withDirs, const std::string& mask) {
    std::vector<Entry> out;
    // The junk values show that a search sets its outputs even when nothing matches. An attribute
    // of -1 ends the loop, and then all three names must be empty.
    std::string name = "junk", ext = "junk", full;
    int16_t attr = 99;
    DEV_FINDFIRST(withDirs, mask, name, ext, attr);
    while (attr != -1) {
      // The full name belongs to the entry found last, so it is fetched before DEV_FINDNEXT moves
      // on.
      DEV_FOUNDNAME(full);
      out.emplace_back(name, ext, attr, full);
      DEV_FINDNEXT(name, ext, attr);
    }
    EXPECT_EQ(name, "");
    EXPECT_EQ(ext, "");
    DEV_FOUNDNAME(full);
    EXPECT_EQ(full, "");
    return out;
  }
  fs::path old_, dir_;
};

TEST_F(FindTest, FileMaskMatchesWithoutRegardToCase) {
  // The display name is in CP866 but the full name stays in UTF-8, so that it can open the file.
  // The hidden .hidden.rma fits the mask and is still left out.
  std::vector<Entry> want = {{"OTHER", ".RMA", 32, "OTHER.RMA"},
                             {"scheme", ".rma", 32, "scheme.rma"},
                             {cp866::fromUtf8("схема"), ".rma", 32, "схема.rma"}};
  EXPECT_EQ(list(0, "*.RMA"), want);
}

TEST_F(FindTest, DisplaySplitCutsButTheFullNameIsKept) {
  // The name is cut to eight characters and the extension to four, dot included. A file without an
  // extension gets a lone dot.
  EXPECT_EQ(list(0, "*.rmax"), (std::vector<Entry>{{"longfile", ".rma", 32, "longfilename.rmax"}}));
  EXPECT_EQ(list(0, "no*"), (std::vector<Entry>{{"noext", ".", 32, "noext"}}));
  EXPECT_EQ(list(0, "?EADME.TXT"), (std::vector<Entry>{{"readme", ".txt", 32, "readme.txt"}}));
  EXPECT_EQ(list(0, "*.dat"), std::vector<Entry>{});
}

TEST_F(FindTest, MaskWithADirectoryPart) {
  // The display parts drop the directory while the full name keeps it, with a forward slash even
  // when the mask used a backslash.
  EXPECT_EQ(list(0, "sub.d/*.RMA"), (std::vector<Entry>{{"inner", ".Rma", 32, "sub.d/inner.Rma"}}));
  EXPECT_EQ(list(0, "sub.d\\*.rma"), (std::vector<Entry>{{"inner", ".Rma", 32, "sub.d/inner.Rma"}}));
  EXPECT_EQ(list(0, "missing/*.rma"), std::vector<Entry>{});
}

TEST_F(FindTest, DirectoryModeListsDirectoriesDotAndDotDot) {
  std::vector<Entry> got = list(1, "*.RMA");  // the mask is not used here
  std::vector<Entry> dirs;
  for (const Entry& e : got)
    if (std::get<2>(e) == 16) dirs.push_back(e);
  // The split is at the last dot, so ".." becomes "." and "." while "." has an empty name. The
  // hidden .git does not appear.
  std::vector<Entry> want = {
      {"", ".", 16, "."}, {".", ".", 16, ".."}, {"DOCS", ".", 16, "DOCS"}, {"sub", ".d", 16, "sub.d"}};
  EXPECT_EQ(dirs, want);
  EXPECT_EQ(got.size(), dirs.size() + 6) << "the files come too, with their own attributes";
}

TEST_F(FindTest, ReadOnlyFileHasItsBit) {
  chmod("readme.txt", 0444);
  // 33 is the 32 of an ordinary file plus 1 for read-only.
  EXPECT_EQ(list(0, "readme.txt"), (std::vector<Entry>{{"readme", ".txt", 33, "readme.txt"}}));
}

}  // namespace
