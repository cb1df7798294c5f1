#include "houseview/tbb_file.h"

#include "houseview/file_out.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal magnitude of digits with an optional point: the number of
// places before the point from the first significant digit on, or minus the
// zeros after the point before it (so 1 for 5.2, -2 for 0.003).
long long magnitude(std::string_view mantissa) {
  long long places = 0;
  bool fraction = false, significant = false;
  for (char c : mantissa) {
    if (c == '.') {
      fraction = true;
    } else if (!significant && c == '0') {
      if (fraction) --places;
    } else {
      significant = true;
      if (!fraction) ++places;
    }
  }
  return places;
}

// A word of the file as it is quoted in a message: at most 30 characters,
// bytes that are no UTF-8 text (control codes, other code pages, binary
// data) shown as '?', so that the message stays short and readable.
std::string shown(std::string_view w) {
  std::string out;
  size_t i = 0;
  for (int chars = 0; i < w.size() && chars < 30; ++chars) {
    unsigned char c = static_cast<unsigned char>(w[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool good = len > 0 && i + len <= w.size() && !(c < 0x20 || c == 0x7F) && !(len == 2 && c < 0xC2);
    for (size_t k = 1; good && k < len; ++k) good = (static_cast<unsigned char>(w[i + k]) & 0xC0) == 0x80;
    if (good) {
      out.append(w.substr(i, len));
      i += len;
    } else {
      out += '?';
      ++i;
    }
  }
  if (i < w.size()) out += "…";
  return out;
}

// Reading position in the model text with the number of the current line,
// so that every error can name it.
struct Reader {
  std::string_view text;
  std::string name;
  size_t pos = 0;
  int line = 1;
  TbbResult error;

  // Moves to the start of the next line (what follows on this one is ignored).
  void nextLine() {
    while (pos < text.size() && text[pos] != '\n') ++pos;
    if (pos < text.size()) {
      ++pos;
      ++line;
    }
  }

  void skipSeparators() {
    while (pos < text.size() && isSeparator(text[pos])) {
      if (text[pos] == '\n') ++line;
      ++pos;
    }
  }

  bool fail(const std::string& problem) {
    error.ok = false;
    error.line = line;
    error.message = "Файл " + name + ", строка " + std::to_string(line) + ": " + problem;
    return false;
  }

  // The next number word, or fail at the end of the file.
  bool word(std::string_view& w, const char* kindOfNumber, const std::string& what) {
    skipSeparators();
    if (pos >= text.size())
      return fail(std::string("файл кончился, а ожидалось ") + kindOfNumber + " (" + what + ")");
    size_t start = pos;
    while (pos < text.size() && !isSeparator(text[pos])) ++pos;
    w = text.substr(start, pos - start);
    return true;
  }

  bool readReal(float& value, const std::string& what) {
    std::string_view w;
    if (!word(w, "вещественное число", what)) return false;
    // Syntax: optional sign, digits with an optional fraction, optional exponent.
    size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    size_t mantStart = i;
    int digits = 0;
    while (i < w.size() && isDigit(w[i])) ++i, ++digits;
    if (i < w.size() && w[i] == '.') {
      ++i;
      while (i < w.size() && isDigit(w[i])) ++i, ++digits;
    }
    bool good = digits > 0;
    const size_t mantEnd = i;
    long long exponent = 0;
    if (good && i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
      ++i;
      bool negativeExponent = false;
      if (i < w.size() && (w[i] == '+' || w[i] == '-')) negativeExponent = w[i++] == '-';
      size_t expStart = i;
      for (; i < w.size() && isDigit(w[i]); ++i)
        if (exponent < 1000000000) exponent = exponent * 10 + (w[i] - '0');
      if (negativeExponent) exponent = -exponent;
      good = i > expStart;
    }
    if (!good || i != w.size())
      return fail("ожидалось вещественное число (" + what + "), прочитано «" + shown(w) + "»");
    double d = 0;
    auto res = std::from_chars(w.data() + mantStart, w.data() + w.size(), d);
    if (res.ec == std::errc::result_out_of_range && magnitude(w.substr(mantStart, mantEnd - mantStart)) + exponent <= 0) {
      d = 0;  // too small for any format: zero
    } else if (res.ec != std::errc() || std::fabs(d) > std::numeric_limits<float>::max()) {
      return fail("число «" + shown(w) + "» вне допустимого диапазона (" + what + ")");
    }
    if (w[0] == '-') d = -d;
    value = static_cast<float>(d);
    return true;
  }

  bool readInt(int32_t& value, const std::string& what) {
    std::string_view w;
    if (!word(w, "целое число", what)) return false;
    size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
    bool good = i < w.size();
    for (size_t k = i; k < w.size(); ++k) good = good && isDigit(w[k]);
    if (!good)
      return fail("ожидалось целое число (" + what + "), прочитано «" + shown(w) + "»");
    int64_t v = 0;
    for (size_t k = i; k < w.size(); ++k) {
      v = v * 10 + (w[k] - '0');
      if (v > int64_t{1} << 32) break;  // already out of range, stop before overflow
    }
    if (w[0] == '-') v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return fail("число «" + shown(w) + "» вне допустимого диапазона (" + what + ")");
    value = static_cast<int32_t>(v);
    return true;
  }
};

std::string openProblem(int err) {
  switch (err) {
    case ENOENT: return "нет такого файла";
    case EACCES: return "нет доступа";
    case EISDIR: return "это каталог, а не файл";
    default: return std::strerror(err);
  }
}

}  // namespace

TbbResult readTbbText(std::string_view text, const std::string& name, const LogVisitor& visit) {
  // A DOS end-of-file mark ends the text, as in files written by old editors.
  size_t eof = text.find('\x1A');
  if (eof != std::string_view::npos) text = text.substr(0, eof);

  Reader r;
  r.text = text;
  r.name = printableName(name);
  // No line of a model is anywhere near this long: such a file is no model
  // (binary data, a run of zeros), and is refused naming the line.
  constexpr size_t kMaxLine = 64 * 1024;
  // One rule for LF and CR LF: the line end is not counted, and a line of
  // 64 KiB or more is refused.
  for (size_t start = 0, line = 1; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const size_t length = end - start - (end > start && text[end - 1] == '\r');
    if (length >= kMaxLine) {
      r.line = static_cast<int>(line);
      r.fail("строка длиннее 64 КБ, это не модель дома");
      return r.error;
    }
    start = end + 1;
  }
  r.nextLine();
  r.nextLine();
  float diameter = 0, second = 0;
  if (!r.readReal(diameter, "диаметр бревна") || !r.readReal(second, "второе число строки 3"))
    return r.error;
  r.nextLine();
  int32_t count = 0;
  if (!r.readInt(count, "число брёвен")) return r.error;
  r.nextLine();
  LogRecord rec;
  rec.radius = diameter / 2;
  for (int32_t i = 1; i <= count; ++i) {
    std::string n = " бревна " + std::to_string(i);
    if (!r.readReal(rec.x, "x" + n) || !r.readReal(rec.y, "y" + n) || !r.readReal(rec.z, "z" + n) ||
        !r.readReal(rec.length, "длина" + n) || !r.readInt(rec.kind, "вид" + n))
      return r.error;
    r.nextLine();
    visit(rec);
  }
  return {};
}

std::string foldCase(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xD0 && i + 1 < out.size()) {
      unsigned char c2 = static_cast<unsigned char>(out[i + 1]);
      if (c2 >= 0x80 && c2 <= 0x8F) {  // Ѐ..Џ (Ё among them) -> ѐ..џ
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(c2 + 0x10);
      } else if (c2 >= 0x90 && c2 <= 0x9F) {  // А..П -> а..п
        out[i + 1] = static_cast<char>(c2 + 0x20);
      } else if (c2 >= 0xA0 && c2 <= 0xAF) {  // Р..Я -> р..я
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(c2 - 0x20);
      }
      ++i;
    }
  }
  return out;
}

