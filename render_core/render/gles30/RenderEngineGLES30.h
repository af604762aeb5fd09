#pragma once
// The OpenGL ES 3 render engine, its graphics configuration and pipeline
// manager.  Made by VRC::RenderFactory; init() runs on the thread whose
// context is current for the engine.
#include "render_core/render/internal/GLRenderEngineCommon.h"

namespace VRC {

class ConfigurationGLES30 : public GLConfigurationCommon {
public:
    ConfigurationGLES30() : GLConfigurationCommon(true) {}
};

class RenderPipelineManagerGLES30 : public GLRenderPipelineManagerCommon {
public:
    RenderPipelineManagerGLES30() : GLRenderPipelineManagerCommon(true) {}
};

class RenderEngineGLES30 : public GLRenderEngineCommon {
public:
    explicit RenderEngineGLES30(bool enableNativeBuffer)
        : GLRenderEngineCommon(enableNativeBuffer, true) {}
};

}  // namespace VRC
