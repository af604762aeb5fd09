#pragma once
// The GLES3 device's fence: a GL sync object placed once on the GL thread,
// tested or waited on from any thread of the share group (the GLES2 fence's
// rules; sync objects are core in OpenGL ES 3).

#include "graphics_device/RenderLib/GLES2/FenceGLES2.h"

namespace LustrinEngine::GL {

class FenceGLES30 : public FenceGLES2 {
public:
    FenceGLES30() = default;
    ~FenceGLES30() override = default;
};

}  // namespace LustrinEngine::GL
