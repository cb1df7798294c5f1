/*
 * Shows the results of the scheme through nested key-driven menus and lets some of the values
 * behind them be edited. resultsMenu is the top level: it switches diagrams, sets scales, and
 * starts the query loops, which turn a pick on the drawing into a node or element table, or ask
 * for a support by number. The state lives in the global session, where scaleChoice remembers
 * which scales were typed in, so that automatic scaling leaves those alone. The key reference
 * passed down through the calls carries the last key back up, and each menu returns on a key it
 * does not know.
 */
#include "frameplan/app/results_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frameplan/figures/auto_scales.h"
#include "frameplan/app/envelope_tables.h"
#include "frameplan/app/load_cases.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/scheme_input.h"
#include "frameplan/figures/scheme_figures.h"
#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/app/session.h"
#include "frameplan/figures/units.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/view/cursor_grid.h"
#include "frameplan/view/view_transform.h"
#include "frameplan/view/view_windows.h"

namespace {

// Degrees in one radian: rotations are held in radians and multiplied by this only for display.
constexpr long double kDegrees = 57.295779L;

std::string S(std::string_view v) { return std::string(v); }

// Returns a reference, so a prompt given loadRef(n, 1) writes straight into the load itself.
float& loadRef(int16_t p, int d) { return nodalLoadRef(p, d); }
float displacementAt(int16_t p, int d) { return shownDisplacement(p, d); }

void menuItem(int16_t slot, const std::string& text) { MenuSetItem(slot, text); }

}  // namespace

std::string scaleText(float v, int width, int decimals) {
  // A small scale gets the decimals it needs for three significant digits,
  // so that it is never shown as 0.
  if (v != 0 && std::isfinite(v)) {
    // The exponent of the leading digit fixes the decimals: for 0.00123 the logarithm is about
    // -2.9, its floor -3, and need = 2 + 3 = 5, giving 0.00123. For 250 need is 0 and the caller's
    // decimals stand. The test above keeps out zero, infinities and NaN, which have no usable
    // logarithm.
    const int need = 2 - static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(v)))));
    decimals = std::max(decimals, std::min(need, 30));
  }
  return fixedText(v, width, decimals);
}

// Computes all the scales from the values now shown, then stores just those whose ByHand flag is
// clear. One flag guards force, shear and axial together, because a force scale typed in also
// governs Q and N.
void applyAutomaticScales() {
  const AutoScales a = automaticScales(session.scheme, shownValues(), session.display);
  if (!session.scaleChoice.forceByHand) {
    session.display.forceScale = a.force;
    session.display.shearScale = a.shear;
    session.display.axialScale = a.axial;
  }
  if (!session.scaleChoice.momentByHand) session.display.momentScale = a.moment;
  if (!session.scaleChoice.displacementByHand) session.display.displacementScale = a.displacement;
  if (!session.scaleChoice.supportByHand) session.display.supportSize = a.support;
}

namespace {

// Drawing the item twice in XOR mode shows it for a moment and removes it.
void flash(void (*draw)(int16_t), int16_t item) {
  // The second drawing erases the first only if it covers the same pixels in the same colour,
  // hence the colour is set again before it. XOR mode has to be switched off at the end, or later
  // figures would be combined with what is already on the screen.
  DEV_SETXOR(1);
  DEV_SETCOLOR(15);
  draw(item);
  DEV_DELAY(200);
  DEV_SETCOLOR(15);
  draw(item);
  DEV_SETXOR(0);
}

// Paging starts above this count: with 100 rows the keys +, - and N keep their plain meaning and
// no hint is shown, with 101 they turn pages.
constexpr int32_t kPlainRows = 100;
bool pagedTable(int32_t count) { return count > kPlainRows; }

}  // namespace

void showPageKeys(int32_t row, int32_t count, std::string_view what) {
  if (pagedTable(count))
    StatusLine(1, intText(row, 1) + S(" из "_cp) + intText(count, 1) + S("   + следующий, - предыдущий, N - "_cp) +
                      S(what) + S(" по номеру"_cp));
}

// Returns true when the key was a paging key, even if the number was cancelled or refused; the
// caller must then show the table again for row. False leaves the key for the caller's own switch.
// Plus on the last row goes to 1 and minus on row 1 goes to count.
bool turnPage(uint8_t key, int16_t& row, int32_t count, std::string_view prompt, std::string_view none) {
  if (!pagedTable(count)) return false;
  switch (key) {
    case '+': row = static_cast<int16_t>(row < count ? row + 1 : 1); return true;
    case '-': row = static_cast<int16_t>(row > 1 ? row - 1 : count); return true;
    case 'N':
    case 'n': {
      int16_t number = row, result = 0;
      InputInt(prompt, number, result);
      if (result == 1) {
        if (number >= 1 && number <= count)
          row = number;
        else
          refuseInput(S(none) + intText(number, 1));
      }
      return true;
    }
    default: return false;
  }
}

