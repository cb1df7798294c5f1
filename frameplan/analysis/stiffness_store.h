// The global stiffness matrix: a full, row-major array of Real48 entries,
// kept in memory up to the capacity C of the blocks obtained at start-up and
// spilled beyond it into the overflow file MAT.TMP (record k - C for the
// linear index k): an unnamed file in the current directory, private to the
// run. Reached only through getEntry and putEntry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frameplan/analysis/real48.h"

inline constexpr int32_t kBlockBytes = 3072;
inline constexpr int32_t kBlockSlots = 512;
inline constexpr int16_t kMaxBlocks = 380;
inline constexpr int32_t kHeapReserve = 6000;

// The first fault met since the last clearStoreFault; the analysis checks it
// between its steps and stops.
enum class StoreFault : uint8_t { none, fileMissing, fileRead, fileWrite, overflow };

void freeBlocks(uint8_t* blocks);

struct StiffnessStore {
  // The blocks lie back to back in one allocation, so slot k of the whole
  // store (block k div 512, slot k mod 512) is at byte 6k.
  std::unique_ptr<uint8_t[], void (*)(uint8_t*)> memory{nullptr, freeBlocks};
  // No entry in memory has been written since the blocks were obtained
  // (zeroed): the first analysis need not clear them. Every way of writing
  // (putEntry, storeView) clears it.
  bool untouched = false;
  // Bytes from the start of the blocks already mapped in by prepareRows:
  // a page stays mapped once written, so a later analysis asks for the
  // rest only.
  std::size_t populated = 0;
  int16_t blockCount = 0;
  int32_t capacity = 0;  // C
  int16_t dimensionLimit = 0;
  int16_t rowLength = 0;
  int fileHandle = -1;  // the overflow file (MAT.TMP), open for the life of the program
  // The overflow file is made on the first entry beyond the memory (see
  // createStore); cleared once it has been tried.
  bool fileDeferred = false;
  StoreFault fault = StoreFault::none;
  // Set when KALVORA_MATRIX_BLOCKS held something unusable (UTF-8, for the log).
  std::string blocksWarning;
};

extern StiffnessStore store;

// Obtains the blocks (380, or KALVORA_MATRIX_BLOCKS=N with 1 <= N <= 380) and
// creates MAT.TMP. Returns false when MAT.TMP could
// not be created (the store then works as long as nothing spills).
bool createStore();
// The same for a run whose current directory stays as it is (the batch):
// MAT.TMP is only made when an entry first lies beyond the memory, so a
// scheme that fits creates no file at all. A file that cannot be made then
// is the same store fault as one missing from the start.
void createStoreWithFileOnDemand();
// The same with a given block count (tests and benchmarks).
bool createStoreWithBlocks(int16_t blocks);
// With `fileNow` false the overflow file waits for the first entry beyond
// the memory, as with createStoreWithFileOnDemand.
bool createStoreWithBlocks(int16_t blocks, bool fileNow);
// Frees the blocks and closes the overflow file (which has no name, so
// nothing is left in the directory). Called at a normal exit.
void destroyStore();

// Blocks obtained from M bytes of free memory: one block of 3072 bytes at a
// time while more than one block plus the 6000-byte reserve is left, at
// most `limit` (380).
int16_t blocksForFreeMemory(int64_t freeBytes, int16_t limit = kMaxBlocks);

// min(dimension limit div 3, 100).
int16_t maxNodes();

void setRowLength(int16_t n);

// The analysis is about to write rows 1 .. rows at the current row length:
// the memory they lie in is mapped in by one request rather than a page
// fault for every page on its first write (about 140 pages for 100 nodes).
// Changes no entry; where the system cannot do it, the pages come in one
// by one as before.
void prepareRows(int rows);

Real48 fileEntry(int32_t record);
void putFileEntry(int32_t record, Real48 v);

inline void noteStoreFault(StoreFault f) {
  if (store.fault == StoreFault::none) store.fault = f;
}
inline void clearStoreFault() { store.fault = StoreFault::none; }

// Rows and columns count from 1; rows beyond the row length are allowed.
inline Real48 getEntry(int row, int col) {
  const int32_t k = static_cast<int32_t>(store.rowLength) * (row - 1) + col;
  if (k >= 0 && k < store.capacity) {
    Real48 r;
    std::memcpy(r.b, store.memory.get() + 6 * k, 6);
    return r;
  }
  return fileEntry(k - store.capacity);
}

inline void putEntry(int row, int col, Real48 v) {
  const int32_t k = static_cast<int32_t>(store.rowLength) * (row - 1) + col;
  if (k >= 0 && k < store.capacity) {
    store.untouched = false;
    std::memcpy(store.memory.get() + 6 * k, v.b, 6);
    return;
  }
  putFileEntry(k - store.capacity, v);
}

// Entry as a number, and a number rounded to Real48 and stored (an overflow is
// noted as a store fault and nothing is written).
inline long double entryValue(int row, int col) { return real48ToDouble(getEntry(row, col)); }
inline void putValue(int row, int col, long double v) {
  bool overflow = false;
  Real48 r = toReal48(v, overflow);
  if (overflow) {
    noteStoreFault(StoreFault::overflow);
    return;
  }
  putEntry(row, col, r);
}

// The same addressing with the store's fields held in registers, for the
// inner loops of the analysis (a byte store through the global record would
// otherwise make the compiler reload them for every entry). Valid until the
// store is created again.
struct StoreView {
  uint8_t* memory;
  int32_t capacity;
  int32_t rowLength;

  int32_t index(int row, int col) const { return rowLength * (row - 1) + col; }
  // True when the entry is zero (exponent byte 0); `e` then holds nothing useful.
  bool load(int row, int col, Real48& e) const { return loadAt(index(row, col), e); }
  // The same by linear index, for loops that step along a row or a column.
  bool loadAt(int32_t k, Real48& e) const {
    if (k >= 0 && k < capacity) {
      const uint8_t* p = memory + 6 * k;
      if (p[0] == 0) return true;
      std::memcpy(e.b, p, 6);
      return false;
    }
    e = fileEntry(k - capacity);
    return e.b[0] == 0;
  }
  long double value(int row, int col) const { return valueAt(index(row, col)); }
  long double valueAt(int32_t k) const {
    Real48 e;
    return loadAt(k, e) ? 0.0L : real48ToDouble(e);
  }
  void put(int row, int col, Real48 v) const { putAt(index(row, col), v); }
  void putAt(int32_t k, Real48 v) const {
    if (k >= 0 && k < capacity)
      std::memcpy(memory + 6 * k, v.b, 6);
    else
      putFileEntry(k - capacity, v);
  }
  void putValue(int row, int col, long double v) const { putValueAt(index(row, col), v); }
  void putValueAt(int32_t k, long double v) const {
    bool overflow = false;
    Real48 r = toReal48(v, overflow);
    if (overflow)
      noteStoreFault(StoreFault::overflow);
    else
      putAt(k, r);
  }
};

inline StoreView storeView() {
  store.untouched = false;  // the view writes
  return StoreView{store.memory.get(), store.capacity, store.rowLength};
}
