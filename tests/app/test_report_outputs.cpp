// The batch outputs for scripts and reports: the options of the picture,
// the picture leaving the model as it was, and the JSON of a scheme without
// results.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <png.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "frameplan/analysis/results.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/device/headless_backend.h"
#include "frameplan/device/surface.h"
#include "frameplan/device/window_shell.h"
#include "frameplan/report/report_plot.h"
#include "frameplan/app/session.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/model/scheme.h"
#include "frameplan/report/report_json.h"

namespace {

// The flags n, q, m and d stand for the axial, shear, moment and deformed options the letters
// should set; they are compared only where ok is true.
struct DiagramCase {
  const char* letters;
  bool ok;
  bool n, q, m, d;
};

TEST(ReportPlot, DiagramLetters) {
  const DiagramCase cases[] = {
      {"M", true, false, false, true, false},  {"NQMD", true, true, true, true, true},
      {"dq", true, false, true, false, true},  {"N", true, true, false, false, false},
      {"", false, false, false, false, false}, {"MX", false, false, false, false, false},
      {"MM", false, false, false, false, false}, {"M ", false, false, false, false, false},
  };
  for (const DiagramCase& c : cases) {
    PlotOptions o;
    // The same start values test the accepted cases too: "M" must turn all three off, so the
    // letters state the whole selection and do not add to what was there.
    o.axial = o.shear = o.deformed = true;  // a refusal must leave these alone
    std::string error;
    EXPECT_EQ(parsePlotDiagrams(c.letters, o, error), c.ok) << c.letters;
    if (c.ok) {
      EXPECT_EQ(o.axial, c.n) << c.letters;
      EXPECT_EQ(o.shear, c.q) << c.letters;
      EXPECT_EQ(o.moment, c.m) << c.letters;
      EXPECT_EQ(o.deformed, c.d) << c.letters;
    } else {
      EXPECT_FALSE(error.empty()) << c.letters;
      EXPECT_TRUE(o.axial && o.shear && o.deformed) << c.letters;
    }
  }
}

TEST(ReportPlot, KindFromTheExtension) {
  // The name needs something before the dot, so ".svg" is refused; case does not matter, and only
  // the last extension counts, so "a.svg.txt" is refused as well.
  const struct {
    const char* name;
    bool ok, svg;
  } cases[] = {{"a.svg", true, true},   {"dir/B.SVG", true, true}, {"x.png", true, false},
               {"x.Png", true, false},  {".svg", false, false},    {"svg", false, false},
               {"a.svg.txt", false, false}, {"a.jpeg", false, false}};
  for (const auto& c : cases) {
    // Starts as the opposite of the wanted answer, so a call that returns true without setting svg
    // fails the check below.
    bool svg = !c.svg;
    EXPECT_EQ(plotKindOf(c.name, svg), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(svg, c.svg) << c.name;
    }
  }
}

struct Beam {
  Scheme scheme;
  Results results;
};

Beam beam() {
  Beam b{startingScheme(), Results{}};
  Scheme& m = b.scheme;
  addNode(m, 0, 0);
  addNode(m, 400, 0);
  addElement(m, 1, 2, 10, 1000);
  addSupport(m, 1, 1);
  addSupport(m, 1, 2);
  addSupport(m, 2, 2);
  m.loadCase(1).nodalLoads[2 - 1][3 - 1] = 5000;  // MZ at node 2
  b.results.cases.push_back(zeroResults(m));
  b.results.cases[0].elements[0].q = 12.5f;
  b.results.cases[0].elements[0].m = 2500;
  b.results.cases[0].reactions[1] = -12.5f;
  return b;
}

// The picture is drawn through the window's figures, which read the
// session: it borrows the session and gives it back as it was, also when
// it is the session's own scheme that is drawn.
TEST(ReportPlot, ThePictureLeavesTheModelAsItWas) {
  const Beam b = beam();
  session = Session{};
  session.scheme = b.scheme;
  session.results = b.results;
  session.display.forceScale = 0.25f;
  session.display.showAxialDiagram = 1;
  const Session before = session;
  const std::string beforeText = schemeText("t", before.scheme, before.results);
  PlotOptions o;
  o.deformed = true;
  const std::string svg = plotSvg(session.scheme, session.results, o, true);
  std::string png, error;
  ASSERT_TRUE(plotPng(session.scheme, session.results, o, true, png, error)) << error;
  // Scales, switches and results are the window's; the picture only borrows them.
  const DisplaySettings& d = session.display;
  EXPECT_EQ(d.forceScale, before.display.forceScale);
  EXPECT_EQ(d.momentScale, before.display.momentScale);
  EXPECT_EQ(d.displacementScale, before.display.displacementScale);
  EXPECT_EQ(d.supportSize, before.display.supportSize);
  EXPECT_EQ(d.showAxialDiagram, before.display.showAxialDiagram);
  EXPECT_EQ(d.showMomentDiagram, before.display.showMomentDiagram);
  ASSERT_EQ(session.results.cases.size(), 1u);
  EXPECT_EQ(session.results.cases[0].reactions, before.results.cases[0].reactions);
  EXPECT_EQ(session.results.cases[0].elements[0].m, before.results.cases[0].elements[0].m);
  EXPECT_EQ(session.results.cases[0].displacements, before.results.cases[0].displacements);
  EXPECT_EQ(schemeText("t", session.scheme, session.results), beforeText);

  // The picture of another scheme (the batch's) leaves the session alone too.
  Beam other = beam();
  other.scheme.node(2).x = 800;
  EXPECT_EQ(plotSvg(other.scheme, other.results, o, true).rfind("<?xml", 0), 0u);
  EXPECT_EQ(session.display.forceScale, before.display.forceScale);
  EXPECT_EQ(schemeText("t", session.scheme, session.results), beforeText);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#000080\""), std::string::npos) << "no M diagram";
  EXPECT_EQ(png.compare(0, 4, "\x89PNG"), 0);
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Loads of a scheme measured in metres are arrows far shorter than one
// unit; the picture still shows them, since each is many pixels long.
TEST(ReportPlot, LoadArrowsOfASchemeInMetresAreDrawn) {
  Scheme m = startingScheme();
  addNode(m, 0, 0);
  addNode(m, 4, 0);
  addElement(m, 1, 2, 10, 1000);
  const std::size_t unloaded = count(plotSvg(m, Results{}, PlotOptions{}, false), "<polygon");
  m.loadCase(1).nodalLoads[2 - 1][2 - 1] = -20;
  m.loadCase(1).nodalLoads[2 - 1][1 - 1] = 5;
  const std::size_t loaded = count(plotSvg(m, Results{}, PlotOptions{}, false), "<polygon");
  EXPECT_EQ(loaded, unloaded + 2) << "one arrowhead for each load";
}

// Nothing but the title: the scheme's title and the case.
TEST(ReportPlot, AnEmptySchemeGivesAnEmptyPicture) {
  const Scheme empty = startingScheme();
  const std::string svg = plotSvg(empty, Results{}, PlotOptions{}, false);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  std::size_t captions = 0;
  for (std::size_t at = svg.find("<g class="); at != std::string::npos; at = svg.find("<g class=", at + 1)) {
    EXPECT_EQ(svg.compare(at, 26, "<g class=\"caption\"><title>"), 0) << svg.substr(at, 40);
    ++captions;
  }
  EXPECT_EQ(captions, 2u);
  EXPECT_NE(svg.find("<title> Рама </title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>Загружение 1</title>"), std::string::npos);
  // Every line is a stroke of a caption.
  std::size_t depth = 0;
  std::istringstream in(svg);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("<g class=", 0) == 0) ++depth;
    if (line == "</g>" && depth > 0) --depth;
    if (line.rfind("<polyline", 0) == 0) {
      EXPECT_EQ(depth, 1u) << line;
    }
  }
  std::string png, error;
  EXPECT_TRUE(plotPng(empty, Results{}, PlotOptions{}, false, png, error)) << error;
}

