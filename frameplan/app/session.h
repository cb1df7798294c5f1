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

struct Session {
  Scheme scheme = startingScheme();
  Results results;
  DisplaySettings display;
  ScaleChoice scaleChoice;
};

extern Session session;

// The values shown for the current load case, with a row for every item of
// the scheme (zeros for an item added since the last analysis).
const CaseResults& shownValues();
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
