/*
 * Drives the program's drawing, analysis and file code through its global state and hands the
 * outcome back as plain values. load or pinnedBeam fills the one shared model, analyse adds
 * results to it, and the snapshot, pen, plotter and picture functions then read whatever it holds
 * at that moment. Drawing is captured by passing recorder functions in place of real output: pen
 * calls collect in ops, device calls in devOps. Screen pictures need openSurface before
 * drawScreen, with setView supplying the scale and centre. Because all of this is shared state,
 * the calls cannot overlap.
 */
#include "tests/figures/legacy_side.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "frameplan/analysis/analysis_results.h"
#include "frameplan/analysis/analysis_run.h"
#include "frameplan/analysis/stiffness_store.h"
#include "frameplan/app/auto_scales.h"
#include "frameplan/app/file_menu.h"
#include "frameplan/app/report_plot.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/scheme_labels.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/model/frame_model.h"
#include "frameplan/model/scheme_file.h"
#include "frameplan/view/view_transform.h"

namespace legacy {

namespace {

// Shared by the recorders below, which receive only coordinates or a colour and so have nowhere
// else to put a call. Each function that returns ops clears it first, or it would also return the
// previous drawing.
std::vector<Op> ops;
void recMove(float x, float y, float z) { ops.push_back({'M', x, y, z, 0}); }
void recLine(float x, float y, float z) { ops.push_back({'L', x, y, z, 0}); }
void recMarker(float x, float y) { ops.push_back({'K', x, y, 0, 0}); }
void recArrow(float x1, float y1, float x2, float y2) { ops.push_back({'A', x1, y1, x2, y2}); }
// The colour number travels in the first float; any int16_t value fits a float exactly, so
// comparing recorded colours is reliable.
void recColour(int16_t c) { ops.push_back({'C', static_cast<float>(c), 0, 0, 0}); }

// A file that cannot be opened reads as an empty string, so callers see no separate error.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a temporary folder the working directory for the object's lifetime, so code that writes
// relative file names leaves nothing in the caller's folder. The working directory belongs to the
// whole process, so two of these must nest, not overlap.
class Scratch {
 public:
  Scratch() {
    // A writable array, since mkdtemp replaces the X characters in place.
    char buf[] = "/tmp/kalvora-figures.XXXXXX";
    const char* d = mkdtemp(buf);
    path_ = d ? d : "/tmp";
    char cwd[4096];
    old_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    if (chdir(path_.c_str()) != 0) std::abort();
  }
  ~Scratch() {
    // Goes back before deleting; if that fails, the folder is left where it is.
    if (chdir(old_.c_str()) != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_, old_;
};

std::vector<DevOp> devOps;
DevTable savedTable;
void devMove(int16_t x, int16_t y) { devOps.push_back({'M', x, y}); }
void devLine(int16_t x, int16_t y) { devOps.push_back({'L', x, y}); }
void devColour(int16_t c) { devOps.push_back({'C', c, 0}); }

}  // namespace

std::vector<std::string> schemeFiles() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  const fs::path src = KALVORA_SOURCE_DIR;
  for (const char* dir : {"examples", "tests/e2e/golden", "tests/fuzz/corpus/rma"}) {
    // With an error code, a folder that cannot be opened gives an empty range instead of throwing,
    // so it simply adds no files.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(src / dir, ec)) {
      const std::string name = e.path().string();
      const bool rma = name.size() > 4 && name.substr(name.size() - 4) == ".RMA";
      // Corpus entries are taken whatever their extension; elsewhere the name must end in
      // upper-case .RMA.
      if (rma || std::string(dir).find("corpus") != std::string::npos) files.push_back(name);
    }
  }
  // Directory order is unspecified; sorting gives every run the same sequence.
  std::sort(files.begin(), files.end());
  return files;
}

bool load(const std::string& path) {
  // Model and results are both reset first, so nothing of the previous scheme survives. After a
  // refusal the previous scheme is therefore gone too, and the automatic scales have not been set.
  model = FrameModel{};
  setModelDefaults();
  clearAnalysisResults();
  const std::string bytes = readAll(path);
  if (!readSchemeText(bytes, model).ok) return false;
  const AutoScales a = automaticScales(model);
  model.forceScale = a.force;
  model.momentScale = a.moment;
  model.displacementScale = a.displacement;
  model.supportSize = a.support;
  return true;
}

bool analyse() {
  // Declared first so that it is destroyed last: the store is closed by destroyStore before its
  // folder is removed.
  Scratch dir;
  analysisHooks.statusLine = [](int16_t, const std::string&) {};
  // Answers every wait for a key at once with 13, the Enter code, so the analysis never stops for
  // a keyboard.
  analysisHooks.waitKey = []() -> uint8_t { return 13; };
  analysisHooks.pollKeys = [] {};
  analysisHooks.progress = false;
  if (!createStoreWithBlocks(380)) return false;
  const AnalysisOutcome r = runAnalysis();
  destroyStore();
  analysisHooks = AnalysisHooks{};
  return r == AnalysisOutcome::solved;
}

void pinnedBeam() {
  model = FrameModel{};
  setModelDefaults();
  clearAnalysisResults();
  addNode(model, 100, 100);
  addNode(model, 500, 100);
  addNode(model, 500, 400);
  addElement(model, 1, 2, 100, 10000);
  addElement(model, -2, 3, 100, 10000);
  addSupport(model, 1, 1);
  addSupport(model, 1, 2);
  addSupport(model, 3, 1);
  // Loads are numbered 3 * (node - 1) + direction from 1, so 5 is node 2, direction 2: the
  // vertical load.
  model.nodalLoad[5] = -100;
}

void setDisplay(float force, float moment, float displacement, float support, float side, int n, int q, int m) {
  model.forceScale = force;
  model.momentScale = moment;
  model.displacementScale = displacement;
  model.supportSize = support;
  model.momentSide = side;
  model.showAxialDiagram = static_cast<int16_t>(n);
  model.showShearDiagram = static_cast<int16_t>(q);
  model.showMomentDiagram = static_cast<int16_t>(m);
}

// Copies the model's arrays, which count from 1, into vectors that count from 0. Node 2, for
// example, has loads 4 to 6 in the model and 3 to 5 in the snapshot.
Snapshot snapshot() {
  Snapshot s;
  s.title = model.title;
  for (int p = 1; p <= model.nodeCount; ++p) {
    s.nodeX.push_back(model.nodeX[p]);
    s.nodeY.push_back(model.nodeY[p]);
    for (int d = 1; d <= 3; ++d) {
      s.loads.push_back(model.nodalLoad[3 * (p - 1) + d]);
      s.displacements.push_back(model.nodalDisplacement[3 * (p - 1) + d]);
    }
  }
  for (int e = 1; e <= model.elementCount; ++e) {
    s.start.push_back(model.elementStart[e]);
    s.end.push_back(model.elementEnd[e]);
    s.material.push_back(model.elementMaterial[e]);
    s.area.push_back(model.elementArea[e]);
    s.inertia.push_back(model.elementInertia[e]);
    s.axial.push_back(model.elementAxialForce[e]);
    s.shear.push_back(model.elementShearForce[e]);
    s.mid.push_back(model.elementMidMoment[e]);
  }
  for (int k = 1; k <= model.supportCount; ++k) {
    s.supportDof.push_back(model.supportDof[k]);
    s.reactions.push_back(model.supportReaction[k]);
  }
  s.forceScale = model.forceScale;
  s.momentScale = model.momentScale;
  s.displacementScale = model.displacementScale;
  s.supportSize = model.supportSize;
  s.momentSide = model.momentSide;
  s.showN = model.showAxialDiagram;
  s.showQ = model.showShearDiagram;
  s.showM = model.showMomentDiagram;
  const AnalysisResults& r = analysisResults;
  s.mechanism = r.state == ResultsState::mechanism;
  for (int k = 1; k <= r.mechanismNodeCount; ++k) {
    s.movingNode.push_back(r.mechanismNode[k]);
    s.movingDirections.push_back(r.mechanismDirections[k]);
  }
  // Skips element 0, so equation k lands at mode[k - 1]; the rest of the array is copied whole.
  s.mode.assign(r.mechanismMode.begin() + 1, r.mechanismMode.end());
  return s;
}

Glyphs glyphs() {
  // Starts the font only when its tables are not there yet. The pointers returned are the font's
  // own tables, not copies.
  if (GlyphLength == nullptr) StrokeFontStart();
  return {GlyphLength, GlyphStart, GlyphU, GlyphV};
}

std::vector<Op> figurePenOps(bool plotter) {
  ops.clear();
  const FigurePen pen{recMove, recLine, recMarker, recArrow, recColour, plotter};
  schemeFigure(pen);
  return ops;
}

std::vector<Op> labelOps(float charHeight, float charWidth) {
  // The labels follow the figures, as on the screen and in a picture (the
  // figures set a scale of 0 to its drawn value first).
  schemeFigure(FigurePen{recMove, recLine, recMarker, recArrow, recColour, false});
  // Drops the figures' calls, keeping only those the labels make.
  ops.clear();
  schemeLabels.charHeight = charHeight;
  schemeLabels.charWidth = charWidth;
  labelFigure(FigurePen{recMove, recLine, recMarker, recArrow, recColour, false});
  return ops;
}

std::vector<Op> mechanismOps() {
  ops.clear();
  mechanismFigure(FigurePen{recMove, recLine, recMarker, recArrow, recColour, false});
  return ops;
}

std::string ugf(const std::string& header, int16_t pen, int16_t& penAfter) {
  Scratch dir;
  plotterPen = pen;
  plotterMarkSize = 1.0f;
  // An empty string from the writer means success. On failure penAfter keeps the caller's value.
  if (!writePlotterFile("PLOT", header).empty()) return "write failed";
  penAfter = plotterPen;
  // The file is read into the return value before dir is destroyed and the folder deleted.
  return readAll("PLOT.UGF");
}

std::string svg(bool n, bool q, bool m, bool d, bool solved) {
  PlotOptions o;
  o.axial = n;
  o.shear = q;
  o.moment = m;
  o.deformed = d;
  o.width = 900;
  o.height = 700;
  return plotSvg(o, solved);
}

bool png(bool n, bool q, bool m, bool d, bool solved, std::string& bytes) {
  PlotOptions o;
  o.axial = n;
  o.shear = q;
  o.moment = m;
  o.deformed = d;
  o.width = 600;
  o.height = 450;
  std::string error;
  return plotPng(o, solved, bytes, error);
}

void extents(float box[4]) { schemeExtents(box[0], box[1], box[2], box[3]); }

void pictureScales(bool solved, float scales[4]) {
  // Works on a copy, so zeroing the results for an unsolved picture leaves the shared model's
  // results intact.
  FrameModel m = model;
  if (!solved) {
    m.nodalDisplacement.fill(0);
    m.supportReaction.fill(0);
    m.elementAxialForce.fill(0);
    m.elementShearForce.fill(0);
    m.elementMidMoment.fill(0);
  }
  const AutoScales a = automaticScales(m);
  scales[0] = a.force;
  scales[1] = a.moment;
  scales[2] = a.displacement;
  scales[3] = a.support;
}

void screenLabelCell(float& charHeight, float& charWidth) {
  // Multiplies in long double and rounds to float once, at the end.
  charHeight = static_cast<float>(static_cast<long double>(CharHeight) * ViewScaleY);
  charWidth = static_cast<float>(static_cast<long double>(CharWidth) * ViewScaleX);
}

void setView(int view, float scaleX, float scaleY, float centreU, float centreV, int16_t centreX, int16_t centreY) {
  // Recalled first, so that the scale and centre assigned below are the ones that remain.
  RecallView(0, static_cast<int16_t>(view));
  ViewScaleX = scaleX;
  ViewScaleY = scaleY;
  ViewCentreU = centreU;
  ViewCentreV = centreV;
  ViewCentreX = centreX;
  ViewCentreY = centreY;
}

void openSurface(int16_t w, int16_t h) {
  // The kernel starts once per process, while the device steps below run for each surface opened.
  static bool kernel = false;
  if (!kernel) {
    KernelStart();
    kernel = true;
  }
  WND_REGISTER();
  DEV_START();
  HEADLESS_OPEN(w, h, "");
  DEV_INSTALL();
  DEV_FULLVIEW();
  DEV_SETXOR(0);
  DEV_SETLINESTYLE(0, 0, 1);
  clearSurface();
}

void drawScreen(bool labels, bool xorMode) {
  DEV_SETXOR(xorMode ? 1 : 0);
  DEV_SETCOLOR(15);
  schemeLabels.shown = labels ? 1 : 0;
  drawScheme();
  // Labels and XOR are switched off again so that the next drawing starts from a plain state.
  schemeLabels.shown = 0;
  DEV_SETXOR(0);
}

// Swaps three entries of the device table; other device calls still reach the real surface. Calls
// must alternate, on then off: a second on would save the recorders as the table to restore.
void recordDevice(bool on) {
  if (on) {
    savedTable = DEV_TABLE;
    devOps.clear();
    DEV_TABLE.moveTo = devMove;
    DEV_TABLE.lineTo = devLine;
    DEV_TABLE.setColor = devColour;
  } else {
    DEV_TABLE = savedTable;
  }
}

// Gives the live list, not a copy. It outlasts switching recording off and is emptied when
// recording is next switched on.
std::vector<DevOp>& deviceOps() { return devOps; }

std::vector<uint8_t> surfacePixels() { return SCREEN_SURFACE.rgb; }

void clearSurface() { std::fill(SCREEN_SURFACE.rgb.begin(), SCREEN_SURFACE.rgb.end(), uint8_t{0}); }

}  // namespace legacy
