// The frame model: one program-wide record of the scheme (nodes, elements,
// supports, loads, materials), the results of the last analysis and the
// display settings of the results. Tables are indexed from 1 (index 0 is
// unused) and have fixed capacities; counts say how much is in use.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int16_t kMaxNodes = 100;
inline constexpr int16_t kMaxElements = 100;
inline constexpr int16_t kMaxSupports = 16;
inline constexpr int16_t kMaxMaterials = 132;
inline constexpr int16_t kMaxEquations = 300;  // 3 per node
inline constexpr int16_t kMaxLoadCases = 1;
inline constexpr std::size_t kMaxTitleLength = 255;

struct FrameModel {
  std::string title;  // CP866, at most kMaxTitleLength bytes
  int16_t nodeCount = 0;
  int16_t elementCount = 0;
  int16_t supportCount = 0;
  int16_t loadCaseCount = 0;
  int16_t materialCount = 0;
  int16_t equationCount = 0;
  int16_t currentLoadCase = 0;
  int16_t maxNodes = 0;

  std::array<float, kMaxNodes + 1> nodeX{};
  std::array<float, kMaxNodes + 1> nodeY{};

  // Signed node references: magnitude = node, negative = hinge at that end.
  std::array<int8_t, kMaxElements + 1> elementStart{};
  std::array<int8_t, kMaxElements + 1> elementEnd{};
  std::array<uint8_t, kMaxElements + 1> elementMaterial{};  // 0 = not set (becomes 1)
  std::array<float, kMaxElements + 1> elementArea{};
  std::array<float, kMaxElements + 1> elementInertia{};

  // Constrained equation number 3*node + direction - 3. Sixteen bits: node 86
  // and above give numbers beyond 255.
  std::array<int16_t, kMaxSupports + 1> supportDof{};
  std::array<float, kMaxSupports + 1> supportDisplacement{};
  std::array<float, kMaxSupports + 1> supportReaction{};

  std::array<float, kMaxEquations + 1> nodalLoad{};          // PX, PY, MZ per node
  std::array<float, kMaxEquations + 1> nodalDisplacement{};  // UX, UY, AZ per node

  std::array<float, kMaxElements + 1> elementAxialForce{};  // N, tension positive
  std::array<float, kMaxElements + 1> elementShearForce{};  // Q = dM/dx
  std::array<float, kMaxElements + 1> elementMidMoment{};   // M at the middle

  std::array<float, kMaxMaterials + 1> materialModulus{};

  float momentSide = 0;  // +1 compressed fibres, -1 tensioned fibres
  float forceScale = 0;
  float momentScale = 0;
  float displacementScale = 0;
  float supportSize = 0;
  int16_t showAxialDiagram = 0;
  int16_t showShearDiagram = 0;
  int16_t showMomentDiagram = 0;
};

extern FrameModel model;

// Start-up defaults of the model (current load case, display scales,
// material 1, title). Called once after the record was zero-filled.
void setModelDefaults();

// Shared rules of the model.
constexpr int16_t refNode(int r) { return static_cast<int16_t>(r < 0 ? -r : r); }
constexpr bool refHinged(int r) { return r < 0; }
constexpr int16_t equationNumber(int node, int direction) {
  return static_cast<int16_t>(3 * (node - 1) + direction);
}
constexpr int16_t supportDofOf(int node, int direction) {
  return static_cast<int16_t>(3 * node + direction - 3);
}
constexpr int16_t supportNode(int dof) { return static_cast<int16_t>((dof + 2) / 3); }
constexpr int16_t supportDirection(int dof) { return static_cast<int16_t>((dof + 2) % 3 + 1); }

// Appending to the tables. Each returns false, and changes nothing, when the
// table is full (or a reference does not fit the element table).
bool addNode(FrameModel& m, float x, float y);
bool addElement(FrameModel& m, int startRef, int endRef, float area, float inertia);
bool addSupport(FrameModel& m, int node, int direction);

// Cuts a title to the length a title may have.
std::string cutTitle(std::string t);