std::string resolveModelPath(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) == 0) return path;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string want = foldCase(base);
  std::vector<std::string> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (foldCase(e->d_name) == want) found.push_back(e->d_name);
    ::closedir(d);
  }
  if (found.empty()) return path;
  std::sort(found.begin(), found.end());  // several spellings: take a fixed one
  return slash == std::string::npos ? found.front() : dir + found.front();
}

TbbResult readTbbFile(const std::string& path, const LogVisitor& visit) {
  std::string real = resolveModelPath(path);
  TbbResult bad;
  bad.ok = false;
  const std::string shown = printableName(path);
  // Without blocking: a pipe of that name must not hang the program.
  int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    bad.message = "Файл " + shown + " не открывается: " + openProblem(errno);
    return bad;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    bad.message = "Файл " + shown + " не открывается: " +
                  (S_ISDIR(st.st_mode) ? openProblem(EISDIR) : std::string("это не обычный файл"));
    return bad;
  }
  // The model is read whole for every drawing; a file beyond any house (or
  // one that grows while it is read) is refused rather than filling memory.
  constexpr size_t kMaxBytes = size_t{64} << 20;
  if (st.st_size > static_cast<off_t>(kMaxBytes)) {
    ::close(fd);
    bad.message = "Файл " + shown + " не читается: длиннее 64 МБ, такой модели дома не бывает";
    return bad;
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got == 0) break;
    if (got > 0 && text.size() + static_cast<size_t>(got) > kMaxBytes) {
      ::close(fd);
      bad.message = "Файл " + shown + " не читается: длиннее 64 МБ, такой модели дома не бывает";
      return bad;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      bad.message = "Ошибка чтения файла " + shown + ": " + openProblem(err);
      return bad;
    }
    text.append(buf, static_cast<size_t>(got));
  }
  ::close(fd);
  return readTbbText(text, path, visit);
}
