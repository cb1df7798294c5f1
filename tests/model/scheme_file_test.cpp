#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <charconv>

#include <algorithm>
#include <bit>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frameplan/common/cp866.h"
#include "frameplan/analysis/results.h"
#include "frameplan/model/scheme.h"
#include "frameplan/files/scheme_file.h"

namespace {

// UTF-8 lines joined with CR LF and turned into CP866, as the file holds them.
std::string fileText(const std::vector<std::string>& lines, const char* eol = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += cp866::fromUtf8(l) + eol;
  return s;
}

// A scheme with the values of its last analysis, as a file holds both.
struct Model {
  Scheme scheme;
  Results results;
};

std::string written(const Scheme& s, const Results& r, std::string_view title) {
  std::ostringstream out;
  EXPECT_TRUE(writeScheme(out, title, s, r));
  EXPECT_EQ(out.str(), schemeText(title, s, r));
  return out.str();
}
std::string written(const Model& m, std::string_view title) { return written(m.scheme, m.results, title); }
std::string written(const SchemeRead& m, std::string_view title) { return written(m.scheme, m.results, title); }

// What a failed read gives back: nothing of the file.
void expectNothingRead(const SchemeRead& res, const std::string& name) {
  EXPECT_TRUE(res.scheme.title.empty()) << name;
  EXPECT_EQ(res.scheme.nodeCount() + res.scheme.elementCount() + res.scheme.supportCount(), 0) << name;
  EXPECT_EQ(res.scheme.materialCount(), 0) << name;
  EXPECT_TRUE(res.results.cases.empty()) << name;
  EXPECT_EQ(written(res, "x"), written(Scheme{}, Results{}, "x")) << name;
}

Model sample() {
  Model m;
  Scheme& s = m.scheme;
  s.cases.resize(1);
  s.materials = {72000};
  addNode(s, 0, 0);
  addNode(s, 300, 0);
  addNode(s, 300, -250.5f);
  addElement(s, 1, 2, 12.5f, 1000);
  addElement(s, -2, 3, 8, 400);
  addSupport(s, 1, 1);
  addSupport(s, 1, 2);
  addSupport(s, 3, 3);
  s.loadCase(1).nodalLoads[1][1] = -10;  // PY of node 2
  s.loadCase(1).nodalLoads[2][0] = 2.5f;  // PX of node 3
  s.loadCase(1).supportDisplacements[2] = 0.01f;
  m.results.cases.push_back(zeroResults(s));
  CaseResults& r = m.results.cases[0];
  r.displacements[1][1] = -0.123456f;  // UY of node 2
  r.displacements[1][2] = 0.000123f;   // AZ of node 2
  r.elements[0].n = 1.5f;
  r.elements[1].q = -3.25f;
  r.elements[0].m = 1500;
  r.reactions[1] = 10;
  return m;
}

const std::vector<std::string> kSampleLines = {
    " Проба ",
    " Узлов Элементов Опор Р.сл.  Материалов",
    "     3     2     3     1     1",
    " Узел      X      Y       PX       PY       MZ       UX       UY       AZ",
    "    1    0.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000",
    "    2  300.0    0.0      0.0    -10.0      0.0   0.0000 -0.123456 0.000123",
    "    3  300.0 -250.5      2.5      0.0      0.0   0.0000   0.0000  0.00000",
    " Элемент     Узлы        F          J         N         Q         M   Материал",
    "     1     1     2     12.50   1000.00       1.50       0.00    1500.00     1",
    "     2    -2     3      8.00    400.00       0.00      -3.25       0.00     1",
    " Опора  Узел  Направление  Смещение  Реакция ",
    "     1     1     1        0.00         0.00",
    "     2     1     2        0.00        10.00",
    "     3     3     3        0.01         0.00",
    " Материал  Модуль упругости ",
    "     1    72000.00",
    "===============================================",
};

TEST(SchemeFile, WritesTheExactLayout) {
  const Model m = sample();
  EXPECT_EQ(written(m, " Проба "_cp), fileText(kSampleLines));
}

// A scheme without materials and load cases is written with material 1 of
// a new scheme and one load case, and reads back with them.
TEST(SchemeFile, EmptyModelAndMaterialCountZero) {
  const Scheme m;
  const std::string text = written(m, Results{}, "T");
  EXPECT_EQ(text, fileText({"T", " Узлов Элементов Опор Р.сл.  Материалов",
                                       "     0     0     0     1     1",
                                       " Узел      X      Y       PX       PY       MZ       UX       UY       AZ",
                                       " Элемент     Узлы        F          J         N         Q         M   Материал",
                                       " Опора  Узел  Направление  Смещение  Реакция ",
                                       " Материал  Модуль упругости ", "     1    72000.00",
                                       "===============================================",
                                       }));
  const SchemeRead r = readSchemeText(text);
  ASSERT_TRUE(r.ok) << r.line << ": " << cp866::toUtf8(r.message);
  EXPECT_EQ(r.scheme.materialCount(), 1);
  EXPECT_EQ(r.scheme.materials[0], 72000);
  EXPECT_EQ(r.scheme.caseCount(), 1);
  EXPECT_EQ(written(r, "T"), text);
}

TEST(SchemeFile, ReadsBackWhatItWrote) {
  const Model m = sample();
  const std::string text = written(m, " Проба "_cp);
  for (const char* eol : {"\r\n", "\n"}) {
    std::string input = text;
    if (std::string(eol) == "\n")
      for (std::size_t p; (p = input.find('\r')) != std::string::npos;) input.erase(p, 1);
    std::istringstream in(input);
    const SchemeRead res = readScheme(in);
    ASSERT_TRUE(res.ok) << res.line << ": " << cp866::toUtf8(res.message);
    const Scheme& r = res.scheme;
    EXPECT_EQ(r.title, std::string(" Проба "_cp));
    EXPECT_EQ(r.nodeCount(), 3);
    // Three load rows and three results per node: nine equations.
    ASSERT_EQ(r.caseCount(), 1);
    EXPECT_EQ(r.loadCase(1).nodalLoads.size(), 3u);
    ASSERT_EQ(res.results.cases.size(), 1u);
    EXPECT_EQ(res.results.cases[0].displacements.size(), 3u);
    EXPECT_EQ(r.element(2).start, -2);  // hinge at the start survives
    EXPECT_EQ(supportDof(r.support(3)), 9);
    EXPECT_EQ(r.node(3).y, -250.5f);
    EXPECT_EQ(static_cast<float>(res.results.cases[0].displacements[1][1]), -0.123456f);
    EXPECT_EQ(static_cast<float>(res.results.cases[0].displacements[1][2]), 0.000123f);
    EXPECT_EQ(res.results.cases[0].elements[0].m, 1500);
    EXPECT_EQ(r.materials[0], 72000);
    EXPECT_EQ(res.results.state, ResultsState::none);
    EXPECT_EQ(written(res, r.title), text) << "write -> read -> write";
  }
}

TEST(SchemeFile, WideValuesStaySeparateFields) {
  // Coordinates of 7 characters and moduli of 12 would run into the row
  // number written directly before them.
  Model m = sample();
  m.scheme.node(1).x = -1000;
  m.scheme.node(2).x = 123456.7f;
  m.scheme.materials[0] = 2.1e11f;
  const std::string text = written(m, "wide");
  std::istringstream in(text);
  const SchemeRead r = readScheme(in);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.scheme.node(1).x, -1000);
  EXPECT_EQ(r.scheme.node(2).x, 123456.7f);
  EXPECT_EQ(r.scheme.materials[0], 2.1e11f);
  EXPECT_EQ(written(r, "wide"), text);

