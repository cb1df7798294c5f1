#include "frameplan/files/scheme_file.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <istream>
#include <ostream>
#include <string_view>
#include <vector>

#include "frameplan/analysis/member_loads.h"
#include "frameplan/common/cp866.h"

namespace {

constexpr std::string_view kEol = "\r\n";
// The closing line of the tables and of every section after them, and the
// header lines of the sections this program writes.
constexpr std::string_view kClosingLine = "===============================================";
constexpr std::string_view kNamesHeader = " Названия нагружений"_cp;
constexpr std::string_view kCombinationsHeader = " Сочетания нагрузок"_cp;
constexpr std::string_view kUnitsHeader = " Единицы измерения"_cp;

// --------------------------------------------------------------- reading

struct ReadFault {
  int line;
  std::string message;
};

// A token as a message shows it: at most 20 bytes, a NUL as \0 so that the
// message does not end there.
std::string quoted(std::string_view token) {
  std::string t;
  for (char c : token.substr(0, 20)) {
    if (c == 0) t += "\\0";
    else t += c;
  }
  return "\"" + t + "\"";
}

// No scheme comes near these sizes (the largest is some 30 KB); anything
// beyond them is no scheme and is refused before it fills the memory.
constexpr std::size_t kMaxLineBytes = 64 * 1024;
constexpr std::streamoff kMaxFileBytes = 16 * 1024 * 1024;

class Reader {
 public:
  explicit Reader(std::istream& in) : in_(&in) {
    // A file whose size is known is refused at once when it is too large.
    const std::streampos here = in.tellg();
    if (here != std::streampos(-1) && in.seekg(0, std::ios::end)) {
      const std::streampos end = in.tellg();
      if (end != std::streampos(-1) && end - here > kMaxFileBytes) tooLarge();
      in.seekg(here);
    }
    in.clear();
  }
  // The bytes of a whole file, already read (the limits hold as for a stream).
  explicit Reader(std::string_view bytes) : memory_(bytes.data()), memoryLeft_(bytes.size()) {}

  // Reads the next line (without its CR LF or LF). False at the end of the
  // file, or when the line or the file is too long (the fault then noted).
  // The stream is read in blocks; each line is found with one search.
  bool next(std::string& line) {
    if (failed()) return false;
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ == end_ && !refill()) break;
      any = true;
      const char* from = data_ + pos_;
      const std::size_t avail = end_ - pos_;
      const char* nl = static_cast<const char*>(std::memchr(from, '\n', avail));
      const std::size_t n = nl ? static_cast<std::size_t>(nl - from) + 1 : avail;  // bytes taken
      const std::size_t content = nl ? n - 1 : n;                                 // bytes kept
      // The first byte beyond the file limit and the first kept byte beyond
      // the line limit; the file limit is checked first for the same byte.
      const std::size_t overFile = static_cast<std::size_t>(kMaxFileBytes - bytes_);
      // Room for a CR beyond the limit: the line end is not counted.
      const std::size_t overLine = kMaxLineBytes + 1 - line.size();
      if (overFile < n && !(overLine < content && overLine < overFile)) {
        ++lineNo_;
        tooLarge();
        return false;
      }
      if (overLine < content) {
        fault_ = ReadFault{lineNo_ + 1, std::string("строка длиннее 64 КБ; это не файл схемы"_cp)};
        return false;
      }
      line.append(from, content);
      bytes_ += static_cast<std::streamoff>(n);
      pos_ += n;
      if (nl) break;
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of 64 KiB or more, its line end not counted, LF or CR LF alike.
    if (line.size() >= kMaxLineBytes) {
      fault_ = ReadFault{lineNo_ + 1, std::string("строка длиннее 64 КБ; это не файл схемы"_cp)};
      return false;
    }
    ++lineNo_;
    return true;
  }

  std::string need() {
    std::string line;
    if (!next(line) && !failed()) fault_ = ReadFault{lineNo_ + 1, std::string("неожиданный конец файла"_cp)};
    return line;
  }

  int lineNo() const { return lineNo_; }
  bool failed() const { return fault_.line != 0; }
  void fail(std::string message) { failAt(lineNo_, std::move(message)); }
  // The same for a line read earlier.
  void failAt(int line, std::string message) {
    if (!failed()) fault_ = ReadFault{line, std::move(message)};
  }
  const ReadFault& fault() const { return fault_; }
  // The first table found larger than the program takes, and its size.
  CapacityFault over = CapacityFault::none;
  long overCount = 0;
  void noteOver(CapacityFault what, long count, long limit) {
    if (!failed() && over == CapacityFault::none && count > limit) {
      over = what;
      overCount = count;
    }
  }

 private:
  void tooLarge() { fault_ = ReadFault{lineNo_ > 0 ? lineNo_ : 1, std::string("файл больше 16 МБ; это не файл схемы"_cp)}; }

