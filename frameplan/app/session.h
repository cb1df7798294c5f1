// The interactive program's own record: the scheme being edited, the
// results shown with it and how they are shown. The menus edit the scheme
// here; what draws or reports it is given these values.
#pragma once

#include <cstdint>

#include "frameplan/analysis/results.h"
#include "frameplan/figures/display_settings.h"
#include "frameplan/model/scheme.h"

// Which drawing scales the user has typed: those keep their value when the
// scales are chosen automatically after an analysis or a load.
struct ScaleChoice {
  bool forceByHand = false;
  bool momentByHand = false;
  bool displacementByHand = false;
  bool supportByHand = false;
};

// What the picture and the results menu show: the current load case
// (display.currentLoadCase), a combination of the cases, or the envelope.
enum class ShownKind : uint8_t { loadCase, combination, envelope };
struct ResultsView {
  ShownKind kind = ShownKind::loadCase;
  int32_t combination = 1;  // the combination shown and edited

  bool operator==(const ResultsView&) const = default;
};

struct Session {
  Scheme scheme = startingScheme();
  Results results;
  DisplaySettings display;
  ScaleChoice scaleChoice;
  ResultsView view;
};

extern Session session;

// The values shown, with a row for every item of the scheme (zeros for an
// item added since the last analysis): those of the current load case, or
// of the combination shown (with the envelope shown: the current case's).
const CaseResults& shownValues();
// What is shown, a combination that is no more (an undo, a deletion) taken
// as the current load case.
ShownKind shownKind();
// The load case shown and edited (the display's, or 1 beyond the cases).
int32_t shownCase();

// Loads and prescribed displacements of the current load case, to edit.
float& nodalLoadRef(int32_t node, int32_t direction);
float& supportDisplacementRef(int32_t support);

// Shown values rounded as the screen, the tables and the file show them.
inline float shownDisplacement(int32_t node, int32_t direction) {
  return static_cast<float>(shownValues().displacements[static_cast<std::size_t>(node - 1)][static_cast<std::size_t>(direction - 1)]);
}
inline float shownReaction(int32_t support) {
  return static_cast<float>(shownValues().reactions[static_cast<std::size_t>(support - 1)]);
}
inline const ElementForces& shownForces(int32_t element) {
  return shownValues().elements[static_cast<std::size_t>(element - 1)];
}
