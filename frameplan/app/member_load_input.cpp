/*
 * Turns loads typed for bars into the form the scheme keeps: four intensities along the bar's own
 * x and y axes, two at its start and two at its end. One routine asks for kind, direction, basis
 * and intensities, then adds the converted load to each bar picked. Another steps through the
 * loads of the shown case and edits them in place, already in local axes. The answers of the first
 * routine live in file-level variables, so the next round of prompts starts from them until they
 * are reset.
 */
#include "frameplan/app/member_load_input.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_input.h"
#include "frameplan/app/session.h"
#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/view_windows.h"

namespace {

using Wide = long double;

std::string S(std::string_view v) { return std::string(v); }

// The answers item 3 offers again while the scheme menu runs.
int16_t rememberedKind = 1;       // 1 uniform, 2 trapezoidal
int16_t rememberedDirection = 4;  // BarLoadDirection; at first global Y (gravity)
int16_t rememberedBasis = 1;      // 1 per length of the bar, 2 per projected length
float rememberedQ1 = 0, rememberedQ2 = 0;

// An integer answer among 1..count, offering `value`; false when the prompt
// was cancelled or the answer lies outside (value is then unchanged).
bool chooseOne(const std::string& prompt, int16_t& value, int16_t count) {
  // A stored value outside the range is offered as 1, so the prompt never starts from an answer it
  // would refuse.
  int16_t answer = value >= 1 && value <= count ? value : 1;
  int16_t r = 0;
  InputInt(prompt, answer, r);
  if (r < 0 || answer < 1 || answer > count) return false;
  value = answer;
  return true;
}

}  // namespace

// Resolves the load along the bar by projecting a unit load onto the local axes and scaling it by
// q1 and q2. For a bar from (0,0) to (3,4), c = 0.6 and s = 0.8. With global Y, q1 = -10 and the
// projected basis, f = 0.6, so ax = 0.48 and ay = 0.36, giving qx1 = -4.8 and qy1 = -3.6.
MemberLoad barLoadInLocalAxes(int32_t e, float xa, float ya, float xb, float yb,
                              BarLoadDirection direction, bool perProjected, float q1, float q2) {
  MemberLoad q{e};
  // Widened before subtracting, so the differences are not rounded to float; the results are
  // narrowed only once, at the end.
  const Wide dx = static_cast<Wide>(xb) - xa, dy = static_cast<Wide>(yb) - ya;
  const Wide L = std::hypot(dx, dy);
  // A bar without length has no axis to divide by, so the load comes back with only its element
  // set. Written as a negation, the test also catches a NaN length.
  if (!(L > 0)) return q;
  const Wide c = dx / L, s = dy / L;  // the local x axis; y is (-s, c)
  // Per unit length of the bar: the load's components along local x and y
  // for a unit intensity.
  Wide ax = 0, ay = 0;
  switch (direction) {
    case BarLoadDirection::localX: ax = 1; break;
    case BarLoadDirection::localY: ay = 1; break;
    case BarLoadDirection::globalX: {
      const Wide f = perProjected ? std::fabs(s) : 1;  // projection onto Y
      ax = f * c;
      ay = -f * s;
      break;
    }
    case BarLoadDirection::globalY: {
      const Wide f = perProjected ? std::fabs(c) : 1;  // projection onto X
      ax = f * s;
      ay = f * c;
      break;
    }
  }
  q.qx1 = static_cast<float>(ax * q1);
  q.qy1 = static_cast<float>(ay * q1);
  q.qx2 = static_cast<float>(ax * q2);
  q.qy2 = static_cast<float>(ay * q2);
  return q;
}

// These values must match the initialisers above, so that a reset gives the same first offers as a
// fresh start.
void resetMemberLoadInputs() {
  rememberedKind = 1;
  rememberedDirection = 4;
  rememberedBasis = 1;
  rememberedQ1 = rememberedQ2 = 0;
}

// Works on local copies of the remembered answers until every prompt is answered; a cancelled
// prompt returns before anything is stored. The pick loop then applies the same load to one bar
// after another until a pick returns no element.
void barLoadInput() {
  int16_t kind = rememberedKind, direction = rememberedDirection, basis = rememberedBasis;
  if (!chooseOne(S("Нагрузка на стержни. 1 - равномерная, 2 - трапециевидная :"_cp), kind, 2)) return;
  if (!chooseOne(S("Направление. 1 - по оси x стержня, 2 - по оси y стержня, 3 - по X, 4 - по Y :"_cp),
                 direction, 4))
    return;
  // Only a global direction has a projection to choose. For a local one the question is skipped
  // and the remembered basis stays for the next global load.
  const bool global = direction == 3 || direction == 4;
  if (global && !chooseOne(S("Нагрузка 1 - на длину стержня, 2 - на длину проекции :"_cp), basis, 2))
    return;
  float q1 = rememberedQ1, q2 = rememberedQ2;
  int16_t r = 0;
  if (kind == 1) {
    InputReal(S("Интенсивность нагрузки q ="_cp), q1, r);
    if (r < 0) return;
    q2 = q1;
  } else {
    InputReal(S("Интенсивность в начале стержня q1 ="_cp), q1, r);
    if (r < 0) return;
    InputReal(S("Интенсивность в конце стержня q2 ="_cp), q2, r);
    if (r < 0) return;
  }
  rememberedKind = kind;
  rememberedDirection = direction;
  if (global) rememberedBasis = basis;
  rememberedQ1 = q1;
  rememberedQ2 = q2;
  const auto how = static_cast<BarLoadDirection>(direction);
  const bool perProjected = global && basis == 2;
  for (;;) {
    StatusLine(0, S("Нагрузка на стержень. Укажите элемент - H :"_cp));
    int16_t e = 0;
    float x = 0, y = 0, z = 0;
    uint8_t key = 0;
    pickFor(PickFor::element);
    pick(e, x, y, z, key);
    if (e < 1) return;
    // Only an element picked with H is an answer; a node from Q is not.
    if (key != 'H' && key != 'h') continue;
    if (e > session.scheme.elementCount()) continue;
    const Element& bar = session.scheme.element(e);
    const Node& a = session.scheme.node(refNode(bar.start));
    const Node& b = session.scheme.node(refNode(bar.end));
    const MemberLoad q = barLoadInLocalAxes(e, a.x, a.y, b.x, b.y, how, perProjected, q1, q2);
    // The components can vanish even for a nonzero intensity: a vertical bar under global Y per
    // projected length has c = 0, so f = 0. Such a load is not added.
    if (loaded(q)) addMemberLoad(session.scheme, shownCase(), e, q.qx1, q.qy1, q.qx2, q.qy2);
    showElement(e);
  }
}

