// Real48: the six-byte real of every stiffness-matrix entry, in memory and in
// MAT.TMP. Byte 0 is the exponent (bias 129, 0 means zero), bytes 1-4 the low
// 32 fraction bits, byte 5 the high 7 fraction bits and the sign in bit 7.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the wider arithmetic needs the x87 80-bit long double");

struct Real48 {
  uint8_t b[6];
};

inline constexpr Real48 kReal48Zero{{0, 0, 0, 0, 0, 0}};

// Exact: a Real48 has 40 significant bits and a smaller exponent range than a double.
inline double real48ToDouble(Real48 r) {
  if (r.b[0] == 0) return 0.0;
  uint64_t frac = static_cast<uint64_t>(r.b[1]) | static_cast<uint64_t>(r.b[2]) << 8 |
                  static_cast<uint64_t>(r.b[3]) << 16 | static_cast<uint64_t>(r.b[4]) << 24 |
                  static_cast<uint64_t>(r.b[5] & 0x7F) << 32;
  uint64_t bits = static_cast<uint64_t>(r.b[5] >> 7) << 63 |
                  static_cast<uint64_t>(r.b[0] - 129 + 1023) << 52 | frac << 13;
  return std::bit_cast<double>(bits);
}

// The same read straight from six stored bytes, which must be followed by two
// more readable ones (the store keeps that slack after its last entry).
inline double real48ValueAt(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  const uint64_t exponent = w & 0xFF;
  if (exponent == 0) return 0.0;
  const uint64_t bits = (w >> 47 & 1) << 63 | (exponent - 129 + 1023) << 52 | (w >> 8 & ((uint64_t{1} << 39) - 1)) << 13;
  return std::bit_cast<double>(bits);
}

// Rounds to 39 fraction bits by adding the first dropped bit (ties away from
// zero); a carry out of the fraction raises the exponent. Values whose biased
// exponent would be 0 or below become zero. Sets `overflow` (and returns zero)
// for a value beyond the range, an infinity or a NaN. The six bytes in the
// low bits of a word, byte 0 lowest, built in a register (bytes put one by
// one would be read back through memory at every store).
//
// The value is read through a double (rounded to nearest, 53 bits), not
// through its ten bytes: a ten-byte store cannot be forwarded to the reads
// that follow it, which cost most of the elimination's time. The double
// rounds to the same 40 bits except where it lands on the halfway point
// itself; there the value beside the double tells on which side it lay.
inline uint64_t real48Bits(long double v, bool& overflow) {
  const double d = static_cast<double>(v);
  const uint64_t b = std::bit_cast<uint64_t>(d);
  const int exp = static_cast<int>(b >> 52 & 0x7FF);
  if (exp == 0x7FF) {
    overflow = true;
    return 0;
  }
  if (exp == 0) return 0;  // zero, or far below the range
  const uint64_t frac = b & ((uint64_t{1} << 52) - 1);
  const uint64_t dropped = frac & 0x1FFF;  // the 13 bits below the 39 kept
  uint64_t sig = (frac | uint64_t{1} << 52) >> 13;  // 40 bits with the leading 1
  if (dropped > 0x1000 || (dropped == 0x1000 && !(std::fabs(v) < std::fabs(d)))) ++sig;
  int e48 = exp - 1023 + 129;
  if (sig >> 40) {
    sig >>= 1;
    ++e48;
  }
  if (e48 <= 0) return 0;
  if (e48 > 255) {
    overflow = true;
    return 0;
  }
  return static_cast<uint64_t>(e48) | (sig & ((uint64_t{1} << 39) - 1)) << 8 | (b >> 63) << 47;
}

inline Real48 toReal48(long double v, bool& overflow) {
  const uint64_t w = real48Bits(v, overflow);
  Real48 r;
  std::memcpy(r.b, &w, 6);
  return r;
}

// Rounds v as toReal48 does into six stored bytes; false (nothing written)
// on overflow.
inline bool storeReal48(uint8_t* p, long double v) {
  bool overflow = false;
  const uint64_t w = real48Bits(v, overflow);
  if (overflow) return false;
  std::memcpy(p, &w, 6);  // the low six bytes (little-endian)
  return true;
}