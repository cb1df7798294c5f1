#include "frameplan/app/scheme_input.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "frameplan/app/results_display.h"
#include "frameplan/app/scheme_drawing.h"
#include "frameplan/app/scheme_editing.h"
#include "frameplan/app/supports_loads.h"
#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/app/session.h"
#include "frameplan/view/point_input.h"
#include "frameplan/view/view_transform.h"

namespace {

using Wide = long double;
constexpr Wide kPi = std::numbers::pi_v<long double>;

// Section values typed in the scheme menu, remembered while it runs.
struct SectionInputs {
  float barA, barI;
  float tubeD, tubeDInner;
  float solidH, solidB;
  float beamH, beamT, beamTop, beamBottom;
  float boxH, boxB, boxTv, boxTh;
};
SectionInputs inputs{};

// Asks the values in turn; false as soon as one is cancelled.
bool askValues(std::initializer_list<std::pair<std::string_view, float*>> prompts) {
  for (const auto& [prompt, value] : prompts) {
    int16_t result = 0;
    InputReal(std::string(prompt), *value, result);
    if (result < 0) return false;
  }
  return true;
}

bool askHinge() {
  StatusLine(0, std::string("Вставить шарнир в начале элемента? (Y/N)"_cp));
  StatusLine(1, std::string("(Шарнир можно вставлять, только если элемент "_cp));
  StatusLine(2, std::string("будет присоединяться к другому элементу) "_cp));
  const uint8_t k = readWholeKey();
  return k == 'Y' || k == 'y';
}

// '2'..'6' of the scheme menu: the section values, then the chain of bars.
void sectionBars(uint8_t item) {
  SectionInputs& v = inputs;
  SectionValues s{};
  bool hinge = false;
  switch (item) {
    case '2':
      if (!askValues({{"Стержень. Площадь сечения ="_cp, &v.barA},
                      {"Стержень. Момент инерции ="_cp, &v.barI}}))
        return;
      s = {v.barA, v.barI};
      hinge = askHinge();
      break;
    case '3':
      if (!askValues({{"Стержень-труба. Наружный диаметр ="_cp, &v.tubeD},
                      {"Стержень-труба. Внутренний диаметр ="_cp, &v.tubeDInner}}))
        return;
      s = tubeSection(v.tubeD, v.tubeDInner);
      break;
    case '4':
      if (!askValues({{"Стержень-брус. Высота сечения ="_cp, &v.solidH},
                      {"Стержень-брус. Ширина сечения ="_cp, &v.solidB}}))
        return;
      s = solidSection(v.solidH, v.solidB);
      break;
    case '5':
      if (!askValues({{"Стержень-балка. Высота сечения ="_cp, &v.beamH},
                      {"Стержень-балка. Толщина стенки ="_cp, &v.beamT},
                      {"Стержень-балка. Площадь сечения верхнего пояса ="_cp, &v.beamTop},
                      {"Стержень-балка. Площадь сечения нижнего пояса ="_cp, &v.beamBottom}}))
        return;
      s = beamSection(v.beamH, v.beamT, v.beamTop, v.beamBottom);
      if (!(s.area > 0)) return;
      break;
    case '6':
      if (!askValues({{"Стержень-короб. Высота сечения ="_cp, &v.boxH},
                      {"Стержень-короб. Ширина сечения ="_cp, &v.boxB},
                      {"Стержень-короб. Толщина вертикальных стенок ="_cp, &v.boxTv},
                      {"Стержень-короб. Толщина горизонтальных стенок ="_cp, &v.boxTh}}))
        return;
      s = boxSection(v.boxH, v.boxB, v.boxTv, v.boxTh);
      if (!(s.area > 0)) return;
      break;
    default:
      return;
  }
  barChain(s.area, s.inertia, hinge);
}

void nodeInput() {
  for (;;) {
    StatusLine(0, std::string("Укажите узел  (G,K - координаты)"_cp));
    int16_t result = 0;
    float x = 0, y = 0, z = 0;
    uint8_t key = 0;
    pick(result, x, y, z, key);
    if (result == -1) return;
    if (!addNode(x, y)) return;
  }
}

Wide sq(Wide a) { return a * a; }

// View-plane projection of node n.
void projectNode(int16_t n, Wide& u, Wide& v) {
  float pu = 0, pv = 0;
  ViewProject(session.scheme.node(n).x, session.scheme.node(n).y, 0.0f, pu, pv);
  u = pu;
  v = pv;
}

// Squared view-plane distance from (u, v) to node 1: the bar every
// candidate of the pick has to clear.
Wide nodeOneDistance(Wide u, Wide v) {
  Wide nu = 0, nv = 0;
  projectNode(1, nu, nv);
  return sq(u - nu) + sq(v - nv);
}

}  // namespace

