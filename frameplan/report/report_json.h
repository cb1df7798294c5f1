// The results of the last analysis as JSON for scripts (batch --json): at
// full precision from the unrounded solution, nodes, elements and supports
// in file order, and how the analysis ended.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "frameplan/analysis/results.h"
#include "frameplan/model/scheme.h"

// How an analysis ended, as the "outcome" key gives it: "solved",
// "mechanism", "near_mechanism" (the results depend on the last digits of
// the input), "not_balanced" (the solution does not balance the loads),
// "scheme_error" (a node joined to no element among them), "zero_length",
// "zero_pivot", "overflow", "file_error", or "too_many_nodes" (the store
// cannot take the scheme).
const char* outcomeKey(const Results& results, bool tooManyNodes);

// The loads a block of results shows: a case's own, a combination's
// factored sums (`factors` by case), or none (the envelope: not known).
struct BlockLoads {
  bool known = false;
  std::vector<std::array<double, 3>> nodal;   // per node
  std::vector<std::array<double, 4>> member;  // per element: qx1, qy1, qx2, qy2
  std::vector<double> prescribed;             // per support record
};
BlockLoads blockLoads(const Scheme& s, const std::vector<double>& factors);
// The factors of load case c alone.
std::vector<double> unitFactors(const Scheme& s, int c);

// The JSON text of the scheme and its results: the top-level keys those of
// load case 1, then every case (`cases`), every combination with its
// factors (`combinations`) and the envelope (`min`, `max`). Without
// results (any outcome but solved) the result keys are null and the
// mechanism, when one was found, is named.
std::string resultsJson(const Scheme& scheme, const Results& results, const char* outcome);

// The same document on one line with the file's name as its first key
// ("file"), as one line of a JSON-lines stream of many schemes.
std::string resultsJsonLine(const std::string& file, const Scheme& scheme, const Results& results,
                            const char* outcome);

// The document of a file that gave no scheme to analyse: the outcome
// ("too_large", "malformed", "unreadable") and the message, the tables
// null. With `file` it is one line naming the file, otherwise the indented
// document of a single run.
std::string refusalJson(const std::string* file, const char* outcome, const std::string& message);
