/*
 * Checks on the real file system what the writing functions do to a target and to the directory
 * around it. The fixture moves the process into an empty temporary directory, so the tests use
 * short relative names and entries() shows any file left behind. A test prepares files with put(),
 * calls the function, then compares content, listing and file status. The writing functions return
 * 0 or an errno value. The working directory belongs to the whole process, so these tests cannot
 * run side by side in threads.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "frameplan/common/safe_file.h"

namespace {

// Each test in a fresh directory of its own.
class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char buf[] = "/tmp/kalvora-safe.XXXXXX";
    ASSERT_NE(mkdtemp(buf), nullptr);
    dir_ = buf;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // Leave before deleting: in a removed directory the getcwd of the next SetUp would fail.
    ASSERT_EQ(chdir(old_.c_str()), 0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_, old_;
};

std::string contentOf(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, the same as an empty file.
  return {std::istreambuf_iterator<char>(f), {}};
}

// The unnamed stream is closed at the end of the statement, so the text is in the file when put()
// returns.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> entries() {
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order; sorting lets the tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// If the call fails the structure stays all zero, so the file type checks are false. With follow
// false a link is described itself, not its target.
struct stat statOf(const std::string& path, bool follow = true) {
  struct stat st {};
  if (follow) stat(path.c_str(), &st);
  else lstat(path.c_str(), &st);
  return st;
}

TEST_F(SafeFileTest, RegularFilesAreReplacedWholeKeepingTheirMode) {
  // A new name is created; an existing file is replaced by a new one (other
  // inode) with the old permissions; a link stays a link and the file it
  // names gets the content. Nothing else is left in the directory.
  put("old.txt", "earlier");
  chmod("old.txt", 0640);
  // Writing in place would keep this number. A replacement made while the old file still exists
  // must have another one.
  const ino_t oldInode = statOf("old.txt").st_ino;
  put("real.txt", "earlier");
  ASSERT_EQ(symlink("real.txt", "link.txt"), 0);
  const std::vector<std::string> before = entries();

  ASSERT_EQ(writeFileSafely("new.txt", "fresh"), 0);
  ASSERT_EQ(writeFileSafely("old.txt", "replaced"), 0);
  ASSERT_EQ(writeFileSafely("link.txt", "through the link"), 0);

  EXPECT_EQ(contentOf("new.txt"), "fresh");
  EXPECT_EQ(contentOf("old.txt"), "replaced");
  // The mask drops the file type bits and leaves only the permission bits.
  EXPECT_EQ(statOf("old.txt").st_mode & 07777, 0640u);
  EXPECT_NE(statOf("old.txt").st_ino, oldInode);
  EXPECT_TRUE(S_ISLNK(statOf("link.txt", false).st_mode));
  EXPECT_EQ(contentOf("real.txt"), "through the link");
  std::vector<std::string> want = before;
  want.push_back("new.txt");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(entries(), want);
}

TEST_F(SafeFileTest, AbandonedOrRefusedWritesLeaveNoTrace) {
  put("kept.txt", "earlier");
  SafeFile f;
  ASSERT_EQ(safeCreate(f, "kept.txt"), 0);
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.txt"});  // the temporary has no name
  safeAbandon(f);
  EXPECT_EQ(contentOf("kept.txt"), "earlier");
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.txt"});

  ASSERT_EQ(mkdir("adir", 0755), 0);
  // A directory cannot be replaced by a file, and a missing parent directory is not created;
  // neither attempt may add an entry.
  EXPECT_EQ(writeFileSafely("adir", "x"), EISDIR);
  EXPECT_EQ(writeFileSafely("nodir/x.txt", "x"), ENOENT);
  EXPECT_EQ(entries(), (std::vector<std::string>{"adir", "kept.txt"}));
}

TEST_F(SafeFileTest, AFifoIsWrittenInPlace) {
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  std::string got;
  // Reading a fifo waits for a writer and ends when the writer closes it, so the reader needs its
  // own thread.
  std::thread reader([&got] { got = contentOf("pipe"); });
  const int err = writeFileSafely("pipe", "through the pipe");
  // Joined before any check: got is complete only then, and leaving the test with the thread
  // unjoined would end the program.
  reader.join();
  EXPECT_EQ(err, 0);
  EXPECT_EQ(got, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(statOf("pipe", false).st_mode));
  EXPECT_EQ(entries(), std::vector<std::string>{"pipe"});
}

TEST_F(SafeFileTest, NewFilesNeverTakeAnExistingName) {
  put("taken.RMA", "the user's");
  EXPECT_EQ(writeNewFile("taken.RMA", "mine"), EEXIST);
  EXPECT_EQ(contentOf("taken.RMA"), "the user's");
  // A link to nothing still occupies its name. Following it would create "elsewhere", which the
  // access check below rules out.
  ASSERT_EQ(symlink("elsewhere", "dangling.RMA"), 0);
  EXPECT_EQ(writeNewFile("dangling.RMA", "mine"), EEXIST);
  EXPECT_NE(access("elsewhere", F_OK), 0);
  ASSERT_EQ(writeNewFile("free.RMA", "mine"), 0);
  EXPECT_EQ(contentOf("free.RMA"), "mine");
  EXPECT_EQ(entries(), (std::vector<std::string>{"dangling.RMA", "free.RMA", "taken.RMA"}));
}

TEST_F(SafeFileTest, SameFileByAnyName) {
  put("a.TBB", "model");
  ASSERT_EQ(link("a.TBB", "hard.png"), 0);
  ASSERT_EQ(symlink("a.TBB", "soft.png"), 0);
  // Equal content in a separate file: sameFile must compare the files' identity, not their bytes.
  put("other.png", "model");
  EXPECT_TRUE(sameFile("a.TBB", "./a.TBB"));
  EXPECT_TRUE(sameFile("a.TBB", dir_ + "/a.TBB"));
  EXPECT_TRUE(sameFile("a.TBB", "hard.png"));
  EXPECT_TRUE(sameFile("a.TBB", "soft.png"));
  EXPECT_FALSE(sameFile("a.TBB", "other.png"));
  EXPECT_FALSE(sameFile("a.TBB", "missing.png"));
}

}  // namespace
