// Writing a picture as an 8-bit RGB PNG file, through houseview's writer
// (file_out.h): the file is replaced only by a complete picture, a failed or
// interrupted write leaves the earlier file as it was, and a device, a FIFO
// or an open standard output named as the output is written, never
// replaced or removed.
#pragma once

#include <cstdint>
#include <string>

// rgb: height rows of width * 3 bytes, top row first.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgb, std::string& error);
