#pragma once
// The parameters of one 2D brush, copied by value; the three textures are
// shared references.  Sizes are in pixels of the canvas unless extraFlag makes
// strokeSize relative to its width.

#include <cstdint>

#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec4.h"

namespace VQE {

struct Brush2DParametersSt {
    float strokeSize = 8.0f;    // line width
    float strokeStep = 8.0f;    // line spacing
    float featherSize = 3.0f;   // soft rim width
    bool extraFlag = false;     // sizes are fractions of the canvas width
    float speedInfluence = 0.0f;
    float alpha = 1.0f;         // set together with the colour
    float orient = 0.0f;        // sticker orientation, radians
    float noiseInfluence = 0.0f;
    bool useOrientation = false;
    float viewportScale = 1.0f;
    int32_t viewportMinSize = 0;
    // 1 sampler, 2 mask, 4 sticker texture in use; 8 and above erase.
    int32_t brushType = 0;
    int32_t curveType = 0;  // 1 quadratic
    VRC::Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    VRC::SharePtr<VRC::Texture> samplerTexture;
    VRC::SharePtr<VRC::Texture> maskTexture;
    VRC::SharePtr<VRC::Texture> stickerTexture;
};

}  // namespace VQE
