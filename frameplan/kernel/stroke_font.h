// The built-in stroke font and all text output of frameplan: every letter on
// the screen is drawn as strokes with DEV_MOVETO/DEV_LINETO.
//
// Font table stored form: consecutive byte pairs. (c, 255) starts the glyph of
// CP866 code c; each following pair is one point (u byte, v byte):
//   u byte 0..128   pen down, u = byte
//   u byte 129..254 pen up,   u = 256 - byte
//   v byte 0..128 is v, 129..255 is byte - 256
// A pair with first byte 255 ends the table. Cell: 70 units wide, 70 high.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frameplan/common/stroke_glyphs.h"

inline constexpr std::size_t kFontTableSize = 2540;
inline constexpr int16_t kFontPairLimit = 1269;  // pairs read at most
inline constexpr int16_t kFontPointSlots = 4001;

// The built-in font in stored form.
extern const std::array<uint8_t, kFontTableSize> BuiltinFont;

// Font tables, indexed by character code; allocated by StrokeFontStart.
extern uint8_t* GlyphLength;   // [256] points of the glyph, 0 = none
extern uint16_t* GlyphStart;   // [256] first point in GlyphU/GlyphV
extern uint8_t* GlyphU;        // [4001] first byte of each point, as stored
extern uint8_t* GlyphV;        // [4001] second byte of each point, as stored
extern int16_t GlyphCount;     // next free point
extern int16_t FontCellWidth;  // 70 after loading
extern int16_t FontCellHeight; // 70 after loading

// Allocates the tables, clears them and loads the built-in font.
void StrokeFontStart();
// The tables as the figures' readers take them (loaded first when needed).
GlyphTable StrokeFontGlyphs();
// Reads the built-in font, appending points at next (advanced).
void LoadStrokeFont(int16_t& next, int16_t& cellWidth, int16_t& cellHeight);
// The same for any table in stored form of `size` bytes.
void LoadStrokeFontFrom(const uint8_t* table, std::size_t size, int16_t& next,
                        int16_t& cellWidth, int16_t& cellHeight);
// Releases the tables; text drawn afterwards draws nothing.
void FreeStrokeFont();

// Draws text (CP866, up to 255 characters) along the baseline (x0,y0)-(x1,y1)
// with (xu,yu) the top of the first character's cell.
void DrawTextAlong(std::string_view text, int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                   int16_t xu, int16_t yu);
// Horizontal text with its baseline starting at (x, y).
void DrawText(std::string_view text, int16_t x, int16_t y, int16_t height, int16_t width);
// Writes text on status line 0..3; line 0 clears the status area first.
void StatusLine(int16_t line, std::string_view text);