std::string endNodesText(int i, int j) { return intText(i, 3) + (j >= 1000 ? S(" ") : S("")) + intText(j, 3); }

void highlightNode(int16_t n) { flash(drawNode, n); }
void highlightElement(int16_t e) { flash(drawElement, e); }
void highlightSupport(int16_t s) { flash(drawSupport, s); }

// Each pass rebuilds every row from the session, so an edited value shows at once. Paging changes
// only the local n, and the key that closed the table goes back to the caller.
void nodeTable(int16_t n, uint8_t& key) {
  if (n < 1 || n > session.scheme.nodeCount()) return;
  for (;;) {
    const int32_t count = session.scheme.nodeCount();
    highlightNode(n);
    menuItem(0, S("Узел "_cp) + intText(n, 3));
    const Scheme& sc = session.scheme;
    menuItem(1, S("Координата X= "_cp) + fixedText(sc.node(n).x, 6, 1) + unitSuffix(sc, Quantity::length));
    menuItem(2, S("Координата Y= "_cp) + fixedText(sc.node(n).y, 6, 1) + unitSuffix(sc, Quantity::length));
    menuItem(3, S("Координата Z= "_cp) + fixedText(0.0f, 6, 1));
    menuItem(4, S("Нагрузка по X= "_cp) + fixedText(loadRef(n, 1), 6, 1) + unitSuffix(sc, Quantity::force));
    menuItem(5, S("Нагрузка по Y= "_cp) + fixedText(loadRef(n, 2), 6, 1) + unitSuffix(sc, Quantity::force));
    menuItem(6, S("Момент       = "_cp) + fixedText(loadRef(n, 3), 6, 1) + unitSuffix(sc, Quantity::moment));
    menuItem(7, S("Смещение по X= "_cp) + fixedText(displacementAt(n, 1), 6, 3) + unitSuffix(sc, Quantity::length));
    menuItem(8, S("Смещение по Y= "_cp) + fixedText(displacementAt(n, 2), 6, 3) + unitSuffix(sc, Quantity::length));
    menuItem(9, S("Угол поворота= "_cp) +
                    fixedText(static_cast<double>(displacementAt(n, 3) * kDegrees), 6, 3));
    showPageKeys(n, count, "узел"_cp);
    Menu(9, key);
    // Has to come before the switch, whose default branch would take a paging key as the wish to
    // leave.
    if (turnPage(key, n, count, "Номер узла ="_cp, "Нет узла с номером "_cp)) continue;
    int16_t result = 0;
    switch (key) {
      case '1': InputReal(S("Координата X"_cp), session.scheme.node(n).x, result); break;
      case '2': InputReal(S("Координата Y"_cp), session.scheme.node(n).y, result); break;
      // Z is a fixed zero in this plane model; the key is accepted without a prompt so that it
      // does not close the table.
      case '3': break;
      case '4': InputReal(S("Нагрузка по X"_cp), loadRef(n, 1), result); break;
      case '5': InputReal(S("Нагрузка по Y"_cp), loadRef(n, 2), result); break;
      case '6': InputReal(S("Момент"_cp), loadRef(n, 3), result); break;
      default: return;
    }
  }
}

// Works like nodeTable, but only area and inertia can be edited; the other rows are derived or
// merely displayed.
void elementTable(int16_t e, uint8_t& key) {
  if (e < 1 || e > session.scheme.elementCount()) return;
  for (;;) {
    const int32_t count = session.scheme.elementCount();
    highlightElement(e);
    // The stored node numbers can carry a sign, and only the magnitude names the node.
    const int i = std::abs(static_cast<int>(session.scheme.element(e).start));
    const int j = std::abs(static_cast<int>(session.scheme.element(e).end));
    const float L = shownLength(session.scheme, e);
    float m1, m2;
    shownEndMomentsNow(e, m1, m2);
    menuItem(0, S("Элемент "_cp) + intText(e, 3) + S("   Узлы "_cp) + endNodesText(i, j));
    const Scheme& sc = session.scheme;
    menuItem(1, S("Длина           "_cp) + fixedText(L, 8, 2) + unitSuffix(sc, Quantity::length));
    menuItem(2, S("Площадь сечения "_cp) + fixedText(session.scheme.element(e).area, 8, 2));
    menuItem(3, S("Момент инерции  "_cp) + fixedText(session.scheme.element(e).inertia, 8, 2));
    menuItem(4, S("Продольная сила     N="_cp) + fixedText(static_cast<float>(shownForces(e).n), 8, 2) +
                    unitSuffix(sc, Quantity::force));
    menuItem(5, S("Перерезывающая сила Q="_cp) + fixedText(static_cast<float>(shownForces(e).q), 8, 2) +
                    unitSuffix(sc, Quantity::force));
    menuItem(6, S("Изгибающий момент  M1="_cp) + fixedText(m1, 10, 2) + S("   M2="_cp) +
                    fixedText(m2, 10, 2) + unitSuffix(sc, Quantity::moment));
    const int material = materialOf(session.scheme.element(e));
    const float modulus = modulusOf(session.scheme, session.scheme.element(e));
    menuItem(7, S("Материал "_cp) + intText(material, 3) + S("  E="_cp) + scaleText(modulus, 10, 1));
    showPageKeys(e, count, "элемент"_cp);
    Menu(7, key);
    if (turnPage(key, e, count, "Номер элемента ="_cp, "Нет элемента с номером "_cp)) continue;
    int16_t result = 0;
    switch (key) {
      // Read-only rows: the key does nothing but show the table again.
      case '1': case '4': case '5': case '6': case '7': break;
      case '2': InputReal(S("Площадь сечения"_cp), session.scheme.element(e).area, result); break;
      case '3': InputReal(S("Момент инерции"_cp), session.scheme.element(e).inertia, result); break;
      default: return;
    }
  }
}

