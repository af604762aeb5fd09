#pragma once
// The textured quad every image copy draws (a GL_TRIANGLE_FAN of 4 vertices),
// the flip correction between images stored the other way up, and the
// attachment point a pixel format is copied through.

#include <GLES3/gl3.h>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {

struct ImageQuad {
    float positions[8];  // x, y of vertices 0 to 3, clip space
    float texcoords[8];  // s, t of vertices 0 to 3
};

// Vertex i gets texture coordinate T[i] = (left, bottom), (right, bottom),
// (right, top), (left, top) and the corner of (-1,-1), (1,-1), (1,1), (-1,1)
// chosen by the flip permutation and then turned right by the rotation
// (quarter turns clockwise).  Flip or rotation values outside 0..3 count as 0.
ImageQuad makeImageQuad(FlipMode flip, RotateMode rotate, float left, float bottom, float right, float top);
// The quad over the texels of rectangle (x, y, w, h) of a W × H texture: its
// coordinates run from x/W to (x + w)/W and y/H to (y + h)/H, so a same-size
// copy of a sub-rectangle maps texel to texel.
ImageQuad makeImageQuad(FlipMode flip, RotateMode rotate, int x, int y, int w, int h, int W, int H);

// Flip seen from an image stored the other way up: vertical flip toggled.
FlipMode correctFlip(FlipMode flip);

// GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT, GL_DEPTH_STENCIL_ATTACHMENT for
// depth, stencil and packed formats; GL_COLOR_ATTACHMENT0 for every other one.
GLenum attachmentPointOf(LTGPixelFormat format);

}  // namespace LustrinEngine
