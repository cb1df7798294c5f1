// The edit history of the window: Ctrl-U takes the last completed edit
// back, Ctrl-Y does it again. An edit is whatever changed the scheme
// between two menus being shown; the scheme is a value, so a copy of it (and
// of the results shown with it) taken when the last menu was shown is all
// an undo needs.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "frameplan/analysis/results.h"
#include "frameplan/model/scheme.h"

struct SchemeState {
  Scheme scheme;
  Results results;
};

// The steps back and forth; pure.
class EditHistory {
 public:
  static constexpr std::size_t kSteps = 1000;

  // The state a menu shows now. The first call only takes it as the start;
  // later a scheme different from the last one settled is an edit named
  // `what`: the last state becomes a step back, and the steps forward are
  // gone.
  void settle(const SchemeState& now, const std::string& what);
  // Takes the step back (forward) from `now`: false, and `now` unchanged,
  // when there is none; otherwise `now` is the state before (after) the
  // edit and `what` names the edit.
  bool undo(SchemeState& now, std::string& what);
  bool redo(SchemeState& now, std::string& what);
  std::size_t backSteps() const { return back_.size(); }
  std::size_t forwardSteps() const { return forward_.size(); }
  void clear();

 private:
  struct Step {
    SchemeState state;
    std::string what;
  };
  bool started_ = false;
  SchemeState settled_;
  std::deque<Step> back_, forward_;
};

// The window's history, kept by the menus (installs the menu hooks).
void startEditHistory();
// Whether Ctrl-U and Ctrl-Y act in the menus shown now: the main menu, the
// scheme menu and those below it; a query holding a number of the scheme
// (the results menu's tables) shuts them off while it runs.
class EditKeysOff {
 public:
  EditKeysOff();
  ~EditKeysOff();
  EditKeysOff(const EditKeysOff&) = delete;
  EditKeysOff& operator=(const EditKeysOff&) = delete;
};