  // Files where the fields touch are still read.
  std::vector<std::string> lines = kSampleLines;
  lines[4] = "    1-1000.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000";
  lines[15] = "     1210000000000.00";
  std::istringstream glued(fileText(lines));
  const SchemeRead res = readScheme(glued);
  ASSERT_TRUE(res.ok) << res.line << ": " << cp866::toUtf8(res.message);
  EXPECT_EQ(res.scheme.node(1).x, -1000);
  EXPECT_EQ(res.scheme.materials[0], 2.1e11f);
}

TEST(SchemeFile, HandEditedFreeFormat) {
  std::istringstream in(fileText({"hand", "x", "2 1 1 1 1", "h", "1 0 0 0 0 0 0 0 0", "2 +5 0 1e1 0 0 0 0 0",
                                  "h", "1 1 -2 1 2 0 0 0 1 trailing words", "h", "1 4 3 .5 0", "h", "1 100",
                                  "="},
                                 "\n"));
  const SchemeRead res = readScheme(in);
  ASSERT_TRUE(res.ok) << res.line << ": " << cp866::toUtf8(res.message);
  const Scheme& r = res.scheme;
  EXPECT_EQ(r.node(2).x, 5);
  EXPECT_EQ(nodalLoadOf(r, 1, 2, 1), 10);  // PX of node 2
  EXPECT_EQ(r.element(1).end, -2);
  EXPECT_EQ(supportDof(r.support(1)), 12);  // node 4, direction 3
  EXPECT_EQ(supportDisplacementOf(r, 1, 1), 0.5f);
  EXPECT_EQ(r.materials[0], 100);
}

