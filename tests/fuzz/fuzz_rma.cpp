// .RMA reader: any bytes are read without a crash; a refused file gives
// back nothing of itself (the scheme the caller holds stays as it was); an
// accepted one fits the tables and comes back with the same values after a
// save and read. The bytes read in memory give what their stream gives.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "frameplan/analysis/results.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/model/scheme.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool sameNodes(const Scheme& a, const Scheme& b) {
  if (a.nodes.size() != b.nodes.size()) return false;
  for (std::size_t k = 0; k < a.nodes.size(); ++k)
    if (a.nodes[k].x != b.nodes[k].x || a.nodes[k].y != b.nodes[k].y) return false;
  return true;
}

bool sameElements(const Scheme& a, const Scheme& b) {
  if (a.elements.size() != b.elements.size()) return false;
  for (std::size_t k = 0; k < a.elements.size(); ++k) {
    const Element &x = a.elements[k], &y = b.elements[k];
    if (x.start != y.start || x.end != y.end || x.material != y.material || x.area != y.area ||
        x.inertia != y.inertia)
      return false;
  }
  return true;
}

bool sameSupports(const Scheme& a, const Scheme& b) {
  if (a.supports.size() != b.supports.size()) return false;
  for (std::size_t k = 0; k < a.supports.size(); ++k)
    if (a.supports[k].node != b.supports[k].node || a.supports[k].direction != b.supports[k].direction)
      return false;
  return true;
}

bool sameCases(const Scheme& a, const Scheme& b) {
  if (a.cases.size() != b.cases.size()) return false;
  for (std::size_t c = 0; c < a.cases.size(); ++c)
    if (a.cases[c].nodalLoads != b.cases[c].nodalLoads ||
        a.cases[c].supportDisplacements != b.cases[c].supportDisplacements || a.cases[c].name != b.cases[c].name)
      return false;
  return true;
}

bool sameScheme(const Scheme& a, const Scheme& b) {
  return a.title == b.title && sameNodes(a, b) && sameElements(a, b) && sameSupports(a, b) &&
         a.materials == b.materials && sameCases(a, b) && a.combinations == b.combinations;
}

bool sameResults(const Results& a, const Results& b) {
  if (a.state != b.state || a.cases.size() != b.cases.size()) return false;
  for (std::size_t c = 0; c < a.cases.size(); ++c) {
    const CaseResults &x = a.cases[c], &y = b.cases[c];
    if (x.displacements != y.displacements || x.reactions != y.reactions || x.elements.size() != y.elements.size())
      return false;
    for (std::size_t e = 0; e < x.elements.size(); ++e) {
      const ElementForces &f = x.elements[e], &g = y.elements[e];
      if (f.n != g.n || f.q != g.q || f.m1 != g.m1 || f.m2 != g.m2 || f.m != g.m) return false;
    }
  }
  return true;
}

bool sameRead(const SchemeRead& a, const SchemeRead& b) {
  return a.ok == b.ok && a.line == b.line && a.message == b.message && a.note == b.note &&
         sameScheme(a.scheme, b.scheme) && sameResults(a.results, b.results);
}

// Every count and reference of an accepted scheme lies inside the tables,
// and every load case and the results hold a row for each item.
void checkFits(const SchemeRead& r) {
  const Scheme& m = r.scheme;
  FUZZ_CHECK(capacityFault(m) == CapacityFault::none);
  FUZZ_CHECK(m.nodeCount() <= kCapacity.nodes && m.elementCount() <= kCapacity.elements);
  FUZZ_CHECK(m.supportCount() <= kCapacity.supports && m.materialCount() <= kCapacity.materials);
  // A file without materials takes material 1 of a new scheme.
  FUZZ_CHECK(m.materialCount() >= 1);
  FUZZ_CHECK(m.caseCount() >= 1 && m.caseCount() <= kCapacity.loadCases);
  for (const Combination& k : m.combinations) FUZZ_CHECK(k.factors.size() == m.cases.size());
  FUZZ_CHECK(m.title.size() <= kMaxTitleLength);
  for (const LoadCase& c : m.cases) {
    FUZZ_CHECK(c.nodalLoads.size() == m.nodes.size());
    FUZZ_CHECK(c.supportDisplacements.size() == m.supports.size());
  }
  FUZZ_CHECK(r.results.state == ResultsState::none);
  FUZZ_CHECK(r.results.cases.size() == m.cases.size());
  for (const CaseResults& c : r.results.cases) {
    FUZZ_CHECK(c.displacements.size() == m.nodes.size());
    FUZZ_CHECK(c.elements.size() == m.elements.size());
    FUZZ_CHECK(c.reactions.size() == m.supports.size());
  }
  // References beyond the nodes in use are kept for the scheme check of the
  // analysis to report; they must still lie inside the tables.
  for (const Element& e : m.elements) {
    FUZZ_CHECK(refNode(e.start) <= kCapacity.nodes && refNode(e.end) <= kCapacity.nodes);
    FUZZ_CHECK(e.material >= 0 && e.material <= kCapacity.materials);
  }
  for (const Support& s : m.supports) {
    FUZZ_CHECK(s.node >= 0 && s.node <= kCapacity.nodes && s.direction >= 1 && s.direction <= 3);
    FUZZ_CHECK(supportDof(s) >= -2 && supportDof(s) <= 3 * kCapacity.nodes);
  }
  for (const Node& p : m.nodes) FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
}

std::string saved(const SchemeRead& r) {
  std::ostringstream out(std::ios::binary);
  FUZZ_CHECK(writeScheme(out, r.scheme.title, r.scheme, r.results));
  return out.str();
}

SchemeRead read(const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  SchemeRead r = readScheme(in);
  FUZZ_CHECK(sameRead(r, readSchemeText(bytes)));
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SchemeRead r = read(std::string(reinterpret_cast<const char*>(data), size));
  if (!r.ok) {
    FUZZ_CHECK(sameScheme(r.scheme, Scheme{}));
    FUZZ_CHECK(sameResults(r.results, Results{}));
    FUZZ_CHECK(r.line >= 1 && !r.message.empty());
    return 0;
  }
  checkFits(r);
  // Saving keeps every value: what is read back is what the file gave,
  // member loads and results included; and saving again writes the same.
  const std::string first = saved(r);
  const SchemeRead again = read(first);
  FUZZ_CHECK(again.ok);
  checkFits(again);
  // (A line break inside the title is written as a blank: it would end the line.)
  Scheme expected = r.scheme;
  for (char& c : expected.title)
    if (c == '\r' || c == '\n') c = ' ';
  FUZZ_CHECK(again.scheme == expected);
  FUZZ_CHECK(again.results.cases == r.results.cases);
  const std::string second = saved(again);
  const SchemeRead third = read(second);
  FUZZ_CHECK(third.ok);
  FUZZ_CHECK(saved(third) == second);
  FUZZ_CHECK(sameScheme(third.scheme, again.scheme) && sameResults(third.results, again.results));
  return 0;
}
