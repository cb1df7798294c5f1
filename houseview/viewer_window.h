// The viewer's window with its OpenGL context, its message handling, and the
// off-screen render that draws the same scene once into a PNG file.
#pragma once

#include <cstdint>
#include <string>

#include "houseview/view_keys.h"

// Exit codes of houseview.
constexpr int EXIT_MODEL_ERROR = 1;    // model file missing or malformed
constexpr int EXIT_USAGE = 2;          // wrong command line
constexpr int EXIT_SYSTEM_ERROR = 3;   // no display, no OpenGL, picture not written

// Opens the window "KLV" maximised, fits and draws the model and handles keys
// until Escape or the window is closed. Returns the exit code; messages go
// to stderr.
int runViewer(const std::string& modelFile);

// Draws the model once after the fit into a hidden width x height context
// without any display and writes it to pngFile.
int renderToPng(const std::string& modelFile, const std::string& pngFile, int width, int height);

// The viewer's meaning of a key from its SDL key code, scan code and
// modifier state. The two IROT keys are Insert (IROT := 1) and Delete
// (IROT := 0). With Num Lock off the keypad's keys are the arrows, PgUp,
// PgDn, Insert and Delete they are labelled with.
ViewKey viewKeyOf(int32_t sym, int scancode, uint16_t mod);

// Makes the window's context current (VIEW_SETUP) and releases it (VIEW_RELEASE).
bool VIEW_SETUP(std::string& error);
void VIEW_RELEASE();
