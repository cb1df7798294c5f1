// The file menu: save and load of .RMA schemes, the exit question, and the
// pen-plotter output (.UGF) of the drawing.
#pragma once

#include <cstdint>
#include <string>

// The last scheme file name used, without extension (shared by save and
// load), as typed and shown (CP866); files are named with its UTF-8 form.
extern std::string schemeFileName;
// The pen given to the first point of the next plotter figure: 9 at start-up,
// then whatever the previous output left.
extern int16_t plotterPen;
// Half-diagonal of the node mark in the plotter file.
extern float plotterMarkSize;

// Start of the plotter writer (pen 9, mark size 1).
void plotterStart();

// File menu; Ctrl-Z (26) on entry goes straight to the exit question.
// Returns '~' in `key` when the user chose to leave the program.
void fileMenu(uint8_t& key);

// Save the model as NAME.RMA with the given header title. The file is written
// to a temporary file in the same directory and renamed over the target, so a
// failed save never destroys the previous file. Returns an empty text on
// success, otherwise the reason (the system's message).
std::string saveSchemeFile(const std::string& name, const std::string& fileTitle);
// The File menu's save dialogue (the last name offered, then the file's
// title); true when the scheme was written.
bool saveSchemeDialogue();
// Load NAME.RMA. Returns 0 when loaded, 1 when the file cannot be opened
// (nothing said, scheme unchanged), 2 when it is malformed (`message` holds
// the reader's message; the scheme in memory is unchanged).
int loadSchemeFile(const std::string& name, std::string& message);
// The scheme named on the command line of the window program (UTF-8, with
// or without .RMA): loaded with scales chosen for it, and its name becomes
// the name the save offers. A parameter that names no file that can be
// opened is passed over (it only skips the help screen, as any parameter);
// a malformed file is said on the status line with a key wait, and the
// scheme stays empty. Returns whether it was loaded.
bool loadStartupScheme(const std::string& argument);

// The plotter file name as typed, its last part cut to 8 characters (a
// directory in front of it is kept).
std::string plotterFileName(const std::string& typed);
// Write the plotter file NAME.UGF (the name cut by plotterFileName) with the given
// header line. Empty text on success, otherwise the reason.
std::string writePlotterFile(const std::string& name, const std::string& header);
// One plotter point line: X and Y as 5:2, a blank between, the pen number.
std::string plotterPointLine(float x, float y, int16_t pen);

// The scheme as it was last saved, loaded or set up at start-up, against
// which a change is told (every value of the scheme, title included).
void noteSchemeSaved();
bool schemeChangedSinceSaved();
// The model as a .RMA text under its own title.
std::string currentSchemeText();
