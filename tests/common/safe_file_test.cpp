#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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

std::vector<std::string> entries(const char* dir = ".") {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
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

// Runs fn in a child process, as nobody (uid and gid 65534, no other
// groups) when asked; the child's exit code is what fn returns (an errno
// value), 250 and above when the child could not do it.
int inChild(bool nobody, const std::function<int()>& fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (nobody && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                   setresuid(65534, 65534, 65534) != 0))
      _exit(250);
    _exit(fn());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return 251;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 252;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// A file written over what the name stands for: the file reached keeps its
// owner, group and permissions, other names of it keep sharing it, a link
// (dangling or not) is followed, and nothing else is left in the folder.
struct ReplaceCase {
  const char* what;
  const char* setup;    // shell commands run in the test's folder first
  bool nobody;          // the write is made as nobody (uid and gid 65534)
  const char* target;   // the name written
  const char* reached;  // the file that must hold the new content
  int uid, gid, mode;   // its owner, group and permissions afterwards; -1: any
  bool sameInode;       // rewritten in place: the inode it had before
  const char* folder;   // the folder of `reached`, and every name in it afterwards
  const char* listing;
};

const ReplaceCase kReplaceCases[] = {
    {"another owner's file replaced by root", "mkdir d && echo earlier > d/f && chown 65534:65534 d/f && chmod 640 d/f",
     false, "d/f", "d/f", 65534, 65534, 0640, false, "d", "f"},
    {"set-group-ID file of another group", "mkdir d && echo earlier > d/f && chown 0:65534 d/f && chmod 2754 d/f",
     false, "d/f", "d/f", 0, 65534, 02754, false, "d", "f"},
    {"a file with a second hard link", "mkdir d && echo earlier > d/f && ln d/f d/g", false, "d/g", "d/f", -1, -1, -1,
     true, "d", "f g"},
    {"a dangling link makes its target", "mkdir d && ln -s made d/link", false, "d/link", "d/made", 0, 0, 0644, false,
     "d", "link made"},
    {"a chain of links into another folder", "mkdir d e && echo earlier > e/f && chmod 600 e/f && ln -s ../e/f d/l1 && ln -s l1 d/l2",
     false, "d/l2", "e/f", 0, 0, 0600, false, "e", "f"},
    {"as nobody: a file of a group nobody is not in",
     "chmod 755 . && mkdir d && chown 65534:65534 d && echo earlier > d/f && chown 65534:0 d/f && chmod 664 d/f", true,
     "d/f", "d/f", 65534, 0, 0664, true, "d", "f"},
    {"as nobody: a writable file in a folder nobody may not write",
     "chmod 755 . && mkdir d && echo earlier > d/f && chmod 666 d/f", true, "d/f", "d/f", 0, 0, 0666, true, "d", "f"},
    {"as nobody: another owner's file in a sticky folder",
     "chmod 755 . && mkdir d && chmod 1777 d && echo earlier > d/f && chmod 666 d/f", true, "d/f", "d/f", 0, 0, 0666,
     true, "d", "f"},
    {"as nobody: a new file in nobody's folder", "chmod 755 . && mkdir d && chown 65534:65534 d", true, "d/f", "d/f",
     65534, 65534, 0644, false, "d", "f"},
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.what; }

class SafeFileReplace : public SafeFileTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(SafeFileReplace, KeepsWhatTheFileWas) {
  const ReplaceCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "owners and groups of others need root";
  umask(022);
  ASSERT_EQ(std::system(c.setup), 0) << c.setup;
  const ino_t before = statOf(c.reached).st_ino;
  const std::vector<std::string> links = [&] {
    std::vector<std::string> l;
    for (const std::string& n : entries("d"))
      if (S_ISLNK(statOf("d/" + n, false).st_mode)) l.push_back(n);
    return l;
  }();
  EXPECT_EQ(inChild(c.nobody, [&] { return writeFileSafely(c.target, "new content"); }), 0) << c.what;
  EXPECT_EQ(contentOf(c.reached), "new content") << c.what;
  const struct stat st = statOf(c.reached);
  if (c.uid >= 0) {
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(c.uid)) << c.what;
  }
  if (c.gid >= 0) {
    EXPECT_EQ(st.st_gid, static_cast<gid_t>(c.gid)) << c.what;
  }
  if (c.mode >= 0) {
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.mode)) << c.what;
  }
  if (c.sameInode) {
    EXPECT_EQ(st.st_ino, before) << c.what;
  }
  for (const std::string& n : links) EXPECT_TRUE(S_ISLNK(statOf("d/" + n, false).st_mode)) << c.what << ": " << n;
  for (const std::string& n : entries("d"))
    if (statOf("d/" + n).st_nlink > 1) {
      EXPECT_EQ(contentOf("d/" + n), "new content") << c.what << ": " << n;
    }
  EXPECT_EQ(joined(entries(c.folder)), c.listing) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeFileReplace, ::testing::ValuesIn(kReplaceCases));

TEST_F(SafeFileTest, LongNamesUpToTheLimitAreWrittenAndReplaced) {
  // The temporary's name is made to fit beside any name the folder takes.
  for (std::size_t length : {200u, 245u, 248u, 255u}) {
    const std::string name(length, 'n');
    EXPECT_EQ(writeFileSafely(name, "first"), 0) << length;
    EXPECT_EQ(writeFileSafely(name, "second"), 0) << length;
    EXPECT_EQ(contentOf(name), "second") << length;
    // (the same for a name of two-byte letters: never cut inside a letter)
    std::string cyrillic;
    while (cyrillic.size() + 2 <= length) cyrillic += "\xD0\x96";
    EXPECT_EQ(writeFileSafely(cyrillic, "first"), 0) << length;
    EXPECT_EQ(writeFileSafely(cyrillic, "second"), 0) << length;
    EXPECT_EQ(contentOf(cyrillic), "second") << length;
  }
  EXPECT_EQ(entries().size(), 8u);
}

