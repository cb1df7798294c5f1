// Frames shared by the analysis tests, the example files and the benchmark.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "frameplan/model/scheme.h"

namespace frames {

// A new scheme with the start-up defaults (material 1 of 72000, one case).
inline Scheme fresh() { return startingScheme(); }

inline void fix(Scheme& s, int node) {
  for (int d = 1; d <= 3; ++d) addSupport(s, node, d);
}

// The load of direction d (1..3) at node p in load case 1. The reference
// lasts until the next node is added.
inline float& load(Scheme& s, int p, int d) {
  return s.cases[0].nodalLoads[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)];
}

// The prescribed displacement of support record k in load case 1 (valid
// until the next support record is added).
inline float& prescribed(Scheme& s, int k) { return s.cases[0].supportDisplacements[static_cast<std::size_t>(k - 1)]; }

// Cantilever along +X from node 1 (fixed) to node 2, tip load PY = p.
inline Scheme cantilever(float length, float p, float e, float a, float i) {
  Scheme s = fresh();
  s.materials[0] = e;
  addNode(s, 0, 0);
  addNode(s, length, 0);
  addElement(s, 1, 2, a, i);
  fix(s, 1);
  load(s, 2, 2) = p;
  return s;
}

// Two columns of 50 levels: 100 nodes, 98 column bars and 2 beams, fixed at
// the base and held in X at every fifth level (16 support records), with
// wind and gravity loads at every node.
inline Scheme tower() {
  Scheme s = fresh();
  s.materials[0] = 210000;
  for (int level = 0; level < 50; ++level) {
    addNode(s, 0, 300.0f * level);
    addNode(s, 600, 300.0f * level);
  }
  for (int level = 0; level < 49; ++level) {
    addElement(s, 2 * level + 1, 2 * level + 3, 120, 9000);
    addElement(s, 2 * level + 2, 2 * level + 4, 120, 9000);
  }
  addElement(s, 49, 50, 80, 6000);
  addElement(s, 99, 100, 80, 6000);
  fix(s, 1);
  fix(s, 2);
  for (int level = 5; level <= 50; level += 5) addSupport(s, 2 * level - 1, 1);
  for (int p = 1; p <= 100; ++p) {
    load(s, p, 2) = -5;
    if (p % 2 == 1) load(s, p, 1) = 10;
  }
  return s;
}

// A scratch directory that the test runs in (MAT.TMP is created in the
// current directory, and tests run in parallel from one build directory).
class ScratchDir {
 public:
  ScratchDir() {
    char buf[] = "/tmp/kalvora-test.XXXXXX";
    const char* d = mkdtemp(buf);
    path_ = d ? d : "/tmp";
    char cwd[4096];
    old_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    if (chdir(path_.c_str()) != 0) std::abort();
  }
  ~ScratchDir() {
    if (chdir(old_.c_str()) != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_, old_;
};

}  // namespace frames
