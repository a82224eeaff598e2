#pragma once
// The one place the game includes the GL ES headers; only the files of platform/render include this.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
