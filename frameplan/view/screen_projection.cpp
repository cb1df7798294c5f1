#include "frameplan/view/screen_projection.h"

#include <cmath>
#include <cstdint>

#include "frameplan/kernel/drawing_state.h"
#include "frameplan/view/view_transform.h"

namespace {

using Wide = long double;

// The pixel offset of ProjectToScreen: rounded to nearest, ties to even
// (rint rounds as nearbyint does), limited to 100000 pixels, added to the
// centre pixel and saturated.
inline int16_t offsetPixel(int16_t centre, Wide q, int sign) {
  if (std::isnan(q)) q = 0;
  Wide r = std::rint(q);
  if (r > 100000) r = 100000;
  if (r < -100000) r = -100000;
  const long v = centre + sign * static_cast<long>(r);
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

}  // namespace

void ProjectToScreenQuick(float x, float y, float z, int16_t& sx, int16_t& sy) {
  const double(*r)[3] = ViewRotation;
  const float u = static_cast<float>(static_cast<Wide>(r[0][0]) * x + static_cast<Wide>(r[0][1]) * y +
                                     static_cast<Wide>(r[0][2]) * z);
  const float v = static_cast<float>(static_cast<Wide>(r[1][0]) * x + static_cast<Wide>(r[1][1]) * y +
                                     static_cast<Wide>(r[1][2]) * z);
  sx = offsetPixel(ViewCentreX, (static_cast<Wide>(u) - ViewCentreU) / ViewScaleX, 1);
  sy = offsetPixel(ViewCentreY, (static_cast<Wide>(v) - ViewCentreV) / ViewScaleY, -1);
}
