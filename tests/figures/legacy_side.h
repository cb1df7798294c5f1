// The drawing code of the program as it stands, driven on the program's
// model, its results given as plain values. Kept apart from the Scheme
// side: the model's header and the Scheme's cannot share a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace legacy {

// One pen call: M move, L line, K marker, A arrow, C colour.
struct Op {
  char kind;
  float a, b, c, d;
};
// One device call: M move, L line, C colour (x).
struct DevOp {
  char kind;
  int16_t x, y;
};

struct Snapshot {
  std::string title;
  std::vector<float> nodeX, nodeY;
  std::vector<int> start, end, material;
  std::vector<float> area, inertia;
  std::vector<int> supportDof;
  std::vector<float> loads;          // PX, PY, MZ per node
  std::vector<float> displacements;  // UX, UY, RZ per node
  std::vector<float> reactions, axial, shear, mid;
  float forceScale = 0, momentScale = 0, displacementScale = 0, supportSize = 0, momentSide = 0;
  int showN = 0, showQ = 0, showM = 0;
  bool mechanism = false;
  std::vector<int> movingNode;
  std::vector<uint8_t> movingDirections;
  std::vector<double> mode;  // by equation number - 1
};

struct Glyphs {
  const uint8_t* length;
  const uint16_t* start;
  const uint8_t* u;
  const uint8_t* v;
};

// The example schemes, the golden schemes and the reader corpus.
std::vector<std::string> schemeFiles();
// Reads a scheme file into the model with automatic scales; false when the
// reader refuses it.
bool load(const std::string& path);
// Analyses the model in a scratch folder; true when it solved.
bool analyse();
// A beam on a pin: a mechanism once analysed.
void pinnedBeam();
// Display settings of the model.
void setDisplay(float force, float moment, float displacement, float support, float side, int n, int q, int m);
Snapshot snapshot();
Glyphs glyphs();

std::vector<Op> figurePenOps(bool plotter);
// The labels, drawn after the scheme's figures.
std::vector<Op> labelOps(float charHeight, float charWidth);
std::vector<Op> mechanismOps();
// The plotter file through the file menu's writer, with the pen in hand.
std::string ugf(const std::string& header, int16_t pen, int16_t& penAfter);
std::string svg(bool n, bool q, bool m, bool d, bool solved);
bool png(bool n, bool q, bool m, bool d, bool solved, std::string& bytes);
void extents(float box[4]);
// The scales a report picture takes (force, moment, displacement, support)
// for the model with or without its results.
void pictureScales(bool solved, float scales[4]);
// The label cell the window takes from the view scale.
void screenLabelCell(float& charHeight, float& charWidth);

// The screen: a view of the given scale and centre (rotation: standard
// view `view`), a headless surface of w x h.
void setView(int view, float scaleX, float scaleY, float centreU, float centreV, int16_t centreX, int16_t centreY);
void openSurface(int16_t w, int16_t h);
// The window's scheme picture (figures, then the labels when shown) in
// colour 15 at the start, XOR when asked.
void drawScreen(bool labels, bool xorMode);
// Device calls recorded instead of drawn while on.
void recordDevice(bool on);
std::vector<DevOp>& deviceOps();
std::vector<uint8_t> surfacePixels();
void clearSurface();

}  // namespace legacy
