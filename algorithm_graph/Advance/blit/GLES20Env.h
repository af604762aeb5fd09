#pragma once
// The drawing environment of one blit worker: its context, the two textures
// reads render through, and the two programs (RGBA copy with optional
// red/blue exchange, and gray packing of four luma values per texel).
// Plus the corner and texture-coordinate arithmetic of crops, flips and turns.

#include <cstdint>

#include "algorithm_graph/Advance/blit/LEGLESContext.h"
#include "algorithm_graph/Base/blit/LEBlitTypes.h"

namespace Zask {

struct GLES20Env {
    LEContextHandle blitContext = nullptr;
    uint32_t framebuffer = 0;
    uint32_t sourceTexture = 0;
    uint32_t targetTexture = 0;
    // Storage of targetTexture: reads of one size reuse it instead of
    // reallocating it each time.
    int32_t targetWidth = 0, targetHeight = 0;
    uint32_t targetInternalFormat = 0;
    uint32_t rgbaProgram = 0;
    uint32_t grayProgram = 0;
    int32_t rgbaFlipRb = -1;
    int32_t rgbaTex = -1;
    int32_t grayFlipRb = -1;
    int32_t grayInputImage = -1;
    int32_t grayUnit = -1;
    int32_t grayColumns = -1;
    // Both programs compiled and linked; commands fail on an env without them.
    bool valid = false;
    // The context is OpenGL ES 3 or later: its extra pixel-store, pixel-buffer,
    // vertex-array and sampler state is set for and kept from the host too.
    bool es3 = false;
};

// The quad corners (-1, -1), (1, -1), (1, 1), (-1, 1).
extern const float vertices[8];
// Four corner indices per flip mode.
extern const uint8_t indices[16];

// The current context is OpenGL ES 3 or later, by its version string: what
// the context really is (a driver may give more than the API asked for), so
// whether the host can have set ES3 state.
bool currentContextIsEs3();

uint32_t createShader(const char* source, uint32_t kind);
// With env's context current.  False (logged) when a program did not build.
bool createEnvResource(GLES20Env* env);
void releaseEnvResource(GLES20Env* env);

// Output corner i of the quad for a flip and a number of quarter turns.
void getTransformVertices(float out[8], LEFlipMode flip, LERotateMode rotate);
// Texture coordinates of the rectangle (x, y, w, h) in a W x H texture, at
// texel edges, so a crop covers exactly its texels.
void getClampedTexcoord(float out[8], int32_t textureWidth, int32_t textureHeight, int32_t x, int32_t y, int32_t w,
                        int32_t h);

}  // namespace Zask
