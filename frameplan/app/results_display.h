// The results menu with its diagram switches and scales, the node, element
// and support queries with their tables (which also edit a few input
// values), and the N, Q and M diagrams drawn along every element.
#pragma once

#include <cstdint>
#include <string>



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


// Flashes one item in XOR mode so the user sees which one a table shows.
void highlightNode(int16_t n);
void highlightElement(int16_t e);
void highlightSupport(int16_t s);

