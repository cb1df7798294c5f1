// Code page 866 is the program's internal text encoding: the stroke font, the
// command-letter folding and the Cyrillic key map are defined on its codes,
// and .RMA/.UGF files are written in it. Sources are UTF-8; texts are turned
// into CP866 at compile time with the _cp literal ("Выход"_cp), and a
// character outside CP866 is a compile error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp866 {

// Unicode code points of CP866 codes 128..255.
inline constexpr char32_t kHigh[128] = {
    // 128..159: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 160..175: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // 176..223: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 224..239: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // 240..255
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

// CP866 code of a code point, or -1 when it has none.
constexpr int fromUnicode(char32_t c) {
  if (c < 128) return static_cast<int>(c);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == c) return 128 + i;
  return -1;
}

constexpr char32_t toUnicode(unsigned char b) { return b < 128 ? b : kHigh[b - 128]; }

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed bytes give U+FFFD.
constexpr char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b & 0x3F);
    ++i;
  }
  return c;
}

// UTF-8 → CP866 at run time; characters without a CP866 code become `bad`.
inline std::string fromUtf8(std::string_view s, char bad = '?') {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    int code = fromUnicode(decodeUtf8(s, i));
    out.push_back(code < 0 ? bad : static_cast<char>(code));
  }
  return out;
}

// CP866 → UTF-8, for the terminal and the window system; with `lineFeeds`
// every CR LF becomes LF (a file's lines for a text stream). Sized exactly
// first, since a report is tens of kilobytes; runs of eight plain ASCII
// bytes go over as one word.
inline std::string toUtf8(std::string_view s, bool lineFeeds = false) {
  constexpr uint64_t kHighBits = 0x8080808080808080u, kOnes = 0x0101010101010101u;
  // Whether one of the eight bytes of w is a CR (it then takes the slow way).
  auto hasCr = [](uint64_t w) {
    const uint64_t x = w ^ (kOnes * '\r');
    return ((x - kOnes) & ~x & kHighBits) != 0;
  };
  auto plain = [&](const char* p) {
    uint64_t w;
    __builtin_memcpy(&w, p, 8);
    return (w & kHighBits) == 0 && !(lineFeeds && hasCr(w));
  };
  const char* const begin = s.data();
  const std::size_t n = s.size();
  std::size_t size = 0;
  for (std::size_t i = 0; i < n;) {
    if (i + 8 <= n && plain(begin + i)) {
      size += 8;
      i += 8;
      continue;
    }
    const auto b = static_cast<unsigned char>(begin[i]);
    if (b >= 0x80)
      size += kHigh[b - 128] < 0x800 ? 2 : 3;
    else if (!(lineFeeds && b == '\r' && i + 1 < n && begin[i + 1] == '\n'))
      ++size;
    ++i;
  }
  std::string out(size, '\0');
  char* p = out.data();
  for (std::size_t i = 0; i < n;) {
    if (i + 8 <= n && plain(begin + i)) {
      __builtin_memcpy(p, begin + i, 8);
      p += 8;
      i += 8;
      continue;
    }
    const auto b = static_cast<unsigned char>(begin[i]);
    ++i;
    if (b < 0x80) {
      if (!(lineFeeds && b == '\r' && i < n && begin[i] == '\n')) *p++ = static_cast<char>(b);
      continue;
    }
    const char32_t c = kHigh[b - 128];
    if (c < 0x800) {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *p++ = static_cast<char>(0xE0 | (c >> 12));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

#if defined(__clang__)
// clang 14 crashes on a class-type literal template argument as soon as such a
// literal meets a constexpr constructor (std::string("..."_cp)), so under clang
// the literal takes its bytes as a character pack instead. Same result, same
// compile error for a character outside CP866.
template <typename T, T... C>
struct Converted {
  static constexpr char in[] = {static_cast<char>(C)..., 0};
  static constexpr std::size_t count() {
    std::string_view v(in, sizeof...(C));
    std::size_t n = 0;
    for (std::size_t i = 0; i < v.size(); ++n) decodeUtf8(v, i);
    return n;
  }
  static constexpr std::array<char, count() + 1> make() {
    std::array<char, count() + 1> out{};
    std::string_view v(in, sizeof...(C));
    std::size_t n = 0;
    for (std::size_t i = 0; i < v.size();) {
      int code = fromUnicode(decodeUtf8(v, i));
      if (code < 0) throw "character outside code page 866";  // compile error in a constant
      out[n++] = static_cast<char>(code);
    }
    return out;
  }
  static constexpr std::array<char, count() + 1> value = make();
};

}  // namespace cp866

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
template <typename T, T... C>
constexpr std::string_view operator""_cp() {
  return {cp866::Converted<T, C...>::value.data(), cp866::Converted<T, C...>::value.size() - 1};
}
#pragma clang diagnostic pop
#else
template <std::size_t N>
struct Utf8Literal {
  char s[N]{};
  consteval Utf8Literal(const char (&in)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = in[i];
  }
};

template <Utf8Literal L>
struct Converted {
  static consteval std::size_t count() {
    std::string_view v(L.s, sizeof(L.s) - 1);
    std::size_t n = 0;
    for (std::size_t i = 0; i < v.size(); ++n) decodeUtf8(v, i);
    return n;
  }
  static consteval std::array<char, count() + 1> make() {
    std::array<char, count() + 1> out{};
    std::string_view v(L.s, sizeof(L.s) - 1);
    std::size_t n = 0;
    for (std::size_t i = 0; i < v.size();) {
      int code = fromUnicode(decodeUtf8(v, i));
      if (code < 0) throw "character outside code page 866";  // compile error in consteval
      out[n++] = static_cast<char>(code);
    }
    return out;
  }
  static constexpr std::array<char, count() + 1> value = make();
};

}  // namespace cp866

// "Текст"_cp: the CP866 bytes of a UTF-8 source literal, as a string_view
// into static storage (NUL-terminated).
template <cp866::Utf8Literal L>
constexpr std::string_view operator""_cp() {
  return {cp866::Converted<L>::value.data(), cp866::Converted<L>::value.size() - 1};
}
#endif
