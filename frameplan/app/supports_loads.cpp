#include "frameplan/app/supports_loads.h"

#include <string>

#include "frameplan/app/load_cases.h"
#include "frameplan/app/member_load_input.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/scheme_editing.h"
#include "frameplan/app/scheme_input.h"
#include "frameplan/common/cp866.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/app/session.h"

namespace {

using Wide = long double;

// Values remembered while the scheme menu runs.
int16_t rememberedDirection = 0;
float loadX = 0, loadY = 0, loadM = 0;
float loadW = 0;

float& loadEntry(int16_t p, int d) { return nodalLoadRef(p, d); }

// Picks a node for the prompt; returns the node number, or a value below 1
// when the pick ended without one. A number that names no node is refused
// and asked again.
int16_t pickNode(const std::string& prompt) {
  for (;;) {
    StatusLine(0, prompt);
    int16_t result = 0;
    float x = 0, y = 0, z = 0;
    uint8_t key = 0;
    pickFor(PickFor::node);
    pick(result, x, y, z, key);
    if (result < 1) return result;
    if (existingNode(result)) return result;
  }
}

const std::string& fullSupportsText() {
  static const std::string t(std::string("Опор уже "_cp) + std::to_string(kCapacity.supports) +
                             std::string(" - больше нельзя, опора не добавлена"_cp));
  return t;
}

void nodalLoads() {
  int16_t r = 0;
  InputReal(std::string("Нагрузка по X ="_cp), loadX, r);
  if (r < 0) return;
  InputReal(std::string("Нагрузка по Y ="_cp), loadY, r);
  if (r < 0) return;
  InputReal(std::string("Момент Mz ="_cp), loadM, r);
  if (r < 0) return;
  for (;;) {
    const int16_t p = pickNode(std::string("Узел - Q :"_cp));
    if (p < 1) return;
    setNodalLoad(p, loadX, loadY, loadM);
    showNode(p);
  }
}

// The distributed load; false when the load menu is to be left for the
// scheme menu, true to show the load menu again.
bool distributedLoad() {
  int16_t r = 0;
  InputReal(std::string("Распределенная нагрузка на цепочку узлов (влево) ="_cp), loadW, r);
  if (r < 0) return false;
  int16_t a = pickNode(std::string("Первый узел - Q :"_cp));
  if (a < 1) return false;
  for (;;) {
    const int16_t b = pickNode(std::string("Узел - Q :"_cp));
    if (b < 1) return true;
    const int32_t e = addDistributedSegment(a, b, loadW);
    if (e > 0) showElement(static_cast<int16_t>(e));
    showNode(a);
    showNode(b);
    a = b;
  }
}

}  // namespace

void distributedSegmentLoad(float w, float xa, float ya, float xb, float yb, float& fx,
                            float& fy) {
  const Wide W = w;
  fx = static_cast<float>(-W * (static_cast<Wide>(yb) - ya) / 2);
  fy = static_cast<float>(W * (static_cast<Wide>(xb) - xa) / 2);
}

int32_t barJoining(int16_t a, int16_t b, bool& forward) {
  forward = true;
  if (a == b) return 0;
  for (int32_t e = 1; e <= session.scheme.elementCount(); ++e) {
    const Element& el = session.scheme.element(e);
    const int32_t i = refNode(el.start), j = refNode(el.end);
    if (i == a && j == b) return e;
    if (i == b && j == a) {
      forward = false;
      return e;
    }
  }
  return 0;
}

int32_t addDistributedSegment(int16_t a, int16_t b, float w) {
  bool forward = true;
  if (const int32_t e = barJoining(a, b, forward); e > 0) {
    // w acts to the left of the way from a to b; the bar's y axis is the
    // left of its own way from start to end.
    const float qy = forward ? w : -w;
    addMemberLoad(session.scheme, shownCase(), e, 0, qy, 0, qy);
    return e;
  }
  float fx = 0, fy = 0;
  distributedSegmentLoad(w, session.scheme.node(a).x, session.scheme.node(a).y, session.scheme.node(b).x, session.scheme.node(b).y, fx,
                         fy);
  for (int16_t p : {a, b}) {
    loadEntry(p, 1) = static_cast<float>(static_cast<Wide>(loadEntry(p, 1)) + fx);
    loadEntry(p, 2) = static_cast<float>(static_cast<Wide>(loadEntry(p, 2)) + fy);
  }
  return 0;
}

