// Frames shared by the analysis tests, the example files and the benchmark.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "frameplan/model/frame_model.h"

namespace frames {

// A fresh model with the start-up defaults.
inline void reset() {
  model = FrameModel{};
  setModelDefaults();
}

inline void fix(int node) {
  for (int d = 1; d <= 3; ++d) addSupport(model, node, d);
}

// Cantilever along +X from node 1 (fixed) to node 2, tip load PY = p.
inline void cantilever(float length, float p, float e, float a, float i) {
  reset();
  model.materialModulus[1] = e;
  addNode(model, 0, 0);
  addNode(model, length, 0);
  addElement(model, 1, 2, a, i);
  fix(1);
  model.nodalLoad[equationNumber(2, 2)] = p;
}

// Two columns of 50 levels: 100 nodes, 98 column bars and 2 beams, fixed at
// the base and held in X at every fifth level (16 support records), with
// wind and gravity loads at every node.
inline void tower() {
  reset();
  model.materialModulus[1] = 210000;
  for (int level = 0; level < 50; ++level) {
    addNode(model, 0, 300.0f * level);
    addNode(model, 600, 300.0f * level);
  }
  for (int level = 0; level < 49; ++level) {
    addElement(model, 2 * level + 1, 2 * level + 3, 120, 9000);
    addElement(model, 2 * level + 2, 2 * level + 4, 120, 9000);
  }
  addElement(model, 49, 50, 80, 6000);
  addElement(model, 99, 100, 80, 6000);
  fix(1);
  fix(2);
  for (int level = 5; level <= 50; level += 5) addSupport(model, 2 * level - 1, 1);
  for (int p = 1; p <= 100; ++p) {
    model.nodalLoad[equationNumber(p, 2)] = -5;
    if (p % 2 == 1) model.nodalLoad[equationNumber(p, 1)] = 10;
  }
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
