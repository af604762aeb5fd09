#include "effect/Features/BodyDistortion/BodyShaderFilter.h"

#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"

namespace VQE {

void BodyShaderFilter::initializeShader(const char* name, const std::string& packageShader,
                                        const char* builtInFragment) {
    if (!packageShader.empty()) {
        const std::string source = BodyDistortionShaders::readShaderFile(packageShader);
        if (!source.empty()) {
            setTag(std::string(name) + ":" + packageShader);
            VQEImageProcessFilter::initialize(kDefaultVertexShader, source);
            // Programs build lazily: build now so a broken file falls back instead of drawing nothing.
            VRC::RenderState* state = getRenderState();
            if (isInitialized() && !(state && state->m_program && state->m_program->prepare())) {
                getRenderEngine()->getProgramManager()->removeProgram(getProgramName());
                m_renderState = nullptr;
                m_initialized = false;
            }
            if (!isInitialized())
                VQE_LOGE("%s: shader %s does not build, using the built-in one", name, packageShader.c_str());
        }
    }
    if (!isInitialized()) {
        setTag(name);
        VQEImageProcessFilter::initialize(kDefaultVertexShader, builtInFragment);
    }
}

}  // namespace VQE