SectionValues tubeSection(float outerD, float innerD) {
  const Wide D = outerD, d = innerD;
  const Wide a = kPi * std::fabs(D * D - d * d) / 4;
  // Bending inertia of the ring about a diameter (half its polar moment).
  const Wide i = kPi * std::fabs(D * D * D * D - d * d * d * d) / 64;
  return {static_cast<float>(a), static_cast<float>(i)};
}

SectionValues solidSection(float height, float width) {
  const Wide h = height, b = width;
  const Wide a = h * b;
  return {static_cast<float>(a), static_cast<float>(h * (h * a) / 12)};
}

SectionValues beamSection(float height, float web, float topFlange, float bottomFlange) {
  const Wide h = height, t = web, at = topFlange, ab = bottomFlange;
  const Wide a = ab + at + h * t;
  if (!(a > 0)) return {static_cast<float>(a), 0.0f};
  const Wide c = h * (at + h * t / 2) / a;  // centroid above the bottom edge
  const Wide i = h * h * (at + h * t / 3) - a * c * c;
  return {static_cast<float>(a), static_cast<float>(i)};
}

SectionValues boxSection(float height, float width, float verticalWall, float horizontalWall) {
  const Wide h = height, b = width, tv = verticalWall, th = horizontalWall;
  const Wide a = 2 * (tv * h + th * b);
  const Wide i = h * h * (th * b / 2 + tv * h / 6);
  return {static_cast<float>(a), static_cast<float>(i)};
}

uint8_t readWholeKey() {
  const uint8_t key = DEV_READCMD();
  if (key == 0) DEV_READKEY();
  return key;
}

void showNode(int16_t p) {
  DEV_SETCOLOR(15);
  drawNode(p);
}

void showSupport(int16_t s) {
  DEV_SETCOLOR(15);
  drawSupport(s);
}

void showElement(int16_t e) {
  DEV_SETCOLOR(15);
  drawElement(e);
}

void refuseInput(const std::string& text) {
  StatusLine(0, text);
  StatusLine(1, std::string("Нажмите любую клавишу"_cp));
  readWholeKey();
}

bool existingNode(int16_t n) {
  if (n >= 1 && n <= session.scheme.nodeCount()) return true;
  refuseInput(std::string("Нет узла с номером "_cp) + std::to_string(n));
  return false;
}

bool addNode(float X, float Y) {
  if (!addNode(session.scheme, X, Y)) {
    refuseInput(std::string("Узлов уже "_cp) + std::to_string(kCapacity.nodes) +
                std::string(" - больше нельзя, узел не добавлен"_cp));
    return false;
  }
  // A new node has no loads and no results yet.
  const int16_t p = static_cast<int16_t>(session.scheme.nodeCount());
  showNode(p);
  return true;
}

namespace {
void refuseFullElements() {
  refuseInput(std::string("Элементов уже "_cp) + std::to_string(kCapacity.elements) +
              std::string(" - больше нельзя, стержень не добавлен"_cp));
}
}  // namespace

bool addElement(int16_t start, int16_t end, float A, float I) {
  if (!addElement(session.scheme, start, end, A, I)) {
    refuseFullElements();
    return false;
  }
  drawElement(static_cast<int16_t>(session.scheme.elementCount()));
  return true;
}

int16_t nearestNode(float u, float v) {
  if (session.scheme.nodeCount() < 1) return 0;
  Wide best = nodeOneDistance(u, v);
  int16_t found = 0;
  for (int16_t i = 1; i <= session.scheme.nodeCount(); ++i) {
    Wide nu = 0, nv = 0;
    projectNode(i, nu, nv);
    const Wide d = sq(u - nu) + sq(v - nv);
    if (d <= best) {
      found = i;
      best = d;
    }
  }
  return found;
}

