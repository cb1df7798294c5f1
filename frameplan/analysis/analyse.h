// The analysis as one call: scheme check, assembly, supports, the equation
// solver, refinement, reactions and element forces, and the checks of the
// result. It returns its results and diagnostics as data and holds no text
// for the user: the window and the batch word what it found.
#pragma once

#include <cstdint>
#include <vector>

#include "frameplan/analysis/real48_solver.h"
#include "frameplan/analysis/results.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/model/scheme.h"

// One thing the analysis met on its way, in the order it met it.
struct Notice {
  enum class Kind : uint8_t {
    tooLarge,          // the scheme does not fit the program's tables (CapacityFault `item`, its limit `value`; 0: no such load case)
    badNodeReference,  // element `item` names node `value` outside the scheme
    unusedNode,        // node `item` belongs to no element
    zeroLength,        // element `item` has coinciding nodes
    badSupport,        // support record `item` names equation `value` outside the scheme
    storeFault,        // the matrix store failed (`fault`); the analysis stops
    zeroPivot,         // equation `item` has a zero pivot; no solution
    mechanism,         // the kinematic test found a motion (Diagnostics::mechanism)
    equilibrium,       // the residual of case `item` (0: the one solved) is not small
    heldRotations,     // rotations held without a support (Diagnostics::heldRotations)
    nearMechanism,     // the results depend on the last digits of the input (Diagnostics::mechanism)
    notBalanced,       // the refined solution of case `item` (0: the one solved) does not balance the loads; the analysis stops
  };
  Kind kind = Kind::tooLarge;
  int32_t item = 0;
  int32_t value = 0;
  StoreFault fault = StoreFault::none;
};

// Above this the equilibrium of the nodes is worth a warning: the solution
// normally balances the loads to 1e-12 and better.
inline constexpr double kEquilibriumWarning = 1e-6;

// The condition estimate times the backward error of the solution (its
// error to within a small factor) above which the refinement goes on
// beyond the element matrices in double: far below the 1e-9 of their scale
// that the results promise.
inline constexpr double kSettledError = 1e-11;

// Above this condition estimate the analysis is repeated with the inputs
// changed in their last stored digit, and a solution that moves by more
// than kNearMechanismMotion of its scale is refused: the input does not
// determine it.
inline constexpr double kNearMechanismCondition = 1e9;
inline constexpr double kNearMechanismMotion = 1e-3;
inline constexpr int kNearMechanismTrials = 3;
// Above this condition estimate even the long-double solution is uncertain
// by more than 1e-9 of its scale: a nearly free motion that the float
// inputs happen to fix exactly (a flat arch at y = 0) is refused as well.
inline constexpr double kBeyondPrecision = 1e13;

// How the analysis reaches its caller while it runs. Every member may be
// left empty. `notice` is called at the moment a notice arises (the window
// shows it and waits for a key there), with the diagnostics found so far.
struct Progress {
  void* context = nullptr;
  // Handles a waiting key, if any, without waiting (view commands keep working).
  void (*poll)(void* context) = nullptr;
  // Equation `done` of `total` of the elimination's forward or back pass.
  void (*step)(void* context, Phase phase, int32_t done, int32_t total) = nullptr;
  void (*notice)(void* context, const Notice& notice, const Diagnostics& found) = nullptr;
};

struct AnalysisOptions {
  // The load case to solve (from 1).
  int32_t loadCase = 1;
  // Every load case instead, with one assembly and one elimination: each
  // case's results are those of the case solved alone, to the bit.
  bool allCases = false;
  // The most threads that solve the cases after the first (the calling one
  // included): 0 as many as pay, up to the machine's cores; 1 the calling
  // thread alone. The results are the same either way.
  int32_t threads = 0;
};

struct Analysis {
  Results results;
  std::vector<Notice> notices;  // everything `progress.notice` was given, in order
};

// The whole analysis of `scheme` on the program's matrix store.
Analysis analyse(const Scheme& scheme, const AnalysisOptions& options, const Progress& progress);

// The results to show after an analysis: the fresh ones, except that an
// analysis that stopped before it changed anything (a scheme error, a
// zero-length bar) leaves the values of before.
void takeResults(Results& shown, Results&& fresh);
