// SDL2 window backend: one resizable window shown maximised, the surface
// presented into it, SDL events turned into the window shell's events.
#pragma once

#include "frameplan/device/backend.h"

// Built as the window module (WND_MODULE_FILE), loaded on demand through
// WND_LOADMODULE; its entry WND_MODULE_ENTRY hands out this table.
extern const WndBackend SDL_BACKEND;
