// The OpenGL 1.1 entry points houseview uses, looked up by name at start-up
// from the library the window system loaded. Nothing links against GL.
#pragma once

#include <cstdint>
#include <string>

using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLdouble = double;
using GLclampf = float;

constexpr GLenum GL_COLOR_BUFFER_BIT = 0x4000;
constexpr GLenum GL_DEPTH_BUFFER_BIT = 0x0100;
constexpr GLenum GL_DEPTH_TEST = 0x0B71;
constexpr GLenum GL_LIGHTING = 0x0B50;
constexpr GLenum GL_LIGHT0 = 0x4000;
constexpr GLenum GL_POSITION = 0x1203;
constexpr GLenum GL_SPOT_EXPONENT = 0x1205;
constexpr GLenum GL_NORMALIZE = 0x0BA1;
constexpr GLenum GL_COLOR_MATERIAL = 0x0B57;
constexpr GLenum GL_MODELVIEW = 0x1700;
constexpr GLenum GL_PROJECTION = 0x1701;
constexpr GLenum GL_QUADS = 0x0007;
constexpr GLenum GL_FRONT = 0x0404;
constexpr GLenum GL_RGB = 0x1907;
constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
constexpr GLenum GL_PACK_ALIGNMENT = 0x0D05;
constexpr GLenum GL_NO_ERROR = 0;

// The table of entry points. The scene code calls only through it, so a test
// can fill it with recording fakes and run the drawing without a context.
struct GlApi {
  void (*ClearColor)(GLclampf, GLclampf, GLclampf, GLclampf) = nullptr;
  void (*Color3f)(GLfloat, GLfloat, GLfloat) = nullptr;
  void (*Clear)(GLbitfield) = nullptr;
  void (*Enable)(GLenum) = nullptr;
  void (*Lightfv)(GLenum, GLenum, const GLfloat*) = nullptr;
  void (*Lightf)(GLenum, GLenum, GLfloat) = nullptr;
  void (*MatrixMode)(GLenum) = nullptr;
  void (*LoadIdentity)() = nullptr;
  void (*Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void (*Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) = nullptr;
  void (*Translatef)(GLfloat, GLfloat, GLfloat) = nullptr;
  void (*Normal3f)(GLfloat, GLfloat, GLfloat) = nullptr;
  void (*Begin)(GLenum) = nullptr;
  void (*Vertex3f)(GLfloat, GLfloat, GLfloat) = nullptr;
  void (*End)() = nullptr;
  void (*Finish)() = nullptr;
  // Only for reading the picture back in the off-screen render.
  void (*ReadBuffer)(GLenum) = nullptr;
  void (*PixelStorei)(GLenum, GLint) = nullptr;
  void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
  GLenum (*GetError)() = nullptr;
};

extern GlApi GL;

// Looks every entry point up by name through lookup (SDL_GL_GetProcAddress in
// the program). Returns false and names the first one missing.
bool loadGlApi(void* (*lookup)(const char*), std::string& missing);
