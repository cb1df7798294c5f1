// The frame scheme as a value: nodes, elements with their sections, hinges
// and materials, support records, and its load cases. Nothing of an
// analysis and nothing of the display lives here. Nodes, elements, support
// records and materials are numbered from 1 as the user sees them; the
// vectors hold number k at index k - 1. Geometry, sections and loads are
// 32-bit floats, as the file holds them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kMaxTitleLength = 255;

struct Node {
  float x = 0, y = 0;

  bool operator==(const Node&) const = default;
};

struct Element {
  // Signed node references: magnitude = node, negative = hinge at that end.
  int32_t start = 0, end = 0;
  int32_t material = 1;  // 0 = not set (taken as 1)
  float area = 0;        // F
  float inertia = 0;     // J

  bool operator==(const Element&) const = default;
};

// A support record holds one direction (1 X, 2 Y, 3 rotation) of one node.
// Its number in the equations is supportDofOf(node, direction); a record
// whose node or direction lies outside the scheme is kept as read, and the
// analysis reports it.
struct Support {
  int32_t node = 0;
  int32_t direction = 0;

  bool operator==(const Support&) const = default;
};

// PX, PY, MZ of one node.
using NodalLoad = std::array<float, 3>;

// A load distributed over a whole bar, varying linearly from its start to
// its end, per unit length, in the bar's own axes: x from the start node to
// the end node, y that turned 90° counter-clockwise.
struct MemberLoad {
  int32_t element = 0;
  float qx1 = 0, qy1 = 0, qx2 = 0, qy2 = 0;

  bool operator==(const MemberLoad&) const = default;
};

// One load case: the loads at the nodes (without the shares of the member
// loads), the member loads (at most one entry per element, in element
// order), the prescribed displacement of every support record, and the
// name the user gave it (CP866, empty when none).
struct LoadCase {
  std::vector<NodalLoad> nodalLoads;           // one per node
  std::vector<float> supportDisplacements;     // one per support record
  std::vector<MemberLoad> memberLoads;
  std::string name;

  bool operator==(const LoadCase&) const = default;
};

// A combination of the load cases: one factor per case (case c at c - 1).
struct Combination {
  std::vector<float> factors;

  bool operator==(const Combination&) const = default;
};

inline constexpr std::size_t kMaxCaseNameLength = 40;
inline constexpr std::size_t kMaxUnitLength = 12;

struct Scheme {
  std::string title;  // CP866, at most kMaxTitleLength bytes
  std::vector<Node> nodes;
  std::vector<Element> elements;
  std::vector<Support> supports;
  std::vector<float> materials;  // modulus of elasticity of material k at k - 1
  std::vector<LoadCase> cases;   // at least one
  std::vector<Combination> combinations;  // each with a factor per case
  // The names of the units the user works in (CP866, display only: nothing
  // is converted); empty when not named.
  std::string forceUnit, lengthUnit;

  int32_t nodeCount() const { return static_cast<int32_t>(nodes.size()); }
  int32_t elementCount() const { return static_cast<int32_t>(elements.size()); }
  int32_t supportCount() const { return static_cast<int32_t>(supports.size()); }
  int32_t materialCount() const { return static_cast<int32_t>(materials.size()); }
  int32_t caseCount() const { return static_cast<int32_t>(cases.size()); }
  int32_t combinationCount() const { return static_cast<int32_t>(combinations.size()); }

  // By number, from 1.
  const Node& node(int32_t p) const { return nodes[static_cast<std::size_t>(p - 1)]; }
  Node& node(int32_t p) { return nodes[static_cast<std::size_t>(p - 1)]; }
  const Element& element(int32_t e) const { return elements[static_cast<std::size_t>(e - 1)]; }
  Element& element(int32_t e) { return elements[static_cast<std::size_t>(e - 1)]; }
  const Support& support(int32_t s) const { return supports[static_cast<std::size_t>(s - 1)]; }
  Support& support(int32_t s) { return supports[static_cast<std::size_t>(s - 1)]; }
  const LoadCase& loadCase(int32_t c) const { return cases[static_cast<std::size_t>(c - 1)]; }
  LoadCase& loadCase(int32_t c) { return cases[static_cast<std::size_t>(c - 1)]; }

  bool hasNode(int32_t p) const { return p >= 1 && p <= nodeCount(); }

