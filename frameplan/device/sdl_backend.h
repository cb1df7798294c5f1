// SDL2 window backend: one resizable window shown maximised, the surface
// presented into it, SDL events turned into the window shell's events.
#pragma once

#include "frameplan/device/backend.h"

extern const WndBackend SDL_BACKEND;
