#include "effect/Features/GlobalFilter/VQEGlobalFilterPoolManager.h"

#include "effect/Features/GlobalFilter/VQEGlobalFilterShaders.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"

namespace VQE {

namespace {

bool hasTwoColorSide(int code) {
    return VQEGlobalFilterShaders::isPairCode(code) &&
           (code / 1000 == VQEGlobalFilterShaders::TWO_COLOR || code % 1000 == VQEGlobalFilterShaders::TWO_COLOR);
}

}  // namespace

VQEGlobalFilterPoolManager::VQEGlobalFilterPoolManager(int pairCode)
    : VQEGlobalFilterBase("VQEGlobalFilterPoolManager", pairCode,
                          hasTwoColorSide(pairCode), false),
      m_pairCode(pairCode) {}

void VQEGlobalFilterPoolManager::initialize() {
    if (!m_initialized && m_renderEngine) {
        if (VRC::ProgramManager* programs = m_renderEngine->getProgramManager()) programs->removeProgram(getProgramName());
    }
    VQEGlobalFilterBase::initialize();
}

bool VQEGlobalFilterPoolManager::sideReadsImage(bool left) const {
    if (!VQEGlobalFilterShaders::isPairCode(m_pairCode)) return false;
    const int kind = left ? m_pairCode / 1000 : m_pairCode % 1000;
    return kind != VQEGlobalFilterShaders::COLOR_SHIFT;
}

}  // namespace VQE
