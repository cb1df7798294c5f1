/*
 * Swaps entries of the OpenGL table for recorders that append each call's name and arguments to
 * one global list. A test installs them first, runs the drawing, then reads the list directly or
 * through callsNamed; installing again empties it, which separates the steps of one test.
 */
#include "fake_gl.h"

#include "houseview/gl_api.h"

std::vector<GlCall> glCalls;

namespace {

void rec(const char* name, std::vector<double> args) { glCalls.push_back({name, std::move(args)}); }

}  // namespace

void installFakeGl() {
  glCalls.clear();
  GL.ClearColor = [](GLclampf r, GLclampf g, GLclampf b, GLclampf a) { rec("ClearColor", {r, g, b, a}); };
  GL.Color3f = [](GLfloat r, GLfloat g, GLfloat b) { rec("Color3f", {r, g, b}); };
  // Integers need the explicit double(), since brace initialisation rejects that narrowing; floats
  // widen exactly, so 0.8f is recorded as double(0.8f).
  GL.Clear = [](GLbitfield m) { rec("Clear", {double(m)}); };
  GL.Enable = [](GLenum c) { rec("Enable", {double(c)}); };
  // Copies the values, not the pointer, so v must point to at least four floats, as it does for
  // GL_POSITION.
  GL.Lightfv = [](GLenum l, GLenum p, const GLfloat* v) { rec("Lightfv", {double(l), double(p), v[0], v[1], v[2], v[3]}); };
  GL.Lightf = [](GLenum l, GLenum p, GLfloat v) { rec("Lightf", {double(l), double(p), v}); };
  GL.MatrixMode = [](GLenum m) { rec("MatrixMode", {double(m)}); };
  GL.LoadIdentity = [] { rec("LoadIdentity", {}); };
  GL.Viewport = [](GLint x, GLint y, GLsizei w, GLsizei h) { rec("Viewport", {double(x), double(y), double(w), double(h)}); };
  GL.Ortho = [](GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) { rec("Ortho", {l, r, b, t, n, f}); };
  GL.Translatef = [](GLfloat x, GLfloat y, GLfloat z) { rec("Translatef", {x, y, z}); };
  GL.Normal3f = [](GLfloat x, GLfloat y, GLfloat z) { rec("Normal3f", {x, y, z}); };
  GL.Begin = [](GLenum m) { rec("Begin", {double(m)}); };
  GL.Vertex3f = [](GLfloat x, GLfloat y, GLfloat z) { rec("Vertex3f", {x, y, z}); };
  GL.End = [] { rec("End", {}); };
  GL.Finish = [] { rec("Finish", {}); };
}

std::vector<GlCall> callsNamed(const std::string& name) {
  std::vector<GlCall> out;
  for (const GlCall& c : glCalls)
    if (c.name == name) out.push_back(c);
  return out;
}