// Every real field is the float of the double std::from_chars reads from
// it, bit for bit, in the usual "-123.45" form (read the short way) and in
// the others: many digits, leading zeros, a bare point, an exponent.
TEST(SchemeFile, RealFieldsAreTheCorrectlyRoundedValue) {
  std::mt19937_64 random(7);
  auto digitString = [&random](int count) {
    std::string t;
    for (int k = 0; k < count; ++k) t += static_cast<char>('0' + random() % 10);
    return t;
  };
  std::vector<std::string> texts = {"0", "-0", "-0.0", "0.", "5.", ".5", "-.25", "007.50", "1e1",
                                    "123456789012345", "1234567890123456", "0.000000000000001",
                                    "999999999999999.9", "3.4028235e38", "16777217", "0.1"};
  while (texts.size() < 2000) {
    std::string t = random() % 3 == 0 ? "-" : "";
    const int whole = static_cast<int>(random() % 10), fraction = static_cast<int>(random() % 10);
    t += whole == 0 ? "0" : digitString(whole);
    if (random() % 4 != 0) t += "." + digitString(fraction);
    texts.push_back(t);
  }
  // The short way gives the double itself, for the forms it takes.
  int shortWay = 0;
  for (const std::string& t : texts) {
    double fast = 0, x = 0;
    if (!plainDecimal(t, fast)) continue;
    ++shortWay;
    std::from_chars(t.data(), t.data() + t.size(), x);
    EXPECT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(x)) << t;
  }
  EXPECT_GT(shortWay, 1500);
  for (const char* other : {".5", "1e1", "1234567890123456", "0.000000000000001", "+1", "1.2.3", "-", ""}) {
    double x = 0;
    EXPECT_FALSE(plainDecimal(other, x)) << other;
  }
  for (std::size_t from = 0; from < texts.size(); from += 100) {
    const std::size_t count = std::min<std::size_t>(100, texts.size() - from);
    std::vector<std::string> lines = {"t", "h", std::to_string(count) + " 1 0 1 1", "h"};
    for (std::size_t k = 0; k < count; ++k)
      lines.push_back(std::to_string(k + 1) + " " + texts[from + k] + " 0 0 0 0 0 0 0");
    lines.insert(lines.end(), {"h", "1 1 2 1 1 0 0 0 1", "h", "h", "1 1", "="});
    std::istringstream in(fileText(lines, "\n"));
    const SchemeRead res = readScheme(in);
    ASSERT_TRUE(res.ok) << res.line << ": " << cp866::toUtf8(res.message);
    for (std::size_t k = 0; k < count; ++k) {
      const std::string& t = texts[from + k];
      double x = 0;
      std::from_chars(t.data(), t.data() + t.size(), x);
      EXPECT_EQ(std::bit_cast<uint32_t>(res.scheme.nodes[k].x), std::bit_cast<uint32_t>(static_cast<float>(x))) << t;
    }
  }
}

TEST(SchemeFile, FileSavedAsUtf8KeepsItsTitle) {
  std::string text = "\xEF\xBB\xBF";
  for (const auto& l : kSampleLines) text += l + "\r\n";
  std::istringstream in(text);
  const SchemeRead res = readScheme(in);
  ASSERT_TRUE(res.ok) << res.line << ": " << cp866::toUtf8(res.message);
  EXPECT_EQ(res.scheme.title, std::string(" Проба "_cp));
  EXPECT_EQ(res.scheme.node(3).y, -250.5f);
}