  bool operator==(const Scheme&) const = default;
};

// A new scheme as the program starts with it: title " Рама ", material 1
// of modulus 72000, one empty load case.
Scheme startingScheme();

// The capacities of the program, checked in this one place.
struct Capacity {
  int32_t nodes = 10000;
  int32_t elements = 20000;
  int32_t supports = 10000;
  int32_t materials = 20000;  // one for every element
  int32_t loadCases = 100;
  int32_t combinations = 100;
};
inline constexpr Capacity kCapacity{};
// The tables of the original program: a scheme within them is solved by
// the Real48 elimination (spilling into MAT.TMP), a larger one by the
// sparse solver.
inline constexpr Capacity kOriginalCapacity{100, 100, 16, 132, 100, 100};
// True when `s` lies within kOriginalCapacity's nodes, elements and supports.
bool withinOriginalCapacity(const Scheme& s);

enum class CapacityFault : uint8_t { none, nodes, elements, supports, materials, loadCases, combinations };
// The first table of the scheme that is larger than the program can take.
CapacityFault capacityFault(const Scheme& s);
// The limit of that table (0 for none).
int32_t capacityLimit(CapacityFault f);

// Shared rules of the model.
constexpr int32_t refNode(int32_t r) { return r < 0 ? -r : r; }
constexpr bool refHinged(int32_t r) { return r < 0; }
// Equation of direction d (1..3) of node p: 3(p - 1) + d.
constexpr int32_t equationNumber(int32_t node, int32_t direction) { return 3 * (node - 1) + direction; }
// The constrained equation number of a support record, as the file's
// original tables coded it: 3·node + direction - 3.
constexpr int32_t supportDofOf(int32_t node, int32_t direction) { return 3 * node + direction - 3; }
inline int32_t supportDof(const Support& s) { return supportDofOf(s.node, s.direction); }
constexpr int32_t supportNode(int32_t dof) { return (dof + 2) / 3; }
constexpr int32_t supportDirection(int32_t dof) { return (dof + 2) % 3 + 1; }

// The material an element takes: material 0 (never set) is material 1.
constexpr int32_t materialOf(const Element& e) { return e.material == 0 ? 1 : e.material; }
// Its modulus; 0 for a number beyond the material table.
float modulusOf(const Scheme& s, const Element& e);
// Sets every element without a material to material 1 (the analysis
// command does so before it starts, and the saved file shows it).
void settleMaterials(Scheme& s);

// The load of direction d (1..3) at node p in load case c; 0 beyond the tables.
float nodalLoadOf(const Scheme& s, int32_t c, int32_t p, int32_t d);
// The prescribed displacement of support record k in load case c.
float supportDisplacementOf(const Scheme& s, int32_t c, int32_t k);

// The member load of element e in load case c (zeros when it has none).
MemberLoad memberLoadOf(const Scheme& s, int32_t c, int32_t e);
// Adds a load to element e in case c: loads on one bar add up.
void addMemberLoad(Scheme& s, int32_t c, int32_t e, float qx1, float qy1, float qx2, float qy2);
// True when the load has a non-zero intensity.
constexpr bool loaded(const MemberLoad& q) { return q.qx1 != 0 || q.qy1 != 0 || q.qx2 != 0 || q.qy2 != 0; }

// The simple-beam end shares of the member loads of case c, turned to X and
// Y and summed per node (PX, PY of node p at p - 1), each sum rounded to
// float: L(2q1 + q2)/6 at the start and L(q1 + 2q2)/6 at the end, along
// and across the bar. The file's node table holds them added to the nodal
// loads; the writer and the reader take them from here alike.
std::vector<std::array<float, 2>> memberLoadShares(const Scheme& s, int32_t c);

// Appending to the tables (every load case grows with them). Each returns
// false, and changes nothing, when the table is full or a reference lies
// beyond the node capacity.
bool addNode(Scheme& s, float x, float y);
bool addElement(Scheme& s, int32_t startRef, int32_t endRef, float area, float inertia);
bool addSupport(Scheme& s, int32_t node, int32_t direction);
// Every load case holds a row for every node and support record, every
// combination a factor for every case.
void fitLoadCases(Scheme& s);

// Cuts a title to the length a title may have.
std::string cutTitle(std::string t);