  bool refill() {
    pos_ = 0;
    if (!in_) {  // bytes in memory: all of them at once
      data_ = memory_;
      end_ = memoryLeft_;
      memoryLeft_ = 0;
      return end_ > 0;
    }
    std::streambuf* b = in_->rdbuf();
    const std::streamsize got = b ? b->sgetn(buffer_, sizeof buffer_) : 0;
    data_ = buffer_;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return end_ > 0;
  }

  std::istream* in_ = nullptr;
  const char* memory_ = nullptr;
  std::size_t memoryLeft_ = 0;
  const char* data_ = nullptr;
  char buffer_[16384];
  std::size_t pos_ = 0, end_ = 0;
  std::streamoff bytes_ = 0;
  int lineNo_ = 0;
  ReadFault fault_{0, {}};
};

// The numbers of one line as blank-separated tokens.
class Fields {
 public:
  // `needed` tokens are expected. A line from an older writer may have the
  // row number glued to the next field (a wide value filling its columns);
  // it is split at the column where the row number field ends, provided the
  // digits there are the row's own number `row` (otherwise a hand-edited
  // line without its row number would lose digits of its first value).
  // The line must outlive the fields.
  Fields(Reader& r, const std::string& line, std::size_t needed, std::size_t rowWidth = 0, long row = 0)
      : r_(r), line_(line) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      std::size_t b = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > b) add(b, i);
    }
    if (rowWidth > 0 && count_ + 1 == needed && count_ > 0) {
      auto [b, e] = tokens_[0];
      if (b < rowWidth && e > rowWidth) {
        long number = 0;
        bool digits = true;
        for (std::size_t k = b; k < rowWidth && digits; ++k) {
          if (line[k] < '0' || line[k] > '9') digits = false;
          number = 10 * number + (line[k] - '0');
        }
        if (digits && number == row) {
          // The tokens beyond those kept are only counted, never read.
          for (std::size_t k = std::min(count_, kKept - 1); k > 1; --k) tokens_[k] = tokens_[k - 1];
          tokens_[0] = {b, rowWidth};
          tokens_[1] = {rowWidth, e};
          ++count_;
        }
      }
    }
    if (count_ < needed)
      r_.fail(std::string("не хватает чисел в строке: нужно "_cp) + std::to_string(needed) +
              std::string(", есть "_cp) + std::to_string(count_));
  }

  std::string_view token(std::size_t k) const {
    if (k >= count_ || k >= kKept) return {};
    return line_.substr(tokens_[k].first, tokens_[k].second - tokens_[k].first);
  }

  // Integer field k; false (with the fault recorded) when it is not one.
  bool integer(std::size_t k, long& v) {
    if (r_.failed()) return false;
    std::string_view t = token(k);
    std::string_view d = t;
    if (!d.empty() && d[0] == '+') d.remove_prefix(1);
    auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
    if (d.empty() || (d.size() < t.size() && d[0] == '-') || ec != std::errc() || p != d.data() + d.size() || v < INT32_MIN || v > INT32_MAX) {
      r_.fail(std::string("ожидалось целое число, а стоит "_cp) + quoted(t));
      return false;
    }
    return true;
  }

  // Real field k, rounded to float; must be finite.
  bool real(std::size_t k, float& v) {
    double x = 0;
    if (!wide(k, x)) return false;
    v = static_cast<float>(x);
    return true;
  }

  // The same as the double the text gives (its float finite).
  bool wide(std::size_t k, double& v) {
    if (r_.failed()) return false;
    std::string_view t = token(k);
    std::string_view d = t;
    const bool plus = !d.empty() && d[0] == '+';
    if (plus) d.remove_prefix(1);
    bool negative = !plus && !d.empty() && d[0] == '-';
    std::string_view body = negative ? d.substr(1) : d;
    // Only plain decimal numbers: no "inf", "nan" or hexadecimal forms.
    if (body.empty() || !((body[0] >= '0' && body[0] <= '9') || body[0] == '.')) {
      r_.fail(std::string("ожидалось число, а стоит "_cp) + quoted(t));
      return false;
    }
    double x = 0;
    auto [p, ec] = plainDecimal(d, x) ? std::from_chars_result{d.data() + d.size(), std::errc()}
                                      : std::from_chars(d.data(), d.data() + d.size(), x, std::chars_format::general);
    if (p != d.data() + d.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
      r_.fail(std::string("ожидалось число, а стоит "_cp) + quoted(t));
      return false;
    }
    float f = static_cast<float>(x);
    if (ec == std::errc::result_out_of_range || !std::isfinite(f)) {
      r_.fail(std::string("число вне допустимого диапазона: "_cp) + quoted(t));
      return false;
    }
    v = x;
    return true;
  }

  std::size_t count() const { return count_; }

 private:
  // No line needs more than 13 numbers; more are counted, not kept.
  static constexpr std::size_t kKept = 16;
  void add(std::size_t b, std::size_t e) {
    if (count_ < kKept) tokens_[count_] = {b, e};
    ++count_;
  }

  Reader& r_;
  std::string_view line_;
  std::array<std::pair<std::size_t, std::size_t>, kKept> tokens_;
  std::size_t count_ = 0;
};

