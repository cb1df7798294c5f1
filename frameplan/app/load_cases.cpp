/*
 * Edits the load cases and combinations of a scheme, and chooses whether one case, one combination
 * or the envelope is shown. A combination holds its factors in the order of the cases, and the
 * results and residuals follow that order too, so adding or removing a case changes these lists
 * together. The functions taking a Scheme touch no session state; the menus call them on the
 * session's scheme and run settleLoadCaseChoice at the top of each pass, so that stored numbers
 * fit what an edit has left. A new choice of results is stored first, then the scales are fitted
 * and the picture redrawn.
 */
#include "frameplan/app/load_cases.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "frameplan/analysis/combinations.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_input.h"
#include "frameplan/figures/auto_scales.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/app/session.h"
#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/view_windows.h"

namespace {

std::string S(std::string_view v) { return std::string(v); }

// Cases shown by number in the combinations menu; the others are reached
// by its walk through every factor.
constexpr int32_t kFactorItems = 5;

}  // namespace

// `from` is the case to copy, loads and results alike; 0 or a number out of range gives an empty
// case with zero results. At the capacity nothing is changed and the answer is false.
bool appendLoadCase(Scheme& s, Results& r, int32_t from) {
  if (s.caseCount() >= kCapacity.loadCases) return false;
  fitLoadCases(s);
  // Taken before the case is added: results and residuals grow only if they had one entry per case
  // until now. With 2 cases, 2 results become 3, while an empty list stays empty.
  const std::size_t count = s.cases.size();
  LoadCase added;
  CaseResults values = zeroResults(s);
  if (from >= 1 && from <= s.caseCount()) {
    added = s.loadCase(from);
    if (r.cases.size() == count) values = r.cases[static_cast<std::size_t>(from - 1)];
  }
  s.cases.push_back(std::move(added));
  fitLoadCases(s);  // a factor 0 for it in every combination
  if (r.cases.size() == count) r.cases.push_back(std::move(values));
  if (r.diagnostics.caseResiduals.size() == count) r.diagnostics.caseResiduals.push_back(0);
  return true;
}

// The scheme keeps at least one case, so the last one is refused, as is a number out of range;
// nothing is changed then.
bool removeLoadCase(Scheme& s, Results& r, int32_t c) {
  if (s.caseCount() <= 1 || c < 1 || c > s.caseCount()) return false;
  const auto i = static_cast<std::size_t>(c - 1);
  // The old number of cases, since the results and residuals below are still of that length when
  // they are in step.
  const std::size_t count = s.cases.size();
  s.cases.erase(s.cases.begin() + static_cast<std::ptrdiff_t>(i));
  // The factor must go from the same place as the case, or later factors would slide to other
  // cases: taking case 2 from factors 1, 0.9, 0.5 leaves 1, 0.5, and 0.5 still belongs to the
  // former case 3. A list too short to reach the case is left as it is.
  for (Combination& k : s.combinations)
    if (k.factors.size() > i) k.factors.erase(k.factors.begin() + static_cast<std::ptrdiff_t>(i));
  if (r.cases.size() == count) r.cases.erase(r.cases.begin() + static_cast<std::ptrdiff_t>(i));
  auto& residuals = r.diagnostics.caseResiduals;
  if (residuals.size() == count) residuals.erase(residuals.begin() + static_cast<std::ptrdiff_t>(i));
  fitLoadCases(s);
  return true;
}

// A new combination takes each case with factor 1, a plain sum until the factors are edited.
bool appendCombination(Scheme& s) {
  if (s.combinationCount() >= kCapacity.combinations) return false;
  fitLoadCases(s);
  s.combinations.push_back(Combination{std::vector<float>(s.cases.size(), 1.0f)});
  return true;
}

// Later combinations move down by one number. The number held in session.view is not touched here;
// settleLoadCaseChoice brings it back into range.
bool removeCombination(Scheme& s, int32_t k) {
  if (k < 1 || k > s.combinationCount()) return false;
  s.combinations.erase(s.combinations.begin() + (k - 1));
  return true;
}

// A number outside the scheme gives the text without a name, so the caller need not test it.
std::string loadCaseText(const Scheme& s, int32_t c) {
  std::string t = S("Загружение "_cp) + std::to_string(c);
  if (c >= 1 && c <= s.caseCount() && !s.loadCase(c).name.empty()) t += " " + s.loadCase(c).name;
  return t;
}

