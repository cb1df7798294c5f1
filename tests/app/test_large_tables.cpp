// The node and element tables of a scheme of thousands of rows: '+', '-'
// and N turn their pages (the title shows the row reached); a table of at
// most 100 rows shows and does what it always has. Driven with keys through the device table, the titles
// read as each table is shown.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "frameplan/app/envelope_tables.h"
#include "frameplan/app/results_display.h"
#include "frameplan/app/session.h"
#include "frameplan/common/cp866.h"
#include "frameplan/device/dev_table.h"
#include "frameplan/kernel/drawing_state.h"
#include "frameplan/kernel/menus.h"
#include "frameplan/view/view_transform.h"

namespace {

std::deque<uint8_t> keys;
// A run of keys past the end of the script would leave the table: Esc.
uint8_t nextKey() {
  if (keys.empty()) return 27;
  const uint8_t k = keys.front();
  keys.pop_front();
  return k;
}

std::vector<std::string> titles;
void recordTitle() { titles.push_back(MenuItems[0]); }

// A row of `nodes` nodes joined in order by bars.
void chain(int nodes) {
  session = Session{};
  Scheme& s = session.scheme;
  for (int p = 0; p < nodes; ++p) s.nodes.push_back(Node{10.0f * static_cast<float>(p), 0});
  for (int p = 1; p < nodes; ++p) s.elements.push_back(Element{p, p + 1, 1, 1, 1});
  fitLoadCases(s);
  fitResults(session.results, s);
}

void type(const std::string& text) {
  for (int i = 0; i < 8; ++i) keys.push_back(8);  // the shown value away
  for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  keys.push_back(13);
}

std::string cp(std::string_view t) { return std::string(t); }

class LargeTables : public testing::Test {
 protected:
  void SetUp() override {
    KernelStart();  // harmless device stubs: drawing goes nowhere
    DEV_TABLE.readCmd = nextKey;
    DEV_TABLE.readKey = nextKey;
    savedSettled_ = MENU_SETTLED;
    MENU_SETTLED = recordTitle;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) ViewRotation[r][c] = r == c ? 1 : 0;
    keys.clear();
    titles.clear();
  }
  void TearDown() override { MENU_SETTLED = savedSettled_; }

 private:
  void (*savedSettled_)() = nullptr;
};

TEST_F(LargeTables, TheNodeTableTurnsItsPagesRoundAndByNumber) {
  chain(5000);
  keys = {'+', '+', '-', '-', '-', 'N'};
  type("4321");
  keys.push_back('N');
  type("5001");  // no such node: refused, a key to go on
  keys.push_back(' ');
  keys.push_back('+');
  keys.push_back(27);
  uint8_t key = 0;
  nodeTable(1, key);
  EXPECT_EQ(key, 27);
  const std::string node = cp("Узел "_cp);
  const std::vector<std::string> expected = {node + "  1",  node + "  2",  node + "  3",
                                             node + "  2",  node + "  1",  node + "5000",
                                             node + "4321", node + "4321", node + "4322"};
  EXPECT_EQ(titles, expected);
}

TEST_F(LargeTables, TheElementTableTurnsItsPagesAndKeepsItsEndNodesApart) {
  chain(2000);
  keys = {'-', 'N'};
  type("1234");
  keys.push_back('+');
  uint8_t key = 0;
  elementTable(1, key);
  EXPECT_EQ(key, 27);
  const std::string title = cp("Элемент "_cp), ends = cp("   Узлы "_cp);
  const std::vector<std::string> expected = {
      title + "  1" + ends + "  1  2",
      title + "1999" + ends + "1999 2000",
      title + "1234" + ends + "1234 1235",
      title + "1235" + ends + "1235 1236",
  };
  EXPECT_EQ(titles, expected);
}

// The envelope's tables turn their pages as the tables of a case do.
TEST_F(LargeTables, TheEnvelopeTablesTurnTheirPages) {
  chain(300);
  const std::string env = cp("   огибающая"_cp);
  keys = {'-', '+', '+'};
  uint8_t key = 0;
  envelopeNodeTable(1, key);
  EXPECT_EQ(key, 27);
  EXPECT_EQ(titles, (std::vector<std::string>{cp("Узел   1"_cp) + env, cp("Узел 300"_cp) + env,
                                              cp("Узел   1"_cp) + env, cp("Узел   2"_cp) + env}));
  titles.clear();
  keys = {'N'};
  type("299");
  envelopeElementTable(7, key);
  EXPECT_EQ(titles, (std::vector<std::string>{cp("Элемент   7   Узлы   7  8"_cp) + env,
                                              cp("Элемент 299   Узлы 299300"_cp) + env}));
}

// At 100 rows the tables are those of old: '+', '-' and N leave the
// table as every other key does.
TEST_F(LargeTables, ATableOfAHundredRowsIsNotPaged) {
  chain(101);  // 101 nodes, 100 elements
  for (uint8_t leaving : {'+', '-', 'N'}) {
    titles.clear();
    keys = {leaving};
    uint8_t key = 0;
    elementTable(100, key);
    EXPECT_EQ(key, leaving);
    EXPECT_EQ(titles, std::vector<std::string>{cp("Элемент 100   Узлы 100101"_cp)});
  }
  chain(100);
  titles.clear();
  keys = {'+'};
  uint8_t key = 0;
  nodeTable(100, key);
  EXPECT_EQ(key, '+');
  EXPECT_EQ(titles, std::vector<std::string>{cp("Узел 100"_cp)});
}

}  // namespace
