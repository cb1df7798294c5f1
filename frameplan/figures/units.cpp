/*
 * Builds the unit texts for tables, legends and captions from the force and length names the
 * scheme stores; the other functions get their units through unitOf and leave out whatever it
 * returns empty.
 */
#include "frameplan/figures/units.h"

#include "frameplan/common/cp866.h"

std::string unitOf(const Scheme& s, Quantity q) {
  const std::string& f = s.forceUnit;
  const std::string& l = s.lengthUnit;
  switch (q) {
    case Quantity::force: return f;
    case Quantity::length: return l;
    // One missing name empties the whole compound, so no text such as "кН*" is left with a
    // dangling sign.
    case Quantity::moment: return f.empty() || l.empty() ? std::string() : f + "*" + l;
    case Quantity::forcePerLength: return f.empty() || l.empty() ? std::string() : f + "/" + l;
  }
  return {};
}

std::string unitSuffix(const Scheme& s, Quantity q) {
  const std::string u = unitOf(s, q);
  return u.empty() ? u : " " + u;
}

std::string unitsLegend(const Scheme& s) {
  std::string text;
  auto add = [&text](std::string_view what, const std::string& unit) {
    if (unit.empty()) return;
    // The heading is written by the first named unit, whichever it is: with only the length "м"
    // named, the legend is "Единицы: длины - м".
    text += text.empty() ? std::string("Единицы: "_cp) : std::string(", ");
    text += std::string(what) + " - " + unit;
  };
  add("силы"_cp, unitOf(s, Quantity::force));
  add("длины"_cp, unitOf(s, Quantity::length));
  add("моменты"_cp, unitOf(s, Quantity::moment));
  add("распределенные нагрузки"_cp, unitOf(s, Quantity::forcePerLength));
  return text;
}

std::string labelUnitsCaption(const Scheme& s) {
  const std::string force = unitOf(s, Quantity::force);
  if (force.empty()) return {};
  const std::string moment = unitOf(s, Quantity::moment);
  // The moment also needs the length unit; with only "кН" named the caption is "Единицы: кН".
  return std::string("Единицы: "_cp) + force + (moment.empty() ? std::string() : ", " + moment);
}
