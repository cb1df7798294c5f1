// Element stiffness in global coordinates and its assembly into the store.
// Every element is a plane frame bar with u, v and rotation at both ends; a
// negative node reference releases the moment at that end.
#pragma once

#include <array>
#include <cstdint>

#include "frameplan/model/scheme.h"

struct ElementGeometry {
  int32_t n1 = 0, n2 = 0;  // node numbers (magnitudes of the references)
  float c = 0, s = 0;      // direction cosines
  float length = 0;
};

// The same geometry in the wide format, from the float coordinates without
// rounding on the way: the stiffness, the forces and the equilibrium check
// use it.
struct WideGeometry {
  int32_t n1 = 0, n2 = 0;
  long double c = 0, s = 0;
  long double length = 0;
};

// 6 x 6, row-major, rows and columns u1, v1, θ1, u2, v2, θ2. Doubles: the
// entries are rounded only once, to Real48, when they are added into the store.
using ElementMatrix = std::array<double, 36>;
// The same entries unrounded, as the refinement's residual and the
// long-double correction take them: the double matrix differs from the
// exact one of the float inputs by 1e-16 of its entries, which a frame of
// condition 1e8 turns into 1e-8 of its results.
using WideElementMatrix = std::array<long double, 36>;
// And in quadruple precision (GCC's __float128, its arithmetic in libgcc),
// for the residual of frames whose condition would turn even the rounding
// of long double into visible digits.
__extension__ typedef __float128 Quad;
using QuadElementMatrix = std::array<Quad, 36>;

// Geometry of element e of the scheme. False when both nodes lie at the
// same point, or a reference names no node of the scheme (c, s and the
// length are then 0).
bool elementGeometry(const Scheme& s, int e, ElementGeometry& g);

// The same test as elementGeometry, with the wide geometry.
bool elementGeometryWide(const Scheme& s, int e, WideGeometry& g);


// Stiffness of element e. False (and a zero matrix) for a zero-length element.
bool elementStiffness(const Scheme& s, int e, ElementMatrix& k);
// The same in the wide format; elementStiffness is this rounded to double.
bool elementStiffnessWide(const Scheme& s, int e, WideElementMatrix& k);
// The same in quadruple precision.
bool elementStiffnessQuad(const Scheme& s, int e, QuadElementMatrix& k);

// Entries (i, j), 1 <= i, j <= n, set to 0, row by row.
void clearMatrix(int n);

// Adds the element matrix at the element's six equation numbers.
void assembleElement(const Scheme& s, int e, const ElementMatrix& k);
