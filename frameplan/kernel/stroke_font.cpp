/*
 * Turns character codes into pen moves and lines on the device, using glyph tables held in global
 * arrays. StrokeFontStart allocates the arrays and fills them through LoadStrokeFontFrom, so it
 * has to run before text can appear. DrawText and StatusLine reduce their input to a baseline and
 * an up direction, and DrawTextAlong does the drawing.
 */
#include "frameplan/kernel/stroke_font.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"

// The four arrays are allocated and released together, so a null GlyphLength stands for all of
// them being absent.
uint8_t* GlyphLength = nullptr;
uint16_t* GlyphStart = nullptr;
uint8_t* GlyphU = nullptr;
uint8_t* GlyphV = nullptr;
int16_t GlyphCount = 0;
int16_t FontCellWidth = 0;
int16_t FontCellHeight = 0;

namespace {
int16_t saturate16(long v) {
  return static_cast<int16_t>(std::clamp<long>(v, std::numeric_limits<int16_t>::min(),
                                               std::numeric_limits<int16_t>::max()));
}
}  // namespace

// Freeing first lets a repeated call reload without leaking. The arrays must start zeroed, because
// the loader takes a nonzero length as a glyph already defined.
void StrokeFontStart() {
  FreeStrokeFont();
  GlyphLength = new uint8_t[256]();
  GlyphStart = new uint16_t[256]();
  GlyphU = new uint8_t[kFontPointSlots]();
  GlyphV = new uint8_t[kFontPointSlots]();
  GlyphCount = 0;
  LoadStrokeFont(GlyphCount, FontCellWidth, FontCellHeight);
}

void FreeStrokeFont() {
  delete[] GlyphLength;
  delete[] GlyphStart;
  delete[] GlyphU;
  delete[] GlyphV;
  GlyphLength = nullptr;
  GlyphStart = nullptr;
  GlyphU = nullptr;
  GlyphV = nullptr;
}

void LoadStrokeFont(int16_t& next, int16_t& cellWidth, int16_t& cellHeight) {
  LoadStrokeFontFrom(BuiltinFont.data(), BuiltinFont.size(), next, cellWidth, cellHeight);
}

void LoadStrokeFontFrom(const uint8_t* table, std::size_t size, int16_t& next,
                        int16_t& cellWidth, int16_t& cellHeight) {
  cellWidth = 70;
  cellHeight = 70;
  // The cell size is set before this test, so the caller gets it even when there are no tables to
  // fill.
  if (GlyphLength == nullptr) return;
  int code = -1;       // glyph being read; points before the first header are ignored
  bool skip = false;   // the code was defined earlier: the first definition wins
  int points = 0;
  int16_t pairs = 0;
  for (std::size_t i = 0; i + 1 < size && pairs < kFontPairLimit; i += 2, ++pairs) {
    const uint8_t a = table[i], b = table[i + 1];
    if (a == 255) break;
    if (b == 255) {
      code = a;
      points = 0;
      // A header without points leaves the length at 0, so a later definition of the same code can
      // still fill it.
      skip = GlyphLength[code] != 0;
      if (!skip) {
        GlyphLength[code] = 0;
        GlyphStart[code] = static_cast<uint16_t>(next);
      }
      continue;
    }
    // A table too big for the point slots or for one glyph's count is cut
    // rather than written past the tables.
    if (code < 0 || skip || next < 0 || next >= kFontPointSlots || points >= 255) continue;
    GlyphU[next] = a;
    GlyphV[next] = b;
    ++points;
    GlyphLength[code] = static_cast<uint8_t>(points);
    ++next;
  }
}

GlyphTable StrokeFontGlyphs() {
  if (GlyphLength == nullptr) StrokeFontStart();
  return GlyphTable{GlyphLength, GlyphStart, GlyphU, GlyphV};
}

void DrawTextAlong(std::string_view text, int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                   int16_t xu, int16_t yu) {
  if (x1 == x0 && y1 == y0 && xu == x0 && yu == y0) return;
  if (GlyphLength == nullptr) return;
  const long n = static_cast<long>(std::min<std::size_t>(text.size(), 255));
  if (n == 0) return;
  const long dx = long{x1} - x0, dy = long{y1} - y0;
  const long ux = long{xu} - x0, uy = long{yu} - y0;
  const float fx = static_cast<float>(dx) / static_cast<float>(n);
  const float fy = static_cast<float>(dy) / static_cast<float>(n);
  // Glyphs are scaled by the truncated step, while positions use the fractional one: 100 pixels
  // over 8 characters gives sx 12 but starts at 0, 12, 25, 38.
  const long sx = dx / n, sy = dy / n;
  // Cells under 3 pixels along the baseline or in height become one dot per character.
  const bool tooSmall = (std::labs(sx) < 3 && std::labs(sy) < 3) || (std::labs(ux) < 3 && std::labs(uy) < 3);
  const GlyphTable font{GlyphLength, GlyphStart, GlyphU, GlyphV};
  long X = x0, Y = y0;
  for (long i = 1; i <= n; ++i) {
    if (tooSmall) {
      DEV_MOVETO(saturate16(X), saturate16(Y));
      DEV_LINETO(saturate16(X), saturate16(Y));
    } else {
      const uint8_t c = static_cast<uint8_t>(text[static_cast<std::size_t>(i - 1)]);
      const int len = GlyphLength[c];
      for (int k = 0; k < len; ++k) {
        const GlyphPoint g = glyphPoint(font, c, k);
        const long u = g.u, v = g.v;
        // u runs along the baseline and v towards the cell top, both in 70ths. With sx 8, uy -14
        // and the other two 0, point (35, 70) lands 4 right of and 14 above the character's
        // origin.
        const int16_t px = saturate16(X + (v * ux + u * sx) / 70);
        const int16_t py = saturate16(Y + (v * uy + u * sy) / 70);
        if (g.down)
          DEV_LINETO(px, py);
        else
          DEV_MOVETO(px, py);
      }
    }
    // Evaluated in the wider format, rounded to the nearest pixel (ties to even).
    X = std::lrint(static_cast<long double>(x0) + static_cast<long double>(i) * fx);
    Y = std::lrint(static_cast<long double>(y0) + static_cast<long double>(i) * fy);
  }
}

void DrawText(std::string_view text, int16_t x, int16_t y, int16_t height, int16_t width) {
  if (text.empty()) return;
  const long len = static_cast<long>(std::min<std::size_t>(text.size(), 255));
  // The baseline is width times the characters kept, so the step comes out as exactly width unless
  // the end saturates.
  DrawTextAlong(text, x, y, saturate16(x + long{width} * len), y, x, saturate16(long{y} - height));
}

void StatusLine(int16_t line, std::string_view text) {
  if (line == 0) ClearStatusArea();
  RememberStatusLine(line, text);
  DEV_SETCOLOR(TextColour);
  DEV_SETVIEW(0, StatusTop, ScreenWidth, ScreenHeight);
  DrawText(text, 1, saturate16(long{line} * (LineHeight + 1) + LineHeight), CharHeight, CharWidth);
  SelectViewInterior();
}
