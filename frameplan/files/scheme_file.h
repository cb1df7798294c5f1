// The .RMA scheme file: a readable text report of the whole frame model with
// the results of its last analysis. Written in CP866 with CR LF line ends;
// the reader also accepts LF-only files and reads numbers as free-format
// tokens, so only the line structure matters.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "frameplan/analysis/results.h"
#include "frameplan/model/scheme.h"

// Outcome of reading a scheme. On failure `line` is the 1-based line where
// the fault was met and `message` says what was wrong (CP866 text, without
// the line number; convert with cp866::toUtf8 for a terminal). `note` may
// hold a remark on a successful read (CP866), for example that extra load
// cases were dropped. On success `scheme` and `results` hold what the file
// holds: the scheme, and the values of its last analysis (state none).
struct SchemeRead {
  bool ok = false;
  int line = 0;
  std::string message;
  std::string note;
  // A refusal because a table is larger than the program takes (kCapacity):
  // which one, and its size in the file.
  CapacityFault tooLarge = CapacityFault::none;
  long count = 0;
  Scheme scheme;
  Results results;
};

// Writes the scheme with the values of `results` under `title` to a stream
// that should be opened in binary mode, since CR LF is written explicitly.
// Returns false when the stream failed.
bool writeScheme(std::ostream& out, std::string_view title, const Scheme& m, const Results& results);

// The same text as a string (writeScheme writes it).
std::string schemeText(std::string_view title, const Scheme& m, const Results& results);

// Reads a scheme. The whole file is read and every count, node reference,
// material number and direction checked before anything is given back.
SchemeRead readScheme(std::istream& in);
// The same from the bytes of a whole file already read (no stream to set up).
SchemeRead readSchemeText(std::string_view bytes);

// Fixed-point text of v with `decimals` decimals, right-aligned in `width`
// characters and wider when needed. Independent of the user's locale.
std::string fixedText(double v, int width, int decimals);

// The usual real field, "-123.45": at most 15 digits, so that they make an
// exact integer m, and a point after the first; then m / 10^k is a single
// correctly rounded division, the double std::from_chars gives, at a
// fraction of its cost. False for any other form (std::from_chars reads it).
bool plainDecimal(std::string_view text, double& x);
// Integer right-aligned in `width` characters.
std::string intText(long v, int width);
