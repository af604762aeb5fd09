#include "render_core/render/RenderFactory.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/render/gles20/RenderEngineGLES20.h"
#include "render_core/render/gles30/RenderEngineGLES30.h"

namespace VRC {

RenderFactory* RenderFactory::getInstance() {
    static RenderFactory instance;
    return &instance;
}

std::unique_ptr<RenderEngine> RenderFactory::createRenderEngine(RenderApi api,
                                                                bool enableNativeBuffer) {
    switch (api) {
        case ER_GLES20:
            VQE_LOG(8, "RenderFactory: create system render engine gles20.");
            return std::make_unique<RenderEngineGLES20>(enableNativeBuffer);
        case ER_GLES30:
            VQE_LOG(8, "RenderFactory: create system render engine gles30.");
            return std::make_unique<RenderEngineGLES30>(enableNativeBuffer);
        case ER_AUTO:
            if (RenderDevice::getVersion() >= 300) {
                VQE_LOG(8, "RenderFactory[ER_AUTO]: create system render engine gles30.");
                return std::make_unique<RenderEngineGLES30>(enableNativeBuffer);
            }
            VQE_LOG(8, "RenderFactory[ER_AUTO]: create system render engine gles20.");
            return std::make_unique<RenderEngineGLES20>(enableNativeBuffer);
        default: return nullptr;
    }
}

RenderEngine* RenderFactory::getSystemRenderEngine() {
    if (!m_systemEngine) m_systemEngine = createRenderEngine(ER_GLES20, false);
    return m_systemEngine.get();
}

void RenderFactory::destroy() { m_systemEngine.reset(); }

}  // namespace VRC
