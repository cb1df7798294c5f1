// Scheme editing: move, rotate and copy nodes, and start a new scheme.
#pragma once

#include <cstdint>

#include "frameplan/model/scheme.h"

// Turns the point (x, y) about the centre (cx, cy) by angle radians,
// counter-clockwise positive (through TurnAboutAxis about the axis through
// the centre parallel to Z). Pure.
void rotatePoint(float cx, float cy, float angle, float& x, float& y);

// Clears the scheme: no nodes, elements or supports; one load case and one
// material. Loads, prescribed displacements and results of the old scheme
// are cleared too, so that nothing of it reappears in a new one.
void newScheme();

// Deleting from the tables (pure). A node goes with its bars, its support
// records and its loads in every case, and the nodes after it move down by
// one (the bars keep their hinges); a bar goes with its member loads; a
// support record with its prescribed displacements; the later numbers move
// down as the file's tables number them.
void deleteNode(Scheme& s, int32_t p);
void deleteElement(Scheme& s, int32_t e);
void deleteSupport(Scheme& s, int32_t k);
// The loads of node p (PX, PY, MZ) or bar e in case c; false when there
// was none.
bool deleteNodalLoad(Scheme& s, int32_t c, int32_t p);
bool deleteMemberLoad(Scheme& s, int32_t c, int32_t e);
// The number of the support record of node p in direction d, 0 if none.
int32_t supportRecordOf(const Scheme& s, int32_t p, int32_t d);

// The editing menu "Редактировать схему" (scheme menu item '9'). The key is
// in/out: on return it holds the last key for the scheme menu.
void schemeEditing(uint8_t& key);
