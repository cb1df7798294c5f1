#include <gtest/gtest.h>

#include <set>

#include "fake_device.h"
#include "frameplan/common/cp866.h"

namespace {

// Decoded glyph point.
struct Pt {
  bool down;
  int u, v;
};

std::vector<Pt> glyph(uint8_t code) {
  std::vector<Pt> out;
  for (int k = 0; k < GlyphLength[code]; ++k) {
    const uint8_t ub = GlyphU[GlyphStart[code] + k], vb = GlyphV[GlyphStart[code] + k];
    out.push_back({ub <= 128, ub <= 128 ? ub : 256 - ub, vb <= 128 ? vb : vb - 256});
  }
  return out;
}

std::string glyphText(uint8_t code) {
  std::string s;
  for (const Pt& p : glyph(code)) s += (p.down ? "" : "m") + std::to_string(p.u) + "," + std::to_string(p.v) + " ";
  if (!s.empty()) s.pop_back();
  return s;
}

TEST(StrokeFont, BuiltinTableFitsAndLoadsWhole) {
  startFake();
  // Walk the stored form: headers, points, the end marker within the table.
  int headers = 0, points = 0;
  std::size_t i = 0;
  for (; i + 1 < BuiltinFont.size(); i += 2) {
    if (BuiltinFont[i] == 255) break;
    if (BuiltinFont[i + 1] == 255) ++headers; else ++points;
  }
  ASSERT_LT(i, BuiltinFont.size()) << "no end marker";
  EXPECT_LE(i / 2, static_cast<std::size_t>(kFontPairLimit)) << "the loader would stop before the end marker";
  EXPECT_EQ(headers, 152);
  EXPECT_LE(points, 1117);
  EXPECT_EQ(GlyphCount, points);  // every point reached the tables
  EXPECT_EQ(FontCellWidth, 70);
  EXPECT_EQ(FontCellHeight, 70);
}

TEST(StrokeFont, DefinesExactlyTheCharacterSet) {
  startFake();
  std::set<int> want;
  for (int c = '0'; c <= '9'; ++c) want.insert(c);
  for (int c = 'A'; c <= 'Z'; ++c) want.insert(c);
  for (int c = 'a'; c <= 'z'; ++c) want.insert(c);
  for (int c = 128; c <= 175; ++c) want.insert(c);
  for (int c = 224; c <= 239; ++c) want.insert(c);
  for (char c : std::string_view("-.,:;()+#*=_/?!%&^$[]\\@`\"")) want.insert(static_cast<uint8_t>(c));
  ASSERT_EQ(want.size(), 151u);  // and the blank, which has no points
  for (int c = 0; c < 256; ++c) {
    if (want.count(c)) {
      EXPECT_GT(GlyphLength[c], 0) << "no glyph for code " << c;
      EXPECT_LE(GlyphLength[c], 17) << "code " << c;
      EXPECT_FALSE(glyph(static_cast<uint8_t>(c)).front().down) << "code " << c << " starts with the pen down";
    } else {
      EXPECT_EQ(GlyphLength[c], 0) << "unexpected glyph for code " << c;
    }
  }
}

TEST(StrokeFont, GlyphsStayInTheirBounds) {
  startFake();
  for (int c = 0; c < 256; ++c) {
    if (c == '&' || c == '^') continue;
    for (const Pt& p : glyph(static_cast<uint8_t>(c))) {
      EXPECT_TRUE(p.u >= 0 && p.u <= 65) << "code " << c << " u " << p.u;
      EXPECT_TRUE(p.v >= -20 && p.v <= 90) << "code " << c << " v " << p.v;
    }
  }
}

TEST(StrokeFont, GivenGlyphsAreExact) {
  startFake();
  const std::pair<char, const char*> cases[] = {
      {'.', "m30,0 30,10 40,10 40,0 30,0"},
      {',', "m40,0 30,0 30,10 40,10 40,0 30,-10"},
      {'-', "m10,40 50,40"},
      {'1', "m30,50 40,70 40,0"},
      {'L', "m10,70 10,0 50,0 50,10"},
      {'V', "m10,70 30,0 50,70"},
      {'T', "m30,0 30,70 m10,70 50,70"},
      {'&', "m2,0 30,-70 70,70"},
      {'^', "m10,80 50,127 110,20"},
  };
  for (const auto& [c, want] : cases) EXPECT_EQ(glyphText(static_cast<uint8_t>(c)), want) << c;
  // The stored bytes of the digit one.
  const uint8_t one[] = {49, 255, 226, 50, 40, 70, 40, 0};
  bool found = false;
  for (std::size_t i = 0; i + 8 <= BuiltinFont.size() && !found; i += 2)
    found = std::equal(one, one + 8, BuiltinFont.begin() + static_cast<long>(i));
  EXPECT_TRUE(found);
}

TEST(StrokeFont, LookAlikeCyrillicSharesLatinStrokes) {
  startFake();
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"АВЕКМНОРСТХ"_cp, "ABEKMHOPCTX"}, {"аеорсух"_cp, "aeopcyx"}};
  for (const auto& [cyr, lat] : pairs)
    for (std::size_t i = 0; i < cyr.size(); ++i)
      EXPECT_EQ(glyphText(static_cast<uint8_t>(cyr[i])), glyphText(static_cast<uint8_t>(lat[i]))) << lat[i];
}

