// Results of the last analysis at full precision, kept beside the float
// results of the model (which the report, the file and the screen show).
// The batch outputs that promise full precision (JSON) read them from here;
// the window draws a found mechanism's motion from here.
#pragma once

#include <array>
#include <cstdint>

#include "frameplan/model/frame_model.h"

enum class ResultsState : uint8_t {
  none,       // nothing analysed since the scheme was loaded or changed
  solved,     // the analysis ended with results
  mechanism,  // the kinematic test found a motion; the mode below holds it
  failed,     // any other failure (scheme error, zero pivot, overflow, file)
};

// Direction bits of a node's motion in a mechanism.
inline constexpr uint8_t kMovesX = 1;
inline constexpr uint8_t kMovesY = 2;
inline constexpr uint8_t kMovesRZ = 4;

struct AnalysisResults {
  ResultsState state = ResultsState::none;

  // Solution by equation number 3(p-1)+d: UX, UY, RZ of every node.
  std::array<double, kMaxEquations + 1> displacement{};
  // Element end forces in the signs of the report: N tension positive,
  // Q = dM/dx, M1 and M2 at the start and end, M at mid-length.
  std::array<double, kMaxElements + 1> axialForce{};
  std::array<double, kMaxElements + 1> shearForce{};
  std::array<double, kMaxElements + 1> startMoment{};
  std::array<double, kMaxElements + 1> endMoment{};
  std::array<double, kMaxElements + 1> midMoment{};
  // Support force of every support record (a load at the same node and
  // direction taken off the row sum).
  std::array<double, kMaxSupports + 1> reaction{};

  // Largest nodal residual of equilibrium relative to the largest load.
  double equilibriumResidual = 0;

  // Node rotations no element resists, held without a support record.
  int16_t heldRotationCount = 0;
  std::array<int16_t, kMaxNodes + 1> heldRotation{};  // node numbers, from index 1

  // A mechanism: the nodes that move and in which directions, and the mode
  // (by equation number) scaled so that its largest component is 1.
  int16_t mechanismNodeCount = 0;
  std::array<int16_t, kMaxNodes + 1> mechanismNode{};        // from index 1
  std::array<uint8_t, kMaxNodes + 1> mechanismDirections{};  // kMoves* bits, same index
  std::array<double, kMaxEquations + 1> mechanismMode{};
};

extern AnalysisResults analysisResults;

// Back to `none` with every table zero (a new or changed scheme).
void clearAnalysisResults();