// Empty when there is nothing to tell apart: at most one case, no combinations, and a single case
// shown. resultsTitle then falls back to its plain title.
std::string shownResultsText() {
  const Scheme& s = session.scheme;
  const ShownKind kind = shownKind();
  if (s.caseCount() <= 1 && s.combinations.empty() && kind == ShownKind::loadCase) return {};
  switch (kind) {
    case ShownKind::combination: return S("Сочетание "_cp) + std::to_string(session.view.combination);
    case ShownKind::envelope: return S("Огибающая"_cp);
    case ShownKind::loadCase: break;
  }
  return loadCaseText(s, shownCase());
}

std::string resultsTitle() {
  std::string shown = shownResultsText();
  if (shown.empty()) return S("Результаты   L - подписи, A - масштабы"_cp);
  // The title's box holds about 45 characters on the smallest screen.
  constexpr std::size_t kShown = 28;
  // A CP866 character is one byte, so the cut cannot split a letter. "Загружение 12 " takes 14 of
  // the 28, which leaves 14 for the case's name.
  if (shown.size() > kShown) shown.resize(kShown);
  return S("Результаты: "_cp) + shown + S("  C, L, A"_cp);
}

// Run this before using the stored numbers as indexes: undo, deletion or loading can leave them
// beyond the lists.
void settleLoadCaseChoice() {
  // A current case taken away by an undo leaves the last case current.
  int32_t& c = session.display.currentLoadCase;
  // The inner max keeps the upper limit from falling below 1, which std::clamp does not allow.
  // Current case 3 with two cases left becomes 2.
  c = std::clamp(c, 1, std::max(1, session.scheme.caseCount()));
  ResultsView& v = session.view;
  if (v.kind == ShownKind::combination && shownKind() != ShownKind::combination) v.kind = ShownKind::loadCase;
  // Combination 3 of a remaining 2 becomes 2; with none left the number rests at 1, so a number of
  // 1 does not prove that a combination exists.
  if (v.combination > session.scheme.combinationCount()) v.combination = std::max(1, session.scheme.combinationCount());
  if (v.combination < 1) v.combination = 1;
}

// A combination is turned into a scheme of its own whose loads are asked for as case 1. The
// envelope takes the same path as a single case, with shownCase().
void shownEndMomentsNow(int32_t e, float& m1, float& m2) {
  if (shownKind() == ShownKind::combination) {
    shownEndMoments(combinationScheme(session.scheme, session.view.combination), shownValues(), 1, e, m1, m2);
    return;
  }
  shownEndMoments(session.scheme, shownValues(), shownCase(), e, m1, m2);
}

// Reads the kind through shownKind(), so the choice in session.view must be stored before the
// call.
void applyShownScales() {
  const ShownKind kind = shownKind();
  if (kind == ShownKind::loadCase) {
    applyAutomaticScales();
    return;
  }
  const Scheme& s = session.scheme;
  AutoScales a;
  if (kind == ShownKind::combination) {
    // A copy, because the combined scheme has its loads in case 1 while the session's current case
    // must stay as chosen.
    DisplaySettings d = session.display;
    d.currentLoadCase = 1;
    a = automaticScales(combinationScheme(s, session.view.combination), shownValues(), d);
  } else {
    a = envelopeScales(s, envelopeMembers(s, session.results), session.display);
  }
  // A scale the user set by hand stays; the others follow the results now shown.
  if (!session.scaleChoice.forceByHand) session.display.forceScale = a.force;
  if (!session.scaleChoice.momentByHand) session.display.momentScale = a.moment;
  if (!session.scaleChoice.displacementByHand) session.display.displacementScale = a.displacement;
  if (!session.scaleChoice.supportByHand) session.display.supportSize = a.support;
}

// Redraws only on a real change of kind. The combination number is kept for the next time one is
// shown.
void showCurrentLoadCase() {
  if (session.view.kind != ShownKind::loadCase) {
    session.view.kind = ShownKind::loadCase;
    Redraw();
  }
}

