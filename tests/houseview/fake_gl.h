// Recording stand-ins for the OpenGL entry points: every call is kept with
// its arguments, so the drawing can be checked without a context.
#pragma once

#include <string>
#include <vector>

struct GlCall {
  std::string name;
  std::vector<double> args;
};

extern std::vector<GlCall> glCalls;

// Fills the GL table with the recorders and clears the record.
void installFakeGl();

// The calls named name, in order.
std::vector<GlCall> callsNamed(const std::string& name);