void supportQuery(uint8_t& key) {
  int16_t result = 0;
  InputReal(S("Размеры опор"_cp), session.display.supportSize, result);
  // From here on applyAutomaticScales keeps this size, until the scale choice is reset in
  // resultsMenu.
  if (result == 1) session.scaleChoice.supportByHand = true;
  Redraw();
  // The last support is offered first, and after that the number entered last.
  int16_t number = session.scheme.supportCount();
  for (;;) {
    InputInt(S("Опор "_cp) + intText(session.scheme.supportCount(), 3) + S(" Номер опоры ="_cp), number, result);
    // A number out of range shows nothing and the question is asked again; with no supports at all
    // no number passes.
    if (number >= 1 && number <= session.scheme.supportCount()) {
      highlightSupport(number);
      const int d = supportDof(session.scheme.support(number));
      // Degrees of freedom are numbered from 1, three to a node in the order X, Y, rotation. For d
      // = 5, (5 + 2) / 3 gives node 2 and (5 + 2) % 3 + 1 gives direction 2, which is Y; d = 6
      // gives node 2 and direction 3, its rotation.
      const int node = (d + 2) / 3;
      const int direction = (d + 2) % 3 + 1;
      StatusLine(0, S("Опора "_cp) + intText(number, 5) + S(" Узел "_cp) + intText(node, 5) +
                        S(" Направление "_cp) + intText(direction, 5));
      const float u = supportDisplacementRef(number);
      const float r = shownReaction(number);
      std::string line;
      if (direction == 1)
        line = S("Смещение по X= "_cp) + fixedText(u, 10, 5) + S("   Реакция по X= "_cp) + fixedText(r, 10, 2) +
               unitSuffix(session.scheme, Quantity::force);
      else if (direction == 2)
        line = S("Смещение по Y= "_cp) + fixedText(u, 10, 5) + S("   Реакция по Y= "_cp) + fixedText(r, 10, 2) +
               unitSuffix(session.scheme, Quantity::force);
      else
        line = S("Угол поворота = "_cp) + fixedText(static_cast<double>(u * kDegrees), 10, 5) +
               S("   Момент = "_cp) + fixedText(r, 10, 2) + unitSuffix(session.scheme, Quantity::moment);
      // With the envelope shown, its own line replaces the one for a single set of results built
      // above.
      if (shownKind() == ShownKind::envelope) line = envelopeSupportLine(number, direction);
      StatusLine(1, line);
      // Holds the two status lines on the screen until a key is pressed, before the prompt comes
      // back.
      key = DEV_READCMD();
      if (key == 0) key = DEV_READKEY();
    }
    // The only way out of the loop.
    if (result == -1) return;
  }
}

