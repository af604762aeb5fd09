#pragma once
// Chooses the GL back end of a render engine.  getInstance() is safe from any
// thread; engines it makes are used on the thread of their GL context.
#include <memory>

#include "render_core/core/RenderEngine.h"

namespace VRC {

class RenderFactory {
public:
    static RenderFactory* getInstance();
    // A new, uninitialised engine; null for an unknown api.  ER_AUTO picks
    // GLES 3 under an API-3 context and GLES 2 otherwise.
    std::unique_ptr<RenderEngine> createRenderEngine(RenderApi api, bool enableNativeBuffer);
    RenderEngine* getSystemRenderEngine();
    void destroy();
    void clearGLErrors(const char*) {}

private:
    RenderFactory() = default;
    std::unique_ptr<RenderEngine> m_systemEngine;
};

}  // namespace VRC
