#include "graphics_device/RenderLib/GLES2/ImageQuad.h"

namespace LustrinEngine {

ImageQuad makeImageQuad(FlipMode flip, RotateMode rotate, float left, float bottom, float right, float top) {
    static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static const int kFlips[4][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 3, 2}, {2, 3, 0, 1}};
    const int f = static_cast<int>(flip);
    const int r = static_cast<int>(rotate);
    const int* permutation = kFlips[(f >= 0 && f < 4) ? f : 0];
    const int turn = (r >= 0 && r < 4) ? r : 0;
    const float coords[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    ImageQuad quad;
    for (int i = 0; i < 4; ++i) {
        // (0, 1, 2, 3) turned right by `turn` places: entry k holds k - turn.
        const int corner = (permutation[i] - turn + 4) % 4;
        quad.positions[2 * i] = kCorners[corner][0];
        quad.positions[2 * i + 1] = kCorners[corner][1];
        quad.texcoords[2 * i] = coords[i][0];
        quad.texcoords[2 * i + 1] = coords[i][1];
    }
    return quad;
}

ImageQuad makeImageQuad(FlipMode flip, RotateMode rotate, int x, int y, int w, int h, int W, int H) {
    const float width = static_cast<float>(W > 0 ? W : 1);
    const float height = static_cast<float>(H > 0 ? H : 1);
    return makeImageQuad(flip, rotate, static_cast<float>(x) / width, static_cast<float>(y) / height,
                         static_cast<float>(x + w) / width, static_cast<float>(y + h) / height);
}

FlipMode correctFlip(FlipMode flip) {
    switch (flip) {
        case FlipMode::None: return FlipMode::Vertical;
        case FlipMode::Vertical: return FlipMode::None;
        case FlipMode::Horizontal: return FlipMode::Both;
        case FlipMode::Both: return FlipMode::Horizontal;
        default: return flip;
    }
}

GLenum attachmentPointOf(LTGPixelFormat format) {
    switch (static_cast<int>(format)) {
        case 130: case 131: case 132: return GL_DEPTH_ATTACHMENT;
        case 133: return GL_STENCIL_ATTACHMENT;
        case 134: case 135: case 136: return GL_DEPTH_STENCIL_ATTACHMENT;
        default: return GL_COLOR_ATTACHMENT0;
    }
}

}  // namespace LustrinEngine
