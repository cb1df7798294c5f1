// The results menu with its diagram switches and scales, the node, element
// and support queries with their tables (which also edit a few input
// values), and the N, Q and M diagrams drawn along every element.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>



// Chooses the force, moment and displacement scales and the support size
// from the scheme's size and largest values, except those set by hand.
void applyAutomaticScales();

// A scale as the results menu shows it: at least `decimals` decimals, more
// when needed to show three significant digits.
std::string scaleText(float v, int width, int decimals);

// Results menu (L: labels on/off, A: automatic scales); the key that left it stays in `key` for the main menu.
void resultsMenu(uint8_t& key);
// Node table of node n (edits X, Y, PX, PY, MZ); the leaving key stays in `key`.
void nodeTable(int16_t n, uint8_t& key);
// Element table of element e (edits A and I); the leaving key stays in `key`.
void elementTable(int16_t e, uint8_t& key);
// Support query: support size, then support numbers until cancelled.
void supportQuery(uint8_t& key);


// A node or element table of more than 100 rows also turns its pages:
// '+' the next row, '-' the one before (round from the last to the
// first), N a row by its number. A table of 100 rows or fewer shows and
// does what it always has.
// Status line 1 of a paged table: the place of its row ("5 из 900") and
// the keys that turn it (`what` the row's kind). The title stays as it is.
void showPageKeys(int32_t row, int32_t count, std::string_view what);
// Turns the page of a paged table of `count` rows for `key`; false when
// the key is not one of its keys (or the table is not paged). N asks the
// number with `prompt`; one beyond the table is refused with `none` and
// the number.
bool turnPage(uint8_t key, int16_t& row, int32_t count, std::string_view prompt, std::string_view none);
// The two end nodes of an element's title, "  1  2": with a number of
// four digits or more they keep a blank between them.
std::string endNodesText(int i, int j);

// Flashes one item in XOR mode so the user sees which one a table shows.
void highlightNode(int16_t n);
void highlightElement(int16_t e);
void highlightSupport(int16_t s);

