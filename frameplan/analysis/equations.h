// Vectors by equation number (index 0 unused) for the schemes the solver
// takes: three equations per node.
#pragma once

#include <array>
#include <cstdint>

#include "frameplan/model/scheme.h"

inline constexpr int32_t kMaxEquations = 3 * kCapacity.nodes;

// A vector by equation number in the wide format.
using WideVector = std::array<long double, kMaxEquations + 1>;
// Equations held by a support record (or held automatically), by number.
using HeldEquations = std::array<bool, kMaxEquations + 1>;
