// How results are shown: drawing scales, the diagrams switched on, the
// fibre side of the moment diagram, the labels and the load case shown.
// The interactive program owns one record of these; a report picture sets
// up its own. Nothing here belongs to the scheme.
#pragma once

#include <cstdint>

struct DisplaySettings {
  float forceScale = 0.1f;         // N and Q ordinates, load and reaction arrows
  float momentScale = 0.001f;      // M ordinates, moment loads
  float displacementScale = 1;     // deformed line
  float supportSize = 5;           // support and hinge symbols
  float momentSide = 1;            // +1 compressed fibres, -1 tensioned fibres
  int16_t showAxialDiagram = 1;
  int16_t showShearDiagram = 1;
  int16_t showMomentDiagram = 1;
  // Labels (node numbers, element numbers, end values) shown on the screen.
  int16_t labelsShown = 0;
  // With labels shown, Q and N ordinates on scales of their own (0: the
  // force scale), so that neither is squeezed by the other or by the loads.
  float shearScale = 0;
  float axialScale = 0;
  // The shortest load and reaction arrow drawn, in world units (0: every
  // arrow as long as its value on the force scale). The drawing sets it
  // from its label cell, so that a small load still shows with its value.
  float leastArrow = 0;
  int32_t currentLoadCase = 1;
  // The figures built for a screen whose pixel is this many world units
  // (0: in full detail, as every output draws them): a curve keeps to
  // within half a pixel of its full-detail shape with fewer of its points,
  // and the arrows of a load on a bar stand a few pixels apart. The window
  // sets it for a scheme whose figures are denser than its pixels.
  float detail = 0;

  bool operator==(const DisplaySettings&) const = default;
};
