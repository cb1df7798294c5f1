// The size of a picture given on the command line (--size WxH).
#pragma once

#include <string>

constexpr int kMaxPictureSide = 4096;

// "WxH" (or "WXH") with both sides whole numbers from 1 to kMaxPictureSide
// pixels; `tooLarge` tells a well-formed size with a side beyond that from a
// malformed one.
bool parsePictureSize(const std::string& s, int& w, int& h, bool& tooLarge);
