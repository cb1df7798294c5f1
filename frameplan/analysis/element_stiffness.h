// Element stiffness in global coordinates and its assembly into the store.
// Every element is a plane frame bar with u, v and rotation at both ends; a
// negative node reference releases the moment at that end.
#pragma once

#include <array>
#include <cstdint>

struct ElementGeometry {
  int16_t n1 = 0, n2 = 0;  // node numbers (magnitudes of the references)
  float c = 0, s = 0;      // direction cosines
  float length = 0;
};

// The same geometry in the wide format, from the float coordinates without
// rounding on the way: the stiffness, the forces and the equilibrium check
// use it.
struct WideGeometry {
  int16_t n1 = 0, n2 = 0;
  long double c = 0, s = 0;
  long double length = 0;
};

// 6 x 6, row-major, rows and columns u1, v1, θ1, u2, v2, θ2. Doubles: the
// entries are rounded only once, to Real48, when they are added into the store.
using ElementMatrix = std::array<double, 36>;

// Geometry of element e of the model. False when both nodes lie at the same
// point, or a reference lies beyond the node table (c, s and the length are
// then 0).
bool elementGeometry(int e, ElementGeometry& g);

// The same test as elementGeometry, with the wide geometry.
bool elementGeometryWide(int e, WideGeometry& g);

// Modulus of the element's material (0 for a number beyond the material table).
float elementModulus(int e);

// Stiffness of element e. False (and a zero matrix) for a zero-length element.
bool elementStiffness(int e, ElementMatrix& k);

// Entries (i, j), 1 <= i, j <= n, set to 0, row by row.
void clearMatrix(int n);

// Adds the element matrix at the element's six equation numbers.
void assembleElement(int e, const ElementMatrix& k);
