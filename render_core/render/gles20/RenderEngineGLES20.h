#pragma once
// The OpenGL ES 2 render engine, its graphics configuration and pipeline
// manager.  Made by VRC::RenderFactory; init() runs on the thread whose
// context is current for the engine.
#include "render_core/render/internal/GLRenderEngineCommon.h"

namespace VRC {

class ConfigurationGLES20 : public GLConfigurationCommon {
public:
    ConfigurationGLES20() : GLConfigurationCommon(false) {}
};

class RenderPipelineManagerGLES20 : public GLRenderPipelineManagerCommon {
public:
    RenderPipelineManagerGLES20() : GLRenderPipelineManagerCommon(false) {}
};

class RenderEngineGLES20 : public GLRenderEngineCommon {
public:
    explicit RenderEngineGLES20(bool enableNativeBuffer)
        : GLRenderEngineCommon(enableNativeBuffer, false) {}
};

}  // namespace VRC