// Our own open descriptors are written through, at their place: nothing is
// reopened or truncated, so an appending stream keeps what it had.
struct StreamCase {
  const char* what;
  int as;              // the descriptor number the log is open as (-1: any)
  const char* target;  // %d: that number
};

const StreamCase kStreamCases[] = {
    {"/dev/fd/N", -1, "/dev/fd/%d"},
    {"/proc/self/fd/N", -1, "/proc/self/fd/%d"},
    {"/dev/stdout", 1, "/dev/stdout"},
    {"/dev/stderr", 2, "/dev/stderr"},
    {"standard output by the file's own name", 1, "log"},
    {"standard error by a link to the file", 2, "link"},
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }

class SafeFileStream : public SafeFileTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(SafeFileStream, AppendsThroughTheOpenDescriptor) {
  const StreamCase& c = GetParam();
  put("log", "earlier\n");
  ASSERT_EQ(symlink("log", "link"), 0);
  const ino_t inode = statOf("log").st_ino;
  const int code = inChild(false, [&] {
    int fd = open("log", O_WRONLY | O_APPEND);
    if (c.as >= 0 && dup2(fd, c.as) != c.as) return 253;
    if (c.as >= 0) fd = c.as;
    char target[64];
    std::snprintf(target, sizeof target, c.target, fd);
    if (int err = writeFileSafely(target, "new\n"); err != 0) return err;
    // The descriptor is still ours, and still appends.
    return write(fd, "after\n", 6) == 6 ? 0 : 254;
  });
  EXPECT_EQ(code, 0) << c.what;
  EXPECT_EQ(contentOf("log"), "earlier\nnew\nafter\n") << c.what;
  EXPECT_EQ(statOf("log").st_ino, inode) << c.what;
  EXPECT_EQ(entries(), (std::vector<std::string>{"link", "log"})) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeFileStream, ::testing::ValuesIn(kStreamCases));

TEST_F(SafeFileTest, ABrokenPipeIsAnErrorNotTheEnd) {
  // A pipe by its descriptor and a FIFO by its name, both without a reader
  // by the time the content is written.
  EXPECT_EQ(inChild(false, [] {
              int p[2];
              if (pipe(p) != 0) return 253;
              close(p[0]);
              char target[32];
              std::snprintf(target, sizeof target, "/dev/fd/%d", p[1]);
              return writeFileSafely(target, "lost");
            }),
            EPIPE);
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  EXPECT_EQ(inChild(false, [] {
              const int reader = open("fifo", O_RDONLY | O_NONBLOCK);
              SafeFile f;
              if (reader < 0 || safeCreate(f, "fifo") != 0) return 253;
              close(reader);
              return safeFinish(f, "lost");
            }),
            EPIPE);
  EXPECT_TRUE(S_ISFIFO(statOf("fifo", false).st_mode));
}

TEST_F(SafeFileTest, AFailedWriteInPlacePutsTheEarlierContentBack) {
  // A file with two links is rewritten in place; a write that fails half
  // way (the file size limit here) leaves the earlier content.
  put("f", "earlier content");
  ASSERT_EQ(link("f", "g"), 0);
  EXPECT_EQ(inChild(false, [] {
              std::signal(SIGXFSZ, SIG_IGN);
              const struct rlimit small {20, 20};
              setrlimit(RLIMIT_FSIZE, &small);
              return writeFileSafely("g", std::string(100, 'x'));
            }),
            EFBIG);
  EXPECT_EQ(contentOf("f"), "earlier content");
  EXPECT_EQ(statOf("f").st_nlink, 2u);
  EXPECT_EQ(entries(), (std::vector<std::string>{"f", "g"}));
  // A shorter content is cut to its length.
  ASSERT_EQ(writeFileSafely("g", "short"), 0);
  EXPECT_EQ(contentOf("f"), "short");
}

TEST_F(SafeFileTest, OneTargetByAnyName) {
  put("a.RMA", "scheme");
  ASSERT_EQ(symlink("a.RMA", "soft.json"), 0);
  ASSERT_EQ(symlink("new.json", "dangling.json"), 0);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(symlink(".", "sub/up"), 0);
  EXPECT_TRUE(sameTarget("a.RMA", "soft.json"));
  EXPECT_TRUE(sameTarget("new.json", "./new.json"));
  EXPECT_TRUE(sameTarget("new.json", dir_ + "/new.json"));
  EXPECT_TRUE(sameTarget("new.json", "dangling.json"));
  EXPECT_TRUE(sameTarget("sub/up/x.svg", "sub/x.svg"));
  EXPECT_FALSE(sameTarget("new.json", "new.svg"));
  EXPECT_FALSE(sameTarget("a.RMA", "sub/a.RMA"));
}

TEST(PrintableName, InvalidBytesAndControlsAreShownAsEscapes) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"plain.RMA", "plain.RMA"},
      {"\xD1\x84\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0.RMA", "\xD1\x84\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0.RMA"},
      {"\xE4\xE0\xED\xAD\xEB\xA5.RMA", "\\xE4\\xE0\\xED\\xAD\\xEB\\xA5.RMA"},  // CP866 bytes
      {"a\nb\x1B[2J", "a\\x0Ab\\x1B[2J"},
      {"\xC0\xAF", "\\xC0\\xAF"},                        // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},              // a surrogate
      {"\xC2\x9B", "\\xC2\\x9B"},                        // C1 control
      {"\xF0\x9F\x98", "\\xF0\\x9F\\x98"},              // cut short
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(printableName(c.name), c.shown) << c.shown;
}

}  // namespace
