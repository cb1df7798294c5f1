/*
 * Reads and edits the frame scheme by its 1-based numbers, keeps its tables within the program's
 * limits and turns member loads into forces at the nodes. The lookups answer numbers outside the
 * tables with zero values instead of failing. Appending a node or a support record ends in
 * fitLoadCases, which keeps the rows of every load case in step; code that changes the vectors
 * directly has to call it itself. Member loads stay sorted by element, because both the lookup and
 * the insertion use a binary search.
 */
#include "frameplan/model/scheme.h"

#include "frameplan/common/cp866.h"

#include <algorithm>
#include <cmath>

Scheme startingScheme() {
  Scheme s;
  s.title = std::string(" Рама "_cp);
  s.materials = {72000.0f};
  s.cases.resize(1);
  return s;
}

// A table exactly at its limit still passes: 10000 nodes give none, 10001 give nodes. When several
// tables are too large, the order of the tests decides which one is named.
CapacityFault capacityFault(const Scheme& s) {
  if (s.nodeCount() > kCapacity.nodes) return CapacityFault::nodes;
  if (s.elementCount() > kCapacity.elements) return CapacityFault::elements;
  if (s.supportCount() > kCapacity.supports) return CapacityFault::supports;
  if (s.materialCount() > kCapacity.materials) return CapacityFault::materials;
  if (s.caseCount() > kCapacity.loadCases) return CapacityFault::loadCases;
  if (s.combinationCount() > kCapacity.combinations) return CapacityFault::combinations;
  return CapacityFault::none;
}

int32_t capacityLimit(CapacityFault f) {
  switch (f) {
    case CapacityFault::nodes: return kCapacity.nodes;
    case CapacityFault::elements: return kCapacity.elements;
    case CapacityFault::supports: return kCapacity.supports;
    case CapacityFault::materials: return kCapacity.materials;
    case CapacityFault::loadCases: return kCapacity.loadCases;
    case CapacityFault::combinations: return kCapacity.combinations;
    case CapacityFault::none: break;
  }
  return 0;
}

// The limits are inclusive, so 16 supports pass and 17 do not. Materials, cases and combinations
// are not looked at.
bool withinOriginalCapacity(const Scheme& s) {
  return s.nodeCount() <= kOriginalCapacity.nodes && s.elementCount() <= kOriginalCapacity.elements &&
         s.supportCount() <= kOriginalCapacity.supports;
}

float modulusOf(const Scheme& s, const Element& e) {
  const int32_t m = materialOf(e);
  return m >= 1 && m <= s.materialCount() ? s.materials[static_cast<std::size_t>(m - 1)] : 0.0f;
}

// modulusOf gives the same value before and after, since materialOf already reads 0 as 1; only the
// stored number changes.
void settleMaterials(Scheme& s) {
  for (Element& e : s.elements)
    if (e.material == 0) e.material = 1;
}

float nodalLoadOf(const Scheme& s, int32_t c, int32_t p, int32_t d) {
  if (c < 1 || c > s.caseCount() || d < 1 || d > 3) return 0;
  const LoadCase& lc = s.loadCase(c);
  // Tested against the rows this case holds, not the node count, so a case not yet fitted reads as
  // 0.
  if (p < 1 || p > static_cast<int32_t>(lc.nodalLoads.size())) return 0;
  return lc.nodalLoads[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)];
}

float supportDisplacementOf(const Scheme& s, int32_t c, int32_t k) {
  if (c < 1 || c > s.caseCount()) return 0;
  const LoadCase& lc = s.loadCase(c);
  if (k < 1 || k > static_cast<int32_t>(lc.supportDisplacements.size())) return 0;
  return lc.supportDisplacements[static_cast<std::size_t>(k - 1)];
}

// Rows already there keep their values, new ones are zero, and surplus ones are cut from the end.
void fitLoadCases(Scheme& s) {
  if (s.cases.empty()) s.cases.resize(1);
  for (LoadCase& c : s.cases) {
    c.nodalLoads.resize(s.nodes.size(), NodalLoad{});
    c.supportDisplacements.resize(s.supports.size(), 0.0f);
  }
  // Comes after the cases are settled, as their number sets the length; a new case enters with
  // factor 0 and so changes no combination.
  for (Combination& k : s.combinations) k.factors.resize(s.cases.size(), 0.0f);
}

