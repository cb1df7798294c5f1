// The JSON text is written as it is made, without a tree of every row:
// here it is compared byte for byte with the dump of the tree that the
// same keys make in nlohmann-json, for a table of schemes (the examples,
// files of the corpus, member loads in several cases with combinations, a
// mechanism, failed analyses, values at the edges of the number format,
// texts that need escaping), indented and on one line.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frameplan/analysis/analyse.h"
#include "frameplan/analysis/combinations.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/model/scheme.h"
#include "frameplan/report/report_json.h"

namespace {

// The document as a tree of nlohmann-json, key by key, and its dump.
namespace tree {

using Json = nlohmann::ordered_json;

// Widening to double makes the text that of the double: 0.1f prints as 0.10000000149011612, not
// 0.1. An infinite or NaN input becomes null.
Json exact(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr); }
// Null stands both for a set that was not solved and for a single value that is not finite.
Json result(bool have, double v) { return have && std::isfinite(v) ? Json(v) : Json(nullptr); }

constexpr const char* kDirection[4] = {"", "X", "Y", "RZ"};

// The loads of a block as the writer takes them (their sums are not what
// is compared here).
using Loads = BlockLoads;

// Loads depend on their own known flag, not on whether the analysis succeeded, so a failed
// analysis can still print its loads beside null displacements and forces.
Json load(const Loads& l, double v) { return l.known && std::isfinite(v) ? Json(v) : Json(nullptr); }

// The rows of the nodes, elements and supports of one set of results, in
// that order: put(0, node), put(1, element), put(2, support).
template <class Put>
void eachRow(const Scheme& scheme, const CaseResults& values, const Loads& loads, bool have, Put&& put) {
  // Nodes, elements and supports count from 1, their result vectors from 0. An ordered_json keeps
  // keys as they are inserted, so the order of the assignments below is part of the expected
  // bytes.
  for (int p = 1; p <= scheme.nodeCount(); ++p) {
    // The row is indexed even when have is false, so the caller must hand over values with one row
    // for each node, element and support, solved or not.
    const auto& u = values.displacements[static_cast<std::size_t>(p - 1)];
    // When the loads are unknown their vectors are not indexed at all; a zero array stands in, and
    // load() then turns each of its entries into null.
    const auto& f = loads.known ? loads.nodal[static_cast<std::size_t>(p - 1)] : std::array<double, 3>{};
    Json n;
    n["node"] = p;
    n["x"] = exact(scheme.node(p).x);
    n["y"] = exact(scheme.node(p).y);
    n["px"] = load(loads, f[0]);
    n["py"] = load(loads, f[1]);
    n["mz"] = load(loads, f[2]);
    n["ux"] = result(have, u[0]);
    n["uy"] = result(have, u[1]);
    n["rz"] = result(have, u[2]);
    put(0, std::move(n));
  }

  for (int e = 1; e <= scheme.elementCount(); ++e) {
    const ElementForces& f = values.elements[static_cast<std::size_t>(e - 1)];
    Json j;
    j["element"] = e;
    // One stored end reference carries both the node number and the hinge flag; it is split here
    // into separate keys.
    j["start"] = refNode(scheme.element(e).start);
    j["end"] = refNode(scheme.element(e).end);
    j["hinge_start"] = refHinged(scheme.element(e).start);
    j["hinge_end"] = refHinged(scheme.element(e).end);
    j["A"] = exact(scheme.element(e).area);
    j["I"] = exact(scheme.element(e).inertia);
    j["E"] = exact(modulusOf(scheme, scheme.element(e)));
    j["N"] = result(have, f.n);
    j["Q"] = result(have, f.q);
    j["M1"] = result(have, f.m1);
    j["M2"] = result(have, f.m2);
    j["M"] = result(have, f.m);
    j["N1"] = result(have, f.n1);
    j["N2"] = result(have, f.n2);
    j["Q1"] = result(have, f.q1);
    j["Q2"] = result(have, f.q2);
    // Each extreme is an object of its own, with the position along the bar and the moment there.
    for (const auto& [key, x] : {std::pair{"M_max", f.mMax}, std::pair{"M_min", f.mMin}}) {
      Json m;
      m["x"] = result(have, x.x);
      m["value"] = result(have, x.value);
      j[key] = std::move(m);
    }
    const auto& w = loads.known ? loads.member[static_cast<std::size_t>(e - 1)] : std::array<double, 4>{};
    Json q;
    q["qx1"] = load(loads, w[0]);
    q["qy1"] = load(loads, w[1]);
    q["qx2"] = load(loads, w[2]);
    q["qy2"] = load(loads, w[3]);
    j["member_load"] = std::move(q);
    // Created as an array before the test of have, so that an unsolved element prints an empty
    // list; a default Json would print null.
    Json stations = Json::array();
    if (have)
      for (const Station& st : f.stations) {
        Json k;
        k["x"] = result(have, st.x);
        k["N"] = result(have, st.n);
        k["Q"] = result(have, st.q);
        k["M"] = result(have, st.m);
        stations.push_back(std::move(k));
      }
    j["stations"] = std::move(stations);
    put(1, std::move(j));
  }

  for (int s = 1; s <= scheme.supportCount(); ++s) {
    // A support is stored as a reference to one degree of freedom, from which both the node and
    // the direction are worked out.
    const int dof = supportDof(scheme.support(s));
    const int d = supportDirection(dof);
    Json j;
    j["support"] = s;
    j["node"] = supportNode(dof);
    // The range test keeps the index inside kDirection: 2 gives "Y", while anything outside 1 to 3
    // gives an empty text.
    j["direction"] = d >= 1 && d <= 3 ? kDirection[d] : "";
    j["prescribed"] = load(loads, loads.known ? loads.prescribed[static_cast<std::size_t>(s - 1)] : 0.0);
    j["reaction"] = result(have, values.reactions[static_cast<std::size_t>(s - 1)]);
    put(2, std::move(j));
  }
}

constexpr const char* kTables[3] = {"nodes", "elements", "supports"};

// The three tables as keys of `doc`.
void putTables(Json& doc, const Scheme& scheme, const CaseResults& values, const Loads& loads, bool have) {
  // Starting from arrays rather than default values matters for an empty table: a scheme without
  // supports must print [] and not null.
  Json tables[3] = {Json::array(), Json::array(), Json::array()};
  eachRow(scheme, values, loads, have, [&tables](int t, Json&& row) { tables[t].push_back(std::move(row)); });
  for (int t = 0; t < 3; ++t) doc[kTables[t]] = std::move(tables[t]);
}

// The outcome text comes from the caller, but the mechanism list follows the state stored in the
// results.
Json analysisKey(const Results& r, const char* outcome, bool have, double residual) {
  const Diagnostics& d = r.diagnostics;
  Json a;
  a["outcome"] = outcome;
  a["equilibrium_residual"] = result(have, residual);
  a["condition"] = result(have, d.condition);
  Json held = Json::array();
  for (int32_t p : d.heldRotations) held.push_back(p);
  a["held_rotations"] = std::move(held);
  Json mech = Json::array();
  // In any other state the key stays, with an empty array.
  if (r.state == ResultsState::mechanism) {
    for (const MovingNode& moving : d.mechanism) {
      Json m;
      m["node"] = moving.node;
      Json dirs = Json::array();
      // The directions are bits of one mask, tested in a fixed order: a node with the X and RZ
      // bits set gives ["X", "RZ"].
      if (moving.directions & kMovesX) dirs.push_back("X");
      if (moving.directions & kMovesY) dirs.push_back("Y");
      if (moving.directions & kMovesRZ) dirs.push_back("RZ");
      m["directions"] = std::move(dirs);
      mech.push_back(std::move(m));
    }
  }
  a["mechanism"] = std::move(mech);
  return a;
}

// The whole JSON document.
Json resultsDoc(const Scheme& scheme, const Results& r, const char* outcome) {
  // Both conditions are needed: solved results passed with another outcome text print as null, and
  // so do results in another state passed as "solved".
  const bool have = r.state == ResultsState::solved && std::strcmp(outcome, "solved") == 0;
  const Diagnostics& d = r.diagnostics;
  // The residual of case c; that of the whole analysis when it solved one case.
  auto residualOf = [&d](int c) {
    // Cases count from 1. With a single stored residual, c = 1 reads entry 0 and c = 2 falls back
    // to the residual of the whole analysis.
    return c <= static_cast<int>(d.caseResiduals.size()) ? d.caseResiduals[static_cast<std::size_t>(c - 1)]
                                                          : d.equilibriumResidual;
  };
  Json doc;
  // Scheme texts are held in CP866 and JSON text is UTF-8, so titles and case names are converted
  // first.
  doc["title"] = cp866::toUtf8(scheme.title);
  // The top-level keys are those of load case 1.
  putTables(doc, scheme, caseResultsFor(r, scheme, 1), blockLoads(scheme, unitFactors(scheme, 1)), have);
  doc["analysis"] = analysisKey(r, outcome, have, residualOf(1));

  Json cases = Json::array();
  // Case 1 is written here again although the top-level keys already hold it.
  for (int c = 1; c <= scheme.caseCount(); ++c) {
    Json j;
    j["case"] = c;
    j["name"] = cp866::toUtf8(scheme.loadCase(c).name);
    putTables(j, scheme, caseResultsFor(r, scheme, c), blockLoads(scheme, unitFactors(scheme, c)), have);
    // Only the residual differs from case to case; condition, held rotations and mechanism are
    // those of the whole analysis and repeat in every case.
    j["analysis"] = analysisKey(r, outcome, have, residualOf(c));
    cases.push_back(std::move(j));
  }
  doc["cases"] = std::move(cases);

  Json combinations = Json::array();
  for (int k = 1; k <= scheme.combinationCount(); ++k) {
    const Combination& c = scheme.combinations[static_cast<std::size_t>(k - 1)];
    std::vector<double> factors(static_cast<std::size_t>(scheme.caseCount()), 0.0);
    Json jf = Json::array();
    for (std::size_t q = 0; q < factors.size(); ++q) {
      // The list always has one factor per load case: missing ones count as 0 and surplus ones are
      // dropped. With three cases, {1.35f, 1.5f} gives 1.350000023841858, 1.5 and 0.0. The same
      // widened values go to blockLoads below.
      factors[q] = q < c.factors.size() ? static_cast<double>(c.factors[q]) : 0.0;
      jf.push_back(factors[q]);
    }
    Json j;
    j["combination"] = k;
    j["factors"] = std::move(jf);
    putTables(j, scheme, combinationResults(scheme, r, k), blockLoads(scheme, factors), have);
    // A combination reports the outcome alone, without a residual, condition or mechanism of its
    // own.
    Json a;
    a["outcome"] = outcome;
    j["analysis"] = std::move(a);
    combinations.push_back(std::move(j));
  }
  doc["combinations"] = std::move(combinations);

  const Envelope env = envelopeOf(scheme, r);
  Json envelope;
  envelope["over"] = scheme.combinations.empty() ? "cases" : "combinations";
  // An envelope takes each extreme from whichever set governs, so no one set of loads belongs to
  // it and a default Loads is passed. Pointers in the pairs avoid copying the result sets.
  for (const auto& [key, values] : {std::pair{"min", &env.min}, std::pair{"max", &env.max}}) {
    Json j;
    putTables(j, scheme, *values, Loads{}, have);
    envelope[key] = std::move(j);
  }
  doc["envelope"] = std::move(envelope);
  return doc;
}


std::string dumped(const Json& doc, bool oneLine) {
  // An indent of -1 puts everything on one line. With ensure_ascii false, text beyond ASCII stays
  // as UTF-8, and the replace handler writes U+FFFD for invalid bytes where the default handler
  // would throw.
  return doc.dump(oneLine ? -1 : 2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string json(const Scheme& s, const Results& r, const char* outcome) { return dumped(resultsDoc(s, r, outcome), false); }

std::string jsonLine(const std::string& file, const Scheme& s, const Results& r, const char* outcome) {
  // The file name comes first and the keys of the document follow at the same level, not nested
  // under a key.
  Json line;
  line["file"] = file;
  // Kept in a named variable because items() only refers to the document; called on a temporary it
  // would leave the loop reading a destroyed object.
  const Json doc = resultsDoc(s, r, outcome);
  for (const auto& [key, value] : doc.items()) line[key] = value;
  return dumped(line, true);
}

}  // namespace tree

// Where two texts first differ, with some text either side; empty when the
// same.
std::string firstDifference(const std::string& ours, const std::string& dump) {
  if (ours == dump) return "";
  std::size_t at = 0;
  while (at < ours.size() && at < dump.size() && ours[at] == dump[at]) ++at;
  // Shows up to 80 bytes before the difference: for at = 200 the excerpt covers bytes 120 to 279.
  // Since at never exceeds either length, substr cannot throw, even when one text is the beginning
  // of the other.
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "at byte " + std::to_string(at) + " of " + std::to_string(ours.size()) + " (dump " +
         std::to_string(dump.size()) + "):\n  ours: " + ours.substr(from, 160) + "\n  dump: " + dump.substr(from, 160);
}

SchemeRead readFile(const std::string& path) {
  // Binary mode keeps line ends and control bytes exactly as they are in the file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return readSchemeText(bytes.str());
}

// Scheme, results and outcome are held apart, so that a case can pair a scheme with results
// altered or left empty by hand.
struct Case {
  std::string name;
  Scheme scheme;
  Results results;
  std::string outcome;
};

// Analysed as the batch does: every load case, the materials settled.
Case analysed(std::string name, Scheme s) {
  AnalysisOptions options;
  options.allCases = true;
  Analysis a = analyse(s, options, Progress{});
  if (a.results.diagnostics.outcome != AnalysisOutcome::schemeError) settleMaterials(s);
  // Taken before the results are moved into the Case below.
  const std::string outcome = outcomeKey(a.results, false);
  return Case{std::move(name), std::move(s), std::move(a.results), outcome};
}

// Runs the analyses, so the test creates the store before calling it. The cases own their schemes
// and results and outlive the store.
std::vector<Case> schemes() {
  const std::string src = KALVORA_SOURCE_DIR;
  std::vector<Case> table;
  std::vector<std::string> examples;
  for (const auto& f : std::filesystem::directory_iterator(src + "/examples"))
    if (f.path().extension() == ".RMA") examples.push_back(f.path().string());
  // Directory iteration has no defined order; sorting gives the same order of cases on every
  // machine.
  std::sort(examples.begin(), examples.end());
  // Without this an empty or misplaced directory would pass unnoticed, with no examples compared.
  EXPECT_GE(examples.size(), 3u);
  for (const std::string& path : examples) {
    const SchemeRead read = readFile(path);
    EXPECT_TRUE(read.ok) << path;
    table.push_back(analysed(path, read.scheme));
    // The values the file holds, not analysed again.
    table.push_back(Case{path + " as read", read.scheme, read.results, outcomeKey(read.results, false)});
  }
  for (const char* name : {"big_100_nodes", "member_loads", "member_loads_solved", "huge_1e38", "huge_float_max",
                           "tiny_1e-38", "truss", "app_beam8_unsolved", "app_portal_loaded"}) {
    const std::string path = src + "/tests/fuzz/corpus/rma/" + name + ".RMA";
    const SchemeRead read = readFile(path);
    EXPECT_TRUE(read.ok) << path;
    table.push_back(analysed(path, read.scheme));
  }

  const SchemeRead portal = readFile(src + "/examples/portal_cases.RMA");
  const SchemeRead cantilever = readFile(src + "/examples/cantilever.RMA");
  EXPECT_TRUE(portal.ok && cantilever.ok);

  // Member loads in several cases, combined.
  Scheme loaded = portal.scheme;
  while (loaded.caseCount() < 3) loaded.cases.push_back(loaded.cases.back());
  addMemberLoad(loaded, 1, 2, 0, -1.5f, 0, -1.5f);
  addMemberLoad(loaded, 2, 1, 0.25f, 2, -0.125f, 3.75f);
  addMemberLoad(loaded, 3, loaded.elementCount(), 0, -0.1f, 0, 0);
  loaded.combinations.push_back(Combination{{1.35f, 1.5f, 0}});
  // Case 2 has factor 0 here, and the negative factor reverses the share of case 3.
  loaded.combinations.push_back(Combination{{1, 0, -0.9f}});
  fitLoadCases(loaded);
  table.push_back(analysed("member loads in three cases, two combinations", loaded));
  EXPECT_EQ(table.back().outcome, "solved");

  // No support at all: a mechanism, its motion named.
  Scheme free = cantilever.scheme;
  // This also makes the supports table empty in every set of results.
  free.supports.clear();
  fitLoadCases(free);
  table.push_back(analysed("mechanism", free));
  EXPECT_EQ(table.back().outcome, "mechanism");
  EXPECT_FALSE(table.back().results.diagnostics.mechanism.empty());

  // A bar of no length: the analysis fails.
  Scheme collapsed = portal.scheme;
  // The whole node is copied, so nodes 1 and 2 coincide.
  collapsed.node(2) = collapsed.node(1);
  table.push_back(analysed("zero length", collapsed));
  EXPECT_EQ(table.back().outcome, "zero_length");

  // The store could not take the scheme: nothing analysed.
  Results none;
  // Nothing else is filled in, yet eachRow still indexes a row for every node of the portal, so
  // this also exercises what caseResultsFor and envelopeOf return for results without an analysis.
  none.state = ResultsState::failed;
  table.push_back(Case{"too many nodes", portal.scheme, none, outcomeKey(none, true)});

  // Values at the edges of the number format, and texts to escape.
  Case odd = analysed("odd values", cantilever.scheme);
  // The odd values below only reach the text of a solved case; with another outcome they would all
  // print as null.
  EXPECT_EQ(odd.outcome, "solved");
  Scheme& s = odd.scheme;
  // The CP866 bytes stand in a literal of their own, apart from the escapes before them.
  s.title = "\"quoted\" back\\slash\ttab\x01 " + std::string("\x8a\xae\xad\xe1\xae\xab\xec");
  s.loadCase(1).name = std::string("\x8f\xae\xe1\xab\xa5\xa4\xad\xa8\xa9 \"1\"\x7f");
  // Negative zero must keep its sign in the text, as -0.0.
  s.node(1) = Node{-0.0f, 1e20f};
  s.node(2) = Node{std::numeric_limits<float>::denorm_min(), 0.1f};
  // Infinity must come out as null, while the largest finite float on the next line must still
  // print as a number.
  s.element(1).area = std::numeric_limits<float>::infinity();
  s.element(1).inertia = std::numeric_limits<float>::max();
  s.materials[0] = 1e-7f;
  CaseResults& c = odd.results.cases[0];
  c.displacements[0] = {std::nan(""), -0.0, 1e300};
  c.displacements[1] = {5e-324, 1e16, 123456789012.5};
  c.reactions[0] = -std::numeric_limits<double>::infinity();
  ElementForces& f = c.elements[0];
  // The dump turns to exponents here: 1e15 prints as 1e+15, whereas 123456789012.5 above keeps its
  // plain form.
  f.n = 1e15;
  f.q = 1e17;
  // The lower limit of the plain form lies between these two: 0.0001 prints as it stands, 0.00001
  // as 1e-05.
  f.m1 = 0.0001;
  f.m2 = 0.00001;
  f.m = -1.0 / 3;
  f.mMax = Extreme{std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};
  // The longest text of a number (24 bytes).
  f.mMin = Extreme{-std::numeric_limits<double>::min(), -2.2250738585072011e-308};
  // Added behind the stations of the analysis. The NaN moment must print as null without
  // disturbing the other three keys.
  f.stations.push_back(Station{1e21, -1e-21, 100, std::numeric_limits<double>::quiet_NaN()});
  // The literal is 2^53 + 1, which a double cannot hold; it rounds to 9007199254740992 and prints
  // as 9.007199254740992e+15.
  odd.results.diagnostics.condition = 9007199254740993.0;
  odd.results.diagnostics.heldRotations = {1, 2};
  table.push_back(odd);
  return table;
}

TEST(ResultsJson, TheSameBytesAsTheDumpOfTheTree) {
  ASSERT_TRUE(createStoreWithBlocks(380, false));
  const std::vector<Case> table = schemes();
  // Gone before the first comparison, so the texts are made from the copies in the table alone.
  destroyStore();
  for (const Case& t : table) {
    SCOPED_TRACE(t.name + " (" + t.outcome + ")");
    // Comparing the difference with an empty text makes a failure print a short excerpt instead of
    // two whole documents.
    EXPECT_EQ(firstDifference(resultsJson(t.scheme, t.results, t.outcome.c_str()),
                              tree::json(t.scheme, t.results, t.outcome.c_str())),
              "");
    // The second name needs escapes for the quotes, the backslash and the control byte, and its
    // byte 0xff is not valid UTF-8, so it must come out as U+FFFD.
    for (const std::string& file : {std::string("dir/a.RMA"), std::string("\"odd\\\" name\x01\xff.RMA")})
      EXPECT_EQ(firstDifference(resultsJsonLine(file, t.scheme, t.results, t.outcome.c_str()),
                                tree::jsonLine(file, t.scheme, t.results, t.outcome.c_str())),
                "");
  }
}

}  // namespace