// True when `s` is valid UTF-8 with at least one letter beyond ASCII (or,
// with `orAscii`, plain ASCII, which reads the same either way).
bool isUtf8Cyrillic(const std::string& s, bool orAscii = false) {
  bool wide = false;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    if ((b & 0xE0) != 0xC0 || i + 1 >= s.size() || (static_cast<unsigned char>(s[i + 1]) & 0xC0) != 0x80)
      return false;
    wide = true;
    i += 2;
  }
  return wide || orAscii;
}

// `what` names the value for the message; it is only called when the value
// is out of range.
template <class Name>
bool inRange(Reader& r, long v, long lo, long hi, Name what) {
  if (r.failed()) return false;
  if (v < lo || v > hi) {
    r.fail(std::string(what()) + " " + std::to_string(v) + std::string(" вне пределов "_cp) +
           std::to_string(lo) + ".." + std::to_string(hi));
    return false;
  }
  return true;
}

auto named(std::string_view what) {
  return [what] { return std::string(what); };
}

// One load-case block, case q. The first block gives the geometry,
// sections, hinges, materials and support records; every later one must
// repeat them, else the file is refused at the line that differs. `store`
// is false for cases beyond the program's capacity: they are checked like
// the others but not kept.
void readCaseBlock(Reader& r, Scheme& s, CaseResults& res, int q, bool store) {
  LoadCase& lc = s.loadCase(store ? q : 1);
  const bool first = q == 1;
  auto differs = [&r, q](std::string what, int k) {
    r.fail(std::string("случай нагружения "_cp) + std::to_string(q) + ": " + what + " " + std::to_string(k) +
           std::string(" не такие, как в первом случае"_cp));
  };
  // PX and PY as the file gives them: the nodal loads with the shares of
  // the member loads, taken off once the element table is read.
  std::vector<std::array<double, 2>> nodeForces(store ? s.nodes.size() : 0);
  r.need();  // node header
  const int firstNodeLine = r.lineNo() + 1;
  for (int p = 1; p <= s.nodeCount() && !r.failed(); ++p) {
    std::string line = r.need();
    if (r.failed()) return;
    Fields f(r, line, 9, 5, p);
    float v[9];
    double force[2] = {};
    for (std::size_t k = 0; k < 9; ++k) f.real(k, v[k]);
    f.wide(3, force[0]);
    f.wide(4, force[1]);
    if (r.failed()) continue;
    if (first) {
      s.node(p) = Node{v[1], v[2]};
    } else if (!(s.node(p) == Node{v[1], v[2]})) {
      differs(std::string("координаты узла"_cp), p);
      return;
    }
    if (!store) continue;
    for (int d = 0; d < 3; ++d) {
      lc.nodalLoads[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d)] = v[3 + d];
      res.displacements[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d)] = v[6 + d];
    }
    nodeForces[static_cast<std::size_t>(p - 1)] = {force[0], force[1]};
  }
  if (r.failed()) return;
  r.need();  // element header
  for (int e = 1; e <= s.elementCount() && !r.failed(); ++e) {
    std::string line = r.need();
    if (r.failed()) return;
    Fields f(r, line, 9);
    float number = 0, v[5];
    long start = 0, end = 0, material = 0;
    f.real(0, number);
    f.integer(1, start);
    f.integer(2, end);
    for (std::size_t k = 0; k < 5; ++k) f.real(3 + k, v[k]);
    f.integer(8, material);
    float q4[4] = {};
    if (f.count() >= 13)
      for (std::size_t k = 0; k < 4; ++k) f.real(9 + k, q4[k]);
    auto elem = [e](std::string_view what) {
      return [e, what] { return std::string("элемент "_cp) + std::to_string(e) + ": " + std::string(what); };
    };
    inRange(r, start, -kCapacity.nodes, kCapacity.nodes, elem("ссылка на узел"_cp));
    inRange(r, end, -kCapacity.nodes, kCapacity.nodes, elem("ссылка на узел"_cp));
    inRange(r, material, 0, kCapacity.materials, elem("номер материала"_cp));
    if (r.failed()) continue;
    Element read;
    read.start = static_cast<int32_t>(start);
    read.end = static_cast<int32_t>(end);
    read.area = v[0];
    read.inertia = v[1];
    read.material = static_cast<int32_t>(material);
    if (first) {
      s.element(e) = read;
    } else if (!(s.element(e) == read)) {
      differs(std::string("узлы, шарниры, сечение или материал элемента"_cp), e);
      return;
    }
    if (!store) continue;
    if (q4[0] != 0 || q4[1] != 0 || q4[2] != 0 || q4[3] != 0)
      lc.memberLoads.push_back(MemberLoad{e, q4[0], q4[1], q4[2], q4[3]});
    // A file holds N, Q and M at mid-length; the end moments follow from
    // them as the report shows them.
    ElementForces& fe = res.elements[static_cast<std::size_t>(e - 1)];
    fe.n = v[2];
    fe.q = v[3];
    fe.m = v[4];
  }
  if (r.failed()) return;
  // N, Q and M at mid-length; the rest of the bar follows from its load.
  if (store)
    for (int e = 1; e <= s.elementCount(); ++e) {
      ElementForces& fe = res.elements[static_cast<std::size_t>(e - 1)];
      fe = elementResultsFromMid(s, q, e, fe.n, fe.q, fe.m);
    }
  if (store && !lc.memberLoads.empty()) {
    const auto shares = memberLoadShares(s, q);
    for (std::size_t p = 0; p < shares.size(); ++p)
      for (std::size_t d = 0; d < 2; ++d) {
        const float load = static_cast<float>(nodeForces[p][d] - static_cast<double>(shares[p][d]));
        // A share beyond the range of the numbers (a load on a bar of
        // astronomic length) leaves no nodal load that can be kept.
        if (!std::isfinite(load)) {
          r.failAt(firstNodeLine + static_cast<int>(p), std::string("узел "_cp) + std::to_string(p + 1) + ": " +
                                                            (d == 0 ? "PX" : "PY") +
                                                            std::string(" с долей нагрузок на элементы вне допустимого диапазона"_cp));
          return;
        }
        lc.nodalLoads[p][d] = load;
      }
  }
  r.need();  // support header
  for (int k = 1; k <= s.supportCount() && !r.failed(); ++k) {
    std::string line = r.need();
    if (r.failed()) return;
    Fields f(r, line, 5);
    float number = 0, disp = 0, reaction = 0;
    long node = 0, dir = 0;
    f.real(0, number);
    f.integer(1, node);
    f.integer(2, dir);
    f.real(3, disp);
    f.real(4, reaction);
    auto sup = [k](std::string_view what) {
      return [k, what] { return std::string("опора "_cp) + std::to_string(k) + ": " + std::string(what); };
    };
    inRange(r, node, 0, kCapacity.nodes, sup("узел"_cp));
    inRange(r, dir, 1, 3, sup("направление"_cp));
    if (r.failed()) continue;
    const Support read{static_cast<int32_t>(node), static_cast<int32_t>(dir)};
    if (first) {
      s.support(k) = read;
    } else if (!(s.support(k) == read)) {
      differs(std::string("узел или направление опоры"_cp), k);
      return;
    }
    if (!store) continue;
    lc.supportDisplacements[static_cast<std::size_t>(k - 1)] = disp;
    res.reactions[static_cast<std::size_t>(k - 1)] = reaction;
  }
}

}  // namespace