TEST(SchemeFile, EveryLoadCaseBlockIsRead) {
  std::vector<std::string> lines = kSampleLines;
  lines[2] = "     3     2     3     2     1";
  std::vector<std::string> second(lines.begin() + 3, lines.begin() + 14);
  second[2] = "    2  300.0    0.0      0.0    -99.0      0.0   0.0000  -0.1235  0.00012";
  lines.insert(lines.begin() + 14, second.begin(), second.end());
  std::istringstream in(fileText(lines));
  const SchemeRead res = readScheme(in);
  ASSERT_TRUE(res.ok) << res.line << ": " << cp866::toUtf8(res.message);
  EXPECT_EQ(res.scheme.caseCount(), 2);
  EXPECT_EQ(res.results.cases.size(), 2u);
  EXPECT_TRUE(res.note.empty());
  EXPECT_EQ(nodalLoadOf(res.scheme, 1, 2, 2), -10);  // PY of node 2 in each case
  EXPECT_EQ(nodalLoadOf(res.scheme, 2, 2, 2), -99);
  EXPECT_EQ(res.results.cases[1].displacements[1][1], static_cast<double>(-0.1235f));
}

TEST(SchemeFile, BrokenFilesAreRefusedAndChangeNothing) {
  // Each case replaces one line of the sample (or cuts the file) and names
  // the line and a word of the message. The reader gives back nothing of a
  // broken file, so that the scheme the caller holds stays as it was.
  const struct {
    const char* name;
    int line;          // 1-based line to replace, 0: cut the file after `cut` lines
    std::string text;
    int cut;
    int wantLine;
    const char* wantWord;
  } cases[] = {
      {"empty file", 0, "", 0, 1, "конец файла"},
      {"premature end in nodes", 0, "", 5, 6, "конец файла"},
      {"no material line", 0, "", 15, 16, "конец файла"},
      {"missing count", 3, "     3     2     3     1", 0, 3, "не хватает"},
      {"missing number", 6, "    2  300.0    0.0      0.0    -10.0      0.0   0.0000  -0.1235", 0, 6, "не хватает"},
      {"text for a number", 9, "     1     1     2     12.50   abc   1.50   0.00  1500.00     1", 0, 9, "\"abc\""},
      {"real for an integer", 9, "     1     1.5     2     12.50   1000   1.50   0.00  1500.00     1", 0, 9, "целое"},
      {"nodes over capacity", 3, " 10001     2     3     1     1", 0, 3, "узлов"},
      {"negative count", 3, "     3    -2     3     1     1", 0, 3, "элементов"},
      {"supports over capacity", 3, "     3     2 10001     1     1", 0, 3, "опор"},
      {"materials over capacity", 3, "     3     2     3     1 1000001", 0, 3, "материалов"},
      {"node reference beyond capacity", 10, "     2 -10001     3  8 400 0 0 0     1", 0, 10, "ссылка"},
      {"node reference beyond 16 bits", 10, "     2 70000     3  8 400 0 0 0     1", 0, 10, "ссылка"},
      {"material beyond the table", 10, "     2    -2     3  8 400 0 0 0 1000001", 0, 10, "материала"},
      {"direction 4", 14, "     3     3     4        0.01         0.00", 0, 14, "направление"},
      {"direction 0", 14, "     3     3     0        0.01         0.00", 0, 14, "направление"},
      {"support node beyond capacity", 14, "     3 10001     1        0.01         0.00", 0, 14, "узел"},
      {"not finite", 5, "    1    nan    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000", 0, 5, "\"nan\""},
      {"infinite", 16, "     1    inf", 0, 16, "\"inf\""},
      {"beyond the float range", 16, "     1    1e39", 0, 16, "диапазон"},
      {"huge integer", 3, "     3     2     3     1 99999999999", 0, 3, "целое"},
      {"two signs on a real", 6, "    2  300.0    0.0      0.0   +-10.0      0.0   0.0000  -0.1235  0.00012", 0, 6, "\"+-10.0\""},
      {"two signs on an integer", 9, "     1    +-1     2     12.50   1000   1.50   0.00  1500.00     1", 0, 9, "целое"},
      {"a NUL inside a number", 6, std::string("    2  300.0    0.0      0.0    -1") + '\0' + "0.0 0 0 0 0", 0, 6, "\"-1\\00.0\""},
      {"a line over 64 KiB", 7, std::string(70000, '7'), 0, 7, "64 КБ"},
      // Without its row number a line is short, however wide its first value.
      {"node line without its number", 6, "1000000.0 0.0 0.0 -10.0 0.0 0.0000 -0.1235 0.00012", 0, 6, "не хватает"},
      {"material line without its number", 16, "210000000000.00", 0, 16, "не хватает"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = kSampleLines;
    if (c.line > 0) lines[c.line - 1] = c.text;
    if (c.line == 0) lines.resize(c.cut);
    std::istringstream in(fileText(lines));
    const SchemeRead res = readScheme(in);
    EXPECT_FALSE(res.ok) << c.name;
    EXPECT_EQ(res.line, c.wantLine) << c.name << ": " << cp866::toUtf8(res.message);
    EXPECT_NE(cp866::toUtf8(res.message).find(c.wantWord), std::string::npos)
        << c.name << ": " << cp866::toUtf8(res.message);
    expectNothingRead(res, c.name);
    // The bytes of the file read alike.
    const SchemeRead bytes = readSchemeText(fileText(lines));
    EXPECT_FALSE(bytes.ok) << c.name;
    EXPECT_EQ(bytes.line, c.wantLine) << c.name;
    expectNothingRead(bytes, c.name);
  }
}

TEST(SchemeFile, ClosingLineMayBeMissing) {
  // The closing line is only read and ignored: a file cut right after its
  // material table reads as the whole file.
  std::vector<std::string> lines = kSampleLines;
  lines.pop_back();
  std::istringstream a(fileText(kSampleLines)), b(fileText(lines));
  const SchemeRead whole = readScheme(a);
  ASSERT_TRUE(whole.ok);
  const SchemeRead cut = readScheme(b);
  ASSERT_TRUE(cut.ok) << cp866::toUtf8(cut.message);
  EXPECT_EQ(written(cut, "x"), written(whole, "x"));
}

TEST(SchemeFile, OversizedInputIsRefusedWithoutReadingIt) {
  // A huge stream whose size is known is refused before any line is read;
  // one of unknown size (a pipe, a device) at its first over-long line.
  std::string big = fileText(kSampleLines) + std::string(17 * 1024 * 1024, '\n');
  std::istringstream sized(big);
  SchemeRead res = readScheme(sized);
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.line, 1);
  EXPECT_NE(cp866::toUtf8(res.message).find("16 МБ"), std::string::npos) << cp866::toUtf8(res.message);
  EXPECT_EQ(sized.tellg(), 0);  // nothing was read

  // A title line of zeros is refused within its first 64 KiB.
  std::istringstream zeros(std::string(1024 * 1024, '\0'));
  res = readScheme(zeros);
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.line, 1);
  EXPECT_NE(cp866::toUtf8(res.message).find("64 КБ"), std::string::npos) << cp866::toUtf8(res.message);
}

