/*
 * Holds the shared model record, fills in its start-up values and appends rows to its tables. The
 * add functions check first and write afterwards, so a refused row leaves the model as it was;
 * they raise the count before storing, which puts the first row at index 1.
 */
#include "frameplan/model/frame_model.h"

#include "frameplan/common/cp866.h"

FrameModel model;

void setModelDefaults() {
  model.currentLoadCase = 1;
  model.forceScale = 0.1f;
  model.momentScale = 0.001f;
  model.displacementScale = 1;
  model.supportSize = 5;
  model.momentSide = 1;
  model.showAxialDiagram = 1;
  model.showShearDiagram = 1;
  model.showMomentDiagram = 1;
  model.materialModulus[1] = 72000;
  model.materialCount = 1;
  model.loadCaseCount = 1;
  model.title = std::string(" Рама "_cp);
}

bool addNode(FrameModel& m, float x, float y) {
  if (m.nodeCount < 0 || m.nodeCount >= kMaxNodes) return false;
  m.nodeCount += 1;
  m.nodeX[m.nodeCount] = x;
  m.nodeY[m.nodeCount] = y;
  return true;
}

bool addElement(FrameModel& m, int startRef, int endRef, float area, float inertia) {
  if (m.elementCount < 0 || m.elementCount >= kMaxElements) return false;
  // Checked against the table capacity, not nodeCount; magnitudes up to 100 also fit the int8_t
  // fields with either sign.
  if (refNode(startRef) > kMaxNodes || refNode(endRef) > kMaxNodes) return false;
  m.elementCount += 1;
  const int16_t e = m.elementCount;
  m.elementStart[e] = static_cast<int8_t>(startRef);
  m.elementEnd[e] = static_cast<int8_t>(endRef);
  m.elementMaterial[e] = 1;
  m.elementArea[e] = area;
  m.elementInertia[e] = inertia;
  return true;
}

bool addSupport(FrameModel& m, int node, int direction) {
  if (m.supportCount < 0 || m.supportCount >= kMaxSupports) return false;
  if (node < 1 || node > kMaxNodes || direction < 1 || direction > 3) return false;
  m.supportCount += 1;
  // Node 5, direction 2 is stored as 3 * 5 + 2 - 3 = 14, which supportNode and supportDirection
  // turn back into 5 and 2.
  m.supportDof[m.supportCount] = supportDofOf(node, direction);
  return true;
}

std::string cutTitle(std::string t) {
  if (t.size() > kMaxTitleLength) t.resize(kMaxTitleLength);
  return t;
}
