/*
 * Checks how house models in .TBB text form are read. Text goes through readTbbText, which hands
 * each log to a callback and returns a result that on failure carries a line number and a message;
 * the table of cases fixes both outcomes. The file tests put readTbbFile on top of that, with real
 * files for name matching, refusal of unsuitable files and rereading. A last pair of tests cuts a
 * sample model at every byte and checks the case folding of names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "houseview/tbb_file.h"

namespace {

// The radius is missing here because it comes from the file's single diameter and is the same for
// all its records.
struct Rec {
  float x, y, z, length;
  int32_t kind;
};

// A row uses either radius and records or errorLine and errorText, depending on ok. The name
// becomes part of the test's name, so it must be unique and hold only letters and digits.
struct ReaderCase {
  const char* name;
  std::string text;
  bool ok;
  float radius;            // checked when records are expected
  std::vector<Rec> records;
  int errorLine;           // when !ok
  const char* errorText;   // part of the message when !ok
};

// Two free text lines, the diameter with a second number, the record count, then x, y, z, length
// and kind for each log. The diameter 0.25 reaches the callback as radius 0.125.
const std::string kCorner = "Угол\nиз двух брёвен\n0.25 0\n2\n0 0 0 6 2\n0 0 0 4 1\n";

std::vector<ReaderCase> readerCases() {
  // Some rows depend on exact lengths. The control byte text is built with length 22, since it
  // holds a zero byte that would otherwise end it. The 64 KiB record line is 9 characters plus
  // 65527 blanks, 65536 in all and one more than allowed. A 1 with 400 zeros and e-10 is still
  // 1e390, so the negative exponent does not bring it into range.
  return {
      {"TwoLogCorner", kCorner, true, 0.125f, {{0, 0, 0, 6, 2}, {0, 0, 0, 4, 1}}, 0, ""},
      {"OtherKindReadAndHandedOn", "a\nb\n0.5 7\n3\n1 1 1 1 3\n2 2 2 2 0\n3 3 3 3 1\n", true, 0.25f,
       {{1, 1, 1, 1, 3}, {2, 2, 2, 2, 0}, {3, 3, 3, 3, 1}}, 0, ""},
      {"NegativeLength", "a\nb\n1 0\n1\n5 -1 0.5 -2.5 2\n", true, 0.5f, {{5, -1, 0.5f, -2.5f, 2}}, 0, ""},
      {"ExtraWordsIgnored", "a\nb\n0.25 0 диаметр 3 x\n2 бревна 9\n0 0 0 6 2 стена 1 2\n1 2 3 4 1 x\n", true,
       0.125f, {{0, 0, 0, 6, 2}, {1, 2, 3, 4, 1}}, 0, ""},
      {"EmptyHeaderLines", "\n\n0.25 0\n1\n1 2 3 4 1\n", true, 0.125f, {{1, 2, 3, 4, 1}}, 0, ""},
      {"NumericHeaderLines", "7 7 7\n1 2 3 4 5\n0.25 0\n1\n1 2 3 4 2\n", true, 0.125f, {{1, 2, 3, 4, 2}}, 0, ""},
      {"ZeroCountReadsNothing", "a\nb\n0.25 0\n0\n1 2 3 4 1\n", true, 0, {}, 0, ""},
      {"NegativeCountReadsNothing", "a\nb\n0.25 0\n-3\n", true, 0, {}, 0, ""},
      {"NumberFormsWithSignFractionExponent", "a\nb\n2.5E-1 0\n+1\n-1.5 3.2E+01 .5 2. -0\n", true, 0.125f,
       {{-1.5f, 32, 0.5f, 2, 0}}, 0, ""},
      {"NumbersMayRunOverLineEnds", "a\nb\n0.25\n0\n1\n1 2\n3 4\n2\n", true, 0.125f, {{1, 2, 3, 4, 2}}, 0, ""},
      {"TabsAndCrLf", "a\r\nb\r\n0.25\t0\r\n1\r\n1\t2\t3\t4\t1\r\n", true, 0.125f, {{1, 2, 3, 4, 1}}, 0, ""},
      {"DosEndMarkEndsText", "a\nb\n0.25 0\n1\n1 2 3 4 1\n\x1A" "garbage", true, 0.125f, {{1, 2, 3, 4, 1}}, 0, ""},
      {"CountLargerThanRecords", "a\nb\n0.25 0\n3\n1 2 3 4 1\n", false, 0, {}, 6, "кончился"},
      {"RecordCutShort", "a\nb\n0.25 0\n1\n1 2 3", false, 0, {}, 5, "длина бревна 1"},
      {"EmptyFile", "", false, 0, {}, 1, "диаметр"},
      {"TextForRecordNumber", "a\nb\n0.25 0\n2\n0 0 0 6 2\n0 abc 0 4 1\n", false, 0, {}, 6, "«abc»"},
      {"TextForDiameter", "a\nb\nd=0.25 0\n", false, 0, {}, 3, "«d=0.25»"},
      {"RealWhereCountExpected", "a\nb\n0.25 0\n2.0\n", false, 0, {}, 4, "целое число"},
      {"RealWhereKindExpected", "a\nb\n0.25 0\n1\n0 0 0 1 1.5\n", false, 0, {}, 5, "«1.5»"},
      {"CommaIsNoDecimalPoint", "a\nb\n0,25 0\n", false, 0, {}, 3, "«0,25»"},
      {"BrokenExponent", "a\nb\n0.25 0\n1\n1e 0 0 1 1\n", false, 0, {}, 5, "«1e»"},
      {"LoneSign", "a\nb\n0.25 0\n1\n- 0 0 1 1\n", false, 0, {}, 5, "«-»"},
      {"CountOutOfRange", "a\nb\n0.25 0\n99999999999\n", false, 0, {}, 4, "диапазона"},
      {"RealOutOfRange", "a\nb\n1e39 0\n", false, 0, {}, 3, "диапазона"},
      // too small for any format is zero, however it is written; too large is refused
      {"TinyNumbersReadAsZero", "a\nb\n0.25 0\n1\n1e-400 -0." + std::string(400, '0') + "1 3 " + std::string(400, '0') + "4e-99999 1\n",
       true, 0.125f, {{0, 0, 3, 0, 1}}, 0, ""},
      {"LongNumberOverflowsDespiteNegativeExponent", "a\nb\n1" + std::string(400, '0') + "e-10 0\n", false, 0, {}, 3,
       "диапазона"},
      // a quoted word is cut short and shows bytes of no UTF-8 text as '?'
      {"OtherCodePageWordShownAsQuestionMarks", "a\nb\n0.25 0\n1\n0 0 0 \x8F\xA0 1\n", false, 0, {}, 5, "«??»"},
      {"ControlBytesShownAsQuestionMarks", std::string("a\nb\n0.25 0\n1\n0 0 0 1\0\x1B", 22) + " 1\n", false, 0, {}, 5,
       "«1??»"},
      {"LongWordCut", "a\nb\n0.25 0\n" + std::string(5000, '7') + "\n", false, 0, {}, 4,
       "«777777777777777777777777777777…»"},
      {"CyrillicWordKept", "a\nb\nдва 0\n", false, 0, {}, 3, "«два»"},
      // one line limit for LF and CR LF: the line end is not counted
      {"TitleJustUnder64KiBLf", std::string(65535, 't') + "\nb\n0.25 0\n1\n1 2 3 4 1\n", true, 0.125f,
       {{1, 2, 3, 4, 1}}, 0, ""},
      {"TitleJustUnder64KiBCrLf", std::string(65535, 't') + "\r\nb\r\n0.25 0\r\n1\r\n1 2 3 4 1\r\n", true, 0.125f,
       {{1, 2, 3, 4, 1}}, 0, ""},
      {"TitleOf64KiBLf", std::string(65536, 't') + "\nb\n0.25 0\n1\n1 2 3 4 1\n", false, 0, {}, 1, "64 КБ"},
      {"TitleOf64KiBCrLf", std::string(65536, 't') + "\r\nb\r\n0.25 0\r\n1\r\n1 2 3 4 1\r\n", false, 0, {}, 1,
       "64 КБ"},
      {"RecordLineOf64KiBLf", "a\nb\n0.25 0\n1\n1 2 3 4 1" + std::string(65527, ' ') + "\n", false, 0, {}, 5, "64 КБ"},
  };
}

// Registered as Files/Reader, so the plain TEST further down that also uses the suite name Reader
// does not clash with this fixture.
class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, ReadsRecordsOrNamesTheFault) {
  const ReaderCase& c = GetParam();
  std::vector<LogRecord> got;
  TbbResult res = readTbbText(c.text, "test.TBB", [&](const LogRecord& r) { got.push_back(r); });
  // Fatal on a mismatch, since the branches below check fields that mean something for one outcome
  // only.
  ASSERT_EQ(res.ok, c.ok) << res.message;
  if (c.ok) {
    // Guards the indexing below. With no records the loop does not run, so the radius of such rows
    // is never compared.
    ASSERT_EQ(got.size(), c.records.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(got[i].x, c.records[i].x);
      EXPECT_FLOAT_EQ(got[i].y, c.records[i].y);
      EXPECT_FLOAT_EQ(got[i].z, c.records[i].z);
      EXPECT_FLOAT_EQ(got[i].length, c.records[i].length);
      EXPECT_EQ(got[i].kind, c.records[i].kind);
      EXPECT_FLOAT_EQ(got[i].radius, c.radius);
    }
  } else {
    // Nothing is said about records handed on before the fault; a caller may not conclude from
    // this test that there were none.
    EXPECT_EQ(res.line, c.errorLine);
    EXPECT_NE(res.message.find("test.TBB"), std::string::npos) << res.message;
    EXPECT_NE(res.message.find("строка " + std::to_string(c.errorLine)), std::string::npos) << res.message;
    EXPECT_NE(res.message.find(c.errorText), std::string::npos) << res.message;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Reader, ::testing::ValuesIn(readerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class ModelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together give each test its own directory, even when several run at
    // once.
    dir = std::filesystem::temp_directory_path() /
          ("hv_tbb_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  // Runs after a fatal failure in the test body as well, so no pipe or oversized file stays
  // behind.
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Replaces an existing file. The temporary stream closes at the end of the statement, so the
  // text can be read back at once.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  std::filesystem::path dir;
};

TEST_F(ModelFiles, OpensTheNameIgnoringLetterCase) {
  write("Изба.tbb", kCorner);
  int n = 0;
  TbbResult res = readTbbFile((dir / "ИЗБА.TBB").string(), [&](const LogRecord&) { ++n; });
  EXPECT_TRUE(res.ok) << res.message;
  EXPECT_EQ(n, 2);
  // The path comes back with the spelling found on disk, not the one asked for.
  EXPECT_EQ(resolveModelPath((dir / "изба.TBB").string()), (dir / "Изба.tbb").string());
}

TEST_F(ModelFiles, ExactNameWinsOverOtherSpellings) {
  write("house.TBB", kCorner);
  // The count of 0 tells the two files apart: reading house.TBB instead would give 2 records.
  write("HOUSE.TBB", "a\nb\n0.25 0\n0\n");
  int n = 0;
  EXPECT_TRUE(readTbbFile((dir / "HOUSE.TBB").string(), [&](const LogRecord&) { ++n; }).ok);
  EXPECT_EQ(n, 0);
}

// Neither a pipe (which would block) nor an endless device (which would
// fill memory) nor a file beyond any house is read.
TEST_F(ModelFiles, UnreadableFileIsNamedWithItsProblem) {
  std::filesystem::create_directory(dir / "sub.TBB");
  ASSERT_EQ(::mkfifo((dir / "pipe.TBB").c_str(), 0600), 0);
  // A link to a device, so the check has to look at the target and not at the link itself.
  std::filesystem::create_symlink("/dev/zero", dir / "zero.TBB");
  write("huge.TBB", kCorner);
  // One byte over 64 MiB. The file still begins with a valid model, so a reader that skipped the
  // size check would reach the callback and fail the test.
  std::filesystem::resize_file(dir / "huge.TBB", (size_t{64} << 20) + 1);
  const std::pair<const char*, const char*> cases[] = {{"nothere.TBB", "нет такого файла"},
                                                        {"sub.TBB", "каталог"},
                                                        {"pipe.TBB", "не обычный файл"},
                                                        {"zero.TBB", "не обычный файл"},
                                                        {"huge.TBB", "64 МБ"}};
  for (auto [name, problem] : cases) {
    std::string path = (dir / name).string();
    // FAIL() returns from the function it stands in, which works here because the lambda returns
    // nothing.
    TbbResult res = readTbbFile(path, [](const LogRecord&) { FAIL() << "no record expected"; });
    EXPECT_FALSE(res.ok);
    EXPECT_NE(res.message.find(path), std::string::npos) << res.message;
    EXPECT_NE(res.message.find(problem), std::string::npos) << res.message;
  }
}

TEST_F(ModelFiles, ReadsTheFileAfreshEveryTime) {
  write("h.TBB", kCorner);
  int n = 0;
  auto count = [&](const LogRecord&) { ++n; };
  readTbbFile((dir / "h.TBB").string(), count);
  // The new text has one record instead of two, so a remembered first reading would show as 2.
  write("h.TBB", "a\nb\n0.25 0\n1\n0 0 0 1 1\n");
  n = 0;
  readTbbFile((dir / "h.TBB").string(), count);
  EXPECT_EQ(n, 1);
}

// Every cut of a real file either reads or names a line inside the file;
// a cut before the last record's kind always fails.
TEST(Reader, EveryTruncationOfTheCabinReadsOrFails) {
  std::ifstream f(std::string(KALVORA_SOURCE_DIR) + "/examples/cabin.TBB", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Also catches a sample that could not be opened, which reads as empty text, and keeps size() -
  // 2 below from wrapping round.
  ASSERT_GT(text.size(), 100u);
  // Starting at size() - 2 steps over the final newline. In "ab\ncd\n" the search from 4 finds 2,
  // and the last line starts at 3.
  size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
  // Moves past five words, x to kind, and ends just behind the kind. For a last line "0 0 0 1 2"
  // that is lastLine + 9. The kind has to be a single digit, or a cut inside it would still read
  // as a number.
  size_t kindEnd = lastLine;
  for (int words = 0; words < 5; ++words) {
    kindEnd = text.find_first_not_of(" \t", kindEnd);
    kindEnd = text.find_first_of(" \t\n", kindEnd);
  }
  int lines = 0;
  for (char c : text) lines += c == '\n';
  int complete = 0;
  // n is a length, so the whole text is tried as well as the empty one.
  for (size_t n = 0; n <= text.size(); ++n) {
    int logs = 0;
    TbbResult res = readTbbText(std::string_view(text).substr(0, n), "cabin.TBB", [&](const LogRecord&) { ++logs; });
    if (n < kindEnd) {
      ASSERT_FALSE(res.ok) << n;
    }
    if (res.ok) {
      ++complete;
      // The sample's record count; it has to change along with the sample.
      EXPECT_EQ(logs, 65) << n;
    } else {
      EXPECT_GE(res.line, 1) << n;
      // A cut right after the last newline stands on the line that follows it, hence one more than
      // the newlines.
      EXPECT_LE(res.line, lines + 1) << n;
    }
  }
  // Every length from kindEnd to the full size must succeed. If only a newline follows the kind,
  // that is 2.
  EXPECT_EQ(complete, int(text.size() - kindEnd + 1));
}

TEST(FoldCase, LatinAndCyrillicLettersFold) {
  EXPECT_EQ(foldCase("HOUSE.TBB"), "house.tbb");
  // Ё lies outside the run from А to Я in Unicode, so a fixed offset for that run does not cover
  // it.
  EXPECT_EQ(foldCase("ЁЛКА-Дом.Tbb"), "ёлка-дом.tbb");
  // In UTF-8 the lower case letters change lead byte after п: П is D0 9F and п D0 BF, but Р is D0
  // A0 and р D1 80. Folding the second byte alone would break the half from Р on.
  EXPECT_EQ(foldCase("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"), "абвгдежзийклмнопрстуфхцчшщъыьэюя");
  EXPECT_EQ(foldCase("1-_.~ü"), "1-_.~ü");
}

}  // namespace