namespace {

// A question answered by one key: Y (either layout) is yes.
bool confirmed(const std::string& question) {
  StatusLine(0, question);
  const uint8_t key = readWholeKey();
  return key == 'Y' || key == 'y';
}

void chooseCase(const std::string& prompt) {
  int16_t number = static_cast<int16_t>(shownCase());
  int16_t result = 0;
  InputInt(prompt, number, result);
  // Only result 1 brings a number to act on; otherwise the choice, the scales and the picture
  // stay.
  if (result != 1) return;
  if (number < 1 || number > session.scheme.caseCount()) {
    refuseInput(S("Загружения "_cp) + std::to_string(number) + S(" нет"_cp));
    return;
  }
  session.display.currentLoadCase = number;
  session.view.kind = ShownKind::loadCase;
  applyShownScales();
  Redraw();
}

// True when session.view.combination is ready to be shown: a valid number was entered, or result 0
// accepted the one offered. It sets only the number; chooseShownResults sets the kind, and
// combinationMenu ignores the answer.
bool chooseCombination() {
  const int32_t count = session.scheme.combinationCount();
  if (count == 0) {
    refuseInput(S("Сочетаний нет"_cp));
    return false;
  }
  settleLoadCaseChoice();
  int16_t number = static_cast<int16_t>(session.view.combination);
  int16_t result = 0;
  InputInt(S("Сочетаний "_cp) + intText(count, 3) + S(" Номер сочетания ="_cp), number, result);
  if (result != 1) return result == 0;
  if (number < 1 || number > count) {
    refuseInput(S("Сочетания "_cp) + std::to_string(number) + S(" нет"_cp));
    return false;
  }
  session.view.combination = number;
  return true;
}

void deleteCurrentCase() {
  const int32_t c = shownCase();
  if (session.scheme.caseCount() <= 1) {
    refuseInput(S("Загружение одно - удалять нечего"_cp));
    return;
  }
  if (!confirmed(S("Удалить "_cp) + loadCaseText(session.scheme, c) + S(" (Y/N) ?"_cp))) return;
  removeLoadCase(session.scheme, session.results, c);
  // The number stays where it can, so the following case becomes current: deleting 1 of 3 leaves
  // 1, deleting 3 of 3 gives 2.
  session.display.currentLoadCase = std::min(c, session.scheme.caseCount());
  Redraw();
}

// `from` goes to appendLoadCase, 0 meaning an empty case. The new case is the last and becomes
// current.
void addCase(int32_t from) {
  if (!appendLoadCase(session.scheme, session.results, from)) {
    refuseInput(S("Загружений уже "_cp) + std::to_string(kCapacity.loadCases) + S(" - больше нельзя"_cp));
    return;
  }
  session.display.currentLoadCase = session.scheme.caseCount();
  Redraw();
}

void nameCurrentCase() {
  std::string& name = session.scheme.loadCase(shownCase()).name;
  std::string typed = name;
  InputText(S("Название загружения"_cp), typed);
  // Leading and trailing blanks say nothing and would not survive the file.
  const auto first = typed.find_first_not_of(' ');
  // For two blanks, "wind" and a blank, first is 2 and the last letter is at 5, so 4 characters
  // are kept. Blanks alone clear the name.
  typed = first == std::string::npos ? std::string() : typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  if (typed.size() > kMaxCaseNameLength) typed.resize(kMaxCaseNameLength);
  name = typed;
}

// k and c must be valid, as nothing is tested here. Fitting first gives the combination a factor
// for c; the reference holds only until the combinations or their factors are resized.
float& factorRef(int32_t k, int32_t c) {
  fitLoadCases(session.scheme);
  return session.scheme.combinations[static_cast<std::size_t>(k - 1)].factors[static_cast<std::size_t>(c - 1)];
}

std::string factorPrompt(int32_t k, int32_t c) {
  return S("Сочетание "_cp) + std::to_string(k) + ". " + loadCaseText(session.scheme, c) + S(". Коэффициент"_cp);
}

// Every factor of combination k in turn; Esc ends the walk (what was typed
// stays), an empty input keeps the factor shown.
void enterFactors(int32_t k) {
  for (int32_t c = 1; c <= session.scheme.caseCount(); ++c) {
    int16_t result = 0;
    InputReal(factorPrompt(k, c), factorRef(k, c), result);
    if (result < 0) return;
  }
}

}  // namespace

// Keys 1 to 6 act and show the menu again, also after combinationMenu returns, whatever key ended
// it. Another key leaves and stays in `key`.
void loadCaseMenu(uint8_t& key) {
  for (;;) {
    settleLoadCaseChoice();
    const Scheme& s = session.scheme;
    const int32_t c = shownCase();
    MenuSetItem(0, S("Загружения "_cp) + intText(s.caseCount(), 3));
    MenuSetItem(1, S("Текущее   "_cp) + intText(c, 3));
    MenuSetItem(2, S("Новое загружение"_cp));
    MenuSetItem(3, S("Копия текущего"_cp));
    MenuSetItem(4, S("Название: "_cp) + s.loadCase(c).name);
    MenuSetItem(5, S("Удалить текущее"_cp));
    MenuSetItem(6, S("Сочетания "_cp) + intText(s.combinationCount(), 3));
    Menu(6, key);
    switch (key) {
      case '1':
        chooseCase(S("Загружений "_cp) + intText(s.caseCount(), 3) + S(" Номер текущего ="_cp));
        break;
      case '2': addCase(0); break;
      case '3': addCase(c); break;
      case '4': nameCurrentCase(); break;
      case '5': deleteCurrentCase(); break;
      case '6': combinationMenu(key); break;
      default: return;
    }
  }
}