TEST(ReportJson, WithoutResultsTheResultKeysAreNull) {
  const Beam b = beam();
  // An analysis that met a zero pivot: its values are cleared.
  Results failed;
  failed.state = ResultsState::failed;
  failed.diagnostics.outcome = AnalysisOutcome::singular;
  EXPECT_STREQ(outcomeKey(failed, false), "zero_pivot");
  const auto doc = nlohmann::json::parse(resultsJson(b.scheme, failed, outcomeKey(failed, false)));
  EXPECT_EQ(doc["analysis"]["outcome"], "zero_pivot");
  ASSERT_EQ(doc["nodes"].size(), 2u);
  EXPECT_TRUE(doc["nodes"][1]["uy"].is_null());
  EXPECT_EQ(doc["nodes"][1]["mz"], 5000.0);
  EXPECT_TRUE(doc["elements"][0]["M1"].is_null());
  EXPECT_EQ(doc["supports"][2]["direction"], "Y");
  EXPECT_EQ(doc["supports"][2]["node"], 2);
  EXPECT_TRUE(doc["supports"][2]["reaction"].is_null());
  EXPECT_TRUE(doc["analysis"]["mechanism"].empty());
}

TEST(ReportJson, EveryDigitOfTheSolution) {
  const Beam b = beam();
  Results solved;
  solved.state = ResultsState::solved;
  solved.cases.push_back(zeroResults(b.scheme));
  solved.cases[0].displacements[2 - 1][3 - 1] = 0.1 + 0.2;  // RZ of node 2: 0.30000000000000004
  solved.cases[0].reactions[3 - 1] = -1.0 / 3;
  const char* outcome = outcomeKey(solved, false);
  EXPECT_STREQ(outcome, "solved");
  const std::string text = resultsJson(b.scheme, solved, outcome);
  const auto doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["nodes"][1]["rz"].get<double>(), 0.1 + 0.2);
  EXPECT_EQ(doc["supports"][2]["reaction"].get<double>(), -1.0 / 3);
  EXPECT_NE(text.find("0.30000000000000004"), std::string::npos);
}

}  // namespace

