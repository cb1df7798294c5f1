// The result tables while the envelope is shown: the largest and the
// smallest value over the combinations (over the cases when there are
// none) of a node's displacements, a bar's N, Q and M along it, and a
// support's reaction.
#pragma once

#include <cstdint>
#include <string>

// The node and element tables of the results menu's queries; a key other
// than an item's digit leaves them and stays in `key`.
void envelopeNodeTable(int16_t n, uint8_t& key);
void envelopeElementTable(int16_t e, uint8_t& key);
// Status line 1 of the support query: the reaction's two bounds.
std::string envelopeSupportLine(int16_t support, int direction);
