// The results of the combinations of load cases and their envelope, from
// the results of the cases: factored sums, N, Q and M along a loaded bar
// included (the summed curve, not straight lines between its ends).
#pragma once

#include <cstdint>

#include "frameplan/analysis/results.h"
#include "frameplan/model/scheme.h"

// Results of combination k (from 1) of `s`: the factored sum of the
// results of its cases.
CaseResults combinationResults(const Scheme& s, const Results& r, int32_t k);

// The largest and smallest value, over all combinations (over the cases
// when there are none), of every displacement, reaction and element value,
// and of N, Q, M at stations along every bar: at every station of every
// combination, by x.
struct Envelope {
  CaseResults min, max;

  bool operator==(const Envelope&) const = default;
};
Envelope envelopeOf(const Scheme& s, const Results& r);

// The scheme as one load case holding the loads of combination k, factored
// and summed (rounded to float as every load is), for the figures that
// draw the loads and the diagrams of that one case.
Scheme combinationScheme(const Scheme& s, int32_t k);