bool plainDecimal(std::string_view d, double& x) {
  static constexpr double kPower[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negative = !d.empty() && d[0] == '-';
  if (negative) ++i;
  if (i >= d.size() || d[i] < '0' || d[i] > '9') return false;
  uint64_t m = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < d.size(); ++i) {
    const char c = d[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      m = 10 * m + static_cast<uint64_t>(c - '0');
      decimals += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  x = static_cast<double>(m) / kPower[decimals];
  if (negative) x = -x;
  return true;
}

namespace {

// The digits of v with `decimals` decimals, as std::to_chars writes them:
// the exact value rounded half to even, with the sign of a negative value
// even when it rounds to zero. A float times 10^d (d <= 9) is exact in a
// double, so for a float the digits come from one integer, written right to
// left to end at `end` (at most 18 bytes: 16 digits, a point, a sign);
// their start, or null for other values, which take the general way.
char* floatDigitsBefore(double v, int decimals, char* end) {
  static constexpr double kPower[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (decimals < 0 || decimals > 9 || !std::isfinite(v) || static_cast<double>(static_cast<float>(v)) != v)
    return nullptr;
  const double y = std::fabs(v) * kPower[decimals];
  if (!(y < 9007199254740992.0)) return nullptr;  // 2^53: beyond it the integer is not exact
  uint64_t q = static_cast<uint64_t>(y);
  const double rest = y - static_cast<double>(q);
  if (rest > 0.5 || (rest == 0.5 && (q & 1) != 0)) ++q;
  char* from = end;
  int k = 0;
  do {
    *--from = static_cast<char>('0' + q % 10);
    q /= 10;
    if (++k == decimals) *--from = '.';
  } while (q != 0 || k <= decimals);
  if (std::signbit(v)) *--from = '-';
  return from;
}

// The digits of v with `decimals` decimals in buf (400 bytes): their start,
// and their end in `end`.
char* fixedDigits(double v, int decimals, char* buf, char*& end) {
  end = buf + 32;
  if (char* from = floatDigitsBefore(v, decimals, end)) return from;
  auto [q, ec] = std::to_chars(buf, buf + 400, v, std::chars_format::fixed, decimals);
  if (ec != std::errc()) {
    buf[0] = '?';
    q = buf + 1;
  }
  end = q;
  return buf;
}

// The report is built a line at a time in a buffer of its own, each field
// written at a cursor: a std::string append for every field costs more than
// the digits. A field is at most 400 bytes of digits and its width, and a
// line has at most ten fields (kLineBytes).
constexpr std::size_t kLineBytes = 10 * (400 + 64) + 64;  // and room for the fixed copies

// The text from..to right-aligned in `width` columns at p, after one blank
// when `glued` and the text fills its width; the end. A short text (32
// bytes may be read from `from`) and a short padding are copied in pieces
// of a fixed size, which the line has room for beyond its end.
char* putText(char* p, const char* from, const char* to, int width, bool glued) {
  const int n = static_cast<int>(to - from);
  if (glued && n >= width && n > 0) *p++ = ' ';
  if (n < width) {
    if (width - n <= 16)
      std::memset(p, ' ', 16);
    else
      std::memset(p, ' ', static_cast<std::size_t>(width - n));
    p += width - n;
  }
  if (n <= 32)
    std::memcpy(p, from, 32);
  else
    std::memcpy(p, from, static_cast<std::size_t>(n));
  return p + n;
}

// The double the reader takes from a field's text (before it rounds to float).
double readBack(const char* from, const char* to) {
  double x = 0;
  const std::string_view d(from, static_cast<std::size_t>(to - from));
  if (!plainDecimal(d, x)) std::from_chars(d.data(), d.data() + d.size(), x, std::chars_format::general);
  return x;
}

// The least decimals, from `decimals` on, whose text of `v` the reader takes
// back to the float `want` once `offset` is taken off: the column's own form
// when it keeps the value, more digits only when it would not.
int decimalsKeeping(double v, int decimals, float want, double offset = 0) {
  if (!std::isfinite(v)) return decimals;
  auto keeps = [&](int d) {
    char buf[400];
    char* end = nullptr;
    const char* from = fixedDigits(v, d, buf, end);
    return static_cast<float>(readBack(from, end) - offset) == want;
  };
  if (keeps(decimals)) return decimals;
  int first = decimals + 1;
  // A float written for itself: no fewer decimals than its shortest fixed
  // form that reads back can do, so the search starts there.
  if (offset == 0 && static_cast<double>(want) == v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, want, std::chars_format::fixed);
    if (r.ec == std::errc()) {
      const char* point = std::find(buf, r.ptr, '.');
      const int shortest = point == r.ptr ? 0 : static_cast<int>(r.ptr - point - 1);
      first = std::max(first, shortest);
    }
  }
  for (int d = first;; ++d) {
    char buf[400];
    char* end = nullptr;
    const char* from = fixedDigits(v, d, buf, end);
    if (static_cast<float>(readBack(from, end) - offset) == want || d >= 150) return d;
  }
}

// v right-aligned in `width` (at most 64) columns.
char* putFixed(char* p, double v, int width, int decimals, bool glued = false) {
  char buf[400];
  char* end = nullptr;
  const char* from = fixedDigits(v, decimals, buf, end);
  return putText(p, from, end, width, glued);
}
// The same for a float, with the decimals it needs to read back unchanged.
char* putKept(char* p, float v, int width, int decimals, bool glued = false) {
  return putFixed(p, v, width, decimalsKeeping(v, decimals, v), glued);
}
char* putInt(char* p, long v, int width, bool glued = false) {
  char buf[64];
  char* const end = buf + 32;
  char* from = end;
  uint64_t q = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    *--from = static_cast<char>('0' + q % 10);
    q /= 10;
  } while (q != 0);
  if (v < 0) *--from = '-';
  return putText(p, from, end, width, glued);
}
// The same glued to the previous field: one blank when the value fills its width.
char* putGluedFixed(char* p, float v, int width, int decimals) { return putKept(p, v, width, decimals, true); }
char* putGluedInt(char* p, long v, int width) { return putInt(p, v, width, true); }
// A blank, then the value in `width` columns.
char* putField(char* p, float v, int width, int decimals) {
  *p++ = ' ';
  return putKept(p, v, width, decimals);
}
char* putEol(char* p) {
  std::memcpy(p, kEol.data(), kEol.size());
  return p + kEol.size();
}

}  // namespace

std::string fixedText(double v, int width, int decimals) {
  char buf[400];
  char* end = nullptr;
  char* from = fixedDigits(v, decimals, buf, end);
  std::string s(static_cast<std::size_t>(std::max<long>(0, width - (end - from))), ' ');
  s.append(from, end);
  return s;
}

std::string intText(long v, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(static_cast<std::size_t>(std::max<long>(0, width - (end - buf))), ' ');
  s.append(buf, end);
  return s;
}

bool writeScheme(std::ostream& out, std::string_view title, const Scheme& m, const Results& results) {
  const std::string s = schemeText(title, m, results);
  out.write(s.data(), static_cast<std::streamsize>(s.size()));
  out.flush();
  return static_cast<bool>(out);
}

std::string schemeText(std::string_view title, const Scheme& m, const Results& results) {
  // A line break inside the title would break the line structure.
  std::string t(title);
  for (char& c : t)
    if (c == '\r' || c == '\n') c = ' ';
  const int nodes = m.nodeCount();
  const int elements = m.elementCount();
  const int supports = m.supportCount();
  // A scheme without materials is written with material 1 of the modulus a
  // new scheme has.
  const int materials = std::max(1, m.materialCount());
  const int cases = std::max(1, m.caseCount());
  std::string s;
  s.reserve(static_cast<std::size_t>(400 + 90 * (nodes + elements) + 60 * supports));
  s += t;
  s += kEol;
  s += " Узлов Элементов Опор Р.сл.  Материалов"_cp;
  s += kEol;
  char line[kLineBytes];
  char* p = line;
  // A count that fills its six columns stays apart from the one before.
  for (int c : {nodes, elements, supports, cases, materials}) p = putInt(p, c, 6, p != line);
  s.append(line, putEol(p));
  // Results as the report shows them: rounded to float, then written with
  // the digits that give that float back, so that a file reopened shows the
  // results it was saved with.
  auto r = [&](char* at, double v, int width, int decimals) {
    return putField(at, static_cast<float>(v), width, decimals);
  };
  for (int q = 1; q <= cases; ++q) {
    const CaseResults res = caseResultsFor(results, m, q);
    const auto shares = memberLoadShares(m, q);
    s += " Узел      X      Y       PX       PY       MZ       UX       UY       AZ"_cp;
    s += kEol;
    for (int k = 1; k <= nodes; ++k) {
      const auto& u = res.displacements[static_cast<std::size_t>(k - 1)];
      p = line;
      p = putInt(p, k, 5);
      p = putGluedFixed(p, m.node(k).x, 7, 1);
      p = putField(p, m.node(k).y, 6, 1);
      // PX and PY with the shares of the member loads, in the digits that
      // give back the nodal load once the reader takes the shares off.
      for (int d = 1; d <= 2; ++d) {
        const float load = nodalLoadOf(m, q, k, d);
        const double share = shares[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(d - 1)];
        const double v = share == 0 ? static_cast<double>(load) : static_cast<double>(load) + share;
        *p++ = ' ';
        p = putFixed(p, v, 8, decimalsKeeping(v, 1, load, share));
      }
      p = putField(p, nodalLoadOf(m, q, k, 3), 8, 1);
      p = r(p, u[0], 8, 4);
      p = r(p, u[1], 8, 4);
      p = r(p, u[2], 8, 5);
      s.append(line, putEol(p));
    }
    s += " Элемент     Узлы        F          J         N         Q         M   Материал"_cp;
    s += kEol;
    for (int e = 1; e <= elements; ++e) {
      const Element& el = m.element(e);
      const ElementForces& fe = res.elements[static_cast<std::size_t>(e - 1)];
      p = putInt(line, e, 6);
      // A hinged end of node 10000 fills its six columns.
      p = putGluedInt(p, el.start, 6);
      p = putGluedInt(p, el.end, 6);
      p = putField(p, el.area, 9, 2);
      p = putField(p, el.inertia, 9, 2);
      p = r(p, fe.n, 10, 2);
      p = r(p, fe.q, 10, 2);
      p = r(p, fe.m, 10, 2);
      p = putGluedInt(p, el.material, 6);
      const MemberLoad w = memberLoadOf(m, q, e);
      if (loaded(w))
        for (float v : {w.qx1, w.qy1, w.qx2, w.qy2}) p = putField(p, v, 10, 3);
      s.append(line, putEol(p));
    }
    s += " Опора  Узел  Направление  Смещение  Реакция "_cp;
    s += kEol;
    for (int k = 1; k <= supports; ++k) {
      const int dof = supportDof(m.support(k));
      p = putInt(line, k, 6);
      p = putInt(p, supportNode(dof), 6);
      p = putInt(p, supportDirection(dof), 6);
      p = putField(p, supportDisplacementOf(m, q, k), 11, 2);
      p = r(p, res.reactions[static_cast<std::size_t>(k - 1)], 12, 2);
      s.append(line, putEol(p));
    }
  }
  s += " Материал  Модуль упругости "_cp;
  s += kEol;
  for (int k = 1; k <= materials; ++k) {
    p = putInt(line, k, 6);
    p = putGluedFixed(p, k <= m.materialCount() ? m.materials[static_cast<std::size_t>(k - 1)] : 72000.0f, 12, 2);
    s.append(line, putEol(p));
  }
  s += kClosingLine;
  s += kEol;
  bool named = false;
  for (const LoadCase& c : m.cases) named = named || !c.name.empty();
  if (named) {
    s += kNamesHeader;
    s += kEol;
    for (int q = 1; q <= m.caseCount(); ++q) {
      const std::string& name = m.loadCase(q).name;
      if (name.empty()) continue;
      p = putInt(line, q, 6);
      *p++ = ' ';
      s.append(line, p);
      for (char c : name) s += c == '\r' || c == '\n' ? ' ' : c;
      s += kEol;
    }
    s += kClosingLine;
    s += kEol;
  }
  if (!m.combinations.empty()) {
    s += kCombinationsHeader;
    s += kEol;
    p = putInt(line, m.combinationCount(), 6);
    p = putInt(p, cases, 6);
    s.append(line, putEol(p));
    for (int k = 1; k <= m.combinationCount(); ++k) {
      const Combination& c = m.combinations[static_cast<std::size_t>(k - 1)];
      s += intText(k, 6);
      for (int q = 1; q <= cases; ++q) {
        const float f = q <= static_cast<int>(c.factors.size()) ? c.factors[static_cast<std::size_t>(q - 1)] : 0.0f;
        p = putField(line, f, 9, 3);
        s.append(line, p);
      }
      s += kEol;
    }
    s += kClosingLine;
    s += kEol;
  }
  if (!m.forceUnit.empty() || !m.lengthUnit.empty()) {
    // The names of the units: the force's on one line, the length's on the next.
    s += kUnitsHeader;
    s += kEol;
    for (const std::string* unit : {&m.forceUnit, &m.lengthUnit}) {
      s += ' ';
      for (char c : *unit) s += c == '\r' || c == '\n' ? ' ' : c;
      s += kEol;
    }
    s += kClosingLine;
    s += kEol;
  }
  return s;
}

namespace {
SchemeRead readScheme(Reader& r);
}  // namespace

SchemeRead readScheme(std::istream& in) {
  Reader r(in);
  return readScheme(r);
}

SchemeRead readSchemeText(std::string_view bytes) {
  Reader r(bytes);
  return readScheme(r);
}

namespace {

// --------------------------------------------- sections after the closing line


std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  return t;
}

bool isClosing(std::string_view line) { return trimmed(line) == kClosingLine; }

// The names of the cases: a line per named case, its number (6) and a
// blank, then the name.
void readNames(Reader& r, Scheme& s, bool utf8) {
  for (;;) {
    std::string line = r.need();
    if (r.failed() || isClosing(line)) return;
    const std::string_view t = trimmed(line);
    std::size_t i = 0;
    while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
    const std::string number(t.substr(0, i));
    Fields f(r, number, 1);
    long c = 0;
    f.integer(0, c);
    if (!inRange(r, c, 1, s.caseCount(), named("номер случая нагружения"_cp))) return;
    std::string name(trimmed(t.substr(i)));
    if (utf8) name = cp866::fromUtf8(name);
    if (name.size() > kMaxCaseNameLength) name.resize(kMaxCaseNameLength);
    s.loadCase(static_cast<int32_t>(c)).name = std::move(name);
  }
}

// The combinations: their count and the number of cases, then per
// combination its number and a factor per case.
void readCombinations(Reader& r, Scheme& s) {
  std::string line = r.need();
  if (r.failed()) return;
  long count = 0, cases = 0;
  {
    Fields f(r, line, 2);
    f.integer(0, count);
    f.integer(1, cases);
  }
  r.noteOver(CapacityFault::combinations, count, kCapacity.combinations);
  inRange(r, count, 0, kCapacity.combinations, named("число сочетаний"_cp));
  inRange(r, cases, s.caseCount(), s.caseCount(), named("число случаев нагружения в сочетаниях"_cp));
  for (long k = 1; k <= count && !r.failed(); ++k) {
    line = r.need();
    if (r.failed()) return;
    // A line of up to 101 numbers: each read as a field of its own.
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      const std::size_t b = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > b) tokens.push_back(line.substr(b, i - b));
    }
    if (tokens.size() < static_cast<std::size_t>(cases) + 1) {
      r.fail(std::string("не хватает чисел в строке: нужно "_cp) + std::to_string(cases + 1) +
             std::string(", есть "_cp) + std::to_string(tokens.size()));
      return;
    }
    long number = 0;
    Fields(r, tokens[0], 1).integer(0, number);
    inRange(r, number, k, k, named("номер сочетания"_cp));
    Combination c;
    c.factors.resize(static_cast<std::size_t>(cases));
    for (long q = 0; q < cases && !r.failed(); ++q)
      Fields(r, tokens[static_cast<std::size_t>(q + 1)], 1).real(0, c.factors[static_cast<std::size_t>(q)]);
    s.combinations.push_back(std::move(c));
  }
  if (r.failed()) return;
  line = r.need();
  if (!r.failed() && !isClosing(line)) r.fail(std::string("ожидалась строка из знаков \"=\""_cp));
}

