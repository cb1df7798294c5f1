/*
 * Puts the bounds that envelopeOf finds for the session's scheme and results into menu items and
 * status text. The two tables take the envelope once, before their loop, so paging works on the
 * same numbers; the support line takes it anew at each call. A pass of the loop highlights the
 * node or bar, fills the items and waits in Menu, then turnPage gets the key first and may start
 * another pass. Node, element and support numbers count from 1 and lose 1 to become indexes.
 */
#include "frameplan/app/envelope_tables.h"

#include <cstdlib>
#include <string_view>

#include "frameplan/analysis/combinations.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/session.h"
#include "frameplan/common/cp866.h"
#include "frameplan/files/scheme_file.h"
#include "frameplan/kernel/menus.h"

namespace {

// Degrees in a radian, for the rotation alone: 0.01 in the results is shown as 0.5730.
constexpr double kDegrees = 57.295779;

std::string S(std::string_view v) { return std::string(v); }

std::string bounds(double hi, double lo, int width, int decimals) {
  return S(" max "_cp) + fixedText(static_cast<float>(hi), width, decimals) + S(" min "_cp) +
         fixedText(static_cast<float>(lo), width, decimals);
}

// The largest and the smallest of a value over the stations of a bar (its
// end and mid-length values where it has none).
template <class Of>
void overBar(const ElementForces& hi, const ElementForces& lo, Of of, double& top, double& bottom) {
  // Starting from a station's value and not from 0 keeps a bar of one sign right: stations of -5
  // and -3 give a top of -3. Without stations the bar's own n, q and m act as a single one, and
  // the loop over them does nothing.
  top = of(hi.stations.empty() ? Station{0, hi.n, hi.q, hi.m} : hi.stations.front());
  bottom = of(lo.stations.empty() ? Station{0, lo.n, lo.q, lo.m} : lo.stations.front());
  for (const Station& st : hi.stations) top = std::max(top, of(st));
  for (const Station& st : lo.stations) bottom = std::min(bottom, of(st));
}

}  // namespace

void envelopeNodeTable(int16_t n, uint8_t& key) {
  if (n < 1 || n > session.scheme.nodeCount()) return;
  const Envelope env = envelopeOf(session.scheme, session.results);
  const int32_t count = session.scheme.nodeCount();
  for (;;) {
    const auto& hi = env.max.displacements[static_cast<std::size_t>(n - 1)];
    const auto& lo = env.min.displacements[static_cast<std::size_t>(n - 1)];
    highlightNode(n);
    MenuSetItem(0, S("Узел "_cp) + intText(n, 3) + S("   огибающая"_cp));
    MenuSetItem(1, S("Смещение по X"_cp) + bounds(hi[0], lo[0], 9, 4));
    MenuSetItem(2, S("Смещение по Y"_cp) + bounds(hi[1], lo[1], 9, 4));
    MenuSetItem(3, S("Угол поворота"_cp) + bounds(hi[2] * kDegrees, lo[2] * kDegrees, 9, 4));
    showPageKeys(n, count, "узел"_cp);
    Menu(3, key);
    if (turnPage(key, n, count, "Номер узла ="_cp, "Нет узла с номером "_cp)) continue;
    // The digits of the three items only show the table again; another key goes back to the caller
    // in `key`.
    if (key < '1' || key > '3') return;
  }
}

void envelopeElementTable(int16_t e, uint8_t& key) {
  if (e < 1 || e > session.scheme.elementCount()) return;
  const Envelope env = envelopeOf(session.scheme, session.results);
  const int32_t count = session.scheme.elementCount();
  for (;;) {
    const ElementForces& hi = env.max.elements[static_cast<std::size_t>(e - 1)];
    const ElementForces& lo = env.min.elements[static_cast<std::size_t>(e - 1)];
    double nTop, nBottom, qTop, qBottom;
    overBar(hi, lo, [](const Station& s) { return s.n; }, nTop, nBottom);
    overBar(hi, lo, [](const Station& s) { return s.q; }, qTop, qBottom);
    // The ends may carry a sign; the node number is the magnitude.
    const int i = std::abs(session.scheme.element(e).start), j = std::abs(session.scheme.element(e).end);
    highlightElement(e);
    MenuSetItem(0, S("Элемент "_cp) + intText(e, 3) + S("   Узлы "_cp) + endNodesText(i, j) + S("   огибающая"_cp));
    MenuSetItem(1, S("N"_cp) + bounds(nTop, nBottom, 10, 2));
    MenuSetItem(2, S("Q"_cp) + bounds(qTop, qBottom, 10, 2));
    // M does not go through overBar: mMax and mMin already hold the extreme together with its
    // place x along the bar.
    MenuSetItem(3, S("M max "_cp) + fixedText(static_cast<float>(hi.mMax.value), 10, 2) + " x=" +
                       fixedText(static_cast<float>(hi.mMax.x), 1, 1) + S(" min "_cp) +
                       fixedText(static_cast<float>(lo.mMin.value), 10, 2) + " x=" +
                       fixedText(static_cast<float>(lo.mMin.x), 1, 1));
    showPageKeys(e, count, "элемент"_cp);
    Menu(3, key);
    if (turnPage(key, e, count, "Номер элемента ="_cp, "Нет элемента с номером "_cp)) continue;
    if (key < '1' || key > '3') return;
  }
}

std::string envelopeSupportLine(int16_t support, int direction) {
  const Envelope env = envelopeOf(session.scheme, session.results);
  // The test against 1 comes first, so a negative number never reaches the unsigned cast. A
  // support outside the envelope gives an empty text.
  if (support < 1 || static_cast<std::size_t>(support) > env.max.reactions.size()) return {};
  const auto k = static_cast<std::size_t>(support - 1);
  static constexpr std::string_view kWhat[3] = {"Реакция по X"_cp, "Реакция по Y"_cp, "Момент"_cp};
  // A direction outside 1 to 3 is named as the reaction along X.
  const std::string_view what = direction >= 1 && direction <= 3 ? kWhat[direction - 1] : kWhat[0];
  return S(what) + bounds(env.max.reactions[k], env.min.reactions[k], 10, 2);
}
