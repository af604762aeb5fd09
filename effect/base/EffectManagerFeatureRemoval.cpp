// Deleting a single feature on the app's request.  The chain, the feature's
// effect and the built-in slots may still point at it, so each lets go of it
// before the object goes.
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "foundation/log/VQELog.h"

namespace VQE {

bool EffectManager::deleteFeature(uint64_t handle) {
    const uint64_t slot = getFeatureSlot(handle);
    {
        auto guard = m_featureTable.getPointerHandleGuard(slot);
        if (!guard) return false;
        VQEBaseFeature* feature = guard.get();
        if (m_renderManager) m_renderManager->detachFeature(feature);
        if (VQEEffect* effect = feature->getEffect()) effect->removeFeature(feature);
    }
    // Only one caller gets the feature back from the table; it waits for
    // calls that still hold the slot.
    VQEBaseFeature* feature = m_featureTable.releasePointer(slot, false);
    if (!feature) return false;
    {
        std::lock_guard<std::mutex> lock(m_featureSlotsMutex);
        m_featureSlots.erase(feature);
    }
    for (int i = 0; i < kBuiltinFeatureCount; ++i)
        if (getFeatureSlot(m_builtinHandles[i]) == slot) m_builtinHandles[i] = 0;
    VQE_LOG(8, "EffectManager::deleteFeature %s", feature->getType().c_str());
    delete feature;
    return true;
}

}  // namespace VQE