void setNodalLoad(int16_t p, float px, float py, float mz) {
  loadEntry(p, 1) = px;
  loadEntry(p, 2) = py;
  loadEntry(p, 3) = mz;
}

bool addSupport(int16_t node, int16_t direction) {
  // A direction already held would be a second record of the same support.
  if (direction >= 1 && direction <= 3 && supportRecordOf(session.scheme, node, direction) > 0) {
    static constexpr std::string_view kDirection[3] = {"по X"_cp, "по Y"_cp, "по углу поворота"_cp};
    refuseInput(std::string("Узел "_cp) + std::to_string(node) + std::string(" уже закреплен "_cp) +
                std::string(kDirection[direction - 1]) + std::string(" - опора не добавлена"_cp));
    return false;
  }
  if (!addSupport(session.scheme, node, direction)) {
    refuseInput(fullSupportsText());
    return false;
  }
  // A support entered here is a plain, unmoved one, without a reaction yet.
  showSupport(static_cast<int16_t>(session.scheme.supportCount()));
  return true;
}

bool addFixedBase(int16_t node) {
  int16_t missing[3] = {};
  int32_t count = 0;
  for (int16_t d = 1; d <= 3; ++d)
    if (supportRecordOf(session.scheme, node, d) == 0) missing[count++] = d;
  if (count == 0) {
    refuseInput(std::string("Узел "_cp) + std::to_string(node) +
                std::string(" уже закреплен по X, по Y и по углу поворота - опора не добавлена"_cp));
    return false;
  }
  // All or nothing: half a fixed base would be a different support.
  if (session.scheme.supportCount() + count > kCapacity.supports) {
    refuseInput(fullSupportsText());
    return false;
  }
  for (int32_t i = 0; i < count; ++i) addSupport(node, missing[i]);
  return true;
}

void resetSupportLoadInputs() {
  rememberedDirection = 0;
  loadX = loadY = loadM = 0;
  loadW = 0;
  resetMemberLoadInputs();
}

void supportInput() {
  for (;;) {
    const int16_t node = pickNode(std::string("Опора. Узел - Q :"_cp));
    if (node < 1) return;
    // A full table is refused before the direction is asked for.
    if (session.scheme.supportCount() >= kCapacity.supports) {
      refuseInput(fullSupportsText());
      return;
    }
    if (rememberedDirection < 1 || rememberedDirection > 4) rememberedDirection = 1;
    int16_t r = 0;
    InputInt(std::string("Опора. 1 - по X, 2 - по Y, 3 - по углу поворота, 4 - заделка :"_cp),
             rememberedDirection, r);
    if (r < 0 || rememberedDirection < 1 || rememberedDirection > 4) return;
    if (rememberedDirection == 4 ? !addFixedBase(node) : !addSupport(node, rememberedDirection)) return;
  }
}

void loadMenu(uint8_t& key) {
  for (;;) {
    MenuSetItem(0, std::string("Нагрузки"_cp));
    MenuSetItem(1, std::string("В узлах"_cp));
    MenuSetItem(2, std::string("Распределенная"_cp));
    MenuSetItem(3, std::string("На стержни"_cp));
    MenuSetItem(4, std::string("Таблица нагрузок на стержни"_cp));
    MenuSetItem(5, std::string("Загружения"_cp));
    Menu(5, key);
    if (key == '1') {
      nodalLoads();
    } else if (key == '2') {
      if (!distributedLoad()) {
        key = 27;  // back to the scheme menu
        return;
      }
    } else if (key == '3') {
      barLoadInput();
    } else if (key == '4') {
      memberLoadTable();
    } else if (key == '5') {
      loadCaseMenu(key);
    } else {
      return;
    }
  }
}
