#include "frameplan/model/scheme.h"

#include "frameplan/common/cp866.h"

Scheme startingScheme() {
  Scheme s;
  s.title = std::string(" Рама "_cp);
  s.materials = {72000.0f};
  s.cases.resize(1);
  return s;
}

CapacityFault capacityFault(const Scheme& s) {
  if (s.nodeCount() > kCapacity.nodes) return CapacityFault::nodes;
  if (s.elementCount() > kCapacity.elements) return CapacityFault::elements;
  if (s.supportCount() > kCapacity.supports) return CapacityFault::supports;
  if (s.materialCount() > kCapacity.materials) return CapacityFault::materials;
  if (s.caseCount() > kCapacity.loadCases) return CapacityFault::loadCases;
  return CapacityFault::none;
}

float modulusOf(const Scheme& s, const Element& e) {
  const int32_t m = materialOf(e);
  return m >= 1 && m <= s.materialCount() ? s.materials[static_cast<std::size_t>(m - 1)] : 0.0f;
}

void settleMaterials(Scheme& s) {
  for (Element& e : s.elements)
    if (e.material == 0) e.material = 1;
}

float nodalLoadOf(const Scheme& s, int32_t c, int32_t p, int32_t d) {
  if (c < 1 || c > s.caseCount() || d < 1 || d > 3) return 0;
  const LoadCase& lc = s.loadCase(c);
  if (p < 1 || p > static_cast<int32_t>(lc.nodalLoads.size())) return 0;
  return lc.nodalLoads[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)];
}

float supportDisplacementOf(const Scheme& s, int32_t c, int32_t k) {
  if (c < 1 || c > s.caseCount()) return 0;
  const LoadCase& lc = s.loadCase(c);
  if (k < 1 || k > static_cast<int32_t>(lc.supportDisplacements.size())) return 0;
  return lc.supportDisplacements[static_cast<std::size_t>(k - 1)];
}

void fitLoadCases(Scheme& s) {
  if (s.cases.empty()) s.cases.resize(1);
  for (LoadCase& c : s.cases) {
    c.nodalLoads.resize(s.nodes.size(), NodalLoad{});
    c.supportDisplacements.resize(s.supports.size(), 0.0f);
  }
}

bool addNode(Scheme& s, float x, float y) {
  if (s.nodeCount() >= kCapacity.nodes) return false;
  s.nodes.push_back(Node{x, y});
  fitLoadCases(s);
  return true;
}

bool addElement(Scheme& s, int32_t startRef, int32_t endRef, float area, float inertia) {
  if (s.elementCount() >= kCapacity.elements) return false;
  if (refNode(startRef) > kCapacity.nodes || refNode(endRef) > kCapacity.nodes) return false;
  s.elements.push_back(Element{startRef, endRef, 1, area, inertia});
  return true;
}

bool addSupport(Scheme& s, int32_t node, int32_t direction) {
  if (s.supportCount() >= kCapacity.supports) return false;
  if (node < 1 || node > kCapacity.nodes || direction < 1 || direction > 3) return false;
  s.supports.push_back(Support{node, direction});
  fitLoadCases(s);
  return true;
}

std::string cutTitle(std::string t) {
  if (t.size() > kMaxTitleLength) t.resize(kMaxTitleLength);
  return t;
}
