/*
 * Keeps undo and redo stacks of whole scheme states for the session. The menu hook settles the
 * current state, which records a step if the scheme has changed, and the key hook settles first
 * and then moves one step back or forward. startEditHistory must run before either hook can act.
 */
#include "frameplan/app/edit_history.h"

#include <string_view>

#include "frameplan/app/session.h"
#include "frameplan/common/cp866.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/view/view_windows.h"

// The first call only stores the state to compare with and makes no step. Later, a changed scheme
// pushes the state before the change, and the redo steps are dropped because they no longer follow
// from it.
void EditHistory::settle(const SchemeState& now, const std::string& what) {
  if (!started_) {
    started_ = true;
    settled_ = now;
    return;
  }
  if (now.scheme == settled_.scheme) {
    // Results of an analysis (or a table edit of a value already there)
    // belong to the state they were got for.
    settled_.results = now.results;
    return;
  }
  back_.push_back({std::move(settled_), what});
  if (back_.size() > kSteps) back_.pop_front();
  forward_.clear();
  settled_ = now;
}

bool EditHistory::undo(SchemeState& now, std::string& what) {
  if (back_.empty()) return false;
  Step step = std::move(back_.back());
  back_.pop_back();
  what = step.what;
  forward_.push_back({now, step.what});
  now = std::move(step.state);
  // Without this the next settle would take the undo itself for a new edit.
  settled_ = now;
  return true;
}

bool EditHistory::redo(SchemeState& now, std::string& what) {
  if (forward_.empty()) return false;
  Step step = std::move(forward_.back());
  forward_.pop_back();
  what = step.what;
  // Needs no limit: redo only returns steps that undo took from back_, so the two stacks together
  // never exceed kSteps.
  back_.push_back({now, step.what});
  now = std::move(step.state);
  settled_ = now;
  return true;
}

void EditHistory::clear() { *this = EditHistory{}; }

namespace {

EditHistory history;
// A count rather than a flag, so nested EditKeysOff objects keep the keys off until the last is
// gone.
int keysOff = 0;

SchemeState current() { return {session.scheme, session.results}; }

void settleAtMenu() { history.settle(current(), MenuChosen); }

// Item texts may end in a blank ("Схема "); the note reads better without.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool editKey(uint8_t key) {
  if (key != 21 && key != 25) return false;
  if (keysOff > 0) return false;
  // Edits not yet settled become a step of their own first, so undo takes them back.
  settleAtMenu();
  SchemeState now = current();
  std::string what;
  const bool undo = key == 21;
  if (undo ? history.undo(now, what) : history.redo(now, what)) {
    session.scheme = std::move(now.scheme);
    session.results = std::move(now.results);
    MenuNote = std::string(undo ? "Отменено: "_cp : "Восстановлено: "_cp) + trimmed(what);
    Redraw();
  } else {
    MenuNote = std::string(undo ? "Отменять нечего"_cp : "Восстанавливать нечего"_cp);
  }
  return true;
}

}  // namespace

void startEditHistory() {
  history.clear();
  keysOff = 0;
  MENU_SETTLED = settleAtMenu;
  MENU_EDITKEY = editKey;
}

EditKeysOff::EditKeysOff() { ++keysOff; }
EditKeysOff::~EditKeysOff() { --keysOff; }
