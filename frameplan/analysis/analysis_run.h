// The analysis as the user starts it: scheme check, assembly, supports,
// Gaussian elimination without pivoting, reactions and element forces.
// It reaches the status line and the keyboard only through analysisHooks,
// which the window program and the batch mode fill differently.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frameplan/analysis/element_stiffness.h"
#include "frameplan/model/frame_model.h"

struct AnalysisHooks {
  // Writes a CP866 text on status line 0 or 1.
  void (*statusLine)(int16_t line, const std::string& cp866Text) = nullptr;
  // Waits for one key (after a message the user must see).
  uint8_t (*waitKey)() = nullptr;
  // Handles a waiting key, if any, without waiting (view commands keep working).
  void (*pollKeys)() = nullptr;
  // Whether the progress of the elimination goes to the status line (the
  // batch shows it only when asked for).
  bool progress = true;
};

extern AnalysisHooks analysisHooks;

// How the last analysis ended. The window program ignores it (the messages
// were shown on the status line); the batch mode turns it into its exit code.
enum class AnalysisOutcome : uint8_t {
  solved,
  schemeError,  // the scheme check found errors, or the tables are overfull
  zeroLength,   // an element whose nodes coincide
  singular,     // zero pivot: the frame is a mechanism
  overflow,     // a number beyond the Real48 or float range
  fileError,    // MAT.TMP missing, or a record could not be read or written
};

// The whole analysis on the program's model and store.
AnalysisOutcome runAnalysis();

// Number of errors found (0 = the scheme can be analysed); each is shown with
// a key wait.
int16_t checkScheme();

// Work of the last elimination, kept for the refinement and the forces.
struct AnalysisRunState {
  // The solution by equation number before it is rounded into
  // nodalDisplacement.
  std::array<long double, kMaxEquations + 1> solution{};
  // The reciprocal of every row's pivot as the elimination used it.
  std::array<long double, kMaxEquations + 1> reciprocal{};
  // The reach of every row of the eliminated matrix: its first multiplier
  // (0: none) and the last column of its upper part, so that a later
  // right-hand side passes over the zeros beyond the band.
  std::array<int16_t, kMaxEquations + 1> firstMultiplier{};
  std::array<int16_t, kMaxEquations + 1> lastColumn{};
  // Equations of the elimination the store holds (0: none).
  int16_t factored = 0;
  // While an analysis runs, the matrices of elements 1 .. elementMatrices as
  // they were assembled: the refinement and the reactions multiply by them
  // again. 0 outside an analysis, when the model may have changed.
  std::array<ElementMatrix, kMaxElements + 1> elementMatrix{};
  int16_t elementMatrices = 0;
};

extern AnalysisRunState analysisRun;

// Elimination on the store and nodalDisplacement for n equations. The model
// holds one load case, so one right-hand side is eliminated whatever h says.
// False when it stopped on a zero pivot (message and key wait given) or on a
// store fault.
// The solution is kept unrounded in analysisRun.solution and rounded into
// nodalDisplacement at the end; the multiplier of every eliminated entry is
// left in the lower triangle of the store, which nothing else reads.
bool solveEquations(int16_t n, int16_t h);

// Where the entries of every row can lie before the elimination: none of
// row i left of first[i] or right of last[i] (first[i] <= i <= last[i]).
// Given by the analysis from the elements' nodes, they spare the
// elimination its search for the band in rows that are mostly zeros; bounds
// that are too wide cost time only, never a different result.
struct RowBounds {
  std::array<int16_t, kMaxEquations + 1> first;
  std::array<int16_t, kMaxEquations + 1> last;
};
// The same elimination within the bounds (without them: the store is
// searched for the first entry of every row, and rows reach to column n).
bool solveEquations(int16_t n, int16_t h, const RowBounds* bounds);

// Solves K·x = b once more with the elimination the store holds (after a
// successful solveEquations of n equations); b becomes x.
void substituteSolution(int16_t n, std::array<long double, kMaxEquations + 1>& b);