int16_t nearestElement(float u, float v) {
  if (session.scheme.nodeCount() < 1) return 0;
  Wide best = nodeOneDistance(u, v);
  int16_t found = 0;
  const Wide pu = u, pv = v;
  for (int16_t e = 1; e <= session.scheme.elementCount(); ++e) {
    const int16_t n1 = refNode(session.scheme.element(e).start), n2 = refNode(session.scheme.element(e).end);
    if (n1 < 1 || n1 > session.scheme.nodeCount() || n2 < 1 || n2 > session.scheme.nodeCount()) continue;
    Wide au = 0, av = 0, bu = 0, bv = 0;
    projectNode(n1, au, av);
    projectNode(n2, bu, bv);
    const Wide dA = sq(pu - au) + sq(pv - av);
    const Wide dB = sq(pu - bu) + sq(pv - bv);
    Wide c = dA;
    const Wide len = std::sqrt(sq(bu - au) + sq(bv - av));
    if (len > 0) {
      const Wide ux = (bu - au) / len, uy = (bv - av) / len;
      c = sq((pu - au) * uy - (pv - av) * ux);  // squared distance to the line AB
      if ((pu - au) * ux + (pv - av) * uy < 0 || (pu - bu) * ux + (pv - bv) * uy > 0) c = dA;
    }
    if (dB < c) c = dB;
    if (c <= best) {
      found = e;
      best = c;
    }
  }
  return found;
}

namespace {
bool pickHelpSaid = false;  // pickFor was called for the next pick
}  // namespace

void pickFor(PickFor what) {
  pickHelpSaid = true;
  switch (what) {
    case PickFor::point:
      PointHelp[0] = "Пробел-позиция, E-узел сетки, K-координаты, D-смещение"_cp;
      PointHelp[1] = "Q-ближайший узел, Enter-конец, Esc-отмена"_cp;
      break;
    case PickFor::chainNode:
      PointHelp[0] = "( Q - существующий, Пробел - создать новый)"_cp;
      PointHelp[1] = "E-узел сетки, K-координаты, D-смещение, Enter-конец"_cp;
      break;
    case PickFor::node:
      PointHelp[0] = "Q-ближайший узел"_cp;
      PointHelp[1] = "Enter-конец, Esc-отмена"_cp;
      break;
    case PickFor::element:
      PointHelp[0] = "H-ближайший стержень"_cp;
      PointHelp[1] = "Enter-конец, Esc-отмена"_cp;
      break;
    case PickFor::nodeOrElement:
      PointHelp[0] = "Q-ближайший узел, H-ближайший стержень"_cp;
      PointHelp[1] = "Enter-конец, Esc-отмена"_cp;
      break;
    case PickFor::nodeQuery:
      PointHelp[0] = "Q, левая кнопка мыши - ближайший узел"_cp;
      PointHelp[1] = "Пробел, Enter - конец, Esc - отмена"_cp;
      break;
    case PickFor::elementQuery:
      PointHelp[0] = "H, левая кнопка мыши - ближайший стержень"_cp;
      PointHelp[1] = "Пробел, Enter - конец, Esc - отмена"_cp;
      break;
  }
}

void pick(int16_t& result, float& X, float& Y, float& Z, uint8_t& key) {
  // Without a word from the caller, a point is asked for; the word holds
  // for this pick only.
  if (!pickHelpSaid) pickFor(PickFor::point);
  pickHelpSaid = false;
  result = -1;
  // The point input starts its cursor at LastPoint and hands the point back
  // there, so the next input starts where this one ended.
  float x = LastPoint[0], y = LastPoint[1], z = LastPoint[2];
  int32_t status = PointFinished;
  PointInput(key, x, y, z, status);
  if (status >= 0) result = 0;
  X = x;
  Y = y;
  Z = z;

  float pu = 0, pv = 0;
  ViewProject(x, y, z, pu, pv);
  switch (key) {
    case ' ':
      result = 0;
      break;
    case 'K':
    case 'k':
      // The point input has asked X and Y; a plane frame needs no more.
      result = 0;
      break;
    case 'G':
    case 'g': {
      result = 0;
      int16_t r = 0;
      InputReal(std::string("X = "), X, r);
      InputReal(std::string("Y = "), Y, r);
      InputReal(std::string("Z = "), Z, r);
      break;
    }
    case 'Q':
    case 'q': {
      const int16_t n = nearestNode(pu, pv);
      if (n > 0) {
        result = n;
        X = session.scheme.node(n).x;
        Y = session.scheme.node(n).y;
        Z = 0;
      }
      break;
    }
    case 'H':
    case 'h': {
      const int16_t e = nearestElement(pu, pv);
      if (e > 0) result = e;
      break;
    }
    default:
      break;
  }
  LastPoint[0] = X;
  LastPoint[1] = Y;
  LastPoint[2] = Z;
  ViewProject(X, Y, Z, LastPointU, LastPointV);
}

