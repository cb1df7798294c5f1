// Supports and loads: the scheme menu items "Опоры" and "Нагрузки".
#pragma once

#include <cstdint>

// Nodal forces of one segment of a distributed load of intensity w per unit
// length, acting at right angles to the segment a -> b, towards its left.
// Each end node gets (fx, fy). Pure.
void distributedSegmentLoad(float w, float xa, float ya, float xb, float yb, float& fx,
                            float& fy);

// The segment a -> b of a distributed load of intensity w in the case shown.
// Where a bar joins a and b it becomes a uniform member load on that bar
// (qy = w, or -w for a bar running from b to a; the first such bar), and
// its number is returned. Otherwise the segment's forces are added to PX
// and PY of nodes a and b (moments unchanged) and 0 is returned. Nodes are
// numbers 1..nodeCount.
int32_t addDistributedSegment(int16_t a, int16_t b, float w);

// Sets PX, PY, MZ of node p, replacing what was there.
void setNodalLoad(int16_t p, float px, float py, float mz);

// Appends a support record (node, direction 1..3) with a zero prescribed
// displacement and draws it; refused with a message and a key wait when the
// node is already held in that direction or the support table is full. Returns whether it was added.
bool addSupport(int16_t node, int16_t direction);

// A fixed base at node: the records of the directions 1, 2 and 3 that the
// node does not hold yet, in that order. Refused with a message and a key
// wait, with nothing added, when the node holds all three already or the
// support table has no room for all that are missing. Returns whether any
// record was added.
bool addFixedBase(int16_t node);

// Resets the values remembered while the scheme menu runs (support
// direction, nodal load values, distributed load intensity) to zero.
void resetSupportLoadInputs();

// Scheme menu item '7'.
void supportInput();

// Scheme menu item '8'; the key is in/out as for all menus. It returns with
// the key that left the load menu: Enter, Esc, '[' or ']' mean back to the
// scheme menu, any other key leaves the scheme menu as well.
void loadMenu(uint8_t& key);
