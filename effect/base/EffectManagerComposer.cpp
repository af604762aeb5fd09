// The effect manager's composer and composer-brush operations: each checks
// for the render manager, logs with node display names and forwards.  The
// composer itself (node lists, exclusion, rebuilding) is the render manager's.
#include <cstdio>
#include <sstream>

#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/effect_framework/config/ComposerNode.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

constexpr int kNoRenderManager = -1;
constexpr int kNoRenderManagerForDump = -9;

const char* yesNo(bool b) { return b ? "true" : "false"; }

int missing(const char* operation, int code) {
    VQE_LOG(6, "EffectManager::%s error: m_renderManager is nullptr.", operation);
    return code;
}

}  // namespace

// The package folder and what follows it, without the directories above.
std::string composerDisplayName(const std::string& entry) {
    const std::string pathPart = entry.substr(0, entry.find(';'));
    const size_t last = pathPart.rfind('/');
    if (last == std::string::npos) return entry;
    if (last + 1 == pathPart.size() && last > 0) {
        const size_t before = pathPart.rfind('/', last - 1);
        if (before != std::string::npos) return entry.substr(before + 1);
    }
    return entry.substr(last + 1);
}

std::string composerDisplayList(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries) out += composerDisplayName(e) + ";";
    return out;
}

int EffectManager::setComposerEnable(bool on) {
    if (!m_renderManager) return missing("setComposerEnable", kNoRenderManager);
    VQE_LOG(8, "EffectManager::setComposerEnable: %s", yesNo(on));
    m_renderManager->setComposerEnable(on);
    return 0;
}

int EffectManager::getComposerEnable(bool& out) {
    if (!m_renderManager) return missing("getComposerEnable", kNoRenderManager);
    out = m_renderManager->getComposerEnable();
    VQE_LOG(8, "EffectManager::getComposerEnable return: %s", yesNo(out));
    return 0;
}

int EffectManager::setComposerOrderType(int type) {
    if (!m_renderManager) return missing("setComposerOrderType", kNoRenderManager);
    VQE_LOG(8, "EffectManager::setComposerOrderType: %d", type);
    m_renderManager->setComposerOrderType(type);
    return 0;
}

int EffectManager::getComposerOrderType(int& out) {
    if (!m_renderManager) return missing("getComposerOrderType", kNoRenderManager);
    out = m_renderManager->getComposerOrderType();
    VQE_LOG(8, "EffectManager::getComposerOrderType return: %d", out);
    return 0;
}

int EffectManager::setComposerEffectNodes(const std::vector<std::string>& nodes) {
    if (!m_renderManager) return missing("setComposerEffectNodes", kNoRenderManager);
    m_renderManager->setComposerEffectNodes(nodes);
    return 0;
}

int EffectManager::setComposerEffectNodes_with_tags(const std::vector<std::string>& nodes,
                                                     const std::vector<std::string>& tags) {
    if (!m_renderManager) return missing("setComposerEffectNodes_with_tags", kNoRenderManager);
    VQE_LOG(8, "EffectManager::setComposerEffectNodes_with_tags:[%s]", composerDisplayList(nodes).c_str());
    m_renderManager->setComposerEffectNodes_with_tags(nodes, tags);
    return 0;
}

int EffectManager::getComposerEffectNodes(std::vector<std::string>& out) {
    if (!m_renderManager) return missing("getComposerEffectNodes", kNoRenderManager);
    return m_renderManager->getComposerEffectNodes(out);
}

int EffectManager::getComposerEffectNodeMap(std::map<std::string, std::string>& out) {
    if (!m_renderManager) return missing("getComposerEffectNodeMap", kNoRenderManager);
    const int result = m_renderManager->getComposerEffectNodeMap(out);
    std::vector<std::string> keys;
    for (const auto& entry : out) keys.push_back(entry.first);
    VQE_LOG(8, "EffectManager::getComposerEffectNodeMap:[%s]", composerDisplayList(keys).c_str());
    return result;
}

int EffectManager::dumpComposerEffectNodes(std::vector<std::pair<std::string, std::string>>& out) {
    if (!m_renderManager) return missing("dumpComposerEffectNodes", kNoRenderManagerForDump);
    const int result = m_renderManager->dumpComposerEffectNodes(out);
    std::string text;
    for (const auto& pair : out) {
        const ComposerNodeParts parts = getComposerPathTagValue(pair.first);
        char value[64];
        std::snprintf(value, sizeof(value), "%f", static_cast<double>(parts.value));
        text += composerDisplayName(parts.path) + ";" + parts.tag + ";" + value + ";" + pair.second + ",";
    }
    VQE_LOG(8, "EffectManager::dumpComposerEffectNodes:[%s]", text.c_str());
    return result;
}

int EffectManager::dumpComposerEffectMode(bool& enable, int& orderType) {
    if (!m_renderManager) return missing("dumpComposerEffectMode", kNoRenderManagerForDump);
    int32_t type = 0;
    const int result = m_renderManager->dumpComposerEffectMode(enable, type);
    orderType = type;
    return result;
}

int EffectManager::reloadComposerEffectNodes(const std::vector<std::string>& nodes) {
    if (!m_renderManager) return missing("reloadComposerEffectNodes", kNoRenderManager);
    VQE_LOG(8, "EffectManager::reloadComposerEffectNodes:[%s]", composerDisplayList(nodes).c_str());
    m_renderManager->reloadComposerEffectNodes(nodes);
    return 0;
}

