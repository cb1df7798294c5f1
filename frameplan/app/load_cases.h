// Load cases and their combinations in the window: the current case (the
// one the loads menu edits), new cases, names, deletion, the table of
// combinations, and the choice of what the picture and the results show
// (a case, a combination or the envelope). Every change here is a change
// of session.scheme made between two menus, so it is one step of the edit
// history like any other edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frameplan/analysis/results.h"
#include "frameplan/model/scheme.h"

// Pure edits of a scheme and the results kept with it (results.cases
// follows the cases one to one where it held a row for every case).
// A new case at the end: empty, or a copy of case `from` (its loads, its
// prescribed displacements, its name and its results). False, with
// nothing changed, when the scheme holds as many cases as it can.
bool appendLoadCase(Scheme& s, Results& r, int32_t from);
// Case c goes, with its factor in every combination and its results;
// false when it is the only case or no case of the scheme.
bool removeLoadCase(Scheme& s, Results& r, int32_t c);
// A new combination at the end, every factor 1 (the plain sum of the
// cases); false when the table is full.
bool appendCombination(Scheme& s);
bool removeCombination(Scheme& s, int32_t k);

// "Загружение 2 Ветер": the number and the name of case c.
std::string loadCaseText(const Scheme& s, int32_t c);

// The text at the right end of every menu's title row: what the picture
// shows, once the scheme has more than one case or a combination (or
// something other than the current case is shown); empty otherwise.
std::string shownResultsText();

// The results menu's title: with more than one thing to show it names what
// is shown and the key C that chooses it.
std::string resultsTitle();

// Keeps the current case and the combination shown within the scheme (an
// undo or a deletion may have taken them away).
void settleLoadCaseChoice();

// End moments of element e as the element table shows them for what is
// shown: a combination's from its own loads (a bar loaded in it has its
// true end values, whatever the current case carries).
void shownEndMomentsNow(int32_t e, float& m1, float& m2);

// The drawing scales chosen automatically for what is shown (those typed
// by hand kept): for the current case as after an analysis, for a
// combination from its loads and values, for the envelope so that the
// largest of its members fits.
void applyShownScales();

// The picture goes back to the current case (the scheme menu shows the
// loads it edits), redrawn when it showed something else.
void showCurrentLoadCase();

// Loads menu item "Загружения": choose, add, copy, name and delete cases,
// and the combinations. The key is in/out as for all menus.
void loadCaseMenu(uint8_t& key);
// The combinations table: add, choose, enter the factors, delete.
void combinationMenu(uint8_t& key);
// Results menu key C: show a case, a combination or the envelope.
void chooseShownResults(uint8_t& key);
