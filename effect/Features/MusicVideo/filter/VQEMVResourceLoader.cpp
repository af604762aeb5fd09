#include "effect/Features/MusicVideo/filter/VQEMVResourceLoader.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

constexpr int kStateLoaded = EFFECT_RES_STATE_SUC;
constexpr int kStateFailed = EFFECT_RES_STATE_FAIL;

}  // namespace

int64_t VQEMVResourceLoader::roundsFor(int budget) {
    if (budget < 0) return kUnboundedRounds;
    return static_cast<int64_t>(std::floor(static_cast<float>(budget) / static_cast<float>(kRoundMicroseconds))) + 1;
}

bool VQEMVResourceLoader::loadResources(std::map<int, VQEBaseFeature*>&, const MVDescriptor* descriptor, int budget) {
    if (!descriptor) {
        VQE_LOGE("VQEMVFilter[Error]: %s descriptor is null!", "loadResources");
        return false;
    }
    if (!m_effectManager) {
        VQE_LOGE("VQEMVFilter[Error]: %s m_effectManager = %p", "loadResources", static_cast<void*>(m_effectManager));
        return false;
    }
    return prepareResources(budget);
}

bool VQEMVResourceLoader::prepareResources(int budget) {
    int state = prepareAndReadState();
    if (state < 0) return false;
    if (budget == 0) return state == kStateLoaded;
    for (int64_t rounds = roundsFor(budget); rounds > 0 && state != kStateLoaded; --rounds) {
        waitRound();
        state = prepareAndReadState();
        if (state < 0) return false;
        if (state == kStateFailed) {
            VQE_LOGE("VQEMVResourceLoader load effect %s fail!", effectName());
            return false;
        }
    }
    return state == kStateLoaded;
}

int VQEMVResourceLoader::prepareAndReadState() {
    RenderManager* rm = m_effectManager ? m_effectManager->renderManager() : nullptr;
    if (!rm) return -1;
    rm->initRenderEngine();
    rm->prepareEffectResV2(m_effectManager->getOutputWidth(), m_effectManager->getOutputHeight());
    VQEEffect* effect = rm->getActiveEffect();
    if (!effect) return -1;
    // The protocol-changed bit only tells the chain to rebuild.
    return effect->checkResExistOrLoaded() & ~static_cast<int>(EFFECT_RES_STATE_PROTOCOL_CHANGED);
}

void VQEMVResourceLoader::waitRound() { std::this_thread::sleep_for(std::chrono::microseconds(kRoundMicroseconds)); }

const char* VQEMVResourceLoader::effectName() {
    static thread_local std::string name;
    RenderManager* rm = m_effectManager ? m_effectManager->renderManager() : nullptr;
    VQEEffect* effect = rm ? rm->getActiveEffect() : nullptr;
    name = effect ? effect->getName() : std::string();
    return name.c_str();
}

}  // namespace VQE