void barChain(float A, float I, bool hinge) {
  // The section every bar of the call gets, under the prompts (the shapes
  // compute it from their dimensions).
  const std::string section = std::string("Площадь сечения A = "_cp) + scaleText(A, 0, 2) +
                              std::string(", момент инерции I = "_cp) + scaleText(I, 0, 2);
  for (;;) {
    // With the element table full no bar can be made: refuse before the
    // first node is asked for, so that no stray start node is left behind.
    if (session.scheme.elementCount() >= kCapacity.elements) {
      refuseFullElements();
      return;
    }
    StatusLine(0, std::string("Стержень. Узел 1 ( Q - существующий, Пробел - создать новый) :"_cp));
    StatusLine(3, section);
    int16_t result = 0;
    float x = 0, y = 0, z = 0;
    uint8_t key = 0;
    pick(result, x, y, z, key);
    if (result == -1) return;
    int16_t a = result;
    if (result == 0) {
      if (!addNode(x, y)) return;
      a = session.scheme.nodeCount();
    } else if (!existingNode(result)) {
      continue;
    }
    if (hinge) a = static_cast<int16_t>(-a);
    // The prompt for the next node; shown again after a refusal, whose
    // message has taken the status lines.
    bool chainStarted = false;
    const auto promptNext = [&chainStarted, &section] {
      if (!chainStarted) {
        StatusLine(0, std::string("Стержень. Узел 2 ( Q - существующий, Пробел - создать новый) :"_cp));
      } else {
        // The point input writes "( Q - существующий, Пробел - создать
        // новый)" on line 1 as its key help.
        StatusLine(0, std::string("Продолжение цепочки стержней. Следующий узел :"_cp));
        pickFor(PickFor::chainNode);
      }
      StatusLine(3, section);
    };
    for (;;) {
      promptNext();
      pick(result, x, y, z, key);
      if (result == -1) break;
      // Refuse before a new end node is made, so that a full element table
      // leaves no stray node behind.
      if (session.scheme.elementCount() >= kCapacity.elements) {
        refuseFullElements();
        return;
      }
      int16_t b = result;
      if (result == 0) {
        if (!addNode(x, y)) return;
        b = session.scheme.nodeCount();
      } else if (!existingNode(result)) {
        continue;
      } else if (result == refNode(a)) {
        // A bar from a node to itself has no length; the chain goes on.
        refuseInput(std::string("Стержень из узла в тот же узел - не добавлен"_cp));
        continue;
      }
      if (!addElement(a, b, A, I)) return;
      a = b;
      chainStarted = true;
    }
    if (a < 0) return;
  }
}

void schemeMenu(uint8_t& key) {
  // The remembered values start at zero on every visit.
  inputs = SectionInputs{};
  resetSupportLoadInputs();
  for (;;) {
    MenuSetItem(0, std::string("Задание схемы"_cp));
    MenuSetItem(1, std::string("Узел"_cp));
    MenuSetItem(2, std::string("Стержень(шарнир)"_cp));
    MenuSetItem(3, std::string("Труба"_cp));
    MenuSetItem(4, std::string("Брус"_cp));
    MenuSetItem(5, std::string("Балка"_cp));
    MenuSetItem(6, std::string("Короб"_cp));
    MenuSetItem(7, std::string("Опоры"_cp));
    MenuSetItem(8, std::string("Нагрузки"_cp));
    MenuSetItem(9, std::string("Редактировать"_cp));
    Menu(9, key);
    switch (key) {
      case '1':
        nodeInput();
        break;
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
        sectionBars(key);
        break;
      case '7':
        supportInput();
        break;
      case '8':
        loadMenu(key);
        if (key != 13 && key != 27 && key != '[' && key != ']') return;
        break;
      case '9':
        schemeEditing(key);
        break;
      default:
        return;
    }
  }
}
