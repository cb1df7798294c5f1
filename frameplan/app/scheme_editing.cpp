#include "frameplan/app/scheme_editing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frameplan/app/session.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/scheme_input.h"
#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/app/session.h"

namespace {

using Wide = long double;

constexpr float kDegreesPerRadian = 57.295779f;

struct Picked {
  int16_t result;
  float x, y, z;
};

// Writes the prompt on status line 0 and runs the frame pick. When the pick
// ends on an element (H) the point is the cursor position.
Picked pickWith(const std::string& prompt) {
  StatusLine(0, prompt);
  Picked p{};
  uint8_t key = 0;
  pick(p.result, p.x, p.y, p.z, key);
  return p;
}

// A node for an editing step: the node number, or 0 when the operation ends.
int16_t pickEditNode(const std::string& prompt) {
  for (;;) {
    const Picked p = pickWith(prompt);
    if (p.result < 1) return 0;
    if (existingNode(p.result)) return p.result;
  }
}

float plus(float a, float b) { return static_cast<float>(static_cast<Wide>(a) + b); }
float minus(float a, float b) { return static_cast<float>(static_cast<Wide>(a) - b); }

void moveOneNode() {
  for (;;) {
    const int16_t n = pickEditNode(std::string("Сместить узел - Q :"_cp));
    if (n < 1) return;
    const Picked to = pickWith(std::string("Сместить узел - новое положение :"_cp));
    if (to.result == -1) return;
    session.scheme.node(n).x = to.x;
    session.scheme.node(n).y = to.y;
    showNode(n);
  }
}

// Start and end point of a vector; false when either pick was cancelled.
bool pickVector(const std::string& startPrompt, const std::string& endPrompt, float& dx,
                float& dy) {
  const Picked a = pickWith(startPrompt);
  if (a.result == -1) return false;
  const Picked b = pickWith(endPrompt);
  if (b.result == -1) return false;
  dx = minus(b.x, a.x);
  dy = minus(b.y, a.y);
  return true;
}

void moveNodes() {
  float dx = 0, dy = 0;
  if (!pickVector(std::string("Сместить узлы. Исходная точка :"_cp),
                  std::string("Сместить узлы. Конечная точка :"_cp), dx, dy))
    return;
  for (;;) {
    const int16_t n = pickEditNode(std::string("Сместить узлы. Укажите узел - Q :"_cp));
    if (n < 1) return;
    session.scheme.node(n).x = plus(session.scheme.node(n).x, dx);
    session.scheme.node(n).y = plus(session.scheme.node(n).y, dy);
    showNode(n);
  }
}

void rotateNodes() {
  const Picked c = pickWith(std::string("Повернуть узлы. Центр :"_cp));
  if (c.result == -1) return;
  // The prompt offers no turn; a cancelled prompt turns nothing.
  float angle = 0;
  int16_t r = 0;
  InputReal(std::string("Угол (против часовой стрелки) = "_cp), angle, r);
  if (r < 0) return;
  angle = angle / kDegreesPerRadian;
  for (;;) {
    const int16_t n = pickEditNode(std::string("Повернуть узлы. Укажите узел - Q :"_cp));
    if (n < 1) return;
    rotatePoint(c.x, c.y, angle, session.scheme.node(n).x, session.scheme.node(n).y);
    showNode(n);
  }
}

void copyNodes() {
  float dx = 0, dy = 0;
  if (!pickVector(std::string("Копировать узлы. Исходная точка :"_cp),
                  std::string("Копировать узлы. Конечная точка :"_cp), dx, dy))
    return;
  for (;;) {
    const int16_t n = pickEditNode(std::string("Копировать узлы. Укажите узел - Q :"_cp));
    if (n < 1) return;
    if (!addNode(plus(session.scheme.node(n).x, dx), plus(session.scheme.node(n).y, dy))) return;
  }
}

// The modulus the material prompt offers: the one given last, at first
// that of material 1.
float offeredModulus = 0;

// The material with modulus E: an existing one with exactly that modulus,
// else a new one; 0 when the material table is full.
int16_t materialWithModulus(float E) {
  std::vector<float>& materials = session.scheme.materials;
  const int32_t count = session.scheme.materialCount();
  for (int32_t k = 1; k <= count; ++k)
    if (materials[static_cast<std::size_t>(k - 1)] == E) return static_cast<int16_t>(k);
  if (count >= kCapacity.materials) return 0;
  materials.push_back(E);
  return static_cast<int16_t>(count + 1);
}

void assignMaterial() {
  float E = offeredModulus;
  if (!(E > 0)) E = session.scheme.materialCount() >= 1 ? session.scheme.materials[0] : 72000.0f;
  int16_t r = 0;
  InputReal(std::string("Модуль упругости ="_cp), E, r);
  if (r < 0) return;
  if (!(E > 0) || !std::isfinite(E)) {
    refuseInput(std::string("Модуль упругости должен быть больше нуля - не задан"_cp));
    return;
  }
  offeredModulus = E;
  const std::string prompt = std::string("Материал E="_cp) + scaleText(E, 0, 1) +
                             std::string(". Укажите элемент - H, все элементы - A :"_cp);
  // The material is looked up (or made) when the first element takes it, so
  // that a pick ended at once adds nothing to the table.
  int16_t m = 0;
  auto materialForUse = [&]() -> bool {
    if (m == 0) m = materialWithModulus(E);
    if (m != 0) return true;
    refuseInput(std::string("Материалов уже 132 - больше нельзя, материал не задан"_cp));
    return false;
  };
  for (;;) {
    StatusLine(0, prompt);
    Picked p{};
    uint8_t key = 0;
    pick(p.result, p.x, p.y, p.z, key);
    if (key == 'A' || key == 'a') {
      if (session.scheme.elementCount() < 1 || !materialForUse()) return;
      for (Element& e : session.scheme.elements) e.material = m;
      return;
    }
    if (p.result < 1) return;
    // Only an element picked with H is an answer; a node from Q is not.
    if (key != 'H' && key != 'h') continue;
    if (p.result > session.scheme.elementCount()) continue;
    if (!materialForUse()) return;
    session.scheme.element(p.result).material = m;
    highlightElement(p.result);
  }
}

}  // namespace

