// Brush operations of composer nodes, the chain's debug print and the
// texture helpers that package scripts call.
#include <cstdio>

#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/base/Brush2DInterface.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {

constexpr int kMsgDebugText = 37;
constexpr size_t kNameWidth = 11;

}  // namespace

// ------------------------------------------------------------------ brushes

template <class Op>
int32_t RenderManager::forEachBrush(const char* operation, const std::string& node, bool plainPath, Op op) {
    std::string path = node;
    std::string key;
    if (!plainPath) {
        const ComposerNodeParts parts = getComposerPathTagValue(node);
        path = parts.path;
        key = parts.tag;
    }
    // Held for the walk, so the frame thread cannot remove or rebuild the
    // effect while its features are called.
    std::lock_guard<std::mutex> lock(m_composerLock);
    auto it = path.empty() ? m_composerEffects.end() : m_composerEffects.find(path);
    if (it == m_composerEffects.end()) {
        VQE_LOGE("%s : can't find nodePath: %s in current composer render chain!", operation, node.c_str());
        return -1;
    }
    for (VQEBaseFeature* feature : it->second->getFeatures()) {
        auto* brush = dynamic_cast<Brush2DInterface*>(feature);
        if (brush && op(*brush, key)) return 0;
    }
    return -1;
}

int32_t RenderManager::setComposerBrush2DFilterEnable(const std::string& node, bool enabled) {
    return forEachBrush("setComposerBrush2DFilterEnable", node, false,
                        [&](Brush2DInterface& b, const std::string& key) { return b.setBrush2DEnabled(key, enabled); });
}

int32_t RenderManager::setComposerBrush2DFilterParam(const std::string& node, const vqe_brush2d_param_st* param) {
    return forEachBrush("setComposerBrush2DFilterParam", node, false, [&](Brush2DInterface& b, const std::string& key) {
        return b.setBrush2DParameters(key, param);
    });
}

int32_t RenderManager::getComposerBrush2DFilterParam(const std::string& node, vqe_brush2d_param_st* param) {
    return forEachBrush("getComposerBrush2DFilterParam", node, false, [&](Brush2DInterface& b, const std::string& key) {
        return b.getBrush2DParameters(key, param);
    });
}

int32_t RenderManager::clearComposerBrush2DFilterStrokes(const std::string& node) {
    return forEachBrush("clearComposerBrush2DFilterStrokes", node, false,
                        [&](Brush2DInterface& b, const std::string& key) { return b.clearBrush2DStrokes(key); });
}

int32_t RenderManager::undoComposerBrush2DFilterStroke(const std::string& node) {
    return forEachBrush("undoComposerBrush2DFilterStroke", node, false,
                        [&](Brush2DInterface& b, const std::string& key) { return b.undoBrush2DStroke(key); });
}

int32_t RenderManager::redoComposerBrush2DFilterStroke(const std::string& node) {
    return forEachBrush("redoComposerBrush2DFilterStroke", node, false,
                        [&](Brush2DInterface& b, const std::string& key) { return b.redoBrush2DStroke(key); });
}

int32_t RenderManager::getComposerBrush2DFilterStrokes(const std::string& path, vqe_brush2d_redo_undo_st* state) {
    return forEachBrush("getComposerBrush2DFilterStrokes", path, true,
                        [&](Brush2DInterface& b, const std::string& key) { return b.getBrush2DStrokes(key, state); });
}

int32_t RenderManager::setComposerBrush2DFilterStrokes(const std::string& path, vqe_brush2d_redo_undo_st* state,
                                                       bool apply) {
    return forEachBrush("setComposerBrush2DFilterStrokes", path, true, [&](Brush2DInterface& b, const std::string& key) {
        return b.setBrush2DStrokes(key, state, apply);
    });
}

int32_t RenderManager::setComposerBrush2DStrokesAlpha(const std::string& path, float* alphas, int64_t count) {
    return forEachBrush("setComposerBrush2DStrokesAlpha", path, true, [&](Brush2DInterface& b, const std::string& key) {
        return b.setBrush2DStrokesAlpha(key, alphas, count);
    });
}