// Items 1 to 4 are fixed; items 5 to 9 show the factors of the first cases, as many as there are,
// up to five. Without combinations only the fixed ones appear.
void combinationMenu(uint8_t& key) {
  for (;;) {
    settleLoadCaseChoice();
    const Scheme& s = session.scheme;
    const int32_t count = s.combinationCount();
    const int32_t k = session.view.combination;
    MenuSetItem(0, count == 0 ? S("Сочетаний нет"_cp)
                              : S("Сочетание "_cp) + std::to_string(k) + S(" из "_cp) + std::to_string(count));
    MenuSetItem(1, S("Новое сочетание"_cp));
    MenuSetItem(2, S("Сочетание "_cp) + intText(count == 0 ? 0 : k, 3));
    MenuSetItem(3, S("Коэффициенты"_cp));
    MenuSetItem(4, S("Удалить сочетание"_cp));
    int16_t items = 4;
    if (count > 0) {
      for (int32_t c = 1; c <= std::min(s.caseCount(), kFactorItems); ++c) {
        // A list shorter than the cases shows 0 for the missing factor and is not read past its
        // end; showing it does not change the scheme.
        const float f = s.combinations[static_cast<std::size_t>(k - 1)].factors.size() >= static_cast<std::size_t>(c)
                            ? s.combinations[static_cast<std::size_t>(k - 1)].factors[static_cast<std::size_t>(c - 1)]
                            : 0.0f;
        std::string name = s.loadCase(c).name.substr(0, 14);  // the item fits its box
        MenuSetItem(static_cast<int16_t>(4 + c), intText(c, 3) + " " + name + " " + fixedText(f, 8, 3));
        items = static_cast<int16_t>(4 + c);
      }
    }
    Menu(items, key);
    if (key == '1') {
      if (!appendCombination(session.scheme)) {
        refuseInput(S("Сочетаний уже "_cp) + std::to_string(kCapacity.combinations) + S(" - больше нельзя"_cp));
        continue;
      }
      session.view.combination = session.scheme.combinationCount();
    } else if (key == '2') {
      chooseCombination();
    } else if (key == '3' || key == '4') {
      if (count == 0) {
        refuseInput(S("Сочетаний нет"_cp));
      } else if (key == '3') {
        enterFactors(k);
      } else if (confirmed(S("Удалить сочетание "_cp) + std::to_string(k) + S(" (Y/N) ?"_cp))) {
        // The number may now be one too high; the next pass settles it before k is used again.
        removeCombination(session.scheme, k);
      }
    } else if (key >= '5' && key <= '9' && key - '0' <= items) {
      // Key 5 is case 1. The test against `items` admits only factors on display: with two cases
      // items is 6, so key 7 leaves the menu.
      const int32_t c = key - '4';
      int16_t result = 0;
      InputReal(factorPrompt(k, c), factorRef(k, c), result);
    } else {
      return;
    }
  }
}

// Choosing a case ends the menu even if the number was refused, while a combination not chosen
// brings the menu back. The kind is set only after chooseCombination has agreed, so a refusal
// leaves the results shown as they were.
void chooseShownResults(uint8_t& key) {
  for (;;) {
    settleLoadCaseChoice();
    const Scheme& s = session.scheme;
    MenuSetItem(0, S("Показать"_cp));
    MenuSetItem(1, S("Загружение "_cp) + intText(shownCase(), 3));
    MenuSetItem(2, s.combinations.empty() ? S("Сочетаний нет"_cp)
                                          : S("Сочетание  "_cp) + intText(session.view.combination, 3));
    MenuSetItem(3, S("Огибающая"_cp));
    Menu(3, key);
    switch (key) {
      case '1':
        chooseCase(S("Загружений "_cp) + intText(s.caseCount(), 3) + S(" Номер загружения ="_cp));
        return;
      case '2':
        if (chooseCombination()) {
          session.view.kind = ShownKind::combination;
          applyShownScales();
          Redraw();
          return;
        }
        break;
      case '3':
        session.view.kind = ShownKind::envelope;
        applyShownScales();
        Redraw();
        return;
      default: return;
    }
  }
}