namespace {

// The RGB pixels of PNG bytes.
bool decodePng(const std::string& bytes, int& width, int& height, std::vector<uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

int16_t devicePixel(double v) { return DEV_TOPIXEL(v); }

// The report PNG is drawn into a palette picture of its own: its pixels
// are those the device's surface gets from the same picture, lines far
// outside the frame included (a zoomed-in diagram of a large value).
TEST(ReportPlot, ThePngHasThePixelsOfTheDeviceSurface) {
  Scheme m = startingScheme();
  addNode(m, 0, 0);
  addNode(m, 0, 300);
  addNode(m, 500, 300);
  addNode(m, 500, 0);
  addElement(m, 1, 2, 10, 1000);
  addElement(m, 2, 3, 10, 1000);
  addElement(m, -3, 4, 10, 1000);
  for (int d = 1; d <= 3; ++d) addSupport(m, 1, d);
  addSupport(m, 4, 1);
  addSupport(m, 4, 2);
  m.loadCase(1).nodalLoads[1][0] = 20;
  m.loadCase(1).nodalLoads[2][1] = -35;
  Results r;
  r.state = ResultsState::solved;
  r.cases.push_back(zeroResults(m));
  CaseResults& c = r.cases[0];
  c.elements[0] = ElementForces{};
  c.elements[0].n = -35, c.elements[0].q = 20, c.elements[0].m = 3000;
  c.elements[1].n = 20, c.elements[1].q = -35, c.elements[1].m = -4000;
  c.elements[2].n = 1e6, c.elements[2].q = 7, c.elements[2].m = 1e7;  // far outside the frame
  c.displacements[1][0] = 0.5;
  c.reactions[0] = -20;
  for (const char* letters : {"NQMD", "M", "Q"}) {
    PlotOptions o;
    std::string error;
    ASSERT_TRUE(parsePlotDiagrams(letters, o, error)) << error;
    o.width = 333;  // odd: the last byte of a row holds one pixel
    o.height = 251;
    std::string png;
    ASSERT_TRUE(plotPng(m, r, o, true, png, error)) << error;
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(decodePng(png, w, h, pixels));
    ASSERT_EQ(w, 333);
    ASSERT_EQ(h, 251);

    WND_REGISTER();
    DEV_START();
    HEADLESS_OPEN(o.width, o.height, "");
    DEV_INSTALL();
    std::fill(SCREEN_SURFACE.rgb.begin(), SCREEN_SURFACE.rgb.end(), uint8_t{0xFF});
    DEV_FULLVIEW();
    DEV_SETXOR(0);
    DEV_SETLINESTYLE(0, 0, 1);
    plotPixels(m, r, o, true, PaperDevice{devicePixel, DEV_LINE, DEV_SETCOLOR});
    ASSERT_EQ(pixels.size(), SCREEN_SURFACE.rgb.size());
    std::size_t differ = 0, drawn = 0;
    for (std::size_t k = 0; k < pixels.size(); ++k) {
      differ += pixels[k] != SCREEN_SURFACE.rgb[k];
      drawn += pixels[k] != 0xFF;
    }
    EXPECT_EQ(differ, 0u) << letters;
    EXPECT_GT(drawn, 1000u) << letters << ": the picture is drawn";
  }
}

}  // namespace