// Edits go straight into the shown case through references, so leaving the menu keeps them. The
// picture is redrawn once, on the way out, and only if something was marked as changed.
void memberLoadTable() {
  const int32_t c = shownCase();
  if (c < 1 || c > session.scheme.caseCount()) return;
  auto& loads = session.scheme.loadCase(c).memberLoads;
  if (loads.empty()) {
    refuseInput(S("Нагрузок на стержнях нет"_cp));
    return;
  }
  std::size_t k = 0;
  bool changed = false;
  int16_t shown = -1;  // the element last flashed
  for (;;) {
    if (loads.empty()) break;
    // Deleting the last entry leaves k one past the end; this steps it back to the new last one.
    // After a deletion elsewhere, k already stands on the following load.
    k = std::min(k, loads.size() - 1);
    MemberLoad& q = loads[k];
    const auto e = static_cast<int16_t>(q.element);
    if (e != shown) highlightElement(e);
    shown = e;
    MenuSetItem(0, S("Нагрузка на стержень "_cp) + intText(e, 3) + S("   ("_cp) +
                       intText(static_cast<long>(k + 1), 1) + S(" из "_cp) +
                       intText(static_cast<long>(loads.size()), 1) + S(")"_cp));
    MenuSetItem(1, S("В начале qx1= "_cp) + scaleText(q.qx1, 10, 3));
    MenuSetItem(2, S("В начале qy1= "_cp) + scaleText(q.qy1, 10, 3));
    MenuSetItem(3, S("В конце  qx2= "_cp) + scaleText(q.qx2, 10, 3));
    MenuSetItem(4, S("В конце  qy2= "_cp) + scaleText(q.qy2, 10, 3));
    MenuSetItem(5, S("Удалить"_cp));
    MenuSetItem(6, S("Следующий стержень"_cp));
    MenuSetItem(7, S("Предыдущий стержень"_cp));
    MenuSetItem(8, S("Стержень по номеру"_cp));
    uint8_t key = 0;
    Menu(8, key);
    int16_t r = 0;
    auto edit = [&](std::string_view prompt, float& value) {
      float v = value;
      InputReal(prompt, v, r);
      // The value is stored only when the prompt reports 1 and the number differs, so confirming
      // the old value causes no redraw.
      if (r == 1 && v != value) {
        value = v;
        changed = true;
      }
    };
    switch (key) {
      case '1': edit("В начале qx1"_cp, q.qx1); break;
      case '2': edit("В начале qy1"_cp, q.qy1); break;
      case '3': edit("В конце qx2"_cp, q.qx2); break;
      case '4': edit("В конце qy2"_cp, q.qy2); break;
      case '5': {
        StatusLine(0, S("Удалить нагрузку на стержень "_cp) + intText(e, 1) + S(" (Y/N) ?"_cp));
        const uint8_t answer = readWholeKey();
        if (answer == 'Y' || answer == 'y') {
          loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(k));
          changed = true;
          // No element has this number, so the next pass highlights whichever bar is then current.
          shown = -1;
        }
        break;
      }
      // Both directions wrap round: with three loads, k = 2 goes on to 0, and k = 0 goes back to
      // 2.
      case '6': k = k + 1 < loads.size() ? k + 1 : 0; break;
      case '7': k = k > 0 ? k - 1 : loads.size() - 1; break;
      case '8': {
        int16_t number = e;
        InputInt(S("Номер стержня ="_cp), number, r);
        if (r != 1) break;
        // Finds the first entry for that element; when there is none, k stays where it was.
        const auto at = std::find_if(loads.begin(), loads.end(),
                                     [&](const MemberLoad& m) { return m.element == number; });
        if (at == loads.end())
          refuseInput(S("На стержне "_cp) + intText(number, 1) + S(" нагрузки нет"_cp));
        else
          k = static_cast<std::size_t>(at - loads.begin());
        break;
      }
      default:
        if (changed) Redraw();
        return;
    }
    // A load edited to nothing is no load.
    if (k < loads.size() && !loaded(loads[k])) {
      loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(k));
      shown = -1;
    }
  }
  if (changed) Redraw();
}
