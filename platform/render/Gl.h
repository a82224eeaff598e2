#pragma once
// The one place the game includes the GL ES headers; only platform/render/*.cpp include this.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