// The bytes of a whole file (the batch's way) read as the stream of them:
// the same model, or the same fault at the same line, in every case.
TEST(SchemeFile, BytesInMemoryReadAsTheirStream) {
  const std::string text = fileText(kSampleLines);
  const std::vector<std::string> cases = {
      text,
      fileText(kSampleLines, "\n"),
      text.substr(0, text.size() - 49),  // no closing line
      text.substr(0, text.size() / 2),   // cut short
      text + std::string(70 * 1024, 'x'),  // an over-long line after the end
      std::string(70 * 1024, 'x') + "\r\n" + text,
      std::string(1024, '\0'),
      "",
      fileText({"t", "x", "1 0 0 1 1", "h", "1 0 0 0 0 0 0 0 0", "h", "h", "h", "1 abc", "="}),
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    std::istringstream in(cases[k]);
    const SchemeRead a = readScheme(in);
    const SchemeRead b = readSchemeText(cases[k]);
    EXPECT_EQ(a.ok, b.ok) << k;
    EXPECT_EQ(a.line, b.line) << k;
    EXPECT_EQ(a.message, b.message) << k;
    EXPECT_EQ(a.note, b.note) << k;
    EXPECT_EQ(a.scheme.title, b.scheme.title) << k;
    EXPECT_EQ(written(a, "t"), written(b, "t")) << k;
  }
}

