/*
 * Fills the global table of OpenGL function pointers that the drawing code calls through. The
 * loader collects the pointers in a local table and copies it to the global one only when each
 * lookup has succeeded, so a failure leaves the earlier table in place. It has to succeed before
 * the first call through the table, whose pointers start out null.
 */
#include "houseview/gl_api.h"

GlApi GL;

namespace {

// F is deduced from the slot, so the cast yields the signature declared there. Nothing ties the
// name to the slot; each pair below must match by hand.
template <typename F>
bool lookUp(void* (*lookup)(const char*), const char* name, F& slot, std::string& missing) {
  void* p = lookup(name);
  if (!p) {
    if (missing.empty()) missing = name;
    return false;
  }
  slot = reinterpret_cast<F>(p);
  return true;
}

}  // namespace

bool loadGlApi(void* (*lookup)(const char*), std::string& missing) {
  GlApi t;
  missing.clear();
  bool ok = true;
  // &= does not short-circuit: the lookups go on after a failure, and missing keeps the first name
  // because it is then no longer empty.
  ok &= lookUp(lookup, "glClearColor", t.ClearColor, missing);
  ok &= lookUp(lookup, "glColor3f", t.Color3f, missing);
  ok &= lookUp(lookup, "glClear", t.Clear, missing);
  ok &= lookUp(lookup, "glEnable", t.Enable, missing);
  ok &= lookUp(lookup, "glLightfv", t.Lightfv, missing);
  ok &= lookUp(lookup, "glLightf", t.Lightf, missing);
  ok &= lookUp(lookup, "glMatrixMode", t.MatrixMode, missing);
  ok &= lookUp(lookup, "glLoadIdentity", t.LoadIdentity, missing);
  ok &= lookUp(lookup, "glViewport", t.Viewport, missing);
  ok &= lookUp(lookup, "glOrtho", t.Ortho, missing);
  ok &= lookUp(lookup, "glTranslatef", t.Translatef, missing);
  ok &= lookUp(lookup, "glNormal3f", t.Normal3f, missing);
  ok &= lookUp(lookup, "glBegin", t.Begin, missing);
  ok &= lookUp(lookup, "glVertex3f", t.Vertex3f, missing);
  ok &= lookUp(lookup, "glEnd", t.End, missing);
  ok &= lookUp(lookup, "glFinish", t.Finish, missing);
  ok &= lookUp(lookup, "glReadBuffer", t.ReadBuffer, missing);
  ok &= lookUp(lookup, "glPixelStorei", t.PixelStorei, missing);
  ok &= lookUp(lookup, "glReadPixels", t.ReadPixels, missing);
  ok &= lookUp(lookup, "glGetError", t.GetError, missing);
  if (ok) GL = t;
  return ok;
}
