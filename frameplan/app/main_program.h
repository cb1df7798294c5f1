// frameplan's window program: start-up, banner, help screen, main menu,
// shutdown.
#pragma once

#include <cstdint>

// The whole interactive program; returns the exit code (0).
int frameplanMain(int argc, char** argv);

// The main menu; the key is in/out (Esc or '~' on return ends the program).
void mainMenu(uint8_t& key);

// The picture routine behind WID_RIS and the window repaint: lay out the
// screen, then draw the scheme.
void schemePicture();

// The banner drawing and the help screen of the start-up.
void drawBanner();
void showHelpScreen();

// Block-letter rows of the product name (nine rows, at most 80 cells).
extern const char* const BannerArt[9];
// The 22 lines of the help screen (CP866).
const char* helpLine(int i);  // i = 1 .. 22
