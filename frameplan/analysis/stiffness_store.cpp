#include "frameplan/analysis/stiffness_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "frameplan/model/scheme.h"

StiffnessStore store;

namespace {

// KALVORA_MATRIX_BLOCKS=N forces the block count (1..380); anything else is
// ignored with a warning.
int16_t blocksFromEnvironment(std::string& warning) {
  const char* v = std::getenv("KALVORA_MATRIX_BLOCKS");
  if (v == nullptr || *v == 0) return kMaxBlocks;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != 0 || n < 1 || n > kMaxBlocks) {
    warning = std::string("KALVORA_MATRIX_BLOCKS=") + v +
              " ignored: it must be a whole number from 1 to 380";
    return kMaxBlocks;
  }
  return static_cast<int16_t>(n);
}

// Free physical memory as the system reports it.
int64_t freeMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages < 0 || size < 0) return INT64_MAX;  // unknown: do not limit
  return static_cast<int64_t>(pages) * size;
}

// The overflow file is private to this run: an unnamed file in the current
// directory, or where the file system has none, a file of a fresh name made
// with O_EXCL (never a link or a file of someone else's) and unlinked at
// once. Either way nothing is left behind, whatever ends the program, and a
// file the user named MAT.TMP is never touched.
int openOverflowFile() {
  // Any refusal of the unnamed file gets the named way too, whose reason
  // is the one reported (a removed directory refuses the first with EPERM).
  int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".MAT.TMP.%d.%u", static_cast<int>(::getpid()), ++counter);
    fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::unlink(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

int16_t blocksForFreeMemory(int64_t freeBytes, int16_t limit) {
  int16_t b = 0;
  while (freeBytes > kBlockBytes + kHeapReserve && b < limit) {
    freeBytes -= kBlockBytes;
    ++b;
  }
  return b;
}

bool createStore() {
  std::string warning;
  int16_t blocks = blocksForFreeMemory(freeMemory(), blocksFromEnvironment(warning));
  bool ok = createStoreWithBlocks(blocks);
  store.blocksWarning = warning;
  return ok;
}

void createStoreWithFileOnDemand() {
  std::string warning;
  int16_t blocks = blocksForFreeMemory(freeMemory(), blocksFromEnvironment(warning));
  createStoreWithBlocks(blocks, false);
  store.blocksWarning = warning;
}

bool createStoreWithBlocks(int16_t blocks) { return createStoreWithBlocks(blocks, true); }

bool createStoreWithBlocks(int16_t blocks, bool fileNow) {
  destroyStore();
  if (blocks < 0) blocks = 0;
  if (blocks > kMaxBlocks) blocks = kMaxBlocks;
  // The blocks are obtained in one piece, zeroed; a failed allocation
  // leaves none. Memory this large comes fresh from the system, zero
  // without being written, so pages never touched are never mapped in (a
  // small scheme uses a few of the 1.17 MB) and the first analysis has
  // nothing to clear.
  int16_t b = blocks;
  if (b > 0) {
    // (Two bytes more: an entry is read as eight bytes, see real48ValueAt.)
    store.memory.reset(static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(b) * kBlockBytes + 2, 1)));
    if (!store.memory) b = 0;
  }
  store.untouched = b > 0;
  store.populated = 0;
  store.blockCount = b;
  store.capacity = static_cast<int32_t>(b) * kBlockSlots;
  store.dimensionLimit = static_cast<int16_t>(std::trunc(std::sqrt(static_cast<double>(store.capacity))));
  store.rowLength = 0;
  store.fault = StoreFault::none;
  store.blocksWarning.clear();

  if (!fileNow) {
    store.fileDeferred = true;
    return true;
  }
  store.fileHandle = openOverflowFile();
  return store.fileHandle >= 0;
}

void destroyStore() {
  store.memory.reset();
  store.populated = 0;
  store.blockCount = 0;
  store.capacity = 0;
  store.dimensionLimit = 0;
  if (store.fileHandle >= 0) {
    ::close(store.fileHandle);
    store.fileHandle = -1;
  }
  store.fileDeferred = false;
}

void freeBlocks(uint8_t* blocks) { std::free(blocks); }

int16_t maxNodes() {
  int16_t n = static_cast<int16_t>(store.dimensionLimit / 3);
  return n < kOriginalCapacity.nodes ? n : static_cast<int16_t>(kOriginalCapacity.nodes);
}

void setRowLength(int16_t n) { store.rowLength = n; }

void prepareRows(int rows) {
#ifdef MADV_POPULATE_WRITE
  if (!store.memory || rows <= 0 || store.rowLength <= 0) return;
  const int64_t entries = std::min<int64_t>(static_cast<int64_t>(store.rowLength) * rows + 1, store.capacity);
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  // Whole pages inside the blocks only; a page cut by either end comes in
  // on its first write.
  const uintptr_t from = reinterpret_cast<uintptr_t>(store.memory.get());
  const uintptr_t to = from + static_cast<uintptr_t>(6 * entries);
  const uintptr_t first = std::max((from + page - 1) / page * page, from + store.populated),
                  last = to / page * page;
  if (last > first) {
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    store.populated = last - from;
  }
#else
  (void)rows;
#endif
}

namespace {

void openDeferredFile() {
  if (store.fileDeferred) {
    store.fileDeferred = false;
    store.fileHandle = openOverflowFile();
  }
}

}  // namespace

Real48 fileEntry(int32_t record) {
  openDeferredFile();
  Real48 r = kReal48Zero;
  if (store.fileHandle < 0 || record < 0) {
    noteStoreFault(store.fileHandle < 0 ? StoreFault::fileMissing : StoreFault::fileRead);
    return r;
  }
  if (::pread(store.fileHandle, r.b, 6, static_cast<off_t>(record) * 6) != 6) {
    noteStoreFault(StoreFault::fileRead);
    return kReal48Zero;
  }
  return r;
}

void putFileEntry(int32_t record, Real48 v) {
  openDeferredFile();
  if (store.fileHandle < 0 || record < 0) {
    noteStoreFault(store.fileHandle < 0 ? StoreFault::fileMissing : StoreFault::fileWrite);
    return;
  }
  if (::pwrite(store.fileHandle, v.b, 6, static_cast<off_t>(record) * 6) != 6)
    noteStoreFault(StoreFault::fileWrite);
}
