// Vectors by equation number (index 0 unused): three equations per node.
// A vector is as long as the equations of the analysis under way (at least
// the original program's 300), so that every vector an analysis makes
// holds all its equations without being told their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frameplan/model/scheme.h"

// The equations of the original program's tables: the Real48 elimination
// takes no more.
inline constexpr int32_t kOriginalEquations = 3 * kOriginalCapacity.nodes;
inline constexpr int32_t kMaxEquations = 3 * kCapacity.nodes;

// The equations a new vector holds: kOriginalEquations, or those of the
// analysis under way while an EquationSpan is alive.
int32_t equationSpan();

// Sets the span for its lifetime (an analysis of n equations).
class EquationSpan {
 public:
  explicit EquationSpan(int32_t n);
  ~EquationSpan();
  EquationSpan(const EquationSpan&) = delete;
  EquationSpan& operator=(const EquationSpan&) = delete;

 private:
  int32_t before_;
};

template <class T>
class ByEquation {
 public:
  ByEquation() : v_(static_cast<std::size_t>(equationSpan()) + 1, T{}) {}
  T& operator[](std::size_t i) { return v_[i]; }
  const T& operator[](std::size_t i) const { return v_[i]; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  std::size_t size() const { return v_.size(); }
  // The last equation it holds.
  int32_t equations() const { return static_cast<int32_t>(v_.size()) - 1; }
  bool operator==(const ByEquation&) const = default;

 private:
  std::vector<T> v_;
};

// A vector by equation number in the wide format.
using WideVector = ByEquation<long double>;
// Equations held by a support record (or held automatically), by number.
using HeldEquations = ByEquation<uint8_t>;
