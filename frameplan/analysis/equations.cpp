/*
 * Keeps one program-wide span that EquationSpan objects set and put back, so they must nest.
 */
#include "frameplan/analysis/equations.h"

#include <algorithm>

namespace {
int32_t span = kOriginalEquations;
}  // namespace

int32_t equationSpan() { return span; }

EquationSpan::EquationSpan(int32_t n) : before_(span) { span = std::max(n, kOriginalEquations); }

EquationSpan::~EquationSpan() { span = before_; }
