// The console dialogue before the window opens: the help text, the list of
// model files in the current directory and the file-name prompt (UTF-8).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Free memory the program can still get, in bytes (0 when unknown).
int64_t freeMemoryBytes();

// 15 empty lines, the free-memory line, 4 empty lines, the key help and the
// heading of the file list.
void writeIntro(std::ostream& out, int64_t freeBytes);

// Entries of dir (files, directories, hidden ones) whose name ends in .TBB
// in any letter case, sorted by name ignoring letter case.
std::vector<std::string> listModelFiles(const std::string& dir);

// Each name after 4 blanks, a line break after every sixth, then the line
// break, the count and the prompt (no line break after it).
void writeListing(std::ostream& out, const std::vector<std::string>& names);

// What the answer to the prompt was.
enum class NameAnswer {
  given,    // a line (modelFile set)
  ended,    // the input ended before any line
  tooLong,  // a line of 64 KiB or more (its line end, LF or CR LF, not counted)
};

// A line of the answer is read up to this many bytes, no further: the
// readers' one line limit.
constexpr size_t kMaxAnswerLine = 64 * 1024;

// Reads the answer to the prompt: the name without extension; ".TBB" is
// appended.
NameAnswer readModelName(std::istream& in, std::string& modelFile);

// The whole dialogue on the directory dir: intro, listing, prompt, answer.
NameAnswer runDialogue(std::istream& in, std::ostream& out, const std::string& dir, std::string& modelFile);
