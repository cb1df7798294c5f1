// The names of the units the user works in, as the tables, the labels and
// the pictures show them. Display only: no value is converted.
#pragma once

#include <string>

#include "frameplan/model/scheme.h"

enum class Quantity { force, length, moment, forcePerLength };

// The unit of a quantity (CP866): "кН", "м", "кН*м", "кН/м"; empty when the
// units it is made of are not named.
std::string unitOf(const Scheme& s, Quantity q);
// The same after a blank, for a value in a table; empty when not named.
std::string unitSuffix(const Scheme& s, Quantity q);
// A legend line naming the units (CP866); empty when none is named.
std::string unitsLegend(const Scheme& s);
// The caption of the values the labels show (forces and moments, CP866),
// "Единицы: кН, кН*м"; empty when the force unit is not named (no label
// shows a length).
std::string labelUnitsCaption(const Scheme& s);
