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
#include "frameplan/view/view_windows.h"

namespace {

using Wide = long double;

constexpr float kDegreesPerRadian = 57.295779f;

struct Picked {
  int16_t result;
  float x, y, z;
};

// Writes the prompt on status line 0 and runs the frame pick. When the pick
// ends on an element (H) the point is the cursor position.
Picked pickWith(const std::string& prompt, PickFor what = PickFor::point) {
  StatusLine(0, prompt);
  Picked p{};
  uint8_t key = 0;
  pickFor(what);
  pick(p.result, p.x, p.y, p.z, key);
  return p;
}

// A node for an editing step: the node number, or 0 when the operation ends.
int16_t pickEditNode(const std::string& prompt) {
  for (;;) {
    const Picked p = pickWith(prompt, PickFor::node);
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
    refuseInput(std::string("Материалов уже "_cp) + std::to_string(kCapacity.materials) +
                std::string(" - больше нельзя, материал не задан"_cp));
    return false;
  };
  for (;;) {
    StatusLine(0, prompt);
    Picked p{};
    uint8_t key = 0;
    pickFor(PickFor::element);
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

// ---- deleting ----------------------------------------------------------------

// After a deletion the numbers of the tables have moved: the results of the
// last analysis no longer belong to them, and the picture is drawn anew.
void deleted() {
  session.results = Results{};
  Redraw();
}

void deleteNodes() {
  for (;;) {
    const int16_t n = pickEditNode(std::string("Удалить узел - Q :"_cp));
    if (n < 1) return;
    deleteNode(session.scheme, n);
    deleted();
  }
}

// An element picked with H for the prompt; 0 when the pick ends.
int16_t pickEditElement(const std::string& prompt) {
  for (;;) {
    StatusLine(0, prompt);
    Picked p{};
    uint8_t key = 0;
    pickFor(PickFor::element);
    pick(p.result, p.x, p.y, p.z, key);
    if (p.result < 1) return 0;
    if ((key == 'H' || key == 'h') && p.result <= session.scheme.elementCount()) return p.result;
  }
}

void deleteBars() {
  for (;;) {
    const int16_t e = pickEditElement(std::string("Удалить стержень - H :"_cp));
    if (e < 1) return;
    deleteElement(session.scheme, e);
    deleted();
  }
}

// The support records of a picked node: one direction, or all with 0.
void deleteSupports() {
  int16_t direction = 0;
  for (;;) {
    const int16_t n = pickEditNode(std::string("Удалить опору. Узел - Q :"_cp));
    if (n < 1) return;
    int16_t r = 0;
    InputInt(std::string("Удалить опору. 1 - по X, 2 - по Y, 3 - по углу поворота, 0 - все :"_cp), direction, r);
    if (r < 0 || direction < 0 || direction > 3) return;
    bool any = false;
    for (int32_t d = 1; d <= 3; ++d) {
      if (direction != 0 && d != direction) continue;
      if (const int32_t k = supportRecordOf(session.scheme, n, d); k > 0) {
        deleteSupport(session.scheme, k);
        any = true;
      }
    }
    if (!any) {
      refuseInput(std::string("В узле "_cp) + std::to_string(n) + std::string(" нет такой опоры"_cp));
      continue;
    }
    deleted();
  }
}

// The load of a node (Q) or of a bar (H) in the case shown.
void deleteLoads() {
  for (;;) {
    StatusLine(0, std::string("Удалить нагрузку. Узел - Q, стержень - H :"_cp));
    Picked p{};
    uint8_t key = 0;
    pickFor(PickFor::nodeOrElement);
    pick(p.result, p.x, p.y, p.z, key);
    if (p.result < 1) return;
    bool any = false;
    if (key == 'H' || key == 'h') {
      if (p.result > session.scheme.elementCount()) continue;
      any = deleteMemberLoad(session.scheme, shownCase(), p.result);
    } else {
      if (!existingNode(p.result)) continue;
      any = deleteNodalLoad(session.scheme, shownCase(), p.result);
    }
    if (!any) {
      refuseInput(std::string("Нагрузки нет"_cp));
      continue;
    }
    deleted();
  }
}

void deleteMenu(uint8_t& key) {
  for (;;) {
    MenuSetItem(0, std::string("Удалить"_cp));
    MenuSetItem(1, std::string("Узел"_cp));
    MenuSetItem(2, std::string("Стержень"_cp));
    MenuSetItem(3, std::string("Опору"_cp));
    MenuSetItem(4, std::string("Нагрузку"_cp));
    Menu(4, key);
    switch (key) {
      case '1': deleteNodes(); break;
      case '2': deleteBars(); break;
      case '3': deleteSupports(); break;
      case '4': deleteLoads(); break;
      default: return;
    }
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

int32_t supportRecordOf(const Scheme& s, int32_t p, int32_t d) {
  for (int32_t k = 1; k <= s.supportCount(); ++k)
    if (s.support(k).node == p && s.support(k).direction == d) return k;
  return 0;
}

void deleteElement(Scheme& s, int32_t e) {
  if (e < 1 || e > s.elementCount()) return;
  s.elements.erase(s.elements.begin() + (e - 1));
  for (LoadCase& c : s.cases) {
    std::erase_if(c.memberLoads, [e](const MemberLoad& q) { return q.element == e; });
    for (MemberLoad& q : c.memberLoads)
      if (q.element > e) --q.element;
  }
}

void deleteSupport(Scheme& s, int32_t k) {
  if (k < 1 || k > s.supportCount()) return;
  fitLoadCases(s);
  s.supports.erase(s.supports.begin() + (k - 1));
  for (LoadCase& c : s.cases) c.supportDisplacements.erase(c.supportDisplacements.begin() + (k - 1));
}

void deleteNode(Scheme& s, int32_t p) {
  if (!s.hasNode(p)) return;
  fitLoadCases(s);
  for (int32_t e = s.elementCount(); e >= 1; --e)
    if (refNode(s.element(e).start) == p || refNode(s.element(e).end) == p) deleteElement(s, e);
  for (int32_t k = s.supportCount(); k >= 1; --k)
    if (s.support(k).node == p) deleteSupport(s, k);
  for (LoadCase& c : s.cases) c.nodalLoads.erase(c.nodalLoads.begin() + (p - 1));
  s.nodes.erase(s.nodes.begin() + (p - 1));
  // A reference keeps its sign (the hinge) and moves down with its node.
  auto renumber = [p](int32_t& r) {
    if (refNode(r) > p) r += r > 0 ? -1 : 1;
  };
  for (Element& el : s.elements) {
    renumber(el.start);
    renumber(el.end);
  }
  for (Support& sup : s.supports)
    if (sup.node > p) --sup.node;
}

bool deleteNodalLoad(Scheme& s, int32_t c, int32_t p) {
  if (!s.hasNode(p) || c < 1 || c > s.caseCount()) return false;
  fitLoadCases(s);
  NodalLoad& load = s.loadCase(c).nodalLoads[static_cast<std::size_t>(p - 1)];
  if (load == NodalLoad{}) return false;
  load = NodalLoad{};
  return true;
}

bool deleteMemberLoad(Scheme& s, int32_t c, int32_t e) {
  if (c < 1 || c > s.caseCount()) return false;
  return std::erase_if(s.loadCase(c).memberLoads, [e](const MemberLoad& q) { return q.element == e; }) > 0;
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
    MenuSetItem(7, std::string("Удалить"_cp));
    Menu(7, key);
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
      case '7':
        deleteMenu(key);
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
