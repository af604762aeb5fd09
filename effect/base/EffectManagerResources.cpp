// Resource loading, auxiliary textures, the static model-file peek and the
// device-texture view of the effect manager.

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/AlgorithmSteering.h"
#include "effect/base/EffectManagerExtras.h"
#include "effect/base/EffectQuorerSetter.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

int EffectManager::setAuxiliaryTexture(uint32_t textureId, const char* name, int32_t width, int32_t height) {
    if (!name) return kEffectFail;
    if (!m_renderManager || !m_renderManager->getRenderEngine()) {
        VQE_LOG(4, "RenderManager is null!");
        return kEffectNotInitialised;
    }
    VRC::TextureManager* textures = m_renderManager->getRenderEngine()->getTextureManager();
    if (!textures) return kEffectNotInitialised;
    if (textureId != 0) return addExternalTextureToRenderCache(name, textureId, width, height) == 0 ? 0 : kEffectFail;
    // The app's texture is gone: its name leaves the texture manager and the render cache.
    textures->removeTexture(name);
    if (RenderCacheCap* cache = renderCacheCap()) {
        cache->removeExternalTextureFromRenderCache(name);
        if (RenderCache* rc = cache->getRenderCache()) rc->removeExternUserTextureName(name);
    }
    return 0;
}

int EffectManager::loadResource() {
    EffectQuorerSetter engine(lustrinHost());
    const auto start = std::chrono::steady_clock::now();
    if (m_renderManager) m_renderManager->loadResource(m_displayWidth, m_displayHeight);
    const auto spent = std::chrono::steady_clock::now() - start;
    VQE_LOG(8, "shouzhen::loadResource cost %lld ms",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()));
    return 0;
}

// ---------------------------------------------------------------- model-file peek

namespace {

struct PeekCache {
    std::mutex mutex;
    // One-bit requirement sets to the model names their detector or graph
    // adapter declares (constant strings of the declaring classes).
    std::map<int, std::vector<const char*>> byBit;
    bool registered = false;
};
PeekCache& peekCache() {
    static PeekCache* cache = new PeekCache();  // process-wide, kept to the end
    return *cache;
}

// The names a bit's detector or, without one, its graph adapter declares;
// false when neither declares any.
bool declaredModels(int bit, std::vector<const char*>& out) {
    AlgorithmBits bits;
    bits.set(static_cast<size_t>(bit));
    if (std::unique_ptr<AlgorithmInterface> algorithm = AlgorithmFactory::makeAlgorthm(bits)) {
        if (auto* extra = dynamic_cast<AdditionalResourceRequired*>(algorithm.get())) {
            const char* const* list = nullptr;
            const int n = extra->getAdditionalResources(list);
            for (int i = 0; list && i < n; ++i) out.push_back(list[i]);
            return true;
        }
    }
    ZaskAlgorithmAdapterManager adapters(nullptr);
    if (std::shared_ptr<ZaskAdapterBase> adapter = adapters.makeAdapter(bits)) {
        const char* const* list = nullptr;
        const int n = adapter->getAdditionalResources(&list);
        for (int i = 0; list && i < n; ++i) out.push_back(list[i]);
        return true;
    }
    return false;
}

// Models that some effects need whatever their requirement says.
void addFixedModels(const std::string& name, std::vector<const char*>& out) {
    static const char* const kAfterEffect = "after_effect/zv_after_effect_v6.0.model";
    if (name == "VideoAfterEffect") {
        out.push_back(kAfterEffect);
        out.push_back("zvfaceattrmodel/zv_face_attribute_v7.0.model");
        out.push_back("zvfacemodel/zv_face_v10.0.model");
    } else if (name == "VideoMontage") {
        out.push_back(kAfterEffect);
    } else if (name == "HdrColorCard") {
        out.push_back("hdrcolorcard/filter_v1.1.model");
    }
}

}  // namespace

void EffectManager::peekResourcesNeededByRequirements(const char* const* names, int count, const char*** out,
                                                      int* outCount) {
    if (!out || !outCount) return;
    *out = nullptr;
    *outCount = 0;
    PeekCache& cache = peekCache();
    if (!names || count <= 0) return;
    std::vector<std::string> given;
    for (int i = 0; i < count; ++i)
        if (names[i]) given.emplace_back(names[i]);
    VqeRequirement wanted;
    for (const auto& name : given) wanted |= requirementOfName(name);

    std::vector<const char*> found;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.registered) {
            registerBuiltInAlgorithm();
            cache.registered = true;
        }
        for (int bit = 0; bit < 128; ++bit) {
            if (!wanted.hasAlgorithm(bit)) continue;
            auto it = cache.byBit.find(bit);
            if (it == cache.byBit.end()) {
                std::vector<const char*> declared;
                if (!declaredModels(bit, declared)) continue;
                it = cache.byBit.emplace(bit, std::move(declared)).first;
            }
            found.insert(found.end(), it->second.begin(), it->second.end());
        }
    }
    for (const auto& name : given) {
        addFixedModels(name, found);
        for (const char* model : AlgorithmManager::peekResourcesByRequirement(name)) found.push_back(model);
    }
    if (found.empty()) return;
    auto* list = static_cast<const char**>(std::malloc(found.size() * sizeof(const char*)));
    if (!list) {
        VQE_LOG(6, "EffectManager::peekResourcesNeededByRequirements: out of memory for %d names",
                static_cast<int>(found.size()));
        return;
    }
    for (size_t i = 0; i < found.size(); ++i) list[i] = found[i];
    *out = list;
    *outCount = static_cast<int>(found.size());
}

void EffectManager::freePeekResourcesResult(const char** list, int) {
    // The names are constant strings; only the array is the caller's.
    std::free(static_cast<void*>(list));
}

// ---------------------------------------------------------------- device textures

namespace {
bool isGlRenderer(int32_t type) {
    return type >= static_cast<int32_t>(LustrinEngine::RendererType::GLES2) &&
           type <= static_cast<int32_t>(LustrinEngine::RendererType::GLES32);
}
}  // namespace

DeviceTexture EffectManager::transformDeviceTexture(DeviceTexture texture, int32_t rendererType, bool) {
    if (texture.isNull()) return DeviceTexture();
    if (!texture.texture->getNativeBuffer())
        VQE_LOG(6, "EffectManager::transformDeviceTexture: srcTexture->getNativeBuffer() returns null.");
    const int32_t own = static_cast<int32_t>(texture.texture->getRendererType());
    // GL renderers share texture names, so a GL texture is its own view.
    if (own == rendererType || (isGlRenderer(own) && isGlRenderer(rendererType))) return texture;
    VQE_LOG(6, "EffectManager::transformDeviceTexture: no renderer %d view of a renderer %d texture", rendererType,
            own);
    return DeviceTexture();
}

const int32_t* EffectManager::requirementBitNumbers(const VqeRequirement& requirement, int32_t& count) {
    count = 0;
    for (int bit = 64; bit < 128; ++bit)
        if (requirement.hasAlgorithm(bit)) m_requirementBits[count++] = bit;
    return m_requirementBits;
}

}  // namespace VQE