int EffectManager::reloadComposerEffectNodes_with_tags(const std::vector<std::string>& nodes,
                                                        const std::vector<std::string>& tags) {
    if (!m_renderManager) return missing("reloadComposerEffectNodes", kNoRenderManager);
    VQE_LOG(8, "EffectManager::reloadComposerEffectNodes:[%s]", composerDisplayList(nodes).c_str());
    m_renderManager->reloadComposerEffectNodes_with_tags(nodes, tags);
    return 0;
}

int EffectManager::updateComposerEffectNode(const std::string& path, const std::string& tag, float value) {
    if (!m_renderManager) return missing("updateComposerEffectNode", kNoRenderManager);
    VQE_LOG(8, "EffectManager::updateComposerEffectNode: nodePath: %s, nodeTag: %s, nodeValue: %f", path.c_str(),
            tag.c_str(), static_cast<double>(value));
    m_renderManager->updateComposerEffectNode(path, tag, value);
    return 0;
}

int EffectManager::updateComposerMultipleEffectNodes(const std::vector<std::string>& paths,
                                                      const std::vector<std::string>& tags,
                                                      const std::vector<float>& values) {
    if (!m_renderManager) return missing("updateComposerMultipleEffectNodes", kNoRenderManager);
    std::ostringstream text;
    text << "nodePaths: {";
    for (const std::string& p : paths) text << composerDisplayName(p) << ", ";
    text << "}, nodeTags: {";
    for (const std::string& t : tags) text << t << ", ";
    text << "}, nodeValues: {";
    for (float v : values) text << v << ", ";
    text << "}";
    VQE_LOG(8, "EffectManager::updateComposerMultipleEffectNodes: %s", text.str().c_str());
    m_renderManager->updateComposerMultipleEffectNodes(paths, tags, values);
    return 0;
}

int EffectManager::getComposerEffectNodeValue(const std::string& path, const std::string& tag, float& value) {
    if (!m_renderManager) return missing("getComposerEffectNodeValue", kNoRenderManager);
    const int result = m_renderManager->getComposerEffectNodeValue(path, tag, value);
    if (result == -1) {
        VQE_LOG(6, "EffectManager::getComposerEffectNodeValue return fail.");
    } else {
        VQE_LOG(8, "EffectManager::getComposerEffectNodeValue: nodePath: %s, nodeTag: %s, nodeValue= %f",
                path.c_str(), tag.c_str(), static_cast<double>(value));
    }
    return result;
}

// ------------------------------------------------------------ brush strokes

#define CALV_FORWARD_BRUSH(operation, node, call)                                      \
    do {                                                                               \
        if (!m_renderManager) return missing(operation, kNoRenderManager);             \
        VQE_LOG(8, "EffectManager::%s: nodePath: %s", operation, (node).c_str());      \
        return m_renderManager->call;                                                  \
    } while (0)

int EffectManager::setComposerBrush2DFilterEnable(const std::string& node, bool on) {
    if (!m_renderManager) return missing("setComposerBrush2DFilterEnable", kNoRenderManager);
    VQE_LOG(8, "EffectManager::%s: nodePath: %s, isEnable: %d", "setComposerBrush2DFilterEnable", node.c_str(),
            on ? 1 : 0);
    return m_renderManager->setComposerBrush2DFilterEnable(node, on);
}

int EffectManager::setComposerBrush2DFilterParam(const std::string& node, const vqe_brush2d_param_st* param) {
    CALV_FORWARD_BRUSH("setComposerBrush2DFilterParam", node, setComposerBrush2DFilterParam(node, param));
}

int EffectManager::getComposerBrush2DFilterParam(const std::string& node, vqe_brush2d_param_st* param) {
    CALV_FORWARD_BRUSH("getComposerBrush2DFilterParam", node, getComposerBrush2DFilterParam(node, param));
}

int EffectManager::clearComposerBrush2DFilterStrokes(const std::string& node) {
    CALV_FORWARD_BRUSH("clearComposerBrush2DFilterStrokes", node, clearComposerBrush2DFilterStrokes(node));
}

int EffectManager::undoComposerBrush2DFilterStroke(const std::string& node) {
    CALV_FORWARD_BRUSH("undoComposerBrush2DFilterStroke", node, undoComposerBrush2DFilterStroke(node));
}

int EffectManager::redoComposerBrush2DFilterStroke(const std::string& node) {
    CALV_FORWARD_BRUSH("redoComposerBrush2DFilterStroke", node, redoComposerBrush2DFilterStroke(node));
}

int EffectManager::getComposerBrush2DFilterStrokes(const std::string& node, vqe_brush2d_redo_undo_st* state) {
    CALV_FORWARD_BRUSH("getComposerBrush2DFilterStrokes", node, getComposerBrush2DFilterStrokes(node, state));
}

int EffectManager::setComposerBrush2DFilterStrokes(const std::string& node, vqe_brush2d_redo_undo_st* state,
                                                    bool apply) {
    CALV_FORWARD_BRUSH("setComposerBrush2DFilterStrokes", node, setComposerBrush2DFilterStrokes(node, state, apply));
}

int EffectManager::setComposerBrush2DStrokesAlpha(const std::string& node, float* alphas, int64_t count) {
    CALV_FORWARD_BRUSH("setComposerBrush2DStrokesAlpha", node, setComposerBrush2DStrokesAlpha(node, alphas, count));
}

int EffectManager::getComposerBrush2DOverlapped(const std::string& node, float* point, bool& out) {
    CALV_FORWARD_BRUSH("getComposerBrush2DOverlapped", node, getComposerBrush2DOverlapped(node, point, out));
}

#undef CALV_FORWARD_BRUSH

}  // namespace VQE