// Loader rules on small tables.
TEST(StrokeFont, LoaderFirstDefinitionWinsAndStops) {
  startFake();
  std::fill(GlyphLength, GlyphLength + 256, 0);
  int16_t next = 0, w = 0, h = 0;
  const uint8_t table[] = {65, 255, 246, 0, 20, 30,   // A: two points
                           66, 255,                   // B: no points
                           65, 255, 250, 1, 2, 3,     // A again: ignored
                           66, 255, 240, 5,           // B again: accepted (the first had no points)
                           255, 0, 67, 255, 230, 1};  // end marker: C never read
  LoadStrokeFontFrom(table, sizeof table, next, w, h);
  EXPECT_EQ(next, 3);
  EXPECT_EQ(w, 70);
  EXPECT_EQ(h, 70);
  EXPECT_EQ(GlyphLength['A'], 2);
  EXPECT_EQ(GlyphStart['A'], 0);
  EXPECT_EQ(GlyphU[1], 20);
  EXPECT_EQ(GlyphV[1], 30);
  EXPECT_EQ(GlyphLength['B'], 1);
  EXPECT_EQ(GlyphStart['B'], 2);
  EXPECT_EQ(GlyphU[2], 240);
  EXPECT_EQ(GlyphLength['C'], 0);

  // Without an end marker reading stops after the 1269th pair.
  std::fill(GlyphLength, GlyphLength + 256, 0);
  std::vector<uint8_t> big(3000, 20);
  big[0] = 'Z';
  big[1] = 255;
  next = 0;
  LoadStrokeFontFrom(big.data(), big.size(), next, w, h);
  EXPECT_EQ(next, 255);  // one glyph holds at most 255 points
  std::fill(GlyphLength, GlyphLength + 256, 0);
  for (std::size_t i = 0; i < big.size(); i += 200) {  // a header every 100 pairs
    big[i] = static_cast<uint8_t>('A' + i / 200);
    big[i + 1] = 255;
  }
  next = 0;
  LoadStrokeFontFrom(big.data(), big.size(), next, w, h);
  EXPECT_EQ(next, 1269 - 13);  // 1269 pairs read, 13 of them headers
}

TEST(DrawTextAlong, DigitOneAtSeven) {
  startFake();
  DrawText("1", 100, 50, 7, 7);
  const std::vector<FakeOp> want = {{'M', 103, 45, 0, 0}, {'L', 104, 43, 0, 0}, {'L', 104, 50, 0, 0}};
  EXPECT_EQ(strokes(), want);
}

TEST(DrawTextAlong, RotatedAndSlanted) {
  startFake();
  struct Case {
    int16_t x0, y0, x1, y1, xu, yu;
    std::vector<FakeOp> want;
  };
  const Case cases[] = {
      // Vertical baseline going up, up vector to the left: a quarter turn.
      {100, 100, 100, 30, 30, 100, {{'M', 50, 70, 0, 0}, {'L', 30, 60, 0, 0}, {'L', 100, 60, 0, 0}}},
      // Up point to the right of the start: slanted text.
      {0, 100, 70, 100, 20, 30, {{'M', 44, 50, 0, 0}, {'L', 60, 30, 0, 0}, {'L', 40, 100, 0, 0}}},
  };
  for (const Case& c : cases) {
    fake.ops.clear();
    DrawTextAlong("1", c.x0, c.y0, c.x1, c.y1, c.xu, c.yu);
    EXPECT_EQ(strokes(), c.want);
  }
}

