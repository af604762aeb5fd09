#pragma once
// Sampler enumerations of the device as OpenGL ES values, and back: one
// definition for the texture operations of the renderer and the sampler
// records of the command buffers.

#include <GLES3/gl3.h>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine::GL {

// REPEAT → GL_REPEAT, Mirror → GL_MIRRORED_REPEAT, the clamps → GL_CLAMP_TO_EDGE.
GLenum WrapModeMap(LTGWrapMode mode);
// LINEAR → GL_LINEAR, otherwise GL_NEAREST.
GLenum MagFilterMap(LTGFilterMode mode);
// The minification filter of a filter and a mip-map mode (NONE: no mip-maps).
GLenum MinFilterMap(LTGFilterMode mode, LTGFilterMipmapMode mip);

// Reading an existing texture's sampler state back.
// GL_REPEAT → REPEAT, GL_MIRRORED_REPEAT → Mirror, anything else → CLAMP.
LTGWrapMode WrapModeFromGL(GLint value);
// GL_NEAREST and the NEAREST_MIPMAP filters → NEAREST, GL_LINEAR and the
// LINEAR_MIPMAP filters → LINEAR, anything else → -1.
LTGFilterMode FilterModeFromGL(GLint value);
// The *_MIPMAP_NEAREST filters → NEAREST, the *_MIPMAP_LINEAR filters → LINEAR,
// anything else → NONE.
LTGFilterMipmapMode MipmapModeFromGL(GLint value);

}  // namespace LustrinEngine::GL