// The reader takes the stream in blocks: a line may end (its CR, its LF)
// on either side of a block boundary, and the 64 KiB line limit holds to
// the byte wherever the line lies.
TEST(SchemeFile, LinesAcrossBlockBoundariesAndTheLineLimit) {
  std::istringstream plain(fileText(kSampleLines));
  const SchemeRead base = readScheme(plain);
  ASSERT_TRUE(base.ok);
  // A line of 64 KiB or more is refused; its line end is not counted.
  const struct {
    std::size_t titleBytes;  // the title line without its line end
    bool okCrLf, okLf;
  } cases[] = {{16382, true, true},  {16383, true, true},  {16384, true, true},   {16385, true, true},
               {32767, true, true},  {65535, true, true},  {65536, false, false}, {65537, false, false},
               {200000, false, false}};
  for (const auto& c : cases) {
    for (const char* eol : {"\r\n", "\n"}) {
      const bool ok = eol[0] == '\r' ? c.okCrLf : c.okLf;
      std::vector<std::string> lines = kSampleLines;
      lines[0] = std::string(c.titleBytes, 'T');
      std::istringstream in(fileText(lines, eol));
      const SchemeRead res = readScheme(in);
      EXPECT_EQ(res.ok, ok) << c.titleBytes << (eol[0] == '\r' ? " CR LF" : " LF");
      if (!ok) {
        EXPECT_EQ(res.line, 1) << c.titleBytes;
        EXPECT_NE(cp866::toUtf8(res.message).find("64 КБ"), std::string::npos) << c.titleBytes;
        continue;
      }
      EXPECT_EQ(res.scheme.title, std::string(kMaxTitleLength, 'T')) << c.titleBytes;
      EXPECT_EQ(written(res, "x"), written(base, "x")) << c.titleBytes;
    }
  }
  // The same over-long line further down names its own line number.
  std::vector<std::string> lines = kSampleLines;
  lines[4] = std::string(70000, ' ') + lines[4];
  std::istringstream in(fileText(lines));
  const SchemeRead res = readScheme(in);
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.line, 5);
}

// Report numbers come from a float's exact value rounded half to even, the
// digits std::to_chars gives: checked against it for the halves, the signs
// of values rounding to zero, the edges of the range and many random floats
// and doubles of every size, with 0 to 9 decimals.
TEST(SchemeFile, FixedTextIsTheCorrectlyRoundedValue) {
  std::vector<double> values = {0.0,     -0.0,    0.125, 0.375, -0.125, 2.5,   3.5,    -2.5,   0.04,
                                -0.04,   -0.05f,  0.05f, 1e-45, -1e-45, 1e-38, 1e15,   -1e15,  9007199254740991.0,
                                3.4e38,  -3.4e38, 1e10f, 0.1f,  1.0 / 3, 1e300, -1e-300, 123456.789};
  std::mt19937_64 random(14);
  for (int k = 0; k < 20000; ++k) {
    const uint32_t bits = static_cast<uint32_t>(random());
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isfinite(f)) values.push_back(f);
    // Floats of the sizes a scheme has, with halves on the decimals.
    values.push_back(static_cast<float>(std::ldexp(static_cast<double>(random() % 100000) - 50000, -static_cast<int>(random() % 12))));
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 60));
  }
  for (double v : values)
    for (int d = 0; d <= 9; ++d) {
      char buf[400];
      auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
      ASSERT_EQ(ec, std::errc());
      ASSERT_EQ(fixedText(v, 0, d), std::string(buf, p)) << v << " with " << d << " decimals";
    }
  EXPECT_EQ(fixedText(-1.5, 8, 1), "    -1.5");
  EXPECT_EQ(fixedText(12345.25f, 3, 1), "12345.2");
}

