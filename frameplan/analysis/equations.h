// Vectors by equation number (index 0 unused): three equations per node.
// A vector is as long as the equations of the analysis under way (at least
// the original program's 300), so that every vector an analysis makes
// holds all its equations without being told their number.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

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

// The vectors of schemes within the original tables live in place (as
// they did when every vector had that size: no allocation in the hot loops
// of their analysis); longer ones on the heap.
// As with an array, `ByEquation<T> v{}` is zeros and `ByEquation<T> v;`
// leaves the entries of a vector in place unset (the default constructor
// is not user-provided, so value-initialisation zeroes the object first).
template <class T>
class ByEquation {
 public:
  ByEquation() = default;
  ByEquation(const ByEquation& o) : size_(o.size_), large_(heap(size_)), p_(large_ ? large_.get() : small_.data()) {
    std::copy(o.p_, o.p_ + size_, p_);
  }
  ByEquation& operator=(const ByEquation& o) {
    if (this != &o) {
      if (o.size_ != size_) {
        size_ = o.size_;
        large_ = heap(size_);
        p_ = large_ ? large_.get() : small_.data();
      }
      std::copy(o.p_, o.p_ + size_, p_);
    }
    return *this;
  }
  T& operator[](std::size_t i) { return p_[i]; }
  const T& operator[](std::size_t i) const { return p_[i]; }
  T* data() { return p_; }
  const T* data() const { return p_; }
  std::size_t size() const { return size_; }
  // The last equation it holds.
  int32_t equations() const { return static_cast<int32_t>(size_) - 1; }
  bool operator==(const ByEquation& o) const { return size_ == o.size_ && std::equal(p_, p_ + size_, o.p_); }

 private:
  static constexpr std::size_t kInPlace = kOriginalEquations + 1;
  // The entries beyond those held in place, on the heap (zeros).
  static std::unique_ptr<T[]> heap(std::size_t size) {
    return size > kInPlace ? std::make_unique<T[]>(size) : nullptr;
  }

  std::size_t size_ = static_cast<std::size_t>(equationSpan()) + 1;
  std::unique_ptr<T[]> large_ = heap(size_);
  std::array<T, kInPlace> small_;
  T* p_ = large_ ? large_.get() : small_.data();
};

// A vector by equation number in the wide format.
using WideVector = ByEquation<long double>;
// Equations held by a support record (or held automatically), by number.
using HeldEquations = ByEquation<bool>;
