// .RMA reader: any bytes are read without a crash; a refused file leaves the
// model exactly as it was; an accepted one fits the tables and comes back
// the same after a second save and read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "frameplan/model/frame_model.h"
#include "frameplan/files/scheme_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool sameModel(const FrameModel& a, const FrameModel& b) {
  return a.title == b.title && a.nodeCount == b.nodeCount && a.elementCount == b.elementCount &&
         a.supportCount == b.supportCount && a.loadCaseCount == b.loadCaseCount &&
         a.materialCount == b.materialCount && a.equationCount == b.equationCount &&
         a.nodeX == b.nodeX && a.nodeY == b.nodeY && a.elementStart == b.elementStart &&
         a.elementEnd == b.elementEnd && a.elementMaterial == b.elementMaterial &&
         a.elementArea == b.elementArea && a.elementInertia == b.elementInertia &&
         a.supportDof == b.supportDof && a.supportDisplacement == b.supportDisplacement &&
         a.supportReaction == b.supportReaction && a.nodalLoad == b.nodalLoad &&
         a.nodalDisplacement == b.nodalDisplacement && a.elementAxialForce == b.elementAxialForce &&
         a.elementShearForce == b.elementShearForce && a.elementMidMoment == b.elementMidMoment &&
         a.materialModulus == b.materialModulus;
}

// Every count and reference of an accepted model lies inside the tables.
void checkFits(const FrameModel& m) {
  FUZZ_CHECK(m.nodeCount >= 0 && m.nodeCount <= kMaxNodes);
  FUZZ_CHECK(m.elementCount >= 0 && m.elementCount <= kMaxElements);
  FUZZ_CHECK(m.supportCount >= 0 && m.supportCount <= kMaxSupports);
  FUZZ_CHECK(m.materialCount >= 0 && m.materialCount <= kMaxMaterials);
  FUZZ_CHECK(m.loadCaseCount >= 1);
  FUZZ_CHECK(m.equationCount == 3 * m.nodeCount);
  FUZZ_CHECK(m.title.size() <= kMaxTitleLength);
  // References beyond the nodes in use are kept for the scheme check of the
  // analysis to report; they must still lie inside the tables.
  for (int e = 1; e <= m.elementCount; ++e) {
    FUZZ_CHECK(refNode(m.elementStart[e]) <= kMaxNodes && refNode(m.elementEnd[e]) <= kMaxNodes);
    FUZZ_CHECK(m.elementMaterial[e] <= kMaxMaterials);
  }
  for (int s = 1; s <= m.supportCount; ++s)
    FUZZ_CHECK(m.supportDof[s] >= -2 && m.supportDof[s] <= 3 * kMaxNodes);
  for (int p = 1; p <= m.nodeCount; ++p) FUZZ_CHECK(std::isfinite(m.nodeX[p]) && std::isfinite(m.nodeY[p]));
}

std::string saved(FrameModel& m) {
  std::ostringstream out(std::ios::binary);
  FUZZ_CHECK(writeScheme(out, m.title, m));
  return out.str();
}

FrameModel base;
bool baseReady = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!baseReady) {
    // A small scheme already in memory, as when a file is opened over it.
    base.title = "base";
    base.nodeCount = 2;
    base.equationCount = 6;
    base.nodeX[2] = 3;
    base.elementCount = 1;
    base.elementStart[1] = 1;
    base.elementEnd[1] = -2;
    base.elementArea[1] = 1;
    base.elementInertia[1] = 2;
    base.supportCount = 1;
    base.supportDof[1] = 3;
    base.loadCaseCount = 1;
    base.materialCount = 1;
    base.materialModulus[1] = 72000;
    baseReady = true;
  }
  FrameModel m = base;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  SchemeReadResult r = readScheme(in, m);
  if (!r.ok) {
    FUZZ_CHECK(sameModel(m, base));
    FUZZ_CHECK(r.line >= 1 && !r.message.empty());
    return 0;
  }
  checkFits(m);
  // Saving rounds to the printed decimals once; after that, saving and
  // reading back must change nothing.
  const std::string first = saved(m);
  FrameModel again = base;
  std::istringstream in1(first, std::ios::binary);
  SchemeReadResult r1 = readScheme(in1, again);
  FUZZ_CHECK(r1.ok);
  checkFits(again);
  const std::string second = saved(again);
  FrameModel third = base;
  std::istringstream in2(second, std::ios::binary);
  FUZZ_CHECK(readScheme(in2, third).ok);
  FUZZ_CHECK(saved(third) == second);
  return 0;
}
