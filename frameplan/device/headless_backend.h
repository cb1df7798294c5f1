// Headless backend: no window; the input comes from a script (format in
// tests/e2e/README.md) and the surface can be written to PNG files with
// `snap`. Delays advance a virtual clock, so runs are fast and repeatable.
#pragma once

#include <cstdint>
#include <string>

// Parses scriptText and selects the headless backend with a surface of
// width x height; DEV_INSTALL then installs it. Called again after
// DEV_INSTALL, it starts over: new surface size (grey), new script, empty
// key queue, mouse state 0. A malformed script is reported on stderr and
// ends the program with DEV_EXIT_BAD_SCRIPT (use HEADLESS_LOAD to check).
void HEADLESS_OPEN(int16_t width, int16_t height, const std::string& scriptText);

// The same, but a malformed script gives false and a message with the line
// number instead of ending the program (nothing is changed then).
bool HEADLESS_LOAD(int16_t width, int16_t height, const std::string& scriptText,
                   std::string& error);

// Milliseconds the virtual clock has advanced through DEV_DELAY since the
// last HEADLESS_OPEN / HEADLESS_LOAD.
int64_t HEADLESS_CLOCK();

// Number of script commands not yet executed.
int HEADLESS_REMAINING();
