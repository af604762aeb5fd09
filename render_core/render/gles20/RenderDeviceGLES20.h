#pragma once
// The OpenGL ES 2 render device.  GL thread only.
#include "render_core/render/internal/GLRenderDeviceCommon.h"

namespace VRC {

class RenderDeviceGLES20 : public GLRenderDeviceCommon {
public:
    explicit RenderDeviceGLES20(RenderEngine* engine) : GLRenderDeviceCommon(engine, false) {}
};

}  // namespace VRC