// The report's own number writer against std::to_chars, field by field on
// the node lines: floats of every size (wider than their columns too, which
// then get one blank when glued), halves on the last decimal, minus zero.
TEST(SchemeFile, WrittenFieldsAreTheCorrectlyRoundedValue) {
  std::mt19937_64 random(21);
  auto value = [&random]() -> float {
    switch (random() % 4) {
      case 0: return static_cast<float>(std::ldexp(static_cast<double>(random() % 200001) - 100000, -static_cast<int>(random() % 14)));
      case 1: return -0.0f;
      case 2: return static_cast<float>(std::ldexp(static_cast<double>(random() % 1000) + 0.5, -1 - static_cast<int>(random() % 5)));
      default: {
        const uint32_t bits = static_cast<uint32_t>(random());
        float f;
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) && std::fabs(f) < 1e12f ? f : 1.0f;
      }
    }
  };
  // Every value keeps its float: more decimals when the column's own would
  // change it (results as well, so that a file reopened shows them).
  auto fixed = [](double v, int width, int decimals, bool glued, bool kept = true) {
    char buf[400];
    char* p = buf;
    for (;; ++decimals) {
      p = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
      double back = 0;
      std::from_chars(buf, p, back);
      if (!kept || static_cast<float>(back) == static_cast<float>(v)) break;
    }
    std::string t(buf, p);
    if (static_cast<int>(t.size()) < width) return std::string(width - t.size(), ' ') + t;
    return glued ? " " + t : t;
  };
  for (int round = 0; round < 20; ++round) {
    Scheme m;
    m.cases.resize(1);
    m.materials = {1};
    for (int p = 1; p <= kCapacity.nodes; ++p) addNode(m, value(), value());
    Results results;
    results.cases.push_back(zeroResults(m));
    auto& u = results.cases[0].displacements;
    for (int p = 1; p <= kCapacity.nodes; ++p)
      for (int d = 0; d < 3; ++d) {
        m.loadCase(1).nodalLoads[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d)] = value();
        u[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d)] = value();
      }
    std::istringstream lines(written(m, results, "t"));
    std::string line;
    for (int k = 0; k < 4; ++k) std::getline(lines, line);
    for (int p = 1; p <= kCapacity.nodes; ++p) {
      std::getline(lines, line);
      const auto& up = u[static_cast<std::size_t>(p - 1)];
      std::string want = intText(p, 5) + fixed(m.node(p).x, 7, 1, true) + " " + fixed(m.node(p).y, 6, 1, false);
      for (int d = 1; d <= 3; ++d) want += " " + fixed(nodalLoadOf(m, 1, p, d), 8, 1, false);
      want += " " + fixed(static_cast<float>(up[0]), 8, 4, false) + " " + fixed(static_cast<float>(up[1]), 8, 4, false) +
              " " + fixed(static_cast<float>(up[2]), 8, 5, false) + "\r";
      ASSERT_EQ(line, want) << "node " << p << ", round " << round;
    }
  }
}

TEST(SchemeFile, GarbledFilesNeverHalfRead) {
  // Every cut and a few thousand byte changes of the sample: each read either
  // succeeds or names a line of the file and gives back nothing of it.
  const Model base = sample();
  const std::string text = written(base, "garble");
  std::mt19937 rng(2026);
  const char noise[] = {'\0', ' ', '-', '9', '.', 'e', '\n', '\r', 'x', '\xFF'};
  for (int round = 0; round < 3000; ++round) {
    std::string t = text;
    if (round < static_cast<int>(text.size())) {
      t.resize(round);
    } else {
      for (int k = 0; k < 1 + round % 3; ++k) t[rng() % t.size()] = noise[rng() % sizeof noise];
    }
    std::istringstream in(t);
    const SchemeRead res = readScheme(in);
    if (!res.ok) {
      EXPECT_GE(res.line, 1) << round;
      EXPECT_LE(res.line, std::count(t.begin(), t.end(), '\n') + 2) << round;  // the line after the end
      EXPECT_FALSE(res.message.empty()) << round;
      expectNothingRead(res, std::to_string(round));
    } else {
      EXPECT_LE(res.scheme.nodeCount(), kCapacity.nodes);
      EXPECT_LE(res.scheme.supportCount(), kCapacity.supports);
      EXPECT_EQ(capacityFault(res.scheme), CapacityFault::none) << round;
    }
  }
}

TEST(SchemeFile, NumberTexts) {
  const struct {
    double v;
    int w, d;
    const char* text;
  } cases[] = {{0, 7, 1, "    0.0"},      {-250.5, 6, 1, "-250.5"},   {-1000, 6, 1, "-1000.0"},
               {0.000123, 8, 5, " 0.00012"}, {2.5, 3, 1, "2.5"},        {1234567.25, 9, 2, "1234567.25"},
               {-0.04, 5, 1, " -0.0"},      {0.125, 5, 2, " 0.12"}};
  for (const auto& c : cases) EXPECT_EQ(fixedText(c.v, c.w, c.d), c.text) << c.v;
  EXPECT_EQ(intText(-3, 6), "    -3");
  EXPECT_EQ(intText(1234567, 3), "1234567");
}

}  // namespace
