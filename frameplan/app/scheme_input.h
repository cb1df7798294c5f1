// Scheme input: the menu "Задание схемы", node and bar input with the
// section shapes, and the frame pick that every frame command uses to get a
// point, a node or an element from the user.
#pragma once

#include <cstdint>
#include <string>

// Area and moment of inertia of a bar's cross-section.
struct SectionValues {
  float area;
  float inertia;
};

// Section formulas (pure). Tube: outer and inner diameter (the inertia uses
// the divisor 32). Solid bar: height and width. Beam: height, web thickness,
// top and bottom flange areas (flanges concentrated at the edges). Box:
// height, width, vertical and horizontal wall thickness.
SectionValues tubeSection(float outerD, float innerD);
SectionValues solidSection(float height, float width);
SectionValues beamSection(float height, float web, float topFlange, float bottomFlange);
SectionValues boxSection(float height, float width, float verticalWall, float horizontalWall);

// The scheme menu; the key is in/out as for all menus: on return it holds
// the key that left the menu, for the main menu to act on.
void schemeMenu(uint8_t& key);

// The frame pick. result -1: nothing (cancelled or finished); 0: a point
// (X, Y, Z) was given; k > 0: node k (after Q) or element k (after H).
// key returns the key that ended the point input.
void pick(int16_t& result, float& X, float& Y, float& Z, uint8_t& key);

// What the next pick is for; its key help names the keys that answer it.
// Each pick goes back to points afterwards, so a caller that asks for a
// node or an element says so before every pick.
enum class PickFor : uint8_t {
  point,          // a point: the cursor, a grid node, typed coordinates, an offset, a node (Q)
  chainNode,      // the next node of a chain of bars: an existing one (Q) or a new one
  node,           // a node (Q)
  element,        // an element (H)
  nodeOrElement,  // a node (Q) or an element (H)
  nodeQuery,      // the results' node query: Q or the left button
  elementQuery,   // the results' element query: H or the left button
};
void pickFor(PickFor what);

// Nearest node / element to a view-plane point (u, v) among the model's
// nodes and elements, by the pick's rules (the later of two equally near
// candidates wins; an element must be at least as near as node 1).
// Return 0 when there is none. Pure apart from reading the model.
int16_t nearestNode(float u, float v);
int16_t nearestElement(float u, float v);

// Appends a node and draws it. A new node starts with no load and no
// displacement, whatever an earlier scheme left in its slot. When the node
// table is full nothing is written: the refusal is shown on status line 0,
// a key is awaited, and false is returned.
bool addNode(float X, float Y);

// Appends an element with material 1 (its result slots cleared) and draws
// it; refuses like addNode when the element table is full.
bool addElement(int16_t start, int16_t end, float A, float I);

// The interactive chain input of bars of one section; hinge puts a hinge at
// the start of the first bar of a chain.
void barChain(float A, float I, bool hinge);

// True when n names an existing node; otherwise shows a refusal and waits
// for a key (a number from H may name an element beyond the node count).
bool existingNode(int16_t n);

// Draw a node, a support record or an element at once after a change, in the scheme's
// colour 15: the prompts before leave the status text colour set, which on
// the coloured scheme is the black of the background.
void showNode(int16_t p);
void showSupport(int16_t s);
void showElement(int16_t e);

// Shows a refusal on status line 0 and waits for one key (used for every
// capacity refusal of the frame input).
void refuseInput(const std::string& text);

// Waits for one whole key: an extended key's scan code is read with its 0,
// so it cannot act as a letter at the next wait. Returns the first code.
uint8_t readWholeKey();
