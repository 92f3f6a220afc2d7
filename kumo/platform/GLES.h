#pragma once
// OpenGL ES 2.0 for the engine, with the extensions it draws with: vertex array objects,
// buffer mapping, framebuffer discard and the APPLE multisample framebuffer. Include this
// rather than the GLES headers themselves, so the extension functions are declared.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
