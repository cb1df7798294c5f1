// Writing a picture as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>
#include <string>

// rgb: height rows of width * 3 bytes, top row first.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error);
