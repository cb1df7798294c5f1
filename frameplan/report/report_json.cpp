#include "frameplan/report/report_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "frameplan/analysis/combinations.h"

#include "frameplan/common/cp866.h"

namespace {

using Json = nlohmann::ordered_json;

// A float of the model exactly as the analysis used it.
Json exact(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr); }
Json result(bool have, double v) { return have && std::isfinite(v) ? Json(v) : Json(nullptr); }

constexpr const char* kDirection[4] = {"", "X", "Y", "RZ"};

}  // namespace

const char* outcomeKey(const Results& r, bool tooManyNodes) {
  if (tooManyNodes) return "too_many_nodes";
  // A node joined to no element is a scheme error (its free motion is
  // named all the same).
  if (r.diagnostics.outcome == AnalysisOutcome::schemeError) return "scheme_error";
  if (r.diagnostics.outcome == AnalysisOutcome::nearMechanism) return "near_mechanism";
  if (r.state == ResultsState::mechanism) return "mechanism";
  switch (r.diagnostics.outcome) {
    case AnalysisOutcome::solved: return "solved";
    case AnalysisOutcome::schemeError: return "scheme_error";
    case AnalysisOutcome::zeroLength: return "zero_length";
    case AnalysisOutcome::singular: return "zero_pivot";
    case AnalysisOutcome::overflow: return "overflow";
    case AnalysisOutcome::fileError: return "file_error";
    case AnalysisOutcome::nearMechanism: return "near_mechanism";
    case AnalysisOutcome::notBalanced: return "not_balanced";
  }
  return "failed";
}

namespace {

// The loads a block of results shows: a case's own, a combination's
// factored sums, or none (the envelope).
struct Loads {
  bool known = false;
  std::vector<std::array<double, 3>> nodal;      // per node
  std::vector<std::array<double, 4>> member;     // per element
  std::vector<double> prescribed;                // per support record
};

Loads caseLoads(const Scheme& s, const std::vector<double>& factors) {
  Loads l;
  l.known = true;
  l.nodal.assign(static_cast<std::size_t>(s.nodeCount()), {0, 0, 0});
  l.member.assign(static_cast<std::size_t>(s.elementCount()), {0, 0, 0, 0});
  l.prescribed.assign(static_cast<std::size_t>(s.supportCount()), 0);
  for (int c = 1; c <= s.caseCount(); ++c) {
    const double f = factors[static_cast<std::size_t>(c - 1)];
    if (f == 0) continue;
    for (int p = 1; p <= s.nodeCount(); ++p)
      for (int d = 1; d <= 3; ++d)
        l.nodal[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)] +=
            f * static_cast<double>(nodalLoadOf(s, c, p, d));
    for (int e = 1; e <= s.elementCount(); ++e) {
      const MemberLoad w = memberLoadOf(s, c, e);
      const float q[4] = {w.qx1, w.qy1, w.qx2, w.qy2};
      for (std::size_t k = 0; k < 4; ++k) l.member[static_cast<std::size_t>(e - 1)][k] += f * static_cast<double>(q[k]);
    }
    for (int k = 1; k <= s.supportCount(); ++k)
      l.prescribed[static_cast<std::size_t>(k - 1)] += f * static_cast<double>(supportDisplacementOf(s, c, k));
  }
  return l;
}

std::vector<double> unitFactors(const Scheme& s, int c) {
  std::vector<double> f(static_cast<std::size_t>(s.caseCount()), 0.0);
  f[static_cast<std::size_t>(c - 1)] = 1;
  return f;
}

Json load(const Loads& l, double v) { return l.known && std::isfinite(v) ? Json(v) : Json(nullptr); }

// The rows of the nodes, elements and supports of one set of results, in
// that order: put(0, node), put(1, element), put(2, support).
template <class Put>
void eachRow(const Scheme& scheme, const CaseResults& values, const Loads& loads, bool have, Put&& put) {
  for (int p = 1; p <= scheme.nodeCount(); ++p) {
    const auto& u = values.displacements[static_cast<std::size_t>(p - 1)];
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
    const int dof = supportDof(scheme.support(s));
    const int d = supportDirection(dof);
    Json j;
    j["support"] = s;
    j["node"] = supportNode(dof);
    j["direction"] = d >= 1 && d <= 3 ? kDirection[d] : "";
    j["prescribed"] = load(loads, loads.known ? loads.prescribed[static_cast<std::size_t>(s - 1)] : 0.0);
    j["reaction"] = result(have, values.reactions[static_cast<std::size_t>(s - 1)]);
    put(2, std::move(j));
  }
}