// The names of the units: the force's line, the length's line.
void readUnits(Reader& r, Scheme& s, bool utf8) {
  std::string* units[2] = {&s.forceUnit, &s.lengthUnit};
  for (std::string* unit : units) {
    const std::string line = r.need();
    if (r.failed()) return;
    if (isClosing(line)) return;
    std::string name(trimmed(line));
    if (utf8) name = cp866::fromUtf8(name);
    if (name.size() > kMaxUnitLength) name.resize(kMaxUnitLength);
    *unit = std::move(name);
  }
  const std::string line = r.need();
  if (!r.failed() && !isClosing(line)) r.fail(std::string("ожидалась строка из знаков \"=\""_cp));
}

// The sections after the closing line, each from its header line to its
// own closing line; one this program does not know is passed over (to
// the end of the file when it is not closed). Blank lines between them
// are passed over too.
void readSections(Reader& r, Scheme& s, bool utf8) {
  std::string header;
  bool names = false, combinations = false, units = false;
  while (!r.failed() && r.next(header)) {
    const std::string_view h = trimmed(header);
    if (h.empty()) continue;
    if (h == trimmed(kNamesHeader) && !names) {
      names = true;
      readNames(r, s, utf8);
    } else if (h == trimmed(kCombinationsHeader) && !combinations) {
      combinations = true;
      readCombinations(r, s);
    } else if (h == trimmed(kUnitsHeader) && !units) {
      units = true;
      readUnits(r, s, utf8);
    } else {
      std::string line;
      while (r.next(line) && !isClosing(line)) {
      }
    }
  }
}