void rotatePoint(float cx, float cy, float angle, float& x, float& y) {
  // The axis runs from the centre to the point 100 below it: looking down
  // that axis a positive angle turns from +X towards +Y.
  float z = 0;
  TurnAboutAxis(cx, cy, 0.0f, cx, cy, -100.0f, angle, x, y, z);
}

void newScheme() {
  // Nothing of the old scheme comes back with the new one: its loads,
  // prescribed displacements and results go with it. The title and the
  // modulus of material 1 stay, as the prompts offer them again.
  Scheme& s = session.scheme;
  Scheme fresh = startingScheme();
  fresh.title = s.title;
  if (!s.materials.empty()) fresh.materials = {s.materials[0]};
  s = std::move(fresh);
  session.results = Results{};
}

void schemeEditing(uint8_t& key) {
  for (;;) {
    MenuSetItem(0, std::string("Редактировать схему"_cp));
    MenuSetItem(1, std::string("Сместить узел"_cp));
    MenuSetItem(2, std::string("Сместить узлы"_cp));
    MenuSetItem(3, std::string("Повернуть"_cp));
    MenuSetItem(4, std::string("Копировать узлы"_cp));
    MenuSetItem(5, std::string("Новая схема"_cp));
    MenuSetItem(6, std::string("Материал"_cp));
    Menu(6, key);
    switch (key) {
      case '1':
        moveOneNode();
        break;
      case '2':
        moveNodes();
        break;
      case '3':
        rotateNodes();
        break;
      case '4':
        copyNodes();
        break;
      case '6':
        assignMaterial();
        break;
      case '5':
        StatusLine(0, std::string("Удалить схему (Y/N) ?"_cp));
        key = readWholeKey();
        if (key == 'Y' || key == 'y') newScheme();
        return;
      default:
        return;
    }
  }
}
