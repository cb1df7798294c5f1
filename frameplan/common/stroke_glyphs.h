// The points of the stroke font's glyphs, read from its tables in one
// place for every text the program draws: the status lines and menus in
// pixels, the labels of the drawing in world units.
#pragma once

#include <cstdint>

// The stroke font in table form (the kernel loads it): per CP866 code the
// point count and first point; per point the two stored bytes
//   u byte 0..128 pen down at u, 129..254 pen up at 256 - byte;
//   v byte 0..128 is v, 129..255 is byte - 256; the cell is 70 x 70.
struct GlyphTable {
  const uint8_t* length = nullptr;
  const uint16_t* start = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
};

// One point of a glyph on the 70-unit cell.
struct GlyphPoint {
  int u, v;
  bool down;
};
inline GlyphPoint glyphPoint(const GlyphTable& font, uint8_t code, int k) {
  const uint8_t ub = font.u[font.start[code] + k], vb = font.v[font.start[code] + k];
  const bool down = ub <= 128;
  return {down ? ub : 256 - ub, vb <= 128 ? int{vb} : int{vb} - 256, down};
}
