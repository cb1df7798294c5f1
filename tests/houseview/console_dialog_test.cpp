/*
 * Checks the console side of the house viewer: the intro text, the list of model files, the
 * prompt's answer and the free memory figure. Output is captured in string streams and compared
 * byte for byte where the layout matters; answers are fed in the same way, so no terminal is
 * needed. The listing and name tests are table driven, one row for each boundary. Only the
 * directory scan touches the disk, in a temporary directory it makes and removes itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "houseview/console_dialog.h"

namespace {

// getline drops the line end, so "a\n" and "a" both give one line, and text ending in a newline
// adds no empty line at the end.
std::vector<std::string> linesOf(const std::string& s) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(s);
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

TEST(Dialogue, IntroLinesAreExact) {
  std::ostringstream out;
  writeIntro(out, 123456789);
  std::vector<std::string> l = linesOf(out.str());
  // 15 blank lines, the memory line, 4 blanks, 9 help lines and the file heading make 30. It must
  // be an ASSERT, because the checks below index up to l[29].
  ASSERT_EQ(l.size(), 15u + 1 + 4 + 9 + 1);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(l[i], "") << i;
  // Only the figure is pinned here; the words around it may change.
  EXPECT_NE(l[15].find("123456789"), std::string::npos);
  for (int i = 16; i < 20; ++i) EXPECT_EQ(l[i], "") << i;
  const char* help[] = {"              Прорисовка модели дома",
                        "   Стрелки - поворот изображения,",
                        "   Ctrl-Стрелки - смещение изображения,",
                        "   PgUp - увеличение,",
                        "   PgDn - уменьшение,",
                        "   B - максимизация,",
                        "   R - перерисовать,",
                        "   Esc - выход",
                        "   =============================================",
                        " Файлы *.tbb :"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(l[20 + i], help[i]);
  EXPECT_EQ(l[28].size(), 3u + 45);
}

struct ListingCase {
  int files;
  std::string want;
};

class Listing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listing, SixNamesALine) {
  std::vector<std::string> names;
  for (int i = 1; i <= GetParam().files; ++i) names.push_back("h" + std::to_string(i) + ".TBB");
  std::ostringstream out;
  writeListing(out, names);
  EXPECT_EQ(out.str(), GetParam().want);
}

// A break follows every sixth name and the prompt starts with a break of its own. So 6 files leave
// an empty line before the prompt, while 5 and 7 do not, and 0 files give the prompt's break
// alone.
INSTANTIATE_TEST_SUITE_P(
    Counts, Listing,
    ::testing::Values(
        ListingCase{0, "\n Файлов 0   Ввод из файла (.tbb) : "},
        ListingCase{5, "    h1.TBB    h2.TBB    h3.TBB    h4.TBB    h5.TBB\n Файлов 5   Ввод из файла (.tbb) : "},
        ListingCase{6, "    h1.TBB    h2.TBB    h3.TBB    h4.TBB    h5.TBB    h6.TBB\n\n Файлов 6   Ввод из файла (.tbb) : "},
        ListingCase{7, "    h1.TBB    h2.TBB    h3.TBB    h4.TBB    h5.TBB    h6.TBB\n    h7.TBB\n Файлов 7   Ввод из файла (.tbb) : "}));

TEST(Dialogue, ListsEveryEntryEndingInTbbIgnoringCase) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("hv_dialogue_list_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sub.TBB");
  for (const char* f : {"b.tbb", "A.TBB", "a.tbb", "C.tbb", ".hidden.Tbb", "дом.TBB", "notes.txt", "x.TBBX", "tbb"})
    std::ofstream(dir / f) << "x";
  std::vector<std::string> got = listModelFiles(dir.string());
  std::filesystem::remove_all(dir);
  // The order ignores case, with "A.TBB" before "a.tbb" on a tie. A directory with the ending is
  // listed too, while "tbb" without a dot and "x.TBBX" are not.
  EXPECT_EQ(got, (std::vector<std::string>{".hidden.Tbb", "A.TBB", "a.tbb", "b.tbb", "C.tbb", "sub.TBB", "дом.TBB"}));
  EXPECT_TRUE(listModelFiles("/nonexistent/dir").empty());
}

struct NameCase {
  std::string input;
  NameAnswer answer;
  std::string file;
};

// The answer's first and last bytes and its size.
void PrintTo(const NameCase& c, std::ostream* os) {
  // GoogleTest calls PrintTo to show a parameter; without it the 4 MiB answer would be dumped
  // whole. 65536 letters and a newline come out as "hhhh...h\n" of 65537 bytes.
  auto shown = [](const std::string& s) {
    std::string out;
    for (char ch : s) out += ch == '\n' ? "\\n" : ch == '\r' ? "\\r" : std::string(1, ch);
    return out;
  };
  const std::string& in = c.input;
  *os << '"' << (in.size() <= 12 ? shown(in) : shown(in.substr(0, 4)) + "..." + shown(in.substr(in.size() - 2)))
      << "\" of " << in.size() << " bytes";
}

class ModelName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ModelName, TbbIsAlwaysAppended) {
  std::istringstream in(GetParam().input);
  // A marker value, which shows that a refused or missing answer leaves the caller's string alone.
  std::string file = "unchanged";
  EXPECT_EQ(readModelName(in, file), GetParam().answer);
  EXPECT_EQ(file, GetParam().file);
  // Never read beyond the line limit (and its line end).
  EXPECT_LE(in.eof() ? 0 : static_cast<long>(in.tellg()), static_cast<long>(kMaxAnswerLine + 2));
}

// 65536 letters, the shortest refused answer; substr(1) gives 65535, the longest accepted one.
const std::string k64KiB(64 * 1024, 'h');
// An empty line is still an answer and gives ".TBB"; only input with nothing left counts as ended.
// Outer blanks and the CR are trimmed, inner blanks stay.
INSTANTIATE_TEST_SUITE_P(Answers, ModelName,
                         ::testing::Values(NameCase{"house\n", NameAnswer::given, "house.TBB"},
                                           NameCase{"house.TBB\n", NameAnswer::given, "house.TBB.TBB"},
                                           NameCase{"  my house \r\nmore\n", NameAnswer::given, "my house.TBB"},
                                           NameCase{"house", NameAnswer::given, "house.TBB"},
                                           NameCase{"\n", NameAnswer::given, ".TBB"},
                                           NameCase{"", NameAnswer::ended, "unchanged"},
                                           // One line rule, the line end not counted.
                                           NameCase{k64KiB.substr(1) + "\n", NameAnswer::given, k64KiB.substr(1) + ".TBB"},
                                           NameCase{k64KiB.substr(1) + "\r\n", NameAnswer::given, k64KiB.substr(1) + ".TBB"},
                                           NameCase{k64KiB.substr(1), NameAnswer::given, k64KiB.substr(1) + ".TBB"},
                                           NameCase{k64KiB + "\n", NameAnswer::tooLong, "unchanged"},
                                           NameCase{k64KiB + "\r\n", NameAnswer::tooLong, "unchanged"},
                                           NameCase{k64KiB, NameAnswer::tooLong, "unchanged"},
                                           NameCase{std::string(1 << 22, 'h') + "\n", NameAnswer::tooLong, "unchanged"}));

TEST(Dialogue, FreeMemoryIsAFigure) { EXPECT_GT(freeMemoryBytes(), 0); }

}  // namespace
