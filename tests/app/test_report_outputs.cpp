// The batch outputs for scripts and reports: the options of the picture,
// the picture leaving the model as it was, and the JSON of a scheme without
// results.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "frameplan/analysis/analysis_results.h"
#include "frameplan/report/report_json.h"
#include "frameplan/app/report_plot.h"
#include "frameplan/model/frame_model.h"

namespace {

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
  const struct {
    const char* name;
    bool ok, svg;
  } cases[] = {{"a.svg", true, true},   {"dir/B.SVG", true, true}, {"x.png", true, false},
               {"x.Png", true, false},  {".svg", false, false},    {"svg", false, false},
               {"a.svg.txt", false, false}, {"a.jpeg", false, false}};
  for (const auto& c : cases) {
    bool svg = !c.svg;
    EXPECT_EQ(plotKindOf(c.name, svg), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(svg, c.svg) << c.name;
    }
  }
}

FrameModel beam() {
  FrameModel m{};
  setModelDefaults();
  m = model;
  addNode(m, 0, 0);
  addNode(m, 400, 0);
  addElement(m, 1, 2, 10, 1000);
  addSupport(m, 1, 1);
  addSupport(m, 1, 2);
  addSupport(m, 2, 2);
  m.nodalLoad[equationNumber(2, 3)] = 5000;
  m.elementShearForce[1] = 12.5f;
  m.elementMidMoment[1] = 2500;
  m.supportReaction[2] = -12.5f;
  return m;
}

TEST(ReportPlot, ThePictureLeavesTheModelAsItWas) {
  model = beam();
  model.forceScale = 0.25f;
  model.showAxialDiagram = 1;
  const FrameModel before = model;
  PlotOptions o;
  o.deformed = true;
  const std::string svg = plotSvg(o, true);
  std::string png, error;
  ASSERT_TRUE(plotPng(o, true, png, error)) << error;
  // Scales, switches and results are the window's; the picture only borrows them.
  EXPECT_EQ(model.forceScale, before.forceScale);
  EXPECT_EQ(model.momentScale, before.momentScale);
  EXPECT_EQ(model.displacementScale, before.displacementScale);
  EXPECT_EQ(model.supportSize, before.supportSize);
  EXPECT_EQ(model.showAxialDiagram, before.showAxialDiagram);
  EXPECT_EQ(model.showMomentDiagram, before.showMomentDiagram);
  EXPECT_EQ(model.supportReaction, before.supportReaction);
  EXPECT_EQ(model.elementMidMoment, before.elementMidMoment);
  EXPECT_EQ(model.nodalDisplacement, before.nodalDisplacement);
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
  FrameModel m{};
  setModelDefaults();
  m = model;
  addNode(m, 0, 0);
  addNode(m, 4, 0);
  addElement(m, 1, 2, 10, 1000);
  model = m;
  const std::size_t unloaded = count(plotSvg(PlotOptions{}, false), "<polygon");
  model.nodalLoad[equationNumber(2, 2)] = -20;
  model.nodalLoad[equationNumber(2, 1)] = 5;
  const std::size_t loaded = count(plotSvg(PlotOptions{}, false), "<polygon");
  EXPECT_EQ(loaded, unloaded + 2) << "one arrowhead for each load";
}

TEST(ReportPlot, AnEmptySchemeGivesAnEmptyPicture) {
  model = FrameModel{};
  setModelDefaults();
  const std::string svg = plotSvg(PlotOptions{}, false);
  EXPECT_EQ(svg.find("<polyline"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  std::string png, error;
  EXPECT_TRUE(plotPng(PlotOptions{}, false, png, error)) << error;
}

TEST(ReportJson, WithoutResultsTheResultKeysAreNull) {
  model = beam();
  clearAnalysisResults();
  const auto doc = nlohmann::json::parse(resultsJson("zero_pivot"));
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
  model = beam();
  clearAnalysisResults();
  analysisResults.state = ResultsState::solved;
  analysisResults.displacement[equationNumber(2, 3)] = 0.1 + 0.2;  // 0.30000000000000004
  analysisResults.reaction[3] = -1.0 / 3;
  const auto doc = nlohmann::json::parse(resultsJson("solved"));
  EXPECT_EQ(doc["nodes"][1]["rz"].get<double>(), 0.1 + 0.2);
  EXPECT_EQ(doc["supports"][2]["reaction"].get<double>(), -1.0 / 3);
  EXPECT_NE(resultsJson("solved").find("0.30000000000000004"), std::string::npos);
}

}  // namespace