int32_t RenderManager::getComposerBrush2DOverlapped(const std::string& node, float* point, bool& out) {
    return forEachBrush("getComposerBrush2DOverlapped", node, false, [&](Brush2DInterface& b, const std::string& key) {
        return b.getComposerBrush2DOverlapped(key, point, out);
    });
}

// ------------------------------------------------------------- debug print

void RenderManager::showFeatureDebugInfo() {
    std::string text = "{";
    for (VQEBaseFeature* feature : m_renderChain) {
        VQEProtocol* p = feature->getRenderProtocol();
        if (!p) continue;
        text += "[featureAddress:" + p->getFeatureAddress() + ",featureName:" + p->getFeatureName() +
                ",protocolName:" + p->getProtocolName() + ",protocolAddress:" + p->getProtocolAddress() +
                ",inputFeatureTextureAddress:" + p->getInputFeatureTextureAddress() +
                ",outputFeatureTextureAddress:" + p->getOutputFeatureTextureAddress() + "]";
    }
    text += "}";
    std::printf("===111 %s \n", text.c_str());
    VRC::MessageCenter::postMessage(kMsgDebugText, 0, 0, text.c_str());
    std::printf("========================SPLIT========================\n");
    const int32_t n = static_cast<int32_t>(m_renderChain.size());
    for (int32_t first = 0; first < n; first += 3) printFeatureInfo(first, std::min(3, n - first));
}

void RenderManager::printFeatureInfo(int32_t first, int32_t count) {
    const int32_t n = static_cast<int32_t>(m_renderChain.size());
    if (first < 0 || count <= 0 || first >= n) return;
    const int32_t end = std::min(n, first + count);
    auto orEmpty = [](const std::string& s) { return s.empty() ? std::string("xxxxxxxxxxx") : s; };
    std::string addresses;
    std::string dashes;
    std::string links;
    for (int32_t i = first; i < end; ++i) {
        // A feature without a protocol has none of the texts: its cells print as empty.
        VQEProtocol* p = m_renderChain[i]->getRenderProtocol();
        char cell[256];
        std::snprintf(cell, sizeof(cell), "             %s               ", p ? p->getFeatureAddress().c_str() : "");
        addresses += cell;
        dashes += "             -----------               ";
        std::string name = p ? p->getFeatureName() : std::string();
        name.resize(kNameWidth, ' ');
        std::snprintf(cell, sizeof(cell), "%s |%s|%s==>", orEmpty(p ? p->getInputFeatureTextureAddress() : "").c_str(),
                      name.c_str(), orEmpty(p ? p->getOutputFeatureTextureAddress() : "").c_str());
        links += cell;
    }
    std::printf("%s\n%s\n%s\n%s\n\n", addresses.c_str(), dashes.c_str(), links.c_str(), dashes.c_str());
}

// ----------------------------------------------------------- script helpers

VRC::Texture* RenderManager::convertImageToTexture(RenderManager* manager, const std::string& name,
                                                   const unsigned char* pixels, int32_t width, int32_t height,
                                                   int32_t format) {
    if (!manager || !manager->getRenderEngine() || width <= 0 || height <= 0) return nullptr;
    VRC::TextureManager* textures = manager->getRenderEngine()->getTextureManager();
    VRC::Texture* texture =
        textures->getOrCreate(name, VRC::TT_2D, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                              static_cast<VRC::PixelFormat>(3), true);
    if (texture)
        texture->initWithData(pixels, static_cast<VRC::PixelFormat>(format), static_cast<unsigned>(width),
                              static_cast<unsigned>(height), false, 0);
    return texture;
}

void RenderManager::destroyConvertedTexture(RenderManager* manager, const std::string& name) {
    if (manager && manager->getRenderEngine()) manager->getRenderEngine()->getTextureManager()->removeTexture(name);
}

std::vector<VRC::Vec3> RenderManager::getFitVertexCoord(const VRC::Vec2& source, const VRC::Vec2& destination,
                                                        int32_t mode) {
    return DuetCap::getFitVertexCoord(source, destination, mode);
}

}  // namespace VQE
