/*
 * Builds one JSON document from two global stores: the input comes from model, the solution from
 * analysisResults. outcomeKey turns the way an analysis ended into a fixed word, and resultsJson
 * takes that word and writes nodes, elements, supports and an analysis block. Numbers pass through
 * exact for input and result for computed values, so a value that is missing or not finite becomes
 * null while its key stays. Both stores are only read, so the analysis has to have run before
 * resultsJson is called.
 */
#include "frameplan/app/report_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frameplan/analysis/analysis_results.h"
#include "frameplan/common/cp866.h"
#include "frameplan/model/frame_model.h"

namespace {

using Json = nlohmann::ordered_json;

// A float of the model exactly as the analysis used it.
Json exact(float v) { return std::isfinite(v) ? Json(static_cast<double>(v)) : Json(nullptr); }
// JSON has no NaN or infinity, so such a value becomes null, just as one without a solution does.
Json result(bool have, double v) { return have && std::isfinite(v) ? Json(v) : Json(nullptr); }

// Directions count from 1, so the empty entry at index 0 lets them index the table directly.
constexpr const char* kDirection[4] = {"", "X", "Y", "RZ"};

// A material number below 1 is read as material 1. One above kMaxMaterials gives NAN instead of
// reading past the table, and exact then writes null for "E".
float modulusOf(int16_t e) {
  int mat = model.elementMaterial[e];
  if (mat < 1) mat = 1;
  if (mat > kMaxMaterials) return NAN;
  return model.materialModulus[mat];
}

}  // namespace

// The order of the tests decides the word: too many nodes wins over everything, and a mechanism
// recorded in the results wins over the outcome passed in. Only then is the outcome itself
// translated.
const char* outcomeKey(AnalysisOutcome o, bool tooManyNodes) {
  if (tooManyNodes) return "too_many_nodes";
  if (analysisResults.state == ResultsState::mechanism) return "mechanism";
  switch (o) {
    case AnalysisOutcome::solved: return "solved";
    case AnalysisOutcome::schemeError: return "scheme_error";
    case AnalysisOutcome::zeroLength: return "zero_length";
    case AnalysisOutcome::singular: return "zero_pivot";
    case AnalysisOutcome::overflow: return "overflow";
    case AnalysisOutcome::fileError: return "file_error";
  }
  return "failed";
}

std::string resultsJson(const char* outcome) {
  const AnalysisResults& r = analysisResults;
  // Both the stored state and the caller's word must say solved; otherwise the computed values are
  // written as null.
  const bool have = r.state == ResultsState::solved && std::strcmp(outcome, "solved") == 0;
  Json doc;
  doc["title"] = cp866::toUtf8(model.title);

  // The count is clamped, so a negative one gives an empty list and a large one stops at the end
  // of the arrays.
  const int nodes = std::clamp<int>(model.nodeCount, 0, kMaxNodes);
  Json jn = Json::array();
  for (int p = 1; p <= nodes; ++p) {
    // Each node owns three consecutive entries counted from 1. For node 2, q is 3, so its X, Y and
    // rotation values are at 4, 5 and 6.
    const int q = 3 * (p - 1);
    Json n;
    n["node"] = p;
    n["x"] = exact(model.nodeX[p]);
    n["y"] = exact(model.nodeY[p]);
    n["px"] = exact(model.nodalLoad[q + 1]);
    n["py"] = exact(model.nodalLoad[q + 2]);
    n["mz"] = exact(model.nodalLoad[q + 3]);
    n["ux"] = result(have, r.displacement[q + 1]);
    n["uy"] = result(have, r.displacement[q + 2]);
    n["rz"] = result(have, r.displacement[q + 3]);
    jn.push_back(std::move(n));
  }
  doc["nodes"] = std::move(jn);

  Json je = Json::array();
  for (int e = 1; e <= std::clamp<int>(model.elementCount, 0, kMaxElements); ++e) {
    Json j;
    j["element"] = e;
    j["start"] = refNode(model.elementStart[e]);
    j["end"] = refNode(model.elementEnd[e]);
    j["hinge_start"] = refHinged(model.elementStart[e]);
    j["hinge_end"] = refHinged(model.elementEnd[e]);
    j["A"] = exact(model.elementArea[e]);
    j["I"] = exact(model.elementInertia[e]);
    j["E"] = exact(modulusOf(static_cast<int16_t>(e)));
    j["N"] = result(have, r.axialForce[e]);
    j["Q"] = result(have, r.shearForce[e]);
    j["M1"] = result(have, r.startMoment[e]);
    j["M2"] = result(have, r.endMoment[e]);
    j["M"] = result(have, r.midMoment[e]);
    je.push_back(std::move(j));
  }
  doc["elements"] = std::move(je);

  Json js = Json::array();
  for (int s = 1; s <= std::clamp<int>(model.supportCount, 0, kMaxSupports); ++s) {
    const int dof = model.supportDof[s];
    const int d = supportDirection(dof);
    Json j;
    j["support"] = s;
    j["node"] = supportNode(dof);
    // A direction outside 1 to 3 is written as an empty text instead of indexing past the table.
    j["direction"] = d >= 1 && d <= 3 ? kDirection[d] : "";
    j["prescribed"] = exact(model.supportDisplacement[s]);
    j["reaction"] = result(have, r.reaction[s]);
    js.push_back(std::move(j));
  }
  doc["supports"] = std::move(js);

  Json a;
  a["outcome"] = outcome;
  a["equilibrium_residual"] = result(have, r.equilibriumResidual);
  Json held = Json::array();
  // Held rotations are listed whatever the outcome, since they do not pass through the have test.
  for (int i = 1; i <= std::clamp<int>(r.heldRotationCount, 0, kMaxNodes); ++i) held.push_back(r.heldRotation[i]);
  a["held_rotations"] = std::move(held);
  Json mech = Json::array();
  // The key is written in either case; without a mechanism its list stays empty.
  if (r.state == ResultsState::mechanism) {
    for (int i = 1; i <= std::clamp<int>(r.mechanismNodeCount, 0, kMaxNodes); ++i) {
      Json m;
      m["node"] = r.mechanismNode[i];
      Json dirs = Json::array();
      // The directions are bits of one value, so a node can name several of them, in the order X,
      // Y, RZ.
      if (r.mechanismDirections[i] & kMovesX) dirs.push_back("X");
      if (r.mechanismDirections[i] & kMovesY) dirs.push_back("Y");
      if (r.mechanismDirections[i] & kMovesRZ) dirs.push_back("RZ");
      m["directions"] = std::move(dirs);
      mech.push_back(std::move(m));
    }
  }
  a["mechanism"] = std::move(mech);
  doc["analysis"] = std::move(a);
  // Invalid bytes in a text are replaced, never thrown about.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
