// A generated plane frame of `storeys` × `bays` for the tests and the
// benchmarks of large schemes: columns rigid at both ends, beams of which
// every fifth is hinged at its start and every seventh at its end, the base
// nodes fixed, pinned or on rollers in turn (the first and the last fixed),
// and three load cases: wind and gravity at the nodes; distributed loads on
// the rigid beams (uniform and linearly varying, across and along the bar)
// with a settlement of the second base node; moments at the nodes.
#pragma once

#include <cstdint>

#include "frameplan/model/scheme.h"

inline int32_t generatedFrameNode(int bays, int level, int column) { return level * (bays + 1) + column + 1; }

inline Scheme generatedFrame(int storeys, int bays) {
  Scheme s;
  s.title = " generated frame";
  s.materials = {210000.0f, 30000.0f};
  const float span = 6.0f, height = 3.5f;
  for (int level = 0; level <= storeys; ++level)
    for (int c = 0; c <= bays; ++c) s.nodes.push_back(Node{c * span, level * height});
  s.cases.resize(3);
  for (LoadCase& lc : s.cases) lc.nodalLoads.assign(s.nodes.size(), NodalLoad{});
  auto node = [bays](int level, int c) { return generatedFrameNode(bays, level, c); };
  // Columns: steel in the outer lines, concrete inside.
  for (int level = 0; level < storeys; ++level)
    for (int c = 0; c <= bays; ++c) {
      const bool outer = c == 0 || c == bays;
      s.elements.push_back(Element{node(level, c), node(level + 1, c), outer ? 1 : 2, outer ? 0.012f : 0.16f,
                                   outer ? 2.1e-4f : 2.13e-3f});
    }
  std::vector<int32_t> rigidBeams;
  int beam = 0;
  for (int level = 1; level <= storeys; ++level)
    for (int c = 0; c < bays; ++c, ++beam) {
      const bool h1 = beam % 5 == 0, h2 = beam % 7 == 3;
      s.elements.push_back(
          Element{h1 ? -node(level, c) : node(level, c), h2 ? -node(level, c + 1) : node(level, c + 1), 1, 0.008f, 1.6e-4f});
      if (!h1 && !h2) rigidBeams.push_back(s.elementCount());
    }
  for (int c = 0; c <= bays; ++c) {
    const int32_t p = node(0, c);
    const int kind = c == 0 || c == bays ? 0 : c % 3;
    if (kind == 0 || kind == 1) s.supports.push_back(Support{p, 1});
    s.supports.push_back(Support{p, 2});
    if (kind == 0 || kind == 2) s.supports.push_back(Support{p, 3});
  }
  for (LoadCase& lc : s.cases) lc.supportDisplacements.assign(s.supports.size(), 0.0f);
  for (int level = 1; level <= storeys; ++level) {
    s.cases[0].nodalLoads[static_cast<std::size_t>(node(level, 0) - 1)][0] = 4.5f + 0.25f * level;
    for (int c = 0; c <= bays; ++c) s.cases[0].nodalLoads[static_cast<std::size_t>(node(level, c) - 1)][1] = -12.5f - c % 4;
    s.cases[2].nodalLoads[static_cast<std::size_t>(node(level, level % (bays + 1)) - 1)][2] = 7.25f;
  }
  for (std::size_t k = 0; k < rigidBeams.size(); ++k) {
    const int32_t e = rigidBeams[k];
    if (k % 3 == 0) s.cases[1].memberLoads.push_back(MemberLoad{e, 0, -15.0f, 0, -15.0f});
    if (k % 3 == 1) s.cases[1].memberLoads.push_back(MemberLoad{e, 1.5f, -4.0f, 0.5f, -22.0f});
  }
  // The second base node settles (its vertical support record).
  for (std::size_t k = 0; k < s.supports.size(); ++k)
    if (s.supports[k].node == node(0, 1) && s.supports[k].direction == 2) s.cases[1].supportDisplacements[k] = -0.004f;
  return s;
}
