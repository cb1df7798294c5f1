// The in-memory picture of the window: 24-bit RGB, one byte each of red,
// green and blue, rows top to bottom. Every drawing operation of the device
// writes here; the window backend only presents it, the headless backend
// writes it out as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Surface {
  int16_t width = 0;
  int16_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes
  bool changed = false;      // set by every pixel write; the window backend clears it when presenting
};

extern Surface SCREEN_SURFACE;

// Colour of freshly exposed window areas (the grey window background).
inline constexpr uint32_t SURFACE_BACKGROUND = 0x808080;

// Resizes the surface to width x height (negative sizes count as 0) and
// fills it with SURFACE_BACKGROUND.
void resizeSurface(int16_t width, int16_t height);

// Pixel as 0xRRGGBB; 0 outside the surface.
uint32_t surfacePixel(int16_t x, int16_t y);
// Sets one pixel to 0xRRGGBB; ignored outside the surface.
void setSurfacePixel(int16_t x, int16_t y, uint32_t rgb);

// Writes the surface as an 8-bit RGB PNG (no time stamp or other varying
// chunk, so the same picture always gives the same bytes). On failure
// returns false with a readable reason in error.
bool writePng(const std::string& path, std::string& error);

// The same PNG bytes in memory, for a caller that writes the file itself.
bool encodePng(std::string& bytes, std::string& error);

// A picture of palette indices (the report pictures draw into one of their
// own): rows of rowBytes bytes, top to bottom, `depth` bits per pixel (1, 2,
// 4 or 8), the leftmost pixel in the high bits; colours as 0xRRGGBB.
struct PalettePicture {
  int16_t width = 0, height = 0;
  int depth = 8;
  std::vector<uint32_t> colours;
  std::vector<uint8_t> rows;
  size_t rowBytes = 0;
};
// Its PNG bytes: a palette PNG with no row filter and run-length
// compression, which costs a small part of what the RGB snapshot does.
bool encodePalettePng(const PalettePicture& picture, std::string& bytes, std::string& error);