constexpr const char* kTables[3] = {"nodes", "elements", "supports"};

// The three tables as keys of `doc`.
void putTables(Json& doc, const Scheme& scheme, const CaseResults& values, const Loads& loads, bool have) {
  Json tables[3] = {Json::array(), Json::array(), Json::array()};
  eachRow(scheme, values, loads, have, [&tables](int t, Json&& row) { tables[t].push_back(std::move(row)); });
  for (int t = 0; t < 3; ++t) doc[kTables[t]] = std::move(tables[t]);
}

// Invalid bytes in a text are replaced, never thrown about.
void appendCompact(std::string& out, const Json& j) {
  out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The same three keys as compact JSON text, `"nodes":[…],"elements":[…],
// "supports":[…]`, each row made and written on its own (a whole tree of
// every row would cost more to build and to free than to write).
std::string tablesText(const Scheme& scheme, const CaseResults& values, const Loads& loads, bool have) {
  std::string out = "\"nodes\":[";
  int at = 0;
  bool first = true;
  auto advance = [&](int to) {
    for (; at < to; ++at) {
      out += "],\"";
      out += kTables[at + 1];
      out += "\":[";
      first = true;
    }
  };
  eachRow(scheme, values, loads, have, [&](int t, Json&& row) {
    advance(t);
    if (!first) out += ',';
    first = false;
    appendCompact(out, row);
  });
  advance(2);
  out += ']';
  return out;
}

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
  if (r.state == ResultsState::mechanism) {
    for (const MovingNode& moving : d.mechanism) {
      Json m;
      m["node"] = moving.node;
      Json dirs = Json::array();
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

}  // namespace

namespace {

// The whole JSON document.
Json resultsDoc(const Scheme& scheme, const Results& r, const char* outcome) {
  const bool have = r.state == ResultsState::solved && std::strcmp(outcome, "solved") == 0;
  const Diagnostics& d = r.diagnostics;
  // The residual of case c; that of the whole analysis when it solved one case.
  auto residualOf = [&d](int c) {
    return c <= static_cast<int>(d.caseResiduals.size()) ? d.caseResiduals[static_cast<std::size_t>(c - 1)]
                                                          : d.equilibriumResidual;
  };
  Json doc;
  doc["title"] = cp866::toUtf8(scheme.title);
  // The top-level keys are those of load case 1.
  putTables(doc, scheme, caseResultsFor(r, scheme, 1), caseLoads(scheme, unitFactors(scheme, 1)), have);
  doc["analysis"] = analysisKey(r, outcome, have, residualOf(1));

  Json cases = Json::array();
  for (int c = 1; c <= scheme.caseCount(); ++c) {
    Json j;
    j["case"] = c;
    j["name"] = cp866::toUtf8(scheme.loadCase(c).name);
    putTables(j, scheme, caseResultsFor(r, scheme, c), caseLoads(scheme, unitFactors(scheme, c)), have);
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
      factors[q] = q < c.factors.size() ? static_cast<double>(c.factors[q]) : 0.0;
      jf.push_back(factors[q]);
    }
    Json j;
    j["combination"] = k;
    j["factors"] = std::move(jf);
    putTables(j, scheme, combinationResults(scheme, r, k), caseLoads(scheme, factors), have);
    Json a;
    a["outcome"] = outcome;
    j["analysis"] = std::move(a);
    combinations.push_back(std::move(j));
  }
  doc["combinations"] = std::move(combinations);

  const Envelope env = envelopeOf(scheme, r);
  Json envelope;
  envelope["over"] = scheme.combinations.empty() ? "cases" : "combinations";
  for (const auto& [key, values] : {std::pair{"min", &env.min}, std::pair{"max", &env.max}}) {
    Json j;
    putTables(j, scheme, *values, Loads{}, have);
    envelope[key] = std::move(j);
  }
  doc["envelope"] = std::move(envelope);
  return doc;
}

// Invalid bytes in a text are replaced, never thrown about.
std::string dumped(const Json& doc, bool oneLine) {
  return doc.dump(oneLine ? -1 : 2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string resultsJson(const Scheme& scheme, const Results& r, const char* outcome) {
  return dumped(resultsDoc(scheme, r, outcome), false);
}

// The document of resultsDoc with `file` first, as compact text made piece
// by piece (the tables of case 1 once for the top level and the first case).
std::string resultsJsonLine(const std::string& file, const Scheme& scheme, const Results& r, const char* outcome) {
  const bool have = r.state == ResultsState::solved && std::strcmp(outcome, "solved") == 0;
  const Diagnostics& d = r.diagnostics;
  auto residualOf = [&d](int c) {
    return c <= static_cast<int>(d.caseResiduals.size()) ? d.caseResiduals[static_cast<std::size_t>(c - 1)]
                                                          : d.equilibriumResidual;
  };
  std::string out = "{\"file\":";
  appendCompact(out, Json(file));
  out += ",\"title\":";
  appendCompact(out, Json(cp866::toUtf8(scheme.title)));
  out += ',';
  const std::string first = tablesText(scheme, caseResultsFor(r, scheme, 1), caseLoads(scheme, unitFactors(scheme, 1)), have);
  out += first;
  out += ",\"analysis\":";
  appendCompact(out, analysisKey(r, outcome, have, residualOf(1)));
  out += ",\"cases\":[";
  for (int c = 1; c <= scheme.caseCount(); ++c) {
    if (c > 1) out += ',';
    out += "{\"case\":" + std::to_string(c) + ",\"name\":";
    appendCompact(out, Json(cp866::toUtf8(scheme.loadCase(c).name)));
    out += ',';
    out += c == 1 ? first : tablesText(scheme, caseResultsFor(r, scheme, c), caseLoads(scheme, unitFactors(scheme, c)), have);
    out += ",\"analysis\":";
    appendCompact(out, analysisKey(r, outcome, have, residualOf(c)));
    out += '}';
  }
  out += "],\"combinations\":[";
  for (int k = 1; k <= scheme.combinationCount(); ++k) {
    const Combination& c = scheme.combinations[static_cast<std::size_t>(k - 1)];
    std::vector<double> factors(static_cast<std::size_t>(scheme.caseCount()), 0.0);
    Json jf = Json::array();
    for (std::size_t q = 0; q < factors.size(); ++q) {
      factors[q] = q < c.factors.size() ? static_cast<double>(c.factors[q]) : 0.0;
      jf.push_back(factors[q]);
    }
    if (k > 1) out += ',';
    out += "{\"combination\":" + std::to_string(k) + ",\"factors\":";
    appendCompact(out, jf);
    out += ',';
    out += tablesText(scheme, combinationResults(scheme, r, k), caseLoads(scheme, factors), have);
    Json a;
    a["outcome"] = outcome;
    out += ",\"analysis\":";
    appendCompact(out, a);
    out += '}';
  }
  const Envelope env = envelopeOf(scheme, r);
  out += "],\"envelope\":{\"over\":";
  appendCompact(out, Json(scheme.combinations.empty() ? "cases" : "combinations"));
  out += ",\"min\":{" + tablesText(scheme, env.min, Loads{}, have);
  out += "},\"max\":{" + tablesText(scheme, env.max, Loads{}, have);
  out += "}}}\n";
  return out;
}

std::string refusalJson(const std::string* file, const char* outcome, const std::string& message) {
  Json doc;
  if (file) doc["file"] = *file;
  doc["title"] = nullptr;
  doc["nodes"] = nullptr;
  doc["elements"] = nullptr;
  doc["supports"] = nullptr;
  Json a;
  a["outcome"] = outcome;
  a["message"] = message;
  a["equilibrium_residual"] = nullptr;
  a["condition"] = nullptr;
  a["held_rotations"] = Json::array();
  a["mechanism"] = Json::array();
  doc["analysis"] = std::move(a);
  doc["cases"] = Json::array();
  doc["combinations"] = Json::array();
  doc["envelope"] = nullptr;
  return dumped(doc, file != nullptr);
}
