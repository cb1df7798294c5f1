#include "houseview/console_dialog.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>

#include <dirent.h>
#include <unistd.h>

#include "houseview/tbb_file.h"

int64_t freeMemoryBytes() {
  // What the kernel reckons can still be handed out without swapping.
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    long long kb = 0;
    if (std::sscanf(line.c_str(), "MemAvailable: %lld kB", &kb) == 1) return int64_t{kb} * 1024;
  }
  // Used when no MemAvailable line could be read. sysconf gives -1 for an unknown value, which
  // ends as 0 bytes.
  long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? int64_t{pages} * size : 0;
}

void writeIntro(std::ostream& out, int64_t freeBytes) {
  for (int i = 0; i < 15; ++i) out << '\n';
  out << "Свободная память: " << freeBytes << " байт\n";
  for (int i = 0; i < 4; ++i) out << '\n';
  out << "              Прорисовка модели дома\n"
         "   Стрелки - поворот изображения,\n"
         "   Ctrl-Стрелки - смещение изображения,\n"
         "   PgUp - увеличение,\n"
         "   PgDn - уменьшение,\n"
         "   B - максимизация,\n"
         "   R - перерисовать,\n"
         "   Esc - выход\n"
         "   =============================================\n"
         " Файлы *.tbb :\n";
}

std::vector<std::string> listModelFiles(const std::string& dir) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, the same as one without models.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name.size() >= 4 && foldCase(name.substr(name.size() - 4)) == ".tbb") names.push_back(name);
    }
    ::closedir(d);
  }
  // Alphabetical regardless of letter case, as the user reads a listing.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string fa = foldCase(a), fb = foldCase(b);
    // Names differing only in case fall back to byte order, so A.tbb comes before a.tbb.
    return fa != fb ? fa < fb : a < b;
  });
  return names;
}

void writeListing(std::ostream& out, const std::vector<std::string>& names) {
  int count = 0;
  for (const std::string& name : names) {
    out << "    " << name;
    if (++count % 6 == 0) out << '\n';
  }
  // The prompt ends without a newline, so it is flushed to appear before the input is awaited.
  out << '\n' << " Файлов " << count << "   Ввод из файла (.tbb) : " << std::flush;
}

NameAnswer readModelName(std::istream& in, std::string& modelFile) {
  // Never more than the limit and a byte: a line without end (a file of
  // zeros piped in) is refused as soon as it is too long, unread beyond.
  std::string line(kMaxAnswerLine + 2, '\0');
  in.get(line.data(), static_cast<std::streamsize>(line.size()), '\n');
  line.resize(static_cast<size_t>(in.gcount()));
  if (line.size() > kMaxAnswerLine) return NameAnswer::tooLong;
  if (!in.bad()) in.clear(in.rdstate() & ~std::ios::failbit);  // (an empty line is no failure)
  const bool lineEnd = in.get() == '\n';
  if (line.empty() && !lineEnd) return NameAnswer::ended;
  if (line.size() - (!line.empty() && line.back() == '\r') >= kMaxAnswerLine) return NameAnswer::tooLong;
  // Blanks around the name and the CR of a CR LF line end are typing slips.
  size_t b = line.find_first_not_of(" \t\r");
  size_t e = line.find_last_not_of(" \t\r");
  line = b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
  modelFile = line + ".TBB";
  return NameAnswer::given;
}

NameAnswer runDialogue(std::istream& in, std::ostream& out, const std::string& dir, std::string& modelFile) {
  writeIntro(out, freeMemoryBytes());
  writeListing(out, listModelFiles(dir));
  return readModelName(in, modelFile);
}
