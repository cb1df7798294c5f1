#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "frameplan/analysis/real48.h"
#include "frameplan/analysis/stiffness_store.h"
#include "tests/analysis/frames.h"

namespace {

using Bytes = std::array<uint8_t, 6>;

// Copies the raw array into a std::array, which EXPECT_EQ can compare by value over all six bytes.
Bytes bytesOf(Real48 r) {
  Bytes b;
  std::copy(std::begin(r.b), std::end(r.b), b.begin());
  return b;
}

// The value in out is compared exactly, without tolerance: 39 fraction bits fit in a double, so
// reading a Real48 back adds no rounding of its own.
struct RoundCase {
  const char* name;
  long double in;
  long double out;
};

TEST(Real48, RoundsTo39FractionBitsTiesAwayFromZero) {
  const long double one = 1.0L;
  const RoundCase cases[] = {
      {"one", one, one},
      {"zero", 0.0L, 0.0L},
      {"below half", one + std::ldexp(1.0L, -41), one},
      {"halfway rounds away", one + std::ldexp(1.0L, -40), one + std::ldexp(1.0L, -39)},
      {"negative halfway", -(one + std::ldexp(1.0L, -40)), -(one + std::ldexp(1.0L, -39))},
      {"last bit survives", one + std::ldexp(1.0L, -39), one + std::ldexp(1.0L, -39)},
      {"carry into exponent", 2.0L - std::ldexp(1.0L, -41), 2.0L},
      // Nearest to 53 bits, these two lie on the halfway point.
      {"just below half", one + std::ldexp(1.0L, -40) - std::ldexp(1.0L, -63), one},
      {"just above half", one + std::ldexp(1.0L, -40) + std::ldexp(1.0L, -63), one + std::ldexp(1.0L, -39)},
      {"negative just below half", -(one + std::ldexp(1.0L, -40) - std::ldexp(1.0L, -63)), -one},
      {"smallest", std::ldexp(1.0L, -128), std::ldexp(1.0L, -128)},
      {"below the range", std::ldexp(1.0L, -129), 0.0L},
      {"below a double's range", 1e-400L, 0.0L},
      {"largest", std::ldexp(2.0L - std::ldexp(1.0L, -39), 126), std::ldexp(2.0L - std::ldexp(1.0L, -39), 126)},
      {"a third", 1.0L / 3, static_cast<long double>(std::ldexp(std::nearbyint(std::ldexp(1.0L / 3, 41)), -41))},
  };
  for (const auto& c : cases) {
    bool overflow = false;
    Real48 r = toReal48(c.in, overflow);
    EXPECT_FALSE(overflow) << c.name;
    EXPECT_EQ(static_cast<long double>(real48ToDouble(r)), c.out) << c.name;
  }
}

// The rounding of a value's 64-bit significand straight to 40 bits, read
// from its ten bytes.
uint64_t real48BitsFromBytes(long double v, bool& overflow) {
  unsigned char raw[sizeof(long double)];
  std::memcpy(raw, &v, sizeof raw);
  uint64_t mant;
  uint16_t se;
  std::memcpy(&mant, raw, 8);
  std::memcpy(&se, raw + 8, 2);
  const int exp = se & 0x7FFF;
  if (exp == 0x7FFF) {
    overflow = true;
    return 0;
  }
  if (exp == 0 || (mant >> 63) == 0) return 0;
  int e48 = exp - 16383 + 129;
  uint64_t sig = (mant >> 24) + ((mant >> 23) & 1);
  if (sig >> 40) {
    sig >>= 1;
    ++e48;
  }
  if (e48 <= 0) return 0;
  if (e48 > 255) {
    overflow = true;
    return 0;
  }
  return static_cast<uint64_t>(e48) | (sig & ((uint64_t{1} << 39) - 1)) << 8 | static_cast<uint64_t>(se >> 15) << 47;
}

// Random significands, most with the bits below the 40 kept near the
// halfway point (runs of ones or zeros after it), at every exponent of
// the range and just beyond it, both signs.
TEST(Real48, RoundsEveryValueAsItsSignificandDoes) {
  std::mt19937_64 random(20270104);
  for (int k = 0; k < 2000000; ++k) {
    uint64_t mant = random() | uint64_t{1} << 63;
    switch (k % 4) {
      case 0: break;
      case 1: mant = (mant & ~uint64_t{0xFFFFFF}) | 0x800000 | (random() & 0x7FF); break;   // just above half
      case 2: mant = (mant & ~uint64_t{0xFFFFFF}) | 0x7FF800 | (random() & 0x7FF); break;   // just below half
      case 3: mant = (mant & ~uint64_t{0xFFFFFF}) | (random() % 3 == 0 ? 0x800000 : 0xFFFFFF); break;
    }
    const int exponent = static_cast<int>(random() % 280) - 140;
    long double v = std::ldexp(static_cast<long double>(mant), exponent - 63);
    if (random() & 1) v = -v;
    bool o1 = false, o2 = false;
    const uint64_t want = real48BitsFromBytes(v, o1);
    const uint64_t got = real48Bits(v, o2);
    ASSERT_EQ(got, want) << std::hexfloat << v;
    ASSERT_EQ(o2, o1) << std::hexfloat << v;
  }
}

// Byte 0 is the exponent plus 129, bytes 1 to 5 hold the fraction with its lowest bits first, and
// the top bit of byte 5 is the sign. The leading 1 is not stored. Example: 3 + 2^-6 = 2 * (1 +
// 2^-1 + 2^-7), so byte 0 is 0x82 and byte 5 is 0x40 + 0x01 = 0x41. Negative zero loses its sign.
TEST(Real48, ByteLayout) {
  const struct {
    long double v;
    Bytes b;
  } cases[] = {
      {1.0L, {0x81, 0, 0, 0, 0, 0}},
      {-1.0L, {0x81, 0, 0, 0, 0, 0x80}},
      {0.0L, {0, 0, 0, 0, 0, 0}},
      {-0.0L, {0, 0, 0, 0, 0, 0}},
      {0.75L, {0x80, 0, 0, 0, 0, 0x40}},
      {1.0L + std::ldexp(1.0L, -39), {0x81, 1, 0, 0, 0, 0}},
      {3.0L + std::ldexp(1.0L, -6), {0x82, 0, 0, 0, 0, 0x41}},
  };
  for (const auto& c : cases) {
    bool overflow = false;
    EXPECT_EQ(bytesOf(toReal48(c.v, overflow)), c.b) << static_cast<double>(c.v);
  }
  // Exponent 0 means zero whatever the other bytes hold.
  EXPECT_EQ(real48ToDouble(Real48{{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}), 0.0);
}

TEST(Real48, OverflowIsReported) {
  const long double cases[] = {std::ldexp(1.0L, 127), -1e39L, 1e400L, std::ldexp(2.0L - std::ldexp(1.0L, -41), 126),
                               HUGE_VALL, -HUGE_VALL, std::nanl("")};
  for (long double v : cases) {
    bool overflow = false;
    toReal48(v, overflow);
    EXPECT_TRUE(overflow) << static_cast<double>(v);
  }
}

// The scratch directory is entered before the test body runs and, being a member, is removed only
// after TearDown has destroyed the store.
class StoreTest : public ::testing::Test {
 protected:
  void TearDown() override { destroyStore(); }
  frames::ScratchDir dir;
};

// A file that cannot be opened gives an empty vector, so it looks like a file of size 0. Given a
// /proc/self/fd path, this opens the file anew and reads from its start, whatever the offset of
// the store's own descriptor.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The cases sit on both sides of C = 1024: k = 1023 is the last slot in memory, k = 1024 the first
// file record. A block holds 512 entries of 6 bytes, 3072 in all, so slot 511 of block 1 starts at
// byte 3072 + 3066.
TEST_F(StoreTest, AddressesMemoryThenFileRecords) {
  ASSERT_TRUE(createStoreWithBlocks(2));  // C = 1024
  ASSERT_EQ(store.capacity, 1024);
  const struct {
    int16_t rowLength;
    int row, col;
    int32_t memoryOffset;  // -1: in the file
    int32_t record;
  } cases[] = {
      {6, 2, 1, 6 * 7, 0},        // k = 7: block 0, slot 7
      {100, 11, 23, 3072 + 6 * 511, 0},  // k = 1023: block 1, slot 511
      {100, 11, 24, -1, 0},       // k = 1024: record 0
      {100, 11, 30, -1, 6},       // k = 1030: record 6
  };
  bool overflow = false;
  double value = 1.0;
  for (const auto& c : cases) {
    setRowLength(c.rowLength);
    // A new value for each case, from 2 to 5, so an entry left at the wrong place by an earlier
    // case is not mistaken for this one.
    value += 1;
    putEntry(c.row, c.col, toReal48(value, overflow));
    Bytes want = bytesOf(toReal48(value, overflow));
    if (c.memoryOffset >= 0) {
      Bytes got;
      std::copy_n(store.memory.get() + c.memoryOffset, 6, got.begin());
      EXPECT_EQ(got, want) << c.row << "," << c.col;
    } else {
      // The overflow file has no name; it is read through its descriptor.
      auto f = fileBytes("/proc/self/fd/" + std::to_string(store.fileHandle));
      // Guards the comparison below from reading past the end; record 6 needs at least 42 bytes.
      ASSERT_GE(f.size(), static_cast<std::size_t>(6 * c.record + 6));
      EXPECT_TRUE(std::equal(want.begin(), want.end(), f.begin() + 6 * c.record)) << c.record;
    }
    EXPECT_EQ(real48ToDouble(getEntry(c.row, c.col)), value);
  }
  EXPECT_EQ(store.fault, StoreFault::none);
}

TEST_F(StoreTest, ValuesAreRoundedAlikeInMemoryAndFile) {
  ASSERT_TRUE(createStoreWithBlocks(1));
  setRowLength(10);
  const long double v = 1.0L + std::ldexp(1.0L, -40);
  // With rows of 10, row 1 gives k = 3 in memory and row 60 gives k = 593, which is file record
  // 81.
  for (int row : {1, 60}) {  // row 60 lies beyond C = 512
    putValue(row, 3, v);
    EXPECT_EQ(static_cast<long double>(entryValue(row, 3)), 1.0L + std::ldexp(1.0L, -39)) << row;
  }
  EXPECT_EQ(store.fault, StoreFault::none);
}

TEST_F(StoreTest, MaxNodesFollowsTheBlockCount) {
  const struct {
    int16_t blocks, limit, nodes;
  } cases[] = {{380, 441, 100}, {20, 101, 33}, {1, 22, 7}, {0, 0, 0}};
  for (const auto& c : cases) {
    createStoreWithBlocks(c.blocks);
    EXPECT_EQ(store.dimensionLimit, c.limit) << c.blocks;
    // The one source of the limit: the window's input and the batch ask it.
    EXPECT_EQ(maxNodes(), c.nodes) << c.blocks;
  }
}

// The blocks are not cleared at creation: a run touches only the pages of
// the rows its scheme uses, so creating the full store maps in almost none.
TEST_F(StoreTest, CreatingTheStoreTouchesFewOfItsPages) {
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  ASSERT_TRUE(createStoreWithBlocks(380));
  getrusage(RUSAGE_SELF, &after);
  const long pages = 380L * kBlockBytes / 4096;  // 285
  // The fault counter covers the whole process since its start, so only the difference counts.
  // Fewer than 71 new faults leave room for incidental ones, while clearing the blocks would touch
  // about 285 pages.
  EXPECT_LT(after.ru_minflt - before.ru_minflt, pages / 4);
}

// The batch makes the overflow file only when an entry first lies beyond
// the memory: none for a scheme that fits, the same records when it spills,
// and the usual fault when it cannot be made then.
TEST_F(StoreTest, OverflowFileOnDemand) {
  // With false as second argument, creation succeeds without making the file; the descriptor stays
  // negative until an entry needs it.
  ASSERT_TRUE(createStoreWithBlocks(1, false));
  setRowLength(100);
  bool overflow = false;
  putEntry(5, 3, toReal48(1.5, overflow));  // k = 403 < C = 512
  EXPECT_EQ(real48ToDouble(getEntry(5, 3)), 1.5);
  EXPECT_LT(store.fileHandle, 0) << "a file for a matrix that fits";
  // k = 29 * 100 + 7 = 2907, well beyond C = 512.
  putEntry(30, 7, toReal48(2.5, overflow));  // beyond C
  EXPECT_GE(store.fileHandle, 0);
  EXPECT_EQ(real48ToDouble(getEntry(30, 7)), 2.5);
  EXPECT_EQ(store.fault, StoreFault::none);
  destroyStore();

  // The directory is gone by the time the matrix spills.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string gone = std::string(here) + "/gone_later";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_TRUE(createStoreWithBlocks(1, false));
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  setRowLength(100);
  putEntry(30, 7, toReal48(2.5, overflow));
  // Goes back before the check, so that the rest of the test and the teardown run in an existing
  // directory.
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(store.fault, StoreFault::fileMissing);
}

// n blocks need more than n * 3072 + 6000 free bytes: 9072 is exactly the sum for one block and
// gives none, 9073 gives one. The result is capped at the limit and does not go below 0.
TEST(StoreBlocks, FromFreeMemoryWithTheReserve) {
  const struct {
    int64_t bytes;
    int16_t limit, blocks;
  } cases[] = {{0, 380, 0},       {9072, 380, 0},        {9073, 380, 1},       {2 * 3072 + 6000, 380, 1},
               {2 * 3072 + 6001, 380, 2}, {INT64_MAX, 380, 380}, {INT64_MAX, 20, 20}, {-5, 380, 0}};
  for (const auto& c : cases) EXPECT_EQ(blocksForFreeMemory(c.bytes, c.limit), c.blocks) << c.bytes;
}

// Whole numbers from 1 to 380 are taken as given. An empty value means the default of 380 without
// a warning; anything out of range or with trailing characters also gives 380, but with one.
TEST_F(StoreTest, BlockCountFromTheEnvironment) {
  const struct {
    const char* value;
    int16_t blocks;
    bool warns;
  } cases[] = {{"20", 20, false}, {"1", 1, false}, {"380", 380, false}, {"", 380, false},
               {"0", 380, true},  {"381", 380, true}, {"12x", 380, true}, {"-5", 380, true}};
  for (const auto& c : cases) {
    setenv("KALVORA_MATRIX_BLOCKS", c.value, 1);
    createStore();
    EXPECT_EQ(store.blockCount, c.blocks) << c.value;
    EXPECT_EQ(!store.blocksWarning.empty(), c.warns) << c.value;
  }
  // The variable belongs to the process, so later tests that call createStore() would otherwise
  // still see the last value.
  unsetenv("KALVORA_MATRIX_BLOCKS");
}

// Sorted because readdir promises no order, and two listings are compared directly. Only names are
// listed, so a change of content needs a check of its own.
std::vector<std::string> directoryEntries() {
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(StoreTest, OverflowFileIsPrivateAndLeavesNothing) {
  // Whatever the user has named MAT.TMP stays as it was; the overflow file
  // has no name at all, so the directory shows nothing new, even while it
  // holds records.
  const char* kinds[] = {"none", "file", "link", "dangling link", "directory"};
  for (const char* kind : kinds) {
    const std::string k = kind;
    // Written afresh in each pass, so the 9 bytes checked below belong to this kind alone.
    std::FILE* f = std::fopen("target", "wb");
    std::fputs("user data", f);
    std::fclose(f);
    if (k == "file") {
      f = std::fopen("MAT.TMP", "wb");
      std::fputs("my own", f);
      std::fclose(f);
    }
    if (k == "link") { ASSERT_EQ(symlink("target", "MAT.TMP"), 0); }
    if (k == "dangling link") { ASSERT_EQ(symlink("nowhere", "MAT.TMP"), 0); }
    if (k == "directory") { ASSERT_EQ(mkdir("MAT.TMP", 0755), 0); }
    // Taken after MAT.TMP has been set up and before the store exists, so any name the store adds
    // or removes shows as a difference.
    const std::vector<std::string> before = directoryEntries();
    ASSERT_TRUE(createStoreWithBlocks(1)) << kind;
    setRowLength(100);
    bool overflow = false;
    putEntry(30, 7, toReal48(2.5, overflow));
    EXPECT_EQ(real48ToDouble(getEntry(30, 7)), 2.5) << kind;
    EXPECT_EQ(store.fault, StoreFault::none) << kind;
    EXPECT_EQ(directoryEntries(), before) << kind;
    destroyStore();
    EXPECT_EQ(directoryEntries(), before) << kind;
    EXPECT_EQ(fileBytes("target").size(), 9u) << kind;
    if (k == "file") { EXPECT_EQ(fileBytes("MAT.TMP").size(), 6u); }
    // Opening a dangling link for creation would make the file it points to, so its absence shows
    // that the link was not followed.
    if (k == "dangling link") { EXPECT_NE(access("nowhere", F_OK), 0) << "the link's target was created"; }
    // A directory needs rmdir; unlink removes a link itself, not its target, and for "none" it
    // fails without effect. The next kind then starts without a MAT.TMP.
    if (k == "directory") rmdir("MAT.TMP");
    else unlink("MAT.TMP");
  }
}

TEST_F(StoreTest, FileFaultsAreNotedNotFatal) {
  // No overflow file when the current directory is gone.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string gone = std::string(here) + "/gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  // Creation reports false when the file cannot be made, yet the memory part stays usable: k = 5
  // is stored without a fault, and only k = 901 notes one.
  const bool created = createStoreWithBlocks(1);
  ASSERT_EQ(chdir(here), 0);
  EXPECT_FALSE(created);
  setRowLength(100);
  putEntry(1, 5, kReal48Zero);  // in memory: fine
  EXPECT_EQ(store.fault, StoreFault::none);
  putEntry(10, 1, kReal48Zero);  // beyond C
  EXPECT_EQ(store.fault, StoreFault::fileMissing);
  destroyStore();

  // A record never written lies beyond the end of the file.
  ASSERT_TRUE(createStoreWithBlocks(1));
  setRowLength(100);
  // k = 1901 is record 1389 of a file with nothing written to it yet; the read gives zero and
  // notes the fault.
  EXPECT_EQ(real48ToDouble(getEntry(20, 1)), 0.0);
  EXPECT_EQ(store.fault, StoreFault::fileRead);

  // A write that the file refuses.
  clearStoreFault();
  // Opens the same nameless file again for reading only and puts this descriptor in place of the
  // store's own, so the next write is refused by the system.
  int ro = open(("/proc/self/fd/" + std::to_string(store.fileHandle)).c_str(), O_RDONLY);
  ASSERT_GE(ro, 0);
  close(store.fileHandle);
  store.fileHandle = ro;
  putEntry(20, 1, kReal48Zero);
  EXPECT_EQ(store.fault, StoreFault::fileWrite);
}

}  // namespace