TEST(DrawTextAlong, OriginsSpreadAndRoundedToEven) {
  startFake();
  // Ten characters along 20 pixels: one dot per character origin.
  DrawTextAlong("ABCDEFGHIJ", 0, 0, 20, 0, 0, -20);
  std::vector<FakeOp> dots;
  for (int i = 0; i < 10; ++i) {
    dots.push_back({'M', 2 * i, 0, 0, 0});
    dots.push_back({'L', 2 * i, 0, 0, 0});
  }
  EXPECT_EQ(strokes(), dots);
  // Step 2.5: origins 0, 2.5 -> 2, 5, 7.5 -> 8 (ties to even).
  fake.ops.clear();
  DrawTextAlong("....", 0, 0, 10, 0, 0, -20);
  std::vector<int> xs;
  for (const FakeOp& o : fake.ops)
    if (o.op == 'M') xs.push_back(o.a);
  EXPECT_EQ(xs, (std::vector<int>{0, 2, 5, 8}));
  // Glyphs use the truncated step: 7 characters over 50 pixels step 7 (7.14).
  fake.ops.clear();
  DrawTextAlong("1111111", 0, 0, 50, 0, 0, -70);
  std::vector<int> firstMoves;
  for (const FakeOp& o : fake.ops)
    if (o.op == 'M') firstMoves.push_back(o.a);
  // Origins 0, 7.14 -> 7, 14.29 -> 14, 21.43 -> 21, 28.57 -> 29, 35.71 -> 36, 42.86 -> 43; +3.
  EXPECT_EQ(firstMoves, (std::vector<int>{3, 10, 17, 24, 32, 39, 46}));
}

TEST(DrawTextAlong, NothingOrGaps) {
  startFake();
  DrawTextAlong("", 10, 10, 50, 10, 10, 0);
  DrawTextAlong("abc", 10, 10, 10, 10, 10, 10);
  DrawText("", 5, 5, 7, 7);
  EXPECT_TRUE(strokes().empty());
  // A control character leaves a gap of one character.
  DrawText(std::string("\x01") + "1", 100, 50, 7, 7);
  EXPECT_EQ(strokes().front(), (FakeOp{'M', 110, 45, 0, 0}));
  // Texts are at most 255 characters long.
  fake.ops.clear();
  DrawText(std::string(300, '1'), 0, 50, 7, 7);
  int moves = 0;
  for (const FakeOp& o : fake.ops) moves += o.op == 'M';
  EXPECT_EQ(moves, 255);
  // A tiny up vector gives dots even with a wide step.
  fake.ops.clear();
  DrawTextAlong("11", 0, 0, 100, 0, 0, -2);
  EXPECT_EQ(strokes().size(), 4u);
}

TEST(DrawTextAlong, ExtremeCoordinatesSaturate) {
  startFake();
  DrawTextAlong("W", 32000, -32000, 32767, -32000, 32000, 32767);
  for (const FakeOp& o : strokes()) {
    EXPECT_GE(o.a, -32768);
    EXPECT_LE(o.a, 32767);
  }
  EXPECT_FALSE(strokes().empty());
}

TEST(DrawTextAlong, AfterFreeDrawsNothing) {
  startFake();
  FreeStrokeFont();
  DrawText("1", 100, 50, 7, 7);
  EXPECT_TRUE(strokes().empty());
  StrokeFontStart();
}

TEST(StatusLine, LinesAndClearing) {
  startFake();
  StatusLine(1, "1");
  // Line 1 draws over the status area without clearing it.
  std::vector<FakeOp> want = {{'C', 0, 0, 0, 0}, {'V', 0, 424, 640, 480}, {'M', 4, 22, 0, 0},
                              {'L', 5, 20, 0, 0}, {'L', 5, 27, 0, 0},    {'V', 1, 1, 639, 423}};
  EXPECT_EQ(fake.ops, want);
  fake.ops.clear();
  StatusLine(0, "1");
  ASSERT_GE(fake.ops.size(), 3u);
  EXPECT_EQ(fake.ops[1], (FakeOp{'K', 0, 0, 0, 0}));
  EXPECT_EQ(strokes().front(), (FakeOp{'M', 4, 8, 0, 0}));  // baseline 13
}

}  // namespace