bool addNode(Scheme& s, float x, float y) {
  if (s.nodeCount() >= kCapacity.nodes) return false;
  s.nodes.push_back(Node{x, y});
  fitLoadCases(s);
  return true;
}

bool addElement(Scheme& s, int32_t startRef, int32_t endRef, float area, float inertia) {
  if (s.elementCount() >= kCapacity.elements) return false;
  // Only the capacity is tested, so an element may name a node not added yet. The magnitude is
  // compared because -7 means node 7 with a hinge.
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

MemberLoad memberLoadOf(const Scheme& s, int32_t c, int32_t e) {
  if (c < 1 || c > s.caseCount()) return MemberLoad{e};
  // The loads of a case are in element order, at most one per element.
  const auto& loads = s.loadCase(c).memberLoads;
  const auto at = std::lower_bound(loads.begin(), loads.end(), e,
                                   [](const MemberLoad& q, int32_t k) { return q.element < k; });
  // The search stops at the first entry not below e, which may belong to a later element: with
  // loads on 2 and 5, asking for 3 stops at 5 and returns a zero load numbered 3.
  return at != loads.end() && at->element == e ? *at : MemberLoad{e};
}

void addMemberLoad(Scheme& s, int32_t c, int32_t e, float qx1, float qy1, float qx2, float qy2) {
  if (c < 1 || c > s.caseCount() || e < 1) return;
  auto& loads = s.loadCase(c).memberLoads;
  auto at = std::lower_bound(loads.begin(), loads.end(), e,
                             [](const MemberLoad& q, int32_t k) { return q.element < k; });
  // Inserting at the found place keeps the element order. The iterator is taken anew because
  // insert may move the storage.
  if (at == loads.end() || at->element != e) at = loads.insert(at, MemberLoad{e});
  at->qx1 += qx1;
  at->qy1 += qy1;
  at->qx2 += qx2;
  at->qy2 += qy2;
}

std::vector<std::array<float, 2>> memberLoadShares(const Scheme& s, int32_t c) {
  std::vector<std::array<double, 2>> sum(s.nodes.size(), {0.0, 0.0});
  bool any = false;
  if (c >= 1 && c <= s.caseCount())
    for (const MemberLoad& q : s.loadCase(c).memberLoads) {
      if (q.element < 1 || q.element > s.elementCount() || !loaded(q)) continue;
      const Element& el = s.element(q.element);
      const int32_t i = refNode(el.start), j = refNode(el.end);
      if (!s.hasNode(i) || !s.hasNode(j)) continue;
      const long double dx = static_cast<long double>(s.node(j).x) - s.node(i).x;
      const long double dy = static_cast<long double>(s.node(j).y) - s.node(i).y;
      const long double L = std::sqrt(dx * dx + dy * dy);
      // Coinciding nodes give no direction to divide by; the negated test drops a NaN length too.
      if (!(L > 0)) continue;
      const long double cs = dx / L, sn = dy / L;
      // For L = 6 with qx1 = 0 and qx2 = 3 the shares are 3 at the start and 6 at the end,
      // together the whole load of 9.
      const long double a1 = L * (2.0L * q.qx1 + q.qx2) / 6, a2 = L * (q.qx1 + 2.0L * q.qx2) / 6;
      const long double t1 = L * (2.0L * q.qy1 + q.qy2) / 6, t2 = L * (q.qy1 + 2.0L * q.qy2) / 6;
      auto& si = sum[static_cast<std::size_t>(i - 1)];
      auto& sj = sum[static_cast<std::size_t>(j - 1)];
      // Turns the shares from the bar's axes to X and Y. For a bar pointing straight up cs = 0 and
      // sn = 1, so a positive load across it acts towards -X.
      si[0] += static_cast<double>(cs * a1 - sn * t1);
      si[1] += static_cast<double>(sn * a1 + cs * t1);
      sj[0] += static_cast<double>(cs * a2 - sn * t2);
      sj[1] += static_cast<double>(sn * a2 + cs * t2);
      any = true;
    }
  std::vector<std::array<float, 2>> out(s.nodes.size(), {0.0f, 0.0f});
  if (any)
    for (std::size_t k = 0; k < sum.size(); ++k)
      out[k] = {static_cast<float>(sum[k][0]), static_cast<float>(sum[k][1])};
  return out;
}
