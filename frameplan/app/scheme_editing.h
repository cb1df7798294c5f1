// Scheme editing: move, rotate and copy nodes, and start a new scheme.
#pragma once

#include <cstdint>

// Turns the point (x, y) about the centre (cx, cy) by angle radians,
// counter-clockwise positive (through TurnAboutAxis about the axis through
// the centre parallel to Z). Pure.
void rotatePoint(float cx, float cy, float angle, float& x, float& y);

// Clears the scheme: no nodes, elements or supports; one load case and one
// material. Loads, prescribed displacements and results of the old scheme
// are cleared too, so that nothing of it reappears in a new one.
void newScheme();

// The editing menu "Редактировать схему" (scheme menu item '9'). The key is
// in/out: on return it holds the last key for the scheme menu.
void schemeEditing(uint8_t& key);
