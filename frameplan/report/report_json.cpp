#include "frameplan/report/report_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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

std::string resultsJson(const Scheme& scheme, const Results& r, const char* outcome) {
  const bool have = r.state == ResultsState::solved && std::strcmp(outcome, "solved") == 0;
  const CaseResults values = caseResultsFor(r, scheme, 1);
  const Diagnostics& d = r.diagnostics;
  Json doc;
  doc["title"] = cp866::toUtf8(scheme.title);

  const int nodes = scheme.nodeCount();
  Json jn = Json::array();
  for (int p = 1; p <= nodes; ++p) {
    const auto& u = values.displacements[static_cast<std::size_t>(p - 1)];
    Json n;
    n["node"] = p;
    n["x"] = exact(scheme.node(p).x);
    n["y"] = exact(scheme.node(p).y);
    n["px"] = exact(nodalLoadOf(scheme, 1, p, 1));
    n["py"] = exact(nodalLoadOf(scheme, 1, p, 2));
    n["mz"] = exact(nodalLoadOf(scheme, 1, p, 3));
    n["ux"] = result(have, u[0]);
    n["uy"] = result(have, u[1]);
    n["rz"] = result(have, u[2]);
    jn.push_back(std::move(n));
  }
  doc["nodes"] = std::move(jn);

  Json je = Json::array();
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
    const MemberLoad w = memberLoadOf(scheme, 1, e);
    Json load;
    load["qx1"] = exact(w.qx1);
    load["qy1"] = exact(w.qy1);
    load["qx2"] = exact(w.qx2);
    load["qy2"] = exact(w.qy2);
    j["member_load"] = std::move(load);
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
    je.push_back(std::move(j));
  }
  doc["elements"] = std::move(je);

  Json js = Json::array();
  for (int s = 1; s <= scheme.supportCount(); ++s) {
    const int dof = supportDof(scheme.support(s));
    const int d = supportDirection(dof);
    Json j;
    j["support"] = s;
    j["node"] = supportNode(dof);
    j["direction"] = d >= 1 && d <= 3 ? kDirection[d] : "";
    j["prescribed"] = exact(supportDisplacementOf(scheme, 1, s));
    j["reaction"] = result(have, values.reactions[static_cast<std::size_t>(s - 1)]);
    js.push_back(std::move(j));
  }
  doc["supports"] = std::move(js);

  Json a;
  a["outcome"] = outcome;
  a["equilibrium_residual"] = result(have, d.equilibriumResidual);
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
  doc["analysis"] = std::move(a);
  // Invalid bytes in a text are replaced, never thrown about.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