SchemeRead readScheme(Reader& r) {
  SchemeRead result;
  Scheme s;
  s.cases.resize(1);

  std::string title = r.need();
  std::string header;
  if (!r.failed()) header = r.need();  // count header
  // A file saved as UTF-8 by an editor: its header line shows it, and the
  // title is turned back into CP866. Its mark is taken off only then: in a
  // CP866 file the same three bytes are the title's first letters.
  if (!r.failed() && isUtf8Cyrillic(header, true) && title.rfind("\xEF\xBB\xBF", 0) == 0) title.erase(0, 3);
  const bool utf8 = !r.failed() && isUtf8Cyrillic(header) && isUtf8Cyrillic(title, true);
  if (utf8) title = cp866::fromUtf8(title);
  if (!r.failed()) s.title = cutTitle(title);
  long counts[5] = {};
  if (!r.failed()) {
    std::string line = r.need();
    if (!r.failed()) {
      Fields f(r, line, 5);
      for (std::size_t k = 0; k < 5; ++k) f.integer(k, counts[k]);
    }
  }
  r.noteOver(CapacityFault::nodes, counts[0], kCapacity.nodes);
  inRange(r, counts[0], 0, kCapacity.nodes, named("число узлов"_cp));
  r.noteOver(CapacityFault::elements, counts[1], kCapacity.elements);
  inRange(r, counts[1], 0, kCapacity.elements, named("число элементов"_cp));
  r.noteOver(CapacityFault::supports, counts[2], kCapacity.supports);
  inRange(r, counts[2], 0, kCapacity.supports, named("число опор"_cp));
  inRange(r, counts[3], 0, 32767, named("число случаев нагружения"_cp));
  r.noteOver(CapacityFault::materials, counts[4], kCapacity.materials);
  inRange(r, counts[4], 0, kCapacity.materials, named("число материалов"_cp));
  const long caseCount = counts[3] < 1 ? 1 : counts[3];
  const long keptCases = std::min<long>(caseCount, kCapacity.loadCases);
  std::vector<CaseResults> values;
  if (!r.failed()) {
    s.nodes.resize(static_cast<std::size_t>(counts[0]));
    s.elements.resize(static_cast<std::size_t>(counts[1]));
    s.supports.resize(static_cast<std::size_t>(counts[2]));
    s.materials.resize(static_cast<std::size_t>(counts[4]));
    s.cases.resize(static_cast<std::size_t>(keptCases));
    fitLoadCases(s);
    values.assign(static_cast<std::size_t>(keptCases), zeroResults(s));
  }
  for (int q = 1; !r.failed() && q <= caseCount; ++q)
    readCaseBlock(r, s, values[static_cast<std::size_t>(std::min<long>(q, keptCases) - 1)], q, q <= keptCases);
  if (!r.failed()) r.need();  // material header
  for (int k = 1; !r.failed() && k <= s.materialCount(); ++k) {
    std::string line = r.need();
    if (r.failed()) break;
    Fields f(r, line, 2, 6, k);
    float number = 0, modulus = 0;
    f.real(0, number);
    f.real(1, modulus);
    if (!r.failed()) s.materials[static_cast<std::size_t>(k - 1)] = modulus;
  }
  // The closing line is only read: a file that ends after its material
  // table reads the same. The sections after it follow.
  if (!r.failed()) {
    std::string closing;
    if (r.next(closing)) readSections(r, s, utf8);
  }

  if (r.failed()) {
    result.ok = false;
    result.line = r.fault().line;
    result.message = r.fault().message;
    result.tooLarge = r.over;
    result.count = r.overCount;
    return result;
  }
  if (caseCount > kCapacity.loadCases) {
    result.note = std::string("в файле "_cp) + std::to_string(caseCount) +
                  std::string(" случаев нагружения; прочитаны первые "_cp) + std::to_string(kCapacity.loadCases);
  }
  // A file that names no material analyses with material 1 of a new scheme.
  if (s.materials.empty()) s.materials = startingScheme().materials;
  result.scheme = std::move(s);
  result.results.cases = std::move(values);
  result.ok = true;
  return result;
}

}  // namespace