namespace {

// Asks for picks until one is given up, opening the matching table for each. The flag nodes
// selects what is asked for, which kind of answer counts and which table opens.
void queryLoop(bool nodes, uint8_t& key) {
  for (;;) {
    if (nodes)
      StatusLine(0, S("Узлов "_cp) + intText(session.scheme.nodeCount(), 3) + S(" Укажите узел - Q "_cp));
    else
      StatusLine(0, S("Элементов "_cp) + intText(session.scheme.elementCount(), 3) + S(" Укажите элемент - H "_cp));
    int16_t result = -1;
    float x = 0, y = 0, z = 0;
    pickFor(nodes ? PickFor::nodeQuery : PickFor::elementQuery);
    pick(result, x, y, z, key);
    if (result == 0 && key == ' ' && PointByClick) {
      // A click picks what is nearest to it, as Q or H at the cursor
      // would; one that finds nothing asks again.
      float u = 0, v = 0;
      // The click is a point of the model, while the nearest-item search takes projected view
      // coordinates, so it is projected first.
      ViewProject(x, y, z, u, v);
      result = nodes ? nearestNode(u, v) : nearestElement(u, v);
      // Sets the key a keyboard pick would have left, since the checks below accept a number only
      // together with the key of its kind.
      key = nodes ? 'Q' : 'H';
      if (result <= 0) continue;
    }
    // Any other pick without a positive number ends the query and returns to the results menu.
    if (result <= 0) return;
    // The pick names a node after Q and an element after H; a number of the
    // other kind is no answer here, and the question is asked again.
    const bool nodePicked = key == 'Q' || key == 'q';
    const bool elementPicked = key == 'H' || key == 'h';
    // With the envelope shown the tables give its two bounds.
    const bool envelope = shownKind() == ShownKind::envelope;
    if (nodes) {
      // The envelope and plain tables share one signature, so the conditional picks the function
      // and the call follows. The table overwrites key, but the next pick sets it anew.
      if (nodePicked && result <= session.scheme.nodeCount()) (envelope ? envelopeNodeTable : nodeTable)(result, key);
    } else {
      if (elementPicked && result <= session.scheme.elementCount())
        (envelope ? envelopeElementTable : elementTable)(result, key);
    }
  }
}

}  // namespace

// Rows are rebuilt on each pass, so counts and scales follow what the submenus changed. The
// letters L, A and C work without a row of their own.
void resultsMenu(uint8_t& key) {
  for (;;) {
    // With more than one thing to show the title says what is shown.
    menuItem(0, resultsTitle());
    menuItem(1, S("Эпюра N"_cp));
    menuItem(2, S("Эпюра Q"_cp));
    menuItem(3, S("Эпюра M"_cp));
    menuItem(4, S("Масштаб перемещ. "_cp) + scaleText(session.display.displacementScale, 8, 3));
    menuItem(5, S("Масштаб сил      "_cp) + scaleText(session.display.forceScale, 8, 4));
    menuItem(6, S("Масштаб моментов "_cp) + scaleText(session.display.momentScale, 8, 5));
    menuItem(7, S("Узлов     "_cp) + intText(session.scheme.nodeCount(), 3));
    menuItem(8, S("Элементов "_cp) + intText(session.scheme.elementCount(), 3));
    menuItem(9, S("Опор      "_cp) + intText(session.scheme.supportCount(), 3));
    Menu(9, key);
    int16_t result = 0;
    switch (key) {
      // The switch holds 0 or 1, and 1 minus it flips it; the same holds for the other two
      // diagrams and the labels.
      case '1': session.display.showAxialDiagram = static_cast<int16_t>(1 - session.display.showAxialDiagram); Redraw(); break;
      case '2': session.display.showShearDiagram = static_cast<int16_t>(1 - session.display.showShearDiagram); Redraw(); break;
      case '3': session.display.showMomentDiagram = static_cast<int16_t>(1 - session.display.showMomentDiagram); Redraw(); break;
      case '4':
        InputReal(S("Масштаб перемещений"_cp), session.display.displacementScale, result);
        // Marked only when a value was really entered; a cancelled prompt leaves the scale
        // automatic.
        if (result == 1) session.scaleChoice.displacementByHand = true;
        Redraw();
        break;
      case '5':
        InputReal(S("Масштаб сил"_cp), session.display.forceScale, result);
        if (result == 1) {
          session.scaleChoice.forceByHand = true;
          // Q and N follow a force scale set by hand.
          session.display.shearScale = session.display.axialScale = 0;
        }
        Redraw();
        break;
      case '6':
        InputReal(S("Масштаб моментов"_cp), session.display.momentScale, result);
        if (result == 1) session.scaleChoice.momentByHand = true;
        Redraw();
        break;
      case 'L': case 'l':
        session.display.labelsShown = static_cast<int16_t>(1 - session.display.labelsShown);
        Redraw();
        break;
      case 'A': case 'a':
        // Asked for in so many words: every scale is chosen again, also
        // those set by hand.
        session.scaleChoice = ScaleChoice{};
        // Must follow the reset above, because a flag still set would keep its old scale.
        applyShownScales();
        Redraw();
        break;
      case 'C': case 'c': chooseShownResults(key); break;
      // The query loops come back here when they end, and the menu is shown again whatever key
      // they leave behind.
      case '7': queryLoop(true, key); break;
      case '8': queryLoop(false, key); break;
      case '9': supportQuery(key); break;
      default: return;
    }
  }
}
