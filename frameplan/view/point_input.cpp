#include "frameplan/view/point_input.h"

#include <cmath>
#include <string>

#include "frameplan/common/cp866.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/kernel/stroke_font.h"
#include "frameplan/view/cursor_grid.h"

std::string PointHelp[2];

void ResetPointHelp() {
  PointHelp[0] = "Пробел-позиция, E-узел сетки, K-координаты, D-смещение"_cp;
  PointHelp[1] = "Enter-конец, Esc-отмена"_cp;
}

PointXYZ PreviousPoint{0, 0, 0};
PointXYZ TypedPoint{0, 0, 0};
OffsetXYZ TypedOffset{0, 0, 0};

namespace {

// Nearest multiple of g, halves to even. A negative step gives the same
// lattice as its magnitude; a zero (or not finite) step leaves the value as
// it is instead of dividing by zero.
float snapToGrid(float v, float g) {
  if (!std::isfinite(g) || g == 0) return v;
  long double q = std::nearbyint(static_cast<long double>(v) / g);
  return static_cast<float>(q * g) + 0.0f;  // + 0 turns -0 into 0
}

void askReal(const char* prompt, float& value) {
  int16_t result;  // a cancelled or empty answer keeps the value shown
  InputReal(std::string(prompt), value, result);
}

}  // namespace

void InitPointInput() {
  PreviousPoint = {0, 0, 0};
  TypedPoint = {0, 0, 0};
  TypedOffset = {0, 0, 0};
  ResetPointHelp();
}

void PointInput(uint8_t& key, float& X, float& Y, float& Z, int32_t& status) {
  if (PointHelp[0].empty() && PointHelp[1].empty()) ResetPointHelp();
  StatusLine(1, PointHelp[0]);
  StatusLine(2, PointHelp[1]);
  status = PointFinished;

  float x = X, y = Y, z = Z;
  GetPoint(x, y, z, key);
  PointXYZ p{x, y, z};

  uint8_t k = key;
  if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 'a' + 'A');
  switch (k) {
    case 27:
    case '[':
      status = PointCancelled;
      break;
    case 13:
    case ']':
      status = PointFinished;
      break;
    case ' ':
      status = PointGiven;
      break;
    case 'E':
      p = {snapToGrid(x, GridStep), snapToGrid(y, GridStep), snapToGrid(z, GridStep)};
      status = PointGiven;
      break;
    case 'K':
    case 'G':
      askReal("X=", TypedPoint.X);
      askReal("Y=", TypedPoint.Y);
      if (k == 'G') {
        askReal("Z=", TypedPoint.Z);
        p = TypedPoint;
      } else {
        p = {TypedPoint.X, TypedPoint.Y, z};
      }
      status = PointGiven;
      break;
    case 'D':
    case 'O':
      askReal("DX=", TypedOffset.DX);
      askReal("DY=", TypedOffset.DY);
      if (k == 'O')
        askReal("DZ=", TypedOffset.DZ);
      else
        TypedOffset.DZ = 0;
      p = {PreviousPoint.X + TypedOffset.DX, PreviousPoint.Y + TypedOffset.DY,
           PreviousPoint.Z + TypedOffset.DZ};
      status = PointGiven;
      break;
    default:  // the object snaps and every other key: no point
      status = PointFinished;
      break;
  }

  X = p.X;
  Y = p.Y;
  Z = p.Z;
  if (status >= 0) PreviousPoint = p;
}
