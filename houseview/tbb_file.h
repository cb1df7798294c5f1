// House model file (.TBB): two free header lines, the log diameter and a
// second (unused) value, the log count, then one line per log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// One log record as read. The axis runs from (x, y, z) along y (kind 1) or
// along x (kind 2); records of any other kind are read and passed over.
struct LogRecord {
  float x = 0, y = 0, z = 0;
  float length = 0;
  int32_t kind = 0;
  float radius = 0;  // half the diameter of line 3, the same for every log
};

// Result of one reading pass. ok == false: nothing may be shown; message
// names the file, the line and what went wrong (UTF-8).
struct TbbResult {
  bool ok = true;
  int line = 0;  // line of the error, 0 when the file itself failed
  std::string message;
};

using LogVisitor = std::function<void(const LogRecord&)>;

// Reads a whole model from its text, handing every record to visit in file
// order. name is used only in messages. Records are handed over as they are
// read; a caller that must not show a partial model checks the result.
TbbResult readTbbText(std::string_view text, const std::string& name, const LogVisitor& visit);

// Opens path afresh (see resolveModelPath) and reads it with readTbbText.
TbbResult readTbbFile(const std::string& path, const LogVisitor& visit);

// The file path actually opened for a model name: the name itself when it
// exists, otherwise the one entry of its directory whose name equals it
// ignoring letter case (Latin and Cyrillic); the name unchanged when none does.
std::string resolveModelPath(const std::string& path);

// Letter case folding on UTF-8 text (Latin A-Z and Cyrillic А-Я, Ё);
// other bytes are kept. Used for the case-insensitive file matching.
std::string foldCase(std::string_view utf8);
